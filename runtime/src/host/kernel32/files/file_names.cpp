#include "host/kernel32/files/file_names.h"

namespace recomp {

// The file functions' handlers fill this table.
HostFunction match_kernel32_file_name(std::string_view) { return nullptr; }

// Until the game can open files there is nothing to flush.
void flush_guest_files(MachineState&) {}

}  // namespace recomp
