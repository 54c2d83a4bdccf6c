// Entering the text screen and the fatal-error report.
#include <cstdio>
#include <string>
#include <vector>

#include "host/video/frame_building.h"
#include "host/video/text_screen.h"
#include "text_screen_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::addresses;
using testing::TextScreen;
using testing::texts;

inline constexpr u32 display_routine = 0x01FF0000;  // a DOS routine of the stored address

// The routines that stop the sound and wait for an acknowledgement are stubbed for each test, so
// the screen code runs straight through. The stubs are declared to keep no registers, so the code
// under test may not count on a register surviving these calls.
template <class L>
class ErrorScreen : public TextScreen<L> {
 public:
  ErrorScreen() {
    for (const recomp::Routine r : sound_routines()) this->stub(r, keeping(none));
    this->stub(L::wait_for_acknowledge, keeping(none));
  }
  // Listed in the order in which each release calls them, since the tests append this list to the
  // exact call sequence they expect.
  static std::vector<recomp::Routine> sound_routines() {
    if constexpr (L::is_dos)
      return {L::stop_music_sequence_dos, L::stop_all_sound_effects_dos};
    else
      return {L::stop_and_unload_music, L::stop_all_sound_effects_win};
  }
  // The report's texts: register lines whose first letter names them, the
  // address line, the label, the lower box's texts and two messages.
  void store_report_texts() {
    // Ten lines lie end to end, and the eleventh offset only closes the last one: line a is 0x34 -
    // 0 = 52 bytes and line c 0x85 - 0x68 = 29, each counting its final dollar sign.
    const u32 offsets[] = {0x000, 0x034, 0x068, 0x085, 0x0B4, 0x0E3, 0x112, 0x141, 0x170, 0x19F, 0x1CE};
    for (u32 i = 0; i < 10; ++i) {
      std::string line(offsets[i + 1] - offsets[i], '.');
      line[0] = static_cast<char>('a' + i);
      line.back() = '$';
      this->store(L::error_report_lines + offsets[i], line);
    }
    // The two dotted fields start at characters 7 and 21 and are eight wide, one for each
    // hexadecimal number; 29 characters come before the dollar sign.
    this->store(L::error_address_line, std::string("At:    ........ rel  ........$"));
    this->store(L::error_label_text, std::string("Label$"));
    this->store(L::error_box_texts, std::string("Box one$"));
    this->store(L::error_box_texts + 0x35, std::string("Box two$"));
    this->store(texts + 0x100, std::string("Checkpoint$"));
    put(this->t.c, L::fatal_error_text, texts + 0x100);
    this->store(texts + 0x200, std::string("First message$"));
    this->store(texts + 0x300, std::string("Second message$"));
    // The error code picks a pointer from this table counting from one: code 1 takes the first
    // dword and code 2 the second.
    this->set_dword(L::error_messages, texts + 0x200);
    this->set_dword(L::error_messages + 4, texts + 0x300);
  }
};
TYPED_TEST_SUITE(ErrorScreen, Releases);

