// The playback director, its collectors' turns, the end of a replay and the
// marked-point table, over both releases.
#include <gtest/gtest.h>

#include "event_log_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs the director with the routines it calls replaced by stubs, so a test sees which of them
// ran, in what order and with which registers. The constructor sets up a quiet frame: the log is
// playing, nothing is engaged, the step and the timers are 0, each selection finds nothing, and
// neither the replay nor its end delay is over. A test then changes just the state or the stub
// answers it is about. Tests of a single routine first put the real one back over its stub.
template <class L>
class PlaybackDirector : public EventLogHarness<L> {
 protected:
  PlaybackDirector() {
    this->put(L::event_log_state, event_log_playing);
    this->put(L::game_end_flag, 0);
    this->put(L::engaged_unit_found, 0);
    this->put(L::director_step, 0);
    this->put(L::director_countdown, 0);
    this->put(L::director_structure_timer, 0);
    for (recomp::Routine r : selections()) selects(r, false);
    // The panel routine keeps EBP for the scroll that follows it.
    this->stub(L::select_info_panel_subject,
               {.body = {}, .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::edx)});
    // These stubs only note the select flag at the moment of the call. They write no game state,
    // so changes a test finds after them are not their doing.
    for (recomp::Routine r : {L::set_background_colour, L::log_event_code126,
                              L::cycle_director_collectors, L::empty_marked_point_table, L::update_side_state_1,
                              L::update_side_state_2})
      this->stub(r, {.body = [this](CpuState&) { select_flag_seen.push_back(this->get(L::director_select_flag)); },
                     .kept = kept_registers::none});
    // The fixed target of 1000 and 500 lets a test see what the director does to it once the
    // scroll routine has returned.
    this->stub(L::start_scroll_to_point, {.body =
                                              [this](CpuState&) {
                                                this->put(L::scroll_target_x, 1000);
                                                this->put(L::scroll_target_y, 500);
                                              },
                                          .kept = kept_registers::none});
    replay_ends(false);
    end_delay_ends(false);
  }
  // A selection routine has to be listed here to get its default answer, nothing found, from the
  // constructor.
  static std::vector<recomp::Routine> selections() {
    return {L::select_next_engaged_group, L::select_next_marked_structure_object,
            L::select_next_marked_terrain_object, L::select_next_mode_a_object, L::select_next_mode_b_object,
            L::select_object};
  }
  // A selection routine that selects (CF = 0) or finds nothing (CF = 1).
  void selects(recomp::Routine r, bool selected) {
    this->stub(r, {.body =
                       [this, selected](CpuState& c) {
                         // Noted on entry, so a test can tell whether the flag was raised before
                         // the selection was called.
                         select_flag_seen.push_back(this->get(L::director_select_flag));
                         c.cf = !selected;
                       },
                   .kept = kept_registers::none});
  }
  // Carry set means the end marker was reached; the director then moves the log state to
  // event_log_played.
  void replay_ends(bool ended) {
    this->stub(L::replay_due_log_entries, {.body = [ended](CpuState& c) { c.cf = ended; }, .kept = kept_registers::none});
  }
  // Carry set cuts the director's frame short: of the later work only the emptying of the
  // marked-point table remains.
  void end_delay_ends(bool ended) {
    this->stub(L::check_playback_end_delay,
               {.body = [ended](CpuState& c) { c.cf = ended; }, .kept = kept_registers::none});
  }
  // Runs one frame and returns the addresses of the routines called, in order. The call log and
  // the noted flags are dropped first, so calls(), calls_of() and select_flag_seen then speak of
  // this frame alone.
  std::vector<u32> frame() {
    this->t.forget_calls();
    select_flag_seen.clear();
    this->run(L::run_playback_director);
    return this->calls();
  }
  std::vector<u32> seq(std::initializer_list<recomp::Routine> routines) {
    std::vector<u32> out;
    for (recomp::Routine r : routines) out.push_back(r.address);
    return out;
  }
  // One entry for each call of a stub that notes the flag, in call order. The end-delay, replay,
  // panel and scroll stubs add none, so indexes here don't match those of calls().
  std::vector<u8> select_flag_seen;
};
TYPED_TEST_SUITE(PlaybackDirector, Releases);

TYPED_TEST(PlaybackDirector, OutsidePlaybackOnlyTheMarkedPointTableIsEmptied) {
  using L = TypeParam;
  for (u8 state : {event_log_off, event_log_recording}) {
    this->put(L::event_log_state, state);
    EXPECT_EQ(this->frame(), this->seq({L::empty_marked_point_table}));
  }
  // A playing log makes no difference once the game has ended: the flag alone gives the same short
  // frame.
  this->put(L::event_log_state, event_log_playing);
  this->put(L::game_end_flag, 1);
  EXPECT_EQ(this->frame(), this->seq({L::empty_marked_point_table}));
}

