// A guest machine for the tests of the hold routines: a holder (index 20)
// and a target (index 30) with its queued record and terrain table.
#pragma once

#include "update_fixture.h"

namespace kolv::testing {

template <class L>
class Holds : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  static constexpr u32 holder = ReleaseHarness<L>::record(21);  // index 20
  static constexpr u32 target = ReleaseHarness<L>::record(31);  // index 30
  static constexpr u32 target_queued = 0x02010000;
  static constexpr u32 terrain_table = 0x02020000;

  Holds() {
    this->set_dword(target + ObjectRecord::queued_record, target_queued);
    this->set_dword(target + ObjectRecord::terrain_table, terrain_table);
  }
  // The layer-2 cell of (column, row).
  static constexpr u32 cell(u32 column, u32 row) { return L::tile_map + 0x4000 + row * 128 + column; }

  // The holder takes hold of the target: callees stubbed, positions set.
  void hold_scene(u16 tx, u16 ty, u16 hx, u16 hy) {
    this->stub_all({L::settle_held_object, L::claim_cell_entry_clearing_mode, L::start_object_path,
                    L::drop_waypoints_near_object});
    this->set_word(target + ObjectRecord::x, tx);
    this->set_word(target + ObjectRecord::y, ty);
    this->set_word(holder + ObjectRecord::x, hx);
    this->set_word(holder + ObjectRecord::y, hy);
    this->set_byte(target + ObjectRecord::group_index, 9);
    this->put(L::acting_object_index, 20);
    this->t.c.ebp = holder;
    this->t.c.esi = target;
  }
};


}  // namespace kolv::testing
