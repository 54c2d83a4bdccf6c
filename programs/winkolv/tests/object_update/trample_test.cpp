// Trampling and scattering the objects around a moving object, and giving
// way to a passing object.
#include <vector>

#include "trample_fixture.h"

namespace kolv {
namespace {

using testing::Trample;
using testing::UpdateFixture;

// These tests run the trample pass and the two give-way routines on a simulated machine and judge
// them by the stub calls recorded and the memory left behind. A Trample fixture holds the moving
// object at (200, 300); a test adds candidates, in the order the scan will meet them, then runs
// the pass. GiveWay sets up the other half: a candidate whose group contains a blocker, and an
// origin object that wants to get past. The two halves meet in the carry flag, which tells the
// pass whether a group gave way or must be scattered. Tests that loop over cases build a new
// machine for each, so no call or memory change carries over.
constexpr u32 MAP_CELL = 16, RESISTANCE = 58, HELD_BY = 110, FLAGS111 = 111;

TYPED_TEST_SUITE(Trample, Releases);

TYPED_TEST(Trample, NothingHappensInTheActingTickOrForAnObjectThatTramplesNobody) {
  using L = TypeParam;
  // Either condition alone must stop the pass: a toggle of 255, or bit 2 in the object's byte 111.
  for (const auto& [toggle, flags111] : {std::pair<u8, u8>{255, 0}, {0, 2}}) {
    Trample<L> f;
    // The candidate stands on the object's own position, inside the inner box, so it would be
    // struck if the pass ran at all.
    f.candidate(40, 2, 200, 300);
    f.put(L::behaviour_toggle, toggle);
    f.set_object_byte(FLAGS111, flags111);
    // A marker value: finding it unchanged afterwards shows that the pass returned before it set
    // up its boxes, not merely before it gathered candidates.
    f.put(L::outer_box_left, 0x1234);
    f.run(L::trample_and_scatter_enemies);
    EXPECT_TRUE(f.calls().empty());
    EXPECT_EQ(f.get(L::outer_box_left), 0x1234);
  }
}

TYPED_TEST(Trample, BoxesFollowThePositionAndTheTerrainUnderTheObject) {
  using L = TypeParam;
  using T = Trample<L>;
  struct Case {
    u8 terrain;
    i16 left, top, right, bottom;
  };
  // Bit 0x80 of the cell byte is not part of the terrain: 0x85 counts as 5 and gets the wide outer
  // box, 0x87 counts as 7. Terrains 7 and 51 pull each side of the outer box in by 5, for example
  // 177 to 182 and 231 to 226, which leaves its centre at (204, 302).
  for (const Case& k : {Case{0x85, 177, 277, 231, 327}, Case{0x87, 182, 282, 226, 322}, Case{51, 182, 282, 226, 322}}) {
    T f;
    f.set_byte(T::cell, k.terrain);
    f.run(L::trample_and_scatter_enemies);
    // The inner box is kept in four general-purpose words, in the order left, top, right, bottom.
    // It spans 8 before to 16 after the object's position on each axis, whatever the terrain.
    EXPECT_EQ(f.get(L::working_point_x), 192);
    EXPECT_EQ(f.get(L::working_point_y), 292);
    EXPECT_EQ(f.get(L::working_point_z), 216);
    EXPECT_EQ(f.get(L::scratch_word), 316);
    EXPECT_EQ(f.get(L::outer_box_left), k.left);
    EXPECT_EQ(f.get(L::outer_box_top), k.top);
    EXPECT_EQ(f.get(L::outer_box_right), k.right);
    EXPECT_EQ(f.get(L::outer_box_bottom), k.bottom);
    EXPECT_EQ(f.get(L::trample_cell_terrain), k.terrain & 0x7F);
    EXPECT_EQ(f.get(L::origin_object_record), UpdateFixture<L>::object);
    const auto collect = f.calls_of(L::collect_nearby_objects);
    ASSERT_EQ(collect.size(), 1u);
    // The whole register is compared, so the coarse cell byte 0x21 must arrive with the upper bits
    // of EDX clear.
    EXPECT_EQ(collect[0].edx, 0x21u);
    EXPECT_EQ(collect[0].esi, L::neighbour_cell_offsets);
    // The pass uses EBP for the candidate it hands to its callees, so it has to put the object's
    // record back before it returns.
    EXPECT_EQ(f.t.c.ebp, UpdateFixture<L>::object);
  }
}

TYPED_TEST(Trample, CandidatesAreTrampledScatteredOrPassedOver) {
  using L = TypeParam;
  enum Result { passed, knocked_down, struck, scattered };
  struct Case {
    const char* name;
    u8 side, mode, state;
    u16 x, y;
    Result result;
  };
  // Both boxes include their edges: (192, 292) and (216, 316) are still struck, (177, 277) and
  // (231, 327) still scatter, and x = 232 is one past the outer right. The mode and state cases
  // stand at the object's position, so only the mode or state can be what spares them.
  const Case cases[] = {
      {"own side", 1, 0, 0, 200, 300, passed},      {"mode 1", 2, 1, 0, 200, 300, passed},
      {"mode 2", 2, 2, 0, 200, 300, passed},        {"state 18", 2, 0, 18, 200, 300, passed},
      {"state 23", 2, 0, 23, 200, 300, passed},     {"state 46", 2, 0, 46, 200, 300, passed},
      {"inner top left", 2, 0, 0, 192, 292, struck}, {"inner bottom right", 0, 0, 0, 216, 316, struck},
      {"outer top left", 3, 0, 0, 177, 277, scattered}, {"outer bottom right", 2, 0, 0, 231, 327, scattered},
      {"outside", 2, 0, 0, 232, 300, passed},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Trample<L> f;
    const u32 r = f.candidate(40, k.side, k.x, k.y);
    f.set_byte(r + ObjectRecord::mode, k.mode);
    f.set_byte(r + ObjectRecord::state, k.state);
    // 10 is the highest resistance that is still struck, so a trampled candidate shows up in the
    // orders step and not as a knock-down.
    f.set_byte(r + RESISTANCE, 10);
    // The flag has to be 1 while the orders step runs and 0 again after the pass, so it is checked
    // from inside the stub as well as at the end.
    f.stub(L::step_object_orders_saving_registers,
           {.body = [](CpuState& c) { EXPECT_EQ(get(c, L::struck_object_flag), 1); }});
    f.run(L::trample_and_scatter_enemies);
    EXPECT_EQ(f.calls_of(L::step_object_orders_saving_registers).size(), k.result == struck ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::start_move_to_point).size(), k.result == scattered ? 1u : 0u);
    EXPECT_EQ(f.get(L::struck_object_flag), 0);
  }
}

TYPED_TEST(Trample, TrampledCandidatesAreKnockedDownOrStruckAndLeaveMarks) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 resistance, flags103, direction, flags98;
    bool knocked_down;
    std::vector<u16> mark;  // x, y, variant
  };
  // Resistance is compared as a signed byte: 11 resists and is knocked down, 10 is struck, and
  // 0x80 counts as -128 and is struck too. Bit 4 of flags103 asks for a mark, but only a struck
  // candidate leaves one. The variant agrees with the low two bits of flags98, as 0x06 gives 2,
  // and facing 2 stores x negated, so 200 becomes -200.
  const Case cases[] = {
      {"resisting", 11, 4, 0, 0, true, {}},
      {"struck, no mark", 10, 0, 0, 0, false, {}},
      {"struck, mark", 0x80, 4, 0, 0x03, false, {200, 310, 3}},
      {"struck facing 2, mirrored mark", 5, 4, 2, 0x06, false, {static_cast<u16>(-200), 310, 2}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Trample<L> f;
    const u32 r = f.candidate(40, 2, 200, 310);
    f.set_byte(r + RESISTANCE, k.resistance);
    f.set_byte(r + ObjectRecord::flags103, k.flags103);
    f.set_byte(r + ObjectRecord::direction, k.direction);
    f.set_byte(r + ObjectRecord::flags98, k.flags98);
    f.set_byte(r + ObjectRecord::group_link, 1);
    f.set_byte(r + ObjectRecord::group_index, 8);
    f.run(L::trample_and_scatter_enemies);
    // The candidate's group gets 75 in its byte 16 in each case, whether the member was knocked
    // down or struck.
    EXPECT_EQ(f.byte(f.group(8) + 16), 75);
    EXPECT_EQ(f.calls_of(L::knock_down_object).size(), k.knocked_down ? 1u : 0u);
    // Without a mark to leave, the search must not be called at all. An empty vector in the case
    // stands for that.
    EXPECT_EQ(f.calls_of(L::find_free_crush_mark).size(), k.mark.empty() ? 0u : 1u);
    if (!k.mark.empty()) {
      EXPECT_EQ(f.word(L::crush_mark_table), k.mark[0]);
      EXPECT_EQ(f.word(L::crush_mark_table + 2), k.mark[1]);
      EXPECT_EQ(f.byte(L::crush_mark_table + 4), k.mark[2]);
    }
  }
}