TYPED_TEST(ErrorScreen, TheReport) {
  using L = TypeParam;
  for (const u8 code : {1, 2}) {
    ErrorScreen<L> h;
    h.store_report_texts();
    // A value that neither box uses marks the cells the report leaves alone, such as (40, 75), one
    // column right of the lower box.
    h.fill_screen(0x1111);
    put(h.t.c, L::error_code, code);
    put(h.t.c, L::error_address, L::error_code_base + 0x1234);
    // Register k holds the digit k + 1 eight times over, so each field on the screen tells which
    // saved dword it came from.
    for (u32 k = 0; k < 8; ++k) h.set_dword(L::saved_registers + 4 * k, 0x11111111u * (k + 1));
    put(h.t.c, L::data_base_pointer, 0x00ABCDEFu);
    bool shown_at_wait = false;
    // Replaces the constructor's stub to look at the error code while the report waits: it must
    // still be set then and be cleared only after the wait returns.
    h.stub(L::wait_for_acknowledge, {.body = [&h, code, &shown_at_wait](CpuState&) {
                                       shown_at_wait = h.get(L::error_code) == code;
                                     },
                                     .kept = none});
    h.run(L::show_error_screen);
    EXPECT_TRUE(shown_at_wait);
    EXPECT_EQ(h.get(L::error_code), 0);

    std::vector<u32> expected_calls = addresses(h.sound_routines());
    expected_calls.push_back(L::wait_for_acknowledge.address);
    EXPECT_EQ(h.calls(), expected_calls);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(h.calls_of(L::stop_and_unload_music)[0].arguments[0], 0u);
    }

    // The two boxes.
    EXPECT_EQ(h.cell(40, 5), 0xB020);
    // The high byte of a cell is the attribute and the low byte the character, so 0xB020 is a
    // blank with attribute 0xB0. The lower box spans rows 40 to 46 and columns 5 to 74, and its
    // inside, with attribute 0, begins one cell in.
    EXPECT_EQ(h.cell(46, 74), 0xB020);
    EXPECT_EQ(h.cell(41, 6), 0x0020);
    EXPECT_EQ(h.cell(40, 75), 0x1111);
    EXPECT_EQ(h.cell(15, 10), 0xC020);
    EXPECT_EQ(h.cell(34, 69), 0xC020);
    EXPECT_EQ(h.cell(16, 11), 0x0020);
    // The lower box's texts, and the message in the box's attribute.
    EXPECT_EQ(h.characters(42, 7, 7), "Box one");
    EXPECT_EQ(h.cell(42, 7) >> 8, 0x0A);
    EXPECT_EQ(h.characters(43, 7, 7), "Box two");
    EXPECT_EQ(h.characters(42, 20, 5), "Label");
    EXPECT_EQ(h.cell(42, 20) >> 8, 0x0E);
    EXPECT_EQ(h.characters(43, 20, 10), "Checkpoint");
    // Fourteen characters are read for both messages; the first has only 13, so the blank after it
    // shows that the dollar sign stayed off the screen.
    EXPECT_EQ(h.characters(17, 24, 14), code == 1 ? "First message " : "Second message");
    EXPECT_EQ(h.cell(17, 24) >> 8, 0xC0);
    // The address, in full and from the code base, in black on black.
    EXPECT_EQ(h.characters(19, 26, 29), "At:    " + [] {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08X", L::error_code_base + 0x1234);
      return std::string(digits);
    }() + " rel  00001234");
    EXPECT_EQ(h.cell(19, 26) >> 8, 0x00);
    // The register area: rows 21-27, the last three lines all on row 27.
    for (u32 i = 0; i < 6; ++i) EXPECT_EQ(h.cell(21 + i, 14), 0x0E00 | ('a' + i)) << i;
    // Lines that share row 27 overwrite one another from the same column, so the first character
    // seen is that of the last line, j.
    EXPECT_EQ(h.characters(27, 14, 1), "j");
    EXPECT_EQ(h.cell(28, 14), 0x0020);  // inside the box, and no text
    EXPECT_EQ(h.characters(21, 18, 8), "11111111");
    // Register k is written at character 4 + 13k of the text and the lines start at column 14, so
    // register 1 appears at 14 + 4 + 13 = 31.
    EXPECT_EQ(h.characters(21, 31, 8), "22222222");
    // Register 4 falls at character 4 + 52 = 56, past the 0x34 characters of line a, so it is on
    // row 22 at column 18.
    EXPECT_EQ(h.characters(22, 14 + 4 + 13 * 4 - 0x34, 8), "55555555");
    EXPECT_EQ(h.characters(23, 14 + 5, 8), [] {
      char digits[9];
      std::snprintf(digits, sizeof digits, "%08X", L::error_code_base);
      return std::string(digits);
    }());
    EXPECT_EQ(h.characters(23, 14 + 0x13, 8), "00ABCDEF");
  }
}

