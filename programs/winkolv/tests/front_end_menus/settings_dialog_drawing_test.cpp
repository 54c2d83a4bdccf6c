// The Windows settings dialogs' drawing: the sound dialog, the display page,
// the play and pointer pages; their layout inside the panel, the press
// animations of their buttons and the locked rows.
#include "settings_dialog_fixture.h"

namespace kolv {
namespace {

using testing::Drawn;
using SettingsDrawing = testing::SettingsDialogTest;
using L = Win;

// The vector comparison fixes the order of the drawing calls as well as their places, so a
// reordering that changes what overlaps what fails here. Positions are relative to the panel
// except the box's, which is at 72, 41 on the screen.
TEST_F(SettingsDrawing, SoundDialogDrawsItsRowsArrowsBarsAndLabelsInTheirPlaces) {
  put(L::music_device_open, 1);
  put(L::sound_device_open, 1);
  // A volume knob, picture 6414, moves three pixels a step from x 120: step 2 puts it at 120 + 6 =
  // 126, step 5 at 120 + 15 = 135.
  put(L::music_volume_step, 2);
  put(L::effects_volume_step, 5);
  run(L::draw_sound_settings_dialog);
  const std::vector<Drawn> expected = {
      box(6434),
      picture(6410, 122, 60), text(11, 128, 63), picture(6410, 158, 60), text(12, 163, 63),
      picture(6410, 122, 92), text(11, 128, 95), picture(6410, 158, 92), text(12, 163, 95),
      picture(6417, 110, 75), picture(6415, 174, 75), picture(6417, 110, 108), picture(6415, 174, 108),
      picture(6410, 122, 121), text(11, 128, 124), picture(6410, 158, 121), text(12, 164, 124),
      picture(6423, 118, 76), picture(6414, 126, 77), picture(6423, 118, 109), picture(6414, 135, 110),
      text(17, 80, 64), text(18, 80, 77), text(19, 80, 97), text(18, 80, 107), text(247, 80, 121), text(248, 80, 131),
  };
  EXPECT_EQ(drawn(), expected);
}

// A row without its device takes its two buttons from one fixed pair of bytes shared by both rows,
// and picture 6441 is drawn over them. The loop closes one device at a time, so the other row
// serves as the uncovered comparison.
TEST_F(SettingsDrawing, SoundDialogShowsTheFixedCoveredPairForAMissingDevice) {
  const u32 fixed = L::unavailable_option_buttons;
  for (const bool music_missing : {true, false}) {
    SCOPED_TRACE(music_missing ? "music missing" : "sound effects missing");
    put(L::music_device_open, music_missing ? 0 : 1);
    put(L::sound_device_open, music_missing ? 1 : 0);
    // The fixed pair is made to differ from the rows' own buttons, which are set to 0 below.
    // Picture 6411 in the closed row can then come only from the fixed pair.
    set_byte(fixed, 1);
    set_byte(fixed + 1, 0);
    put(L::music_on_button, 0);
    put(L::effects_on_button, 0);
    const u32 row_y = music_missing ? 60 : 92;
    const u32 other_y = music_missing ? 92 : 60;
    frame(L::draw_sound_settings_dialog);
    // The fixed pair's first button is on and covered; the open device's row
    // shows its own (off) buttons without a cover.
    EXPECT_EQ(pictures_at(122, row_y), (std::vector<u32>{6411, 6441}));
    // The second button of the open or closed pair is looked at here on the open row's side of the
    // dialog for neither case: it is the closed row's, off in the fixed pair.
    EXPECT_EQ(pictures_at(158, row_y), (std::vector<u32>{6410}));
    EXPECT_EQ(pictures_at(122, other_y), (std::vector<u32>{6410}));
  }
  // Without the sound-effects device its second label moves one pixel right.
  std::vector<Drawn> off_labels;
  // The recorded calls are those of the loop's last frame, the one with the sound effects missing.
  // Label 12 is drawn once in each of three rows, and only the middle one differs from the 163 of
  // the full dialog.
  for (const Drawn& d : drawn())
    if (d.kind == 't' && d.what == 12) off_labels.push_back({'t', 12, d.x - origin_x, d.y - origin_y});
  EXPECT_EQ(off_labels, (std::vector<Drawn>{{'t', 12, 163, 63}, {'t', 12, 164, 95}, {'t', 12, 164, 124}}));
}

// The knobs of this page, picture 6444, move 13 pixels a step from x 127: level 2 gives 127 + 26 =
// 153 and brightness 1 gives 127 + 13 = 140.
TEST_F(SettingsDrawing, DisplayPageDrawsItsBarsButtonsAndPictures) {
  put(L::edited_effects_level, 2);
  put(L::edited_brightness, 1);
  run(L::draw_display_settings_dialog);
  const std::vector<Drawn> expected = {
      box(6433),
      picture(6443, 120, 96), picture(6444, 153, 96),
      picture(6410, 134, 77), text(11, 140, 80), picture(6410, 158, 77), text(12, 163, 80),
      picture(6446, 138, 125), text(253, 144, 128),
      picture(6443, 120, 112), picture(6444, 140, 112),
      text(16, 80, 65), text(15, 80, 81), text(217, 80, 97), text(218, 80, 113),
      picture(4746, 112, 105), picture(4737, 176, 104),
  };
  EXPECT_EQ(drawn(), expected);
}

// No values are put first, so the test counts on the steps and levels starting at zero. The device
// flags are not set either, so the volume knobs are expected without an open device too.
TEST_F(SettingsDrawing, KnobsOfValueZeroSitAtTheStartOfTheirBars) {
  run(L::draw_sound_settings_dialog);
  EXPECT_EQ(pictures_at(120, 77), (std::vector<u32>{6414}));
  EXPECT_EQ(pictures_at(120, 110), (std::vector<u32>{6414}));
  // A plain run would leave the sound dialog's calls in the record; frame drops them, so only the
  // display page's pictures are searched.
  frame(L::draw_display_settings_dialog);
  EXPECT_EQ(pictures_at(127, 96), (std::vector<u32>{6444}));
  EXPECT_EQ(pictures_at(127, 112), (std::vector<u32>{6444}));
}

// A dialog button's press: the state stepped once a frame unless a click is
// still being handled, the picture and label shift following the new state.
TEST_F(SettingsDrawing, DialogButtonCountsDownInStepsOfTwoAndStandsWhileAClickIsPending) {
  // With the device closed the row would show the fixed pair, and the state put into the music
  // button below would not reach the picture.
  put(L::music_device_open, 1);
  struct Frame {
    u8 pending;
    u8 state_after;
    u32 picture;
    bool shifted;
  };
  // The picture follows the state after the step: 6 becomes 4 and then 2, both still pressed, and
  // the third frame reaches 0 and shows the button up. A third pressed frame would mean that the
  // picture was chosen before the step.
  const Frame from_six[] = {{0, 0x04, 6411, true}, {0, 0x02, 6411, true}, {0, 0x00, 6410, false}};
  put(L::music_on_button, 0x06);
  for (const Frame& f : from_six) {
    frame(L::draw_sound_settings_dialog);
    EXPECT_EQ(get(L::music_on_button), f.state_after);
    EXPECT_EQ(pictures_at(122, 60), (std::vector<u32>{f.picture}));
    // The bool adds 0 or 1 to both coordinates, so a pressed label moves one pixel right and one
    // down together with its button.
    EXPECT_EQ(text_drawn(11), (Drawn{'t', 11, 128u + f.shifted, 63u + f.shifted}));
  }
  put(L::music_on_button, 0x06);
  put(L::click_pending_flag, 1);
  // Two frames with the flag set show that the count is held for as long as the click is pending,
  // not merely delayed by one frame.
  for (int i = 0; i < 2; ++i) {
    frame(L::draw_sound_settings_dialog);
    EXPECT_EQ(get(L::music_on_button), 0x06);
    EXPECT_EQ(pictures_at(122, 60), (std::vector<u32>{6411}));
  }
  // Bit 3 alone shows the button pressed and is never counted down here.
  put(L::click_pending_flag, 0);
  put(L::music_on_button, 0x08);
  put(L::music_off_button, 0x09);
  for (int i = 0; i < 2; ++i) {
    frame(L::draw_sound_settings_dialog);
    EXPECT_EQ(get(L::music_on_button), 0x08);
    EXPECT_EQ(get(L::music_off_button), 0x09);
    EXPECT_EQ(pictures_at(122, 60), (std::vector<u32>{6411}));
    // The picture number is 6410, plus one if bit 0 says on, plus one if pressed. State 0x08 is
    // off and pressed, 6411; state 0x09 is on and pressed, 6412.
    EXPECT_EQ(pictures_at(158, 60), (std::vector<u32>{6412}));
    EXPECT_EQ(text_drawn(11), (Drawn{'t', 11, 129, 64}));
  }
}

TEST_F(SettingsDrawing, NoDialogOrPageDrawsTheConditionalMarker) {
  for (const recomp::Routine r : {L::draw_sound_settings_dialog, L::draw_display_settings_dialog,
                                  L::draw_play_settings_page, L::draw_pointer_settings_page}) {
    put(L::music_device_open, 1);
    put(L::sound_device_open, 1);
    put(L::game_mode, 1);
    // Each of the four routines leaves this value at 0, so it has to be put again for every pass;
    // otherwise only the first routine would be tested with a 2.
    put(L::option_availability, 2);
    frame(r);
    EXPECT_FALSE(drew_picture(6438)) << std::hex << r.address;
    EXPECT_EQ(get(L::option_availability), 0) << std::hex << r.address;
  }
}

// Both kinds of button are given the same count of 3 and come out different: the arrow is shown
// pressed for three frames, the push button for two.
TEST_F(SettingsDrawing, ArrowsShowEveryCountedFrameAndThePushButtonOneFewer) {
  put(L::music_down_countdown, 3);
  put(L::next_page_countdown, 3);
  // The arrow is pressed if its count was not yet zero before the step. The third frame takes 1 to
  // 0 and still shows 6418; only the fourth, which starts at 0, shows 6417.
  const u32 arrow_pictures[] = {6418, 6418, 6418, 6417};
  const u8 arrow_counts[] = {2, 1, 0, 0};
  for (u32 i = 0; i < 4; ++i) {
    frame(L::draw_sound_settings_dialog);
    EXPECT_EQ(pictures_at(110, 75), (std::vector<u32>{arrow_pictures[i]})) << "frame " << i;
    EXPECT_EQ(get(L::music_down_countdown), arrow_counts[i]);
  }
  // The push button's count drops 3 -> 2, then 2 -> 1 -> 0 in one frame.
  const u32 push_pictures[] = {6447, 6447, 6446};
  const u8 push_counts[] = {2, 0, 0};
  for (u32 i = 0; i < 3; ++i) {
    frame(L::draw_display_settings_dialog);
    EXPECT_EQ(pictures_at(138, 125), (std::vector<u32>{push_pictures[i]})) << "frame " << i;
    EXPECT_EQ(get(L::next_page_countdown), push_counts[i]);
    // The label's shift is derived from the expected picture, which ties the two together: a
    // button drawn pressed must have its label moved in the same frame.
    const u32 shift = push_pictures[i] == 6447 ? 1 : 0;
    EXPECT_EQ(text_drawn(253), (Drawn{'t', 253, 144 + shift, 128 + shift}));
  }
}

// One byte into an instruction of the display page: the routine's own bytes
// run from there on, through the drawing of the label, to its return.
TEST_F(SettingsDrawing, DisplayPageEntryInsideAnInstructionRunsTheRoutinesBytesFromThere) {
  // ADD EBX, [label offset y]; CALL draw_string; RET.
  const u32 at = L::display_dialog_label_inside.address;
  const u32 offset_y = L::label_offset_y.address;
  // A near call counts its distance from the instruction after it. The ADD takes 6 bytes and the
  // CALL 5, so that point is at + 11; unsigned wraparound gives the right distance for a target
  // lying lower as well.
  const u32 d = L::draw_string.address - (at + 6 + 5);
  // The address and the distance are laid down low byte first, as x86 reads them.
  const u8 bytes[] = {0x03, 0x1D, u8(offset_y), u8(offset_y >> 8), u8(offset_y >> 16), u8(offset_y >> 24),
                      0xE8, u8(d), u8(d >> 8), u8(d >> 16), u8(d >> 24), 0xC3};
  for (u32 i = 0; i < sizeof bytes; ++i) recomp::wr8(t.c, at + i, bytes[i]);
  put(L::label_offset_y, 1);
  t.forget_calls();
  // The registers are poisoned before EAX and EBX are set; the other way round the label's
  // position would be overwritten.
  t.poison_registers();
  t.c.eax = 144;
  t.c.ebx = 128;
  ASSERT_TRUE(t.run(at));
  // The stack pointer back at its starting value shows that the call and the final return
  // balanced.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].address, L::draw_string.address);
  EXPECT_EQ(t.calls()[0].eax, 144u);
  // The ADD is the only change to the position: 128 plus the offset of 1 gives 129, while EAX
  // passes through as it was.
  EXPECT_EQ(t.calls()[0].ebx, 129u);
  EXPECT_EQ(t.calls()[0].return_address, at + 11);
}

// The pages: labels measured in the narrow font and centred on x + 11.
TEST_F(SettingsDrawing, PlayPageDrawsThreeRowsOfCentredButtonsTheNextPageButtonAndRowLabels) {
  // A label starts at x + 11 less half its width, rounded down. Width 30 gives 134 + 11 - 15 =
  // 130, width 11 gives 158 + 11 - 5 = 164, and entry 8, with the default width of 10, gives 110 +
  // 11 - 5 = 116.
  text_widths[9] = 30;  // wider than the button: centred to its left
  text_widths[10] = 11;
  run(L::draw_play_settings_page);
  std::vector<Drawn> expected = {box(6433)};
  for (const u32 y : {61u, 77u, 93u}) {
    expected.push_back(picture(6410, 110, y));
    expected.push_back(text(8, 110 + 4 + 2, y + 3));
    expected.push_back(picture(6410, 134, y));
    expected.push_back(text(9, 134 + 4 - 8, y + 3));
    expected.push_back(picture(6410, 158, y));
    expected.push_back(text(10, 158 + 4 + 2, y + 3));
  }
  for (const Drawn d : {picture(6446, 138, 125), text(253, 144, 128), text(13, 80, 65), text(258, 80, 81),
                        text(249, 80, 97)})
    expected.push_back(d);
  EXPECT_EQ(drawn(), expected);

  // Measured in font 4733, drawn in 4889; 17 pixels for button labels, 128
  // for the rest.
  u32 measured = 0;
  for (const recomp::testing::StubCall& call : t.calls()) {
    if (call.address == L::measure_string.address) {
      ++measured;
      EXPECT_EQ(call.ecx, 4733u);
    }
    if (call.address == L::draw_string.address) {
      EXPECT_EQ(call.ecx, 4889u);
      // The stubs see only a text pointer in ESI; the fixture's table spaces its texts 16 bytes
      // apart, so the entry number can be worked back from it.
      const u32 entry = entry_of(call.esi);
      EXPECT_EQ(call.edx, entry >= 8 && entry <= 10 ? 17u : 128u) << entry;
    }
  }
  // Three rows of three buttons are measured. The next page button's label and the row labels are
  // drawn at fixed places without measuring.
  EXPECT_EQ(measured, 9u);
  // The narrow limit used for the button labels must not outlast them, or the row labels drawn
  // afterwards would get 17 instead of 128.
  EXPECT_EQ(get(L::label_width_limit), 128u);
}

// All labels have the default width of 10 here, so the centred ones stand at x + 6. The first
// row's first button is off, which keeps the third row unlocked.
TEST_F(SettingsDrawing, PointerPageDrawsThreeRowsOfPairs) {
  run(L::draw_pointer_settings_page);
  const std::vector<Drawn> expected = {
      box(6433),
      picture(6410, 134, 61), text(254, 140, 64), picture(6410, 158, 61), text(255, 164, 64),
      picture(6410, 134, 77), text(11, 140, 80), picture(6410, 158, 77), text(12, 164, 80),
      picture(6410, 134, 93), text(256, 140, 96), picture(6410, 158, 93), text(257, 164, 96),
      text(259, 80, 65), text(14, 80, 81), text(260, 80, 97),
  };
  EXPECT_EQ(drawn(), expected);
}

TEST_F(SettingsDrawing, PageButtonStepsBeforeItsPicture) {
  struct Case {
    u8 state, pending;
    u8 after;
    u32 picture;
    bool shifted;
  };
  // One step takes 2 off the press count and leaves bit 0, the on state, alone: 5 becomes 3, still
  // on and pressed, so 6412. In 0x16 the low three bits hold 6, which becomes 4.
  const Case cases[] = {
      {0x01, 0, 0x01, 6411, false},  // on, not pressed
      {0x03, 0, 0x01, 6411, false},  // the last step shows it up again
      {0x05, 0, 0x03, 6412, true},   {0x04, 0, 0x02, 6411, true},
      {0x16, 0, 0x04, 6411, true},   // the step clears the upper bits
      {0x08, 0, 0x08, 6411, true},   // bit 3 alone: pressed, unchanged
      {0x03, 1, 0x03, 6412, true},   // a pending click holds the count
  };
  const u32 button = L::scroll_speed_buttons + 1;
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.state));
    set_byte(button, k.state);
    put(L::click_pending_flag, k.pending);
    frame(L::draw_play_settings_page);
    EXPECT_EQ(byte(button), k.after);
    EXPECT_EQ(pictures_at(134, 61), (std::vector<u32>{k.picture}));
    // The 6 is the centring for the default width: 11 - 10 / 2.
    EXPECT_EQ(text_drawn(9), (Drawn{'t', 9, 134u + 6 + k.shifted, 64u + k.shifted}));
  }
}

