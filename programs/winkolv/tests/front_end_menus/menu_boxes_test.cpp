// The front end's two-line boxes and the yes/no loops under them, over
// scripted keys and clicks.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "box_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 line1_text = 0x00600000, line2_text = 0x00600100;

// ---- The boxes ----

template <class L>
class MessageBoxes : public BoxFixture<L> {
 public:
  // Points the text pair at `texts` to two texts.
  void set_texts(u32 texts) {
    // A text pair is two adjacent dwords, the first line's address and then the second's. The
    // boxes read their texts through this pair, so rewriting it is enough to tell which pair a box
    // used.
    this->set_dword(texts, line1_text);
    this->set_dword(texts + 4, line2_text);
  }
  // The calls of a box drawn at origin (ox, oy) from the texts above with
  // hot-spot list `list` (0: none).
  void expect_box(u32 ox, u32 oy, u32 list) {
    // The picture and font numbers differ between the releases, but the positions don't. At origin
    // (160, 100) the image belongs at (232, 171) and the lines at (240, 191) and (240, 201).
    const u32 image = L::is_dos ? 6345 : 6431, font = L::is_dos ? 4722 : 4733;
    EXPECT_EQ(this->images, (std::vector<BoxDrawn>{{image, 72 + ox, 71 + oy}}));
    EXPECT_EQ(this->texts, (std::vector<BoxDrawn>{{line1_text, 80 + ox, 91 + oy}, {line2_text, 80 + ox, 101 + oy}}));
    EXPECT_EQ(this->text_fonts, (std::vector<u32>{font, font}));
    EXPECT_EQ(this->text_limits, (std::vector<u32>{128, 128}));
    if (list != 0) {
      EXPECT_EQ(this->lists, std::vector<u32>{list});
      // The whole log is compared, so order counts too: the hot-spot list is installed after the
      // image and before the texts. An extra or repeated step fails here even if the separate
      // records match.
      EXPECT_EQ(this->log, (std::vector<std::string>{"layout", "image", "list", "text", "text"}));
    } else {
      EXPECT_TRUE(this->lists.empty());
      EXPECT_EQ(this->log, (std::vector<std::string>{"layout", "image", "text", "text"}));
    }
  }
  // Must run before each box, because expect_box compares whole records and would otherwise see
  // the previous box's entries as well.
  void reset() {
    this->images.clear();
    this->texts.clear();
    this->text_fonts.clear();
    this->text_limits.clear();
    this->lists.clear();
    this->log.clear();
  }
};
TYPED_TEST_SUITE(MessageBoxes, Releases);

TYPED_TEST(MessageBoxes, EachBoxDrawsItsTextsAtBothOrigins) {
  using L = TypeParam;
  // A list of 0 marks a box that installs no hot spots, which selects the shorter log in
  // expect_box.
  struct Case {
    recomp::Routine box;
    u32 texts, list;
  } cases[] = {
      {L::draw_notice_box, L::notice_box_texts, L::notice_box_hotspots},
      {L::draw_menu_input_box, L::menu_input_box_texts, L::confirm_box_hotspots},
      {L::draw_menu_input_ok_box, L::menu_input_ok_box_texts, L::confirm_box_hotspots},
      {L::draw_menu_input_session_box, L::menu_input_session_box_texts, L::confirm_box_hotspots},
      {L::draw_two_line_message, L::two_line_message_texts, 0},
  };
  for (const Case& k : cases) {
    // Not each release has all of these boxes; a missing one is skipped instead of run.
    if (!k.box.exists()) continue;
    const std::pair<u32, u32> origins[] = {{0, 0}, {160, 100}};
    for (const auto& [ox, oy] : origins) {
      SCOPED_TRACE(::testing::Message() << std::hex << k.box.address << " origin " << std::dec << ox);
      this->reset();
      this->set_texts(k.texts);
      this->put(L::menu_origin_x, ox);
      this->put(L::menu_origin_y, oy);
      this->run(k.box);
      this->expect_box(ox, oy, k.list);
    }
  }
}

