// The description field and the question the load menu asks before a
// slot's game is loaded: a slot without a game, the box's loop over
// scripted keys and clicks, the two lines with the slot's number, level and
// description, and the DOS release's return to the main menu's hot spots.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "../front_end_menus/box_fixture.h"
#include "front_end_handlers/slot_list_drawing.h"

namespace kolv::testing {
namespace {

template <class L>
class LoadQuestion : public BoxFixture<L> {
 public:
  static constexpr u32 descriptions = 0x00600000;
  static constexpr u32 question = 0x00610000;

  void TestBody() override {}
  LoadQuestion() {
    for (u32 i = 0; i < 10; ++i) {
      this->set_byte(L::slot_format_bytes + i, 0x32);
      this->set_byte(L::slot_level_bytes + i, i + 3);
      this->set_dword(L::slot_description_ptrs + 4 * i, descriptions + 64 * i);
    }
    this->set_dword(L::frontend_text_table + 4 * 20, question);
  }
  void stub_prompt() { this->logged(L::draw_load_prompt, "prompt"); }
  u8 answer(u32 slot = 2) {
    this->put(L::selected_slot, static_cast<u8>(slot));
    this->put(L::left_button_countdown, u8{7});
    this->put(L::right_button_countdown, u8{7});
    this->put(L::hotspot_handled_flag, u8{9});
    this->t.c.eax = 0xABCDEF00u | slot;
    this->run(L::confirm_load_slot);
    EXPECT_FALSE(this->ran_out);
    EXPECT_EQ(this->get(L::left_button_countdown), 0);
    EXPECT_EQ(this->get(L::right_button_countdown), 0);
    return this->t.c.cf;
  }
  void reset() {
    this->log.clear();
    this->lists.clear();
    this->images.clear();
    this->shows.clear();
    this->texts.clear();
    this->text_contents.clear();
    this->text_fonts.clear();
    this->text_limits.clear();
    this->frames = 0;
  }
};
TYPED_TEST_SUITE(LoadQuestion, Releases);

TYPED_TEST(LoadQuestion, ASlotWithoutAGameIsAnsweredNoAtOnce) {
  using L = TypeParam;
  this->stub_prompt();
  for (const u32 al : {3u, 0x13u}) {  // the slot is the low four bits
    this->reset();
    this->set_byte(L::slot_format_bytes + 3, 0xFF);
    EXPECT_EQ(this->answer(al), 0);
    EXPECT_EQ(this->log, std::vector<std::string>{"list"});
    EXPECT_EQ(this->lists, std::vector<u32>{L::load_menu_hotspots});
  }
}

TYPED_TEST(LoadQuestion, TheButtonsAnswer) {
  using L = TypeParam;
  this->stub_prompt();
  struct Case {
    std::deque<u8> keys;
    std::deque<Click> clicks;
    u8 answer;  // CF: 1 load, 0 not
    u32 frames;
  } cases[] = {
      {{13}, {}, 1, 5},
      {{27}, {}, 0, 5},
      {{0, 0}, {Click::none, Click::right}, 1, 6},
      {{0}, {Click::left}, 0, 5},
      // Esc again while the press runs does not start it over.
      {{27, 27, 27}, {}, 0, 5},
      {{0, 13, 13, 13, 13}, {}, 1, 6},
      // Both buttons reach 1 in one frame: Yes.
      {{27}, {Click::raw_right}, 1, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "frames " << k.frames << " answer " << int{k.answer});
    this->reset();
    this->keys = k.keys;
    this->clicks = k.clicks;
    EXPECT_EQ(this->answer(), k.answer);
    EXPECT_EQ(this->frames, k.frames);
    const std::vector<std::string> setup(this->log.begin(), this->log.begin() + 6);
    EXPECT_EQ(setup, (std::vector<std::string>{"list", "field", "prompt", "show", "field", "prompt"}));
    const std::vector<std::string> frame(this->log.begin() + 6, this->log.begin() + 12);
    EXPECT_EQ(frame, (std::vector<std::string>{"image", "image", "fade", "key", "poll", "show"}));
    // After a Yes the box's hot spots stay; after a No the menu's are back.
    if (k.answer == 1) {
      EXPECT_EQ(this->lists, (std::vector<u32>{L::confirm_box_hotspots}));
    } else {
      EXPECT_EQ(this->lists, (std::vector<u32>{L::confirm_box_hotspots, L::load_menu_hotspots}));
    }
    std::vector<u32> shows(k.frames + 1, 1);
    shows[0] = 0;
    EXPECT_EQ(this->shows, shows);
    EXPECT_EQ(this->get(L::hotspot_handled_flag), 0);
    const u32 yes_idle = L::is_dos ? 6320 : 6406, no_idle = L::is_dos ? 6322 : 6408;
    const std::vector<u32> yes = this->images_at(138, 112), no = this->images_at(80, 112);
    ASSERT_EQ(yes.size(), k.frames);
    ASSERT_EQ(no.size(), k.frames);
    // The button that answered shows its press in the last four frames.
    const std::vector<u32>& pressed = k.answer == 1 ? yes : no;
    const u32 idle = k.answer == 1 ? yes_idle : no_idle;
    for (u32 f = 0; f < k.frames; ++f) EXPECT_EQ(pressed[f], f + 4 < k.frames ? idle : idle + 1) << f;
  }
}

// The hot-spot flag is cleared before the key is read, in every frame.
TYPED_TEST(LoadQuestion, TheHotspotFlagIsClearedBeforeTheKeyRead) {
  using L = TypeParam;
  this->stub_prompt();
  std::vector<u8> seen;
  this->stub(L::poll_hotspots, {.body = [this](CpuState&) { this->put(L::hotspot_handled_flag, u8{1}); }});
  this->stub(L::read_menu_key, {.body = [this, &seen](CpuState& c) {
                                  seen.push_back(this->get(L::hotspot_handled_flag));
                                  c.eax = seen.size() == 1 ? 0x1C0D : 0;
                                  c.cf = seen.size() == 1;
                                },
                                .kept = kept_registers::none});
  this->answer();
  EXPECT_EQ(seen, (std::vector<u8>(5, 0)));
}

// A hidden button is neither drawn nor counted down, so its key cannot end
// the box.
TYPED_TEST(LoadQuestion, HiddenButtons) {
  using L = TypeParam;
  this->stub_prompt();
  this->put(L::hide_left_button, u8{1});
  this->keys = {27, 0, 0, 0, 0, 0, 0, 13};
  EXPECT_EQ(this->answer(), 1);
  EXPECT_EQ(this->frames, 12u);
  EXPECT_TRUE(this->images_at(80, 112).empty());

  this->reset();
  this->put(L::hide_left_button, u8{0});
  this->put(L::hide_right_button, u8{1});
  this->keys = {13, 0, 0, 0, 0, 0, 0, 27};
  EXPECT_EQ(this->answer(), 0);
  EXPECT_EQ(this->frames, 12u);
  EXPECT_TRUE(this->images_at(138, 112).empty());
}

TYPED_TEST(LoadQuestion, TheQuestionNamesTheSlotItsLevelAndItsDescription) {
  using L = TypeParam;
  struct Case {
    u8 slot, level;
    std::string question, description;
    std::string line1, line2;
  } cases[] = {
      {0, 7, "Load the game in slot ", "Base camp", "Load the game in slot 01", "L07-Base camp ?"},
      {9, 42, "Load slot ", "", "Load slot 10", "L42- ?"},
      {4, 0, "A question of thirty characters", "x", "A question of thirty c05", "L00-x ?"},
      // A level of 100 or more: the tens are added to '0' as they are.
      {1, 123, "Q", "y", "Q02", "L<3-y ?"},
      // A description without its 0 stops after its 40 bytes.
      {2, 99, "Q", std::string(50, 'd'), "Q03", "L99-" + std::string(40, 'd') + " ?"},
      {3, 5, "Q", std::string(40, 'e'), "Q04", "L05-" + std::string(40, 'e') + " ?"},
  };
  for (const auto& [ox, oy] : {std::pair<u32, u32>{0, 0}, std::pair<u32, u32>{160, 100}}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << int{k.slot} << " origin " << ox);
      this->reset();
      this->put(L::menu_origin_x, ox);
      this->put(L::menu_origin_y, oy);
      this->put(L::selected_slot, k.slot);
      this->write_string(TestFixture::question, k.question);
      // Bytes 0 and 3 of the second line come with the game's data.
      this->write_string(L::load_prompt_line2, "Lxx-old text that the description replaces");
      const u32 description = TestFixture::descriptions + 64 * k.slot;
      for (u32 i = 0; i < 64; ++i) this->set_byte(description + i, i < k.description.size() ? k.description[i] : 0);
      if (k.description.size() == 40) this->set_byte(description + 40, 'Z');  // the next field, no 0 between
      if constexpr (L::is_dos) {
        this->set_byte(L::slot_level_bytes + k.slot, k.level);
      } else {
        this->set_byte(L::slot_level_bytes + k.slot, 200 - k.slot);
        this->set_byte(L::level_display_table + 200 - k.slot, k.level);
      }
      this->t.poison_registers();
      const CpuState before = this->t.c;
      this->run(L::draw_load_prompt);
      EXPECT_EQ(this->t.c.ecx, before.ecx);
      EXPECT_EQ(this->t.c.esi, before.esi);
      EXPECT_EQ(this->log, (std::vector<std::string>{"layout", "image", "text", "text"}));
      EXPECT_EQ(this->images, (std::vector<BoxDrawn>{{L::is_dos ? 6345u : 6431u, 72 + ox, 71 + oy}}));
      EXPECT_EQ(this->text_contents, (std::vector<std::string>{k.line1, k.line2}));
      EXPECT_EQ(this->texts, (std::vector<BoxDrawn>{{L::load_prompt_line1, 88 + ox, 91 + oy},
                                                    {L::load_prompt_line2, 88 + ox, 101 + oy}}));
      EXPECT_EQ(this->text_fonts, (std::vector<u32>(2, L::is_dos ? 4874 : 4889)));
      EXPECT_EQ(this->text_limits, (std::vector<u32>(2, 0x80)));
    }
  }
}

