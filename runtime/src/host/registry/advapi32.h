// The advapi32.dll functions the Windows release imports: its five registry
// functions, answered from the machine's registry store.
#pragma once

#include <string_view>

#include "cpu/function_table.h"

namespace recomp {

// The handler of RegOpenKeyExA, RegCreateKeyExA, RegQueryValueExA,
// RegSetValueExA or RegCloseKey (names compared exactly); nullptr for any
// other name.
HostFunction match_advapi32_name(std::string_view function);

}  // namespace recomp
