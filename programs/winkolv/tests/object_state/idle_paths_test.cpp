// The less common ways through the idle decision, the state reset and the
// sector searches: countdowns that wrap, finds at the edge of the range and
// beyond it, and the stages that a failed chance or a held flag falls into.
#include <memory>
#include <string>
#include <vector>

#include "idle_fixture.h"

namespace kolv {
namespace {

using testing::addresses;

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;
using recomp::testing::kept_registers::ebx;
using recomp::testing::kept_registers::edx;

using namespace testing::idle_group_fields;
inline constexpr u32 STEP_COUNTER = 60;
inline constexpr u32 IDLE_COUNTDOWN = 61;
inline constexpr u32 TURN_TARGET = 64;
inline constexpr u32 TURN_STEP = 65;
inline constexpr u32 MOVE_CODE = 95;

using Answers = testing::IdleAnswers;

// An idle object (record 50), member 3 of group 17, facing 2 with the turn
// target 2, at (1000, 800) with search range 40; the group has no target.
template <class L>
struct Idler : testing::IdleScene<L> {
  explicit Idler(const Answers& a) : testing::IdleScene<L>(a) {
    this->stub(L::pick_random_group_member);
    put(this->t.c, L::game_mode_byte, 0);
    put(this->t.c, L::game_setting, 0);
    this->set_byte(this->o + IDLE_COUNTDOWN, 5);
    this->set_byte(this->o + ObjectRecord::group_link, 3);  // a member of a group without target or path
    for (u32 d = 0; d < 8; ++d) {
      this->set_word(L::direction_steps + 4 * d, static_cast<u16>(3 * d + 1));
      this->set_word(L::direction_steps + 4 * d + 2, static_cast<u16>(-static_cast<i16>(d)));
    }
  }
};

template <class L>
class StatePathsDispatch : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsDispatch, Releases);

// An object outside the member slots that goes for the group's target by
// chance but loses the draw falls into the idle cycle; it does not back off.
TYPED_TEST(StatePathsDispatch, ALostRetargetDrawLeadsIntoTheIdleCycleNotTheBackOff) {
  using L = TypeParam;
  const u32 o = Idler<L>::o;
  for (const u8 link : {0, 128, 255}) {
    Idler<L> h({});
    h.set_byte(o + ObjectRecord::group_link, link);
    h.set_byte(o + ObjectRecord::flags98, 0x10);
    h.set_byte(h.group(17) + G_TARGET, 9);
    h.run(L::dispatch_object_state);
    EXPECT_EQ(h.calls(), addresses({L::start_new_action, L::random_byte_for_record})) << int(link);
    EXPECT_EQ(h.byte(o + MOVE_CODE), 4) << int(link);
    EXPECT_EQ(h.byte(o + STEP_COUNTER), 4) << int(link);  // the countdown ran
    EXPECT_EQ(h.get(L::random_retarget_flag), 0);
  }
  // A member with a target but neither the retarget byte nor bit 4, and a
  // member whose draw fails: both count down like any idle object.
  for (const u8 flags98 : {0x00, 0x10}) {
    Idler<L> h({});
    h.set_byte(o + ObjectRecord::group_link, 5);
    h.set_byte(o + ObjectRecord::flags98, flags98);
    h.set_byte(h.group(17) + G_TARGET, 9);
    h.set_byte(h.group(17) + G_FOLLOW_PATH, 0);
    h.set_byte(h.group(17) + G_KEEP_TARGET, 1);  // not read for members
    h.run(L::dispatch_object_state);
    EXPECT_EQ(h.calls(), flags98 ? addresses({L::random_byte_for_record}) : std::vector<u32>{}) << int(flags98);
    EXPECT_EQ(h.byte(o + MOVE_CODE), 4);
    EXPECT_EQ(h.byte(o + STEP_COUNTER), 4);
  }
}

// The two countdowns run out on a new value of 0 or one with bit 7 set.
TYPED_TEST(StatePathsDispatch, CountdownsRunOutOnZeroOrBit7) {
  using L = TypeParam;
  const u32 o = Idler<L>::o;
  struct Case {
    u8 step_counter, idle_countdown;
    u8 step_after, idle_after;
    bool looks, new_facing_chance;
  };
  const Case cases[] = {
      {2, 5, 1, 5, false, false},        {1, 5, 7, 4, true, false},         {0, 5, 7, 4, true, false},
      {0x81, 5, 7, 4, true, false},      {0x80, 5, 0x7F, 5, false, false},  {0xFF, 5, 7, 4, true, false},
      {1, 0x80, 7, 0x7F, true, false},   {1, 0x81, 7, 7, true, true},       {1, 1, 7, 0, true, false},
      {1, 0, 7, 7, true, true},
  };
  for (const Case& k : cases) {
    Idler<L> h({.randoms = {0x0100}});
    h.set_byte(o + STEP_COUNTER, k.step_counter);
    h.set_byte(o + IDLE_COUNTDOWN, k.idle_countdown);
    h.set_byte(o + ObjectRecord::flags103, 0xC0);
    h.set_byte(o + 52, 0);
    h.run(L::dispatch_object_state);
    const std::string what = std::to_string(k.step_counter) + "/" + std::to_string(k.idle_countdown);
    EXPECT_EQ(h.byte(o + 52), 255) << what;
    EXPECT_EQ(h.byte(o + STEP_COUNTER), k.step_after) << what;
    EXPECT_EQ(h.byte(o + IDLE_COUNTDOWN), k.idle_after) << what;
    EXPECT_EQ(h.calls_of(L::random_below_turn_chance).size(), k.new_facing_chance ? 1u : 0u) << what;
    EXPECT_EQ(h.byte(o + ObjectRecord::flags103), k.new_facing_chance ? 0x40 : 0xC0) << what;
    EXPECT_EQ(h.calls_of(L::find_enemy_in_sector).size(), k.looks ? 1u : 0u) << what;
    if (k.looks) {
      // The draw 0x0100 gives frame counter 1 and looks one sector on.
      EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 1) << what;
      EXPECT_EQ(h.sectors_of(L::find_map_item_in_sector), std::vector<u32>{1}) << what;
      EXPECT_EQ(h.sectors_of(L::find_enemy_in_sector), std::vector<u32>{1}) << what;
      EXPECT_EQ(h.calls_of(L::follow_path_step).size(), 1u) << what;
    } else {
      EXPECT_TRUE(h.calls().empty()) << what;
    }
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), 2) << what;
  }
}