TYPED_TEST(ErrorScreen, TheRegisterDumpFillsElevenFields) {
  using L = TypeParam;
  this->store_report_texts();
  for (u32 k = 0; k < 8; ++k) this->set_dword(L::saved_registers + 4 * k, 0xA0000000u + k);
  put(this->t.c, L::data_base_pointer, 0x12AB);
  this->run(L::format_register_dump);
  const auto field = [this](u32 offset) {
    std::string s;
    for (u32 i = 0; i < 8; ++i) s += static_cast<char>(this->byte(L::error_report_lines + offset + i));
    return s;
  };
  // Saved dword k ends in the digit k, so a swapped or shifted field shows at once; register 3
  // takes characters 43 to 50 and register 4 starts in the next line at 56.
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(field(4 + 13 * k), "A000000" + std::to_string(k)) << k;
  EXPECT_EQ(field(0x68 + 0x13), "000012AB");
  // The first field fills characters 4 to 11; the dots at 3 and 12 on either side must survive.
  EXPECT_EQ(this->byte(L::error_report_lines + 3), '.');
  EXPECT_EQ(this->byte(L::error_report_lines + 12), '.');
}

// Entering the text screen is checked as an exact call sequence: each release first does its own
// display work, then makes the marker and list calls, stops the sound and ends with the text mode
// and the mouse.
TYPED_TEST(ErrorScreen, EnteringTheTextScreen) {
  using L = TypeParam;
  const std::vector<recomp::Routine> stubbed = {L::reset_marker_table, L::apply_list_entry, L::set_up_text_mode,
                                                L::init_mouse_for_text_screen};
  for (const recomp::Routine r : stubbed) this->stub(r, keeping(none));
  std::vector<int> active;  // text_screen_active at each call
  std::vector<recomp::Routine> before;
  if constexpr (L::is_dos) {
    before = {L::wait_display_frames};
    this->stub(L::wait_display_frames, keeping(none));
    this->t.stub(display_routine, {.body = [this, &active](CpuState&) { active.push_back(this->get(L::text_screen_active)); },
                                   .kept = none});
    put(this->t.c, L::text_screen_display_routine, display_routine);
    put(this->t.c, L::pointer_background_saved, 1);
  } else {
    before = {L::clear_mouse_flag, L::present_frame_twice};
    for (const recomp::Routine r : before) this->stub(r, keeping(none));
    this->stub(L::set_mouse_flag, keeping(none));
  }
  this->stub(L::set_up_text_mode, {.body = [this, &active](CpuState&) { active.push_back(this->get(L::text_screen_active)); },
                                   .kept = none});
  put(this->t.c, L::text_screen_active, 1);
  this->t.c.ecx = 0x12345678;
  this->run(L::enter_text_screen);

  std::vector<u32> expected = addresses(before);
  if constexpr (L::is_dos) expected.push_back(display_routine);
  for (const recomp::Routine r : {L::reset_marker_table, L::apply_list_entry}) expected.push_back(r.address);
  if constexpr (!L::is_dos) expected.push_back(L::set_mouse_flag.address);
  for (const recomp::Routine r : this->sound_routines()) expected.push_back(r.address);
  for (const recomp::Routine r : {L::set_up_text_mode, L::init_mouse_for_text_screen}) expected.push_back(r.address);
  EXPECT_EQ(this->calls(), expected);
  EXPECT_EQ(this->calls_of(L::apply_list_entry)[0].eax, 0u);
  EXPECT_EQ(this->get(L::text_screen_active), 1);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->calls_of(L::wait_display_frames)[0].ecx & 0xFFFF, 3u);
    // The caller's CX is back for the display routine; the wait ran with it
    // on the stack.
    const std::vector<recomp::testing::StubCall>& calls = this->t.calls();
    const recomp::testing::StubCall& wait = calls[0];
    const recomp::testing::StubCall& display = calls[1];
    ASSERT_EQ(display.address, display_routine);
    EXPECT_EQ(display.ecx & 0xFFFF, 0x5678u);
    // The wait ran with the stack two bytes lower, the size of one pushed 16-bit CX.
    EXPECT_EQ(wait.esp + 2, display.esp);
    // The flag is 1 on entry, 0 while the display routine runs and 1 again by the time the text
    // mode is set.
    EXPECT_EQ(active, (std::vector<int>{0, 1}));
    EXPECT_EQ(this->get(L::pointer_background_saved), 0);
  } else {
    EXPECT_EQ(active, (std::vector<int>{1}));
  }
}

