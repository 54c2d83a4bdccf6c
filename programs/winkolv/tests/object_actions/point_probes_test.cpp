#include <set>
#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/point_probes.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using Point = std::pair<u32, u32>;

constexpr u16 id = 5;
constexpr u32 queued = 0x02000000;
constexpr u32 half_range = 5;   // of the queued record
constexpr u32 shot_reach = 113;  // of the object's record
constexpr u32 start_x = 0x300, start_y = 0x200;

// Entry i of a ring: (0, 0) for i = 0 and i = 4, else (16 i, -8 i).
Point ring_offset(u32 i) {
  if (i == 0 || i == 4) return {0, 0};
  return {16 * i, static_cast<u32>(-8 * static_cast<i32>(i))};
}
Point candidate(u32 i) {
  const Point d = ring_offset(i);
  return {start_x + d.first, start_y + d.second};
}

// Object 5 with its queued record; every callee a recording stub. The spot
// tests pass the points in `good`, and note the range bytes they saw.
template <class L>
class PointProbes : public ReleaseHarness<L> {
 public:
  // Also built directly by a test of several cases.
  void TestBody() override {}
  PointProbes() {
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->set_byte(object + ObjectRecord::mode, 1);
    this->set_byte(queued + half_range, 20);
    this->set_byte(object + shot_reach, 30);
    for (const u32 ring : {L::probe_offsets_near, L::probe_offsets_mid, L::probe_offsets_far})
      for (u32 i = 0; i < 36; ++i) {
        this->set_dword(ring + 8 * i, ring_offset(i).first);
        this->set_dword(ring + 8 * i + 4, ring_offset(i).second);
      }
    this->put(L::accepted_point_log_next, L::accepted_point_log + 8);
    // The area, structure and item tests may change every register: the
    // probes keep theirs around them.
    for (const recomp::Routine r : {L::find_area_at_point, L::find_flagged_area_at_point, L::find_structure_at_point,
                                    L::find_any_structure_at_point, L::find_map_item_at_point})
      this->stub(r, {.body = [this, r](CpuState& c) {
                       c.cf = hits.count(r.address) != 0;
                       structure_flag_seen.push_back(this->get(L::structure_test_any_state));
                     },
                     .kept = kept::none});
    for (const recomp::Routine r :
         {L::test_point_passable_in_range, L::test_point_free_for_object, L::test_no_marked_item_near_point})
      this->stub(r, {.body = [this](CpuState& c) {
                       c.cf = good.count({c.eax & 0xFFFF, c.ebx & 0xFFFF}) == 0;
                       ranges_seen.push_back({this->byte(queued + half_range), this->byte(object + shot_reach)});
                     }});
    this->stub(L::random_in_range, {.body = [this](CpuState& c) { recomp::set_ax(c, drawn); },
                                    .kept = kept::all & ~kept::ecx & ~kept::edx});
    this->stub(L::announce_group_event);
    this->stub(L::is_object_within_32_tiles, {.body = [this](CpuState& c) {
                                                half_ranges_seen.push_back(this->byte(queued + half_range));
                                                recomp::set_al(c, 9);
                                                c.cf = far.count({c.ecx & 0xFFFF, c.edx & 0xFFFF}) != 0;
                                              },
                                              .kept = kept::all & ~kept::eax});
  }
  static constexpr u32 object = ReleaseHarness<L>::record(id);

  // Runs a probe from the start point; gives the carry and checks the
  // registers it must keep.
  bool probe(recomp::Routine r) {
    auto& c = this->t.c;
    this->t.forget_calls();
    ranges_seen.clear();
    structure_flag_seen.clear();
    half_ranges_seen.clear();
    this->t.poison_registers();
    c.ebp = object;
    c.eax = 0xAAAA0000 | start_x;
    c.ebx = 0xBBBB0000 | start_y;
    const CpuState before = c;
    this->run(r);
    EXPECT_EQ(c.ebp, before.ebp);
    EXPECT_EQ(c.edi, before.edi);
    EXPECT_EQ(this->byte(queued + half_range), 20u);
    EXPECT_EQ(this->byte(object + shot_reach), 30u);
    return c.cf;
  }
  // Runs the search near a marked item from the start point with the
  // queued record's half range set first; gives the carry.
  bool probe_near_marked_item(u8 range) {
    auto& c = this->t.c;
    this->set_byte(queued + half_range, range);
    this->t.forget_calls();
    half_ranges_seen.clear();
    c.ebp = object;
    c.eax = start_x;
    c.ebx = start_y;
    this->run(L::probe_point_near_marked_item);
    return c.cf;
  }
  Point result() const { return {this->t.c.ecx, this->t.c.edx}; }
  // The points that the spot test `r` was given, in order.
  std::vector<Point> tested(recomp::Routine r) const {
    std::vector<Point> out;
    for (const auto& call : this->calls_of(r)) out.push_back({call.eax & 0xFFFF, call.ebx & 0xFFFF});
    return out;
  }