// A new turn target drawn equal to the facing: no turn, the countdown goes on.
TYPED_TEST(StatePathsDispatch, ANewTurnTargetEqualToTheFacingKeepsCountingDown) {
  using L = TypeParam;
  const u32 o = Idler<L>::o;
  // Odd draw, then 10 (direction 2), then an even draw (step -1), then the
  // look draw 0.
  Idler<L> h({.randoms = {1, 10, 0, 0}, .turn_chance = true});
  h.set_byte(o + STEP_COUNTER, 1);
  h.set_byte(o + IDLE_COUNTDOWN, 0);
  h.run(L::dispatch_object_state);
  EXPECT_EQ(h.byte(o + TURN_TARGET), 2);
  EXPECT_EQ(h.byte(o + TURN_STEP), 255);
  EXPECT_EQ(*h.draws, 4u);
  EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 0);
  h.t.forget_calls();
  h.run(L::dispatch_object_state);
  EXPECT_EQ(h.byte(o + ObjectRecord::direction), 2);
  EXPECT_EQ(h.byte(o + STEP_COUNTER), 6);
  EXPECT_TRUE(h.calls().empty());
}

// After a completed turn: the map item and the mover are used while twice
// their distance, in 8 bits, is not above the range; otherwise the object
// steps ahead.
TYPED_TEST(StatePathsDispatch, FindsAfterACompletedTurnCountByTheirDoubledDistanceIn8Bits) {
  using L = TypeParam;
  const u32 o = Idler<L>::o;
  struct Case {
    const char* what;
    Answers answers;
    std::vector<recomp::Routine> calls;
  };
  const std::vector<recomp::Routine> step_ahead = {L::find_mover_in_sector, L::release_object_map_item_claim,
                                                   L::set_object_substate_2, L::start_move_to_point};
  const auto then = [](std::vector<recomp::Routine> head, const std::vector<recomp::Routine>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<Case> cases = {
      {"item at 130 wraps to 4", {.map_item = 6, .map_item_distance = 130},
       {L::find_map_item_in_sector, L::accept_found_map_item, L::classify_object_map_item}},
      {"item at 148 wraps to 40", {.map_item = 6, .map_item_distance = 148},
       {L::find_map_item_in_sector, L::accept_found_map_item, L::classify_object_map_item}},
      {"item at 149 wraps to 42", {.map_item = 6, .map_item_distance = 149}, then({L::find_map_item_in_sector}, step_ahead)},
      {"mover at 20", {.mover = 7, .mover_distance = 20},
       {L::find_map_item_in_sector, L::find_mover_in_sector, L::submit_order_at_mover}},
      {"mover at 21", {.mover = 7, .mover_distance = 21}, then({L::find_map_item_in_sector}, step_ahead)},
      {"mover at 130", {.mover = 7, .mover_distance = 130},
       {L::find_map_item_in_sector, L::find_mover_in_sector, L::submit_order_at_mover}},
      {"mover at 255 wraps to 254", {.mover = 7, .mover_distance = 255}, then({L::find_map_item_in_sector}, step_ahead)},
  };
  for (const Case& k : cases) {
    Idler<L> h(k.answers);
    h.set_byte(o + ObjectRecord::group_link, 3);  // a member: no action start
    h.set_byte(o + TURN_TARGET, 1);
    h.set_byte(o + TURN_STEP, 255);
    h.t.c.esi = 0x5E5E5E5E;
    h.run(L::dispatch_object_state);
    EXPECT_EQ(h.calls(), addresses(then({L::get_object_direction_byte}, k.calls))) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), 1) << k.what;
    for (const auto& call : h.calls_of(L::submit_order_at_mover)) EXPECT_EQ(call.esi, L::mover_pool + 7 * 64);
    if (!h.calls_of(L::submit_order_at_mover).empty()) {
      EXPECT_EQ(h.t.c.esi, 0x5E5E5E5Eu) << k.what;
    }
    for (const auto& call : h.calls_of(L::start_move_to_point)) {
      EXPECT_EQ(call.eax & 0xFFFF, 1004u) << k.what;  // the step of direction 1
      EXPECT_EQ(call.ebx & 0xFFFF, 799u) << k.what;
    }
    for (const auto& call : h.calls_of(L::classify_object_map_item)) EXPECT_EQ((call.edx >> 8) & 0xFF, 6u);
  }
}

