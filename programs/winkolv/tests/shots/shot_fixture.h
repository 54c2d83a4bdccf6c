// A release's machine for the tests of the shot routines: an empty shot
// table and a firing object of the test's own.
#pragma once

#include <vector>

#include "../core_services/release_harness.h"
#include "core_services/object_record.h"
#include "map/map_area.h"
#include "shots/shot_record.h"

namespace kolv::testing {

template <class L>
class ShotHarness : public ReleaseHarness<L> {
 public:
  ShotHarness() {
    for (u32 i = 0; i < SHOT_COUNT; ++i) this->set_word(shot(i), free_shot);
  }
  static constexpr u32 shot(u32 i) { return shot_record<L>(i); }
  // The object at 0-based index i of the object table.
  static constexpr u32 object(u32 i) { return L::object_table + i * OBJECT_RECORD_SIZE; }

  u8 field8(u32 i, u32 field) { return this->byte(shot(i) + field); }
  u16 field16(u32 i, u32 field) { return this->word(shot(i) + field); }
  void set8(u32 i, u32 field, u32 v) { this->set_byte(shot(i) + field, v); }
  void set16(u32 i, u32 field, u32 v) { this->set_word(shot(i) + field, v); }

  // A recording stub in slot `slot` of the display driver's drawing table.
  u32 stub_driver_slot(u32 slot) {
    const u32 routine = driver_routine_base + 16 * slot;
    this->set_dword(L::render_driver_table + 4 * slot, routine);
    this->t.stub(routine, {});
    return routine;
  }
  std::vector<StubCall> calls_at(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : this->t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }

  // Terrain of height class `height` under the map point (x, y).
  void set_terrain_height(u16 x, u16 y, u8 code, u8 height) {
    this->set_byte(terrain_layer<L>() + (y & 0xFFF0u) * 8 + ((x >> 4) & 0xFFFu), code);
    this->set_byte(L::terrain_height_table + (code & 0x7F), height);
  }
  // Recording stubs at the four routines of the per-side table.
  void stub_side_routines() {
    for (u32 side = 0; side < 4; ++side) {
      this->set_dword(L::player_routine_table + 4 * side, side_routine(side));
      this->t.stub(side_routine(side), {});
    }
  }
  static constexpr u32 side_routine(u32 side) { return driver_routine_base + 0x1000 + 16 * side; }
  std::vector<StubCall> side_routine_calls() const {
    std::vector<StubCall> out;
    for (const StubCall& call : this->t.calls())
      if (call.address >= side_routine(0) && call.address <= side_routine(3)) out.push_back(call);
    return out;
  }

  // Marks every record in use (at x = 1000 + i).
  void fill_table() {
    for (u32 i = 0; i < SHOT_COUNT; ++i) this->set_word(shot(i), 1000 + i);
  }

  static constexpr u32 driver_routine_base = L::is_dos ? 0x01FF0000u : 0x00FF0000u;
};

}  // namespace kolv::testing