TYPED_TEST(MessageBoxes, TheAlternativeBoxPicksItsQuestion) {
  using L = TypeParam;
  // With the variant flag clear, link_game chooses between the first two pairs. With it set, a
  // link game gets the variant pair after a second layout call, and any other game gets no box at
  // all.
  struct Case {
    u8 variant, link_game;
    u32 texts;  // 0: nothing drawn
    u32 layouts;
  } cases[] = {
      {0, 0, L::alt_box_texts, 1},
      {0, 1, L::alt_box_link_texts, 1},
      {1, 1, L::alt_box_variant_texts, 2},
      {1, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.variant} << int{k.link_game});
    this->reset();
    // All three pairs first point to decoy texts, and then the expected pair alone gets the real
    // ones. A box that picks the wrong pair therefore draws 0x00700000 and fails, where equal
    // texts would hide the mistake.
    for (u32 texts : {L::alt_box_texts, L::alt_box_link_texts, L::alt_box_variant_texts}) {
      this->set_dword(texts, 0x00700000);
      this->set_dword(texts + 4, 0x00700100);
    }
    if (k.texts != 0) this->set_texts(k.texts);
    this->put(L::alt_box_variant_flag, k.variant);
    this->put(L::game_mode, k.link_game);
    this->put(L::menu_origin_x, 160u);
    this->put(L::menu_origin_y, 100u);
    this->run(L::draw_menu_input_alt_box);
    EXPECT_EQ(this->count("layout"), k.layouts);
    if (k.texts == 0) {
      // Nothing drawn, and the caller's hot spots stay.
      EXPECT_EQ(this->log, std::vector<std::string>{"layout"});
    } else {
      // expect_box allows for one layout entry, so the surplus is dropped from the front: one
      // entry for the variant question with its 2 layouts, none for the cases with 1.
      this->log.erase(this->log.begin(), this->log.begin() + (k.layouts - 1));
      this->expect_box(160, 100, L::confirm_box_hotspots);
    }
  }
}

// ---- The yes/no loops ----

template <class L>
class YesNoLoops : public BoxFixture<L> {
 public:
  YesNoLoops() {
    // The drawers are replaced by a "box" log entry, so the image record of these tests holds the
    // button pictures without the box's own.
    for (recomp::Routine box : {L::draw_menu_input_box, L::draw_menu_input_alt_box, L::draw_menu_input_ok_box,
                                L::draw_menu_input_session_box, L::draw_notice_box})
      if (box.exists()) this->logged(box, "box");
  }
  // Each button's pressed picture is its idle number plus one; the tests rely on this when they
  // build the expected sequences.
  static constexpr u32 left_idle = L::is_dos ? 6322 : 6408;
  static constexpr u32 right_idle = L::is_dos ? 6320 : 6406;

  // Gives the pictures drawn at the button's position in drawing order. With one draw per frame,
  // the index is the frame number less one.
  std::vector<u32> left_images() const { return this->images_at(80, 112); }
  std::vector<u32> right_images() const { return this->images_at(138, 112); }
  // Runs a loop and gives its answer.
  u8 answer(recomp::Routine loop) {
    // Both countdowns start with a leftover 7, so a loop that failed to set them itself would show
    // the wrong frame count or press a button that nobody chose.
    this->put(L::left_button_countdown, u8{7});
    this->put(L::right_button_countdown, u8{7});
    this->run(loop);
    // The answer is the carry flag: 1 for the right button (yes), 0 for the left (no).
    EXPECT_FALSE(this->ran_out);
    return this->t.c.cf;
  }
};
TYPED_TEST_SUITE(YesNoLoops, Releases);

// The loops whose answer both buttons can give.
template <class L>
std::vector<recomp::Routine> two_button_loops() {
  std::vector<recomp::Routine> loops{L::menu_input_loop, L::menu_input_loop_alt};
  if (L::menu_input_loop_session.exists()) loops.push_back(L::menu_input_loop_session);
  return loops;
}

TYPED_TEST(YesNoLoops, KeysOfTheFirstThreeFramesAreDiscarded) {
  using L = TypeParam;
  for (recomp::Routine loop : two_button_loops<L>()) {
    SCOPED_TRACE(::testing::Message() << std::hex << loop.address);
    this->log.clear();
    this->shows.clear();
    this->images.clear();
    this->frames = 0;
    // Esc, Enter and Esc while the loop only draws; Enter in the sixth frame.
    this->keys = {27, 13, 27, 0, 0, 13};
    EXPECT_EQ(this->answer(loop), 1);
    // A key taken in frame n ends the loop in frame n + 4, after four pressed frames: Enter in
    // frame 6 gives 10. Had the Enter of frame 2 counted, the loop would have ended sooner.
    EXPECT_EQ(this->frames, 10u);
    // Frames 4 to 10 poll and show; the set-up shows once.
    EXPECT_EQ(this->count("poll"), 7u);
    EXPECT_EQ(this->shows, std::vector<u32>(8, 0));
    // The right button is pressed from frame 7 to 10, the left never.
    std::vector<u32> right(6, TestFixture::right_idle);
    right.insert(right.end(), 4, TestFixture::right_idle + 1);
    EXPECT_EQ(this->right_images(), right);
    EXPECT_EQ(this->left_images(), std::vector<u32>(10, TestFixture::left_idle));
    // The answer comes when the countdown reaches 1, not 0, and after a yes it stays there.
    EXPECT_EQ(this->get(L::right_button_countdown), 1);
    EXPECT_EQ(this->get(L::menu_input_delay), 0);
  }
}

