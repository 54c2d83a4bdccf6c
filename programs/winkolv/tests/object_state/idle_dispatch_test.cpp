// Choosing what an object does once its action is over.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "idle_fixture.h"

namespace kolv {
namespace {

using testing::addresses;

using recomp::testing::kept_registers::all;
using recomp::testing::kept_registers::eax;
using recomp::testing::kept_registers::edx;

using World = testing::IdleAnswers;
using namespace testing::idle_group_fields;

// The group-member pick notes the retarget flag it saw; the direction steps
// are (d - 4, 10 d).
template <class L>
struct Dispatch : testing::IdleScene<L> {
  // The stub holds its own copy of this pointer, so the value it notes can be read here after the
  // run; the starting 0 remains if no pick is made.
  std::shared_ptr<u8> retarget_flag_seen = std::make_shared<u8>(0);

  explicit Dispatch(const World& w) : testing::IdleScene<L>(w) {
    this->stub(L::pick_random_group_member,
               {.body = [seen = retarget_flag_seen](CpuState& c) { *seen = get(c, L::random_retarget_flag); }});
    for (u32 d = 0; d < 8; ++d) {
      this->set_word(L::direction_steps + 4 * d, static_cast<u16>(static_cast<i16>(d) - 4));
      // Each direction takes four bytes, the x step and then the y step; direction 3 becomes (-1,
      // 30).
      this->set_word(L::direction_steps + 4 * d + 2, static_cast<u16>(10 * d));
    }
  }
};

// Holds no state: the tests build a Dispatch themselves, so each case starts from a fresh scene
// with its own scripted answers.
template <class L>
class IdleDispatch : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(IdleDispatch, Releases);

TYPED_TEST(IdleDispatch, MembersAndTiedObjectsBeforeTheIdleCycle) {
  using L = TypeParam;
  const u32 o = Dispatch<L>::o;
  struct Case {
    const char* what;
    u8 group_link, flags98, side_flags, retarget, target, follow, keep;
    World world;
    std::vector<recomp::Routine> calls;
  };
  // Group links 1, 3 and 127 count as members and 0, 128 and 255 do not; a non-member that is not
  // tied starts a new action first. For a member with a group target and no path to follow, either
  // bit 0x10 of flags98 or the retarget byte opens the chance draw, and only a successful draw
  // leads to the pick.
  const std::vector<Case> cases = {
      {"member following the group path", 3, 0x10, 0, 1, 4, 1, 0, {.record_chance = true}, {L::follow_path_step}},
      {"member, group without target", 3, 0x10, 0, 1, 255, 0, 0, {.record_chance = true}, {}},
      {"member, no retarget flag", 127, 0, 0, 0, 4, 0, 0, {.record_chance = true}, {}},
      {"member, retarget flag", 1, 0, 0, 1, 4, 0, 0, {.record_chance = true},
       {L::random_byte_for_record, L::pick_random_group_member}},
      {"member, chance fails", 1, 0x10, 0, 0, 4, 0, 0, {}, {L::random_byte_for_record}},
      {"tied to an object", 0, 0x20, 0, 0, 4, 0, 0, {},
       {L::replace_object_path_with_point, L::set_object_substate_4, L::start_object_path}},
      {"tied but holding a map item", 0, 0x20, 0x08, 0, 4, 0, 0, {}, {}},
      {"backs off", 255, 0, 0, 0, 9, 0, 0, {}, {L::start_new_action, L::back_off_from_target}},
      {"not a member, target", 128, 0, 0, 0, 9, 0, 0, {}, {L::start_new_action, L::back_off_from_target}},
      {"no target", 0, 0, 0, 0, 255, 0, 0, {}, {L::start_new_action}},
      {"retarget by chance", 255, 0x10, 0, 0, 9, 0, 0, {.record_chance = true},
       {L::start_new_action, L::random_byte_for_record, L::pick_random_group_member}},
      {"keeps its target", 255, 0x10, 0, 0, 9, 0, 1, {.record_chance = true}, {L::start_new_action}},
  };
  for (const Case& k : cases) {
    Dispatch<L> h(k.world);
    h.set_byte(o + ObjectRecord::group_link, k.group_link);
    h.set_byte(o + ObjectRecord::flags98, k.flags98);
    h.set_byte(o + ObjectRecord::side_flags, k.side_flags);
    h.set_byte(o + 63, k.retarget);
    h.set_byte(h.group(17) + G_TARGET, k.target);
    h.set_byte(h.group(17) + G_FOLLOW_PATH, k.follow);
    h.set_byte(h.group(17) + G_KEEP_TARGET, k.keep);
    // The tie is stored as a byte offset from the first record, while record() counts from one, so
    // this names the same object that the next lines place through record(4).
    h.set_word(o + 80, 3 * OBJECT_RECORD_SIZE);  // tied to the fourth object
    // The path point lies 8 beyond the tied object on both axes: 0xFFFC + 8 wraps to 4 and 300 + 8
    // is 308.
    h.set_word(h.record(4) + ObjectRecord::x, 0xFFFC);
    h.set_word(h.record(4) + ObjectRecord::y, 300);
    h.run(L::dispatch_object_state);
    EXPECT_EQ(h.calls(), addresses(k.calls)) << k.what;
    if (!h.calls_of(L::pick_random_group_member).empty()) {
      // The flag is raised only around the pick: the stub saw 1, and it is 0 again after the run.
      EXPECT_EQ(*h.retarget_flag_seen, 1) << k.what;
      EXPECT_EQ(h.get(L::random_retarget_flag), 0) << k.what;
      EXPECT_EQ(h.calls_of(L::pick_random_group_member)[0].ebx, h.group(17));
    }
    for (const auto& call : h.calls_of(L::back_off_from_target)) EXPECT_EQ((call.edx >> 8) & 0xFF, 9u) << k.what;
    for (const auto& call : h.calls_of(L::replace_object_path_with_point)) {
      EXPECT_EQ(call.eax & 0xFFFF, 4u);  // 16-bit sum
      EXPECT_EQ(call.ebx & 0xFFFF, 308u);
    }
    // Unless something took it over, it went on with the idle cycle.
    const bool idle_cycle = k.calls.empty() || k.calls.back().address == L::random_byte_for_record.address ||
                            k.calls.back().address == L::start_new_action.address;
    // Byte 95 is 4 when the idle cycle was entered and still 0 when another routine took the
    // object over.
    EXPECT_EQ(h.byte(o + 95), idle_cycle ? 4 : 0) << k.what;
  }
}

// Twenty calls over an idle object from its reset: what each call turns,
// counts and looks at, with scripted random values.
TYPED_TEST(IdleDispatch, TwentyCallsOfTheIdleCycle) {
  using L = TypeParam;
  const u32 o = Dispatch<L>::o;
  // Call 2 draws: an odd value (any direction), 5 (the target), bit 1 set
  // (turn step +1), 0x0101 (frame 2, look in sector +2); the later looks
  // draw 0x0001 and 0x0100 (sector +1 each).
  Dispatch<L> h({.randoms = {1, 5, 2, 0x0101, 0x0001, 0x0100}, .turn_chance = true});
  // The step counter starts at 2 and the idle countdown at 0, so call 1 only counts to 1 and call
  // 2 finds both run out: it reloads them to 7 and picks the turn.
  h.set_byte(o + 60, 2);
  h.set_byte(o + 61, 0);
  h.set_byte(o + ObjectRecord::flags103, 0x80);
  struct Call {
    u8 direction, step_counter, idle_countdown;
    std::vector<u32> enemy_sectors;
    std::vector<recomp::Routine> ends;  // the routines that took the object over
  };
  const std::vector<recomp::Routine> path = {L::follow_path_step};
  const std::vector<recomp::Routine> step_ahead = {L::start_move_to_point};
  // Calls 3 to 5 turn one step each, from 2 to the target 5. Calls 3 and 4 look for enemies
  // straight ahead, in sector 0, and call 5, which reaches the target, moves a step ahead instead.
  std::vector<Call> expected = {
      {2, 1, 0, {}, {}},      {2, 7, 7, {2}, path},  {3, 7, 7, {0}, path}, {4, 7, 7, {0}, path},
      {5, 7, 7, {}, step_ahead},
  };
  // Six calls only count the step counter from 6 down to 1, with no turn and no enemy search.
  for (u8 s = 6; s >= 1; --s) expected.push_back({5, s, 7, {}, {}});
  // The counter runs out again, is reloaded with 7 and takes one off the idle countdown; that had
  // not run out, so this call looks around in sector 1 without choosing a new turn.
  expected.push_back({5, 7, 6, {1}, path});
  for (u8 s = 6; s >= 1; --s) expected.push_back({5, s, 6, {}, {}});
  expected.push_back({5, 7, 5, {1}, path});
  expected.push_back({5, 6, 5, {}, {}});
  ASSERT_EQ(expected.size(), 20u);
  for (size_t i = 0; i < expected.size(); ++i) {
    h.t.forget_calls();
    h.run(L::dispatch_object_state);
    const Call& e = expected[i];
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), e.direction) << "call " << i + 1;
    EXPECT_EQ(h.byte(o + 60), e.step_counter) << "call " << i + 1;
    EXPECT_EQ(h.byte(o + 61), e.idle_countdown) << "call " << i + 1;
    EXPECT_EQ(h.sectors_of(L::find_enemy_in_sector), e.enemy_sectors) << "call " << i + 1;
    std::vector<u32> ends;
    for (const recomp::Routine r : {L::follow_path_step, L::start_move_to_point})
      if (!h.calls_of(r).empty()) ends.push_back(r.address);
    EXPECT_EQ(ends, addresses(e.ends)) << "call " << i + 1;
  }
  EXPECT_EQ(h.byte(o + 64), 5);
  EXPECT_EQ(h.byte(o + 65), 1);
  EXPECT_EQ(h.byte(o + ObjectRecord::flags103), 0);
  // Call 2 uses four draws and the looks of calls 12 and 19 one each, so none is drawn in the
  // calls that only count or turn.
  EXPECT_EQ(*h.draws, 6u);
}