// After a pause the look for a map item comes first, in the sector of the
// draw; an item taken there ends the call before the enemy search. Mode 1
// skips the item and keeps the drawn frame counter.
TYPED_TEST(StatePathsDispatch, ALookAfterAPauseTakesAMapItemBeforeAnyEnemy) {
  using L = TypeParam;
  const u32 o = Idler<L>::o;
  struct Case {
    const char* what;
    u8 mode;
    Answers answers;
    std::vector<recomp::Routine> calls;
    u8 frame_counter;
  };
  const std::vector<Case> cases = {
      {"taken", 0, {.randoms = {0x0101}, .map_item = 3, .map_item_distance = 1},
       {L::find_map_item_in_sector, L::accept_found_map_item, L::classify_object_map_item}, 2},
      {"refused", 0, {.randoms = {0x0101}, .map_item = 3, .map_item_distance = 1, .item_accepted = false},
       {L::find_map_item_in_sector, L::accept_found_map_item, L::find_enemy_in_sector, L::follow_path_step}, 2},
      {"mode 1", 1, {.randoms = {0x0101}, .map_item = 3, .map_item_distance = 1},
       {L::find_enemy_in_sector, L::follow_path_step}, 2},
      {"mode 3 is like mode 0", 3, {.randoms = {0x0001}, .map_item = 3, .map_item_distance = 1},
       {L::find_map_item_in_sector, L::accept_found_map_item, L::classify_object_map_item}, 1},
  };
  for (const Case& k : cases) {
    Idler<L> h(k.answers);
    h.set_byte(o + ObjectRecord::group_link, 3);
    h.set_byte(o + STEP_COUNTER, 1);
    h.set_byte(o + ObjectRecord::mode, k.mode);
    h.run(L::dispatch_object_state);
    std::vector<recomp::Routine> expected = {L::random_next};  // the draw of the pause's end
    expected.insert(expected.end(), k.calls.begin(), k.calls.end());
    EXPECT_EQ(h.calls(), addresses(expected)) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), k.frame_counter) << k.what;
    for (const recomp::Routine r : {L::find_map_item_in_sector, L::find_enemy_in_sector})
      for (const u32 sector : h.sectors_of(r)) EXPECT_EQ(sector, k.frame_counter) << k.what;
  }
}

