// The DOS session's level end and its short entry: the way on to the next
// level, the same level or the front end, with the presentations between.
#include "level_loading/level_data.h"
#include "menus_end_world.h"

namespace kolv::testing {
namespace {

using dos_session::menus_end::level_end;
using dos_session::menus_end::level_end_short;
using recomp::testing::initial_stack_pointer;

// The sides: the local side is 2, so a level stopped by side record 3 is
// the local side's own ending.
constexpr u8 local_side = 2, local_end = 3, other_end = 1;

// Tests with a table of cases build a new world for each case, so that no counter, flag or
// recorded call leaks into the next one. prepare is static and takes the world as a parameter so
// that those worlds and the fixture itself start from the same values.
class DosBodyMenusEndLevelEnd : public DosBodyMenusEndWorld {
 protected:
  DosBodyMenusEndLevelEnd() { prepare(*this); }
  static void prepare(DosBodyMenusEndWorld& w) {
    recomp::put(w.t.c, D::local_player_side, local_side);
    // The three flags start at 1 so that clearing them can be seen.
    recomp::put(w.t.c, D::session_active, 1);
    recomp::put(w.t.c, D::screen_update_enabled, 1);
    recomp::put(w.t.c, D::screen_switch_flag, 1);
    // 0xEEEE marks an exit code that was never written. Paths that set no code are recognised by
    // finding it unchanged.
    recomp::put(w.t.c, D::session_exit_code, 0xEEEE);
  }
  static void set_world_type(DosBodyMenusEndWorld& w, u8 level, u8 type) {
    // The level number indexes the table directly, without subtracting one, so level 6 uses the
    // record at 6 * LevelRecord::size.
    recomp::wr8(w.t.c, D::level_table + level * LevelRecord::size + LevelRecord::world_type, type);
  }
  // The presentations, as {EAX, EBX, ECX}.
  static std::vector<std::array<u32, 3>> presentations(const DosBodyMenusEndWorld& w) {
    std::vector<std::array<u32, 3>> out;
    for (const StubCall& call : w.t.calls())
      if (call.address == D::play_intro_sequence.address) out.push_back({call.eax, call.ebx, call.ecx});
    return out;
  }
};

TEST_F(DosBodyMenusEndLevelEnd, StopsTheSoundAndSettlesTheDisplayBeforeAnything) {
  // With the link already up at entry the routine goes to link_end_screen, which is the sixth call
  // expected below.
  put(D::link_play_flag, 1);
  stub(D::fade_music_sequence_dos);
  stub(D::stop_all_sound_effects_dos);
  // CX is 0x42 at entry and is overwritten with 3 for the frame wait, so finding 0x42 in the
  // following driver call shows that it was saved and restored. The upper half is noise that the
  // masks below remove.
  t.c.ecx = 0x99990042;
  EXPECT_EQ(level_end(t.c), recomp::body_leave);
  const std::vector<u32> called = t.called_addresses();
  // This has to be an ASSERT: with fewer calls, begin() + 6 would run past the end of the vector.
  ASSERT_GE(called.size(), 6u);
  EXPECT_EQ(std::vector<u32>(called.begin(), called.begin() + 6),
            (std::vector<u32>{D::fade_music_sequence_dos.address, D::stop_all_sound_effects_dos.address,
                              D::wait_display_frames.address, menus_end_driver(slot::pointer_background),
                              D::apply_default_list.address, D::link_end_screen.address}));
  const StubCall& fade = t.calls()[0];
  EXPECT_EQ(fade.eax, 0u);
  EXPECT_EQ(fade.edx, 2u);
  EXPECT_EQ(t.calls()[2].ecx & 0xFFFF, 3u);
  EXPECT_EQ(t.calls()[3].ecx & 0xFFFF, 0x42u) << "CX comes back from the stack";
  EXPECT_EQ(get(D::session_active), 0);
  EXPECT_EQ(get(D::screen_update_enabled), 0);
  EXPECT_EQ(get(D::screen_switch_flag), 0);
}

TEST_F(DosBodyMenusEndLevelEnd, InLinkPlayTheResultScreenLeadsToTheSecondRestartEntry) {
  struct Case {
    u8 local_number;
    u16 number_word;
    u8 quit_flag;
  };
  // The quit flag comes up in the second case alone, where the low byte of the word, 2, differs
  // from the local number 1 and the high byte equals it. In the other two cases the low byte
  // matches the local number.
  for (const Case& k : {Case{1, 0x0201, 0}, Case{1, 0x0102, 1}, Case{2, 0x0002, 0}}) {
    DosBodyMenusEndWorld w;
    prepare(w);
    recomp::put(w.t.c, D::link_play_flag, 1);
    recomp::put(w.t.c, D::local_player_number_byte, k.local_number);
    recomp::put(w.t.c, D::player_number_word, k.number_word);
    EXPECT_EQ(level_end(w.t.c), recomp::body_leave);
    EXPECT_EQ(w.jumps(), std::vector<u32>{D::session_restart_second.address});
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), 44u);
    EXPECT_EQ(recomp::get(w.t.c, D::link_quit_flag), k.quit_flag);
    // Set in all three cases, whatever the quit flag says.
    EXPECT_EQ(recomp::get(w.t.c, D::peer_quit_seen), 1);
    EXPECT_EQ(w.count(D::play_intro_sequence), 0u);
  }
}