  std::set<u32> hits;
  std::set<Point> good;
  std::set<Point> far;  // 32 tiles or more from the object
  u16 drawn = 2;
  std::vector<std::pair<u8, u8>> ranges_seen;  // half range, shot reach
  std::vector<u8> structure_flag_seen;
  std::vector<u8> half_ranges_seen;
};

TYPED_TEST_SUITE(PointProbes, Releases);

TYPED_TEST(PointProbes, AnObjectThatTakesAnyPointGetsItsStartBack) {
  using L = TypeParam;
  this->set_byte(this->object + ObjectRecord::flags103, 0x20);
  for (const recomp::Routine r : {L::probe_order_point, L::test_point_obstructed, L::probe_point_near_marked_item}) {
    EXPECT_TRUE(this->probe(r));
    EXPECT_EQ(this->result(), Point(start_x, start_y));
    EXPECT_TRUE(this->calls().empty());
  }
  // Only the order probe logs the point, behind the entry already there.
  const u32 entry = L::accepted_point_log + 8;
  EXPECT_EQ(this->get(L::accepted_point_log_next), entry + 8);
  EXPECT_EQ(this->dword(entry), this->object);
  EXPECT_EQ(this->word(entry + 4), start_x);
  EXPECT_EQ(this->word(entry + 6), start_y);
}

TYPED_TEST(PointProbes, OrderPointStepsInTurn) {
  using L = TypeParam;
  const Point start{start_x, start_y};
  struct Case {
    const char* name;
    bool area, map_item;
    std::set<Point> good;
    u8 mode;
    bool found;
    Point point;
    std::vector<Point> tested;  // by the range test
  };
  const std::vector<Case> cases = {
      {"area", true, false, {}, 1, true, start, {}},
      {"start", false, false, {start}, 1, true, start, {start}},
      {"drawn", false, false, {candidate(2)}, 1, true, candidate(2), {start, candidate(2)}},
      {"ring", false, false, {candidate(5)}, 1, true, candidate(5),
       {start, candidate(2), candidate(0), candidate(1), candidate(2), candidate(3), candidate(4), candidate(5)}},
      {"item", false, true, {}, 3, true, start, {}},
      {"none", false, false, {}, 15, false, start, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->hits.clear();
    if (k.area) this->hits.insert(L::find_area_at_point.address);
    if (k.map_item) this->hits.insert(L::find_map_item_at_point.address);
    this->good = k.good;
    this->set_byte(this->object + ObjectRecord::mode, k.mode);
    const u32 log_next = this->get(L::accepted_point_log_next);
    EXPECT_EQ(this->probe(L::probe_order_point), k.found);
    if (k.found) {
      EXPECT_EQ(this->result(), k.point);
      EXPECT_EQ(this->get(L::accepted_point_log_next), log_next + 8);
      EXPECT_EQ(this->word(log_next + 4), k.point.first);
      EXPECT_EQ(this->word(log_next + 6), k.point.second);
    } else {
      EXPECT_EQ(this->get(L::accepted_point_log_next), log_next);
    }
    if (!k.tested.empty()) {
      EXPECT_EQ(this->tested(L::test_point_passable_in_range), k.tested);
    }
    const bool exhausted = k.good.empty() && !k.area;
    EXPECT_EQ(this->calls_of(L::announce_group_event).size(), exhausted ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::find_map_item_at_point).size(), exhausted ? 1u : 0u);
    if (exhausted) {
      EXPECT_EQ(this->calls_of(L::find_map_item_at_point)[0].eax, start_x);
      // The ring's range: one shorter off the start point, in the range byte
      // of the mode (the shot reach in modes 3 and 15).
      ASSERT_EQ(this->ranges_seen.size(), 11u);
      for (u32 i = 0; i < 9; ++i) {
        const u8 lowered = i == 0 || i == 4 ? 0 : 1;
        EXPECT_EQ(this->ranges_seen[2 + i], std::make_pair(u8(20), u8(30 - lowered))) << i;
      }
    }
  }
  // The draw is random_in_range(0, 8).
  const auto draw = this->calls_of(L::random_in_range);
  ASSERT_FALSE(draw.empty());
  EXPECT_EQ(draw[0].ebx & 0xFFFF, 0u);
  EXPECT_EQ(draw[0].ecx & 0xFFFF, 8u);
}