TEST(TextModeSetUp, DosTakesTheTextModeAndItsValuesFromTheBios) {
  // A saved mode of 0 means that none is known yet, so the BIOS is asked and its 0x13 stored; 0x12
  // is kept and the BIOS call left out.
  for (const u8 saved_mode : {0, 0x12}) {
    testing::Machine<Dos> h;
    for (const recomp::Routine r : {Dos::wait_display_frames, Dos::set_text_mode_80x50, Dos::measure_display_refresh})
      h.stub(r, keeping(none));
    h.t.interrupt(0x10, {.body = [](CpuState& c) { recomp::set_al(c, 0x13); }, .kept = all & ~eax});
    put(h.t.c, Dos::saved_video_mode, saved_mode);
    put(h.t.c, Dos::text_screen_active, 1);
    h.set_word(0x44a, 80);
    h.set_word(0x44e, 0x2000);
    h.set_byte(0x484, 49);
    h.run(Dos::set_up_text_mode);
    EXPECT_EQ(h.get(Dos::saved_video_mode), saved_mode != 0 ? saved_mode : 0x13);
    EXPECT_EQ(h.t.calls().size(), saved_mode != 0 ? 3u : 4u);
    EXPECT_EQ(h.calls_of(Dos::wait_display_frames)[0].ecx & 0xFFFF, 3u);
    EXPECT_EQ(h.get(Dos::text_columns), 80u);
    EXPECT_EQ(h.get(Dos::text_page_offset), 0x2000u);
    EXPECT_EQ(h.get(Dos::text_last_row), 49);
    EXPECT_EQ(h.get(Dos::text_screen_active), 0);
  }
}

TEST(TextModeSetUp, WindowsKeepsItsValues) {
  testing::Machine<Win> h;
  put(h.t.c, Win::text_columns, 80);
  put(h.t.c, Win::text_screen_active, 1);
  h.t.poison_registers();
  const CpuState before = h.t.c;
  h.run(Win::set_up_text_mode);
  h.expect_registers_kept(before);
  EXPECT_TRUE(h.t.calls().empty());
  EXPECT_EQ(h.get(Win::text_columns), 80u);
  EXPECT_EQ(h.get(Win::text_screen_active), 1);
}

// The window shows the text memory's page (here a blue "K" in its first
// cell) in place of the game's picture.
TEST(TextModeSetUp, WindowsShowsTheTextMemory) {
  testing::Machine<Win> h;
  constexpr u32 base = 0x700000, page = 0x100;
  put(h.t.c, Win::text_screen_base, base);
  put(h.t.c, Win::text_page_offset, page);
  // The low byte 0x4B is the letter K and the high byte 0x1F its attribute: colour 1 behind,
  // colour 15 in front.
  h.set_word(base + page, 0x1F4B);
  h.run(Win::set_up_text_mode);
  ASSERT_EQ(h.t.machine.directdraw.text_screen, base + page);
  const std::optional<recomp::Frame2d> frame = recomp::build_2d_frame(h.t.c);
  ASSERT_TRUE(frame);
  ASSERT_EQ(frame->width, 640u);
  const u16 blue = recomp::text_mode_colours[1];
  const u16 corner = frame->pixels[recomp::text_picture_top * 640];
  EXPECT_EQ(corner, blue);
  EXPECT_EQ(frame->pixels[0], 0u);  // the band above the text
}