TEST_F(DosBodyMenusEndLevelEnd, TheLocalSidesEndingPresentsItsTimeAndReplaysTheLevelWhileTheCampaignGoesOn) {
  struct Case {
    bool result_carry;
    u8 direct_start;
    u8 campaign;
    u32 code;  // 0: on to the level start
    u32 jump;
  };
  // The level start is reached just when the campaign is on, the result screen returns without
  // carry and the start wasn't direct. A carry gives 46 even in a campaign, as does the lack of a
  // campaign, while a direct start gives 48.
  const Case cases[] = {
      {false, 0, 1, 0, D::start_game_from_front_end.address},
      {true, 0, 1, 46, D::session_restart_point.address},
      {false, 1, 1, 48, D::session_restart_point.address},
      {false, 0, 0, 46, D::session_restart_point.address},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.result_carry << int{k.direct_start} << int{k.campaign});
    DosBodyMenusEndWorld w;
    prepare(w);
    recomp::put(w.t.c, D::end_side_number, local_end);
    recomp::put(w.t.c, D::current_level, 6);
    set_world_type(w, 6, 2);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The same number must reach both stored
    // copies, the splitting routine and EDX of the presentation.
    recomp::put(w.t.c, D::level_time, 3725);
    // Starts at 3 and must end at 0. The presentation below is requested with 0 in ECX, and its
    // EBX of 2 matches the world type given to level 6.
    recomp::put(w.t.c, D::end_sequence_counter_a, 3);
    recomp::put(w.t.c, D::direct_start_flag, k.direct_start);
    recomp::put(w.t.c, D::campaign_flag, k.campaign);
    w.answer_carry(D::end_screen_b, k.result_carry);
    EXPECT_EQ(level_end(w.t.c), recomp::body_leave);
    EXPECT_EQ(w.jumps(), std::vector<u32>{k.jump});
    // A code of 0 in the table stands for no code written, so the marker from prepare must still
    // be there.
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), k.code ? k.code : 0xEEEEu);
    EXPECT_EQ(recomp::get(w.t.c, D::current_level), 6) << "the same level again";
    EXPECT_EQ(recomp::get(w.t.c, D::end_sequence_counter_a), 0u);
    EXPECT_EQ(recomp::get(w.t.c, D::last_level_result_time), 3725u);
    EXPECT_EQ(recomp::get(w.t.c, D::level_end_time_copy), 3725u);
    EXPECT_EQ(w.calls_of(D::split_seconds_hms).at(0).ecx, 3725u);
    EXPECT_EQ(w.calls_of(D::fade_out_to_black).at(0).eax, 0x300u);
    ASSERT_EQ(presentations(w), (std::vector<std::array<u32, 3>>{{0, 2, 0}}));
    EXPECT_EQ(w.calls_of(D::play_intro_sequence).at(0).edx, 3725u);
    // The local side's ending asks for music 4, another side's ending for music 3.
    EXPECT_EQ(w.calls_of(D::start_level_music).at(0).eax, 4u);
    const std::vector<u32> called = w.routines_called();
    // The music is started and stopped again before the result screen appears. The list of called
    // routines ends with the jump target.
    EXPECT_EQ(std::vector<u32>(called.end() - 4, called.end()),
              (std::vector<u32>{D::start_level_music.address, D::stop_music.address, D::end_screen_b.address, k.jump}));
  }
}