TYPED_TEST(IdleDispatch, TurnsAndCountdownsChooseTheirTargets) {
  using L = TypeParam;
  const u32 o = Dispatch<L>::o;
  struct Case {
    const char* what;
    World world;
    u8 target, step;
  };
  // The new target: 225 degrees on by the record's chance or an even draw,
  // any direction otherwise; the step +1 or -1 by bit 1 of a draw.
  const std::vector<Case> cases = {
      {"record's chance", {.randoms = {0, 0}, .record_chance = true, .turn_chance = true}, 7, 255},
      {"even draw", {.randoms = {2, 3, 0}, .turn_chance = true}, 7, 1},
      {"odd draw", {.randoms = {3, 0xFE, 0xFF, 0}, .turn_chance = true}, 6, 1},
  };
  for (const Case& k : cases) {
    Dispatch<L> h(k.world);
    h.set_byte(o + 60, 1);
    h.set_byte(o + 61, 0);
    h.run(L::dispatch_object_state);
    // The object faces 2, so 225 degrees, five steps of 45, gives 7; the odd draw takes the low
    // three bits of the next one, 0xFE, which are 6.
    EXPECT_EQ(h.byte(o + 64), k.target) << k.what;
    // The record's chance case draws 0 for the step, so bit 1 is clear and -1 is stored as 255.
    EXPECT_EQ(h.byte(o + 65), k.step) << k.what;
    EXPECT_EQ(h.byte(o + 52), 255) << k.what;
  }
  // Without the turn chance the target stays; the frame counter is the sum
  // of bits 0 and 8 of a draw.
  Dispatch<L> h({.randoms = {0xFFFF}});
  h.set_byte(o + 60, 1);
  h.set_byte(o + 61, 0);
  h.run(L::dispatch_object_state);
  EXPECT_EQ(h.byte(o + 64), 2);
  // Bits 0 and 8 of 0xFFFF are both set, 1 + 1 = 2, and the same 2 is the sector offset of the map
  // item search.
  EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 2);
  EXPECT_EQ(h.sectors_of(L::find_map_item_in_sector), std::vector<u32>{2});
}