TYPED_TEST(PlaybackDirector, TheEndOfTheReplayStopsTheFrameAfterTheBackground) {
  using L = TypeParam;
  this->end_delay_ends(true);
  EXPECT_EQ(this->frame(), this->seq({L::set_background_colour, L::check_playback_end_delay,
                                      L::empty_marked_point_table}));
  // The background is the frame's first call. Only AL, BX and CL are compared; the upper parts of
  // the registers are left open.
  const StubCall background = this->t.calls()[0];
  EXPECT_EQ(background.eax & 0xFF, 0u);
  EXPECT_EQ(background.ebx & 0xFFFF, 0u);
  EXPECT_EQ(background.ecx & 0xFF, 0u);
}

TYPED_TEST(PlaybackDirector, AnEngagedUnitIsFollowedThroughItsGroup) {
  using L = TypeParam;
  this->put(L::engaged_unit_found, 1);
  this->put(L::first_engaged_unit, this->record(5));
  this->selects(L::select_next_engaged_group, true);
  this->replay_ends(true);
  EXPECT_EQ(this->frame(), this->seq({L::set_background_colour, L::check_playback_end_delay,
                                      L::select_next_engaged_group, L::replay_due_log_entries,
                                      L::empty_marked_point_table}));
  // The three entries are the background, the group selection and the emptying of the table. The
  // flag is up for the selection and down again by the time the table is emptied.
  EXPECT_EQ(this->select_flag_seen, (std::vector<u8>{0, 1, 0}));
  EXPECT_EQ(this->get(L::director_select_flag), 0);
  EXPECT_EQ(this->get(L::director_step), 1u);
  EXPECT_EQ(this->get(L::director_follow_flag), 1);
  // The collectors' turn, run alone in a later test, leaves 40. The 39 here fits the same start
  // with one count taken off in the frame that made the pick.
  EXPECT_EQ(this->get(L::director_countdown), 39u);
  EXPECT_EQ(this->get(L::followed_unit), this->record(5));
  EXPECT_EQ(this->get(L::follow_hold), 150u);
  EXPECT_EQ(this->get(L::event_log_state), event_log_played) << "the step found the end marker";

  // The engaged unit changes: held for as long as the hold lasts.
  this->put(L::first_engaged_unit, this->record(6));
  // The log state is event_log_played by now and the director still works in it. Two frames use up
  // a hold of 2 with unit 5 kept; the change to unit 6 comes in the third frame, which finds the
  // hold at 0.
  this->put(L::follow_hold, 2);
  this->frame();
  this->frame();
  EXPECT_EQ(this->get(L::follow_hold), 0u);
  EXPECT_EQ(this->get(L::followed_unit), this->record(5));
  EXPECT_TRUE(this->calls_of(L::select_next_engaged_group).empty());
  this->frame();
  EXPECT_EQ(this->calls_of(L::select_next_engaged_group).size(), 1u);
  EXPECT_EQ(this->get(L::followed_unit), this->record(6));
  EXPECT_EQ(this->get(L::follow_hold), 150u);
  // The same unit: nothing to change.
  this->put(L::follow_hold, 0);
  // The hold is over, so it is only the unchanged unit that keeps the selection from being called
  // again.
  this->frame();
  EXPECT_TRUE(this->calls_of(L::select_next_engaged_group).empty());
}

TYPED_TEST(PlaybackDirector, MarkedUnitsAreLookedForWhenNoGroupIsSelected) {
  using L = TypeParam;
  this->put(L::engaged_unit_found, 1);
  this->selects(L::select_next_marked_terrain_object, true);
  // The engaged group is tried first, then a marked structure, then a marked terrain object. The
  // terrain object is found, so no collectors' turn follows.
  EXPECT_EQ(this->frame(), this->seq({L::set_background_colour, L::check_playback_end_delay,
                                      L::select_next_engaged_group, L::select_next_marked_structure_object,
                                      L::select_next_marked_terrain_object, L::replay_due_log_entries,
                                      L::empty_marked_point_table}));
  EXPECT_EQ(this->get(L::director_step), 2u);
  EXPECT_EQ(this->get(L::director_countdown), 39u);
  // The replay stub answered with carry clear, so the log goes on playing.
  EXPECT_EQ(this->get(L::event_log_state), event_log_playing);
}

