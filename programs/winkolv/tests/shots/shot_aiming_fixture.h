// A release's machine for the tests of the weapon range test: object 7 at
// (988, 1992), whose centre is (1000, 2000), with its queued record.
#pragma once

#include "shot_fixture.h"
#include "shots/shot_aiming.h"

namespace kolv::testing {

template <class L>
class WeaponRange : public ShotHarness<L> {
 public:
  u32 o = this->object(7);
  static constexpr u32 queued = 0x00CB0000;

  WeaponRange() {
    this->set_word(o + ObjectRecord::x, 988);
    this->set_word(o + ObjectRecord::y, 1992);
    this->set_dword(o + ObjectRecord::queued_record, queued);
  }
  bool in_range(u16 x, u16 y) {
    this->put(L::working_point_x, x);
    this->put(L::working_point_y, y);
    this->t.poison_registers();
    this->t.c.ebp = o;
    const CpuState before = this->t.c;
    this->run(L::test_weapon_range);
    this->expect_registers_kept(before);
    return !this->t.c.cf;
  }
};

}  // namespace kolv::testing
