// The computer player's records for the tests of its tick and steps: the
// group tables, territories and side points of one release, with the
// callees of other modules as recording stubs.
#pragma once

#include "../core_services/release_harness.h"
#include "ai_decisions/ai_tick.h"

namespace kolv::testing {

template <class L>
class AiTickFixture : public ReleaseHarness<L> {
 public:
  static constexpr u32 ai(u32 index) { return L::ai_group_table + index * AI_GROUP_RECORD_SIZE; }
  static constexpr u32 region(u32 index) { return L::region_table + index * REGION_RECORD_SIZE; }
  static constexpr u32 unit(u32 index) { return L::object_table + index * 184; }
  static constexpr u32 ai_table_end = L::ai_group_table + AI_GROUP_COUNT * AI_GROUP_RECORD_SIZE;
  static constexpr u32 region_table_end = L::region_table + REGION_COUNT * REGION_RECORD_SIZE;

  // Every territory not in use, every group slot empty.
  void clear_tables() {
    for (u32 i = 0; i < REGION_COUNT; ++i) this->set_word(region(i), 0xFFFF);
    for (u32 i = 0; i < 240; ++i) this->set_byte(this->group(i) + GroupRecord::first_member, 255);
  }
};

}  // namespace kolv::testing