// The first candidate is struck before its mark search fails with carry set. That failure ends the
// whole scan, so the second candidate is left alone although it stands in the inner box. The early
// exit must still restore the current group record and EBP.
TYPED_TEST(Trample, FullMarkTableEndsTheScan) {
  using L = TypeParam;
  const u32 first = this->candidate(40, 2, 200, 300);
  this->set_byte(first + ObjectRecord::flags103, 4);
  this->candidate(41, 2, 201, 301);
  this->marks_full = true;
  this->put(L::current_group_record, 0x777);
  this->run(L::trample_and_scatter_enemies);
  EXPECT_EQ(this->calls_of(L::step_object_orders_saving_registers).size(), 1u);
  EXPECT_EQ(this->get(L::current_group_record), 0x777u);
  EXPECT_EQ(this->t.c.ebp, UpdateFixture<L>::object);
}

TYPED_TEST(Trample, ScatteredCandidateRunsAwayFromTheBoxCentre) {
  using L = TypeParam;
  // The run doubles the candidate's distance from the centre: 180 + (180 - 204) = 156 and 320 +
  // (320 - 302) = 338.
  const u32 r = this->candidate(40, 2, 180, 320);
  this->run(L::trample_and_scatter_enemies);
  const auto move = this->calls_of(L::start_move_to_point);
  ASSERT_EQ(move.size(), 1u);
  // The centre is (204, 302): the mirror image in (180, 320) is (156, 338).
  EXPECT_EQ(move[0].eax & 0xFFFF, 156u);
  EXPECT_EQ(move[0].ebx & 0xFFFF, 338u);
  EXPECT_EQ(move[0].ebp, r);
  EXPECT_EQ(this->calls_of(L::set_object_substate_4).size(), 1u);
  EXPECT_EQ(this->byte(r + ObjectRecord::flags98), 0x40);
}