// Before the enemy search the group record is loaded again only outside a
// linked game.
TYPED_TEST(StatePathsDispatch, TheEnemySearchGetsTheGroupRecordAgainOnlyOutsideALinkedGame) {
  using L = TypeParam;
  const u32 o = Idler<L>::o;
  for (const u8 linked : {0, 1}) {
    Idler<L> h({.map_search_changes_ebx = true});
    h.set_byte(o + ObjectRecord::group_link, 3);
    h.set_byte(o + STEP_COUNTER, 1);
    put(h.t.c, L::game_mode_byte, linked);
    h.run(L::dispatch_object_state);
    ASSERT_EQ(h.calls_of(L::find_enemy_in_sector).size(), 1u);
    EXPECT_EQ(h.calls_of(L::find_enemy_in_sector)[0].ebx, linked ? 0x0BADF00Du : h.group(17)) << int(linked);
  }
}

template <class L>
class StatePathsReset : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsReset, Releases);

// Only an object that stands for its group clears the group's target.
TYPED_TEST(StatePathsReset, OnlyTheGroupsStandInClearsItsTarget) {
  using L = TypeParam;
  const u32 o = ReleaseHarness<L>::record(40);
  for (const u8 link : {0, 1, 127, 128, 254, 255}) {
    for (const u8 mode : {0, 2}) {
      testing::Machine<L> h;
      h.stub(L::random_next, {.body = [](CpuState& c) { c.eax = 0; }, .kept = all & ~eax});
      h.stub(L::random_between, {.body = [](CpuState& c) { c.eax = 12; }, .kept = all & ~eax});
      put(h.t.c, L::current_group_record, h.group(9));
      h.t.c.ebp = o;
      h.set_byte(o + ObjectRecord::group_link, link);
      h.set_byte(o + ObjectRecord::mode, mode);
      h.set_byte(o + ObjectRecord::flags135, 0x08);
      h.set_byte(h.group(9) + G_TARGET, 4);
      h.run(L::reset_object_state);
      EXPECT_EQ(h.byte(h.group(9) + G_TARGET), link == 255 ? 255 : 4) << int(link) << " mode " << int(mode);
      EXPECT_EQ(h.byte(o + ObjectRecord::flags135), 0) << int(link);
      EXPECT_EQ(h.byte(o + ObjectRecord::state), mode == 2 ? 0 : 1) << int(link);
    }
  }
}

constexpr u32 offsets_base = 0x00701000;

template <class L>
class StatePathsSearch : public ReleaseHarness<L> {
 public:
  static constexpr u32 o = ReleaseHarness<L>::record(4);
  StatePathsSearch() {
    for (u32 s = 0; s < 8; ++s) {
      this->set_dword(L::sector_cell_offsets + 4 * s, offsets_base + 32 * s);
      this->set_dword(L::enemy_sector_tests + 4 * s, 0x100 + s);
      this->set_dword(L::map_item_sector_tests + 4 * s, 0x200 + s);
    }
    put(this->t.c, L::current_group_record, this->group(3));
    this->set_byte(o + ObjectRecord::direction, 6);
    for (const recomp::Routine r : {L::gather_cell_objects, L::gather_cell_map_items})
      this->stub(r, {.body = {}, .kept = all & ~eax});
    for (const recomp::Routine r : {L::scan_candidates_for_enemy, L::scan_candidates_for_map_item})
      this->stub(r, {.body = [](CpuState& c) { recomp::set_dx(c, 0x0405); }, .kept = all & ~eax & ~edx});
    this->t.c.ebp = o;
  }
};
TYPED_TEST_SUITE(StatePathsSearch, Releases);

