// A release's machine for the tests of the map code: the map's terrain layer
// and its area table, with helpers that lay the spans of standing areas.
#pragma once

#include <gtest/gtest.h>

#include "../core_services/core_services_fixture.h"
#include "map/map_area.h"

namespace kolv::testing {

// A fixture of its own inside a test, for cases that each need a fresh
// machine.
template <class Fixture>
struct FreshMachine final : Fixture {
  void TestBody() override {}
};

template <class L>
class MapHarness : public ReleaseHarness<L> {
 public:
  MapHarness() {
    // Every area record and companion free, as after a level's load of an
    // empty area file.
    for (u32 i = 0; i < 2 * L::map_area_count; ++i) this->set_word(area_record<L>(i), free_area);
  }

  static constexpr u32 cell(u32 column, u32 row) { return terrain_layer<L>() + row * MAP_COLUMNS + column; }
  u8 code(u32 column, u32 row) { return this->byte(cell(column, row)) & 0x7F; }
  void set_code(u32 column, u32 row, u8 code) { this->set_byte(cell(column, row), code); }

  // The band of a standing area along x of `tiles` tiles whose corner is
  // tile (column, row): four rows, 43 7 7 43 in its end columns and
  // 43 23 23 43 between.
  void lay_band_along_x(u32 column, u32 row, u32 tiles) {
    for (u32 k = 0; k < tiles; ++k) {
      const bool end = k == 0 || k == tiles - 1;
      const u8 inner = end ? 7 : span_cell_code;
      const u8 codes[4] = {edge_cell_code, inner, inner, edge_cell_code};
      for (u32 r = 0; r < 4; ++r) set_code(column + k, row + r, codes[r]);
    }
  }
  // The same along y: four columns, tiles rows.
  void lay_band_along_y(u32 column, u32 row, u32 tiles) {
    for (u32 k = 0; k < tiles; ++k) {
      const bool end = k == 0 || k == tiles - 1;
      const u8 inner = end ? 7 : span_cell_code;
      const u8 codes[4] = {edge_cell_code, inner, inner, edge_cell_code};
      for (u32 q = 0; q < 4; ++q) set_code(column + q, row + k, codes[q]);
    }
  }

  // An area record with its rectangle; the other fields as given.
  void set_area(u32 index, u16 x, u16 y, u16 width, u16 height, u16 axis = 0) {
    const u32 a = area_record<L>(index);
    this->set_word(a + MapArea::x, x);
    this->set_word(a + MapArea::y, y);
    this->set_word(a + MapArea::width, width);
    this->set_word(a + MapArea::height, height);
    this->set_word(a + MapArea::axis, axis);
  }
  u16 area_word(u32 index, u32 field) { return this->word(area_record<L>(index) + field); }
  u8 area_byte(u32 index, u32 field) { return this->byte(area_record<L>(index) + field); }
  void set_area_word(u32 index, u32 field, u32 v) { this->set_word(area_record<L>(index) + field, v); }
  void set_area_byte(u32 index, u32 field, u32 v) { this->set_byte(area_record<L>(index) + field, v); }
  u32 countdown(u32 index) {
    return this->dword(area_companion<L>(area_record<L>(index)) + MapAreaCompanion::rebuild_countdown);
  }
  void set_countdown(u32 index, u32 v) {
    this->set_dword(area_companion<L>(area_record<L>(index)) + MapAreaCompanion::rebuild_countdown, v);
  }
};

}  // namespace kolv::testing
