// A guest machine for the tests of the computer player's upkeep routines:
// territories at free guest addresses and a stand-in for the territory
// lookup that maps points to them.
#pragma once

#include <functional>
#include <map>
#include <utility>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/upkeep.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

inline constexpr u32 regions_base = 0x00700000;
inline constexpr u32 region_stride = 0x40;
inline constexpr u32 outside_regions = 0x007FFFF0;

template <class L>
struct Upkeep : ReleaseHarness<L> {
  static constexpr u32 region(u32 i) { return regions_base + region_stride * i; }
  static constexpr u32 item(u32 i) { return L::map_item_records + i * 40; }

  // The territory lookup: the territory whose 256-pixel square (by the
  // point's x / 256) `region_of_column` names, CF set when none.
  std::map<u32, u32> region_of_column;
  void stub_region_lookup() {
    this->stub(L::find_region_at_point, {.body =
                                             [this](CpuState& c) {
                                               const auto& call = this->t.calls().back();
                                               const auto found = region_of_column.find((call.eax & 0xFFFF) / 256);
                                               c.cf = found == region_of_column.end();
                                               c.esi = c.cf ? outside_regions : found->second;
                                             },
                                         .kept = kept::all & ~kept::esi});
  }
  void make_region(u32 i, u8 owner) {
    this->set_word(region(i), 0);
    this->set_byte(region(i) + 8, owner);
  }
  // A map item in use at (x, y) of the descriptor at `offset` from the table.
  void make_item(u32 i, u16 x, u16 y, u32 offset) {
    this->set_word(item(i) + 0, x);
    this->set_word(item(i) + 2, y);
    this->set_dword(item(i) + 4, L::map_item_descriptor_table + offset);
  }
  void free_all_items() {
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0xFFFF);
  }
};

}  // namespace kolv::testing
