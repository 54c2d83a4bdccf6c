// The in-game message boxes: answers by release over the pressed button or
// by the countdown, dragging within the view, the drawing of each box, box
// B's opening with its measured labels and its answers to the link code.
#include "in_game_panels_fixture.h"

namespace kolv::testing {
namespace {

namespace f = message_box;

// Each box's record and routines, and its geometry as the player sees it.
struct BoxA {
  static constexpr u32 record = Win::message_box_a;
  // The edges are offsets from the box's top left corner and are inclusive: column 48 still
  // belongs to box A's first button, column 49 does not.
  static constexpr i32 height = 46, button_top = 27, button_bottom = 41, first_right = 48, second_right = 106;
  static constexpr recomp::Routine handle_input = Win::handle_message_box_a_input;
  static constexpr recomp::Routine pointer_over = Win::pointer_over_box_a;
  // Only the closed-box pointer test reads this: with true it expects the carry flag clear, with
  // false it expects it set.
  static constexpr bool has_options = true;
};
struct BoxB {
  static constexpr u32 record = Win::message_box_b;
  // The inclusive height puts the last row of a box at y = 50 on row 110, which the stored-pointer
  // test relies on.
  static constexpr i32 height = 60, button_top = 41, button_bottom = 51, first_right = 40, second_right = 98;
  static constexpr recomp::Routine handle_input = Win::handle_message_box_b_input;
  static constexpr recomp::Routine pointer_over = Win::pointer_over_box_b;
  static constexpr bool has_options = false;
};

// The base class of a typed test depends on its template parameter, so those tests reach these
// members through this->. The classes below fix the box and can use the plain names.
template <class Box>
class MessageBoxInput : public InGamePanels {
 public:
  // The parameter hides the namespace alias f here and is a byte offset into the record. The value
  // comes back unsigned, so tests cast it where they compare it as a signed position.
  u32 field(u32 f) { return dword(Box::record + f); }
  void set(u32 f, u32 v) { set_dword(Box::record + f, v); }