TEST_F(SettingsDrawing, LockedRowsAreDrawnUncentredAndCovered) {
  // The play page's computer-player row in a linked game.
  put(L::game_mode, 1);
  // On and pressed: the step takes 5 to 3, so the locked button still counts down and is drawn as
  // 6412 under its cover.
  set_byte(L::computer_player_option_buttons + 2, 0x05);
  run(L::draw_play_settings_page);
  EXPECT_EQ(pictures_at(110, 93), (std::vector<u32>{6410, 6441}));
  EXPECT_EQ(pictures_at(134, 93), (std::vector<u32>{6410, 6441}));
  EXPECT_EQ(pictures_at(158, 93), (std::vector<u32>{6412, 6441}));
  EXPECT_EQ(byte(L::computer_player_option_buttons + 2), 0x03);
  u32 measured = 0;
  // With the default width a centred label would also stand at x + 6, so the number of
  // measurements is what tells the locked row from the others.
  for (const recomp::testing::StubCall& call : t.calls()) measured += call.address == L::measure_string.address;
  EXPECT_EQ(measured, 6u);  // rows 1 and 2 only
  std::vector<Drawn> labels;
  for (const Drawn& d : drawn())
    if (d.kind == 't' && d.what >= 8 && d.what <= 10) labels.push_back({'t', d.what, d.x - origin_x, d.y - origin_y});
  // The check must stop the test here, because the range below starts six elements in.
  ASSERT_EQ(labels.size(), 9u);
  EXPECT_EQ(std::vector<Drawn>(labels.begin() + 6, labels.end()),
            (std::vector<Drawn>{{'t', 8, 116, 96}, {'t', 9, 140, 96}, {'t', 10, 165, 97}}))
      << "not centred; the third shifted by its press";

  // The pointer page's third row while the first row's first button is on.
  put(L::game_mode, 0);
  // This button being on is what locks the third row. Its labels then start at x + 4, 134 + 4 =
  // 138, instead of the centred 134 + 6 = 140.
  set_byte(L::pointer_option_buttons, 1);
  frame(L::draw_pointer_settings_page);
  EXPECT_EQ(pictures_at(134, 93), (std::vector<u32>{6410, 6441}));
  EXPECT_EQ(pictures_at(158, 93), (std::vector<u32>{6410, 6441}));
  EXPECT_EQ(text_drawn(256), (Drawn{'t', 256, 138, 96}));
  EXPECT_EQ(text_drawn(257), (Drawn{'t', 257, 162, 96}));
  set_byte(L::pointer_option_buttons, 0);
  frame(L::draw_pointer_settings_page);
  // The lock is worked out again on every drawing: with the first button off the cover is gone in
  // the next frame.
  EXPECT_EQ(pictures_at(134, 93), (std::vector<u32>{6410}));
}

