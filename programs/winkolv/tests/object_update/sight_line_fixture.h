// A release's machine for the tests of the sight-line walks: objects 4 and 9
// at (40, 40) and (100, 40) standing on one cell, map item 3 and mover 5 at
// (100, 40), a sight table of its own and a count of the cells the walk
// tests.
#pragma once

#include "../core_services/release_harness.h"
#include "core_services/object_record.h"
#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv::testing {

template <class L>
class SightLineWalks : public ReleaseHarness<L> {
 public:
  static constexpr u32 heights = 0x35000000;  // every terrain code flat
  static constexpr u32 standing_cell = 0x35100000;

  // Also built directly by the tests, one machine per case.
  void TestBody() override {}
  SightLineWalks() {
    this->put(L::sight_table_pointer, heights);
    this->stub(L::mark_sight_line_cell, {.body = [this](CpuState&) { ++cells_tested; }});
    for (u32 index : {4u, 9u}) {
      const u32 o = object_record<L>(index);
      this->set_word(o + ObjectRecord::x, index == 4 ? 40 : 100);
      this->set_word(o + ObjectRecord::y, 40);
      this->set_dword(o + 16, standing_cell);
    }
    for (u32 record : {L::map_item_records + 3 * MAP_ITEM_RECORD_SIZE, mover_record<L>(5)}) {
      this->set_word(record, 100);
      this->set_word(record + 2, 40);
    }
  }
  unsigned cells_tested = 0;
};

}  // namespace kolv::testing