TYPED_TEST(PointProbes, TheRingLowersTheQueuedHalfRangeInOtherModes) {
  using L = TypeParam;
  EXPECT_FALSE(this->probe(L::probe_order_point));
  ASSERT_EQ(this->ranges_seen.size(), 11u);
  EXPECT_EQ(this->ranges_seen[2], std::make_pair(u8(20), u8(30)));
  EXPECT_EQ(this->ranges_seen[3], std::make_pair(u8(19), u8(30)));
}

TYPED_TEST(PointProbes, AMissingQueuedRecord) {
  using L = TypeParam;
  // The DOS release lowers the byte at -1 + 5 (low guest memory); the
  // Windows release its stand-in record.
  this->set_dword(this->object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  const u32 range = L::is_dos ? 4u : L::default_queued_record + 5;
  this->set_byte(range, 7);
  std::vector<u8> seen;
  this->stub(L::test_point_passable_in_range, {.body = [&](CpuState& c) {
                                                  c.cf = true;
                                                  seen.push_back(this->byte(range));
                                                }});
  EXPECT_FALSE(this->probe(L::probe_order_point));
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[2], 7u);
  EXPECT_EQ(seen[3], 6u);
  EXPECT_EQ(this->byte(range), 7u);
}

TYPED_TEST(PointProbes, AFullLogStillAccepts) {
  using L = TypeParam;
  this->put(L::accepted_point_log_next, L::accepted_point_log_next.address);
  const u32 before = this->dword(L::accepted_point_log_next.address + 4);
  this->good = {{start_x, start_y}};
  EXPECT_TRUE(this->probe(L::probe_order_point));
  EXPECT_EQ(this->get(L::accepted_point_log_next), L::accepted_point_log_next.address);
  EXPECT_EQ(this->dword(L::accepted_point_log_next.address + 4), before);
  // The last free entry is still written.
  this->put(L::accepted_point_log_next, L::accepted_point_log_next.address - 8);
  EXPECT_TRUE(this->probe(L::probe_order_point));
  EXPECT_EQ(this->get(L::accepted_point_log_next), L::accepted_point_log_next.address);
  EXPECT_EQ(this->dword(L::accepted_point_log_next.address - 8), this->object);
}

TYPED_TEST(PointProbes, ObstructionByAreasStructuresAndItems) {
  using L = TypeParam;
  const Point start{start_x, start_y};
  struct Case {
    const char* name;
    std::vector<recomp::Routine> hits;
    std::set<Point> good;
    bool found;
    Point point;
    std::size_t structure_calls;
  };
  const Case cases[] = {
      {"area", {L::find_area_at_point, L::find_flagged_area_at_point}, {}, true, start, 0},
      {"flagged area", {L::find_flagged_area_at_point}, {start}, false, start, 0},
      {"structure", {L::find_structure_at_point, L::find_any_structure_at_point}, {}, true, start, 1},
      {"other structure", {L::find_any_structure_at_point}, {start}, false, start, 1},
      {"free start", {}, {start, candidate(2)}, true, start, 1},
      {"drawn", {}, {candidate(2), candidate(1)}, true, candidate(2), 1},
      {"ring", {}, {candidate(35)}, true, candidate(35), 1},
      {"item", {L::find_map_item_at_point}, {}, true, start, 1},
      {"none", {}, {}, false, start, 1},
  };
  this->drawn = 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->hits.clear();
    for (const recomp::Routine r : k.hits) this->hits.insert(r.address);
    this->good = k.good;
    const u32 log_next = this->get(L::accepted_point_log_next);
    EXPECT_EQ(this->probe(L::test_point_obstructed), k.found);
    if (k.found) {
      EXPECT_EQ(this->result(), k.point);
    }
    EXPECT_EQ(this->get(L::accepted_point_log_next), log_next);
    EXPECT_EQ(this->calls_of(L::find_structure_at_point).size(), k.structure_calls);
    EXPECT_EQ(this->get(L::structure_test_any_state), 0u);
  }
  // The structure test alone runs with the flag set; the ring walks all 36.
  EXPECT_EQ(this->structure_flag_seen, (std::vector<u8>{0, 0, 1, 0, 0}));
  EXPECT_EQ(this->calls_of(L::test_point_free_for_object).size(), 38u);
  const auto draw = this->calls_of(L::random_in_range);
  EXPECT_EQ(draw.back().ecx & 0xFFFF, 35u);
}

