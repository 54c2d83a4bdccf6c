// The save menu's question before a used slot is overwritten: empty slots,
// the box's loop over scripted keys and clicks, the DOS slot screen's copy
// that answers on the keys at once, the two lines of the question and the
// DOS key wait.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "box_fixture.h"
#include "front_end_menus/overwrite_box.h"

namespace kolv::testing {
namespace {

// Runs the question routines against ten prepared slots, once for each release in the typed suite.
// Tests script keys and clicks, run a routine and compare its carry flag and the fixture's records
// of lists, images, shows and texts. Members of the base are reached through `this->` because the
// base depends on the template parameter.
template <class L>
class OverwriteBox : public BoxFixture<L> {
 public:
  static constexpr u32 description_pointers = L::is_dos ? L::slot_description_ptrs : L::saved_game_names;
  static constexpr u32 descriptions = 0x00600000;
  static constexpr u32 question = 0x00610000;

  OverwriteBox() {
    // Every slot starts out used: neither byte is 0xFF, the value that marks a slot empty. The
    // descriptions lie 64 bytes apart, so slot 2's begins at 0x00600080.
    for (u32 i = 0; i < 10; ++i) {
      this->set_byte(L::slot_format_bytes + i, 0x32);
      this->set_byte(L::slot_level_bytes + i, i + 3);
      this->set_dword(description_pointers + 4 * i, descriptions + 64 * i);
    }
    this->put(L::overwrite_question_text, question);
  }
  // Replaces the real drawing with a log entry, so the loop tests see when the question is drawn
  // but not its text. The test of the two lines leaves this out and runs the real routine.
  void stub_prompt() { this->logged(L::draw_overwrite_prompt, "prompt"); }
  // Runs a question loop for slot 2 and gives its answer.
  u8 answer(recomp::Routine loop) {
    // The slot goes in both selected_slot and eax, as the routine reads both. The countdowns and
    // the handled flag start with leftover values; a loop that failed to clear them would miss the
    // expected frame counts or leave the flag at 9.
    this->put(L::selected_slot, u8{2});
    this->put(L::left_button_countdown, u8{7});
    this->put(L::right_button_countdown, u8{7});
    this->put(L::hotspot_handled_flag, u8{9});
    this->t.c.eax = 2;
    this->run(loop);
    EXPECT_FALSE(this->ran_out);
    return this->t.c.cf;
  }
  // Needed between cases, since the records only grow. It leaves the scripted keys and clicks, and
  // also text_fonts and text_limits, which a test that checks them must clear itself.
  void reset() {
    this->log.clear();
    this->lists.clear();
    this->images.clear();
    this->shows.clear();
    this->texts.clear();
    this->text_contents.clear();
    this->frames = 0;
  }
};
TYPED_TEST_SUITE(OverwriteBox, Releases);

// Either byte at 0xFF makes a slot empty, but the two are looked up differently: the format byte
// by the slot in al, the level byte by selected_slot. In the last case al names slot 2, yet slot
// 4's level byte decides.
TYPED_TEST(OverwriteBox, EmptySlotsAreOverwrittenWithoutAQuestion) {
  using L = TypeParam;
  this->stub_prompt();
  struct Case {
    u32 al;  // the slot asked about, in the low four bits
    u8 selected;
    int empty_format, empty_level;  // slots marked empty (-1: none)
  } cases[] = {
      {3, 3, 3, -1},
      {0x13, 3, 3, -1},  // only the low four bits name the slot
      {3, 3, -1, 3},
      {2, 4, -1, 4},  // the level byte is that of the selected slot
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.al << " " << int{k.selected});
    this->reset();
    for (u32 i = 0; i < 10; ++i) {
      this->set_byte(L::slot_format_bytes + i, static_cast<int>(i) == k.empty_format ? 0xFF : 0x32);
      this->set_byte(L::slot_level_bytes + i, static_cast<int>(i) == k.empty_level ? 0xFF : i);
    }
    this->put(L::selected_slot, k.selected);
    // The upper 24 bits are filled with junk to show that they play no part. With al = 0x13, the
    // low four bits still give slot 3.
    this->t.c.eax = 0xABCDEF00u | k.al;
    this->run(L::confirm_overwrite_slot);
    EXPECT_EQ(this->t.c.cf, 0);
    // The lone "list" entry proves that no box was drawn or shown; the save menu's hotspots are
    // installed even on this short way out.
    EXPECT_EQ(this->log, std::vector<std::string>{"list"});
    EXPECT_EQ(this->lists, std::vector<u32>{L::save_menu_hotspots});
  }
}

// A key or click only starts a button's press, and the answer comes four frames later. Enter in
// the first frame gives 1 + 4 = 5 frames; a right click in the second gives 2 + 4 = 6.
TYPED_TEST(OverwriteBox, TheButtonsAnswer) {
  using L = TypeParam;
  this->stub_prompt();
  struct Case {
    std::deque<u8> keys;
    std::deque<Click> clicks;
    u8 answer;  // CF: 0 overwrite, 1 keep
    u32 frames;
  } cases[] = {
      {{13}, {}, 0, 5},
      {{27}, {}, 1, 5},
      {{0, 0}, {Click::none, Click::right}, 0, 6},
      {{0}, {Click::left}, 1, 5},
      // Esc again while the press runs does not start it over.
      {{27, 27, 27}, {}, 1, 5},
      // Both buttons reach 1 in one frame: overwrite.
      {{27}, {Click::raw_right}, 0, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "frames " << k.frames << " answer " << int{k.answer});
    this->reset();
    this->keys = k.keys;
    this->clicks = k.clicks;
    EXPECT_EQ(this->answer(L::confirm_overwrite_slot), k.answer);
    EXPECT_EQ(this->frames, k.frames);
    const std::vector<std::string> setup(this->log.begin(), this->log.begin() + 6);
    EXPECT_EQ(setup, (std::vector<std::string>{"list", "field", "prompt", "show", "field", "prompt"}));
    // The box's own hotspots must be replaced by the save menu's on leaving, whichever answer was
    // given.
    EXPECT_EQ(this->lists, (std::vector<u32>{L::confirm_box_hotspots, L::save_menu_hotspots}));
    // The box is shown once on each page, then once per frame.
    std::vector<u32> shows(k.frames + 1, 1);
    // The set-up's show is recorded as 0 and those of the frames as 1, so 5 frames give six
    // entries.
    shows[0] = 0;
    EXPECT_EQ(this->shows, shows);
    EXPECT_EQ(this->get(L::hotspot_handled_flag), 0);
    const u32 right_idle = L::is_dos ? 6320 : 6406, left_idle = L::is_dos ? 6322 : 6408;
    const std::vector<u32> right = this->images_at(138, 112), left = this->images_at(80, 112);
    // These must be assertions that stop the test, because the loop below indexes both lists up to
    // k.frames.
    ASSERT_EQ(right.size(), k.frames);
    ASSERT_EQ(left.size(), k.frames);
    // The button that answered shows its press in the last four frames.
    const std::vector<u32>& pressed = k.answer == 0 ? right : left;
    const u32 idle = k.answer == 0 ? right_idle : left_idle;
    // The pressed picture is the one after the idle picture. With 6 frames, frames 0 and 1 are
    // idle and 2 to 5 pressed, so on DOS the right button goes from 6320 to 6321.
    for (u32 f = 0; f < k.frames; ++f) EXPECT_EQ(pressed[f], f + 4 < k.frames ? idle : idle + 1) << f;
  }
}

TYPED_TEST(OverwriteBox, TheSlotScreensCopyAnswersOnTheKeysAtOnce) {
  using L = TypeParam;
  // The branch is discarded when the test is built for Windows, where it passes without checking
  // anything.
  if constexpr (L::is_dos) {
    this->stub_prompt();
    struct Case {
      std::deque<u8> keys;
      std::deque<Click> clicks;
      u8 answer;
      u32 frames;
    } cases[] = {
        {{13}, {}, 0, 1},
        {{27}, {}, 1, 1},
        {{0}, {Click::right}, 0, 5},
        {{0, 0}, {Click::none, Click::left}, 1, 6},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << "frames " << k.frames);
      this->reset();
      this->keys = k.keys;
      this->clicks = k.clicks;
      EXPECT_EQ(this->answer(L::confirm_slot_choice), k.answer);
      EXPECT_EQ(this->frames, k.frames);
      const std::vector<std::string> setup(this->log.begin(), this->log.begin() + 4);
      // Unlike the save menu's box, this one draws no "field" before either prompt.
      EXPECT_EQ(setup, (std::vector<std::string>{"list", "prompt", "show", "prompt"}));
      EXPECT_EQ(this->count("field"), 0u);
      EXPECT_EQ(this->lists.back(), L::save_menu_hotspots);
      if (k.clicks.empty()) {
        // A key answers before any button is drawn pressed or the frame shown.
        EXPECT_EQ(this->images_at(138, 112), std::vector<u32>{6320});
        EXPECT_EQ(this->images_at(80, 112), std::vector<u32>{6322});
        EXPECT_EQ(this->shows.size(), 1u);
        EXPECT_EQ(this->count("poll"), 0u);
      }
    }
  }
}

