// The per-object update step: pre-steps, path start, the move through the
// update handler with the frame's movement sound, the branch choice and the
// finishing step; the DOS release's alert countdown entry.
#include <span>
#include <vector>

#include "function_tables.h"
#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

// Runs one update step of a single object on a simulated guest machine and checks which callees it
// enters, in what order, and what it leaves in the object's record and its queued record.
// UpdateStep puts recording stubs in place of the callees, which by default report the object off
// screen, move nothing and find no target. A test therefore sets a few record bytes, runs the step
// and reads the call log, and where it needs a callee to act it replaces that stub before the run.
// The typed tests repeat their checks for each release; the plain ones cover entries or fallbacks
// of a single release.
template <class L>
class UpdateStep : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  UpdateStep() {
    this->stub_all({L::check_held_object, L::null_update_step, L::step_weapon_phase, L::step_weapon_cycle,
                    L::trample_and_scatter_enemies, L::step_group_member, L::start_object_path,
                    L::advance_path_waypoint, L::count_down_direction_restore, L::update_object_coarse_cell,
                    L::step_object_move_animation, L::start_new_action, L::compare_facing_with_none});
    // Carry set means off screen. The view x is written only for an object on screen, so a step
    // that used it in the other case would show a stale value. The stub reads both members through
    // the captured fixture when it is called, so a test can set them after construction.
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) {
                 c.cf = !on_screen;
                 if (on_screen) put(c, L::last_onscreen_x, view_x);
               }});
    for (u32 n = 0; n < 4; ++n) this->stub(F::handler(n));
    // The scan branch in its searching mode, finding nothing.
    put(this->t.c, L::behaviour_toggle, 0);
    // Index 255 stands for no target, so tests about other parts of the step don't go on to a
    // found one.
    this->stub_find(L::find_target_in_direction, 255, 0);
  }
  // The calls of the step itself, without the scan branch's.
  std::vector<u32> step_calls() {
    return this->calls_without({L::compare_facing_with_none, L::find_target_in_direction});
  }
  // A moving object at (x, y).
  void moving(u16 x, u16 y) {
    this->set_word(F::object + ObjectRecord::x, x);
    this->set_word(F::object + ObjectRecord::y, y);
    // This replaces the whole byte, so any path bit set earlier is lost; set further bits after
    // this call.
    this->set_queued_byte(QueuedRecord::path_flags, moving_along_path);
  }

  // Off screen is the default, which keeps the movement sound out of tests that don't ask for it.
  bool on_screen = false;
  i16 view_x = 0;
};

TYPED_TEST_SUITE(UpdateStep, Releases);

// In the path byte, 1 is a move under way and 2 a path waiting to start. The pre-steps run first
// in every case, whatever the path. A waiting path wins over a move (3 gives the same log as 2),
// 0x40 in the side flags keeps it waiting, and 0x08 in flags103 suppresses the whole move. The
// plain move has no animation call because the handler stub leaves the point where it was.
TYPED_TEST(UpdateStep, CallLogPerPathState) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  const std::vector<u32> pre = this->addresses({L::check_held_object, L::null_update_step, L::step_weapon_phase,
                                                L::step_weapon_cycle, L::trample_and_scatter_enemies});
  struct Case {
    const char* name;
    u8 path_flags, side_flags, flags103;
    std::vector<recomp::Routine> then;
    u8 state, path_flags_after;
  };
  const Case cases[] = {
      {"no path: a new action", 0, 0, 0, {L::start_new_action}, 0, 0},
      {"pending path", 2, 0, 0, {L::start_object_path}, 9, 1},
      {"pending path, no restart", 2, 0x40, 0, {}, 0, 2},
      {"pending and moving", 3, 0, 0, {L::start_object_path}, 9, 1},
      {"moving",
       1,
       0,
       0,
       {L::is_on_screen, F::handler(0), L::count_down_direction_restore,
        L::update_object_coarse_cell},
       0,
       1},
      {"moving but not moved", 1, 0, 0x08, {}, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdateStep<L> f;
    f.set_queued_byte(QueuedRecord::path_flags, k.path_flags);
    f.set_object_byte(ObjectRecord::side_flags, k.side_flags);
    f.set_object_byte(ObjectRecord::flags103, k.flags103);
    f.run(L::step_object_update_mode);
    std::vector<u32> expected = pre;
    for (const recomp::Routine r : k.then) expected.push_back(r.address);
    EXPECT_EQ(f.step_calls(), expected);
    EXPECT_EQ(f.object_byte(ObjectRecord::state), k.state);
    EXPECT_EQ(f.queued_byte(QueuedRecord::path_flags), k.path_flags_after);
    // The flag depends on the path byte alone: a waiting path that may not start calls nothing,
    // yet asks for no new action either.
    EXPECT_EQ(f.get(L::start_new_action_flag), k.path_flags == 0 ? 1 : 0);
  }
}

