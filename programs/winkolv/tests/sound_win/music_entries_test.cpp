// The music entry points: the path of the selected file, the section
// postings, the volume steps and the hand-over of a posted section.
#include "sound_win/music_device.h"

#include "sound_win_fixture.h"

namespace kolv::testing {
namespace {

// Every routine the entry points call is stubbed, so the tests see which calls were made, in what
// order and with which arguments, while nothing is really played.
class WinMusicEntries : public SoundWinMachine {
 protected:
  WinMusicEntries() {
    stub(Win::build_third_category_path, [](CpuState& c) { c.eax = 0; });
    stub(Win::append_file_name_to_path);
    stub(Win::play_midi_file, [this](CpuState& c) { c.eax = play_result; });
    stub(Win::stop_midi_playback);
    stub(Win::unload_midi_file);
    stub(Win::set_midi_volume);
  }
  // The stub captures this and reads the field when it runs, so a new value takes effect from the
  // next call on.
  u32 play_result = 0;
};

// The selection is the second argument; the first, 0x11111111, leaves no trace. Each result of the
// play call, failure included, must come back unchanged, and the play call gets 1 as its second
// argument although the caller passes 0.
TEST_F(WinMusicEntries, TheSelectedFileStartsFromTheMusicFolderAndAlwaysRepeats) {
  call(Win::select_music_file_win, {0x11111111, 0x00450000});
  EXPECT_EQ(get(Win::selected_music_file), 0x00450000u);
  for (const u32 result : {0u, 4u, music_restart_failed}) {
    t.forget_calls();
    play_result = result;
    EXPECT_EQ(call(Win::play_selected_music_win, {0}), result);
    ASSERT_EQ(t.called_addresses(), (std::vector<u32>{Win::build_third_category_path.address,
                                                      Win::append_file_name_to_path.address,
                                                      Win::play_midi_file.address}));
    EXPECT_EQ(t.calls()[1].arguments[0], 0x00450000u);
    EXPECT_EQ(t.calls()[2].arguments[0], Win::music_path);
    EXPECT_EQ(t.calls()[2].arguments[1], 1u);
  }
}

// Posting for later writes only the pending section, while applying at once clears it, sets the
// target and resets the chase. With {5, 1}, pending goes from 9 to 0, the target from 3 to 5 and
// chase started from 1 to 0.
TEST_F(WinMusicEntries, SectionPostings) {
  struct Case {
    u32 section, now;
    u32 pending, target, chase_started;
  };
  // Before each case: 9 posted, target 3, chase started.
  const Case cases[] = {
      {static_cast<u32>(-1), 0, 0, 3, 1},  // -1 clears the posting
      {7, 0, 7, 3, 1},                     // posted for the next branch point
      {5, 1, 0, 5, 0},                     // applied at once
      {static_cast<u32>(-1), 1, 0, 0, 0},  // at once: no move
      {0, 0, 0, 3, 1},
  };
  for (const Case& k : cases) {
    // Nonzero start values, set again for each case, tell a field that was cleared from one that
    // was left alone.
    put(Win::pending_music_section, 9);
    put(Win::section_target, 3);
    put(Win::section_chase_started, 1);
    call(Win::select_music_section_win, {0x12345678, k.section, k.now});
    EXPECT_EQ(get(Win::pending_music_section), k.pending) << k.section << " " << k.now;
    EXPECT_EQ(get(Win::section_target), k.target) << k.section << " " << k.now;
    EXPECT_EQ(get(Win::section_chase_started), k.chase_started) << k.section << " " << k.now;
  }
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(WinMusicEntries, TheVolumeGoesInSixteenStepsOnlyWhileTheMusicIsOn) {
  struct Case {
    u32 level, volume, stored;
  };
  // The volume is the level's bits 3-6 as the top four bits over 0xFFF: level 8 is step 1, so
  // 0x1FFF. Level 0x1F8 is cut to 0x78, which is step 15 and gives 0xFFFF.
  const Case cases[] = {{7, 0x0FFF, 0x107}, {8, 0x1FFF, 0x108}, {127, 0xFFFF, 0x17F}, {0, 0x0FFF, 0x100},
                        {0x1F8, 0xFFFF, 0x178}};  // above 127: cut to bits 0-6 and 3-6
  for (const Case& k : cases) {
    t.forget_calls();
    // Bit 0x100 is the music switch and must survive; the old level 55 below it is replaced, so
    // level 7 stores 0x107.
    put(Win::audio_settings, 0x100 | 55);
    call(Win::set_music_volume_win, {k.level});
    ASSERT_EQ(t.called_addresses(), std::vector<u32>{Win::set_midi_volume.address}) << k.level;
    EXPECT_EQ(t.calls()[0].arguments[0], k.volume) << k.level;
    EXPECT_EQ(get(Win::audio_settings), k.stored) << k.level;
  }
  t.forget_calls();
  // With the switch bit clear the new level is neither sent nor stored, so 55 stays.
  put(Win::audio_settings, 55);
  call(Win::set_music_volume_win, {127});
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(get(Win::audio_settings), 55u);
}

TEST_F(WinMusicEntries, StoppingStopsThenUnloadsAndTheUnloadReturnsToTheCaller) {
  call(Win::stop_music_win, {2});
  ASSERT_EQ(t.called_addresses(),
            (std::vector<u32>{Win::stop_midi_playback.address, Win::unload_midi_file.address}));
  // stop_music_win passes its argument on to the stop-and-unload routine,
  // whose jump into the unload returns there.
  EXPECT_EQ(t.calls()[1].return_address, recomp::return_point(Win::stop_music_win, 1));
  t.forget_calls();
  // Called directly, the same jump makes the unload return to the test's own sentinel address.
  call(Win::stop_and_unload_music);
  ASSERT_EQ(t.calls().size(), 2u);
  EXPECT_EQ(t.calls()[1].return_address, recomp::testing::sentinel_return_address);
}

// Taking returns the posting and sets it to 0, so a second take yields 0, the same answer as when
// nothing was posted.
TEST_F(WinMusicEntries, APostedSectionIsTakenOnce) {
  EXPECT_EQ(call(Win::take_pending_music_section), 0u);
  EXPECT_EQ(get(Win::pending_music_section), 0u);
  call(Win::select_music_section_win, {0, 4, 0});
  EXPECT_EQ(call(Win::take_pending_music_section), 4u);
  EXPECT_EQ(call(Win::take_pending_music_section), 0u);
}

}  // namespace
}  // namespace kolv::testing