  // An open box at (100, 50) with both labels and a long countdown.
  void open_box() {
    set(f::x, 100);
    set(f::y, 50);
    set(f::first_label_text, text("Yes"));
    set(f::second_label_text, text("No"));
    set(f::open, 1);
    set(f::first_pressed, 0);
    set(f::second_pressed, 0);
    set(f::dragging, 0);
    set(f::countdown, 500);
    set(f::countdown_start, 600);
  }
  // The pointer over the middle of a button, or over the panel between
  // the buttons' rows.
  void point_at_first() { point_at(100 + 20, 50 + Box::button_top + 3); }
  // One pair of offsets serves both boxes: 80 lies between 66 and the smaller right edge, 98, and
  // 20 lies between 8 and 40. Three rows below the button's top is inside either height.
  void point_at_second() { point_at(100 + 80, 50 + Box::button_top + 3); }
  // Row 5 is above both boxes' buttons, which start at 27 and 41, so a press here takes hold of
  // the panel.
  void point_at_panel() { point_at(100 + 50, 50 + 5); }
  // One call stands for one frame, so a countdown left to run drops by one per call.
  void frame() { run(Box::handle_input); }
};
using Boxes = ::testing::Types<BoxA, BoxB>;
TYPED_TEST_SUITE(MessageBoxInput, Boxes);

TYPED_TEST(MessageBoxInput, AButtonAnswersWhenReleasedOverTheButtonPressed) {
  struct Case {
    const char* what;
    bool press_first;  // else the second
    bool release_over_first;
    // 0 stands for no answer, and the box must then still be open.
    u32 result;
  };
  const Case cases[] = {
      {"first pressed, released over it", true, true, f::first_answer},
      {"second pressed, released over it", false, false, f::second_answer},
      {"first pressed, released over the second", true, false, 0},
      {"second pressed, released over the first", false, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The cases share one memory, so the state is set anew for each. The result is not among the
    // fields set here; the extra frame at the end of the loop checks that the handler clears it.
    this->open_box();
    this->left_button(true);
    k.press_first ? this->point_at_first() : this->point_at_second();
    this->frame();
    // The press only marks a button, and one mark excludes the other. The answer waits for the
    // release, which is a separate frame.
    EXPECT_EQ(this->field(f::first_pressed), k.press_first ? 1u : 0u);
    EXPECT_EQ(this->field(f::second_pressed), k.press_first ? 0u : 1u);
    EXPECT_EQ(this->field(f::countdown), 600u) << "a press restarts the countdown";
    EXPECT_EQ(this->field(f::dragging), 0u);
    this->left_button(false);
    k.release_over_first ? this->point_at_first() : this->point_at_second();
    this->frame();
    EXPECT_EQ(this->field(f::result), k.result);
    EXPECT_EQ(this->field(f::open), k.result != 0 ? 0u : 1u);
    if (k.result == 0) {
      EXPECT_EQ(this->field(f::countdown), 599u) << "the countdown resumes";
    }
    // The next frame takes the answer back.
    this->set(f::first_pressed, 0);
    // A mark can outlast a release elsewhere, so both are cleared before the frame that has to
    // give no answer.
    this->set(f::second_pressed, 0);
    this->frame();
    EXPECT_EQ(this->field(f::result), 0u);
  }
}

TYPED_TEST(MessageBoxInput, TheCountdownAnswersWithTheSecondButtonUnlessTheFirstIsStillPressed) {
  this->open_box();
  // Two frames separate the step that only counts from the one that answers: 2 to 1 leaves the box
  // open, 1 to 0 answers and closes it in the same call.
  this->set(f::countdown, 2);
  this->left_button(false);
  this->point_at(0, 0);
  this->frame();
  EXPECT_EQ(this->field(f::countdown), 1u);
  EXPECT_EQ(this->field(f::open), 1u);
  this->frame();
  EXPECT_EQ(this->field(f::countdown), 0u);
  EXPECT_EQ(this->field(f::result), f::second_answer);
  // The handler sets this mark itself when time runs out; no press took place in this test.
  EXPECT_EQ(this->field(f::second_pressed), 1u);
  EXPECT_EQ(this->field(f::open), 0u);

  // Pressed and released elsewhere, the first button stays marked and the
  // countdown's answer is the first button's.
  this->open_box();
  this->set(f::countdown, 1);
  // The mark is written directly instead of being made by a press. The left button is still up and
  // the pointer still at (0, 0), so only the countdown can answer.
  this->set(f::first_pressed, 1);
  this->set(f::second_pressed, 0);
  this->frame();
  EXPECT_EQ(this->field(f::result), f::first_answer);
  EXPECT_EQ(this->field(f::open), 0u);
}

TYPED_TEST(MessageBoxInput, PressingThePanelDragsTheBoxWithinTheView) {
  using Box = TypeParam;
  struct Case {
    const char* what;
    bool high;
    // The low resolution rows pass 0 here, and still expect a limit of 184 less the box height, so
    // that limit cannot come from the screen height.
    u32 screen_height;
    u32 to_x, to_y;      // pointer position of the drag step
    i32 box_x, box_y;    // where the box lands
  };
  const i32 low_y_max = 184 - Box::height;
  // The box goes to the pointer less the grab offset (50, 5), then is held to the limits. (130,
  // 60) gives (80, 55); (10, 2) gives (-40, -3), held to (0, 0); (300, 199) gives (250, 194), held
  // for box A to (160, 138). With 480 lines box A stops at y = 402.
  const Case cases[] = {
      {"within the view", false, 0, 130, 60, 80, 55},
      {"past the left and top", false, 0, 10, 2, 0, 0},
      {"past the right and bottom, low resolution", false, 0, 300, 199, 160, low_y_max},
      {"past the right and bottom, high resolution", true, 480, 639, 479, 432, 480 - 32 - Box::height},
      {"a 400-line screen", true, 400, 639, 399, 432, 400 - 32 - Box::height},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->open_box();
    this->put(Win::high_resolution_flag, k.high ? 1 : 0);
    this->put(Win::screen_height, k.screen_height);
    this->left_button(true);
    this->point_at_panel();  // (150, 55): grab (50, 5)
    // The first frame only records where the panel was grabbed; the box moves in a later frame,
    // when the pointer has moved.
    this->frame();
    EXPECT_EQ(this->field(f::dragging), 1u);
    EXPECT_EQ(this->field(f::grab_x), 50u);
    EXPECT_EQ(this->field(f::grab_y), 5u);
    EXPECT_EQ(this->field(f::countdown), 600u);
    // The press has already put the countdown at 600, so a different value is needed to see that
    // the drag step restarts it too.
    this->set(f::countdown, 7);
    this->point_at(k.to_x, k.to_y);
    this->frame();
    EXPECT_EQ(static_cast<i32>(this->field(f::x)), k.box_x);
    EXPECT_EQ(static_cast<i32>(this->field(f::y)), k.box_y);
    EXPECT_EQ(this->field(f::countdown), 600u) << "each drag step restarts the countdown";
    EXPECT_EQ(this->field(f::first_pressed) | this->field(f::second_pressed), 0u);
    // Released, the box stays and stops following.
    this->left_button(false);
    this->frame();
    EXPECT_EQ(this->field(f::dragging), 0u);
    EXPECT_EQ(static_cast<i32>(this->field(f::x)), k.box_x);
  }
}

TYPED_TEST(MessageBoxInput, APressOutsideTheBoxDoesNothing) {
  this->open_box();
  this->left_button(true);
  // Column 96 is the last one of the panel, so 97 misses it by a single pixel while the row is
  // still the box's first.
  this->point_at(100 + 97, 50);
  this->frame();
  EXPECT_EQ(this->field(f::dragging), 0u);
  // With the button held down outside the box the countdown is not stepped either: it stays at 500
  // instead of going to 499.
  EXPECT_EQ(this->field(f::countdown), 500u);
  EXPECT_EQ(this->field(f::first_pressed) | this->field(f::second_pressed), 0u);
}

TYPED_TEST(MessageBoxInput, ButtonRectanglesEndWhereTheBoxSays) {
  using Box = TypeParam;
  struct Case {
    i32 dx, dy;
    bool first, second;
  };
  // Each edge is tried on its last hit and, for most, one pixel further: the first button covers
  // columns 8 to first_right and rows button_top to button_bottom, and the second begins at column
  // 66.
  const Case cases[] = {
      {8, Box::button_top, true, false},
      {Box::first_right, Box::button_bottom, true, false},
      {Box::first_right + 1, Box::button_top, false, false},
      {7, Box::button_top, false, false},
      {8, Box::button_bottom + 1, false, false},
      {66, Box::button_top, false, true},
      {Box::second_right, Box::button_bottom, false, true},
      {Box::second_right + 1, Box::button_bottom, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.dx << ", " << k.dy);
    this->open_box();
    this->left_button(true);
    this->point_at(static_cast<u32>(100 + k.dx), static_cast<u32>(50 + k.dy));
    this->frame();
    // The rows at second_right, 106 for box A and 98 for box B, already lie beyond the panel's
    // last column and are held to the rule below instead.
    if (k.dx <= 96) {
      EXPECT_EQ(this->field(f::first_pressed), k.first ? 1u : 0u);
      EXPECT_EQ(this->field(f::second_pressed), k.second ? 1u : 0u);
    }
    // Beyond the panel (the second button reaches past it) nothing is
    // pressed: the press needs the pointer over the panel first.
    if (k.dx > 96) {
      EXPECT_EQ(this->field(f::second_pressed), 0u);
    }
  }
}

TYPED_TEST(MessageBoxInput, ThePointerTestOfBoxATestsItsOpenFlagAndBoxBsDoesNot) {
  using Box = TypeParam;
  this->open_box();
  this->set(f::open, 0);
  this->point_at_panel();
  this->run(Box::pointer_over);
  // The routine answers in the carry flag. For a closed box, box A's reports a miss and box B's
  // still reports a hit, so box B's callers must look at the open flag themselves.
  EXPECT_EQ(this->t.c.cf, !Box::has_options);
  this->set(f::open, 1);
  this->run(Box::pointer_over);
  EXPECT_TRUE(this->t.c.cf);
  this->point_at(100, 50 + Box::height + 1);
  this->run(Box::pointer_over);
  EXPECT_FALSE(this->t.c.cf);
}

class MessageBoxAFrame : public MessageBoxInput<BoxA> {};

TEST_F(MessageBoxAFrame, OptionsKeepItInPlaceOrKeepItFromAnsweringByItself) {
  open_box();
  set_byte(BoxA::record + f::options, f::no_countdown);
  set(f::countdown, 1);
  // With the button up, a countdown of 1 would run out in this frame and close the box; the option
  // must stop it at 1.
  left_button(false);
  frame();
  EXPECT_EQ(field(f::countdown), 1u);
  EXPECT_EQ(field(f::open), 1u);

  // This replaces the whole options byte, so the countdown option is off again here.
  set_byte(BoxA::record + f::options, f::fixed_in_place);
  left_button(true);
  point_at_panel();
  frame();
  EXPECT_EQ(field(f::dragging), 1u) << "the drag flag is set all the same";
  // Without the option, the grab offset (50, 5) would take the box to (-30, 15), held to x = 0, so
  // an ignored option would show in both coordinates.
  point_at(20, 20);
  frame();
  EXPECT_EQ(field(f::x), 100u);
  EXPECT_EQ(field(f::y), 50u);
}

TEST_F(MessageBoxAFrame, DrawsItsPanelButtonsLabelsAndTitle) {
  // Closed: nothing at all.
  run(L::run_message_box_a);
  EXPECT_TRUE(calls().empty());

  open_box();
  const u32 title = text("Title");
  set(f::title_text, title);
  set(f::first_label_offset, 5);
  set(f::second_label_offset, static_cast<u32>(-2));
  set(f::title_offset, 30);
  set(f::first_pressed, 1);
  left_button(true);
  point_at(0, 0);
  // Stubbing the input step keeps the marks as set above, so the drawing is tested on its own
  // whatever the mouse does.
  stub(L::handle_message_box_a_input);
  run(L::run_message_box_a);
  ASSERT_EQ(calls().size(), 8u);
  EXPECT_EQ(calls()[0], L::handle_message_box_a_input.address);
  EXPECT_EQ(calls()[1], player_routine_stub);
  EXPECT_EQ(t.calls()[1].ebx, 0u);
  // The pressed first button has picture 6404, the other 6403. Labels add their offset to a fixed
  // inset of 10 or 68, the title to 2. The offset -2 is stored as unsigned but must act as signed,
  // giving 100 - 2 + 68 = 166.
  const std::vector<Drawn> expected = {
      {6431, 100, 50},
      {6404, 108, 77},
      {field(f::first_label_text), 100 + 5 + 10, 80},
      {6403, 166, 77},
      {field(f::second_label_text), 100 - 2 + 68, 80},
      {title, 100 + 30 + 2, 60},
  };
  EXPECT_EQ(drawn(), expected);
  for (const StubCall& call : t.calls()) {
    if (call.address != L::draw_string.address) continue;
    EXPECT_EQ(call.ecx, 4733u);
    // The register holding the text's address tells the title from the labels, which get the
    // narrower limit of 32.
    EXPECT_EQ(call.edx, call.esi == title ? 128u : 32u);
  }

  // A button without a label is not drawn, but still answers.
  t.forget_calls();
  set(f::first_label_text, 0);
  run(L::run_message_box_a);
  // Both the button picture and its label are gone, while the second button keeps its place.
  const std::vector<Drawn> without_first = {
      {6431, 100, 50},
      {6403, 166, 77},
      {field(f::second_label_text), 100 - 2 + 68, 80},
      {title, 100 + 30 + 2, 60},
  };
  EXPECT_EQ(drawn(), without_first);
}

TEST_F(MessageBoxAFrame, AnUnlabelledButtonStillAnswers) {
  open_box();
  set(f::first_label_text, 0);
  // The real input step runs here, unlike in the drawing test, because the answer depends on it.
  left_button(true);
  point_at_first();
  frame();
  left_button(false);
  frame();
  EXPECT_EQ(field(f::result), f::first_answer);
}

class MessageBoxBFrame : public MessageBoxInput<BoxB> {
 public:
  // Messages lie 0x100 bytes apart from this address, so index 2 is at 0x6e0200 and its title,
  // behind the four-byte lifetime, at 0x6e0204.
  static constexpr u32 message = 0x6e0000;
  // A link message at the queue's head: its lifetime, then its title (a
  // players' routine number, then the text).
  u32 queue_message(u8 index, u32 lifetime) {
    set_dword(L::link_message_table + 4u * index, message + 0x100u * index);
    set_dword(message + 0x100u * index, lifetime);
    set_byte(L::link_message_queue, index);
    // 255 marks the end of the queue; as the first entry it means the queue is empty.
    set_byte(L::link_message_queue + 1, 255);
    return message + 0x100u * index + 4;
  }
};

TEST_F(MessageBoxBFrame, OpensWithItsLabelsAndTitleCentred) {
  const u32 title = text("\x02Message");
  // The title's first byte is a players' routine number, not text, so the width belongs to the
  // address one byte further on.
  measure_as(title + 1, 61);
  const u32 first = text("Agree", 34);
  const u32 second = text("No", 13);
  set(f::countdown_start, 6000);
  set(f::cleared_pair, 7);
  set(f::cleared_pair + 4, 7);
  set(f::first_pressed, 1);
  // The routine takes its arguments in registers: position in EAX and EBX, title in EBP, labels in
  // ESI and EDI.
  t.c.eax = 100;
  t.c.ebx = 90;
  t.c.ebp = title;
  t.c.esi = first;
  t.c.edi = second;
  run(L::open_message_box_b);
  EXPECT_FALSE(t.c.cf);
  EXPECT_EQ(field(f::open), 1u);
  EXPECT_EQ(field(f::x), 100u);
  EXPECT_EQ(field(f::y), 90u);
  EXPECT_EQ(field(f::title_text), title);
  EXPECT_EQ(field(f::first_label_text), first);
  EXPECT_EQ(field(f::second_label_text), second);
  // Halves are rounded down: 13 / 2 is 6, which gives 11, and 61 / 2 is 30, which gives 23. A
  // width of 34 is the widest that fits, with offset 0.
  EXPECT_EQ(field(f::first_label_offset), 0u);           // 17 - 34 / 2
  EXPECT_EQ(field(f::second_label_offset), 11u);         // 17 - 13 / 2
  EXPECT_EQ(field(f::title_offset), 23u);                // 53 - 61 / 2
  EXPECT_EQ(field(f::countdown), 6000u);
  EXPECT_EQ(field(f::cleared_pair) | field(f::cleared_pair + 4), 0u);
  EXPECT_EQ(field(f::first_pressed) | field(f::second_pressed) | field(f::dragging), 0u);
  const auto measured = calls_of(L::measure_string);
  ASSERT_EQ(measured.size(), 3u);
  EXPECT_EQ(measured[2].esi, title + 1);
  // Only the low 16 bits are checked, since the upper half of the register is left open.
  for (const StubCall& call : measured) EXPECT_EQ(call.ecx & 0xFFFFu, 4733u);

  // Open already: nothing changes.
  t.forget_calls();
  // A second opening would move the box to x = 5. The carry flag is clear in both cases, so a
  // caller cannot tell an opened box from one that was open before.
  t.c.eax = 5;
  run(L::open_message_box_b);
  EXPECT_FALSE(t.c.cf);
  EXPECT_EQ(field(f::x), 100u);
  EXPECT_TRUE(calls().empty());
}

TEST_F(MessageBoxBFrame, ALabelTooWideForItsButtonLeavesTheBoxClosed) {
  const u32 title = text("\x01T");
  const u32 first = text("Fine", 20);
  // One more than the 34 accepted in the test above, so this is the first width refused.
  const u32 second = text("Far too wide", 35);
  set(f::dragging, 1);
  t.c.eax = 100;
  t.c.ebx = 100;
  t.c.ebp = title;
  t.c.esi = first;
  t.c.edi = second;
  run(L::open_message_box_b);
  EXPECT_TRUE(t.c.cf);
  EXPECT_EQ(field(f::open), 0u);
  EXPECT_EQ(field(f::dragging), 0u);
  // What was stored before the failing test keeps its new value.
  EXPECT_EQ(field(f::x), 100u);
  EXPECT_EQ(field(f::second_label_text), second);
  // The first label passed its test, 17 - 20 / 2 = 7, and its offset was stored before the second
  // label was refused.
  EXPECT_EQ(field(f::first_label_offset), 7u);
  // The refusal comes before the title is measured.
  EXPECT_EQ(calls_of(L::measure_string).size(), 2u);
}

TEST_F(MessageBoxBFrame, StepsTheLinkMessagesFirstAndDrawsItsTitleAfterThePlayersRoutine) {
  stub(L::poll_link_message_queue, {.body = {}, .kept = kept_registers::none});
  run(L::run_message_box_b);
  // A closed box still has its link messages stepped in each run; only input and drawing are
  // skipped.
  EXPECT_EQ(calls(), std::vector<u32>{L::poll_link_message_queue.address});

  open_box();
  const u32 title = text("\x03Hello");
  set(f::title_text, title);
  set(f::title_offset, 20);
  set(f::first_label_offset, 1);
  set(f::second_label_offset, 3);
  left_button(false);
  point_at(0, 0);
  t.forget_calls();
  run(L::run_message_box_b);
  // The input step (its button up, nothing pressed) only counts down.
  const std::vector<u32> expected = {L::poll_link_message_queue.address,
                                     player_routine_stub,
                                     draw_image_stub,
                                     draw_image_stub,
                                     L::draw_string.address,
                                     draw_image_stub,
                                     L::draw_string.address,
                                     player_routine_stub + 3,
                                     L::draw_string.address};
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(field(f::countdown), 499u);
  const std::vector<Drawn> pictures = {
      {6431, 100, 50},
      {6403, 108, 91},
      {field(f::first_label_text), 100 + 1 + 10, 94},
      {6403, 166, 91},
      {field(f::second_label_text), 100 + 3 + 68, 94},
      {title + 1, 100 + 20 + 2, 76},
  };
  EXPECT_EQ(drawn(), pictures);
  // The title's players' routine sees the title's registers.
  const StubCall& routine = t.calls()[t.calls().size() - 2];
  // The routine gets the address of the number byte itself, while the text drawn after it starts
  // one byte later.
  EXPECT_EQ(routine.esi, title);
  EXPECT_EQ(routine.eax, 122u);
  EXPECT_EQ(routine.ebx, 76u);
  EXPECT_EQ(routine.ecx, 4733u);
  EXPECT_EQ(routine.edx, 128u);
  EXPECT_EQ(t.calls().back().ecx, 4733u);
  EXPECT_EQ(t.calls().back().edx, 128u);
}

TEST_F(MessageBoxBFrame, AnAnswerEndsTheMessageAtTheHeadOfTheQueue) {
  stub(L::poll_link_message_queue, {.body = {}, .kept = kept_registers::none});
  stub(L::answer_link_message);
  open_box();
  const u32 title = queue_message(2, 200);
  set_byte(title, 0);
  set(f::title_text, title);
  left_button(true);
  point_at_second();
  run(L::run_message_box_b);
  // A press alone must not reach the link code; the answer is sent in the run that sees the
  // release.
  EXPECT_TRUE(calls_of(L::answer_link_message).empty());
  left_button(false);
  run(L::run_message_box_b);
  EXPECT_EQ(field(f::result), f::second_answer);
  EXPECT_EQ(field(f::open), 0u);
  const auto answers = calls_of(L::answer_link_message);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].eax, 2u);
  // The lifetime drops from 200 to 1 instead of the message being removed here, which leaves its
  // end to the queue's own step.
  EXPECT_EQ(dword(message + 0x200), 1u) << "the message's lifetime ends at the next step";