// The results are those of a decrement whose signed outcome is replaced by 0 when negative: 128
// becomes 127 and is kept, while 129 becomes 128, read as -128, and ends at 0. The same rule makes
// 0 rest at 0 instead of wrapping to 255.
TYPED_TEST(UpdateStep, RouteTimerFallsToZeroAndRests) {
  using L = TypeParam;
  const std::pair<u8, u8> cases[] = {{0, 0}, {1, 0}, {2, 1}, {128, 127}, {129, 0}, {255, 0}};
  for (const auto& [before, after] : cases) {
    this->set_object_byte(ObjectField::route_timer, before);
    this->run(L::step_object_update_mode);
    EXPECT_EQ(this->object_byte(ObjectField::route_timer), after) << int(before);
  }
}

TYPED_TEST(UpdateStep, OnlyMembersThatDoNotStandForTheirGroupGetTheGroupStep) {
  using L = TypeParam;
  // The link byte is read as signed and only values above 0 count, so 127 is the last that calls
  // the group step and 128 the first negative one that doesn't.
  const std::pair<u8, bool> cases[] = {{0, false}, {1, true}, {127, true}, {128, false}, {255, false}};
  for (const auto& [link, called] : cases) {
    UpdateStep<L> f;
    f.set_object_byte(ObjectRecord::group_link, link);
    f.run(L::step_object_update_mode);
    const auto calls = f.calls_of(L::step_group_member);
    ASSERT_EQ(calls.size(), called ? 1u : 0u) << int(link);
    if (called) {
      EXPECT_EQ(calls[0].edi, UpdateFixture<L>::queued);
    }
  }
}

// Starting a path returns carry when no move is needed for the current waypoint. The step then
// advances the path and tries again, for as long as advancing returns carry clear with AL = 0.
TYPED_TEST(UpdateStep, PendingPathSkipsReachedWaypoints) {
  using L = TypeParam;
  // The object already stands on two waypoints; the third starts a move.
  int starts = 0;
  // Carry is set on calls one and two and clear on the third, which gives three starts with two
  // advances between them.
  this->stub(L::start_object_path, {.body = [&starts](CpuState& c) { c.cf = ++starts < 3; }});
  this->stub(L::advance_path_waypoint, {.body = [](CpuState& c) {
               c.cf = false;
               recomp::set_al(c, 0);
             }});
  this->set_queued_byte(QueuedRecord::path_flags, 2 | 4);
  this->run(L::step_object_update_mode);
  EXPECT_EQ(this->calls_of(L::start_object_path).size(), 3u);
  EXPECT_EQ(this->calls_of(L::advance_path_waypoint).size(), 2u);
  EXPECT_EQ(this->object_byte(ObjectRecord::state), 9);
  // The waiting bit 2 is exchanged for the moving bit 1, while bit 4, which has no part in this,
  // must survive.
  EXPECT_EQ(this->queued_byte(QueuedRecord::path_flags), 1 | 4);

  // A waypoint not yet reached (AL = 1) or the end of the path (carry)
  // stops the loop as well.
  for (const bool carry : {false, true}) {
    UpdateStep<L> f;
    // Each start reports carry here, so only the result of the advance can end the loop; state 9
    // and the moving bit are set all the same.
    f.stub_carry(L::start_object_path, true);
    f.stub(L::advance_path_waypoint, {.body = [carry](CpuState& c) {
             c.cf = carry;
             recomp::set_al(c, carry ? 0 : 1);
           }});
    f.set_queued_byte(QueuedRecord::path_flags, 2);
    f.run(L::step_object_update_mode);
    EXPECT_EQ(f.calls_of(L::start_object_path).size(), 1u);
    EXPECT_EQ(f.object_byte(ObjectRecord::state), 9);
    EXPECT_EQ(f.queued_byte(QueuedRecord::path_flags), 1);
  }
}

