// The DOS slot chooser: the first used slot, the level list's tables, the
// frame and list drawing, and the dialog's loop over scripted frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "pictures/slot_chooser.h"

namespace kolv::testing {
namespace {

namespace kept = kept_registers;

constexpr u32 slot_base = 0x00F00000;
constexpr u32 draw_image_stub = slot_base + slot::draw_image;
constexpr u32 show_screen_stub = slot_base + slot::show_screen;
constexpr u32 description_texts = 0x00600000;
constexpr u32 empty_text = 0x00610000;

// ---- The first used slot (both releases) ----

template <class L>
class FirstUsedSlot : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(FirstUsedSlot, Releases);

TYPED_TEST(FirstUsedSlot, SelectsTheFirstUsedSlotAndShowsIt) {
  using L = TypeParam;
  struct Case {
    int first_used;  // -1: every slot empty
    u8 top_before;
    u8 top_after;
  } cases[] = {{4, 2, 2}, {4, 5, 5}, {1, 5, 0}, {0, 4, 0}, {2, 1, 0}, {3, 4, 4}, {5, 0, 0}, {6, 1, 6}, {7, 2, 6}, {9, 0, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first_used);
    for (u32 i = 0; i < 10; ++i) this->set_byte(L::slot_format_bytes + i, static_cast<int>(i) < k.first_used ? 0xFF : 0x32);
    this->put(L::level_list_mode, 0);
    this->put(L::chooser_selected, 0xEE);
    this->put(L::chooser_top_row, k.top_before);
    this->t.c.eax = 0xDEADBEEF;
    this->run(L::select_first_used_slot);
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->get(L::chooser_selected), k.first_used);
    EXPECT_EQ(this->get(L::chooser_top_row), k.top_after);
    EXPECT_EQ(this->t.c.eax, k.top_after);
  }
}

TYPED_TEST(FirstUsedSlot, EveryEmptySlotAndTheLevelListChangeNothing) {
  using L = TypeParam;
  for (u32 i = 0; i < 10; ++i) this->set_byte(L::slot_format_bytes + i, 0xFF);
  this->set_byte(L::slot_format_bytes + 10, 0x32);  // past the ten slots
  this->put(L::chooser_selected, 3);
  this->put(L::chooser_top_row, 2);
  this->run(L::select_first_used_slot);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.eax, 10u);
  EXPECT_EQ(this->get(L::chooser_selected), 3);
  EXPECT_EQ(this->get(L::chooser_top_row), 2);

  // The level list starts as it stands, whatever the slots hold.
  this->set_byte(L::slot_format_bytes + 7, 0x32);
  this->put(L::level_list_mode, 1);
  this->run(L::select_first_used_slot);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.eax, 1u);
  EXPECT_EQ(this->get(L::chooser_selected), 3);
  EXPECT_EQ(this->get(L::chooser_top_row), 2);
}

// ---- The DOS dialog ----

// A drawn image, character or text.
struct Drawn {
  u32 what;  // image number, character code, or text address
  i32 x, y;
  bool operator==(const Drawn&) const = default;
};

class SlotChooser : public ReleaseHarness<Dos> {
 public:
  using L = Dos;