TEST_F(DosBodyMenusEndLevelEnd, ALinkGameEndedByTheLocalSideAfterThePresentationShowsThePictureAndExitsWith45) {
  put(D::end_side_number, local_end);
  // The presentation finds the link up.
  stub(D::play_intro_sequence, {.body = [](CpuState& c) { recomp::put(c, D::link_play_flag, 1); }});
  EXPECT_EQ(level_end(t.c), recomp::body_leave);
  const std::vector<u32> called = routines_called();
  EXPECT_EQ(std::vector<u32>(called.end() - 4, called.end()),
            (std::vector<u32>{D::play_intro_sequence.address, D::end_screen_b.address, D::show_picture_screen.address,
                              D::session_restart_second.address}));
  EXPECT_EQ(get(D::session_exit_code), 45u);
}

TEST_F(DosBodyMenusEndLevelEnd, AnotherSidesEndingPresentsTheLevelChangeByWhetherTheWorldTypeGoesOn) {
  struct Case {
    u8 next_type;
    std::vector<std::array<u32, 3>> shown;
  };
  // Level 6 of world type 2 ended; the counter goes from 1 to 2 at the level
  // change, the next level's sequence is (7 - 1) AND 3 = 2.
  const Case cases[] = {
      {2, {{2, 2, 1}, {2, 2, 2}}},  // the same world type goes on
      {4, {{0, 2, 3}, {1, 2, 3}}},  // another world type
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.next_type});
    DosBodyMenusEndWorld w;
    prepare(w);
    recomp::put(w.t.c, D::end_side_number, other_end);
    recomp::put(w.t.c, D::current_level, 6);
    set_world_type(w, 6, 2);
    set_world_type(w, 7, k.next_type);
    recomp::put(w.t.c, D::end_sequence_counter_b, 1);
    recomp::put(w.t.c, D::levels_won_counter, 4);
    recomp::put(w.t.c, D::campaign_flag, 1);
    // A leftover time of 5 must be replaced by 0xFFFFFFFF, whereas the local side's ending stores
    // the real time in this variable.
    recomp::put(w.t.c, D::last_level_result_time, 5);
    EXPECT_EQ(level_end(w.t.c), recomp::body_leave);
    EXPECT_EQ(presentations(w), k.shown);
    EXPECT_EQ(w.jumps(), std::vector<u32>{D::start_game_from_front_end.address});
    EXPECT_EQ(recomp::get(w.t.c, D::current_level), 7);
    EXPECT_EQ(recomp::get(w.t.c, D::levels_won_counter), 5);
    EXPECT_EQ(recomp::get(w.t.c, D::end_sequence_counter_b), 2u);
    EXPECT_EQ(recomp::get(w.t.c, D::ended_world_type), 2);
    EXPECT_EQ(recomp::get(w.t.c, D::last_level_result_time), 0xFFFFFFFFu);
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), 0xEEEEu);
    EXPECT_EQ(w.calls_of(D::start_level_music).at(0).eax, 3u);
    EXPECT_EQ(w.count(D::end_screen_a), 1u);
    // One fade for each of the two presentations.
    EXPECT_EQ(w.count(D::fade_out_to_black), 2u);
  }
}

