// The import handlers of kernel32's file functions. Each follows the
// import-handler rule: stdcall arguments at ESP+4 upward, the result in EAX,
// the return address into `return_check` and the arguments popped. The name
// table (match_kernel32_file_name) is the way in from the import binding.
#pragma once

#include "cpu/function_table.h"

namespace recomp::file_handlers {

// Files on handles.
void CreateFileA(CpuState& c);
void CreateFileW(CpuState& c);
void OpenFile(CpuState& c);
void ReadFile(CpuState& c);
void lread(CpuState& c);  // _lread and _hread
void WriteFile(CpuState& c);
void SetFilePointer(CpuState& c);
void llseek(CpuState& c);  // _llseek
void SetEndOfFile(CpuState& c);
void GetFileSize(CpuState& c);
void GetFileType(CpuState& c);
void GetFileInformationByHandle(CpuState& c);
void CloseHandle(CpuState& c);
void lclose(CpuState& c);  // _lclose

// File search.
void FindFirstFileA(CpuState& c);
void FindNextFileA(CpuState& c);
void FindClose(CpuState& c);

// Files and folders by path.
void DeleteFileA(CpuState& c);
void MoveFileA(CpuState& c);
void CopyFileA(CpuState& c);
void CreateDirectoryA(CpuState& c);
void RemoveDirectoryA(CpuState& c);
void GetFileAttributesA(CpuState& c);

// Names, the current folder, drives and file times.
void GetFullPathNameA(CpuState& c);
void GetCurrentDirectoryA(CpuState& c);
void GetModuleFileNameA(CpuState& c);
void GetLogicalDrives(CpuState& c);
void GetDriveTypeA(CpuState& c);
void GetDiskFreeSpaceA(CpuState& c);
void GetVolumeInformationA(CpuState& c);
void FileTimeToLocalFileTime(CpuState& c);
void FileTimeToSystemTime(CpuState& c);

}  // namespace recomp::file_handlers
