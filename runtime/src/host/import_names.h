// The name tables of the Win32 DLLs whose functions the runtime carries out:
// each maps a function name (or "#" and the ordinal in decimal for an import
// by ordinal) to its import handler, or nullptr when the runtime has none.
#pragma once

#include <string_view>

#include "cpu/function_table.h"
#include "host/gdi32/gdi32_names.h"
#include "host/kernel32/kernel32_names.h"
#include "host/registry/advapi32.h"
#include "host/user32/user32_names.h"

namespace recomp {

HostFunction match_comctl32_name(std::string_view function);
HostFunction match_winmm_name(std::string_view function);
HostFunction match_audio_dll_name(std::string_view function);
HostFunction match_msvfw32_name(std::string_view function);
HostFunction match_dplayx_name(std::string_view function);
HostFunction match_glide_name(std::string_view function);

}  // namespace recomp