// All four combinations of ready and present are run, each on a new harness. The one-time part
// depends on ready, the shown flag and the closing driver call on present, and the two ranges are
// set in every case.
TYPED_TEST(ErrorScreen, TheTextPointerIsSetUpOnce) {
  using L = TypeParam;
  struct Mouse {
    u32 function;
    u16 cx, dx;
  };
  for (const bool ready : {false, true}) {
    for (const bool present : {false, true}) {
      ErrorScreen<L> h;
      u8 video_mode_at_reset = 0;
      h.stub(h.mouse_driver(), {.body = [&video_mode_at_reset](CpuState& c) {
                                  // Function 0 is the driver reset; the BIOS mode byte is noted at
                                  // that moment because it differs only around the call and is
                                  // 0x13 again at the end.
                                  if (recomp::ax(c) == 0) video_mode_at_reset = recomp::rd8(c, 0x449);
                                },
                                .kept = all});
      if constexpr (!L::is_dos) h.stub(L::open_mouse, keeping(none));
      h.set_byte(0x449, 0x13);
      put(h.t.c, L::text_pointer_ready, ready ? 1 : 0);
      put(h.t.c, L::mouse_present, present ? 1 : 0);
      // These odd starting values tell a field that was written from one left alone: 7 stays only
      // when the set-up had been done before.
      put(h.t.c, L::pointer_handler_installed, 7);
      put(h.t.c, L::text_pointer_cell, 0x1234);
      put(h.t.c, L::text_pointer_saved_cell, 0x5678);
      put(h.t.c, L::text_pointer_shown, 0);
      put(h.t.c, L::pointer_in_view, 1);
      if constexpr (!L::is_dos) {
        put(h.t.c, L::button_release_events, 1);
        put(h.t.c, L::previous_mouse_buttons, 1);
      }
      h.run(L::init_mouse_for_text_screen);

      // The full list for DOS, not ready and not present, is functions 2, 0, 10, 4, 15, 19, 12, 7,
      // 8; for ready and present it is 2, 7, 8, 2 in both releases.
      std::vector<Mouse> expected = {{2, 0, 0}};
      if (!ready) {
        if (L::is_dos && !present) expected.push_back({0, 0, 0});
        for (const Mouse m : {Mouse{10, 0xFFFF, 0}, Mouse{4, 320, 200}, Mouse{15, 8, 16}, Mouse{19, 0, 0}})
          expected.push_back(m);
        if (L::is_dos) expected.push_back({12, 0x7F, static_cast<u16>(L::text_pointer_event_routine)});
      }
      expected.push_back({7, 0, 632});
      // 0xFFF8 is -8 as a signed word, so the vertical range of the Windows release starts 8 above
      // 0.
      expected.push_back({8, static_cast<u16>(L::is_dos ? 0 : 0xFFF8), 392});
      if (present) expected.push_back({2, 0, 0});  // the pointer asked for again
      const auto calls = h.mouse_calls();
      ASSERT_EQ(calls.size(), expected.size()) << ready << present;
      for (u32 i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].eax, expected[i].function) << i;
        // Functions 0 and 2 take no values in CX and DX, so what those registers hold is not
        // compared.
        if (expected[i].function == 2 || expected[i].function == 0) continue;
        EXPECT_EQ(calls[i].ecx & 0xFFFF, expected[i].cx) << i;
        EXPECT_EQ(calls[i].edx & 0xFFFF, expected[i].dx) << i;
        if (expected[i].function == 10) {
          EXPECT_EQ(calls[i].ebx & 0xFFFF, 0u);
        }
      }
      if (L::is_dos && !ready && !present) {
        EXPECT_EQ(video_mode_at_reset, 3);
      }
      EXPECT_EQ(h.byte(0x449), 0x13);
      if constexpr (L::is_dos) {
        if (!ready) {
          // Function 12 is followed by 7 and 8, and by a last 2 when a mouse is present, hence
          // third or fourth from the end. The whole 32-bit address is compared here, while the
          // expected list holds only its low word.
          EXPECT_EQ(calls[calls.size() - (present ? 4 : 3)].edx, L::text_pointer_event_routine);
        }
      } else {
        const auto open = h.calls_of(L::open_mouse);
        ASSERT_EQ(open.size(), ready ? 0u : 1u);
        if (!ready) {
          EXPECT_EQ(open[0].arguments[0], L::read_pointer_input.address);
          EXPECT_EQ(open[0].arguments[1], 0x7Fu);
        }
        EXPECT_EQ(h.get(L::button_release_events), 0);
        EXPECT_EQ(h.get(L::previous_mouse_buttons), 0);
      }
      EXPECT_EQ(h.get(L::pointer_in_view), 0);
      EXPECT_EQ(h.get(L::pointer_handler_installed), ready ? 7 : 1);
      EXPECT_EQ(h.get(L::text_pointer_saved_cell), ready ? 0x5678 : 0);
      // The cell is cleared by the one-time part and also whenever a mouse is present, so 0x1234
      // remains only for ready without a mouse.
      EXPECT_EQ(h.get(L::text_pointer_cell), present || !ready ? 0u : 0x1234u);
      EXPECT_EQ(h.get(L::text_pointer_shown), present ? 1 : 0);
      EXPECT_EQ(h.get(L::text_pointer_mode), 1);
      EXPECT_EQ(h.get(L::text_pointer_ready), 1);
    }
  }
}

