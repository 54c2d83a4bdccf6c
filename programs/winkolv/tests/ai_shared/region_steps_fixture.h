// The computer player's region steps over synthetic territories, groups and
// units of one release, with the services of other modules as recording
// stubs.
#pragma once

#include <map>
#include <set>

#include "../core_services/release_harness.h"
#include "ai_decisions/ai_records.h"
#include "map/region_record.h"

namespace kolv::testing {

template <class L>
class RegionStepsFixture : public ReleaseHarness<L> {
 public:
  static constexpr u32 region(u32 index) { return ai_region<L>(index); }
  static constexpr u32 unit(u32 index) { return object_record<L>(index); }
  static constexpr u32 ai(u32 index) { return ai_group_address<L>(index); }
  static constexpr u32 region_table_end = L::region_table + REGION_COUNT * REGION_RECORD_SIZE;
  static constexpr u32 ai_table_end = L::ai_group_table + AI_GROUP_COUNT * AI_GROUP_RECORD_SIZE;
  static constexpr u32 group_table_end = L::group_table + GROUP_COUNT * GROUP_RECORD_SIZE;

  // No territory in use or owned, no unit on the map, no group with a member
  // and no computer-player record live.
  void clear_world() {
    for (u32 i = 0; i < REGION_COUNT; ++i) {
      const u32 r = region(i);
      for (u32 b = 0; b < REGION_RECORD_SIZE; ++b) this->set_byte(r + b, 0);
      this->set_word(r + Region::left, 0xFFFF);
      this->set_byte(r + Region::owner, no_region_owner);
      this->set_byte(r + Region::spare_group, 255);
      this->set_byte(r + Region::marked_target, 255);
    }
    for (u32 i = 0; i < OBJECT_COUNT; ++i) {
      for (u32 b = 0; b < OBJECT_RECORD_SIZE; ++b) this->set_byte(unit(i) + b, 0);
    }
    for (u32 i = 0; i < GROUP_COUNT; ++i) {
      for (u32 b = 0; b < GROUP_MEMBER_SLOTS; ++b) this->set_byte(this->group(i) + GroupRecord::first_member + b, 255);
      for (u32 b = 0; b < AI_GROUP_RECORD_SIZE; ++b) this->set_byte(ai(i) + b, 0);
      this->set_dword(ai(i) + AiGroupRecord::region, ai_none);
    }
  }

  // Territory `index` of `owner` over the tiles [left, right) x [top, bottom),
  // its marker tile at (tile_x, tile_y).
  void territory(u32 index, u8 owner, u16 left, u16 top, u16 right, u16 bottom, u8 tile_x = 0, u8 tile_y = 0) {
    const u32 r = region(index);
    this->set_word(r + Region::left, left);
    this->set_word(r + Region::top, top);
    this->set_word(r + Region::right, right);
    this->set_word(r + Region::bottom, bottom);
    this->set_byte(r + Region::owner, owner);
    this->set_byte(r + Region::target_tile_x, tile_x);
    this->set_byte(r + Region::target_tile_y, tile_y);
  }
  void strengths(u32 index, u16 side_0, u16 side_1) {
    this->set_word(region(index) + Region::side_strength, side_0);
    this->set_word(region(index) + Region::side_strength + 2, side_1);
  }

  // Unit `index` on the map at (x, y) with the side flags given.
  void unit_at(u32 index, u8 side_flags, u16 x, u16 y) {
    this->set_byte(unit(index) + ObjectRecord::side_flags, side_flags);
    this->set_word(unit(index) + ObjectRecord::x, x);
    this->set_word(unit(index) + ObjectRecord::y, y);
  }
  // Unit `index` standing for group `group_index` (its only member), with a
  // live computer-player record bound to `bound` (an address or ai_none).
  void group_unit(u32 index, u32 group_index, u32 bound, u8 ai_flags = ai_group_bound) {
    this->set_byte(unit(index) + ObjectRecord::group_link, 255);
    this->set_byte(unit(index) + ObjectRecord::group_index, group_index);
    this->set_byte(this->group(group_index) + GroupRecord::first_member, index);
    this->set_byte(ai(group_index) + AiGroupRecord::active, 1);
    this->set_byte(ai(group_index) + AiGroupRecord::flags, ai_flags);
    this->set_dword(ai(group_index) + AiGroupRecord::region, bound);
  }

  // The region lookup: the first territory in use whose tiles hold the
  // point; CF set and ESI at the table's end for none. EAX, EBX and ECX kept.
  void stub_region_lookup() {
    this->stub(L::find_region_at_point,
               {.body =
                    [this](CpuState& c) {
                      const StubCall& call = this->t.calls().back();
                      const u16 tx = static_cast<u16>(call.eax) >> 4;
                      const u16 ty = static_cast<u16>(call.ebx) >> 4;
                      c.esi = region_table_end;
                      c.cf = 1;
                      for (u32 i = 0; i < REGION_COUNT; ++i) {
                        const u32 r = region(i);
                        if (static_cast<i16>(this->word(r + Region::left)) < 0) continue;
                        if (tx >= this->word(r + Region::left) && tx < this->word(r + Region::right) &&
                            ty >= this->word(r + Region::top) && ty < this->word(r + Region::bottom)) {
                          c.esi = r;
                          c.cf = 0;
                          break;
                        }
                      }
                    },
                .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ecx | kept_registers::edx |
                        kept_registers::edi | kept_registers::ebp});
  }
  // The unit's computer-player record: for a unit with a group link, the
  // record of its group index (its live marker set to 1), else CF set and
  // EAX = -1. Every other register kept. Units in `refused` get CF set.
  void stub_unit_records() {
    this->stub(L::get_ai_unit_record, {.body =
                                           [this](CpuState& c) {
                                             const u32 u = this->t.calls().back().ebp;
                                             const bool known =
                                                 this->byte(u + ObjectRecord::group_link) != 0 && !refused.contains(u);
                                             c.eax = known ? ai(this->byte(u + ObjectRecord::group_index)) : ai_none;
                                             if (known) this->set_byte(c.eax + AiGroupRecord::active, 1);
                                             c.cf = !known;
                                           },
                                       .kept = kept_registers::all & ~kept_registers::eax});
  }
  // The region of a unit's group point: from `group_points` by unit, CF set
  // for units not listed. EAX changes, every other register kept.
  void stub_group_points() {
    this->stub(L::region_of_ready_group, {.body =
                                              [this](CpuState& c) {
                                                const u32 u = this->t.calls().back().ebp;
                                                const auto found = group_points.find(u);
                                                c.cf = found == group_points.end();
                                                c.eax = c.cf ? 0x0BADu : found->second;
                                              },
                                          .kept = kept_registers::all & ~kept_registers::eax});
  }

  std::set<u32> refused;
  std::map<u32, u32> group_points;
};

}  // namespace kolv::testing