TYPED_TEST(PlaybackDirector, WithNothingEngagedTheDirectorPausesThenLooksAgain) {
  using L = TypeParam;
  // Step 3 with the countdown at 0 starts the pause: no selection is tried and the step goes back
  // to 0.
  this->put(L::director_step, 3);
  EXPECT_EQ(this->frame(), this->seq({L::set_background_colour, L::check_playback_end_delay,
                                      L::replay_due_log_entries, L::empty_marked_point_table}));
  EXPECT_EQ(this->get(L::director_countdown), 48u);
  EXPECT_EQ(this->get(L::director_step), 0u);

  // While the pause runs the DOS copy shows its waiting colour and goes
  // straight to the playback; the Windows copy looks for marked units.
  const std::vector<u32> calls = this->frame();
  // The DOS frame takes one off the 48 and the Windows frame two. The collectors' routine is a
  // stub that leaves the countdown alone, so neither count is its work.
  EXPECT_EQ(this->get(L::director_countdown), L::is_dos ? 47u : 46u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(calls, this->seq({L::set_background_colour, L::check_playback_end_delay, L::set_background_colour,
                                L::replay_due_log_entries, L::empty_marked_point_table}));
    // Call 0 is the background each frame begins with; the waiting colour is the second call, with
    // 60 in BH and CL and 0 in BL.
    const StubCall waiting = this->calls_of(L::set_background_colour)[1];
    EXPECT_EQ((waiting.ebx >> 8) & 0xFF, 60u);
    EXPECT_EQ(waiting.ebx & 0xFF, 0u);
    EXPECT_EQ(waiting.ecx & 0xFF, 60u);
  } else {
    EXPECT_EQ(calls, this->seq({L::set_background_colour, L::check_playback_end_delay,
                                L::select_next_marked_structure_object, L::select_next_marked_terrain_object,
                                L::cycle_director_collectors, L::replay_due_log_entries,
                                L::empty_marked_point_table}));
  }
}

TYPED_TEST(PlaybackDirector, ALoggedStructureIsShownAndReleasedWhenItsTimeIsUp) {
  using L = TypeParam;
  const u32 structure = this->structure(4);
  this->put(L::director_structure, structure);
  this->put(L::director_structure_timer, 200);
  // Set beforehand, so the 0 expected below has to be written during the frame.
  if constexpr (!L::is_dos) this->put(L::structure_select_byte, 1);
  // Both searches for marked objects come first and find nothing; then the structure gets the
  // panel and the scroll.
  EXPECT_EQ(this->frame(), this->seq({L::set_background_colour, L::check_playback_end_delay,
                                      L::select_next_marked_structure_object, L::select_next_marked_terrain_object,
                                      L::select_info_panel_subject, L::start_scroll_to_point,
                                      L::replay_due_log_entries, L::empty_marked_point_table}));
  EXPECT_EQ(this->calls_of(L::select_info_panel_subject)[0].ebp, structure);
  // The scroll takes the structure from the same EBP that went into the panel routine, which is
  // why the panel stub has to keep that register.
  EXPECT_EQ(this->calls_of(L::start_scroll_to_point)[0].ebp, structure);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->get(L::structure_select_byte), 0);
  }
  // The scroll stub left 1000 and 500; the director takes off 64 and 32, which gives 936 and 468.
  EXPECT_EQ(this->get(L::scroll_target_x), 936);
  EXPECT_EQ(this->get(L::scroll_target_y), 468);
  // The panel is held for 20 counts more than the structure's timer, read before this frame's
  // count: 200 + 20 here, 1 + 20 in the last frame below.
  EXPECT_EQ(this->get(L::panel_hold_timer), 220u);
  EXPECT_EQ(this->get(L::director_step), 4u);
  EXPECT_EQ(this->get(L::director_countdown), 39u);
  EXPECT_EQ(this->get(L::director_structure_timer), 199);

  // Its last frame: shown, then let go at once.
  this->put(L::director_step, 0);
  this->put(L::director_countdown, 0);
  this->put(L::director_structure_timer, 1);
  // The panel stub doesn't set the subject, so it is put by hand; the 0 expected below shows that
  // letting go of the structure clears it.
  this->put(L::info_panel_subject, structure);
  EXPECT_EQ(this->frame(), this->seq({L::set_background_colour, L::check_playback_end_delay,
                                      L::select_next_marked_structure_object, L::select_next_marked_terrain_object,
                                      L::select_info_panel_subject, L::start_scroll_to_point, L::log_event_code126,
                                      L::cycle_director_collectors, L::replay_due_log_entries,
                                      L::empty_marked_point_table}));
  EXPECT_EQ(this->get(L::info_panel_subject), 0u);
  EXPECT_EQ(this->get(L::director_step), 0u);
  EXPECT_EQ(this->get(L::director_structure_timer), 0);
  EXPECT_EQ(this->get(L::panel_hold_timer), 21u);
}