  // An empty queue: the answer goes nowhere.
  open_box();
  set(f::countdown, 1);
  set(f::second_pressed, 0);
  // The mark was cleared and the countdown set to 1, so the box answers by time this time. The
  // result is still recorded although there is no message to answer.
  set_byte(L::link_message_queue, 255);
  t.forget_calls();
  run(L::run_message_box_b);
  EXPECT_EQ(field(f::result), f::second_answer);
  EXPECT_TRUE(calls_of(L::answer_link_message).empty());
}

TEST_F(MessageBoxBFrame, TheStoredPointerTestUsesTheStoredPositionAndTheOpenFlag) {
  open_box();
  // 196 is 100 + 96 and 110 is 50 + 60, the last column and row that count as inside; the next
  // row, 111, is a miss.
  put(L::pointer_view_x, 196);
  put(L::pointer_view_y, 110);
  // The live pointer is put outside the box, so a hit can only come from the stored position.
  point_at(0, 0);
  run(L::stored_pointer_over_box_b);
  EXPECT_TRUE(t.c.cf);
  put(L::pointer_view_y, 111);
  run(L::stored_pointer_over_box_b);
  EXPECT_FALSE(t.c.cf);
  // Going back to the row that hit before leaves the open flag as the only reason for the miss.
  put(L::pointer_view_y, 110);
  set(f::open, 0);
  run(L::stored_pointer_over_box_b);
  EXPECT_FALSE(t.c.cf);
  EXPECT_TRUE(calls_of(L::pointer_view_position).empty());
}

}  // namespace
}  // namespace kolv::testing
