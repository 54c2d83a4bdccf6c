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

}  // namespace kolv::testing