TYPED_TEST(YesNoLoops, EscAndClicksAnswer) {
  using L = TypeParam;
  // Clicks are taken one per poll and polling starts in frame 4, so the first entry of clicks
  // belongs to frame 4 and the second to frame 5. An answer in frame 8 thus stems from input in
  // frame 4, and one in frame 9 from frame 5.
  struct Case {
    std::deque<u8> keys;
    std::deque<Click> clicks;
    u8 answer;
    u32 frames;
  } cases[] = {
      {{0, 0, 0, 27}, {}, 0, 8},
      {{0, 0, 0, 0}, {Click::right}, 1, 8},
      {{0, 0, 0, 0}, {Click::none, Click::left}, 0, 9},
      // Enter, then Esc a frame later: Esc is still taken, but the right
      // button finishes first.
      {{0, 0, 0, 13, 27}, {}, 1, 8},
      // A click on the left button instead stops the right one.
      {{0, 0, 0, 13}, {Click::none, Click::left}, 0, 9},
      // Both reach 1 in one frame: the right button wins.
      {{0, 0, 0, 27}, {Click::raw_right}, 1, 8},
  };
  for (recomp::Routine loop : two_button_loops<L>()) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << loop.address << std::dec << " frames " << k.frames);
      this->log.clear();
      this->frames = 0;
      this->keys = k.keys;
      this->clicks = k.clicks;
      EXPECT_EQ(this->answer(loop), k.answer);
      EXPECT_EQ(this->frames, k.frames);
      // A no clears both countdowns, even when the right button was already running, as in the
      // fifth case.
      if (k.answer == 0) {
        EXPECT_EQ(this->get(L::left_button_countdown), 0);
        EXPECT_EQ(this->get(L::right_button_countdown), 0);
      }
      // The screen's hot spots are back: Windows puts its table back after
      // either answer, DOS installs the main menu's list after a no.
      if constexpr (L::is_dos) {
        if (k.answer == 0)
          EXPECT_EQ(this->lists, std::vector<u32>{L::main_menu_hotspots});
        else
          EXPECT_TRUE(this->lists.empty());
        // The lists aren't cleared at the top of the loop, so the main menu's list from a no has
        // to go here before the next case expects an empty record.
        this->lists.clear();
      } else {
        EXPECT_EQ(this->count("save"), 1u);
        EXPECT_EQ(this->count("restore"), 1u);
        EXPECT_EQ(this->log.front(), "save");
        EXPECT_EQ(this->log.back(), "restore");
      }
    }
  }
}

TYPED_TEST(YesNoLoops, TheDescriptionFieldIsDrawnUnderTheBoxUnlessSkipped) {
  using L = TypeParam;
  for (u8 skip : {0, 1}) {
    SCOPED_TRACE(int{skip});
    this->log.clear();
    this->frames = 0;
    this->put(L::skip_description_field, skip);
    this->keys = {0, 0, 0, 13};
    EXPECT_EQ(this->answer(L::menu_input_loop_alt), 1);
    std::vector<std::string> setup;
    // Keeps the steps before the first button picture, which are the set-up. The "save" entry is
    // left out because it appears on Windows alone, so one expected list serves both platforms.
    for (const std::string& s : this->log) {
      if (s == "image") break;
      if (s != "save") setup.push_back(s);
    }
    if (skip == 0)
      EXPECT_EQ(setup, (std::vector<std::string>{"field", "box", "show", "field", "box"}));
    else
      EXPECT_EQ(setup, (std::vector<std::string>{"box", "show", "box"}));
    // Counted over the whole run: both draws belong to the set-up, and the later frames don't
    // redraw the field.
    EXPECT_EQ(this->count("field"), skip == 0 ? 2u : 0u);
  }
}

TYPED_TEST(YesNoLoops, TheWindowsMenuLoopDrawsItsBoxEveryFrame) {
  using L = TypeParam;
  this->keys = {0, 0, 0, 13};
  EXPECT_EQ(this->answer(L::menu_input_loop), 1);
  EXPECT_EQ(this->frames, 8u);
  // Two draws belong to the set-up on both platforms. Windows adds one for each of the 8 frames,
  // which makes 10.
  EXPECT_EQ(this->count("box"), L::is_dos ? 2u : 10u);
  this->log.clear();
  this->frames = 0;
  this->keys = {0, 0, 0, 13};
  EXPECT_EQ(this->answer(L::menu_input_loop_alt), 1);
  EXPECT_EQ(this->count("box"), 2u);
}

