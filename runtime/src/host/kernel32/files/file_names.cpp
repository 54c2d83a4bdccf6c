/*
 * Connects the names of kernel32 file functions to the handlers that carry them out, and closes
 * the guest's files at the end. The lookup only reads a constant table, while the flush empties
 * the machine's file table. After that, handles the game still holds no longer lead to a file, so
 * the flush belongs after the last file access.
 */
#include "host/kernel32/files/file_names.h"

#include <utility>

#include "host/kernel32/files/kernel32_file_handlers.h"
#include "host/machine_state.h"
#include "cpu/name_table.h"

namespace recomp {
namespace {

using namespace file_handlers;

// The names are the DLL's own spelling, so "_lread" leads to lread, and "_hread" shares that
// handler. The order is by subject, not alphabetical. A handler takes its arguments from the CPU
// state and removes them itself, as FindClose does with its one argument, so an entry carries no
// argument count.
constexpr NameTableEntry file_functions[] = {
    {"CreateFileA", &CreateFileA},
    {"CreateFileW", &CreateFileW},
    {"OpenFile", &OpenFile},
    {"ReadFile", &ReadFile},
    {"_lread", &lread},
    {"_hread", &lread},
    {"WriteFile", &WriteFile},
    {"SetFilePointer", &SetFilePointer},
    {"_llseek", &llseek},
    {"SetEndOfFile", &SetEndOfFile},
    {"GetFileSize", &GetFileSize},
    {"GetFileType", &GetFileType},
    {"GetFileInformationByHandle", &GetFileInformationByHandle},
    {"CloseHandle", &CloseHandle},
    {"_lclose", &lclose},
    {"FindFirstFileA", &FindFirstFileA},
    {"FindNextFileA", &FindNextFileA},
    {"FindClose", &FindClose},
    {"CreateDirectoryA", &CreateDirectoryA},
    {"RemoveDirectoryA", &RemoveDirectoryA},
    {"DeleteFileA", &DeleteFileA},
    {"MoveFileA", &MoveFileA},
    {"CopyFileA", &CopyFileA},
    {"GetFileAttributesA", &GetFileAttributesA},
    {"GetFullPathNameA", &GetFullPathNameA},
    {"GetCurrentDirectoryA", &GetCurrentDirectoryA},
    {"GetModuleFileNameA", &GetModuleFileNameA},
    {"GetDriveTypeA", &GetDriveTypeA},
    {"GetLogicalDrives", &GetLogicalDrives},
    {"GetVolumeInformationA", &GetVolumeInformationA},
    {"GetDiskFreeSpaceA", &GetDiskFreeSpaceA},
    {"FileTimeToLocalFileTime", &FileTimeToLocalFileTime},
    {"FileTimeToSystemTime", &FileTimeToSystemTime},
};

}  // namespace

HostFunction match_kernel32_file_name(std::string_view name) {
  return find_named_handler(file_functions, name);
}

// Writes reach the host file as they happen (nothing is buffered here), so
// what is left is closing the files, which also hands the host any error it
// kept for the close.
void flush_guest_files(MachineState& machine) { machine.file_table.clear(); }

}  // namespace recomp