TEST_F(DosBodyMenusEndLevelEnd, AnotherSidesEndingReturnsToTheFrontEndWithoutACampaignOrOnADirectStart) {
  struct Case {
    u8 link;
    u8 direct_start;
    u8 campaign;
    u8 won;
    u32 code;
    u32 jump;
    u8 won_after;
  };
  // A raised link wins over the campaign and leads to the second restart entry with 49. The count
  // of 255 must stay as it is and not wrap to 0 in its byte.
  const Case cases[] = {
      {0, 1, 1, 4, 48, D::session_restart_point.address, 5},
      {0, 0, 0, 255, 48, D::session_restart_point.address, 255},
      {1, 0, 1, 4, 49, D::session_restart_second.address, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.link} << int{k.direct_start} << int{k.campaign});
    DosBodyMenusEndWorld w;
    prepare(w);
    recomp::put(w.t.c, D::end_side_number, other_end);
    recomp::put(w.t.c, D::current_level, 6);
    recomp::put(w.t.c, D::direct_start_flag, k.direct_start);
    recomp::put(w.t.c, D::campaign_flag, k.campaign);
    recomp::put(w.t.c, D::levels_won_counter, k.won);
    // In link play the link comes up during the result screen.
    w.stub(D::end_screen_a, {.body = [link = k.link](CpuState& c) { recomp::put(c, D::link_play_flag, link); }});
    EXPECT_EQ(level_end(w.t.c), recomp::body_leave);
    EXPECT_EQ(w.jumps(), std::vector<u32>{k.jump});
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), k.code);
    // The level number stays at 6 although the win is counted, so counting and moving on are
    // separate steps and the second one is skipped here.
    EXPECT_EQ(recomp::get(w.t.c, D::current_level), 6);
    EXPECT_EQ(recomp::get(w.t.c, D::levels_won_counter), k.won_after);
    EXPECT_EQ(presentations(w).size(), 1u) << "only the level change's presentation";
  }
}

TEST_F(DosBodyMenusEndLevelEnd, TheLastLevelEndsWithTheTwoFinalPresentationsAndNoLevel21) {
  put(D::end_side_number, other_end);
  // Level 20 is tested for before the level change. The run therefore ends with 47 even though the
  // campaign is on, and neither the level number nor the count of wins moves.
  put(D::current_level, 20);
  put(D::campaign_flag, 1);
  put(D::levels_won_counter, 9);
  EXPECT_EQ(level_end(t.c), recomp::body_leave);
  EXPECT_EQ(presentations(*this), (std::vector<std::array<u32, 3>>{{1, 2, 3}, {3, 3, 3}}));
  EXPECT_EQ(jumps(), std::vector<u32>{D::session_restart_point.address});
  EXPECT_EQ(get(D::session_exit_code), 47u);
  EXPECT_EQ(get(D::current_level), 20);
  EXPECT_EQ(get(D::levels_won_counter), 9) << "no level change is counted";
}

TEST_F(DosBodyMenusEndLevelEnd, ADemoRunSkipsTheResultScreensForOneRandomPresentation) {
  // Both endings must behave alike in a demo run: the demo flag takes precedence over the side
  // that ended the level and over the campaign, which would otherwise lead on to a level start.
  for (const u8 end : {local_end, other_end}) {
    SCOPED_TRACE(int{end});
    DosBodyMenusEndWorld w;
    prepare(w);
    recomp::put(w.t.c, D::end_side_number, end);
    recomp::put(w.t.c, D::demo_run_flag, 1);
    recomp::put(w.t.c, D::campaign_flag, 1);
    recomp::put(w.t.c, D::current_level, 3);
    // Both answers are larger than what is finally shown, so they must be reduced: 7 equals the
    // low three bits of 0x1F, and 2 equals the low two bits of 0xABCE.
    w.range_result = 0x1F;
    w.random_result = 0xABCE;
    EXPECT_EQ(level_end(w.t.c), recomp::body_leave);
    const StubCall range = w.calls_of(D::random_in_range).at(0);
    // The range is requested with the bounds 0 in EBX and 4 in ECX.
    EXPECT_EQ(range.ebx, 0u);
    EXPECT_EQ(range.ecx, 4u);
    EXPECT_EQ(presentations(w).back(), (std::array<u32, 3>{2, 7, 2}));
    EXPECT_EQ(w.jumps(), std::vector<u32>{D::session_restart_point.address});
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), 0xEEEEu) << "the exit code is not changed";
    EXPECT_EQ(recomp::get(w.t.c, D::current_level), 3);
    for (recomp::Routine r : {D::end_screen_a, D::end_screen_b, D::start_level_music, D::stop_music})
      EXPECT_EQ(w.count(r), 0u);
    EXPECT_EQ(w.count(D::demo_end_screen), 1u);
  }
}