// The DOS set-up resets a driver that no reset found with every register 0
// and the text mode in the BIOS byte; the dword it saved (the mode in its
// low byte) comes back in ECX, and ESI is left at the BIOS data area for the
// calls after the reset.
TEST(TextPointerSetUp, TheDosResetSeesEveryRegisterZero) {
  ErrorScreen<Dos> h;
  u8 mode_at_reset = 0;
  h.stub(Dos::call_mouse_driver, {.body =
                                      [&mode_at_reset](CpuState& c) {
                                        if (recomp::ax(c) == 2) c.eax = 0xABCD0002u;  // what a driver leaves
                                        if (recomp::ax(c) == 0) mode_at_reset = get(c, Dos::bios_video_mode);
                                      },
                                  .kept = all});
  put(h.t.c, Dos::bios_video_mode, 0x13);
  put(h.t.c, Dos::text_pointer_ready, 0);
  put(h.t.c, Dos::mouse_present, 0);
  h.t.poison_registers();
  h.run(Dos::init_mouse_for_text_screen);

  const auto calls = h.mouse_calls();
  ASSERT_GE(calls.size(), 3u);
  const testing::StubCall& reset = calls[1];
  const testing::StubCall& next = calls[2];
  ASSERT_EQ(reset.eax, 0u);
  for (const u32 value : {reset.ebx, reset.ecx, reset.edx, reset.esi, reset.edi, reset.ebp}) EXPECT_EQ(value, 0u);
  EXPECT_EQ(mode_at_reset, 3);
  EXPECT_EQ(reset.arguments[0], 0xABCD0013u) << "EAX with the mode in AL, on the stack";
  EXPECT_EQ(next.eax, 10u);
  EXPECT_EQ(next.esi, 0x400u);
  EXPECT_EQ(next.ecx, 0xABCDFFFFu) << "CX over the saved dword";
  EXPECT_EQ(h.get(Dos::bios_video_mode), 0x13);
}

// The DOS set-up through the runtime's mouse driver: the ranges 0 to 632
// and 0 to 392 put the pointer over the whole text screen, corner to
// corner, as the game reads it back (function 3).
TEST(TextPointerSetUp, TheDosPointerMovesOverTheWholeTextScreen) {
  testing::Machine<Dos> h;
  put(h.t.c, Dos::text_pointer_ready, 0);
  put(h.t.c, Dos::mouse_present, 0);
  h.run(Dos::init_mouse_for_text_screen);
  struct Case {
    u32 host_x, host_y;
    u16 x, y;
  };
  // The host window's corners map to the ends of both ranges and its middle, (320, 240), to half
  // of each: 632 / 2 = 316 and 392 / 2 = 196.
  for (const Case k : {Case{0, 0, 0, 0}, Case{639, 479, 632, 392}, Case{320, 240, 316, 196}, Case{0, 479, 0, 392}}) {
    h.t.machine.window.pointer_x = k.host_x;
    h.t.machine.window.pointer_y = k.host_y;
    h.t.c.eax = 3;
    h.run(Dos::call_mouse_driver);
    EXPECT_EQ(recomp::cx(h.t.c), k.x) << k.host_x << ", " << k.host_y;
    EXPECT_EQ(recomp::dx(h.t.c), k.y) << k.host_x << ", " << k.host_y;
  }
}

}  // namespace
}  // namespace kolv
