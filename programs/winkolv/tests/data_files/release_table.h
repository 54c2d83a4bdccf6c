// Installs a release's whole table of translated functions in a harness;
// stubs registered afterwards replace entries of it.
#pragma once

#include "function_tables.h"
#include "guest_harness.h"

namespace kolv::testing {

inline void install_release(recomp::testing::GuestHarness& t, bool dos) {
  for (const recomp::FunctionEntry& e : dos ? dos_function_table() : windows_function_table())
    t.install(static_cast<u32>(e.address), e.function);
}

// A fixture member that installs the release's table when it is made:
// declared after the harness and before members that register stubs, so
// that their stubs replace entries of the table.
struct InstalledRelease {
  InstalledRelease(recomp::testing::GuestHarness& t, bool dos) { install_release(t, dos); }
};

}  // namespace kolv::testing
