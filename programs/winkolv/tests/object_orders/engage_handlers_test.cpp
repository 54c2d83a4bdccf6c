/*
 * Runs four frame-driven attack handlers and a group member picker in emulated memory, once for
 * each release in the typed suite. The fixture builds two groups of objects and replaces the
 * callees with stubs, which answer through the carry flag or a register as the fixture's fields
 * tell them. A test sets the fighter's bytes, starts a handler through handle(), then compares the
 * bytes and the recorded calls. handle() clears the call log, so checks on calls concern the
 * latest run, while memory and stub answers carry over between cases and must be set again.
 */
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/group_record.h"
#include "object_orders/engage_handlers.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_references.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Byte offsets into an object record, to be added to fighter() or record(id).
constexpr u32 fire_rate = 117, reload = 120, sight_checks = 154, value155 = 155, engage_cycle = 156;
// These two are offsets into a group record, so their base is group(n), not an object.
constexpr u32 group_target = GroupRecord::target_object, holds_fire = GroupRecord::engage_countdown;
constexpr u32 ticks = ObjectRecord::step_counter;

// The fighter is id 2 (index 1, side 0), a follower in group 3; the group's
// target is id 7 (index 6, side 1, targetable), leader of group 8 with the
// members 6, 9 and 12 (ids 7, 10, 13).
template <class L>
class EngageHandlers : public ReleaseHarness<L> {
 public:
  // An empty body makes the fixture a concrete class; the typed tests derive from it and supply
  // their own.
  void TestBody() override {}
  EngageHandlers() {
    // Positions depend on the id, so no two objects share one: id 7 stands at (700, 350) and id 10
    // at (1000, 500). A check on coordinates therefore also tells which object was used.
    for (const u16 id : {2, 7, 10, 13}) this->place_object(id, id == 2 ? 0 : 1, 100 * id, 50 * id);
    join(2, 3, 1);
    join(7, 8, 255);
    join(10, 8, 1);
    join(13, 8, 2);
    // Slots must read 255 before add_member runs, because it takes the first 255 as free; a zeroed
    // slot would count as member index 0 and be skipped.
    for (u32 s = 0; s < GROUP_MEMBER_SLOTS; ++s) this->set_byte(this->group(8) + GroupRecord::first_member + s, 255);
    for (const u8 m : {6, 9, 12}) add_member(8, m);
    this->set_byte(this->group(8) + GroupRecord::member_count, 3);
    // Targets and member slots hold an object's index, which is its id less one, so 6 means id 7.
    this->set_byte(this->group(3) + group_target, 6);
    this->set_byte(this->group(3) + holds_fire, 0);
    this->put(L::current_group_record, this->group(3));
    // A rate of 60 gives a reload of 100 - 60 = 40, far from the short reloads that switch the
    // fourth-frame handler to rapid fire.
    this->set_byte(fighter() + fire_rate, 60);
    // Each call to one of these routines appends the suppress flag as it stood at that moment, so
    // the length of the list also tells how many of them ran. They promise to keep ebp alone; a
    // handler that needs another register afterwards has to save or reload it.
    for (const recomp::Routine r :
         {L::launch_object_attack, L::launch_object_attack_marked, L::attack_target_object, L::reset_object_state,
          L::follow_path_step, L::raise_group_member_skill, L::halt_object_in_place, L::release_object_paths,
          L::claim_cell_entry_for_object_path, L::start_object_path, L::set_object_substate_4,
          L::reassign_object_from_player_query})
      this->stub(r, {.body = [this](CpuState&) { suppressed.push_back(this->get(L::fire_sound_suppress_flag)); },
                     .kept = kept::ebp});
    this->stub(L::engage_enemy_object, {.body = {}, .kept = kept::all});
    // Carry set means that no member was found, and esi is then left as it was. With a member, esi
    // returns its record, which is why esi is missing from the kept registers.
    this->stub(L::find_nearest_object, {.body = [this](CpuState& c) {
                                          c.cf = nearest == 0;
                                          if (nearest != 0) c.esi = this->record(nearest);
                                        },
                                        .kept = kept::all & ~kept::esi});
    // Carry set means the member can't be reached.
    this->stub(L::check_object_order_target,
               {.body = [this](CpuState& c) { c.cf = out_of_reach; }, .kept = kept::ebp | kept::esi | kept::edi});
    // Carry set means the sight is blocked. No register is kept here, not even ebp, so the handler
    // must restore the fighter's record by itself before it goes on.
    this->stub(L::check_sight_between_objects, {.body = [this](CpuState& c) { c.cf = blocked; }, .kept = kept::none});
    // Carry set means out of view. The pan position is written in both cases, so a handler that
    // copied it without testing the carry would show up as 321 in the cue.
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) {
                                   c.cf = !on_screen;
                                   this->put(L::sound_pan_position, 321);
                                 },
                                 .kept = kept::all});
    // Carry set stands for a goal point that can be used, the opposite sense to the reach and
    // sight stubs above.
    this->stub(L::test_point_obstructed,
               {.body = [this](CpuState& c) { c.cf = goal_usable; }, .kept = kept::all & ~kept::ecx & ~kept::edx});
    this->stub(L::random_next, {.body = [this](CpuState& c) { c.eax = random; }, .kept = kept::all & ~kept::eax});
    // On releases other than DOS the handler passes a new reload value through this routine. The
    // stub halves the byte in place, so a missing call shows as a reload twice as large as
    // reload_for expects.
    if constexpr (!L::is_dos)
      this->stub(L::scale_object_value_by_setting, {.body = [this](CpuState& c) {
                                                      this->set_byte(c.ebp + reload, this->byte(c.ebp + reload) / 2);
                                                    },
                                                    .kept = kept::all});
  }
  void join(u16 id, u8 group, u8 link) {
    this->set_byte(this->record(id) + ObjectRecord::group_link, link);
    this->set_byte(this->record(id) + ObjectRecord::group_index, group);
  }
  // Puts an object index into the first free slot. The group must still have a slot holding 255,
  // as nothing else ends the search, and member_count is left for the caller to set.
  void add_member(u8 group, u8 index) {
    const u32 slots = this->group(group) + GroupRecord::first_member;
    u32 s = 0;
    while (this->byte(slots + s) != 255) ++s;
    this->set_byte(slots + s, index);
  }
  // One record past the start of the table is index 1, which is id 2.
  static constexpr u32 fighter() { return L::object_table + OBJECT_RECORD_SIZE; }
  // Runs one handler with ebp on the fighter. The other registers are poisoned first, so a handler
  // that relies on more than ebp as input fails, and both logs are emptied so that they describe
  // this run alone.
  void handle(recomp::Routine handler) {
    this->t.forget_calls();
    suppressed.clear();
    this->t.poison_registers();
    this->t.c.ebp = fighter();
    this->run(handler);
  }
  // The reload expected after a shot: for rate 60 it is 40 on DOS and 20 elsewhere, where the
  // scaling stub halves it. The subtraction wraps as a byte, so rate 101 gives 255 before halving.
  u8 reload_for(u8 rate) {
    const u8 r = static_cast<u8>(100 - rate);
    return L::is_dos ? r : r / 2;
  }
  bool called(recomp::Routine r) { return !this->calls_of(r).empty(); }

  u16 nearest = 10;  // the member find_nearest_object answers, 0 = none
  bool out_of_reach = false, blocked = false, on_screen = false, goal_usable = true;
  u32 random = 0;
  std::vector<u8> suppressed;  // fire_sound_suppress_flag as each stub saw it
};