TYPED_TEST(PlaybackDirector, EmptyingTheMarkedPointTable) {
  using L = TypeParam;
  this->t.install(L::empty_marked_point_table.address, &empty_marked_point_table<L>);  // not the stub
  // The table is 128 entries of 8 bytes. Neither the fill nor the append pointer starts at its
  // expected value, so the routine has to write both.
  for (u32 k = 0; k < 128 * 8; ++k) this->set_byte(L::marked_point_table + k, 0xCC);
  this->put(L::marked_point_append, 0x1234);
  this->t.forget_calls();
  this->run(L::empty_marked_point_table);
  for (u32 k = 0; k < 128 * 8; ++k) ASSERT_EQ(this->byte(L::marked_point_table + k), 0) << k;
  EXPECT_EQ(this->get(L::marked_point_append), L::marked_point_table);
  // The registers it leaves behind are checked too: ECX at 0 and ESI just past the table's end.
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, L::marked_point_table + 128 * 8);
}

TYPED_TEST(PlaybackDirector, TheCollectorsTakeThreeModeATurnsThenThreeModeBTurns) {
  using L = TypeParam;
  this->t.install(L::cycle_director_collectors.address, &cycle_director_collectors<L>);  // not the stub
  this->selects(L::select_next_mode_a_object, true);
  this->selects(L::select_next_mode_b_object, true);
  // Leftover values of phase and count, from which the first turn must still be mode A's.
  this->put(L::cycle_phase, 3);
  this->put(L::cycle_count, 9);
  std::vector<u32> picks;
  std::vector<u32> steps;
  for (int turn = 0; turn < 9; ++turn) {
    // A successful pick sets the countdown to 40 and the routine does nothing while it runs, so it
    // is cleared before each turn.
    this->put(L::director_countdown, 0);
    this->t.forget_calls();
    this->run(L::cycle_director_collectors);
    // A turn with two calls would add two picks and lengthen the list, so the comparison below
    // also holds each turn to one call at most.
    for (u32 a : this->calls()) picks.push_back(a == L::select_next_mode_a_object.address ? 'A' : 'B');
    if (this->calls().empty()) picks.push_back('-');
    steps.push_back(this->get(L::director_step));
  }
  // After three turns of each mode comes an empty one, which leaves the step at 7; the eighth turn
  // begins mode A again.
  EXPECT_EQ(picks, (std::vector<u32>{'A', 'A', 'A', 'B', 'B', 'B', '-', 'A', 'A'}));
  EXPECT_EQ(steps, (std::vector<u32>{6, 6, 6, 7, 7, 7, 7, 6, 6}));
  EXPECT_EQ(this->get(L::director_countdown), 40u);
  EXPECT_EQ(this->get(L::director_follow_flag), 0);

  // Nothing to select: the step is still set, the countdown is not.
  this->selects(L::select_next_mode_a_object, false);
  this->put(L::director_countdown, 0);
  this->put(L::director_step, 0);
  this->put(L::director_follow_flag, 1);
  this->run(L::cycle_director_collectors);
  EXPECT_EQ(this->get(L::director_step), 6u);
  EXPECT_EQ(this->get(L::director_follow_flag), 0);
  EXPECT_EQ(this->get(L::director_countdown), 0u);

  // While the countdown runs nothing happens.
  this->put(L::director_countdown, 5);
  this->t.forget_calls();
  this->run(L::cycle_director_collectors);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(PlaybackDirector, TheReplayEndsForOneSideWhenItsTimeHasCome) {
  using L = TypeParam;
  this->t.install(L::check_playback_end_delay.address, &check_playback_end_delay<L>);  // not the stub
  // Unlike the constructor's stubs for these two routines, these return with carry set.
  for (recomp::Routine r : {L::update_side_state_1, L::update_side_state_2})
    this->stub(r, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::none});
  // One second short of the end time: carry stays clear, nothing is drawn and neither side's
  // routine is called.
  this->put(L::play_time_seconds, 99);
  this->put(L::playback_end_time, 100);
  this->put(L::region_scan_enable, 0);
  this->t.forget_calls();
  this->run(L::check_playback_end_delay);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_TRUE(this->calls().empty());

  // Reaching the end time is enough; it need not be passed.
  this->put(L::play_time_seconds, 100);
  if constexpr (L::is_dos) {
    // Draw 2 leads to side 1's routine, which gets 1 in EAX, and draw 7 to side 2's, which gets 0.
    this->script_random({2, 7});
    for (u32 side : {1u, 2u}) {
      this->t.forget_calls();
      this->run(L::check_playback_end_delay);
      EXPECT_TRUE(this->t.c.cf);
      const recomp::Routine r = side == 1 ? L::update_side_state_1 : L::update_side_state_2;
      ASSERT_EQ(this->calls(), this->seq({L::random_next, r}));
      EXPECT_EQ(this->calls_of(r)[0].eax, side == 1 ? 1u : 0u);
    }
  } else {
    // Draws of 1..100: 49 or less picks side 2's routine, 50 or more side 1's,
    // and never one side three times in a row.
    std::deque<u16> draws = {10, 10, 10, 50, 50, 50, 99};
    // Each run takes one draw, so the deque needs as many entries as the loop has turns; front()
    // on an empty deque is undefined. It is captured by reference, so the stub may be called only
    // while this block is running.
    this->stub(L::random_between, {.body =
                                       [&draws](CpuState& c) {
                                         c.eax = draws.front();
                                         draws.pop_front();
                                       },
                                   .kept = kept_registers::all & ~kept_registers::eax});
    this->put(L::side_pick_run_1, 0);
    this->put(L::side_pick_run_2, 0);
    std::vector<int> sides;
    for (int i = 0; i < 7; ++i) {
      this->t.forget_calls();
      this->run(L::check_playback_end_delay);
      const StubCall draw = this->calls_of(L::random_between).at(0);
      EXPECT_EQ(draw.ebx, 1u);
      EXPECT_EQ(draw.ecx, 100u);
      const auto one = this->calls_of(L::update_side_state_1);
      const auto two = this->calls_of(L::update_side_state_2);
      ASSERT_EQ(one.size() + two.size(), 1u);
      sides.push_back(one.empty() ? 2 : 1);
      if (!one.empty()) {
        EXPECT_EQ(one[0].eax, 1u);
      }
      if (!two.empty()) {
        EXPECT_EQ(two[0].eax, 0u);
      }
    }
    // The third 10 would make side 2 three in a row, so side 1 is taken. That forced pick counts
    // towards side 1's run: the first 50 makes it two, and the second 50 is turned to side 2. The
    // last 50 and the 99 then pick side 1 as drawn.
    EXPECT_EQ(sides, (std::vector<int>{2, 2, 1, 1, 2, 1, 1}));
  }
  // It was put to 0 before the first run and the stubs don't write it, so the 1 comes from the
  // check itself.
  EXPECT_EQ(this->get(L::region_scan_enable), 1);
}