  SlotChooser() {
    set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_stub);
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_stub);
    t.stub(draw_image_stub, {.body = [this](CpuState&) {
                               const StubCall& s = t.calls().back();
                               images.push_back({s.ecx, static_cast<i32>(s.eax), static_cast<i32>(s.ebx)});
                             },
                             .kept = kept::none});
    t.stub(show_screen_stub, {.kept = kept::none});
    // The character routine: the pen comes back 8 pixels on.
    stub(L::draw_frontend_char, {.body = [this](CpuState& c) {
                                   const StubCall& s = t.calls().back();
                                   characters.push_back({s.ecx & 0xFF, static_cast<i32>(s.eax), static_cast<i32>(s.ebx)});
                                   glyph_offsets.push_back(get(L::glyph_image_offset));
                                   c.eax = s.eax + 8;
                                 },
                                 .kept = kept::none});
    for (recomp::Routine font : {L::draw_clipped_text_font_a, L::draw_clipped_text_font_b})
      stub(font, {.body = [this, font](CpuState&) {
                    const StubCall& s = t.calls().back();
                    texts.push_back({s.esi, static_cast<i32>(s.eax), static_cast<i32>(s.ebx)});
                    text_fonts.push_back(font.address == L::draw_clipped_text_font_a.address ? 'A' : 'B');
                    box_widths.push_back(get(L::text_box_width));
                  }});
    put(L::language_number, 1);
    put(L::empty_slot_text_ptr, empty_text);
    for (u32 i = 0; i < 10; ++i) set_dword(L::slot_description_ptrs + 4 * i, description_texts + 64 * i);
  }

  // The dialog's callees, for the runs of the whole loop.
  void stub_dialog_callees() {
    for (recomp::Routine r : {L::save_menu_state, L::restore_menu_state, L::set_hotspot_list, L::run_palette_fade_step,
                              L::chooser_select_previous, L::chooser_select_next})
      stub(r);
    stub(L::scan_save_slots, {.kept = kept::none});
    stub(L::draw_front_end_indicators, {.kept = kept::none});
    // The entry text: a level's number back in the level list; the slot's
    // text copied in slot mode (AL kept).
    stub(L::load_chooser_entry_text, {.body = [this](CpuState& c) {
                                        const u32 eax = t.calls().back().eax;
                                        c.eax = get(L::level_list_mode) != 0 ? eax & 0x3F : eax;
                                      },
                                      .kept = kept::all & ~kept::eax});
    stub(L::press_chooser_ok, {.body = [this](CpuState&) {
                                 if (static_cast<i8>(get(L::chooser_ok_state)) < 2) {
                                   put(L::chooser_cancel_state, 0);
                                   put(L::chooser_ok_state, 2);
                                 }
                               }});
    // One frame's key: the next scripted one, none when the script is out,
    // Esc once the dialog has run far too long.
    stub(L::take_key_press, {.body = [this](CpuState& c) {
                               ++frames;
                               u16 key = 0;
                               if (frames > 400) {
                                 key = 27;
                               } else if (auto it = keys.find(frames); it != keys.end()) {
                                 key = it->second;
                               }
                               c.eax = 0x5A5A0000u | key;
                               c.cf = key != 0;
                             },
                             .kept = kept::none});
    // The hot-spot poll: what the player does with the pointer this frame.
    stub(L::poll_hotspots, {.body = [this](CpuState&) {
                              ok_at_poll.push_back(get(L::chooser_ok_state));
                              if (auto it = pointer.find(frames); it != pointer.end()) it->second();
                            },
                            .kept = kept::none});
  }

  void use_slots(std::initializer_list<int> used) {
    for (u32 i = 0; i < 10; ++i) set_byte(L::slot_format_bytes + i, 0xFF);
    for (int i : used) set_byte(L::slot_format_bytes + static_cast<u32>(i), 0x32);
  }

  // Runs the dialog with poisoned registers and expects every one back.
  void run_dialog() {
    t.poison_registers();
    const CpuState before = t.c;
    run(L::run_slot_chooser);
    expect_registers_kept(before);
  }

  std::vector<u32> image_numbers() const {
    std::vector<u32> out;
    for (const Drawn& d : images) out.push_back(d.what);
    return out;
  }
  std::string character_text() const {
    std::string out;
    for (const Drawn& d : characters) out.push_back(static_cast<char>(d.what));
    return out;
  }
  void forget_drawing() {
    images.clear(), characters.clear(), texts.clear(), text_fonts.clear(), glyph_offsets.clear(), box_widths.clear();
    t.forget_calls();
  }

  std::vector<Drawn> images, characters, texts;
  std::vector<char> text_fonts;
  std::vector<u16> glyph_offsets;
  std::vector<i32> box_widths;

  u32 frames = 0;
  std::map<u32, u16> keys;                             // frame -> AX of the key (scan << 8 | char)
  std::map<u32, std::function<void()>> pointer;        // frame -> what the hot-spot handlers do
  std::vector<u8> ok_at_poll;
};