// The view x is clamped to 0 to 255 before it is stored: -5 gives 0, and both 256 and 300 give
// 255. The category depends on the kind and is stored only while none is set, so kind 30, which
// gives 1 on a free slot, leaves an earlier 5 alone although the x is still replaced. Off screen
// neither value changes.
TYPED_TEST(UpdateStep, MovementSoundTakesTheViewXClampedAndTheFirstCategory) {
  using L = TypeParam;
  struct Case {
    bool on_screen;
    i16 view_x;
    u8 kind, category_before;
    u16 sound_x;
    u8 category;
  };
  const Case cases[] = {
      {true, -5, 38, 0, 0, 5},    {true, 255, 25, 0, 255, 3}, {true, 256, 6, 0, 255, 2},
      {true, 300, 30, 0, 255, 1}, {true, 40, 34, 0, 40, 4},   {true, 40, 24, 0, 40, 3},
      {true, 40, 32, 0, 40, 7},   {true, 40, 36, 0, 40, 2},   {true, 40, 7, 0, 40, 0},
      {true, 40, 30, 5, 40, 5},   {false, 40, 38, 0, 0x1234, 0},
  };
  for (const Case& k : cases) {
    UpdateStep<L> f;
    f.moving(100, 200);
    f.on_screen = k.on_screen;
    f.view_x = k.view_x;
    f.set_object_byte(ObjectRecord::kind, k.kind);
    // A value outside the clamped range, so an untouched x can't be mistaken for a stored one.
    f.put(L::move_sound_x, 0x1234);
    f.put(L::move_sound_category, k.category_before);
    f.run(L::step_object_update_mode);
    EXPECT_EQ(f.get(L::move_sound_x), k.sound_x) << k.view_x << " kind " << int(k.kind);
    EXPECT_EQ(f.get(L::move_sound_category), k.category) << int(k.kind);
    const auto test = f.calls_of(L::is_on_screen);
    ASSERT_EQ(test.size(), 1u);
    // The screen test takes the object's x in AX and its y in BX.
    EXPECT_EQ(test[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(test[0].ebx & 0xFFFF, 200u);
  }
}

TYPED_TEST(UpdateStep, UpdateHandlerIsChosenByTheEvenHandlerByte) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  this->moving(100, 200);
  // The byte is twice the entry number: 6 picks entry 3, at byte offset 12 of the table of
  // four-byte addresses.
  this->set_object_byte(ObjectField::update_handler, 6);
  this->set_object_byte(ObjectField::grade_flags, 0x11);
  // The two grade bytes and the values below differ from what the step must produce, so each
  // expectation proves a write and not a leftover.
  this->put(L::saved_grade_byte, 0x42);
  this->put(L::direction_hold_flag, 1);
  this->put(L::step_callback, 0);
  // These checks run inside the handler because the saved point, the callback and the cleared hold
  // flag must be in place before it is entered, not just by the end of the step.
  this->stub(F::handler(3), {.body = [](CpuState& c) {
               EXPECT_EQ(get(c, L::saved_object_point_x), 100);
               EXPECT_EQ(get(c, L::saved_object_point_y), 200);
               EXPECT_EQ(get(c, L::step_callback), L::check_step_mode1_object.address);
               EXPECT_EQ(get(c, L::direction_hold_flag), 0);
             }});
  this->run(L::step_object_update_mode);
  const auto calls = this->calls_of(F::handler(3));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ebx, 6u);
  EXPECT_EQ(calls[0].edi, F::queued);
  EXPECT_EQ(calls[0].ebp, F::object);
  EXPECT_EQ(calls[0].eax & 0xFFFF, 100u);
  EXPECT_EQ(this->object_byte(ObjectField::grade_flags), 0x42);
}

