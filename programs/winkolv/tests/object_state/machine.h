// A guest machine with one release's routines installed, for a test that
// builds one per case.
#pragma once

#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

template <class L>
struct Machine : ReleaseHarness<L> {
  void TestBody() override {}
};

// The entry addresses of routines, to compare with the calls stubs saw.
inline std::vector<u32> addresses(const std::vector<recomp::Routine>& routines) {
  std::vector<u32> out;
  for (const recomp::Routine r : routines) out.push_back(r.address);
  return out;
}

}  // namespace kolv::testing
