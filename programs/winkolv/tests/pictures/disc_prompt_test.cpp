// The DOS disc prompt: when it offers itself, how the player answers it, and
// what it leaves on the screen and in the pointer.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "pictures/disc_prompt.h"

namespace kolv::testing {
namespace {

using L = Dos;

// The driver table gets pointed at made-up addresses: entry k holds slot_base + k. Calls made
// through the table can then be told apart in the recorded call list by their address alone.
constexpr u32 slot_base = 0x00F00000;
constexpr u32 page_control = slot_base + 20;
constexpr u32 direct_drawing = slot_base + slot::begin_direct_drawing;

constexpr u8 left_button = 1;

// What the pointer poll reports once.
struct PointerState {
  // A bit mask rather than a button number. The rectangle test shows that 1, 2 and 4 can click,
  // while 8 leaves the prompt waiting.
  u8 buttons;
  u16 x, y;
};

// The prompt's callees as stubs, with the pointer and the keys scripted. When
// a script runs out the pointer reports no button and the keyboard Escape,
// so a prompt that misses an answer still ends (and `ran_out` says so).
class DiscPrompt : public ReleaseHarness<Dos> {
 public:
  DiscPrompt() {
    // Table entries are four bytes wide, so slot 20 lies 80 bytes into the table. The entries must
    // be filled before the prompt runs, because it reaches these two routines through the table
    // and not by a fixed address.
    set_dword(L::render_driver_table + 4 * 20, page_control);
    set_dword(L::render_driver_table + 4 * slot::begin_direct_drawing, direct_drawing);
    t.stub(page_control, {.kept = kept_registers::none});
    t.stub(direct_drawing, {.kept = kept_registers::none});
    // Unlike the stubs below, which promise no register, the frame wait gives up ecx alone. The
    // pointer and panel tests compare cx around routines that call it, so those routines have to
    // preserve cx themselves.
    stub(L::wait_display_frames, {.kept = kept_registers::all & ~kept_registers::ecx});
    for (recomp::Routine r : {L::fade_out_to_black, L::set_black_palette, L::prepare_vga_page_dos,
                              L::draw_prompt_buttons_up, L::draw_prompt_left_pressed, L::draw_prompt_right_pressed,
                              L::fatal_file_error_exit})
      stub(r, {.kept = kept_registers::none});
    stub(L::show_prompt_panel_image);
    // The mode switch leaves the low-resolution mode behind it.
    stub(L::switch_to_low_resolution, {.body = [this](CpuState&) {
                                         // Sampled inside the call because the flag is back at 0
                                         // when the prompt returns; a check made afterwards
                                         // couldn't tell whether it had been raised for the
                                         // switch.
                                         quiet_at_switch = byte(L::quiet_mode_switch_flag);
                                         put(L::high_resolution_flag, 0);
                                         put(L::view_height, 200);
                                       },
                                       .kept = kept_registers::none});
    stub(L::show_disc_prompt_picture, {.body = [this](CpuState&) {
                                         redisplay_at_picture = get(L::picture_screen_redisplay_flag);
                                       },
                                       .kept = kept_registers::none});
    // Whatever the probe's own open leaves in the flag.
    stub(L::probe_game_disc_dos, {.body = [this](CpuState&) { put(L::critical_error_flag, 0x55); }});
    // One call uses up one scripted state, so the length of `pointer` fixes how many polls a test
    // allows. The state goes into the mouse variables, which is where the prompt reads it from.
    stub(L::read_mouse_state, {.body =
                                     [this](CpuState&) {
                                       PointerState s{0, 0, 0};
                                       if (pointer.empty()) {
                                         ran_out = true;
                                       } else {
                                         s = pointer.front();
                                         pointer.pop_front();
                                       }
                                       put(L::mouse_buttons, s.buttons);
                                       put(L::mouse_x, s.x);
                                       put(L::mouse_y, s.y);
                                       // Stands for a screen redraw happening while the prompt
                                       // waits. It is done on the poll because the no-prompt test
                                       // shows the byte being cleared by the routine, so a value
                                       // set before the run could be lost.
                                       if (redisplay_on_poll) put(L::disc_prompt_redisplay_byte, 1);
                                     },
                                 .kept = kept_registers::none});
    stub(L::take_key_press, {.body =
                                 [this](CpuState& c) {
                                   // Carry set means a key was taken. This covers the early return
                                   // for an empty script; for a scripted key it is overwritten
                                   // below.
                                   c.cf = 1;
                                   if (keys.empty()) {
                                     ran_out = true;
                                     c.eax = 0x011B;
                                     return;
                                   }
                                   c.eax = keys.front();
                                   keys.pop_front();
                                   // A scripted 0 comes back with carry clear, which is how a test
                                   // says "no key on this pass". The 0 is still removed from the
                                   // script, so {0, 111} means nothing first and then key 111.
                                   c.cf = c.eax != 0;
                                 },
                             .kept = kept_registers::none});

    // A state in which the prompt does offer itself: sound and devices are up, and the screen is
    // in high resolution at 640 x 480. The abort flag starts at 1 so that its clearing can be
    // seen, and 777, 5 and 9 differ so that a mix-up between the three pointer words would show.
    put(L::game_sound_started, 1);
    put(L::devices_ready_flag, 1);
    put(L::high_resolution_flag, 1);
    put(L::view_width, 640);
    put(L::view_height, 480);
    put(L::blink_enabled, 1);
    put(L::file_abort_flag, 1);
    put(L::critical_error_flag, 0);
    put(L::pointer_image, 777);
    put(L::screen_word_4d67d6, 5);
    put(L::screen_word_4d67d8, 9);
  }

  // The routine's answer with the registers it had to keep checked; false
  // when it ended the game instead.
  bool answered(u32& eax) {
    t.c.esp = recomp::testing::initial_stack_pointer;  // a quit leaves the stack where it ended
    t.poison_registers();
    // The snapshot has to follow the poisoning, since the registers are compared with it after the
    // run.
    const CpuState before = t.c;
    const bool back = t.run(L::prompt_for_game_disc.address);
    // The stack and register checks make sense just for a normal return. A quit leaves through the
    // exit routine, and then `eax` is handed back without meaning an answer.
    if (back) {
      EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
      expect_registers_kept(before, kept_registers::eax);
    }
    eax = t.c.eax;
    return back;
  }

  bool called(recomp::Routine r) const { return !calls_of(r).empty(); }

  std::deque<PointerState> pointer;
  std::deque<u32> keys;  // 0: no key waiting
  // Set by either script and not cleared by `answered`, so a test that runs the prompt repeatedly
  // has to reset it itself.
  bool ran_out = false;
  bool redisplay_on_poll = false;
  // The three samples start at 0xEE, which is neither 0 nor 1, so a stub that never ran can't
  // satisfy an expectation by accident.
  u8 quiet_at_switch = 0xEE;
  u8 redisplay_at_picture = 0xEE;
  u8 visible_at_copy = 0xEE;
};


// Joins call sequences; `a` is taken by value, so the shared constants below stay unchanged. A
// bare braced list can't be an operand of +, which is why the tests spell out
// std::vector<u32>{...}.
std::vector<u32> operator+(std::vector<u32> a, const std::vector<u32>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const u32 wait = L::wait_display_frames.address, poll = L::read_mouse_state.address,
          key = L::take_key_press.address, image = L::show_prompt_panel_image.address;
// The fade to black and the switch to 320 x 200, each followed by three
// frames and the page hand-over.
const std::vector<u32> fade_and_switch = {L::fade_out_to_black.address, wait, page_control,
                                          L::set_black_palette.address, L::switch_to_low_resolution.address,
                                          wait, page_control};
// The panel with both buttons up, after the prompt's pointer is set.
const std::vector<u32> opening = {L::prepare_vga_page_dos.address, wait, page_control,
                                  L::draw_prompt_buttons_up.address, wait, page_control, direct_drawing, image};
// The drawing routine for one button state, followed by the same four calls that
// show_disc_prompt_panel makes on its own. The last five entries of `opening` are this sequence
// with both buttons up.
std::vector<u32> panel(recomp::Routine buttons) { return {buttons.address, wait, page_control, direct_drawing, image}; }

TEST_F(DiscPrompt, WhileTheGameCoreBlocksItThePromptReturnsZeroAtOnce) {
  put(L::disc_prompt_block_flag, 1);
  // 7 and 3 are values the routine doesn't write in the other tests, so even a store of 0 or 1
  // would be noticed here.
  put(L::file_abort_flag, 7);
  put(L::disc_prompt_redisplay_byte, 3);
  u32 eax = 0xFF;
  ASSERT_TRUE(answered(eax));
  EXPECT_EQ(eax, 0u);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(L::file_abort_flag), 7) << "the caller's flag is left alone";
  EXPECT_EQ(get(L::disc_prompt_redisplay_byte), 3);
  EXPECT_EQ(get(L::blink_enabled), 1);
  EXPECT_EQ(get(L::view_width), 640);
}

TEST_F(DiscPrompt, BeforeTheDevicesAreUpOrDuringAMovieThereIsNoPrompt) {
  struct Case {
    u8 movie, sound, devices, no_fade;
  };
  // The first three cases each have a single reason to refuse: a movie, no sound, no devices. The
  // fourth combines all three, and the last two repeat a reason with the fade suppressed.
  const Case cases[] = {{1, 1, 1, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  for (const Case k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.movie} << int{k.sound} << int{k.devices} << int{k.no_fade});
    t.forget_calls();
    put(L::movie_playing_flag, k.movie);
    put(L::game_sound_started, k.sound);
    put(L::devices_ready_flag, k.devices);
    put(L::picture_screen_no_fade_flag, k.no_fade);
    // The screen state is set again for each case because a run changes it: the width may be left
    // at 320, the blinking is off and the abort flag is 1.
    put(L::high_resolution_flag, 1);
    put(L::view_width, 640);
    put(L::view_height, 480);
    put(L::blink_enabled, 1);
    put(L::file_abort_flag, 0);
    put(L::disc_prompt_redisplay_byte, 3);
    u32 eax = 0xFF;
    ASSERT_TRUE(answered(eax));
    // The blocked prompt also answers 0. The abort flag tells the two apart: it is set to 1 here
    // but left untouched there.
    EXPECT_EQ(eax, 0u);
    EXPECT_EQ(get(L::file_abort_flag), 1) << "the picture routines see that no prompt was offered";
    EXPECT_EQ(get(L::blink_enabled), 0) << "the loading banner stops blinking";
    EXPECT_EQ(get(L::disc_prompt_redisplay_byte), 0);
    // The screen may have been switched; the mode flag and the view height
    // are written back, the width stays.
    EXPECT_EQ(calls(), k.no_fade ? std::vector<u32>{} : fade_and_switch);
    EXPECT_EQ(get(L::high_resolution_flag), 1);
    EXPECT_EQ(get(L::view_height), 480);
    // The stubbed mode switch changes the mode flag and the height but not the width, so 320 is
    // written by the code under test.
    EXPECT_EQ(get(L::view_width), k.no_fade ? 640 : 320);
  }
}

TEST_F(DiscPrompt, ARetryClickPutsThePointerAndThePictureBack) {
  put(L::critical_error_flag, 1);
  // A button held when the prompt opens answers nothing; the click on the
  // retry button counts when it goes down, and its release is awaited
  // after the pressed button is shown.
  pointer = {{left_button, 170, 115}, {0, 0, 0}, {0, 0, 0}, {left_button, 162, 111}, {left_button, 162, 111},
             {0, 0, 0}};
  // The script runs as follows: poll 1 finds the button held, poll 2 sees it released, poll 3
  // finds nothing and the key read gives 0, poll 4 is the click, poll 5 still holds it and poll 6
  // releases it. The click is taken without another key read.
  keys = {0};
  u32 eax = 0;
  ASSERT_TRUE(answered(eax));
  EXPECT_FALSE(ran_out);
  EXPECT_EQ(eax, 1u);
  EXPECT_EQ(calls(), (fade_and_switch + opening + std::vector<u32>{poll, poll, poll, key, poll} +
                         panel(L::draw_prompt_right_pressed) + std::vector<u32>{wait, page_control, poll, poll} +
                         std::vector<u32>{wait, page_control, L::show_disc_prompt_picture.address,
                                          L::probe_game_disc_dos.address}));
  // The frame count is passed in cx, so the upper half of ecx is masked off.
  for (const StubCall& s : calls_of(L::wait_display_frames)) EXPECT_EQ(s.ecx & 0xFFFF, 3u);
  EXPECT_EQ(byte(L::quiet_mode_switch_flag), 0);
  EXPECT_EQ(quiet_at_switch, 1) << "the switch doesn't fade a second time";
  // The shift binds tighter than the mask, so this takes bits 8 to 15 of eax, the register ah.
  EXPECT_EQ(calls_of(L::fade_out_to_black)[0].eax >> 8 & 0xFF, 3u);
  // The flag is raised just for the picture call: 1 while the stub runs, 0 once the prompt has
  // returned.
  EXPECT_EQ(redisplay_at_picture, 1);
  EXPECT_EQ(get(L::picture_screen_redisplay_flag), 0);
  // The probe stub overwrites the flag with 0x55, so finding the earlier 1 proves it was saved and
  // put back.
  EXPECT_EQ(get(L::critical_error_flag), 1u) << "the probe's own error doesn't reach the caller";
  EXPECT_EQ(get(L::file_abort_flag), 0);
  EXPECT_EQ(get(L::high_resolution_flag), 1) << "written back; the caller switches the mode";
  EXPECT_EQ(get(L::view_height), 480);
  EXPECT_EQ(get(L::view_width), 320);
  EXPECT_EQ(get(L::pointer_image), 777);
  EXPECT_EQ(get(L::screen_word_4d67d6), 5);
  EXPECT_EQ(get(L::screen_word_4d67d8), 9);
  EXPECT_EQ(get(L::display_live_flag), 1);
}

TEST_F(DiscPrompt, ARetryAfterTheScreenWasRedrawnShowsNoPicture) {
  put(L::picture_screen_no_fade_flag, 1);
  put(L::critical_error_flag, 1);
  redisplay_on_poll = true;
  // Poll 1 passes the opening wait, poll 2 finds no button so that key 13 is read, and poll 3 ends
  // the release wait.
  pointer = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  keys = {13};
  u32 eax = 0;
  ASSERT_TRUE(answered(eax));
  EXPECT_FALSE(ran_out);
  EXPECT_EQ(eax, 1u);
  // With the picture screen already up, the palette and the mode stay and
  // only the panel is drawn.
  EXPECT_EQ(calls(), (opening + std::vector<u32>{poll, poll, key} + panel(L::draw_prompt_right_pressed) +
                         std::vector<u32>{wait, page_control, poll, wait, page_control}));
  EXPECT_EQ(get(L::critical_error_flag), 1u);
  EXPECT_EQ(get(L::file_abort_flag), 0);
  EXPECT_EQ(get(L::view_width), 640);
  EXPECT_EQ(get(L::view_height), 480);
}

TEST_F(DiscPrompt, OnlyTheButtonRectanglesAndThreeKeysAnswer) {
  enum Expect { retry, quit, nothing };
  struct Case {
    PointerState press;
    u32 key;
    Expect answer;
  };
  // Both rectangles include their edges: quit covers x 104 to 138, retry x 162 to 197, and both
  // cover y 111 to 123. The misses lie one pixel outside, such as x 139 or y 124.
  const Case cases[] = {
      {{left_button, 104, 111}, 0, quit},   {{left_button, 138, 123}, 0, quit},
      {{2, 120, 115}, 0, quit},             {{4, 120, 115}, 0, quit},
      {{left_button, 162, 111}, 0, retry},  {{left_button, 197, 123}, 0, retry},
      {{left_button, 139, 115}, 0, nothing}, {{left_button, 161, 115}, 0, nothing},
      {{left_button, 103, 115}, 0, nothing}, {{left_button, 198, 115}, 0, nothing},
      {{left_button, 120, 110}, 0, nothing}, {{left_button, 120, 124}, 0, nothing},
      {{left_button, 180, 110}, 0, nothing}, {{left_button, 180, 124}, 0, nothing},
      {{8, 120, 115}, 0, nothing},  // not one of the three buttons
      {{0, 120, 115}, 0, nothing},  // no button down over the quit button
      {{0, 0, 0}, 111, retry},      {{0, 0, 0}, 13, retry},
      {{0, 0, 0}, 27, quit},        {{0, 0, 0}, 79, nothing},
      {{0, 0, 0}, 0x1C00 | 10, nothing},
      // A miss of both buttons still reads the keys.
      {{left_button, 150, 115}, 27, quit},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.press.buttons} << " " << k.press.x << "," << k.press.y << " key "
                                      << k.key);
    t.forget_calls();
    ran_out = false;
    // After an input that answers nothing, the key 111 answers.
    pointer = {{0, 0, 0}, k.press, {0, 0, 0}, {0, 0, 0}};
    // For a press that answers nothing, poll 2 is followed by k.key, poll 3 by key 111, and poll 4
    // serves the release wait. Cases answered sooner leave entries over, which the next case
    // replaces.
    keys = {k.key, 111};
    u32 eax = 0xFF;
    const bool back = answered(eax);
    EXPECT_FALSE(ran_out);
    const bool clicked = (k.press.buttons & 7) != 0 && k.key == 0 && k.answer != nothing;
    // A click that hits is taken before the keyboard is looked at, so no key is read. A key that
    // answers takes one read, and an input without effect takes two, the second being key 111.
    EXPECT_EQ(calls_of(L::take_key_press).size(), clicked ? 0u : k.answer == nothing ? 2u : 1u);
    if (k.answer == quit) {
      EXPECT_FALSE(back);
      EXPECT_TRUE(called(L::draw_prompt_left_pressed));
      EXPECT_FALSE(called(L::draw_prompt_right_pressed));
      ASSERT_FALSE(calls().empty());
      EXPECT_EQ(calls().back(), L::fatal_file_error_exit.address);
    } else {
      // Covers `nothing` as well as `retry`, because the follow-up key 111 turns an ignored input
      // into a retry.
      EXPECT_TRUE(back);
      EXPECT_EQ(eax, 1u);
      EXPECT_TRUE(called(L::draw_prompt_right_pressed));
      EXPECT_FALSE(called(L::fatal_file_error_exit));
    }
  }
}

TEST_F(DiscPrompt, QuitShowsThePressedButtonAndEndsTheGame) {
  // The script ends with the click itself. As `ran_out` must stay false, this also shows that a
  // quit neither waits for the release nor reads a key.
  pointer = {{0, 0, 0}, {left_button, 110, 118}};
  const bool back = t.run(L::prompt_for_game_disc.address);
  EXPECT_FALSE(back);
  EXPECT_FALSE(ran_out);
  EXPECT_EQ(calls(), (fade_and_switch + opening + std::vector<u32>{poll, poll} + panel(L::draw_prompt_left_pressed) +
                         std::vector<u32>{wait, page_control, L::fatal_file_error_exit.address}));
  // For a call, the return address would lie shortly after the routine's start and the difference
  // would be small. The subtraction is unsigned, so an address below the routine wraps to a large
  // number and passes too.
  const u32 from = calls_of(L::fatal_file_error_exit)[0].return_address - L::prompt_for_game_disc.address;
  EXPECT_GE(from, 0x100u) << "the exit is jumped to, not called";
}

TEST_F(DiscPrompt, ThePromptPointerIsSetAndPutBackWordForWord) {
  const u16 cx = 0x4321;
  // The upper half of ecx is filled but not compared; just cx is expected to survive.
  t.c.ecx = 0xABCD0000u | cx;
  run(L::save_and_set_prompt_pointer);
  EXPECT_EQ(recomp::cx(t.c), cx);
  EXPECT_EQ(get(L::pointer_image), 2084);
  EXPECT_EQ(get(L::screen_word_4d67d6), 0);
  EXPECT_EQ(get(L::screen_word_4d67d8), 0);
  EXPECT_EQ(get(L::saved_pointer_image), 777);
  EXPECT_EQ(get(L::saved_pointer_offset_a), 5);
  EXPECT_EQ(get(L::saved_pointer_offset_b), 9);
  EXPECT_EQ(get(L::display_live_flag), 1);

  // Whatever the pointer looked like meanwhile, the restore brings back the
  // saved words.
  put(L::pointer_image, 1);
  put(L::screen_word_4d67d6, 2);
  put(L::screen_word_4d67d8, 3);
  // Raised by hand so that the restore's clearing of it can be seen.
  put(L::pointer_background_saved, 1);
  run(L::restore_pointer_shape);
  EXPECT_EQ(recomp::cx(t.c), cx);
  EXPECT_EQ(get(L::pointer_image), 777);
  EXPECT_EQ(get(L::screen_word_4d67d6), 5);
  EXPECT_EQ(get(L::screen_word_4d67d8), 9);
  EXPECT_EQ(get(L::display_live_flag), 1);
  EXPECT_EQ(get(L::pointer_background_saved), 0);
  // Saving and restoring each wait for frames and hand over the page once. The calls aren't
  // forgotten in between, hence two pairs.
  EXPECT_EQ(calls(), (std::vector<u32>{wait, page_control, wait, page_control}));
}

TEST_F(DiscPrompt, ThePanelIsShownAfterThePageAndKeepsCx) {
  const u16 cx = 0x1234;
  t.c.ecx = cx;
  put(L::display_live_flag, 1);
  // Replaces the fixture's stub to sample the flag during the copy. It goes from 1 to 0 and back
  // to 1, so checks before and after the call alone would miss the change.
  stub(L::show_prompt_panel_image, {.body = [this](CpuState&) { visible_at_copy = get(L::display_live_flag); }});
  run(L::show_disc_prompt_panel);
  EXPECT_EQ(recomp::cx(t.c), cx);
  EXPECT_EQ(calls(), (std::vector<u32>{wait, page_control, direct_drawing, image}));
  EXPECT_EQ(visible_at_copy, 0) << "the pointer is hidden while the panel is copied";
  EXPECT_EQ(get(L::display_live_flag), 1);

  t.forget_calls();
  run(L::redraw_disc_prompt_panel);
  // Redrawing goes straight from drawing the buttons to the copy, without the frame wait and page
  // hand-over that showing the panel includes.
  EXPECT_EQ(calls(), (std::vector<u32>{L::draw_prompt_buttons_up.address, direct_drawing, image}));
}

}  // namespace
}  // namespace kolv::testing