using PlaybackDirectorDosOnly = PlaybackDirector<Dos>;

// Enters at the pending-group step itself, so the background and the end-delay check are not among
// the calls.
TEST_F(PlaybackDirectorDosOnly, ThePendingGroupStepSelectsTheFirstMemberOnce) {
  const u32 g = group(12);
  set_byte(g + GroupRecord::member_count, 2);
  set_byte(g + GroupRecord::first_member, 4);
  put(Dos::pending_group, g);
  t.forget_calls();
  run(Dos::run_playback_director_pending_group);
  EXPECT_EQ(calls(), seq({Dos::select_object, Dos::replay_due_log_entries, Dos::empty_marked_point_table}));
  // select_object gets the member's index plus one: first member 4 is passed as 5.
  EXPECT_EQ(calls_of(Dos::select_object)[0].eax & 0xFFFF, 5u);
  EXPECT_EQ(select_flag_seen[0], 1);
  EXPECT_EQ(get(Dos::pending_group), 0u);
  // The select_object stub still gives its default answer, nothing found. The step and the
  // countdown are set all the same, so they don't depend on its carry.
  EXPECT_EQ(get(Dos::director_step), 5u);
  EXPECT_EQ(get(Dos::director_countdown), 39u);

  // Shown already, or no group with members: the collectors' turn.
  for (int k = 0; k < 3; ++k) {
    // Turn 0 has step 5 set already, turn 1 has no pending group, and turn 2 has a member count
    // with its top bit set, which is taken as no members. The group is put back each time because
    // showing it clears pending_group.
    put(Dos::director_step, k == 0 ? 5 : 0);
    put(Dos::pending_group, k == 1 ? 0u : g);
    set_byte(g + GroupRecord::member_count, k == 2 ? 0x80 : 2);
    put(Dos::director_countdown, 0);
    t.forget_calls();
    run(Dos::run_playback_director_pending_group);
    EXPECT_EQ(calls(), seq({Dos::cycle_director_collectors, Dos::replay_due_log_entries,
                            Dos::empty_marked_point_table}))
        << k;
  }
}

}  // namespace
}  // namespace kolv