// A refused search gathers nothing and leaves the toggled bits alone.
TYPED_TEST(StatePathsSearch, RefusedSearchesLeaveTheirSectorBitsAlone) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    recomp::Routine search;
    u32 at;
    u8 value;
  };
  const Case cases[] = {
      {L::find_map_item_in_sector, o + ObjectRecord::flags135, 0x10},
      {L::find_map_item_in_sector, o + ObjectRecord::flags98, 0x20},
      {L::find_enemy_in_sector, o + ObjectRecord::flags103, 0x40},
      {L::find_enemy_in_sector, o + 165, 0x80},
      {L::find_enemy_in_sector, this->group(3) + 9, 0x20},
  };
  for (const Case& k : cases) {
    this->set_byte(k.at, k.value);
    this->set_byte(o + 111, 0x08);
    this->set_byte(o + ObjectRecord::flags152, 0x40);
    this->set_byte(o + 116, 3);
    this->set_byte(o + 160, 5);
    this->t.c.eax = 1;
    this->t.c.edx = 0x7777;
    const size_t before = this->t.calls().size();
    this->run(k.search);
    EXPECT_EQ(this->t.calls().size(), before) << std::hex << k.at;
    EXPECT_EQ(recomp::dx(this->t.c), 0xFF77) << std::hex << k.at;
    EXPECT_EQ(this->byte(o + 111), 0x08);
    EXPECT_EQ(this->byte(o + ObjectRecord::flags152), 0x40);
    EXPECT_EQ(this->byte(o + 116), 3);
    EXPECT_EQ(this->byte(o + 160), 5);
    this->set_byte(k.at, 0);
  }
  // Other bits of the same bytes refuse nothing.
  this->set_byte(o + ObjectRecord::flags135, 0xEF);
  this->set_byte(o + ObjectRecord::flags98, 0xDF);
  this->set_byte(o + ObjectRecord::flags103, 0xBF);
  this->set_byte(this->group(3) + 9, 0xDF);
  this->set_byte(o + ObjectRecord::mode, 1);
  for (const recomp::Routine r : {L::find_map_item_in_sector, L::find_enemy_in_sector}) {
    this->t.c.eax = 1;
    this->set_byte(o + 111, 0);
    this->run(r);
    EXPECT_EQ(recomp::dx(this->t.c), 0x0405) << std::hex << r.address;
  }
}

// The rotating sectors wrap from 7 to 0; the map-item search turns its own
// sector, not the enemy search's.
TYPED_TEST(StatePathsSearch, RotatingSectorsWrapAndStayApart) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_byte(o + 116, 7);
  this->set_byte(o + 160, 7);
  this->set_byte(o + 111, 0);
  this->t.c.eax = 0;
  this->run(L::find_enemy_in_sector);  // bit 3 now set: rotating sector 0
  EXPECT_EQ(this->byte(o + 116), 0);
  EXPECT_EQ(this->calls_of(L::gather_cell_objects).back().esi, offsets_base);
  this->t.c.eax = 0;
  this->run(L::find_map_item_in_sector);
  EXPECT_EQ(this->byte(o + 160), 0);
  EXPECT_EQ(this->byte(o + 116), 0);
  EXPECT_EQ(this->calls_of(L::gather_cell_map_items).back().esi, offsets_base);
  EXPECT_EQ(this->get(L::sector_test_address), 0x200u);
  // With the bit clear again, the map-item search takes facing + AL and
  // leaves its rotating sector.
  this->t.c.eax = 0;
  this->run(L::find_enemy_in_sector);
  this->t.c.eax = 5;
  this->run(L::find_map_item_in_sector);
  EXPECT_EQ(this->byte(o + 160), 0);
  EXPECT_EQ(this->calls_of(L::gather_cell_map_items).back().esi, offsets_base + 32 * 3);  // (6 + 5) & 7
  EXPECT_EQ(this->get(L::sector_test_address), 0x203u);
}

}  // namespace
}  // namespace kolv
