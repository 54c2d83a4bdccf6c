// The save-slot list panel: title, frame, scroll bar and arrows, and the
// four lines with number, letter, level code and description, for used
// slots, slots without a game, hidden codes over a stale level copy, and
// the tenth slot.
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_handlers/slot_list_drawing.h"

namespace kolv::testing {
namespace {

constexpr u32 driver_slots = 0x00F00000;
constexpr u32 descriptions = 0x00610000;  // 64 bytes apart
constexpr u32 alt_descriptions = 0x00611000;
constexpr u32 empty_text = 0x00612000;
constexpr u32 title_text = 0x00613000;
constexpr u32 char_width = 7;  // what the character stub advances
constexpr u32 ox = 160, oy = 100;

struct Drawn {
  u32 what;  // image number, character code, or 0 for a text
  u32 x, y;
  std::string text;
  bool operator==(const Drawn&) const = default;
};

template <class L>
class SlotListDrawing : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  SlotListDrawing() {
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, driver_slots);
    this->t.stub(driver_slots, {.body = [this](CpuState&) {
                                  const StubCall& s = this->t.calls().back();
                                  images.push_back({s.ecx, s.eax, s.ebx, ""});
                                },
                                .kept = kept_registers::none});
    this->stub(L::draw_small_font_char, {.body = [this](CpuState& c) {
                                           const StubCall& s = this->t.calls().back();
                                           chars.push_back({s.ecx, s.eax, s.ebx, ""});
                                           c.eax = s.eax + char_width;
                                         },
                                         .kept = kept_registers::ebx | kept_registers::ecx | kept_registers::edx |
                                                 kept_registers::esi | kept_registers::ebp});
    this->stub(L::draw_string, {.body = [this](CpuState&) {
                                  const StubCall& s = this->t.calls().back();
                                  texts.push_back({0, s.eax, s.ebx, string_at(s.esi)});
                                  fonts.push_back(s.ecx);
                                  limits.push_back(s.edx);
                                },
                                .kept = kept_registers::ebp});
    for (u32 n = 0; n < 10; ++n) {
      this->set_dword(L::slot_description_ptrs + 4 * n, descriptions + 64 * n);
      this->set_dword(L::alt_slot_description_ptrs + 4 * n, alt_descriptions + 64 * n);
      write_string(descriptions + 64 * n, "game " + std::to_string(n + 1));
      write_string(alt_descriptions + 64 * n, "second " + std::to_string(n + 1));
      this->set_byte(L::slot_level_bytes + n, n + 1);
    }
    write_string(empty_text, "(empty)");
    write_string(title_text, "Saved games");
    this->put(L::empty_slot_text_ptr, empty_text);
    this->set_dword(L::frontend_text_table + 4 * 204, title_text);
    this->put(L::menu_origin_x, ox);
    this->put(L::menu_origin_y, oy);
    this->put(L::text_offset_x, 0xFFFFFFFEu);  // -2
    this->put(L::text_offset_y, 3u);
    this->put(L::text_width_limit, 0x55u);
    this->put(L::language_code, u8{1});
    this->put(L::hide_slot_codes, u8{0});
    this->put(L::hide_slot_cursor, u8{0});
    this->put(L::slot_description_select, u8{0});
    this->put(L::scroll_up_countdown, u8{0});
    this->put(L::scroll_down_countdown, u8{0});
    if constexpr (!L::is_dos)
      for (u32 b = 0; b < 256; ++b) this->set_byte(L::level_display_table + b, b);
  }
  std::string string_at(u32 address) {
    std::string s;
    for (u32 i = 0; i < 100; ++i) {
      const u8 ch = this->byte(address + i);
      if (ch == 0) break;
      s += static_cast<char>(ch);
    }
    return s;
  }
  void write_string(u32 address, const std::string& s) {
    for (std::size_t i = 0; i <= s.size(); ++i)
      this->set_byte(address + static_cast<u32>(i), i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  void draw(u8 top, u8 selected) {
    images.clear();
    chars.clear();
    texts.clear();
    this->put(L::first_shown_slot, top);
    this->put(L::selected_slot, selected);
    this->t.poison_registers();
    this->run(L::draw_save_slot_list);
  }
  // The characters of line `line` (0-3) as a string, and where they went.
  std::string line_chars(u32 line) const {
    std::string s;
    for (const Drawn& d : chars)
      if (d.y == line_y(line)) s += static_cast<char>(d.what);
    return s;
  }
  std::vector<u32> line_xs(u32 line) const {
    std::vector<u32> xs;
    for (const Drawn& d : chars)
      if (d.y == line_y(line)) xs.push_back(d.x);
    return xs;
  }
  static constexpr u32 line_x = 75 + ox;
  static constexpr u32 line_y(u32 line) { return 84 + oy + 13 * line; }

  std::vector<Drawn> images, chars, texts;
  std::vector<u32> fonts, limits;
};
TYPED_TEST_SUITE(SlotListDrawing, Releases);

TYPED_TEST(SlotListDrawing, TheLastFourSlots) {
  using L = TypeParam;
  this->set_byte(L::slot_level_bytes + 7, 255);  // slot 8 holds no game
  this->set_byte(L::slot_level_bytes + 6, 123);
  this->put(L::scroll_up_countdown, u8{3});
  this->draw(6, 9);

  constexpr u32 frame = L::is_dos ? 6338 : 6424;
  constexpr u32 thumb = L::is_dos ? 6327 : 6413;
  constexpr u32 up = L::is_dos ? 6339 : 6425;
  constexpr u32 down = L::is_dos ? 6341 : 6427;
  constexpr u32 bar = L::is_dos ? 6343 : 6429;
  const u32 lx = this->line_x;
  EXPECT_EQ(this->images, (std::vector<Drawn>{{frame, 75 + ox, 79 + oy, ""},
                                              {thumb, 171 + ox, 94 + 24 + oy, ""},
                                              {up + 1, 169 + ox, 82 + oy, ""},
                                              {down, 169 + ox, 125 + oy, ""},
                                              {bar, lx + 3, this->line_y(3) - 2, ""}}));
  EXPECT_EQ(this->get(L::scroll_up_countdown), 2);
  EXPECT_EQ(this->get(L::scroll_down_countdown), 0);

  EXPECT_EQ(this->line_chars(0), "7.L<3:");  // level 123: tens 12 drawn as '0' + 12
  EXPECT_EQ(this->line_chars(1), "8.L??:");
  EXPECT_EQ(this->line_chars(2), "9.L09:");
  EXPECT_EQ(this->line_chars(3), "10.L10:");
  // A single digit starts 3 px right of where "10" starts; the letter, the
  // code and the colon stand at the same x on every line; "??" sits 1 px to
  // the left of the digits.
  EXPECT_EQ(this->line_xs(0), (std::vector<u32>{lx + 8, lx + 15, ox + 93, ox + 100, ox + 107, ox + 107}));
  EXPECT_EQ(this->line_xs(1), (std::vector<u32>{lx + 8, lx + 15, ox + 93, ox + 99, ox + 105, ox + 107}));
  EXPECT_EQ(this->line_xs(3), (std::vector<u32>{lx + 5, lx + 12, lx + 19, ox + 93, ox + 100, ox + 107, ox + 107}));

  ASSERT_EQ(this->texts.size(), 5u);
  EXPECT_EQ(this->texts[0], (Drawn{0, 78 - 2 + ox, 64 + 3 + oy, "Saved games"}));
  EXPECT_EQ(this->limits[0], 0x55u);
  const char* shown[] = {"game 7", "(empty)", "game 9", "game 10"};
  for (u32 line = 0; line < 4; ++line) {
    EXPECT_EQ(this->texts[1 + line], (Drawn{0, ox + 115, this->line_y(line), shown[line]})) << line;
    EXPECT_EQ(this->limits[1 + line], 128u);
  }
  for (u32 f : this->fonts) EXPECT_EQ(f, L::is_dos ? 4874u : 4889u);
  EXPECT_EQ(this->get(L::working_point_x), 0);
  EXPECT_EQ(this->get(L::working_point_y), lx);
  EXPECT_EQ(this->get(L::slot_list_level_copy), 10);
}

// The codes hidden: spaces in their place, and the level copy is not
// written, so the empty-slot test sees what an earlier drawing left.
TYPED_TEST(SlotListDrawing, HiddenCodesUseTheStaleLevelCopy) {
  using L = TypeParam;
  this->put(L::hide_slot_codes, u8{1});
  this->set_byte(L::slot_level_bytes + 1, 255);
  for (const u8 stale : {u8{255}, u8{4}}) {
    SCOPED_TRACE(int{stale});
    this->put(L::slot_list_level_copy, stale);
    this->draw(0, 2);
    for (u32 line = 0; line < 4; ++line) {
      EXPECT_EQ(this->line_chars(line), std::to_string(line + 1) + ".   :");
      EXPECT_EQ(this->line_xs(line)[3], ox + 99);
      EXPECT_EQ(this->line_xs(line)[4], ox + 105);
      EXPECT_EQ(this->texts[1 + line].text, stale == 255 ? "(empty)" : "game " + std::to_string(line + 1));
    }
    EXPECT_EQ(this->get(L::slot_list_level_copy), stale);
  }
}

TYPED_TEST(SlotListDrawing, LetterCursorAndSecondSet) {
  using L = TypeParam;
  this->set_byte(L::slot_level_bytes + 4, 255);
  this->put(L::slot_description_select, u8{1});
  this->put(L::hide_slot_cursor, u8{1});
  this->put(L::scroll_down_countdown, u8{1});
  for (const u8 language : {u8{1}, u8{2}, u8{3}, u8{4}, u8{5}}) {
    SCOPED_TRACE(int{language});
    this->put(L::language_code, language);
    this->draw(3, 4);
    const char letter = language == 2 || language == 4 ? 'N' : 'L';
    EXPECT_EQ(this->line_chars(1), std::string("5.") + letter + "??:");
    // The second set's text even for a slot without a game.
    EXPECT_EQ(this->texts[2].text, "second 5");
    // No bar, although the selected slot is shown.
    EXPECT_EQ(this->images.size(), 4u);
  }
  // The down arrow was pressed for one drawing only.
  EXPECT_EQ(this->get(L::scroll_down_countdown), 0);
}

// Headers read from the slot files, one of which cannot be read: that slot
// shows the level of the header read before it and keeps its old
// description; a slot marked empty shows "??" and the empty-slot text.
TYPED_TEST(SlotListDrawing, StaleAndEmptyHeadersFromTheSlotFiles) {
  using L = TypeParam;
  this->stub(L::read_save_slot_header, {.body = [this](CpuState& c) {
                                          const StubCall& call = this->t.calls().back();
                                          const u32 slot = call.eax & 0xFF;
                                          c.esi = call.esi;
                                          c.cf = slot == 3;  // unreadable: nothing written
                                          if (slot == 3) return;
                                          const bool empty = slot == 4;
                                          this->put(L::header_format_byte, u8{empty ? u8{255} : u8{1}});
                                          this->put(L::header_level_word, u16(empty ? 0x00FF : 0x0100 + 20 + slot));
                                          this->write_string(call.esi, "saved " + std::to_string(slot + 1));
                                        },
                                        .kept = kept_registers::all & ~kept_registers::eax});
  this->run(L::read_slot_headers);
  this->draw(2, 3);
  EXPECT_EQ(this->line_chars(0), "3.L22:");
  EXPECT_EQ(this->line_chars(1), "4.L22:");
  EXPECT_EQ(this->line_chars(2), "5.L??:");
  EXPECT_EQ(this->line_chars(3), "6.L25:");
  ASSERT_EQ(this->texts.size(), 5u);
  EXPECT_EQ(this->texts[1].text, "saved 3");
  EXPECT_EQ(this->texts[2].text, "game 4");
  EXPECT_EQ(this->texts[3].text, "(empty)");
  EXPECT_EQ(this->texts[4].text, "saved 6");
}

// The Windows release shows the level through its display table.
TEST(SlotListDrawingWin, LevelsGoThroughTheDisplayTable) {
  SlotListDrawing<Win> h;
  h.set_byte(Win::slot_level_bytes + 0, 7);
  h.set_byte(Win::level_display_table + 7, 42);
  h.draw(0, 0);
  EXPECT_EQ(h.line_chars(0), "1.L42:");
  EXPECT_EQ(h.get(Win::slot_list_level_copy), 4) << "the copy holds the last line's own byte";
}

TEST(SlotListDrawingDos, ALevelOfSevenShowsTwoDigits) {
  SlotListDrawing<Dos> h;
  h.set_byte(Dos::slot_level_bytes + 0, 7);
  h.draw(0, 0);
  EXPECT_EQ(h.line_chars(0), "1.L07:");
}

}  // namespace
}  // namespace kolv::testing