TEST_F(SlotChooser, LevelListTablesCopyTheirOverlappingSources) {
  for (u32 i = 0; i < 60; ++i) set_byte(L::level_list_source_b + i, 0x40 + i);
  t.poison_registers();
  run(L::copy_level_list_tables);
  for (u32 i = 0; i < 32; ++i) {
    EXPECT_EQ(byte(L::level_list_table_b + i), 0x40 + i) << i;
    EXPECT_EQ(byte(L::level_thumb_offsets + i), byte(L::level_thumb_offset_source + i)) << i;
  }
  EXPECT_EQ(byte(L::level_thumb_offsets), 0x40 + (L::level_thumb_offset_source - L::level_list_source_b));
  EXPECT_EQ(t.c.ecx, 32u);
}

TEST_F(SlotChooser, FrameShowsOneButtonAndAdvancesOnePress) {
  struct Case {
    u8 level_list, cancel, ok;
    std::vector<u32> button_images;  // after the frame and the bases
    u8 cancel_after, ok_after;
  } cases[] = {
      {0, 0, 0, {}, 0, 0},
      {1, 0, 0, {}, 0, 0},
      {0, 1, 0, {2867}, 1, 0},
      {0, 2, 0, {2868}, 3, 0},
      {0, 9, 5, {2868}, 10, 5},  // Cancel runs; OK waits
      {0, 1, 5, {2867}, 1, 6},   // a lit Cancel hides OK, which runs on
      {0, 0, 1, {1127}, 0, 1},
      {0, 0, 4, {1128}, 0, 5},
      {0, 0, 127, {1128}, 0, 128},
      {0, 0, 200, {1128}, 0, 200},  // below 2 as a signed byte: it stays
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.level_list} << " " << int{k.cancel} << " " << int{k.ok});
    forget_drawing();
    put(L::level_list_mode, k.level_list);
    put(L::chooser_cancel_state, k.cancel);
    put(L::chooser_ok_state, k.ok);
    put(L::menu_offset_x, 112);  // the frame stays where it is
    run(L::draw_slot_chooser_frame);
    std::vector<Drawn> expected = {{2863, 176, 48}, {2864, 296, 48}, {2865, 176, 176}, {2866, 296, 176}};
    if (k.level_list) expected.push_back({1122, 176, 48});
    expected.push_back({1131, 176, 136});
    expected.push_back({1132, 296, 136});
    for (u32 b : k.button_images) expected.push_back({b, b < 2000 ? 224 : 176, 136});
    EXPECT_EQ(images, expected);
    EXPECT_EQ(get(L::chooser_cancel_state), k.cancel_after);
    EXPECT_EQ(get(L::chooser_ok_state), k.ok_after);
  }
}

TEST_F(SlotChooser, CharactersAndTextsFollowTheRowsFont) {
  for (u16 flag : {0, 1}) {
    SCOPED_TRACE(flag);
    forget_drawing();
    put(L::chooser_font_flag, flag);
    t.c.ecx = 'Q', t.c.eax = 30, t.c.ebx = 40;
    run(L::draw_chooser_char);
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0], (Drawn{'Q', 30, 40}));
    EXPECT_EQ(glyph_offsets[0], flag ? 84 : 0);
    EXPECT_EQ(t.c.eax, 38u) << "the pen behind the character";
    // The character routine returns straight to the caller.
    EXPECT_EQ(calls_of(L::draw_frontend_char)[0].return_address, recomp::testing::sentinel_return_address);

    t.c.esi = 0x123456, t.c.eax = 50, t.c.ebx = 60;
    run(L::draw_chooser_text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], (Drawn{0x123456, 50, 60}));
    EXPECT_EQ(text_fonts[0], flag ? 'B' : 'A');
  }
}

