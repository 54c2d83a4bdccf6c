// A guest machine with one release's translated routines and helpers to lay
// out synthetic units, groups, computer-player records and regions.
#pragma once

#include "../core_services/core_services_fixture.h"
#include "ai_shared/ai_units.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

template <class L>
class AiUnits : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  AiUnits() { no_regions(); }

  static constexpr u32 ai(u32 index) { return ai_group_address<L>(index); }
  static constexpr u32 unit(u32 index) { return object_record<L>(index); }
  static constexpr u32 group_at(u32 index) { return group_record<L>(index); }
  static constexpr u32 region(u32 index) { return L::region_table + index * REGION_RECORD_SIZE; }
  static constexpr u32 region_end = ai_units_region_table_end<L>();

  void no_regions() {
    for (u32 i = 0; i < REGION_COUNT; ++i) this->set_word(region(i) + Region::left, 0xFFFF);
  }
  // A region over the tile columns left..right-1 and rows top..bottom-1.
  void set_region(u32 index, u16 left, u16 top, u16 right, u16 bottom, u8 flags = 0) {
    const u32 r = region(index);
    this->set_word(r + Region::left, left);
    this->set_word(r + Region::top, top);
    this->set_word(r + Region::right, right);
    this->set_word(r + Region::bottom, bottom);
    this->set_byte(r + Region::flags24, flags);
  }
  // A unit of `side`, live unless told otherwise, at (x, y), in group
  // `group` with the group link `link` (255 = it stands for the group).
  void set_unit(u32 index, u8 side, u16 x, u16 y, u8 group = 255, u8 link = 255, bool live = true) {
    const u32 u = unit(index);
    this->set_byte(u + ObjectRecord::side_flags, side | (live ? present_on_map : 0));
    this->set_word(u + ObjectRecord::x, x);
    this->set_word(u + ObjectRecord::y, y);
    this->set_byte(u + ObjectRecord::group_index, group);
    this->set_byte(u + ObjectRecord::group_link, link);
  }
  // Group `index` led by object `first` (255 = no member), with its
  // computer-player record live or not.
  void set_group(u32 index, u8 first, bool live = true) {
    this->set_byte(group_at(index) + GroupRecord::first_member, first);
    this->set_byte(group_at(index) + GroupRecord::member_count, first == 255 ? 0 : 1);
    this->set_byte(ai(index) + AiGroupRecord::active, live ? 1 : 0);
  }
  void set_group_target(u32 index, u8 kind, u16 x, u16 y) {
    this->set_byte(group_at(index) + GroupRecord::target_set, kind);
    this->set_word(group_at(index) + ai_units_group_target_x, x);
    this->set_word(group_at(index) + ai_units_group_target_y, y);
  }
  // Runs `r` with poisoned registers and expects every register kept but
  // those in `except`.
  CpuState run_keeping(recomp::Routine r, unsigned except, const std::function<void(CpuState&)>& set = {}) {
    this->t.poison_registers();
    if (set) set(this->t.c);
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before, except);
    return before;
  }
};

}  // namespace kolv::testing