TYPED_TEST(Trample, AGroupThatGivesWayIsNotScattered) {
  using L = TypeParam;
  // Carry set by the give-way routine means the group dealt with the object itself, so no move is
  // started. Carry clear lets the scatter go ahead.
  for (const bool gives_way : {true, false}) {
    Trample<L> f;
    const u32 r = f.candidate(40, 2, 180, 320);
    f.set_byte(r + ObjectRecord::group_link, 3);
    f.set_byte(r + ObjectRecord::group_index, 6);
    f.put(L::current_group_record, 0x999);
    // The routine takes its input from these two globals, so they must be set before the call. The
    // group record is only borrowed: the caller's value 0x999 has to be back after the pass.
    f.stub(L::try_group_give_way, {.body = [&f, gives_way](CpuState& c) {
             EXPECT_EQ(get(c, L::current_group_record), f.group(6));
             EXPECT_EQ(get(c, L::origin_object_record), UpdateFixture<L>::object);
             c.cf = gives_way;
           }});
    f.run(L::trample_and_scatter_enemies);
    EXPECT_EQ(f.calls_of(L::try_group_give_way)[0].ebp, r);
    EXPECT_EQ(f.calls_of(L::start_move_to_point).size(), gives_way ? 0u : 1u);
    EXPECT_EQ(f.get(L::current_group_record), 0x999u);
  }
}