TYPED_TEST_SUITE(EngageHandlers, Releases);

// One call of each handler from a given frame and tick count, with the
// group's target gone so that a pursuit shows as a reset.
TYPED_TEST(EngageHandlers, TickTables) {
  using L = TypeParam;
  // The values index both arrays below, so the three lists must stay in the same order.
  enum Handler { alternating, fourth, second, timed };
  const recomp::Routine handlers[] = {L::engage_cycle_alternating, L::engage_cycle_fourth_frame,
                                      L::engage_cycle_second_frame, L::engage_cycle_timed};
  const recomp::Routine fire[] = {L::launch_object_attack, L::launch_object_attack, L::launch_object_attack_marked,
                                  L::attack_target_object};
  struct Case {
    Handler handler;
    u8 frame, ticks, reload;
    u8 frame_after, ticks_after;
    bool fires, pursues;
  };
  // A count of 2 just drops to 1. The first three handlers act when the count of 1 runs out,
  // whereas the timed one lets 1 drop to 0 and acts on the next call. A fire frame with reload
  // left keeps its frame and retries after one tick. The last row shows that 0x81 counts as run
  // out too, as a negative signed byte would.
  const Case cases[] = {
      {alternating, 0, 2, 0, 0, 1, false, false},  {alternating, 0, 1, 0, 1, 1, true, false},
      {alternating, 0, 1, 9, 0, 1, false, false},  {alternating, 1, 1, 0, 0, 1, false, true},
      {alternating, 5, 1, 0, 0, 1, false, true},   {alternating, 255, 1, 0, 0, 1, false, false},
      {fourth, 3, 2, 0, 3, 1, false, false},       {fourth, 0, 1, 0, 1, 3, false, false},
      {fourth, 3, 1, 0, 4, 3, true, false},        {fourth, 3, 1, 7, 3, 1, false, false},
      {fourth, 4, 1, 0, 5, 3, false, true},        {fourth, 9, 1, 0, 10, 3, false, true},
      {second, 0, 2, 0, 0, 1, false, false},       {second, 0, 1, 0, 1, 3, false, false},
      {second, 1, 1, 0, 2, 3, true, false},        {second, 1, 1, 4, 1, 1, false, false},
      {second, 2, 1, 0, 2, 3, false, true},        {timed, 0, 1, 0, 0, 0, false, false},
      {timed, 0, 0, 0, 1, 1, false, false},        {timed, 1, 0, 0, 2, 1, true, false},
      {timed, 1, 0, 3, 1, 1, false, false},        {timed, 2, 0, 0, 1, 1, false, true},
      {timed, 1, 0x81, 0, 2, 1, true, false},
  };
  // 255 means no target.
  this->set_byte(this->group(3) + group_target, 255);
  for (const Case& k : cases) {
    const u32 f = this->fighter();
    this->set_byte(f + ObjectRecord::frame_counter, k.frame);
    this->set_byte(f + ticks, k.ticks);
    this->set_byte(f + reload, k.reload);
    // With the cycle at 0 the timed handler's pursuit frame waits one tick instead of the longer
    // wait of the fourth cycle.
    this->set_byte(f + engage_cycle, 0);
    // Any value but 251 will do here; 251 would send the timed handler to its goal point check.
    this->set_byte(f + ObjectRecord::action_sequence, 5);
    this->set_byte(f + ObjectRecord::state, 5);
    this->handle(handlers[k.handler]);
    const std::string where = std::to_string(k.handler) + " frame " + std::to_string(k.frame) + " ticks " +
                              std::to_string(k.ticks) + " reload " + std::to_string(k.reload);
    EXPECT_EQ(this->byte(f + ObjectRecord::frame_counter), k.frame_after) << where;
    EXPECT_EQ(this->byte(f + ticks), k.ticks_after) << where;
    EXPECT_EQ(this->called(fire[k.handler]), k.fires) << where;
    // The reload byte changes on a shot and otherwise keeps the value the case gave it; the
    // handlers don't count it down.
    EXPECT_EQ(this->byte(f + reload), k.fires ? this->reload_for(60) : k.reload) << where;
    EXPECT_EQ(this->called(L::reset_object_state), k.pursues) << where;
    // Only the plain handlers step a follower along its path after a reset.
    EXPECT_EQ(this->called(L::follow_path_step), k.pursues && k.handler != timed) << where;
  }
}

