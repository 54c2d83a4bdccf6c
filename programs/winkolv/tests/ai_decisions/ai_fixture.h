// A guest machine with one release's translated routines and helpers to lay
// out synthetic computer-player records: groups, territories, units.
#pragma once

#include "../core_services/release_harness.h"
#include "ai_decisions/ai_records.h"

namespace kolv::testing {

template <class L>
class AiHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 ai(u32 index) { return ai_group_address<L>(index); }
  static constexpr u32 region(u32 index) { return ai_region<L>(index); }
  static constexpr u32 unit(u32 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }

  // A group record that takes part in the scans unless told otherwise.
  void set_group(u32 index, u8 state, u32 claim, u32 post = ai_none, u8 flags = ai_group_bound | ai_group_committed,
             u8 active = 1) {
    const u32 r = ai(index);
    this->set_byte(r + AiGroupRecord::active, active);
    this->set_byte(r + AiGroupRecord::flags, flags);
    this->set_byte(r + AiGroupRecord::state, state);
    this->set_dword(r + AiGroupRecord::claim, claim);
    this->set_dword(r + AiGroupRecord::post_region, post);
  }
  // Every territory not in use.
  void no_territories() {
    for (u32 i = 0; i < REGION_COUNT; ++i) this->set_word(region(i) + Region::left, 0xFFFF);
  }
  void territory(u32 index, u8 owner, u8 flags24 = 0, u8 tile_x = 0, u8 tile_y = 0) {
    const u32 r = region(index);
    this->set_word(r + Region::left, 1);
    this->set_byte(r + Region::owner, owner);
    this->set_byte(r + Region::flags24, flags24);
    this->set_byte(r + Region::target_tile_x, tile_x);
    this->set_byte(r + Region::target_tile_y, tile_y);
  }
};

}  // namespace kolv::testing
