// A guest machine with one release's routines installed, for a test that
// builds one per case.
#pragma once

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

template <class L>
struct Machine : ReleaseHarness<L> {
  void TestBody() override {}
};

}  // namespace kolv::testing
