// A guest machine for the computer player's work-unit and reinforcement
// steps: groups with their lead units, structures, map areas and
// territories laid out by the test; the callees of other modules as stubs.
#pragma once

#include <vector>

#include "../ai_decisions/ai_fixture.h"
#include "ai_shared/unit_jobs.h"
#include "map/map_area.h"
#include "map/region_record.h"
#include "object_geometry/structure_record.h"

namespace kolv::testing {

// An order as `submit_order` found the order globals.
struct GivenOrder {
  u32 object;
  u8 kind;
  u16 x, y, z;
  bool operator==(const GivenOrder&) const = default;
};

template <class L>
class UnitJobHarness : public AiHarness<L> {
 public:
  UnitJobHarness() {
    // The lead unit of a group: its first member's record, CF clear on side 1.
    this->stub(L::ai_record_unit_on_side_one,
               {.body =
                    [this](CpuState& c) {
                      const u32 record = this->t.calls().back().eax;
                      const u32 index = (record - ai_group_address<L>(0)) / AI_GROUP_RECORD_SIZE;
                      const u8 member = recomp::rd8(c, this->group(index) + GroupRecord::first_member);
                      if (member == empty_member) {
                        c.eax = 184;
                        c.cf = true;
                        return;
                      }
                      c.eax = this->unit(member);
                      c.cf = (recomp::rd8(c, c.eax + ObjectRecord::side_flags) & side_mask) != 1;
                    },
                .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::submit_order, {.body =
                                     [this](CpuState& c) {
                                       orders.push_back({recomp::get(c, L::order_object),
                                                         recomp::get(c, L::order_target_kind),
                                                         recomp::get(c, L::order_args_x),
                                                         recomp::get(c, L::order_args_y),
                                                         recomp::get(c, L::order_args_z)});
                                     },
                                 .kept = kept_registers::none});
    for (u32 i = 0; i < INACTIVE_STRUCTURE_SLOTS; ++i) this->set_dword(L::inactive_structure_list + 4 * i, ai_none);
    for (u32 i = 0; i < L::map_area_count; ++i) this->set_dword(L::side_one_area_list + 4 * i, ai_none);
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i) this->set_byte(structure(i) + StructureRecord::type_index, 255);
  }

  static constexpr u32 structure(u32 index) { return structure_record<L>(index); }
  static constexpr u32 area(u32 index) { return L::map_area_table + index * MAP_AREA_RECORD_SIZE; }

  // Group `index` led by unit `member` of `side`, kind `kind`, at (x, y):
  // live, bound, free of tasks.
  void unit_group(u32 index, u8 member, u8 side, u8 kind, u16 x, u16 y) {
    const u32 r = this->ai(index);
    this->set_byte(r + AiGroupRecord::active, 1);
    this->set_byte(r + AiGroupRecord::flags, ai_group_bound);
    this->set_byte(r + AiGroupRecord::state, AiGroupState::idle);
    this->set_dword(r + AiGroupRecord::region, this->region(0));
    this->set_byte(this->group(index) + GroupRecord::member_count, 1);
    this->set_byte(this->group(index) + GroupRecord::first_member, member);
    const u32 u = this->unit(member);
    this->set_byte(u + ObjectRecord::side_flags, present_on_map | side);
    this->set_byte(u + ObjectRecord::kind, kind);
    this->set_word(u + ObjectRecord::x, x);
    this->set_word(u + ObjectRecord::y, y);
  }
  // A structure of `type` (a type record of 2 x 2 tiles with a work point at
  // (dx, dy)) at (x, y) in a territory owned by `owner`.
  void place_structure(u32 index, u8 type, u16 x, u16 y, u8 owner_region, i8 dx = 4, i8 dy = 20) {
    const u32 s = structure(index);
    this->set_byte(s + StructureRecord::type_index, type);
    this->set_word(s + StructureRecord::x, x);
    this->set_word(s + StructureRecord::y, y);
    this->set_word(s + StructureRecord::active, 1);
    this->set_dword(s + StructureRecord::region, this->region(owner_region));
    const u32 t = structure_type_record<L>(type);
    this->set_byte(t + StructureTypeRecord::width, 2);
    this->set_byte(t + StructureTypeRecord::height, 2);
    this->set_byte(t + StructureTypeRecord::entrance_x, static_cast<u8>(dx));
    this->set_byte(t + StructureTypeRecord::entrance_y, static_cast<u8>(dy));
  }

  std::vector<GivenOrder> orders;
};

}  // namespace kolv::testing