TYPED_TEST(EngageHandlers, TheAlternatingFireFrameCuesItsSoundWhenInView) {
  using L = TypeParam;
  for (const bool in_view : {false, true}) {
    this->on_screen = in_view;
    // Cleared in each round, so that a cue can't be left over from an earlier one.
    this->put(L::sound_cue, 0);
    this->put(L::sound_cue_x, 0);
    const u32 f = this->fighter();
    this->set_byte(f + ObjectRecord::frame_counter, 0);
    this->set_byte(f + ticks, 1);
    this->set_byte(f + reload, 0);
    this->handle(L::engage_cycle_alternating);
    const auto view = this->calls_of(L::is_on_screen);
    // The view is tested once, with the fighter's own position in ax and bx. The high halves are
    // masked off, as the check covers 16-bit coordinates.
    ASSERT_EQ(view.size(), 1u);
    EXPECT_EQ(view[0].eax & 0xFFFF, this->word(f + ObjectRecord::x));
    EXPECT_EQ(view[0].ebx & 0xFFFF, this->word(f + ObjectRecord::y));
    EXPECT_EQ(this->get(L::sound_cue), in_view ? 1 : 0);
    EXPECT_EQ(this->get(L::sound_cue_x), in_view ? 321 : 0);
    // The launch runs with its own firing sound held back.
    EXPECT_EQ(this->suppressed, std::vector<u8>{1});
    EXPECT_EQ(this->get(L::fire_sound_suppress_flag), 0);
  }
}

