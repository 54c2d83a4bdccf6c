// The service points that the effect loops pass: the search for a free
// record, the spawns that make one record per pass, the bursts built record
// by record and the update pass over the table.
#include <algorithm>
#include <tuple>
#include <vector>

#include "effects/effect_records.h"
#include "effects/effect_update.h"
#include "effects_harness.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

template <class L>
class EffectLoopServicePoints : public EffectsHarness<L> {
 protected:
  static constexpr u32 init_routine = 0x00F20000;
  static constexpr u32 slot_stubs = 0x00F30000;

  EffectLoopServicePoints() {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(record(n), effect_free);
    this->t.stub(init_routine, {.body = {}, .kept = kept_registers::all});
    this->put(L::effect_init_routine, init_routine);
  }
  static constexpr u32 record(u32 n) { return L::effect_table + n * R::size; }

  // The free-record search as a stub that finds `free` records, then none.
  void script_free_records(u32 free) {
    free_left_ = free;
    found_ = 0;
    if (search_stubbed_) return;
    search_stubbed_ = true;
    this->stub(L::find_free_effect_record, {.body =
                                                [this](CpuState& c) {
                                                  c.cf = free_left_ == 0;
                                                  c.edi = record(c.cf ? effect_table_records - 1 : found_);
                                                  if (!c.cf) --free_left_, ++found_;
                                                },
                                            .kept = kept_registers::all & ~kept_registers::edi});
  }
  u32 found_ = 0;

 private:
  u32 free_left_ = 0;
  bool search_stubbed_ = false;
};
TYPED_TEST_SUITE(EffectLoopServicePoints, Releases);

TYPED_TEST(EffectLoopServicePoints, TheFreeRecordSearchPassesAPointPerRecordItStepsOver) {
  using L = TypeParam;
  // Records searched, the first free one (none when past the count), the
  // records stepped over; the pass that ends the search may pass a point
  // too.
  const std::tuple<u32, u32, std::size_t> cases[] = {{100, 0, 0}, {100, 1, 1}, {100, 37, 37},
                                                     {100, 100, 99}, {1, 5, 0}, {2000, 1999, 1999}};
  for (const auto& [count, free, stepped] : cases) {
    for (u32 n = 0; n < effect_table_records; ++n) this->set_word(this->record(n), n == free ? effect_free : 0);
    this->put(L::effect_search_count, count);
    const std::size_t points = count_service_points_of(*this, L::find_free_effect_record);
    EXPECT_GE(points, stepped) << count << " " << free;
    EXPECT_LE(points, stepped + 1) << count << " " << free;
    EXPECT_EQ(this->t.c.cf, free < count ? 0 : 1);
  }
}

// One record per pass, a point before each further pass; a search that
// finds no record ends the loop after the point of the pass before.
TYPED_TEST(EffectLoopServicePoints, TheSpawnsPassAPointBeforeEachFurtherRecord) {
  using L = TypeParam;
  this->script_random({});
  this->stub(L::random_between, {.body = [](CpuState& c) { recomp::set_ax(c, 1); },
                                 .kept = kept_registers::all & ~kept_registers::eax});
  // CX, free records, the points passed.
  const std::tuple<u16, u32, std::size_t> cases[] = {{1, 10, 0}, {2, 10, 1}, {12, 20, 11}, {12, 5, 5}, {3, 0, 0}};
  for (const recomp::Routine r : {L::spawn_effects, L::spawn_dot_burst, L::spawn_terrain_dots}) {
    for (const auto& [count, free, passed] : cases) {
      this->script_free_records(free);
      this->t.c.ecx = count;
      EXPECT_EQ(count_service_points_of(*this, r), passed) << std::hex << r.address << std::dec << " " << count << " " << free;
      EXPECT_EQ(this->found_, std::min<u32>(count, free));
    }
  }
}

// The bursts built record by record make every pass whether a record is free
// or not: a point between passes.
TYPED_TEST(EffectLoopServicePoints, TheDirectBurstsPassAPointBetweenTheirPasses) {
  using L = TypeParam;
  this->script_random({});
  std::vector<recomp::Routine> debris = {L::spawn_object_debris};
  if constexpr (L::is_dos) debris.push_back(L::spawn_object_debris_grounded);
  for (const u32 free : {0u, 100u}) {
    for (const recomp::Routine r : debris)
      for (const u16 count : {1, 2, 7, 30}) {
        this->script_free_records(free);
        this->t.c.eax = 500, this->t.c.ebx = 600, this->t.c.ecx = count, this->t.c.edx = 0xFFF0;
        const std::size_t passed = count_service_points_of(*this, r);
        EXPECT_GE(passed, count - 1u) << std::hex << r.address << std::dec << " " << count << " " << free;
        EXPECT_LE(passed, count) << std::hex << r.address << std::dec << " " << count << " " << free;
      }
    this->script_free_records(free);
    const std::size_t shower = count_service_points_of(*this, L::spawn_dot_shower);
    EXPECT_GE(shower, 9u) << free;
    EXPECT_LE(shower, 10u) << free;
  }
}

TYPED_TEST(EffectLoopServicePoints, TheUpdatePassPassesAPointBetweenRecords) {
  using L = TypeParam;
  for (u32 slot = 0; slot < 40; ++slot) {
    this->set_dword(L::render_driver_table + 4 * slot, this->slot_stubs + 4 * slot);
    this->t.stub(this->slot_stubs + 4 * slot, {.body = {}, .kept = kept_registers::none});
  }
  for (const u32 count : {1u, 2u, 9u, 500u, 2000u}) {
    this->put(L::effect_update_count, count);
    const std::size_t passed = count_service_points_of(*this, L::update_effects);
    EXPECT_GE(passed, count - 1) << count;
    EXPECT_LE(passed, count) << count;
  }
}


TYPED_TEST(EffectLoopServicePoints, ClearingTheTablePassesAPointPerRecord) {
  using L = TypeParam;
  for (u32 n = 0; n < effect_table_records; ++n) this->set_word(this->record(n), 0);
  const std::size_t points = count_service_points_of(*this, L::clear_effect_table);
  EXPECT_GE(points, effect_table_records - 1);
  EXPECT_LE(points, effect_table_records);
  EXPECT_EQ(this->word(this->record(effect_table_records - 1)), effect_free);
}

}  // namespace
}  // namespace kolv::testing
