// A battle map's structures for the tests of the structure code: the
// structure records, the territories they stand in and the per-side tables,
// with the callees of other subsystems as recording stubs.
#pragma once

#include "../core_services/release_harness.h"
#include "object_drawing/production_rate.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

namespace kept = testing::kept_registers;

template <class L>
class StructureHarness : public testing::ReleaseHarness<L> {
 protected:
  static constexpr u32 REGION_RECORD_SIZE = 30;

  static constexpr u32 structure(u32 i) { return structure_record<L>(i); }
  static constexpr u32 region(u32 i) { return L::region_table + i * REGION_RECORD_SIZE; }
  static constexpr u32 type_record(u8 type) { return structure_type_record<L>(type); }

  StructureHarness() {
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->set_byte(structure(i) + StructureRecord::type_index, free_structure);
    for (u32 i = 0; i < 64; ++i) this->set_word(region(i), 0x8000);  // not in use
  }

  // A territory in use owned by `owner` (4 = nobody).
  void set_region(u32 i, u8 owner) {
    this->set_word(region(i), 0);
    this->set_byte(region(i) + Region::owner, owner);
  }
  // A used structure in territory `region_index` (-1: none) with its pool.
  void place(u32 i, u8 type, int region_index, u16 full, u16 current, u16 x = 1000, u16 y = 2000) {
    const u32 s = structure(i);
    this->set_byte(s + StructureRecord::type_index, type);
    this->set_dword(s + StructureRecord::region, region_index < 0 ? no_region : region(region_index));
    this->set_word(s + StructureRecord::pool_full, full);
    this->set_word(s + StructureRecord::pool_current, current);
    this->set_word(s + StructureRecord::x, x);
    this->set_word(s + StructureRecord::y, y);
  }
  void set_pool(u8 side, u16 current, u16 full) {
    this->set_word(side_pool_pair<L>(side), current);
    this->set_word(side_pool_pair<L>(side) + 2, full);
  }
};

}  // namespace kolv