TEST_F(SettingsDrawing, NextPageButtonShowsPressedWhileItsCountRuns) {
  run(L::draw_play_settings_page);
  EXPECT_EQ(pictures_at(138, 125), (std::vector<u32>{6446}));
  EXPECT_EQ(get(L::next_page_countdown), 0);
  put(L::next_page_countdown, 3);
  // Here the count drops by one a frame and the picture follows the count before the step, so 3
  // gives three pressed frames. The display page draws the same button from the same count for
  // two.
  for (const u8 left : {2, 1, 0}) {
    frame(L::draw_play_settings_page);
    EXPECT_EQ(pictures_at(138, 125), (std::vector<u32>{6447}));
    EXPECT_EQ(text_drawn(253), (Drawn{'t', 253, 145, 129}));
    EXPECT_EQ(get(L::next_page_countdown), left);
  }
  frame(L::draw_play_settings_page);
  EXPECT_EQ(pictures_at(138, 125), (std::vector<u32>{6446}));
}

TEST_F(SettingsDrawing, PlayPageEntryAtTheLockedThirdButtonRunsOnToTheEndOfThePage) {
  // Only the low byte, 0x05, is the button's state: on and pressed, hence 6412 and a label moved
  // to 165, 97. The upper bytes are filler that must not matter.
  t.c.ecx = 0x12345605;
  t.c.eax = 158;
  t.c.ebx = 93;
  // The stored byte differs from the one in CL, so the last check can show that this entry does
  // not write the state back.
  set_byte(L::computer_player_option_buttons + 2, 0x07);
  run(L::play_page_locked_third_button);
  const std::vector<Drawn> expected = {
      picture(6412, 158, 93), text(10, 165, 97), picture(6441, 158, 93),
      picture(6446, 138, 125), text(253, 144, 128),
      text(13, 80, 65), text(258, 80, 81), text(249, 80, 97),
  };
  EXPECT_EQ(drawn(), expected);
  EXPECT_EQ(byte(L::computer_player_option_buttons + 2), 0x07) << "the state comes in CL";
}

}  // namespace
}  // namespace kolv
