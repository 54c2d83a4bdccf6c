// A guest machine with one release's routines installed, for the tests of
// orders, sides and announcements.
#pragma once

#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

template <class L>
class OrdersHarness : public ReleaseHarness<L> {
 public:
  // The addresses of the calls the stubs saw, as routines of this release.
  std::vector<u32> routines_called() const { return this->calls(); }
  static std::vector<u32> addresses(std::initializer_list<recomp::Routine> routines) {
    std::vector<u32> out;
    for (const recomp::Routine r : routines) out.push_back(r.address);
    return out;
  }
  // Stubs that keep every register, at each routine.
  void stub_all(std::initializer_list<recomp::Routine> routines) {
    for (const recomp::Routine r : routines) this->stub(r);
  }
  // The 0-based index of object record `id`.
  static constexpr u32 index_of(u16 id) { return id - 1u; }
};

}  // namespace kolv::testing

namespace kolv {
namespace kept = recomp::testing::kept_registers;
using testing::OrdersHarness;
}  // namespace kolv