TYPED_TEST(IdleDispatch, TurningObjects) {
  using L = TypeParam;
  const u32 o = Dispatch<L>::o;
  {
    // Idle turning off: the move code only.
    Dispatch<L> h({});
    h.set_byte(o + 64, 5);
    h.set_byte(o + 65, 1);
    // With the switch at 0 the object stays facing 2 although a target of 5 and a step of 1 are
    // set.
    put(h.t.c, L::idle_turning_enabled, 0);
    h.run(L::dispatch_object_state);
    EXPECT_EQ(h.byte(o + 95), 4);
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), 2);
    EXPECT_EQ(h.calls(), addresses({L::start_new_action}));
  }
  {
    // A turn step of 0 never reaches the target: it looks around each call.
    Dispatch<L> h({});
    h.set_byte(o + 64, 5);
    h.set_byte(o + ObjectRecord::frame_counter, 9);
    h.run(L::dispatch_object_state);
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), 2);
    EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 0);
    EXPECT_EQ(h.calls(), addresses({L::start_new_action, L::get_object_direction_byte, L::find_map_item_in_sector,
                                    L::find_enemy_in_sector, L::follow_path_step}));
  }
  // The turn completes: a map item (outside modes 1 and 2), a mover, or a
  // step ahead.
  struct Case {
    const char* what;
    u8 mode, group_link;
    World world;
    std::vector<recomp::Routine> calls;
  };
  // A completed turn tries a map item, then a mover, then a step ahead, each only if the one
  // before came to nothing. Distance 20 is still near enough for a map item and 21 is not. Modes 1
  // and 2 go straight to the mover search.
  const std::vector<Case> cases = {
      {"map item taken", 0, 0, {.map_item = 3, .map_item_distance = 20},
       {L::get_object_direction_byte, L::find_map_item_in_sector, L::accept_found_map_item,
        L::classify_object_map_item}},
      {"map item too far", 0, 0, {.map_item = 3, .map_item_distance = 21, .mover = 4, .mover_distance = 1},
       {L::get_object_direction_byte, L::find_map_item_in_sector, L::find_mover_in_sector,
        L::submit_order_at_mover}},
      {"map item refused", 0, 0, {.map_item = 3, .item_accepted = false},
       {L::get_object_direction_byte, L::find_map_item_in_sector, L::accept_found_map_item,
        L::find_mover_in_sector, L::release_object_map_item_claim, L::set_object_substate_2,
        L::start_move_to_point}},
      {"map item not taken", 0, 0, {.map_item = 3, .item_taken = false},
       {L::get_object_direction_byte, L::find_map_item_in_sector, L::accept_found_map_item,
        L::classify_object_map_item, L::find_mover_in_sector, L::release_object_map_item_claim,
        L::set_object_substate_2, L::start_move_to_point}},
      {"mode 1", 1, 0, {.map_item = 3},
       {L::get_object_direction_byte, L::find_mover_in_sector, L::release_object_map_item_claim,
        L::set_object_substate_2, L::start_move_to_point}},
      {"mode 2, stands for its group", 2, 255, {.map_item = 3},
       {L::get_object_direction_byte, L::find_mover_in_sector, L::release_object_map_item_claim,
        L::set_object_substate_2, L::start_move_to_point}},
  };
  for (const Case& k : cases) {
    Dispatch<L> h(k.world);
    h.set_byte(o + 64, 3);
    h.set_byte(o + 65, 1);
    h.set_byte(o + ObjectRecord::mode, k.mode);
    h.set_byte(o + ObjectRecord::group_link, k.group_link);
    // All bits are set so that a single cleared one shows: the object with link 255 clears bit 0,
    // leaving 0xFE, and the other cases leave the byte alone.
    h.set_byte(h.group(17) + 9, 0xFF);
    h.t.c.esi = 0x5E5E;
    // EDI carries the object to release_object_map_item_claim, so the caller's value has to be put
    // back before the return.
    h.t.c.edi = 0xD1D1;
    h.run(L::dispatch_object_state);
    std::vector<recomp::Routine> expected = {L::start_new_action};  // not a group member
    expected.insert(expected.end(), k.calls.begin(), k.calls.end());
    EXPECT_EQ(h.calls(), addresses(expected)) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::direction), 3) << k.what;
    // Compares with a zero for each mover search made, so a case without a search passes and any
    // search must be in sector 0.
    EXPECT_EQ(h.sectors_of(L::find_mover_in_sector), std::vector<u32>(h.calls_of(L::find_mover_in_sector).size(), 0))
        << k.what;
    // Movers are 64 bytes apart, so mover 4 is at mover_pool + 256.
    for (const auto& call : h.calls_of(L::submit_order_at_mover)) EXPECT_EQ(call.esi, L::mover_pool + 4 * 64);
    for (const auto& call : h.calls_of(L::start_move_to_point)) {
      EXPECT_EQ(call.eax & 0xFFFF, 1000u - 1) << k.what;  // the step of direction 3
      EXPECT_EQ(call.ebx & 0xFFFF, 830u) << k.what;
    }
    for (const auto& call : h.calls_of(L::release_object_map_item_claim)) EXPECT_EQ(call.edi, o);
    EXPECT_EQ(h.t.c.edi, 0xD1D1u) << k.what;
    EXPECT_EQ(h.byte(h.group(17) + 9), k.group_link == 255 ? 0xFE : 0xFF) << k.what;
  }
}