// Slots 6-9 with the layout moved by (112, 16): numbers, level letters and
// level numbers, question marks for a level byte of 255 (the format byte
// says used), texts in font A on the selected row and B on the others.
TEST_F(SlotChooser, SlotRowsShowNumberLevelAndText) {
  put(L::menu_offset_x, 112);
  put(L::menu_offset_y, 16);
  put(L::level_list_mode, 0);
  put(L::chooser_top_row, 6);
  put(L::chooser_selected, 9);
  put(L::language_number, 2);
  put(L::chooser_arrow_up_flash, 2);
  put(L::chooser_arrow_down_flash, 0);
  const u8 levels[] = {12, 0xFF, 3, 5};
  for (u32 i = 0; i < 4; ++i) {
    set_byte(L::slot_level_bytes + 6 + i, levels[i]);
    set_byte(L::slot_format_bytes + 6 + i, 0x32);
  }
  t.poison_registers();
  const CpuState before = t.c;
  run(L::draw_slot_chooser_list);
  expect_registers_kept(before);

  const std::vector<Drawn> expected_images = {
      {2871, 288, 85 + 24 + 16}, {1124, 288, 88}, {1125, 280, 128},
      {999, 192, 90},  {999, 192, 103}, {999, 192, 116}, {998, 192, 129}};
  EXPECT_EQ(images, expected_images);
  EXPECT_EQ(get(L::chooser_arrow_up_flash), 1);
  EXPECT_EQ(get(L::chooser_arrow_down_flash), 0);

  EXPECT_EQ(character_text(), "7.N12:" "8.N??:" "9.N03:" "10.N05:");
  const i32 x0 = 75 + 7 + 112;
  const std::vector<Drawn> row_7 = {{'7', x0 + 3, 93}, {'.', x0 + 11, 93}, {'N', 205, 93},
                                    {'1', 213, 93},    {'2', 221, 93},     {':', 218, 93}};
  EXPECT_EQ(std::vector<Drawn>(characters.begin(), characters.begin() + 6), row_7);
  // The question marks: one pixel back before each.
  EXPECT_EQ(characters[9], (Drawn{'?', 212, 106}));
  EXPECT_EQ(characters[10], (Drawn{'?', 219, 106}));
  // Slot 10's number: "10." at the row's pen, no three-pixel step.
  EXPECT_EQ(characters[18], (Drawn{'1', x0, 132}));
  EXPECT_EQ(characters[20], (Drawn{'.', x0 + 16, 132}));

  // The text one pixel behind the colon's pen.
  const std::vector<Drawn> expected_texts = {{description_texts + 64 * 6, 227, 93},
                                             {empty_text, 227, 106},
                                             {description_texts + 64 * 8, 227, 119},
                                             {description_texts + 64 * 9, 227, 132}};
  EXPECT_EQ(texts, expected_texts);
  EXPECT_EQ(text_fonts, (std::vector<char>{'B', 'B', 'B', 'A'}));
  EXPECT_EQ(box_widths, (std::vector<i32>{54, 54, 54, 54}));
  EXPECT_EQ(glyph_offsets.back(), 0);
  EXPECT_EQ(glyph_offsets.front(), 84);
  EXPECT_EQ(get(L::chooser_row_level), 5);
  EXPECT_EQ(get(L::chooser_rows_left), 0);
}

TEST_F(SlotChooser, LevelLettersAndTheHighlightOfEveryRow) {
  struct Case {
    u8 language;
    u8 no_letter;
    char letter;
  } cases[] = {{1, 0, 'L'}, {2, 0, 'N'}, {3, 0, 'L'}, {4, 0, 'N'}, {5, 0, 'L'}, {0, 0, 'L'}, {2, 1, ' '}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.language});
    forget_drawing();
    put(L::language_number, k.language);
    put(L::chooser_no_level_letter, k.no_letter);
    put(L::chooser_highlight_all, 1);
    put(L::chooser_top_row, 0);
    put(L::chooser_selected, 5);
    for (u32 i = 0; i < 4; ++i) set_byte(L::slot_level_bytes + i, 1);
    run(L::draw_slot_chooser_list);
    std::string rows;
    for (const char row : {'1', '2', '3', '4'}) rows += {row, '.', k.letter, '0', '1', ':'};
    EXPECT_EQ(character_text(), rows);
    const std::vector<u32> numbers = image_numbers();
    EXPECT_EQ(std::vector<u32>(numbers.begin() + 3, numbers.end()), (std::vector<u32>{998, 998, 998, 998}));
    EXPECT_EQ(text_fonts, (std::vector<char>{'A', 'A', 'A', 'A'}));
  }
}