TYPED_TEST(Trample, AfterAScatterOwnSideCandidatesCanBeTrampled) {
  using L = TypeParam;
  // The object itself comes first and is passed over; a scatter then leaves
  // BH as the move routine left EBX, and the own-side candidate after it,
  // and the object itself, are trampled.
  this->nearby.push_back(11);
  // At (180, 320) this candidate is below the inner box but within the outer one, so it scatters.
  // It must be listed before candidate 41, because only the scatter changes what the later ones
  // are compared with.
  this->candidate(40, 2, 180, 320);
  this->candidate(41, 1, 200, 300);
  this->nearby.push_back(11);
  // This EBX leaves 0xF0 in BH, which differs from side 1, so the own-side comparison no longer
  // spares anyone on that side.
  this->stub(L::start_move_to_point, {.body = [](CpuState& c) { c.ebx = 0x0000F000u; }});
  this->run(L::trample_and_scatter_enemies);
  const auto struck = this->calls_of(L::step_object_orders_saving_registers);
  ASSERT_EQ(struck.size(), 2u);
  EXPECT_EQ(struck[0].ebp, Trample<L>::record_of(41));
  EXPECT_EQ(struck[1].ebp, UpdateFixture<L>::object);
}

TEST(TrampleWin, LinkPlayAlliesArePassedOver) {
  using L = Win;
  // The entry is number 9, for candidate side 2 and object side 1. The value 0xFF is not zero and
  // still lets the candidate be trampled, so the test is for equality with the object's side.
  for (const auto& [relation, trampled] : {std::pair<u8, bool>{1, false}, {0xFF, true}}) {
    Trample<L> f;
    f.candidate(40, 2, 200, 300);
    f.put(L::link_session_flag, 1);
    f.set_byte(L::side_relation_table + 4 * 2 + 1, relation);
    f.run(L::trample_and_scatter_enemies);
    EXPECT_EQ(f.calls_of(L::step_object_orders_saving_registers).size(), trampled ? 1u : 0u);
  }
}

// Giving way.

template <class L>
class GiveWay : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  // The argument of `record` is one more than the object's index. The indices 50 and 60 are what
  // the group, the acting object and the held-by bytes store.
  static constexpr u32 origin = ReleaseHarness<L>::record(51);   // index 50
  static constexpr u32 blocker = ReleaseHarness<L>::record(61);  // index 60
  // Cells are one byte each with 128 to a row, so starting 0x200 in leaves room for the neighbours
  // at -1 and -128.
  static constexpr u32 cell = 0x02040000 + 0x200;
  static constexpr u32 origin_queued = 0x02050000;

  // The scene meets the conditions for asking the group except the terrain, which stays unset.
  // Each test then changes only what it is about.
  GiveWay() {
    const u32 candidate = F::object;
    this->set_dword(candidate + MAP_CELL, cell);
    this->set_byte(candidate + ObjectRecord::side_flags, present_on_map | 2);
    this->set_byte(candidate + ObjectRecord::direction, 3);
    this->set_byte(candidate + ObjectRecord::group_index, 4);
    // Byte 19 of the group record holds the index of the member to be asked, which is how the
    // routine arrives at the blocker.
    this->set_byte(this->group(4) + 19, 60);
    put(this->t.c, L::current_group_record, this->group(4));
    this->set_byte(origin + ObjectRecord::side_flags, present_on_map | 2);
    this->set_byte(origin + ObjectRecord::direction, 3);
    this->set_dword(origin + ObjectRecord::queued_record, origin_queued);
    // This byte gives the origin its grade. Against 0x30, a busy blocker of grade 0x3F makes the
    // origin wait, while one of grade 0x20 steps aside.
    this->set_byte(origin_queued + 7, 0x30);
    this->set_byte(blocker + ObjectRecord::type_index, 0x3F);
    this->set_byte(blocker + ObjectRecord::group_index, 4);
    this->set_word(blocker + ObjectRecord::x, 400);
    this->set_word(blocker + ObjectRecord::y, 500);
    this->put(L::origin_object_record, origin);
    this->put(L::acting_object_index, 50);
    this->stub_all({L::force_hold_target_object, L::claim_cell_entry_clearing_mode, L::start_object_path});
    // Side-step offsets for facing 3: (16, 0), then (0, -16) from entry 4.
    this->set_word(L::sidestep_offsets + 24, 16);
    this->set_word(L::sidestep_offsets + 26, 0);
    // The table offset is the facing times 8, so 3 x 8 = 24 holds the first spot and 4 x 8 = 32
    // the second, each as x then y. From (400, 500) they lead to (416, 500) and (400, 484).
    this->set_word(L::sidestep_offsets + 32, 0);
    this->set_word(L::sidestep_offsets + 34, static_cast<u16>(-16));
  }
};