TYPED_TEST(EngageHandlers, TheFourthFrameTurnsToRapidFireOnShortReloads) {
  using L = TypeParam;
  struct Case {
    u8 rate;
    bool rapid;
  };
  // The reload is 100 - rate as a signed byte, and 5 or less turns rapid: 94 gives 6, 95 gives 5,
  // 101 gives -1 and 228 gives -128, while 229 wraps round to 127. The same table holds where the
  // reload is halved, so the decision rests on the value before halving; 6 halved to 3 would
  // otherwise pass.
  const Case cases[] = {{0, false}, {94, false}, {95, true}, {100, true}, {101, true}, {228, true}, {229, false}};
  for (const Case& k : cases) {
    const u32 f = this->fighter();
    this->set_byte(f + fire_rate, k.rate);
    this->set_byte(f + ObjectRecord::frame_counter, 3);
    this->set_byte(f + ticks, 1);
    this->set_byte(f + reload, 0);
    // State 57 from a rapid case would otherwise remain and make the last case, rate 229, fail.
    this->set_byte(f + ObjectRecord::state, 5);
    this->handle(L::engage_cycle_fourth_frame);
    EXPECT_EQ(this->byte(f + ObjectRecord::state), k.rapid ? 57 : 5) << int(k.rate);
  }
}

TYPED_TEST(EngageHandlers, TheTimedHandlerWaitsEveryFourthPursuitFrame) {
  using L = TypeParam;
  struct Case {
    u8 rate, cycle, ticks_after;
  };
  // (100 - rate) x 8, taken as a byte; 128 or more waits 127.
  const Case cases[] = {{96, 3, 32}, {80, 3, 127}, {68, 3, 0}, {100, 3, 0}, {96, 0, 1}, {96, 2, 1}};
  this->set_byte(this->group(3) + group_target, 255);
  for (const Case& k : cases) {
    const u32 f = this->fighter();
    this->set_byte(f + fire_rate, k.rate);
    this->set_byte(f + engage_cycle, k.cycle);
    // Frame 2 is the timed handler's pursuit frame, and a tick count of 0 makes it act on this
    // call.
    this->set_byte(f + ObjectRecord::frame_counter, 2);
    this->set_byte(f + ticks, 0);
    this->set_byte(f + ObjectRecord::action_sequence, 5);
    this->handle(L::engage_cycle_timed);
    EXPECT_EQ(this->byte(f + ticks), k.ticks_after) << int(k.rate) << " " << int(k.cycle);
    // The cycle moves on in every case and wraps from 3 to 0.
    EXPECT_EQ(this->byte(f + engage_cycle), (k.cycle + 1) & 3);
  }
}