TEST_F(SlotChooser, LevelRowsShowTheLevelAndItsMark) {
  put(L::level_list_mode, 1);
  put(L::chooser_highlight_all, 1);  // not in the level list
  put(L::chooser_top_row, 1);
  put(L::chooser_selected, 3);
  put(L::language_number, 4);
  set_byte(L::level_thumb_offsets + 1, 17);
  set_byte(L::level_mark_flags + 2, 1);
  run(L::draw_slot_chooser_list);
  const std::vector<Drawn> expected_images = {{2871, 176, 102}, {1123, 176, 72}, {1125, 168, 112},
                                              {999, 80, 74},    {999, 80, 87},   {1000, 80, 87},
                                              {998, 80, 100},   {999, 80, 113}};
  EXPECT_EQ(images, expected_images);
  EXPECT_EQ(character_text(), "N01:N02:N03:N04:");
  EXPECT_EQ(characters[0], (Drawn{'N', 87, 77}));
  EXPECT_EQ(characters[3], (Drawn{':', 101, 77}));
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], (Drawn{L::level_records + 240, 110, 77}));
  EXPECT_EQ(texts[3].what, L::level_records + 4 * 240);
  EXPECT_EQ(box_widths, (std::vector<i32>{60, 60, 60, 60}));
  EXPECT_EQ(text_fonts, (std::vector<char>{'B', 'B', 'A', 'B'}));
}

TEST_F(SlotChooser, EveryEmptySlotEndsAtOnceWithoutDrawing) {
  stub_dialog_callees();
  use_slots({});
  put(L::chooser_selected, 7);
  put(L::chooser_top_row, 4);
  run_dialog();
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_TRUE(images.empty());
  EXPECT_EQ(frames, 0u);
  EXPECT_EQ(get(L::chooser_selected), 7);
  EXPECT_EQ(get(L::chooser_top_row), 4);
  EXPECT_EQ(calls_of(L::restore_menu_state).size(), 1u);
  EXPECT_EQ(calls_of(L::set_hotspot_list)[0].esi, L::slot_chooser_hotspots);
}