TYPED_TEST(PointProbes, TheDrawIsMaskedToTheRing) {
  using L = TypeParam;
  struct Case {
    recomp::Routine probe, test;
    u16 drawn;
    u32 entry;
  };
  const Case cases[] = {
      {L::probe_order_point, L::test_point_passable_in_range, 0x18, 8},
      {L::test_point_obstructed, L::test_point_free_for_object, 0x63, 35},
      {L::probe_point_near_marked_item, L::test_no_marked_item_near_point, 0x38, 24},
  };
  for (const Case& k : cases) {
    this->drawn = k.drawn;
    this->good = {candidate(k.entry)};
    EXPECT_TRUE(this->probe(k.probe));
    EXPECT_EQ(this->result(), candidate(k.entry));
    EXPECT_EQ(this->tested(k.test).size(), 2u);
  }
}

TYPED_TEST(PointProbes, NearMarkedItemBranchesOnTheHalfRangeInWindows) {
  using L = TypeParam;
  if constexpr (L::is_dos) GTEST_SKIP() << "the DOS release goes by the distance";
  const Point start{start_x, start_y};
  struct Case {
    const char* name;
    u8 half_range;
    std::set<Point> good;
    bool found;
    Point point;
    std::vector<Point> tested;
    bool walked = false;
  };
  // Every candidate is 32 tiles or more away: the Windows release tests
  // them all the same.
  for (u32 i = 0; i < MID_PROBE_OFFSETS; ++i) this->far.insert(candidate(i));
  for (u32 i = 0; i < MID_PROBE_OFFSETS; ++i) this->far.insert(ring_offset(i));
  const std::vector<Case> cases = {
      {"item at start", 20, {start}, true, start, {start}},
      {"drawn", 5, {candidate(3)}, true, candidate(3), {start, candidate(3)}},
      {"ring", 5, {candidate(7)}, true, candidate(7),
       {start, candidate(3), candidate(0), candidate(1), candidate(2), candidate(3), candidate(4), candidate(5),
        candidate(6), candidate(7)}, true},
      // Below 5 the draw is not tested and the walk ends at its first entry
      // off the start point, with that candidate in ECX, EDX.
      {"short", 4, {candidate(3), candidate(7)}, false, candidate(1), {start, candidate(0)}},
      {"none", 200, {}, false, candidate(24), {}},
  };
  this->drawn = 3;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->good = k.good;
    EXPECT_EQ(this->probe_near_marked_item(k.half_range), k.found);
    EXPECT_EQ(this->result(), k.point);
    EXPECT_EQ(this->byte(queued + half_range), k.half_range);
    if (!k.tested.empty()) {
      EXPECT_EQ(this->tested(L::test_no_marked_item_near_point), k.tested);
    }
    const auto distance = this->calls_of(L::is_object_within_32_tiles);
    if (k.walked) {
      // The drawn entry's distance is asked of the offset itself, the ring's
      // of the candidate; the half range is 5 shorter meanwhile.
      ASSERT_GE(distance.size(), 2u);
      EXPECT_EQ(distance[0].ecx & 0xFFFF, ring_offset(3).first);
      EXPECT_EQ(distance[0].edx & 0xFFFF, ring_offset(3).second & 0xFFFF);
      EXPECT_EQ(distance[1].ecx & 0xFFFF, candidate(1).first);
      EXPECT_EQ(distance[1].edx & 0xFFFF, candidate(1).second);
      EXPECT_EQ(this->half_ranges_seen[0], 0u);
    }
  }
}