TYPED_TEST(EngageHandlers, TheTimedHandlerChecksItsGoalPoint) {
  using L = TypeParam;
  struct Case {
    u16 tag;
    bool usable;
    u8 cycle;
    // Frame 1 is the fire frame, so a frame_after of 1 means the next step may shoot, while 0 goes
    // through the lead-in frame first.
    u8 sequence_after, frame_after;
    bool halts;
  };
  const Case cases[] = {
      {100, true, 0, 5, 0, false},            // no goal point: the sequence turns to 5
      {no_target_object, true, 0, 251, 1, false},  // usable, cycle 1 after the step
      {no_target_object, true, 3, 251, 0, false},  // usable, cycle 0 after the step
      {no_target_object, false, 0, 251, 0, true},  // refused: halt, release, reset
  };
  for (const Case& k : cases) {
    const u32 f = this->fighter();
    this->goal_usable = k.usable;
    this->set_byte(f + engage_cycle, k.cycle);
    this->set_byte(f + ObjectRecord::frame_counter, 2);
    this->set_byte(f + ticks, 0);
    // Sequence 251 makes the handler look at the word at offset 80. If it holds no_target_object,
    // the words at 82 and 84 are taken as the goal's x and y.
    this->set_byte(f + ObjectRecord::action_sequence, 251);
    this->set_word(f + 80, k.tag);
    this->set_word(f + 82, 1234);
    this->set_word(f + 84, 567);
    this->handle(L::engage_cycle_timed);
    EXPECT_EQ(this->byte(f + ObjectRecord::action_sequence), k.sequence_after) << k.tag;
    EXPECT_EQ(this->byte(f + ObjectRecord::frame_counter), k.frame_after) << k.tag;
    const auto goal = this->calls_of(L::test_point_obstructed);
    // Asserted rather than expected, because the lines below index into this list.
    ASSERT_EQ(goal.size(), k.tag == no_target_object ? 1u : 0u);
    if (!goal.empty()) {
      EXPECT_EQ(goal[0].eax & 0xFFFF, 1234u);
      EXPECT_EQ(goal[0].ebx & 0xFFFF, 567u);
    }
    if (k.halts) {
      // The complete list in order: a refused goal ends the step with these calls, and no search
      // for a group member follows.
      EXPECT_EQ(this->calls(), (std::vector<u32>{L::test_point_obstructed.address, L::halt_object_in_place.address,
                                                 L::release_object_paths.address, L::reset_object_state.address}));
      // The halt takes the fighter's group record in eax, not the object.
      EXPECT_EQ(this->calls_of(L::halt_object_in_place)[0].eax, this->group(3));
    } else {
      EXPECT_FALSE(this->called(L::reset_object_state));
    }
  }
}