TYPED_TEST(IdleDispatch, AMoverOrderAfterACompletedTurnLeavesEaxAsEachReleaseDoes) {
  using L = TypeParam;
  const u32 o = Dispatch<L>::o;
  Dispatch<L> h({.mover = 4, .mover_distance = 1});
  h.set_byte(o + 64, 3);
  h.set_byte(o + 65, 1);
  // Mode 1 skips the map item search, so the mover search is the first one made after the turn.
  h.set_byte(o + ObjectRecord::mode, 1);
  h.t.c.eax = 0x12345600;
  h.run(L::dispatch_object_state);
  ASSERT_EQ(h.calls_of(L::submit_order_at_mover).size(), 1u);
  // The DOS release drops the facing it pushed, keeping the AL = 0 of the
  // mover search; the Windows release pops it back.
  EXPECT_EQ(h.t.c.eax, L::is_dos ? 0x12345600u : 0x12345603u);
}

TYPED_TEST(IdleDispatch, EnemiesFoundWhileLookingAround) {
  using L = TypeParam;
  const u32 o = Dispatch<L>::o;
  struct Case {
    const char* what;
    u8 kind, mode, setting;
    World world;
    std::vector<recomp::Routine> after_search;
  };
  // The distance is doubled in a byte before it is compared: 20 gives 40 and passes, 21 gives 42
  // and fails, and 130 gives 260, which wraps to 4 and passes. After that come the side check, the
  // region check and the choice by kind: kind 4 runs an order, kind 1 moves to the enemy.
  const std::vector<Case> cases = {
      {"attacker", 4, 0, 0, {.enemy = 6, .enemy_distance = 20},
       {L::compare_object_sides, L::unit_region_flag_test, L::run_object_order}},
      {"mover to it", 1, 0, 0, {.enemy = 6, .enemy_distance = 20},
       {L::compare_object_sides, L::unit_region_flag_test, L::add_unit_to_id_list,
        L::release_object_map_item_claim, L::set_object_substate_2, L::start_move_to_point}},
      {"too far", 4, 0, 0, {.enemy = 6, .enemy_distance = 21}, {L::follow_path_step}},
      {"doubling wraps", 4, 0, 0, {.enemy = 6, .enemy_distance = 130},
       {L::compare_object_sides, L::unit_region_flag_test, L::run_object_order}},
      {"friend", 4, 0, 0, {.enemy = 6, .enemy_distance = 1, .friendly = true},
       {L::compare_object_sides, L::follow_path_step}},
      {"stays in its region", 4, 0, 0, {.enemy = 6, .enemy_distance = 1, .stays_in_region = true},
       {L::compare_object_sides, L::unit_region_flag_test, L::follow_path_step}},
      {"none, triggers", 4, 0, 3, {}, {L::check_trigger_records, L::follow_path_step}},
      {"mode 2", 4, 2, 0, {}, {L::follow_path_step}},
  };
  for (const Case& k : cases) {
    Dispatch<L> h(k.world);
    h.set_byte(o + 60, 1);
    // The countdown of 5 has not run out, so the call looks around without choosing a new turn.
    h.set_byte(o + 61, 5);
    h.set_byte(o + ObjectRecord::kind, k.kind);
    h.set_byte(o + ObjectRecord::mode, k.mode);
    put(h.t.c, L::game_setting, k.setting);
    // Enemy 6 is counted from zero and record() from one, so record(7) is the enemy's record, and
    // its place is where kind 1 must go.
    h.set_word(h.record(7) + ObjectRecord::x, 1500);
    h.set_word(h.record(7) + ObjectRecord::y, 1600);
    h.t.c.edx = 0xABCD0000;
    h.run(L::dispatch_object_state);
    std::vector<u32> calls = h.calls();
    const auto search = std::find(calls.begin(), calls.end(), L::find_enemy_in_sector.address);
    ASSERT_NE(search, calls.end()) << k.what;
    // Only the calls after the enemy search are compared; the check before this keeps the iterator
    // from stepping past the end when no search was made.
    EXPECT_EQ(std::vector<u32>(search + 1, calls.end()), addresses(k.after_search)) << k.what;
    EXPECT_EQ(h.calls_of(L::find_map_item_in_sector).size(), k.mode == 0 ? 1u : 0u) << k.what;
    for (const auto& call : h.calls_of(L::run_object_order)) EXPECT_EQ((call.edx >> 8) & 0xFF, 6u);
    for (const auto& call : h.calls_of(L::start_move_to_point)) {
      EXPECT_EQ(call.eax & 0xFFFF, 1500u);
      EXPECT_EQ(call.ebx & 0xFFFF, 1600u);
      EXPECT_EQ(h.t.c.eax & 0xFFFF, 1500u);  // kept around the approach
      EXPECT_EQ((h.t.c.edx >> 8) & 0xFF, 6u);
    }
    if (k.mode == 2) {
      EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 0);
    }
  }
}

}  // namespace
}  // namespace kolv
