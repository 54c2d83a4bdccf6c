// The separation of stacked units with the service points counted: the walk
// over the standing-unit list, the neighbour search over it, and the tries
// of free spots around a unit.
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "core_services/object_record.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u32 marker_bytes = 20;
constexpr u32 blocked_code = 9;
// A queued record of a unit that may be moved (its byte +23 clear).
constexpr u32 movable_queue = 0x00E10000;

template <class L>
class CrowdingServicePoints : public ReleaseHarness<L> {
 protected:
  static constexpr u32 marker(u32 index) { return L::marker_list + marker_bytes * index; }
  // Entry `index` of the list: object `id` at (x, y).
  void list(u32 index, u16 id, u32 x, u32 y) {
    this->set_dword(marker(index), this->record(id));
    this->set_dword(marker(index) + 4, x);
    this->set_dword(marker(index) + 8, y);
    this->put(L::marker_count, index + 1);
  }
  // A unit that passes the separation's test: group 0 free, queue movable.
  void movable_unit(u16 id, u8 side, u16 x, u16 y) {
    this->place_object(id, side, x, y);
    this->set_dword(this->record(id) + ObjectRecord::queued_record, movable_queue);
    this->set_byte(this->record(id) + ObjectRecord::group_index, 0);
  }
  std::size_t count(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
};
TYPED_TEST_SUITE(CrowdingServicePoints, Releases);

// The neighbour search passes the service point on its way from entry to
// entry: i of them before a match at entry i, and n - 1 or n (whether the
// last entry's pass has one) over n entries without a match, skipped
// entries included.
TYPED_TEST(CrowdingServicePoints, TheNeighbourSearchPassesItBetweenEntries) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u32 entries;
    int near_at;  // -1: none near
    bool skip_own;
  };
  const Case cases[] = {{"a single entry, near", 1, 0, false}, {"a single entry, far", 1, -1, false},
                        {"the fourth of six", 6, 3, false},    {"none of six", 6, -1, false},
                        {"none of forty", 40, -1, false},      {"the searcher's own entry skipped", 5, -1, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    for (u32 i = 0; i < k.entries; ++i) {
      const u16 id = static_cast<u16>(i + 1);
      this->place_object(id, 0, 0, 0);
      const bool near = static_cast<int>(i) == k.near_at || (k.skip_own && i == 2);
      this->list(i, id, near ? 100 : 1000 + 50 * i, 100);
    }
    this->t.c.eax = 100;
    this->t.c.ebx = 100;
    this->t.c.ebp = k.skip_own ? this->record(3) : 0xFFFFFFFFu;
    const std::size_t n = this->count(L::find_marker_near_point);
    if (k.near_at < 0) {
      EXPECT_GE(n, k.entries - 1);
      EXPECT_LE(n, k.entries);
    } else {
      EXPECT_EQ(n, static_cast<u32>(k.near_at));
    }
    EXPECT_EQ(this->t.c.cf != 0, k.near_at >= 0);
  }
}

// The free-spot search passes it between its tries: j before a free spot at
// try j; after eight blocked tries it gives up. The neighbour search is a
// stub here that finds nobody, so only the tries count.
TYPED_TEST(CrowdingServicePoints, TheFreeSpotSearchPassesItBetweenTries) {
  using L = TypeParam;
  this->stub(L::find_marker_near_point, {.body = [](CpuState& c) { c.cf = 0; },
                                         .kept = kept::all & ~(kept::ecx | kept::edx)});
  this->stub(L::start_move_to_point, {.body = {}, .kept = kept::none});
  this->set_byte(L::terrain_block_table + blocked_code, 1);
  for (u32 k = 0; k < 8; ++k) {
    this->set_dword(L::spread_offsets + 8 * k, 32 * (k + 1));
    this->set_dword(L::spread_offsets + 8 * k + 4, 16);
  }
  const u32 bx = 200, by = 200;
  auto cell = [&](u32 s) {
    const u32 x = bx + 32 * (s + 1), y = by + 16;
    return L::tile_map + 0x4000 + ((static_cast<u16>(y + 8) & 0xFFF0u) * 8u) + ((x + 8) >> 4);
  };
  for (const int free_at : {0, 1, 5, 7, -1}) {
    SCOPED_TRACE(free_at);
    for (u32 s = 0; s < 8; ++s) this->set_byte(cell(s), static_cast<int>(s) < free_at || free_at < 0 ? blocked_code : 0);
    this->place_object(1, 0, bx, by);
    this->script_random({0});
    this->t.c.edi = this->record(1);
    this->t.forget_calls();
    const std::size_t n = this->count(L::move_object_to_free_spot);
    if (free_at < 0) {
      EXPECT_GE(n, 7u);
      EXPECT_LE(n, 8u);
      EXPECT_TRUE(this->calls_of(L::start_move_to_point).empty());
    } else {
      EXPECT_EQ(n, static_cast<u32>(free_at));
      EXPECT_EQ(this->calls_of(L::start_move_to_point).size(), 1u);
    }
  }
}

// The separation walks the list with the service point on its way from
// entry to entry (n - 1 or n over n entries), whether an entry's unit is
// held, has no neighbour or is moved; its callees are stubs here.
TYPED_TEST(CrowdingServicePoints, TheSeparationPassesItBetweenListEntries) {
  using L = TypeParam;
  this->stub(L::reset_marker_records);
  this->stub(L::is_type_zero_structure_at_point, {.body = [](CpuState& c) { c.cf = 0; }});
  this->stub(L::move_object_to_free_spot);
  bool neighbours = false;
  this->stub(L::find_marker_near_point, {.body =
                                             [this, &neighbours](CpuState& c) {
                                               c.cf = neighbours ? 1 : 0;
                                               if (neighbours) c.esi = this->marker(0);
                                             },
                                         .kept = kept::all & ~(kept::ecx | kept::edx | kept::esi)});
  struct Case {
    const char* name;
    u32 entries;
    bool held, near;
  };
  const Case cases[] = {{"one entry", 1, false, true},         {"held units", 4, true, false},
                        {"no neighbours", 4, false, false},    {"every unit moved", 4, false, true},
                        {"a full list", 60, false, true}};
  this->set_byte(L::group_table + 1 * GROUP_RECORD_SIZE + 58, 1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    neighbours = k.near;
    for (u32 i = 0; i < k.entries; ++i) {
      const u16 id = static_cast<u16>(i + 1);
      this->movable_unit(id, 0, static_cast<u16>(100 + 40 * i), 100);
      if (k.held) this->set_byte(this->record(id) + ObjectRecord::group_index, 1);
      this->list(i, id, 100 + 40 * i, 100);
    }
    this->t.forget_calls();
    const std::size_t n = this->count(L::spread_crowded_objects);
    EXPECT_GE(n, k.entries - 1);
    EXPECT_LE(n, k.entries);
    EXPECT_EQ(this->calls_of(L::move_object_to_free_spot).size(), !k.held && k.near ? k.entries : 0u);
  }
  // An empty list returns at once.
  this->put(L::marker_count, 0);
  EXPECT_EQ(this->count(L::spread_crowded_objects), 0u);
}

}  // namespace
}  // namespace kolv