// Enter starts the OK press; it runs one step a frame and takes the slot
// at 10. The selection and top row are put back afterwards.
TEST_F(SlotChooser, EnterTakesTheSelectedSlotAfterThePress) {
  stub_dialog_callees();
  use_slots({4, 8});
  put(L::chooser_selected, 1);
  put(L::chooser_top_row, 2);
  put(L::chosen_slot, 0xEE);
  keys[1] = 0x1C0D;
  run_dialog();
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(frames, 9u);
  EXPECT_EQ(get(L::chosen_slot), 4);
  EXPECT_EQ(get(L::chosen_level_entry), 0xFF);
  EXPECT_EQ(get(L::chooser_ok_state), 0);
  EXPECT_EQ(get(L::chooser_selected), 1);
  EXPECT_EQ(get(L::chooser_top_row), 2);
  EXPECT_EQ(ok_at_poll, (std::vector<u8>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // Each frame: the entry text at its field, the key taken, the key flag cleared.
  EXPECT_EQ(get(L::text_pen_x), 125);
  EXPECT_EQ(get(L::text_pen_y), 53);
  EXPECT_EQ(get(L::menu_pass_flag), 0);
  const std::vector<u32> order = calls();
  EXPECT_EQ(std::count(order.begin(), order.end(), show_screen_stub), 9);
  const std::vector<u32> first = {L::save_menu_state.address,         L::scan_save_slots.address,
                                  L::set_hotspot_list.address,        L::load_chooser_entry_text.address,
                                  L::load_chooser_entry_text.address, L::draw_front_end_indicators.address,
                                  L::take_key_press.address};
  EXPECT_EQ(std::vector<u32>(order.begin(), order.begin() + static_cast<long>(first.size())), first);
  EXPECT_EQ(order.back(), L::restore_menu_state.address);
}

TEST_F(SlotChooser, EscapeWinsOverAFinishedOkPress) {
  stub_dialog_callees();
  use_slots({0});
  put(L::chosen_slot, 0xEE);
  keys[1] = 0x1C0D;
  keys[9] = 0x011B;  // the frame whose drawing brings OK to 10
  run_dialog();
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(frames, 9u);
  EXPECT_EQ(get(L::chosen_slot), 0xEE);
}

// The pointer: a lit button is cleared by the loop each frame and shows
// once; a pressed Cancel runs to 10 and cancels.
TEST_F(SlotChooser, TheCancelButtonLightsAndCancels) {
  stub_dialog_callees();
  use_slots({2});
  pointer[1] = [this] { put(L::chooser_cancel_state, 1); };
  pointer[3] = [this] { put(L::chooser_cancel_state, 2); };
  run_dialog();
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(frames, 11u);
  std::vector<u32> cancel_images;
  for (u32 n : image_numbers())
    if (n == 2867 || n == 2868) cancel_images.push_back(n);
  // Frame 2 shows it lit; frames 4-11 pressed (3 to 10).
  EXPECT_EQ(cancel_images, (std::vector<u32>{2867, 2868, 2868, 2868, 2868, 2868, 2868, 2868, 2868}));
}

// OK on an empty slot is ignored and keeps counting until the press passes
// 127 and the loop clears it.
TEST_F(SlotChooser, OkOnAnEmptySlotCountsOnUntilItWraps) {
  stub_dialog_callees();
  use_slots({3});
  pointer[1] = [this] { put(L::chooser_selected, 5); };  // an empty slot
  keys[2] = 0x1C0D;
  keys[140] = 0x011B;
  run_dialog();
  EXPECT_EQ(t.c.cf, 1);
  ASSERT_GE(ok_at_poll.size(), 130u);
  EXPECT_EQ(ok_at_poll[1], 2);
  EXPECT_EQ(ok_at_poll[9], 10);
  EXPECT_EQ(ok_at_poll[10], 11);
  EXPECT_EQ(ok_at_poll[126], 127);
  EXPECT_EQ(ok_at_poll[127], 0) << "128 is below 2 as a signed byte";
  EXPECT_EQ(get(L::chosen_level_entry), 0xFF);
}

TEST_F(SlotChooser, TheLevelListStartsAtEntryOneAndTakesTheEntry) {
  stub_dialog_callees();
  use_slots({});
  put(L::level_list_mode, 1);
  put(L::chooser_selected, 0x47);
  put(L::chooser_top_row, 0);
  std::vector<u8> tops;
  pointer[1] = [this, &tops] { tops.push_back(get(L::chooser_top_row)); };
  keys[1] = 0x1C0D;
  run_dialog();
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(tops, (std::vector<u8>{1}));
  EXPECT_EQ(get(L::chosen_level_entry), 0x07);
  EXPECT_EQ(get(L::chooser_selected), 0x47);
  EXPECT_EQ(get(L::chooser_top_row), 0);
}

TEST_F(SlotChooser, CursorKeysMoveTheSelection) {
  stub_dialog_callees();
  use_slots({0});
  keys[1] = 0x4800;
  keys[2] = 0x5000;
  keys[3] = 0x011B;
  run_dialog();
  const std::vector<u32> order = calls();
  std::vector<u32> moves;
  for (u32 a : order)
    if (a == L::chooser_select_previous.address || a == L::chooser_select_next.address) moves.push_back(a);
  EXPECT_EQ(moves, (std::vector<u32>{L::chooser_select_previous.address, L::chooser_select_next.address}));
}

}  // namespace
}  // namespace kolv::testing