// The overwrite question builds its lines in buffers of its own.
TYPED_TEST(LoadQuestion, ThePromptLeavesTheOverwriteQuestionsBuffersAlone) {
  using L = TypeParam;
  this->write_string(L::prompt_line1, "overwrite 1");
  this->write_string(L::prompt_line2, "overwrite 2");
  this->write_string(TestFixture::question, "Load ");
  this->write_string(TestFixture::descriptions + 64 * 5, "five");
  this->put(L::selected_slot, u8{5});
  this->run(L::draw_load_prompt);
  EXPECT_EQ(this->string_at(L::prompt_line1), "overwrite 1");
  EXPECT_EQ(this->string_at(L::prompt_line2), "overwrite 2");
  EXPECT_EQ(this->string_at(L::load_prompt_line1), "Load 06");
}

TYPED_TEST(LoadQuestion, TheDescriptionField) {
  using L = TypeParam;
  this->t.install(L::draw_menu_item_text.address, &draw_menu_item_text<L>);
  for (const auto& [ox, oy] : {std::pair<u32, u32>{0, 0}, std::pair<u32, u32>{160, 100}}) {
    this->reset();
    this->put(L::menu_origin_x, ox);
    this->put(L::menu_origin_y, oy);
    this->write_string(L::description_buffer, "typed text");
    this->put(L::text_pen_x, u16{1});
    this->put(L::text_pen_y, u16{2});
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::draw_menu_item_text);
    EXPECT_EQ(this->images, (std::vector<BoxDrawn>{{L::is_dos ? 6333u : 6419u, 116 + ox, 61 + oy}}));
    EXPECT_EQ(this->texts, (std::vector<BoxDrawn>{{L::description_buffer, 120 + ox, 64 + oy}}));
    EXPECT_EQ(this->text_contents, std::vector<std::string>{"typed text"});
    EXPECT_EQ(this->text_fonts, std::vector<u32>{L::is_dos ? 4874u : 4889u});
    EXPECT_EQ(this->text_limits, std::vector<u32>{0x80});
    // The pen as the field set it; the text stub leaves it alone.
    EXPECT_EQ(this->get(L::text_pen_x), 120);
    EXPECT_EQ(this->get(L::text_pen_y), 64);
    // EDI is what the text drawing left (its stub changes it).
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::ecx |
                                            kept_registers::edx | kept_registers::esi | kept_registers::edi);
  }
}

TEST(LoadQuestionDos, TheMainMenusHotSpotsBack) {
  LoadQuestion<Dos> h;
  h.t.c.cf = 1;
  h.run(Dos::restore_main_menu_hotspots);
  EXPECT_EQ(h.lists, std::vector<u32>{Dos::main_menu_hotspots});
  EXPECT_EQ(h.t.c.cf, 0);
}

}  // namespace
}  // namespace kolv::testing