// After the handler, the step subtracts the saved point from the record's position and then stores
// the point as the position. DX receives the y difference and CX the OR of both, so CX is 0
// exactly when nothing moved. For the moved point that is -3 OR 2, or 0xFFFF, with DX = 2; for the
// written record it is 50 OR 60, or 62, with DX = 60.
TYPED_TEST(UpdateStep, HandlerPointBecomesThePositionAndDrivesTheAnimation) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    bool moves_point, writes_record;
    bool animated;
    u16 cx, dx;
  };
  const Case cases[] = {
      {"moved point", true, false, true, static_cast<u16>((100 - 103) | (200 - 198)), 200 - 198},
      {"no move", false, false, false, 0, 0},
      // The record's own change is undone by the point; the step animates.
      {"record written", false, true, true, static_cast<u16>((150 - 100) | (260 - 200)), 260 - 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdateStep<L> f;
    f.moving(100, 200);
    f.stub(F::handler(0), {.body = [&k](CpuState& c) {
             if (k.moves_point) {
               put(c, L::saved_object_point_x, 103);
               put(c, L::saved_object_point_y, 198);
             }
             if (k.writes_record) {
               recomp::wr16(c, F::object + ObjectRecord::x, 150);
               recomp::wr16(c, F::object + ObjectRecord::y, 260);
             }
           }});
    f.run(L::step_object_update_mode);
    EXPECT_EQ(f.word(F::object + ObjectRecord::x), k.moves_point ? 103 : 100);
    EXPECT_EQ(f.word(F::object + ObjectRecord::y), k.moves_point ? 198 : 200);
    // The cell update runs even without a move; only the animation depends on the difference.
    EXPECT_EQ(f.calls_of(L::update_object_coarse_cell).size(), 1u);
    const auto animation = f.calls_of(L::step_object_move_animation);
    ASSERT_EQ(animation.size(), k.animated ? 1u : 0u);
    if (k.animated) {
      EXPECT_EQ(animation[0].ecx & 0xFFFF, static_cast<u16>(k.cx));
      EXPECT_EQ(animation[0].edx & 0xFFFF, k.dx);
    }
  }
}

// The animation takes its differences in CX and DX, worked out before the cell update. With x
// going from 100 to 101 they are -1 and 0, and both must still be there after a callee that keeps
// nothing but EBP.
TYPED_TEST(UpdateStep, CoarseCellUpdateKeepsThePreviousPosition) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  this->moving(100, 200);
  this->stub(F::handler(0), {.body = [](CpuState& c) { put(c, L::saved_object_point_x, 101); }});
  // The cell update clobbers ECX and EDX; the step keeps them around it.
  this->stub(L::update_object_coarse_cell, {.body = {}, .kept = kept_registers::ebp});
  this->run(L::step_object_update_mode);
  const auto animation = this->calls_of(L::step_object_move_animation);
  ASSERT_EQ(animation.size(), 1u);
  EXPECT_EQ(animation[0].ecx & 0xFFFF, 0xFFFFu);  // -1 OR 0
  EXPECT_EQ(animation[0].edx & 0xFFFF, 0u);
}

TYPED_TEST(UpdateStep, BranchIsChosenByTheFireAndHoldFlags) {
  using L = TypeParam;
  // Fire with a pending attack delay: the finishing step follows.
  this->set_object_byte(ObjectRecord::flags103, 0x20);
  // Both bits are set here, 0x20 in flags103 and 0x10 in the side flags. The second machine below
  // sets only 0x10 and the third neither.
  this->set_object_byte(ObjectRecord::side_flags, 0x10);
  this->set_object_byte(ObjectField::attack_delay, 3);
  this->run(L::step_object_update_mode);
  EXPECT_EQ(this->queued_byte(QueuedRecord::alert_countdown), alert_ticks);
  EXPECT_EQ(this->object_byte(ObjectField::action_param), 4);
  EXPECT_EQ(this->calls().back(), L::start_new_action.address);

  // Hold during link play with another option: returns at once, no
  // finishing step even with no path.
  UpdateStep<L> hold;
  hold.set_object_byte(ObjectRecord::side_flags, 0x10);
  hold.put(L::link_session_flag, 1);
  hold.put(L::link_behaviour_option, 1);
  // Not zero, so that a countdown made before the early return would show.
  hold.set_queued_byte(QueuedRecord::hold_countdown, 5);
  hold.run(L::step_object_update_mode);
  EXPECT_EQ(hold.calls_of(L::start_new_action).size(), 0u);
  EXPECT_EQ(hold.queued_byte(QueuedRecord::hold_countdown), 5);
  EXPECT_EQ(hold.queued_byte(QueuedRecord::alert_countdown), 0);

  // Otherwise the target scan.
  UpdateStep<L> scan;
  scan.run(L::step_object_update_mode);
  EXPECT_EQ(scan.calls_of(L::find_target_in_direction).size(), 1u);
  // Unlike the hold case, the scan falls through to the finishing step, which starts a new action
  // because the path byte is 0.
  EXPECT_EQ(scan.calls().back(), L::start_new_action.address);
}

