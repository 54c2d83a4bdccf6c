// An object on the tile map for the tests of the tile update: object 33 at
// (100, 200) with group 12 current, the update's callees as stubs, and the
// speed-record refresh answering with the AL the test names.
#pragma once

#include "machine.h"

namespace kolv::testing {

template <class L>
constexpr u32 layer_two() {
  return L::tile_map + 0x4000;
}

template <class L>
struct TileScene : Machine<L> {
  static constexpr u32 o = ReleaseHarness<L>::record(33);
  explicit TileScene(u8 refreshed_speed) {
    using recomp::testing::kept_registers::all;
    using recomp::testing::kept_registers::eax;
    for (const recomp::Routine r : {L::find_flagged_area_at_point, L::check_linked_place_vacant,
                                    L::deselect_object_if_current, L::capture_region_under_object,
                                    L::set_object_step_class})
      this->stub(r);
    this->stub(L::refresh_object_speed_record,
               {.body = [refreshed_speed](CpuState& c) { recomp::set_al(c, refreshed_speed); }, .kept = all & ~eax});
    put(this->t.c, L::current_group_record, this->group(12));
    this->t.c.ebp = o;
    this->set_word(o + ObjectRecord::x, 100);
    this->set_word(o + ObjectRecord::y, 200);
  }
  // The rounded cell under (100, 200): row 13, column 6.
  static constexpr u32 cell() { return layer_two<L>() + 13 * 128 + 6; }
};

}  // namespace kolv::testing