TYPED_TEST(PointProbes, NearMarkedItemGoesByTheDistanceInDos) {
  using L = TypeParam;
  if constexpr (!L::is_dos) GTEST_SKIP() << "the Windows release goes by the half range";
  const Point start{start_x, start_y};
  std::set<Point> all_far;
  for (u32 i = 0; i < MID_PROBE_OFFSETS; ++i) all_far.insert(candidate(i));
  std::vector<Point> every_candidate{start, candidate(3)};
  for (u32 i = 0; i < MID_PROBE_OFFSETS; ++i) every_candidate.push_back(candidate(i));
  struct Case {
    const char* name;
    u8 half_range;
    std::set<Point> far, good;
    bool found;
    Point point;
    std::vector<Point> tested;
    std::vector<Point> measured;
  };
  const std::vector<Case> cases = {
      // A near draw is tested, whatever the half range.
      {"drawn", 4, {}, {candidate(3)}, true, candidate(3), {start, candidate(3)}, {candidate(3)}},
      // A far draw goes to the ring, which ends at its first far entry with
      // that candidate in ECX, EDX.
      {"far draw", 20, {candidate(3)}, {candidate(3)}, false, candidate(3),
       {start, candidate(0), candidate(1), candidate(2)},
       {candidate(3), candidate(1), candidate(2), candidate(3)}},
      {"ring", 20, {candidate(3)}, {candidate(2)}, true, candidate(2), {start, candidate(0), candidate(1), candidate(2)},
       {candidate(3), candidate(1), candidate(2)}},
      // Everything far: the point itself and the ring's own (0, 0) entry are
      // the only spots probed.
      {"all far", 20, all_far, {}, false, candidate(1), {start, candidate(0)}, {candidate(3), candidate(1)}},
      // Nothing far and nothing near: the draw and the whole ring.
      {"none", 4, {}, {}, false, candidate(24), every_candidate, {}},
  };
  this->drawn = 3;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->far = k.far;
    this->good = k.good;
    EXPECT_EQ(this->probe_near_marked_item(k.half_range), k.found);
    EXPECT_EQ(this->result(), k.point);
    EXPECT_EQ(this->byte(queued + half_range), k.half_range);
    EXPECT_EQ(this->tested(L::test_no_marked_item_near_point), k.tested);
    // The distance is asked of each candidate off the start point, with the
    // half range 5 shorter meanwhile.
    std::vector<Point> measured;
    for (const auto& call : this->calls_of(L::is_object_within_32_tiles))
      measured.push_back({call.ecx & 0xFFFF, call.edx & 0xFFFF});
    if (!k.measured.empty()) {
      EXPECT_EQ(measured, k.measured);
    }
    for (const u8 seen : this->half_ranges_seen) EXPECT_EQ(seen, static_cast<u8>(k.half_range - 5));
  }
}

// The tests of one spot: every register kept.
TYPED_TEST(PointProbes, SpotTests) {
  using L = TypeParam;
  struct Case {
    u8 tile_class;
    bool out_of_range, marked_item;
    bool passable_refused, free_refused;
  };
  const Case cases[] = {
      {0, false, false, true, true},   {3, false, false, false, false}, {3, true, false, true, false},
      {3, false, true, false, true},   {0, true, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.tile_class) * 100 + k.out_of_range * 10 + k.marked_item);
    PointProbes<L> f;
    f.t.install(L::test_point_passable_in_range.address, &test_point_passable_in_range<L>);
    f.t.install(L::test_point_free_for_object.address, &test_point_free_for_object<L>);
    std::vector<u8> sizes;
    f.stub(L::tile_class_for_object, {.body = [&](CpuState& c) { recomp::set_al(c, k.tile_class); }, .kept = kept::none});
    f.stub(L::is_working_point_in_range, {.body = [&](CpuState& c) { c.cf = k.out_of_range; }, .kept = kept::none});
    f.stub(L::find_map_item_of_kind_near_point, {.body = [&](CpuState& c) {
                                                    c.cf = k.marked_item;
                                                    sizes.push_back(f.get(L::item_search_size));
                                                  },
                                                  .kept = kept::none});
    auto& c = f.t.c;
    for (const recomp::Routine r : {L::test_point_passable_in_range, L::test_point_free_for_object}) {
      f.t.poison_registers();
      c.ebp = f.object;
      c.eax = 0x12340000 | 0x456;
      c.ebx = 0x56780000 | 0x789;
      const CpuState before = c;
      f.run(r);
      f.expect_registers_kept(before);
      EXPECT_EQ(c.cf, r.address == L::test_point_passable_in_range.address ? k.passable_refused : k.free_refused);
    }
    EXPECT_EQ(f.get(L::working_point_x), 0x456u);
    EXPECT_EQ(f.get(L::working_point_y), 0x789u);
    EXPECT_EQ(sizes, std::vector<u8>{8});
    EXPECT_EQ(f.get(L::item_search_size), 0u);
    // The range is asked only of a tile that can be entered.
    EXPECT_EQ(f.calls_of(L::is_working_point_in_range).size(), k.tile_class != 0 ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv
