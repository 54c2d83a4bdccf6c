// The in-game menu, its pages and the confirmation window of the Windows
// release, and the test of the pointer over the in-game panels.
#include <algorithm>

#include "front_end_menus/in_game_menu.h"
#include "in_game_panels_fixture.h"

namespace kolv::testing {
namespace {

// Runs the menu routines on a guest machine whose callees are recording stubs, then checks the
// memory they leave and the order of their calls. InGameMenu stubs the hot-spot list stack, the
// dialog box and the sound calls, so a page's own routine can run for real. GameMenuFrame also
// stubs the page routines, which leaves the frame logic of run_game_menu to be tested by itself. A
// button press is a countdown in guest memory: a test sets the page number and the countdowns,
// forgets earlier calls, runs a routine and reads the result. The hold-off, the closing flag and
// the two standard buttons' countdowns are shared by the pages, so they must be set before each
// run.
class InGameMenu : public InGamePanels {
 public:
  InGameMenu() {
    // EAX is left out of the kept registers, so a routine under test can't count on EAX after it
    // pushes or pops a list.
    for (recomp::Routine r : {L::push_hotspot_list, L::pop_hotspot_list})
      stub(r, {.body = {}, .kept = kept_registers::all & ~kept_registers::eax});
    for (recomp::Routine r : {L::draw_dialog_box, L::apply_sound_volumes, L::apply_music_switch})
      stub(r);
    // These are the two text lines of each question: 10 and 11, 208 and 209, 232 and 233. The
    // window finds the second line by adding 1 to the number of the first.
    for (u32 n : {10u, 11u, 208u, 209u, 232u, 233u})
      set_dword(L::text_pointer_table + 4 * n, text("text " + std::to_string(n)));
  }
  // Gives the guest address of a text, which is how a drawn string appears in drawn(); a picture
  // appears there by its number.
  u32 front_end_text(u32 n) { return dword(L::text_pointer_table + 4 * n); }
  u8 page_button(u32 i) { return byte(L::page_button_countdowns + i); }
  void set_page_button(u32 i, u32 v) { set_byte(L::page_button_countdowns + i, v); }
  // The list address is passed in EBP, so the recorded EBP of each push tells which hot spots a
  // page put in force, in call order.
  std::vector<u32> pushed_lists() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(L::push_hotspot_list)) out.push_back(call.ebp);
    return out;
  }
  // The flag and the origin are set together because the panel routines add the origin to their
  // 320 x 200 positions: x 72 becomes 232 and y 41 becomes 141.
  void high_resolution() {
    put(L::high_resolution_flag, 1);
    put(L::menu_origin_x, 160);
    put(L::menu_origin_y, 100);
  }
};

TEST_F(InGameMenu, ThePointerTestNamesEachPanelUnderThePointerAndKeepsEveryRegister) {
  high_resolution();
  put(L::game_menu_page, 1);
  put(L::confirmation_number, 0);
  // Box B open at (350, 250), beside the menu; box A closed.
  set_dword(L::message_box_b + message_box::x, 350);
  // The menu's last column is 184 + 160 = 344 and the box starts at 350, so no case below lies
  // over both panels.
  set_dword(L::message_box_b + message_box::y, 250);
  set_dword(L::message_box_b + message_box::open, 1);
  struct Case {
    const char* what;
    u32 x, y;
    u8 menu, box_b;
  };
  // Both edges of the menu belong to it: x 344 is inside and 345 is outside. The point (72, 41)
  // would hit if the routine forgot to add the origin.
  const Case cases[] = {
      {"the menu's top-left corner", 72 + 160, 41 + 100, 1, 0},
      {"the menu's bottom-right corner", 184 + 160, 159 + 100, 1, 0},
      {"right of the menu", 185 + 160, 100 + 100, 0, 0},
      {"above the menu", 100 + 160, 40 + 100, 0, 0},
      {"at the low-resolution place of the menu", 72, 41, 0, 0},
      {"over box B", 400, 300, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    point_at(k.x, k.y);
    // Starts at 1 although no confirmation window is open, so the check for 0 shows that the
    // routine writes a miss too and doesn't merely set hits.
    set_byte(L::pointer_over_confirmation_window_flag.address, 1);
    t.poison_registers();
    const CpuState before = t.c;
    run(L::test_pointer_over_panels);
    expect_registers_kept(before);
    EXPECT_EQ(get(L::pointer_view_x), k.x);
    EXPECT_EQ(get(L::pointer_view_y), k.y);
    EXPECT_EQ(get(L::pointer_over_confirmation_window_flag), 0);
    EXPECT_EQ(get(L::pointer_over_game_menu_flag), k.menu);
    EXPECT_EQ(get(L::pointer_over_box_b_flag), k.box_b);
    EXPECT_EQ(get(L::pointer_over_box_a_flag), 0);
    // The summary flag is the OR of the panel flags, so it must drop to 0 when the pointer is over
    // none of them.
    EXPECT_EQ(get(L::pointer_over_panel), k.menu | k.box_b);
  }

  // The confirmation window, and box A, which reads the pointer itself.
  put(L::game_menu_page, 0);
  put(L::confirmation_number, 2);
  set_dword(L::message_box_a + message_box::x, 80 + 160);
  set_dword(L::message_box_a + message_box::y, 71 + 100);
  set_dword(L::message_box_a + message_box::open, 1);
  point_at(90 + 160, 80 + 100);
  run(L::test_pointer_over_panels);
  EXPECT_EQ(get(L::pointer_over_confirmation_window_flag), 1);
  EXPECT_EQ(get(L::pointer_over_game_menu_flag), 0);
  EXPECT_EQ(get(L::pointer_over_box_a_flag), 1);
  EXPECT_EQ(get(L::pointer_over_panel), 1);
  // Only x differs from the hit before: y stays at 180, so the miss comes from the horizontal
  // limit alone.
  point_at(185 + 160, 80 + 100);
  run(L::test_pointer_over_panels);
  EXPECT_EQ(get(L::pointer_over_confirmation_window_flag), 0);
}

TEST_F(InGameMenu, TheConfirmationWindowAsksItsQuestionAndAnswersWithItsSecondButton) {
  struct Case {
    u32 question, first_text;
    recomp::Global<u32> answer;
  };
  // Question 7 shares the texts and the answer of question 3, which shows that a number other than
  // 1 and 2 can end in the third branch.
  const Case cases[] = {
      {1, 10, L::leave_request}, {2, 208, L::second_question_answer}, {3, 232, L::third_question_answer},
      {7, 232, L::third_question_answer}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.question);
    // Cleared for each case because questions 3 and 7 answer into the same global; the 1 left by
    // question 3 would otherwise let question 7 pass without answering.
    for (recomp::Global<u32> flag : {L::leave_request, L::second_question_answer, L::third_question_answer})
      put(flag, 0);
    high_resolution();
    put(L::confirmation_number, k.question);
    // A suppressor left over from another page must not hide the answer button: the window still
    // draws all five items and the second button still acts.
    put(L::second_button_suppressor, 1);
    put(L::first_standard_countdown, 0);
    // One run lowers 2 to 1, and a countdown that is still non-zero after lowering counts as the
    // press.
    put(L::second_standard_countdown, 2);
    t.forget_calls();
    run(L::run_confirmation_window);
    const std::vector<Drawn> expected = {
        {6431, 72 + 160, 71 + 100},
        {front_end_text(k.first_text), 80 + 160, 91 + 100},
        {front_end_text(k.first_text + 1), 80 + 160, 101 + 100},
        {6408, 80 + 160, 112 + 100},
        {6407, 138 + 160, 112 + 100},
    };
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(get(k.answer), 1u);
    EXPECT_EQ(get(L::confirmation_number), 0u);
    EXPECT_EQ(calls_of(L::pop_hotspot_list).size(), 1u);
    EXPECT_EQ(get(L::second_standard_countdown), 1);
  }
}

TEST_F(InGameMenu, AStandardButtonActsOnlyInTheFrameItsCountdownIsLoweredAndLeftNonZero) {
  struct Case {
    const char* what;
    u8 first, second, first_suppressed;
    bool closes, answered;
    u8 first_after, second_after;
  };
  // A countdown of 2 is lowered to 1 and acts, while 1 is lowered to 0 and does nothing. With both
  // at 2, both are lowered but only the first button's action is taken, so the window closes
  // without an answer. A hidden first button is neither drawn nor lowered, yet its countdown of 2
  // still closes the window.
  const Case cases[] = {
      {"idle", 0, 0, 0, false, false, 0, 0},
      {"the first button's last frame", 1, 0, 0, false, false, 0, 0},
      {"the first button pressed", 2, 0, 0, true, false, 1, 0},
      {"the second button's last frame", 0, 1, 0, false, false, 0, 0},
      {"both pressed: the first wins", 2, 2, 0, true, false, 1, 1},
      {"the first hidden keeps its countdown", 2, 0, 1, true, false, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put(L::leave_request, 0);
    put(L::confirmation_number, 1);
    put(L::first_standard_countdown, k.first);
    put(L::second_standard_countdown, k.second);
    put(L::first_button_suppressor, k.first_suppressed);
    t.forget_calls();
    run(L::run_confirmation_window);
    EXPECT_EQ(get(L::confirmation_number), k.closes ? 0u : 1u);
    EXPECT_EQ(get(L::leave_request), k.answered ? 1u : 0u);
    EXPECT_EQ(get(L::first_standard_countdown), k.first_after);
    EXPECT_EQ(get(L::second_standard_countdown), k.second_after);
    // The five items are the window, two text lines and two buttons; hiding the first button takes
    // away one.
    EXPECT_EQ(drawn().size(), k.first_suppressed ? 4u : 5u);
  }
  // Closed: nothing drawn.
  t.forget_calls();
  // The last case closed the window, so this run finds question 0. The suppressor keeps its 1,
  // which shows that a closed window returns before it touches shared state.
  put(L::second_button_suppressor, 1);
  run(L::run_confirmation_window);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(L::second_button_suppressor), 1);
}

TEST_F(InGameMenu, OpensOnItsMainPageOnlyWhenNothingIsOpen) {
  // Either panel blocks the menu by itself: first a question with number 1, then, with the
  // question gone, a menu already on page 4. One check of the empty call list covers both runs.
  put(L::confirmation_number, 1);
  run(L::open_game_menu);
  put(L::confirmation_number, 0);
  put(L::game_menu_page, 4);
  run(L::open_game_menu);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(get(L::game_menu_page), 4u);

  for (u8 high : {0, 1}) {
    put(L::game_menu_page, 0);
    put(L::high_resolution_flag, high);
    // A wrong origin on purpose: opening must set it for both resolutions, to 0 at low resolution
    // as well as to 160 at high.
    put(L::menu_origin_x, 7);
    // Presses left from an earlier use of the menu. If opening didn't clear them, the new menu
    // could act on them once its hold-off ended.
    for (u32 i = 0; i < 5; ++i) set_page_button(i, 3);
    put(L::first_standard_countdown, 2);
    put(L::second_standard_countdown, 2);
    t.forget_calls();
    run(L::open_game_menu);
    EXPECT_EQ(get(L::menu_origin_x), high ? 160u : 0u);
    EXPECT_EQ(get(L::menu_origin_y), high ? 100u : 0u);
    EXPECT_EQ(get(L::game_menu_page), 1u);
    EXPECT_EQ(get(L::menu_hold_off), 10);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(page_button(i), 0);
    // The OR is 0 only when both countdowns are 0.
    EXPECT_EQ(get(L::first_standard_countdown) | get(L::second_standard_countdown), 0);
    // Opening pushes one list and pops none, since no menu list is in force yet; closing later
    // takes off that one list.
    EXPECT_EQ(calls(), std::vector<u32>{L::push_hotspot_list.address});
    EXPECT_EQ(pushed_lists(), std::vector<u32>{L::game_menu_main_hotspots});
  }
}

TEST_F(InGameMenu, TheMainPageMarksTheButtonsThatCannotBeUsedInAGame) {
  high_resolution();
  put(L::dialog_box_x, 72);
  put(L::dialog_box_y, 41);
  put(L::label_width_limit, 90);
  for (u32 i = 0; i < 5; ++i) {
    // Each label has its own width, 20, 22, 24, 26 and 28, so a label centred by another label's
    // width would land in the wrong place.
    const u32 label = text("label " + std::to_string(i), 20 + 2 * i);
    set_dword(L::game_menu_label_pointers + 4 * i, label);
  }
  struct Case {
    const char* what;
    u8 sound_open, linked;
    bool sound_marked;
  };
  // Buttons 1 and 2 carry the mark in all three cases. Button 5 carries it only without sound
  // output, and the linked mode changes nothing in these marks.
  const Case cases[] = {{"no sound output", 0, 0, true}, {"sound open", 1, 0, false}, {"sound open, linked", 1, 1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    put(L::sound_device_open, k.sound_open);
    // Stays 0 in every case, so the sound device alone is enough to take the mark off button 5.
    put(L::music_device_open, 0);
    put(L::game_mode, k.linked);
    put(L::click_pending_flag, 0);
    put(L::menu_hold_off, 3);
    set_page_button(0, 0);
    set_page_button(1, 0);
    set_page_button(2, 5);  // chosen, pressed: lowered to 3 and drawn pressed
    set_page_button(3, 1);  // chosen, not pressed
    set_page_button(4, 0);
    t.forget_calls();
    run(L::draw_game_menu_main_page);
    EXPECT_EQ(get(L::second_button_suppressor), 1);
    const auto box = calls_of(L::draw_dialog_box);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(box[0].eax, 72u);
    EXPECT_EQ(box[0].ebx, 41u);
    EXPECT_EQ(box[0].ecx & 0xFFFFu, 6432u);
    std::vector<u32> pictures;
    // drawn() mixes pictures and strings. Picture numbers fit in 16 bits and the text addresses
    // lie above them, so the limit 0x10000 keeps the pictures.
    for (const Drawn& d : drawn())
      if (d.what < 0x10000) pictures.push_back(d.what);
    // After the first picture comes one face per button: 6420 idle, 6422 pressed, 6421 chosen but
    // not pressed. The mark 6438 follows the face it covers, so it has to be drawn after it.
    std::vector<u32> expected = {4731, 6420, 6438, 6420, 6438, 6422, 6421};
    expected.push_back(6420);
    if (k.sound_marked) expected.push_back(6438);
    EXPECT_EQ(pictures, expected);
    EXPECT_EQ(page_button(2), 3);
    EXPECT_EQ(page_button(3), 1);
    EXPECT_EQ(get(L::menu_hold_off), 2);
    // The pressed button's label moves by (1, 1) and is centred on 45.
    const auto strings = calls_of(L::draw_string);
    ASSERT_EQ(strings.size(), 5u);
    // Label 2 is 24 wide, so it starts 45 - 12 = 33 into the button; with the press offset of 1
    // that gives x = 160 + 86 + 1 + 33 = 280. Label 3 has no offset and is 26 wide, so it starts
    // at 160 + 86 + 32 = 278.
    EXPECT_EQ(strings[2].eax, 160u + 86 + 1 + (45 - 12));
    EXPECT_EQ(strings[2].ebx, 100u + 93 + 3 + 1);
    EXPECT_EQ(strings[3].eax, 160u + 86 + (45 - 13));
    EXPECT_EQ(strings[3].ebx, 100u + 109 + 3);
    EXPECT_EQ(strings[3].ecx & 0xFFFFu, 4889u);
    EXPECT_EQ(strings[3].edx, 90u);
  }
  // The first picture lies at the box position plus (64, 100) plus origin.
  EXPECT_EQ(drawn()[0], (Drawn{4731, 72 + 64 + 160, 41 + 100 + 100}));
  // While a press is being handled the countdowns stand still.
  put(L::click_pending_flag, 1);
  set_page_button(2, 5);
  run(L::draw_game_menu_main_page);
  EXPECT_EQ(page_button(2), 5);
}

// The labels are centred by their width in the small font and drawn in the
// button font, as the front end's own menus do.
TEST_F(InGameMenu, TheMainPageMeasuresItsLabelsInTheSmallFont) {
  put(L::label_width_limit, 90);
  std::vector<u32> labels;
  for (u32 i = 0; i < 5; ++i) {
    labels.push_back(text("label " + std::to_string(i), 20));
    set_dword(L::game_menu_label_pointers + 4 * i, labels.back());
  }
  run(L::draw_game_menu_main_page);
  const auto measured = calls_of(L::measure_string);
  // From here on this local hides the drawn() helper, so the test reads the recorded string calls
  // directly.
  const auto drawn = calls_of(L::draw_string);
  ASSERT_EQ(measured.size(), 5u);
  ASSERT_EQ(drawn.size(), 5u);
  for (u32 i = 0; i < 5; ++i) {
    SCOPED_TRACE(::testing::Message() << "button " << i + 1);
    EXPECT_EQ(measured[i].esi, labels[i]);
    // The font number is compared in the low 16 bits of ECX; the upper half is left open.
    // Measuring takes 4733 and drawing 4889, so the two calls must each load their own font.
    EXPECT_EQ(measured[i].ecx & 0xFFFFu, 4733u);
    EXPECT_EQ(drawn[i].esi, labels[i]);
    EXPECT_EQ(drawn[i].ecx & 0xFFFFu, 4889u);
  }
}

// Replaces the pages' set-up, drawing and apply routines by stubs, so that a frame shows only
// which of them run_game_menu calls and in what order. Most of the stubs keep no registers, so the
// frame can't carry a value across a call in one. They also leave the page number alone, except
// the main page's set-up, whose effect the frame needs when it goes on to draw that page.
class GameMenuFrame : public InGameMenu {
 public:
  GameMenuFrame() {
    for (recomp::Routine r :
         {L::draw_game_menu_main_page, L::show_game_menu_load_page, L::show_game_menu_save_page,
          L::show_game_menu_sound_page, L::show_game_menu_settings_page, L::show_game_menu_confirm_page,
          L::run_game_menu_settings_page, L::run_game_menu_sound_page, L::draw_game_menu_confirm_page,
          L::apply_display_page, L::apply_play_page, L::apply_pointer_page, L::replace_with_display_page_hotspots,
          L::replace_with_play_page_hotspots, L::upload_palette, L::apply_sound_page, L::build_brightness_table,
          L::apply_brightness_table})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // The main page's set-up stands in as itself: page 1, the standard
    // buttons' countdowns cleared.
    stub(L::show_game_menu_main_page, {.body = [this](CpuState&) {
           put(L::game_menu_page, 1);
           put(L::first_standard_countdown, 0);
           put(L::second_standard_countdown, 0);
         }});
  }
  // Puts the menu on a page with no hold-off, no closing request and no standard button pressed.
  // The five page-button countdowns are not reset here; a test that needs them sets them itself.
  void on_page(u32 page) {
    put(L::game_menu_page, page);
    put(L::menu_hold_off, 0);
    put(L::menu_closing_flag, 0);
    put(L::first_standard_countdown, 0);
    put(L::second_standard_countdown, 0);
    t.forget_calls();
  }
  void frame() { run(L::run_game_menu); }
};

TEST_F(GameMenuFrame, PageButtonsActWhenTheirCountdownComesDownToTwo) {
  on_page(1);
  // Frame 1 takes index 4 from 5 to 4 and index 0 from 3 to 2, so the load page is set up. Frames
  // 2 and 3 take index 4 to 3 and then to 2, where the sound page is set up for the first time.
  set_page_button(4, 5);
  set_page_button(0, 3);
  frame();
  EXPECT_EQ(page_button(4), 4);
  EXPECT_EQ(page_button(0), 2);
  EXPECT_EQ(calls_of(L::show_game_menu_load_page).size(), 1u);
  EXPECT_TRUE(calls_of(L::show_game_menu_sound_page).empty());
  t.forget_calls();
  put(L::game_menu_page, 1);
  frame();
  frame();
  EXPECT_EQ(calls_of(L::show_game_menu_sound_page).size(), 1u) << "at 2, not at 3";
  frame();
  EXPECT_EQ(calls_of(L::show_game_menu_sound_page).size(), 2u) << "and again at 1";
  // The buttons are taken in the order 1, 2, 5, 4, 3.
  on_page(1);
  // The stubbed set-ups leave the menu on page 1, so all five buttons get their turn in a single
  // frame and the order in which they are tested shows.
  for (u32 i = 0; i < 5; ++i) set_page_button(i, 1);
  frame();
  const std::vector<u32> setups = {L::show_game_menu_load_page.address, L::show_game_menu_save_page.address,
                                   L::show_game_menu_sound_page.address, L::show_game_menu_settings_page.address,
                                   L::show_game_menu_confirm_page.address};
  std::vector<u32> seen;
  // Drops the other calls of the frame, such as the drawing of the page, and keeps the set-ups in
  // call order.
  for (u32 a : calls())
    if (std::find(setups.begin(), setups.end(), a) != setups.end()) seen.push_back(a);
  EXPECT_EQ(seen, setups);
  EXPECT_EQ(get(L::second_button_suppressor), 0);
}

TEST_F(GameMenuFrame, TheHoldOffClearsEveryCountdown) {
  on_page(1);
  put(L::menu_hold_off, 2);
  // Without the hold-off a 3 would come down to 2 and open a page, and the standard countdown of 2
  // would close the menu. The frame still draws the page while it ignores them.
  for (u32 i = 0; i < 5; ++i) set_page_button(i, 3);
  put(L::first_standard_countdown, 2);
  frame();
  EXPECT_EQ(get(L::menu_hold_off), 1);
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(page_button(i), 0);
  EXPECT_EQ(get(L::first_standard_countdown), 0);
  EXPECT_EQ(get(L::game_menu_page), 1u) << "the main page's button was cleared before it could close the menu";
  EXPECT_EQ(calls_of(L::draw_game_menu_main_page).size(), 1u);
}

TEST_F(GameMenuFrame, ClosingTakesTheListOffAndAppliesNothing) {
  for (u32 page : {1u, 4u, 5u, 6u}) {
    SCOPED_TRACE(page);
    on_page(page);
    put(L::menu_closing_flag, 1);
    // A press that would leave the game or apply a page if the frame looked at it. The closing
    // flag has to be tested first, so that the pop is the frame's only call.
    put(L::second_standard_countdown, 2);
    put(L::click_pending_flag, 1);
    put(L::second_button_suppressor, 1);
    frame();
    EXPECT_EQ(calls(), std::vector<u32>{L::pop_hotspot_list.address});
    EXPECT_EQ(get(L::game_menu_page), 0u);
    EXPECT_EQ(get(L::click_pending_flag), 0);
    EXPECT_EQ(get(L::second_button_suppressor), 0);
  }
  // The main page's standard button closes the menu.
  on_page(1);
  // The countdown becomes non-zero only while the page is being drawn, so the frame must read it
  // after the drawing; read before, it would be 0 and the menu would stay open.
  stub(L::draw_game_menu_main_page, {.body = [this](CpuState&) { put(L::first_standard_countdown, 1); }});
  frame();
  EXPECT_EQ(get(L::game_menu_page), 0u);
  EXPECT_EQ(calls_of(L::pop_hotspot_list).size(), 1u);
  // A closed menu does nothing.
  t.forget_calls();
  frame();
  EXPECT_TRUE(calls().empty());
}

TEST_F(GameMenuFrame, TheConfirmPageLeavesTheGameOrGoesBack) {
  // The second button: leave.
  on_page(6);
  put(L::leave_request, 0);
  put(L::second_standard_countdown, 2);
  // 0xFF can't be taken for the expected 0, so the check fails if the main page is never drawn.
  u8 seen_by_main_page = 0xFF;
  // The countdown is 2 before the frame and 0 while the main page is drawn, yet the game is left
  // afterwards. So the frame hides the press during that drawing and puts it back before it looks
  // at the confirm page's buttons.
  stub(L::draw_game_menu_main_page, {.body = [&](CpuState&) { seen_by_main_page = get(L::second_standard_countdown); }});
  frame();
  EXPECT_EQ(seen_by_main_page, 0) << "the main page underneath shows its buttons unpressed";
  EXPECT_EQ(get(L::leave_request), 1u);
  EXPECT_EQ(get(L::game_menu_page), 0u);
  EXPECT_EQ(calls(), (std::vector<u32>{L::draw_game_menu_main_page.address, L::draw_game_menu_confirm_page.address,
                                       L::pop_hotspot_list.address}));
  // The first: back to the main page, drawn in the same frame.
  on_page(6);
  put(L::leave_request, 0);
  put(L::first_standard_countdown, 2);
  stub(L::draw_game_menu_main_page, {.body = {}, .kept = kept_registers::none});
  stub(L::draw_game_menu_confirm_page, {.body = [this](CpuState&) { put(L::first_standard_countdown, 1); }});
  frame();
  EXPECT_EQ(get(L::leave_request), 0u);
  EXPECT_EQ(get(L::game_menu_page), 1u);
  // The main page is drawn twice: first underneath the confirm page, then as the current page once
  // its set-up has run.
  EXPECT_EQ(calls(), (std::vector<u32>{L::draw_game_menu_main_page.address, L::draw_game_menu_confirm_page.address,
                                       L::pop_hotspot_list.address, L::show_game_menu_main_page.address,
                                       L::draw_game_menu_main_page.address}));
}

TEST_F(GameMenuFrame, TheSettingsDialogGoesBackAPageOrAppliesEveryPageVisited) {
  struct Case {
    const char* what;
    u8 settings_page;
    bool first;
    std::vector<u32> calls;
    u8 page_after;
    u32 menu_after;
  };
  // The second button applies the current page and then each one before it, down to the display
  // page, so from page 2 the order is pointer, play, display. From page 0 the two later pages are
  // left out; a page's state is loaded when the dialog turns to it, so they have no choices to
  // apply. The first button steps back one page, changes the list and keeps the menu on page 4.
  const Case cases[] = {
      {"back from the play page", 1, true,
       {L::run_game_menu_settings_page.address, L::pop_hotspot_list.address,
        L::replace_with_display_page_hotspots.address},
       0, 4},
      {"back from the pointer page", 2, true,
       {L::run_game_menu_settings_page.address, L::pop_hotspot_list.address, L::replace_with_play_page_hotspots.address},
       1, 4},
      {"applied from the display page", 0, false,
       {L::run_game_menu_settings_page.address, L::apply_display_page.address, L::pop_hotspot_list.address}, 0, 0},
      {"applied from the play page", 1, false,
       {L::run_game_menu_settings_page.address, L::apply_play_page.address, L::apply_display_page.address,
        L::pop_hotspot_list.address},
       1, 0},
      {"applied from the pointer page", 2, false,
       {L::run_game_menu_settings_page.address, L::apply_pointer_page.address, L::apply_play_page.address,
        L::apply_display_page.address, L::pop_hotspot_list.address},
       2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    on_page(4);
    put(L::settings_page, k.settings_page);
    (k.first ? put(L::first_standard_countdown, 1) : put(L::second_standard_countdown, 1));
    frame();
    EXPECT_EQ(calls(), k.calls);
    EXPECT_EQ(get(L::settings_page), k.page_after);
    EXPECT_EQ(get(L::game_menu_page), k.menu_after);
    // The press has to be used up by the step back. Left at 1, it would count again in the next
    // frame and carry the dialog from page 2 past page 1.
    if (k.first) {
      EXPECT_EQ(get(L::first_standard_countdown), 0);
    }
  }
}

TEST_F(GameMenuFrame, CancellingTheFirstSettingsPagePutsTheBrightnessBack) {
  on_page(4);
  put(L::settings_page, 0);
  put(L::brightness_setting, 4);
  put(L::brightness_before_edit, 2);
  // The page's routine is a stub and lowers nothing, so the countdown is still 1 when the frame
  // reads it, and a non-zero value counts as the press.
  put(L::first_standard_countdown, 1);
  frame();
  EXPECT_EQ(get(L::brightness_setting), 2u);
  // The table is built before it is applied, and the palette is uploaded after that, so the screen
  // gets the old brightness back before the main page is set up and drawn.
  const std::vector<u32> expected = {
      L::run_game_menu_settings_page.address, L::build_brightness_table.address, L::apply_brightness_table.address,
      L::upload_palette.address, L::pop_hotspot_list.address, L::show_game_menu_main_page.address,
      L::draw_game_menu_main_page.address};
  EXPECT_EQ(calls(), expected);
  // Built from the value saved before the edit, 2, and not from the edited 4.
  EXPECT_EQ(calls_of(L::build_brightness_table)[0].arguments[0], 2u);
  const StubCall apply = calls_of(L::apply_brightness_table)[0];
  EXPECT_EQ(apply.arguments[0], L::game_screen_palette);
  EXPECT_EQ(apply.arguments[1], L::working_palette);
  EXPECT_EQ(apply.arguments[2], 256u);
  // Whatever the frame pushed for these calls must be off the stack again when it returns.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(get(L::game_menu_page), 1u);
}

TEST_F(GameMenuFrame, CancellingTheSoundPageRestoresTheSettingsButNotTheThirdSwitch) {
  on_page(5);
  put(L::music_volume, 40);
  put(L::second_volume, 50);
  put(L::music_switch, 0);
  put(L::second_sound_switch, 0);
  put(L::third_sound_switch, 255);
  // The backup is four dwords: the music volume, the second volume, the music switch and the
  // second switch. The third switch has no place in it, which is why it keeps its 255 when the
  // page is cancelled.
  set_dword(L::sound_settings_backup + 0, 200);
  set_dword(L::sound_settings_backup + 4, 100);
  set_dword(L::sound_settings_backup + 8, 1);
  set_dword(L::sound_settings_backup + 12, 1);
  put(L::first_standard_countdown, 1);
  frame();
  EXPECT_EQ(get(L::music_volume), 200);
  EXPECT_EQ(get(L::second_volume), 100);
  EXPECT_EQ(get(L::music_switch), 1);
  EXPECT_EQ(get(L::second_sound_switch), 1);
  EXPECT_EQ(get(L::third_sound_switch), 255);
  EXPECT_EQ(calls(), (std::vector<u32>{L::run_game_menu_sound_page.address, L::apply_sound_volumes.address,
                                       L::pop_hotspot_list.address, L::show_game_menu_main_page.address,
                                       L::draw_game_menu_main_page.address}));
  // The second button applies the page and closes the menu.
  on_page(5);
  put(L::second_standard_countdown, 1);
  frame();
  EXPECT_EQ(calls(), (std::vector<u32>{L::run_game_menu_sound_page.address, L::apply_sound_page.address,
                                       L::pop_hotspot_list.address}));
  EXPECT_EQ(get(L::game_menu_page), 0u);
}

TEST_F(InGameMenu, TheSoundPageStartsFromTheSettingsInForceAndAppliesItsChoices) {
  put(L::music_volume, 0x9F);
  put(L::second_volume, 0x40);
  put(L::music_switch, 1);
  put(L::second_sound_switch, 0);
  put(L::third_sound_switch, 0);
  // A stale mark in the second half of the row: the set-up must clear it as well as set the first
  // half, or both choices would show as taken.
  set_byte(L::sound_row_3_toggles + 1, 1);
  run(L::show_game_menu_sound_page);
  EXPECT_EQ(get(L::game_menu_page), 5u);
  EXPECT_EQ(get(L::menu_hold_off), 10);
  EXPECT_EQ(dword(L::sound_settings_backup + 0), 0x9Fu);
  EXPECT_EQ(dword(L::sound_settings_backup + 4), 0x40u);
  EXPECT_EQ(dword(L::sound_settings_backup + 8), 1u);
  EXPECT_EQ(dword(L::sound_settings_backup + 12), 0u);
  // Each row is a pair of bytes with one of them set. In rows 1 and 2 the first byte stands for a
  // switch that is on; in row 3 it is the other way round, so the switch value 0 sets the first
  // byte.
  EXPECT_EQ(byte(L::sound_row_3_toggles), 1);
  EXPECT_EQ(byte(L::sound_row_3_toggles + 1), 0);
  EXPECT_EQ(byte(L::sound_row_1_toggles), 1);
  EXPECT_EQ(byte(L::sound_row_2_toggles + 1), 1);
  // The bars count in steps of 8: 0x9F is 159, and 159 / 8 rounds down to 19, or 0x13, while 0x40
  // gives 8.
  EXPECT_EQ(get(L::music_volume_bar), 0x13);
  EXPECT_EQ(get(L::second_volume_bar), 0x08);
  EXPECT_EQ(calls(), (std::vector<u32>{L::pop_hotspot_list.address, L::push_hotspot_list.address}));
  EXPECT_EQ(pushed_lists(), std::vector<u32>{L::sound_menu_hotspots});

  // Applied: the rows and bars become the settings.
  set_byte(L::sound_row_1_toggles, 0);
  set_byte(L::sound_row_2_toggles, 1);
  set_byte(L::sound_row_3_toggles, 0);
  // Applying multiplies by 8: 31 gives 248, the largest step that fits in a byte, while 32 gives
  // 256, whose low byte is 0.
  put(L::music_volume_bar, 31);
  put(L::second_volume_bar, 32);
  u8 switch_seen_by_music = 0xFF;
  // Reads the switch at the moment of the call, because after the run it already holds the new 0
  // and the order could no longer be seen.
  stub(L::apply_music_switch, {.body = [&](CpuState&) { switch_seen_by_music = get(L::music_switch); }});
  t.forget_calls();
  run(L::apply_sound_page);
  EXPECT_EQ(switch_seen_by_music, 1) << "the music switch compares the row with the old setting";
  EXPECT_EQ(get(L::music_switch), 0);
  EXPECT_EQ(get(L::second_sound_switch), 1);
  EXPECT_EQ(get(L::music_volume), 248);
  EXPECT_EQ(get(L::second_volume), 0) << "the low byte of 256";
  // Row 3's first byte is 0, so the switch becomes all ones. Both bytes are checked because the
  // switch is wider than one byte.
  EXPECT_EQ(byte(L::third_sound_switch.address), 255);
  EXPECT_EQ(byte(L::third_sound_switch.address + 1), 255);
  EXPECT_EQ(calls(), (std::vector<u32>{L::apply_music_switch.address, L::apply_sound_volumes.address}));
}

TEST_F(InGameMenu, TheLoadPageListsTheFirstUsedSlotAmongItsRows) {
  struct Case {
    bool none_used;
    u8 slot;
    u8 first_listed;
  };
  // Slot 2 is already in view in a list that starts at 0, so the list isn't moved. Slots 4 and 6
  // become its first row, and for slot 9 the start stops at 6.
  const Case cases[] = {{true, 0, 0}, {false, 2, 0}, {false, 4, 4}, {false, 6, 6}, {false, 9, 6}};
  const Case* current = nullptr;
  stub(L::find_first_used_save_slot, {.body = [&current](CpuState& c) {
                                        // The carry flag tells that no slot is used and AL holds
                                        // the slot. The 0x12 in AH is there to show that the page
                                        // takes the low byte alone: a selected slot of 0x1202
                                        // would be wrong.
                                        c.cf = current->none_used;
                                        c.eax = 0x1200u | current->slot;
                                      },
                                      .kept = kept_registers::none});
  stub(L::copy_slot_name, {.body = {}, .kept = kept_registers::none});
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.slot));
    current = &k;
    t.forget_calls();
    run(L::show_game_menu_load_page);
    EXPECT_EQ(get(L::game_menu_page), 2u);
    EXPECT_EQ(get(L::menu_hold_off), 4);
    EXPECT_EQ(get(L::selected_save_slot), k.slot);
    EXPECT_EQ(get(L::first_listed_save_slot), k.first_listed);
    EXPECT_EQ(calls_of(L::copy_slot_name)[0].eax & 0xFFu, k.slot);
    EXPECT_EQ(pushed_lists(), std::vector<u32>{L::load_menu_hotspots});
  }
}

TEST_F(InGameMenu, TheSettingsPageTurnsOnItsNextPageButton) {
  for (recomp::Routine r : {L::replace_with_play_page_hotspots, L::replace_with_pointer_page_hotspots,
                            L::load_play_page_state, L::load_pointer_page_state, L::draw_display_settings_dialog,
                            L::draw_play_settings_page, L::draw_pointer_settings_page})
    stub(r, {.body = {}, .kept = kept_registers::none});
  struct Case {
    u8 page, countdown;
    std::vector<u32> calls;
    u8 page_after, countdown_after;
  };
  // A countdown of 2 turns the page: the new list is put in force, the new page's state is loaded,
  // and that page is drawn in the same call. At 1 nothing turns. The pointer page has no next
  // page, so it is just drawn and its countdown stays at 2.
  const Case cases[] = {
      {0, 1, {L::draw_display_settings_dialog.address}, 0, 1},
      {0, 2,
       {L::replace_with_play_page_hotspots.address, L::load_play_page_state.address, L::draw_play_settings_page.address},
       1, 0},
      {1, 2,
       {L::replace_with_pointer_page_hotspots.address, L::load_pointer_page_state.address,
        L::draw_pointer_settings_page.address},
       2, 0},
      {2, 2, {L::draw_pointer_settings_page.address}, 2, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.page} << " " << int{k.countdown});
    put(L::settings_page, k.page);
    put(L::next_page_countdown, k.countdown);
    put(L::first_standard_countdown, 3);
    t.forget_calls();
    run(L::run_game_menu_settings_page);
    EXPECT_EQ(calls(), k.calls);
    EXPECT_EQ(get(L::settings_page), k.page_after);
    EXPECT_EQ(get(L::next_page_countdown), k.countdown_after);
    // The first button's press is dropped only when the page turns, so that it can't act on the
    // new page; otherwise it keeps its 3. In these cases a final next-page countdown of 0 means
    // that the page has turned.
    EXPECT_EQ(get(L::first_standard_countdown), k.countdown_after == 0 ? 0 : 3);
  }
}

}  // namespace
}  // namespace kolv::testing