// The pursuit of one plain handler, from its fire frame onwards: what it
// calls in each situation.
TYPED_TEST(EngageHandlers, Pursuit) {
  using L = TypeParam;
  const u32 reset = L::reset_object_state.address, path = L::follow_path_step.address;
  const u32 nearest = L::find_nearest_object.address, reach = L::check_object_order_target.address;
  const u32 sight = L::check_sight_between_objects.address, engage = L::engage_enemy_object.address;
  // The two ways a pursuit can end apart from a reset: walk towards the member, or engage and pick
  // a random member.
  const u32 walk[] = {L::claim_cell_entry_for_object_path.address, L::start_object_path.address,
                      L::set_object_substate_4.address};
  const u32 pick[] = {engage, L::random_next.address, L::reassign_object_from_player_query.address};
  struct Case {
    const char* name;
    u8 target, holds, target_side, link;
    u16 member;
    bool out_of_reach, blocked;
    u8 sight_checks;
    std::vector<u32> calls;
  };
  // The rows follow the order of the handler's checks, so each call list shows how far it got. A
  // fighter with link 0 skips the group checks and picks at once. Two earlier sight checks turn a
  // clear view into a walk, although the same view with a count of 0 leads to a pick.
  const std::vector<Case> cases = {
      {"no target", 255, 0, 1, 1, 10, false, false, 0, {reset, path}},
      {"holds fire", 6, 1, 1, 1, 10, false, false, 0, {reset, path}},
      {"own side", 6, 0, 0, 1, 10, false, false, 0, {reset, path}},
      {"leader resets without a path step", 255, 0, 1, 255, 10, false, false, 0, {reset}},
      {"no member left", 6, 0, 1, 1, 0, false, false, 0, {nearest, L::raise_group_member_skill.address, reset, path}},
      {"out of reach", 6, 0, 1, 1, 10, true, false, 0, {nearest, reach, reset, path}},
      {"blocked", 6, 0, 1, 1, 10, false, true, 0, {nearest, reach, sight, walk[0], walk[1], walk[2]}},
      {"in sight", 6, 0, 1, 1, 10, false, false, 0, {nearest, reach, sight, pick[0], pick[1], pick[2]}},
      {"in sight after checks", 6, 0, 1, 1, 10, false, false, 2, {nearest, reach, sight, walk[0], walk[1], walk[2]}},
      {"not grouped", 6, 0, 1, 0, 10, false, false, 0, {pick[0], pick[1], pick[2]}},
  };
  for (const Case& k : cases) {
    const u32 f = this->fighter();
    this->set_byte(this->group(3) + group_target, k.target);
    this->set_byte(this->group(3) + holds_fire, k.holds);
    // Side 0 is the fighter's own side, which makes the target no enemy.
    this->set_byte(this->record(7) + ObjectRecord::side_flags, present_on_map | k.target_side);
    this->set_byte(f + ObjectRecord::group_link, k.link);
    this->set_byte(f + sight_checks, k.sight_checks);
    // Both bytes are results of the handler, cleared so that a walking case doesn't pass its marks
    // on to the next.
    this->set_byte(f + value155, 0);
    this->set_byte(f + ObjectRecord::flags135, 0);
    this->nearest = k.member;
    this->out_of_reach = k.out_of_reach;
    this->blocked = k.blocked;
    // Frame 4 is the one after the fourth-frame handler's shot, and a count of 1 runs out on this
    // call.
    this->set_byte(f + ObjectRecord::frame_counter, 4);
    this->set_byte(f + ticks, 1);
    this->handle(L::engage_cycle_fourth_frame);
    EXPECT_EQ(this->calls(), k.calls) << k.name;
    const bool walked = k.calls.back() == walk[2];
    EXPECT_EQ(this->byte(f + ObjectRecord::flags135), walked ? 8 : 0) << k.name;
    // At a count of 2 the handler clears the count and writes 6 here; a walk caused by a blocked
    // view leaves this byte at 0.
    EXPECT_EQ(this->byte(f + value155), k.sight_checks >= 2 ? 6 : 0) << k.name;
    if (k.sight_checks >= 2) {
      EXPECT_EQ(this->byte(f + sight_checks), 0);
    }
    if (!this->calls_of(L::find_nearest_object).empty()) {
      // The search covers the target's group 8, not the fighter's group 3.
      EXPECT_EQ(this->calls_of(L::find_nearest_object)[0].esi, this->group(8)) << k.name;
    }
    if (!this->calls_of(L::check_object_order_target).empty()) {
      const auto r = this->calls_of(L::check_object_order_target)[0];
      EXPECT_EQ(r.eax, f);
      EXPECT_EQ(r.ebx, this->record(k.member));
    }
    if (!this->calls_of(L::check_sight_between_objects).empty()) {
      // The two object indexes travel in one word, the fighter's in AH and the member's in AL: id
      // 10 gives 0x0109.
      EXPECT_EQ(this->calls_of(L::check_sight_between_objects)[0].eax & 0xFFFF, 0x0100u | (k.member - 1u)) << k.name;
    }
    if (walked) {
      const auto claim = this->calls_of(L::claim_cell_entry_for_object_path)[0];
      // The walk goes to the member that was found, not to the leader named as the group's target.
      EXPECT_EQ(claim.eax & 0xFFFF, this->word(this->record(k.member) + ObjectRecord::x)) << k.name;
      EXPECT_EQ(claim.ebx & 0xFFFF, this->word(this->record(k.member) + ObjectRecord::y)) << k.name;
    }
  }
}

