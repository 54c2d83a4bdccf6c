// The name tables of the Win32 DLLs whose functions the runtime carries out:
// each maps a function name (or "#" and the ordinal in decimal for an import
// by ordinal) to its import handler, or nullptr when the runtime has none.
#pragma once

#include <string_view>

#include "cpu/function_table.h"
#include "host/audio/directsound.h"
#include "host/ddraw/directdraw.h"
#include "host/dinput/directinput.h"
#include "host/gdi32/gdi32_names.h"
#include "host/kernel32/kernel32_names.h"
#include "host/misc/audio_dll.h"
#include "host/misc/comctl32.h"
#include "host/misc/dplayx.h"
#include "host/misc/msvfw32.h"
#include "host/registry/advapi32.h"
#include "host/user32/user32_names.h"
#include "host/winmm/winmm_names.h"

namespace recomp {

HostFunction match_glide_name(std::string_view function);

}  // namespace recomp
