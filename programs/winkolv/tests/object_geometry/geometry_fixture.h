// A release's machine for the tests of the object geometry: the structure
// table cleared as a level's load leaves it, with helpers that place
// structures and their type records.
#pragma once

#include <gtest/gtest.h>

#include "../core_services/core_services_fixture.h"
#include "object_geometry/structure_record.h"

namespace kolv::testing {

template <class L>
class GeometryHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 region = 0x34000000;

  GeometryHarness() {
    for (u32 k = 0; k < STRUCTURE_COUNT * STRUCTURE_RECORD_SIZE; ++k) this->set_byte(L::structure_records + k, 0xFF);
  }

  static constexpr u32 structure(u32 index) { return structure_record<L>(index); }
  // Structure `index` of `type` with its footprint's corner at (x, y),
  // active (condition 1) unless `condition` says otherwise, owned through
  // the test's region record.
  void place(u32 index, u8 type, u16 x, u16 y, u16 condition = 1) {
    const u32 r = structure(index);
    this->set_word(r + StructureRecord::x, x);
    this->set_word(r + StructureRecord::y, y);
    this->set_byte(r + StructureRecord::type_index, type);
    this->set_word(r + StructureRecord::active, condition);
    this->set_dword(r + StructureRecord::region, region);
    this->set_dword(r + StructureRecord::work_left, 0);
  }
  // The type record of `type`: footprint in tiles, whether all rows are
  // body, and the anchor offsets.
  void set_type(u8 type, u8 width, u8 height, u8 full_body = 1, u8 anchor_dx = 0, u8 anchor_dy = 0) {
    const u32 t = structure_type_record<L>(type);
    this->set_byte(t + StructureTypeRecord::width, width);
    this->set_byte(t + StructureTypeRecord::height, height);
    this->set_byte(t + StructureTypeRecord::full_body, full_body);
    this->set_byte(t + StructureTypeRecord::anchor_dx, anchor_dx);
    this->set_byte(t + StructureTypeRecord::anchor_dy, anchor_dy);
  }
  // Runs a point test with the point in AX, BX over marked upper halves.
  void ask(recomp::Routine r, u16 x, u16 y) {
    this->t.poison_registers();
    this->t.c.eax = (this->t.c.eax & 0xFFFF0000u) | x;
    this->t.c.ebx = (this->t.c.ebx & 0xFFFF0000u) | y;
    this->run(r);
  }
};

}  // namespace kolv::testing