TYPED_TEST(EngageHandlers, TheTimedPursuitPicksOnEveryFourthCycle) {
  using L = TypeParam;
  const u32 f = this->fighter();
  // Replaces the fixture's stub with one that overwrites the tick count, so that a handler which
  // left the callee's value in place would end with 77.
  this->stub(L::reassign_object_from_player_query, {.body = [this, f](CpuState&) { this->set_byte(f + ticks, 77); },
                                                    .kept = kept::ebp});
  for (const u8 cycle : {0, 3}) {
    this->set_byte(f + engage_cycle, cycle);
    this->set_byte(f + fire_rate, 99);  // a wait of 8 ticks on the fourth cycle
    this->set_byte(f + ObjectRecord::frame_counter, 2);
    this->set_byte(f + ticks, 0);
    this->set_byte(f + ObjectRecord::action_sequence, 5);
    this->handle(L::engage_cycle_timed);
    const bool picks = cycle == 3;
    EXPECT_EQ(this->called(L::reassign_object_from_player_query), picks);
    // The tick count survives the pick.
    EXPECT_EQ(this->byte(f + ticks), picks ? 8 : 1);
    // Frame 1 is the timed handler's fire frame, so the pursuit leads back to a shot whether or
    // not it picked.
    EXPECT_EQ(this->byte(f + ObjectRecord::frame_counter), 1);
  }
  // A group without a member left resets without raising skill.
  this->nearest = 0;
  this->set_byte(f + ObjectRecord::frame_counter, 2);
  this->set_byte(f + ticks, 0);
  this->handle(L::engage_cycle_timed);
  EXPECT_TRUE(this->called(L::reset_object_state));
  EXPECT_FALSE(this->called(L::raise_group_member_skill));
  EXPECT_FALSE(this->called(L::follow_path_step));
}

TYPED_TEST(EngageHandlers, PickRandomGroupMember) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 count;
    u16 random;
    u8 kind, target_link, target_flags;
    // The value is an object index, so 6 stands for id 7.
    int chosen;  // DH at the reassignment, -1 = none
    bool forgets;
  };
  // Slots of group 8: [255, 6, 255, 9, 12, 255...] after the first slot is
  // emptied below.
  const Case cases[] = {
      {"count 0 takes the first filled slot", 0, 0xFFFF, 1, 255, 4, 6, false},
      {"second filled slot", 3, 0x5600, 1, 255, 4, 9, false},
      {"third filled slot", 3, 0xFFFF, 1, 255, 4, 12, false},
      {"beyond the filled slots", 9, 0xFFFF, 1, 255, 4, -1, false},
      {"kind 32 is attacked itself", 3, 0, 32, 255, 4, 6, false},
      {"ungrouped target itself", 3, 0, 1, 0, 4, 6, false},
      {"untargetable target is forgotten", 3, 0, 32, 255, 0, -1, true},
  };
  const u32 slots = this->group(8) + GroupRecord::first_member;
  this->set_byte(slots + 0, 255);
  this->set_byte(slots + 1, 6);
  this->set_byte(slots + 2, 255);
  this->set_byte(slots + 3, 9);
  this->set_byte(slots + 4, 12);
  for (const Case& k : cases) {
    this->set_byte(this->group(8) + GroupRecord::member_count, k.count);
    this->random = k.random;
    this->set_byte(this->record(7) + ObjectRecord::kind, k.kind);
    this->set_byte(this->record(7) + ObjectRecord::group_link, k.target_link);
    this->set_byte(this->record(7) + ObjectRecord::side_flags, 1 | k.target_flags);
    this->set_byte(this->group(3) + group_target, 6);
    this->t.forget_calls();
    this->t.c.ebp = this->fighter();
    // Unlike the handlers, the picker is given the fighter's group record in ebx as well.
    this->t.c.ebx = this->group(3);
    this->run(L::pick_random_group_member);
    const auto engaged = this->calls_of(L::engage_enemy_object);
    // The target is engaged in all cases, even when it is then forgotten, so that call doesn't
    // depend on the choice of a member.
    ASSERT_EQ(engaged.size(), 1u) << k.name;
    EXPECT_EQ(engaged[0].esi, this->record(7));
    const auto picks = this->calls_of(L::reassign_object_from_player_query);
    ASSERT_EQ(picks.size(), k.chosen >= 0 ? 1u : 0u) << k.name;
    if (k.chosen >= 0) {
      // The chosen index is handed over in DH; the shift and mask take it out of edx.
      EXPECT_EQ(picks[0].edx >> 8 & 0xFF, static_cast<u32>(k.chosen)) << k.name;
      EXPECT_EQ(picks[0].ebp, this->fighter());
    }
    EXPECT_EQ(this->byte(this->group(3) + group_target), k.forgets ? 255 : 6) << k.name;
  }
}

}  // namespace
}  // namespace kolv