// The first line is at most 22 characters of the question plus the slot number counted from 1 in
// two digits, so slot 4 reads "05". The second joins the two-digit level, the description and "
// ?".
TYPED_TEST(OverwriteBox, TheQuestionNamesTheSlotItsLevelAndItsDescription) {
  using L = TypeParam;
  struct Case {
    u8 slot, level;
    std::string question, description;
    std::string line1, line2;
  } cases[] = {
      {0, 7, "Overwrite slot ", "Base camp", "Overwrite slot 01", "L07-Base camp ?"},
      {9, 42, "Overwrite slot ", "", "Overwrite slot 10", "L42- ?"},
      {4, 0, "A question of thirty characters", "x", "A question of thirty c05", "L00-x ?"},
      // A description without its 0 stops after its 40 bytes.
      {2, 99, "Q", std::string(50, 'd'), "Q03", "L99-" + std::string(40, 'd') + " ?"},
  };
  // The second origin shows that every position moves with the menu: the box goes from (72, 71) to
  // (232, 171).
  for (const auto& [ox, oy] : {std::pair<u32, u32>{0, 0}, std::pair<u32, u32>{160, 100}}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << int{k.slot} << " origin " << ox);
      this->reset();
      this->put(L::menu_origin_x, ox);
      this->put(L::menu_origin_y, oy);
      this->put(L::selected_slot, k.slot);
      this->write_string(TestFixture::question, k.question);
      // The buffer starts with text longer than most results, so a line whose end was not written
      // would show the old tail, most clearly with the empty description.
      this->write_string(L::prompt_line2, "Lxx-old text that the description replaces");
      for (std::size_t i = 0; i < k.description.size(); ++i)
        this->set_byte(TestFixture::descriptions + 64 * k.slot + static_cast<u32>(i), k.description[i]);
      // For the 50-byte description this 0 lands at offset 50, beyond the 40 bytes that may be
      // copied, so only the length limit can end it.
      if (k.description.size() < 64) this->set_byte(TestFixture::descriptions + 64 * k.slot + k.description.size(), 0);
      // The Windows release shows the level through its display table.
      if constexpr (L::is_dos) {
        this->set_byte(L::slot_level_bytes + k.slot, k.level);
      } else {
        // The raw byte differs from the level wanted, so printing it directly would fail: slot 9
        // holds 191, and entry 191 of the table holds 42.
        this->set_byte(L::slot_level_bytes + k.slot, 200 - k.slot);
        this->set_byte(L::level_display_table + 200 - k.slot, k.level);
      }
      this->t.poison_registers();
      // Taken after the poisoning and before the run, so the comparison is with the values the
      // routine was entered with.
      const CpuState before = this->t.c;
      this->run(L::draw_overwrite_prompt);
      this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::edx |
                                              kept_registers::edi);
      EXPECT_EQ(this->log, (std::vector<std::string>{"layout", "image", "text", "text"}));
      EXPECT_EQ(this->images, (std::vector<BoxDrawn>{{L::is_dos ? 6345u : 6431u, 72 + ox, 71 + oy}}));
      EXPECT_EQ(this->texts,
                (std::vector<BoxDrawn>{{L::prompt_line1, 88 + ox, 91 + oy}, {L::prompt_line2, 88 + ox, 101 + oy}}));
      EXPECT_EQ(this->text_contents, (std::vector<std::string>{k.line1, k.line2}));
      const u32 font = L::is_dos ? 4874 : 4889;
      EXPECT_EQ(this->text_fonts, (std::vector<u32>{font, font}));
      // reset() does not empty these two; without this the next case would find four fonts where
      // two are expected.
      this->text_fonts.clear();
      this->text_limits.clear();
    }
  }
}

// A 0 means no key yet and costs one frame, so {0, 0, 'Y'} takes three. The first real key ends
// the wait: 'Y' or 'y' clears the carry flag, and the others tried, 'n' and Enter, set it.
TYPED_TEST(OverwriteBox, TheDosKeyWaitTakesOnlyY) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    struct Case {
      std::deque<u8> keys;
      u8 answer;
      u32 frames;
    } cases[] = {{{0, 0, 'Y'}, 0, 3}, {{'y'}, 0, 1}, {{0, 'n'}, 1, 2}, {{13}, 1, 1}};
    for (const Case& k : cases) {
      SCOPED_TRACE(int{k.keys.back()});
      this->frames = 0;
      this->keys = k.keys;
      const u8 key = k.keys.back();
      this->run(L::wait_for_yes_key);
      EXPECT_EQ(this->t.c.cf, k.answer);
      EXPECT_EQ(this->frames, k.frames);
      // The key comes back in the low byte of ax under a high byte of 0x1C, so 'Y' (0x59) gives
      // 0x1C59. The mask ignores the upper half of eax.
      EXPECT_EQ(this->t.c.eax & 0xFFFF, 0x1C00u | key);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
