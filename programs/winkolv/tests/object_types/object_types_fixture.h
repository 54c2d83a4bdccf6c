// A guest machine with one release's routines installed and a small scene
// for the object-type routines: a type data block, the structure table and
// regions that the tests fill.
#pragma once

#include <initializer_list>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_types/type_records.h"

namespace kolv::testing {

template <class L>
class ObjectTypesHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 type_block = 0x2800000;
  static constexpr u32 region_table = 0x2900000;
  static constexpr u32 REGION_RECORD_SIZE = 32;

  ObjectTypesHarness() {
    this->put(L::object_type_data, type_block);
    // Level loading fills the structure table with 0xFF.
    for (u32 i = 0; i < STRUCTURE_COUNT * STRUCTURE_RECORD_SIZE; ++i) this->set_byte(L::structure_records + i, 0xFF);
    for (u32 i = 0; i < 5; ++i) this->set_byte(L::side_pending_unit + i, 255);
    this->put(L::excluded_structure, 0xFFFFFFFFu);
  }

  static constexpr u32 structure(u32 index) { return L::structure_records + index * STRUCTURE_RECORD_SIZE; }
  static constexpr u32 region(u32 index) { return region_table + index * REGION_RECORD_SIZE; }
  static constexpr u32 type_record(u8 t) { return type_block + TYPE_RECORDS_OFFSET + t * TYPE_RECORD_SIZE; }

  // Type `t` defined, with its main part `t` whose detail record `t` has
  // class `type_class`, and the three thresholds (thousands) of the choosers.
  void define_type(u8 t, u8 type_class, u8 threshold_type1 = 0, u8 threshold_other = 0, u8 threshold_type2 = 0) {
    const u32 r = type_record(t);
    this->set_byte(r + ObjectTypeRecord::defined, 1);
    for (u32 k = 0; k < 21; ++k) this->set_word(r + ObjectTypeRecord::part_list + 2 * k, 0xFFFF);
    this->set_word(r + ObjectTypeRecord::part_list, t);
    this->set_byte(r + ObjectTypeRecord::threshold_type1, threshold_type1);
    this->set_byte(r + ObjectTypeRecord::threshold_other, threshold_other);
    this->set_byte(r + ObjectTypeRecord::threshold_type2, threshold_type2);
    this->set_byte(type_block + t * PART_RECORD_SIZE + ObjectPartRecord::detail, t);
    this->set_byte(type_block + DETAIL_RECORDS_OFFSET + t * DETAIL_RECORD_SIZE + PartDetailRecord::type_class,
                   type_class);
  }

  // Region `index` owned by `side`.
  void set_region_owner(u32 index, u8 side) { this->set_byte(region(index) + Region::owner, side); }

  // An active structure of `structure_type` in region `region_index`,
  // producing `producing`, with the waiting units given (255 = empty).
  u32 place_structure(u32 index, u8 structure_type, u32 region_index, u8 producing = no_type,
                      std::initializer_list<u8> waiting = {}) {
    const u32 s = structure(index);
    this->set_byte(s + StructureRecord::type_index, structure_type);
    this->set_byte(s + StructureRecord::producing, producing);
    this->set_word(s + StructureRecord::active, 1);
    this->set_dword(s + StructureRecord::region, region(region_index));
    this->set_dword(s + StructureRecord::value, 0);
    u32 k = 0;
    for (const u8 w : waiting) this->set_byte(s + StructureRecord::waiting + k++, w);
    for (; k < 4; ++k) this->set_byte(s + StructureRecord::waiting + k, 255);
    return s;
  }

  // Object with 0-based `index` on the map: present, of `side`, in `mode`, at (x, y).
  void place_unit(u32 index, u8 side, u8 mode, u16 x, u16 y) {
    const u32 o = object_record<L>(index);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | side);
    this->set_byte(o + ObjectRecord::mode, mode);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
  }

  // Makes all but `free_records` object records present on the map (as
  // objects of side 3 in mode 0, which no region count takes).
  void leave_free_object_records(u32 free_records) {
    for (u32 i = 0; i < OBJECT_COUNT; ++i)
      this->set_byte(object_record<L>(i) + ObjectRecord::side_flags, i < OBJECT_COUNT - free_records ? 7 : 0);
  }

  // Regions for the point look-up: x / 1000 is the region's index; x of
  // 60000 and above lies outside every region.
  void stub_regions_by_x() {
    this->stub(L::find_region_at_point, {.body = [this](CpuState& c) {
                                           const u16 x = static_cast<u16>(this->t.calls().back().eax);
                                           c.cf = x >= 60000;
                                           c.esi = c.cf ? region(64) : region(x / 1000);
                                         },
                                         .kept = recomp::testing::kept_registers::none});
  }

  // An image the render driver was asked to draw.
  struct Drawn {
    u16 image;
    u16 x, y;
    bool operator==(const Drawn&) const = default;
  };
  static constexpr u32 draw_image_stub = 0x00F00000;
  // A stub in the driver's image slot that keeps what it draws in `drawn`.
  void stub_draw_image() {
    this->set_dword(L::render_driver_table, draw_image_stub);
    this->t.stub(draw_image_stub, {.body =
                                       [this](CpuState&) {
                                         const recomp::testing::StubCall& call = this->t.calls().back();
                                         drawn.push_back({static_cast<u16>(call.ecx), static_cast<u16>(call.eax),
                                                          static_cast<u16>(call.ebx)});
                                       },
                                   .kept = recomp::testing::kept_registers::none});
  }
  std::vector<Drawn> drawn;

  // The map-item count of a region.
  void stub_map_items(u32 count) {
    this->stub(L::count_region_map_items, {.body = [count](CpuState& c) { c.eax = count; },
                                           .kept = recomp::testing::kept_registers::esi});
  }
};

}  // namespace kolv::testing

namespace kolv {
using testing::ObjectTypesHarness;
namespace kept = recomp::testing::kept_registers;
}  // namespace kolv