// A pointer of 0 or -1 must not be followed. The step reads its path byte from the fallback record
// and writes the result back there, while the state still goes to the object itself.
TEST(UpdateStepWin, AMissingQueuedRecordIsTheFallbackRecord) {
  using L = Win;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    UpdateStep<L> f;
    f.set_dword(UpdateFixture<L>::object + ObjectRecord::queued_record, pointer);
    f.set_byte(L::fallback_queued_record + QueuedRecord::path_flags, 2);
    f.run(L::step_object_update_mode);
    EXPECT_EQ(f.byte(L::fallback_queued_record + QueuedRecord::path_flags), 1);
    EXPECT_EQ(f.object_byte(ObjectRecord::state), 9);
  }
}

// The weapon is stood down when the decrement goes below 0, not when it reaches 0: a countdown of
// 1 ends at 0 quietly and the next tick stands down. 200 reads as negative and is treated as run
// out. The new action depends only on its flag, and comes after the stand-down when both apply.
TEST(UpdateStepDos, AlertCountdownStandsTheWeaponDownWhenItRunsOut) {
  struct Case {
    u8 countdown, after;
    bool stands_down;
    u8 new_action_flag;
  };
  const Case cases[] = {{2, 1, false, 0}, {1, 0, false, 1}, {0, 0, true, 0}, {200, 0, true, 1}};
  for (const Case& k : cases) {
    UpdateFixture<Dos> f;
    f.stub_all({Dos::stand_down_object_weapon, Dos::start_new_action});
    // The test enters at the countdown directly, so it has to supply the queued record in EDI
    // itself.
    f.t.c.edi = UpdateFixture<Dos>::queued;
    f.set_queued_byte(QueuedRecord::alert_countdown, k.countdown);
    f.put(Dos::start_new_action_flag, k.new_action_flag);
    f.run(Dos::count_down_alert_and_finish);
    EXPECT_EQ(f.queued_byte(QueuedRecord::alert_countdown), k.after) << int(k.countdown);
    std::vector<u32> expected;
    if (k.stands_down) expected.push_back(Dos::stand_down_object_weapon.address);
    if (k.new_action_flag) expected.push_back(Dos::start_new_action.address);
    EXPECT_EQ(f.calls(), expected) << int(k.countdown);
  }
}

// Addresses the routine tables list inside the contact bodies that nothing
// enters: they are left out of the function tables altogether.
bool registered(const std::span<const recomp::FunctionEntry> table, u32 address) {
  // Only an exact address counts; an address inside a listed routine is not a match.
  for (const recomp::FunctionEntry& e : table)
    if (e.address == address) return true;
  return false;
}

TEST(UpdateStepDos, AddressesNothingEntersAreNotRegistered) {
  for (const recomp::Routine r : {Dos::trample_and_scatter_inside_compare, Dos::trample_give_way_fragment,
                                  Dos::give_way_inside_cell_test})
    EXPECT_FALSE(registered(dos_function_table(), r.address)) << std::hex << r.address;
}

TEST(UpdateStepWin, EntriesInsideInstructionsStop) {
  for (const recomp::Routine r : {Win::update_step_inside_load, Win::hold_target_inside_compare}) {
    UpdateFixture<Win> f;
    // If the run doesn't stop with this text, the search returns npos and the test fails.
    EXPECT_NE(panic_message([&] { f.t.run(r.address); }).find("isn't translated"), std::string::npos);
  }
}

// The give-way body's fall-through label and the group load inside an
// instruction are never entered, so neither is registered.
TEST(UpdateStepWin, AddressesNothingEntersAreNotRegistered) {
  for (const recomp::Routine r : {Win::give_way_inside_side_test, Win::give_way_inside_group_load})
    EXPECT_FALSE(registered(windows_function_table(), r.address)) << std::hex << r.address;
}

}  // namespace
}  // namespace kolv