TEST_F(DosBodyMenusEndLevelEnd, TheShortEntryGoesOnWithoutPresentations) {
  struct Case {
    u8 end;
    u8 campaign;
    u32 code;  // 0: on to the level start
    u8 level_after;
    u32 result_screens;
  };
  // Without a campaign the codes are 50 and 51, against 46 and 48 at the full level end. The
  // result screen is shown just for another side's ending, and the level advances from 6 to 7 just
  // when that ending happens in a campaign.
  const Case cases[] = {
      {local_end, 0, 50, 6, 0},
      {local_end, 1, 0, 6, 0},
      {other_end, 0, 51, 6, 1},
      {other_end, 1, 0, 7, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.end} << int{k.campaign});
    DosBodyMenusEndWorld w;
    prepare(w);
    recomp::put(w.t.c, D::end_side_number, k.end);
    recomp::put(w.t.c, D::campaign_flag, k.campaign);
    recomp::put(w.t.c, D::current_level, 6);
    // A non-zero EAX at entry shows that the 0 passed to the music stop is set by the routine
    // itself.
    w.t.c.eax = 0x12345678;
    EXPECT_EQ(level_end_short(w.t.c), recomp::body_leave);
    EXPECT_EQ(w.calls_of(D::stop_music_sequence_dos).at(0).eax, 0u);
    EXPECT_EQ(w.jumps(), std::vector<u32>{k.code ? D::session_restart_point.address
                                                 : D::start_game_from_front_end.address});
    EXPECT_EQ(recomp::get(w.t.c, D::session_exit_code), k.code ? k.code : 0xEEEEu);
    EXPECT_EQ(recomp::get(w.t.c, D::current_level), k.level_after);
    EXPECT_EQ(w.count(D::end_screen_a), k.result_screens);
    EXPECT_EQ(w.count(D::play_intro_sequence), 0u);
    // This is a difference from level_end, which clears the flag.
    EXPECT_EQ(recomp::get(w.t.c, D::session_active), 1) << "the short entry leaves the session flag alone";
  }
}

// The other tests call the bodies directly; here they are entered by guest address, which checks
// that both are registered there.
TEST_F(DosBodyMenusEndLevelEnd, BothEntriesAreJumpedToThroughTheFunctionTable) {
  for (recomp::Routine entry : {D::level_end_point, D::level_end_short_entry}) {
    SCOPED_TRACE(::testing::Message() << std::hex << entry.address);
    DosBodyMenusEndWorld w;
    prepare(w);
    // With the local side's ending and no campaign, both entries leave for the same restart point,
    // so one expectation serves for the two.
    recomp::put(w.t.c, D::end_side_number, local_end);
    recomp::enter_guest_function(w.t.c, entry.address);
    EXPECT_EQ(w.jumps(), std::vector<u32>{D::session_restart_point.address});
    // After the jump has left the body, no activation may remain linked in the CPU state.
    EXPECT_EQ(w.t.c.body_activations, nullptr);
  }
}

}  // namespace
}  // namespace kolv::testing