TYPED_TEST_SUITE(GiveWay, Releases);

TYPED_TEST(GiveWay, OnlyGroupsByTerrain7OfTheOriginsSideAndFacingAreAsked) {
  using L = TypeParam;
  using G = GiveWay<L>;
  struct Case {
    const char* name;
    i32 passage;  // offset of the terrain-7 cell, or none
    u8 side, direction, type_index;
    bool asked;
  };
  // An offset that no case uses for a real cell, so it can stand for leaving the terrain unset.
  constexpr i32 none = 1000;
  // Terrain 7 counts under the candidate or in the four cells that share an edge with it; the
  // diagonal at 129 does not. A type index of 0x3F is still asked and 0x40 is refused.
  const Case cases[] = {
      {"on terrain 7", 0, 2, 3, 0x3F, true},        {"right of it", 1, 2, 3, 0x3F, true},
      {"left of it", -1, 2, 3, 0x3F, true},         {"below it", 128, 2, 3, 0x3F, true},
      {"above it", -128, 2, 3, 0x3F, true},         {"diagonal", 129, 2, 3, 0x3F, false},
      {"no terrain 7", none, 2, 3, 0x3F, false},    {"another side", 0, 1, 3, 0x3F, false},
      {"another facing", 0, 2, 4, 0x3F, false},     {"member of a higher grade", 0, 2, 3, 0x40, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    G f;
    // The inner routine is replaced here so that only the decision to ask is tested. Its carry
    // must come back unchanged as the result.
    f.stub(L::give_way_to_object, {.body = [](CpuState& c) { c.cf = true; }});
    if (k.passage != none) f.set_byte(G::cell + static_cast<u32>(k.passage), 0x80 | 7);
    f.set_byte(G::origin + ObjectRecord::side_flags, present_on_map | k.side);
    f.set_byte(G::origin + ObjectRecord::direction, k.direction);
    f.set_byte(G::blocker + ObjectRecord::type_index, k.type_index);
    // A marker that must survive the call, just as EBP must point to the candidate again after the
    // blocker's record was passed in it.
    f.t.c.esi = 0x4444;
    f.run(L::try_group_give_way);
    EXPECT_EQ(f.t.c.cf, k.asked ? 1 : 0);
    const auto asked = f.calls_of(L::give_way_to_object);
    ASSERT_EQ(asked.size(), k.asked ? 1u : 0u);
    if (k.asked) {
      EXPECT_EQ(asked[0].ebp, G::blocker);
      EXPECT_EQ(f.t.c.esi, 0x4444u);
      EXPECT_EQ(f.t.c.ebp, UpdateFixture<L>::object);
    }
  }
}

TYPED_TEST(GiveWay, BusyBlockerOfNoLowerGradeMakesTheOriginWait) {
  using L = TypeParam;
  using G = GiveWay<L>;
  this->set_byte(G::blocker + ObjectRecord::state, 5);
  this->set_byte(G::blocker + ObjectField::grade_flags, 0x3F);
  this->t.c.ebp = G::blocker;
  this->run(L::give_way_to_object);
  EXPECT_EQ(this->t.c.cf, 1);
  // The list is exact: a waiting origin involves no sight line, no claimed cell and no path. Carry
  // is still set, so the caller does not scatter the group.
  EXPECT_EQ(this->calls(), this->addresses({L::force_hold_target_object}));
  const auto hold = this->calls_of(L::force_hold_target_object)[0];
  EXPECT_EQ(hold.ebp, G::blocker);
  EXPECT_EQ(hold.esi, G::origin);
}

TYPED_TEST(GiveWay, BlockerStepsAsideToTheFirstClearSpot) {
  using L = TypeParam;
  using G = GiveWay<L>;
  struct Case {
    const char* name;
    u8 state, grade;
    // Carry set means the line is blocked. The length is also the number of checks expected, and
    // `at` throws if the routine asks for one more.
    std::vector<bool> lines;  // carry of each sight line
    bool stepped;
  };
  // States 0 and 17 step aside even at grade 0x70, above the origin's 0x30; state 5 does so
  // because its grade is lower.
  const Case cases[] = {
      {"idle, first spot clear", 0, 0x70, {false}, true},
      {"state 17, second spot", 17, 0x70, {true, false}, true},
      {"busy but lower grade", 5, 0x20, {false}, true},
      {"both spots blocked", 1, 0, {true, true}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    G f;
    f.set_byte(G::blocker + ObjectRecord::state, k.state);
    f.set_byte(G::blocker + ObjectField::grade_flags, k.grade);
    f.put(L::current_group_record, 0x888);
    size_t line = 0;
    f.stub(L::check_line_of_sight, {.body = [&](CpuState& c) { c.cf = k.lines.at(line++); }});
    f.t.c.ebp = G::blocker;
    f.run(L::give_way_to_object);
    EXPECT_EQ(f.t.c.cf, k.stepped ? 1 : 0);
    const auto lines = f.calls_of(L::check_line_of_sight);
    ASSERT_EQ(lines.size(), k.lines.size());
    EXPECT_EQ(lines[0].eax & 0xFFFF, 400u);
    EXPECT_EQ(lines[0].ecx & 0xFFFF, 416u);
    EXPECT_EQ(lines[0].edx & 0xFFFF, 500u);
    if (lines.size() == 2) {
      EXPECT_EQ(lines[1].ecx & 0xFFFF, 400u);
      EXPECT_EQ(lines[1].edx & 0xFFFF, 484u);
    }
    // With both spots blocked the carry stays clear and nothing is held or flagged, which leaves
    // the caller free to scatter the candidate.
    if (!k.stepped) {
      EXPECT_TRUE(f.calls_of(L::force_hold_target_object).empty());
      EXPECT_EQ(f.byte(G::blocker + FLAGS111), 0);
      continue;
    }
    const auto claim = f.calls_of(L::claim_cell_entry_clearing_mode);
    ASSERT_EQ(claim.size(), 1u);
    // The claim must be for the spot whose line was clear: (416, 500) after one check, (400, 484)
    // after two.
    EXPECT_EQ(claim[0].eax & 0xFFFF, lines.size() == 1 ? 416u : 400u);
    EXPECT_EQ(claim[0].ebx & 0xFFFF, lines.size() == 1 ? 500u : 484u);
    EXPECT_EQ(f.calls_of(L::start_object_path).size(), 1u);
    EXPECT_EQ(f.byte(f.group(4) + 8), 4);
    EXPECT_EQ(f.byte(G::blocker + FLAGS111), 5);
    // The two objects are tied to each other: the blocker stores the origin's index 50 and the
    // origin stores the blocker's index 60.
    EXPECT_EQ(f.byte(G::blocker + HELD_BY), 50);
    EXPECT_EQ(f.byte(G::origin + HELD_BY), 60);
    EXPECT_EQ(f.get(L::current_group_record), 0x888u);
    EXPECT_EQ(f.calls_of(L::force_hold_target_object)[0].esi, G::origin);
  }
}

}  // namespace
}  // namespace kolv