TYPED_TEST(YesNoLoops, TheOkLoopEndsOnlyOnTheRightButton) {
  using L = TypeParam;
  // Esc arrives in frames 4 and 10 without ending the loop; Enter in frame 12 ends it in frame 16.
  this->keys = {0, 0, 0, 27, 0, 0, 0, 0, 0, 27, 0, 13};
  EXPECT_EQ(this->answer(L::menu_input_loop_ok), 1);
  EXPECT_EQ(this->frames, 16u);
  EXPECT_TRUE(this->left_images().empty());
  // The value was 7 before the run, so the loop has written 5, and it never counts down from there
  // because the left button isn't in play.
  EXPECT_EQ(this->get(L::left_button_countdown), 5);
  // The hide flag has to read 0 afterwards, so that a later question isn't left without its left
  // button.
  EXPECT_EQ(this->get(L::hide_left_button), 0);
  std::vector<u32> right(12, TestFixture::right_idle);
  right.insert(right.end(), 4, TestFixture::right_idle + 1);
  EXPECT_EQ(this->right_images(), right);
}

TYPED_TEST(YesNoLoops, AHiddenButtonIsNeitherDrawnNorCounted) {
  using L = TypeParam;
  this->put(L::hide_right_button, u8{1});
  // With the right button visible, the same keys would answer yes in frame 8. Here the Enter of
  // frame 4 leads nowhere, and the Esc of frame 5 answers no in frame 9.
  this->keys = {0, 0, 0, 13, 27};
  EXPECT_EQ(this->answer(L::menu_input_loop_alt), 0);
  EXPECT_TRUE(this->right_images().empty());
  EXPECT_EQ(this->frames, 9u);
}

TYPED_TEST(YesNoLoops, TheSessionQuestionClosesTheFrontEnd) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    for (const u8 key : {u8{13}, u8{27}}) {
      SCOPED_TRACE(int{key});
      this->log.clear();
      this->frames = 0;
      // The three values start nonzero so that their clearing by the loop can be seen.
      this->put(L::pointer_image, u16{0x1234});
      this->put(L::front_end_active, u8{1});
      this->put(L::menu_active_flag, 1u);
      this->active_at_restore.clear();
      this->keys = {0, 0, 0, key};
      EXPECT_EQ(this->answer(L::menu_input_loop_session), key == 13 ? 1 : 0);
      EXPECT_EQ(this->get(L::pointer_image), 0);
      EXPECT_EQ(this->get(L::front_end_active), 0);
      // active_at_restore holds what front_end_active was when the table was put back, which tells
      // the two orders apart although the final values are equal.
      EXPECT_EQ(this->get(L::menu_active_flag), 0u);
      // Cleared before the table is put back after a yes, after it after a no.
      EXPECT_EQ(this->active_at_restore, std::vector<u8>{static_cast<u8>(key == 13 ? 0 : 1)});
    }
  }
}

// ---- The notice ----

TYPED_TEST(YesNoLoops, TheNoticeRunsOneFrameAndKeepsTheRegisters) {
  using L = TypeParam;
  for (const u8 key : {u8{0}, u8{27}}) {
    SCOPED_TRACE(int{key});
    this->log.clear();
    this->shows.clear();
    this->images.clear();
    this->frames = 0;
    this->put(L::hotspot_handled_flag, u8{7});
    // Unlike the loops, the notice is called once per frame by its caller, so the countdown
    // carries over between calls and the test has to start it at 0.
    this->put(L::left_button_countdown, u8{0});
    this->keys = {key};
    // The registers get known values and are copied before the call, so any that the notice fails
    // to restore shows up. The carry flag is its result: 1 once Esc was pressed.
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::poll_notice_box);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->t.c.cf, key == 27 ? 1 : 0);
    EXPECT_EQ(this->get(L::hotspot_handled_flag), 7);
    EXPECT_EQ(this->frames, 1u);
    const u32 idle = TestFixture::left_idle;
    if (key == 0) {
      EXPECT_EQ(this->shows.size(), 2u);
      EXPECT_EQ(this->left_images(), (std::vector<u32>{idle, idle}));
      EXPECT_EQ(this->count(L::is_dos ? "game_hotspots" : "restore"), 1u);
    } else {
      EXPECT_EQ(this->shows.size(), 4u);
      // Esc adds two pressed pictures and two shows within the same single frame, and the
      // countdown stops at 3 instead of running out.
      EXPECT_EQ(this->left_images(), (std::vector<u32>{idle, idle, idle + 1, idle + 1}));
      EXPECT_EQ(this->get(L::left_button_countdown), 3);
      // On DOS the game screen's hot spots come back only in the call without a key; on Windows
      // the table is put back in both.
      EXPECT_EQ(this->count("game_hotspots"), 0u);
      EXPECT_EQ(this->count("restore"), L::is_dos ? 0u : 1u);
    }
    EXPECT_EQ(this->count("box"), key == 0 ? 2u : 3u);
  }
}

}  // namespace
}  // namespace kolv::testing
