// The DOS modem set-up and modem strings screens, with the link's and the
// front end's other routines as fakes: their set-up and frames as call logs,
// the keys that go to a running text entry instead of the exits, the more
// button's round trip through the strings screen, the snapshots, and what
// their drawing shows for speeds, lines, ports and long texts.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_screens/modem_screens.h"
#include "front_end_screens/screen_loop.h"

namespace kolv::testing {
namespace {

using L = Dos;

// Made-up addresses for three of the render driver's entry points. Each is the base plus its slot
// number, so they differ from one another, and the fakes are registered at exactly these
// addresses.
constexpr u32 slot_base = 0x00F00000;
constexpr u32 draw_image_slot = slot_base + slot::draw_image;
// This slot is given by its bare number, 20, which the constructor repeats when it fills the
// driver table. The two must change together.
constexpr u32 page_control_slot = slot_base + 20;
constexpr u32 show_screen_slot = slot_base + slot::show_screen;
// Every character of the fake fonts is 8 pixels wide. Expected cut points and cursor positions
// follow from it: 74 pixels hold 9 characters and 70 pixels hold 8.
constexpr u32 glyph_width = 8;
// From this frame on the fake keyboard answers 'q' whatever a test has planned, so a screen that
// misses its expected exit still ends, provided no text entry is taking the keys.
constexpr u32 frame_limit = 40;

// The four texts of the strings screen, in drawing order. The first three belong to that screen's
// snapshot and the fourth does not, which the cancel test checks.
constexpr u32 modem_text_1 = L::settings_text_10f7acd, modem_text_2 = L::settings_field_10f7fc8,
              modem_text_3 = L::link_command_text, modem_text_4 = L::settings_field_112c98a;
constexpr u32 telephone_number = L::link_setup_text;

// One text call as the screen made it. The flag tells the two fonts apart: true for font a, false
// for font b. Comparison is by member, so whole drawing lists can be checked in order.
struct DrawnText {
  bool plain;
  std::string text;
  u32 x, y;
  bool operator==(const DrawnText&) const = default;
};
// One image call to the driver: the number comes from ecx, x from eax and y from ebx, each cut to
// its low 16 bits.
struct DrawnImage {
  u32 number, x, y;
  bool operator==(const DrawnImage&) const = default;
};

// Runs a screen's real loop against fakes driven by a frame counter. The hotspot poll starts a
// frame and runs the press planned for it; the key read that follows looks up its key under the
// same number. A press can therefore change the state that decides where the same frame's key
// goes. Drawing fakes collect texts and images in call order.
class ModemScreens : public ReleaseHarness<Dos> {
 public:
  // Gives the inherited test body an empty definition, so that a test can create this class as a
  // local object, even several in one test.
  void TestBody() override {}
  ModemScreens() {
    // Driver table entries are four bytes each, so slot n lies at offset 4 * n. The screens reach
    // the driver through this table, which is why it must be filled before one runs.
    set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_slot);
    set_dword(L::render_driver_table + 4 * 20, page_control_slot);
    set_dword(L::render_driver_table + 4 * slot::show_screen, show_screen_slot);
    t.stub(draw_image_slot, {.body =
                                 [this](CpuState&) {
                                   // The arguments are read from the recorded call, which the
                                   // harness has already appended when the body runs.
                                   const StubCall& s = t.calls().back();
                                   images.push_back({s.ecx & 0xFFFF, s.eax & 0xFFFF, s.ebx & 0xFFFF});
                                 },
                             .kept = kept_registers::none});
    for (u32 a : {page_control_slot, show_screen_slot}) t.stub(a, {.body = {}, .kept = kept_registers::none});
    for (recomp::Routine r : {L::fade_out_to_black, L::copy_page_through_driver, L::fade_in_palette,
                              L::set_hotspot_list, L::run_palette_fade_step, L::load_lbm_picture,
                              L::stop_all_sound_effects_dos, L::set_sound_effect_pan_dos, L::clear_link_button_states})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // The wait returns at once, so frames here take no real time and only the poll counter tells
    // them apart.
    stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx});
    stub(L::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 5; }, .kept = kept_registers::none});
    // A single call puts the line chosen by the test in place, so the snapshot test can tell the
    // value before the move from the one after it.
    stub(L::select_next_com_port,
         {.body = [this](CpuState&) { put(L::com_port_irq, next_irq); }, .kept = kept_registers::none});
    // Both editors share one fake that logs the key character they were handed, 0 for a frame
    // without a key. The check on on_edit is needed because calling an empty std::function throws.
    for (recomp::Routine r : {L::edit_text_field_key, L::edit_telephone_number_key})
      stub(r, {.body = [this](CpuState&) { edited_keys.push_back(get(L::screen_key_char)); if (on_edit) on_edit(); },
               .kept = kept_registers::none});
    // The layout turns x into q; everything else stays.
    stub(L::translate_key_dos, {.body =
                                    [this](CpuState& c) {
                                      // Only the low byte, the character, is translated. The upper
                                      // bits of eax pass through unchanged, such as the 0x1000
                                      // that the fake key read adds.
                                      const u8 ch = static_cast<u8>(t.calls().back().eax);
                                      c.eax = (t.calls().back().eax & ~0xFFu) | (ch == 'x' ? 'q' : ch);
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
    for (bool plain : {true, false})
      stub(plain ? L::draw_clipped_text_font_a : L::draw_clipped_text_font_b,
           {.body =
                [this, plain](CpuState&) {
                  const StubCall& s = t.calls().back();
                  const std::string shown = text(s.esi);
                  texts.push_back({plain, shown, s.eax & 0xFFFF, s.ebx & 0xFFFF});
                  // The pen is left just behind the last character, and the screens put the cursor
                  // there. Nine characters drawn at x 204 leave it at 204 + 72 = 276.
                  put(L::clipped_text_pen_x, static_cast<i32>((s.eax & 0xFFFF) + glyph_width * shown.size()));
                  put(L::clipped_text_pen_y, static_cast<i32>(s.ebx & 0xFFFF));
                },
            .kept = kept_registers::none});
    stub(L::measure_text_font_b,
         {.body = [this](CpuState& c) { c.eax = glyph_width * static_cast<u32>(text(c.esi).size()); },
          .kept = kept_registers::all & ~kept_registers::eax});
    // Moves esi to the start of the longest tail that fits the width in ecx. With 32 characters
    // and 74 pixels, 74 / 8 = 9, so it points at character 23. The text must be at least as wide
    // as the limit, or the result would lie before its start.
    stub(L::find_fitting_text_tail, {.body =
                                         [this](CpuState& c) {
                                           const StubCall& s = t.calls().back();
                                           const u32 length = static_cast<u32>(text(s.esi).size());
                                           c.esi = s.esi + length - s.ecx / glyph_width;
                                         },
                                     .kept = kept_registers::none});
    stub(L::poll_hotspots, {.body =
                                [this](CpuState&) {
                                  // Counting happens here and nowhere else, so the first poll
                                  // begins frame 1 and the number of polls equals the number of
                                  // frames run.
                                  ++frame;
                                  if (const auto it = presses.find(frame); it != presses.end()) it->second();
                                },
                            .kept = kept_registers::none});
    stub(L::read_key_dos, {.body =
                               [this](CpuState& c) {
                                 u32 key = 0;
                                 if (const auto it = keys.find(frame); it != keys.end()) key = it->second;
                                 if (frame >= frame_limit) key = 'q';
                                 // A key comes back with a nonzero upper byte and the carry flag
                                 // set; no key gives eax 0 and carry clear. Code that compares the
                                 // whole of eax with a character would therefore fail here.
                                 c.eax = key == 0 ? 0 : 0x1000 | key;
                                 c.cf = key != 0;
                               },
                           .kept = kept_registers::none});
    put(L::menu_sounds_on, 1);
  }
  std::string text(u32 address) {
    std::string s;
    // The length is tested before the byte is read, so memory without a terminator gives 200
    // characters and no endless loop.
    for (u8 ch; s.size() < 200 && (ch = byte(address + static_cast<u32>(s.size()))) != 0;) s.push_back(static_cast<char>(ch));
    return s;
  }
  void put_text(u32 address, const std::string& s) {
    // The loop runs one step past the last character to write the terminator, so a shorter text
    // fully replaces a longer one.
    for (std::size_t i = 0; i <= s.size(); ++i) set_byte(address + static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  // A press handler's work in frame n: state 2 when below 2 (signed).
  void press_at(u32 n, recomp::Global<u8> state) {
    // The new handler captures the one already planned for this frame and runs it first, so
    // several presses can share a frame.
    presses[n] = [this, state, previous = presses[n]] {
      if (previous) previous();
      // The signed comparison makes 0xF0 count as -16, so a lit button with a negative state can
      // be pressed. A state of 2 or more is a press already counting, and is not started again.
      if (static_cast<i8>(get(state)) < 2) put(state, 2);
    };
  }
  u32 count(recomp::Routine r) const { return static_cast<u32>(calls_of(r).size()); }
  std::vector<u32> calls_from(u32 first) const {
    const std::vector<u32> all = calls();
    return {all.begin() + first, all.end()};
  }

  u32 frame = 0;
  u8 next_irq = 0;
  std::map<u32, std::function<void()>> presses;
  std::map<u32, u32> keys;
  std::vector<u8> edited_keys;
  std::function<void()> on_edit;
  std::vector<DrawnText> texts;
  std::vector<DrawnImage> images;
};

// ---- The modem strings screen ----

TEST(ModemStringsScreen, OpensWithItsPairThenRunsItsFrames) {
  ModemScreens h;
  h.stub(L::draw_modem_strings_screen, {.body = {}, .kept = kept_registers::none});
  // With a hit flag of 0 the clearing routine by itself leaves marks alone, as the test of the two
  // frames below shows. Finding the marks gone afterwards proves that the opening arranges for the
  // clearing.
  h.put(L::hotspot_hit_flag, 0);
  h.set_dword(L::modem_strings_states, 0x01010101);
  h.put(L::pointer_image, 1234);
  h.put(L::more_button_state, 4);
  h.keys[2] = 'q';
  // Fills the registers with junk first, so the screen cannot pass by relying on values its caller
  // happened to leave.
  h.t.poison_registers();
  h.run(L::run_modem_strings_screen);

  const std::vector<u32> log = h.calls();
  // The order matters: running sounds stop first, each new sound gets its pan directly after it
  // starts, and the fade follows both.
  const std::vector<u32> opening = {L::stop_all_sound_effects_dos.address, L::play_sound_effect_dos.address,
                                    L::set_sound_effect_pan_dos.address,   L::play_sound_effect_dos.address,
                                    L::set_sound_effect_pan_dos.address,   L::fade_out_to_black.address};
  ASSERT_GE(log.size(), opening.size());
  EXPECT_EQ(std::vector<u32>(log.begin(), log.begin() + 6), opening);
  EXPECT_EQ(h.calls_of(L::play_sound_effect_dos)[0].eax, 27u);
  EXPECT_EQ(h.calls_of(L::play_sound_effect_dos)[1].eax, 28u);
  // The states marked before the first drawing were cleared for it.
  EXPECT_EQ(h.dword(L::modem_strings_states), 0u);
  EXPECT_EQ(h.get(L::pointer_image), 1234);
  EXPECT_EQ(h.get(L::more_button_state), 0);
  EXPECT_EQ(h.get(L::screen_quit_flag), 1);
  EXPECT_EQ(h.count(L::edit_text_field_key), 0u);  // frames without a key, then the quit
  EXPECT_EQ(h.count(L::translate_key_dos), 1u);
  // The key of frame 2 ends the loop within that frame; a third poll would mean the quit was
  // noticed one frame late.
  EXPECT_EQ(h.count(L::poll_hotspots), 2u);
  EXPECT_EQ(h.get(L::raw_key_char), 'q');
}

TEST(ModemStringsScreen, KeysOfARunningEntryGoToTheEditor) {
  ModemScreens h;
  h.stub(L::draw_modem_strings_screen, {.body = {}, .kept = kept_registers::none});
  h.put_text(modem_text_1, "ATZ");
  h.put_text(modem_text_2, "ATDT");
  h.put_text(modem_text_3, "ATH0");
  h.put_text(modem_text_4, "FOURTH");
  // The entry starts in frame 1 and ends in frame 5.
  h.presses[1] = [&h] { h.put(L::text_entry_flag, 2); };
  h.presses[5] = [&h] { h.put(L::text_entry_flag, 0); };
  // Each of the first three keys would end the screen if no entry were running: 'x' becomes 'q' by
  // the layout, and 'Q' and Esc (27) are exits themselves. Frame 5 has no key, so the Esc of frame
  // 6 is the first one to reach the exits.
  h.keys = {{1, 'x'}, {2, 'Q'}, {3, 27}, {4, '7'}, {6, 27}};
  // The editor types into the second field and the fourth is changed too.
  h.on_edit = [&h] {
    h.put_text(modem_text_2, "TYPED");
    h.put_text(modem_text_4, "CHANGED");
  };
  h.run(L::run_modem_strings_screen);
  // The editor gets the translated character, 'q' for the typed 'x', and is not called in frames 5
  // and 6, once the entry has ended.
  EXPECT_EQ(h.edited_keys, (std::vector<u8>{'q', 'Q', 27, '7'}));
  EXPECT_EQ(h.get(L::raw_key_char), 27);
  EXPECT_EQ(h.get(L::screen_quit_flag), 0);
  // Esc in frame 6 cancelled the screen: the three snapshots back, not the fourth.
  EXPECT_EQ(h.text(modem_text_1), "ATZ");
  EXPECT_EQ(h.text(modem_text_2), "ATDT");
  EXPECT_EQ(h.text(modem_text_3), "ATH0");
  EXPECT_EQ(h.text(modem_text_4), "CHANGED");
  EXPECT_EQ(h.count(L::fade_out_to_black), 2u);
}

TEST(ModemStringsScreen, ButtonsEndItKeepingOrPuttingBackTheTexts) {
  for (bool accept : {true, false}) {
    ModemScreens h;
    h.stub(L::draw_modem_strings_screen, {.body = {}, .kept = kept_registers::none});
    h.put_text(modem_text_3, "OLD");
    // The text changes only after the screen has taken its snapshot, so accept must leave NEW in
    // place and cancel must bring OLD back.
    h.presses[1] = [&h] { h.put_text(modem_text_3, "NEW"); };
    h.press_at(2, accept ? L::accept_button_state : L::cancel_button_state);
    h.run(L::run_modem_strings_screen);
    EXPECT_EQ(h.text(modem_text_3), accept ? "NEW" : "OLD");
    EXPECT_EQ(h.count(L::poll_hotspots), 6u);  // pressed in frame 2, counted up to 6 in frame 6
    EXPECT_EQ(h.get(L::screen_quit_flag), 0);
  }
}

TEST(ModemStringsScreen, MarksAreClearedForTwoFramesAfterTheLastHover) {
  ModemScreens h;
  h.put(L::hotspot_hit_flag, 2);
  struct Step {
    u8 flag;
    u32 states;
  };
  // The flag starts at 2. The first run clears and counts to 1, the second clears and counts to 0,
  // and the third finds 0 and leaves the marks standing. The marks are set again before each run
  // so that every clearing is visible.
  const Step steps[] = {{1, 0}, {0, 0}, {0, 0x01000100}};
  for (const Step& step : steps) {
    h.set_dword(L::modem_strings_states, 0x01000100);
    h.run(L::clear_modem_strings_states);
    EXPECT_EQ(h.get(L::hotspot_hit_flag), step.flag);
    EXPECT_EQ(h.dword(L::modem_strings_states), step.states);
  }
}

TEST(ModemStringsScreen, DrawingShowsMarksButtonsFieldsAndTheCursor) {
  ModemScreens h;
  h.put_text(modem_text_1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");  // 32 characters, wider than 74 pixels
  h.put_text(modem_text_2, "ATDT");
  h.put_text(modem_text_3, "");
  h.put_text(modem_text_4, "ATH");
  h.set_dword(L::modem_strings_states, 0x01000000);  // the fourth field pointed at
  h.put(L::cancel_button_state, 0xF0);                // negative: lit
  h.put(L::accept_button_state, 3);                   // pressed
  h.put(L::text_entry_flag, 1);
  h.put(L::screen_blink_counter, 7);
  h.run(L::draw_modem_strings_screen);
  // The first six images are the fixed ones, the same as in the second list below. Then come the
  // mark of the fourth row, the lit cancel button, the two halves of the pressed accept button,
  // and last the cursor behind the first text.
  const std::vector<DrawnImage> images = {
      {6681, 32, 32}, {5792, 176, 120}, {5793, 296, 120}, {6685, 8, 120},   {6686, 128, 120},
      {6657, 195, 59}, {6680, 32, 72},  {6682, 8, 144},   {6688, 176, 120}, {6689, 296, 120},
      {57, 204 + 72, 64}};
  EXPECT_EQ(h.images, images);
  // 74 pixels hold the last nine glyphs of the fake font.
  const std::vector<DrawnText> texts = {{true, "XYZ012345", 204, 64}, {false, "ATDT", 204, 80},
                                        {false, "", 204, 96}, {true, "ATH", 204, 112}};
  EXPECT_EQ(h.texts, texts);

  // The cursor is hidden from 8 on, and a button state of 1 is lit, 2 pressed.
  ModemScreens g;
  g.put(L::text_entry_flag, 1);
  g.put(L::screen_blink_counter, 8);
  g.put(L::cancel_button_state, 2);
  g.put(L::accept_button_state, 1);
  g.run(L::draw_modem_strings_screen);
  const std::vector<DrawnImage> hidden = {{6681, 32, 32},  {5792, 176, 120}, {5793, 296, 120}, {6685, 8, 120},
                                          {6686, 128, 120}, {6657, 195, 59},  {6683, 8, 120},   {6684, 128, 120},
                                          {6687, 168, 144}};
  EXPECT_EQ(g.images, hidden);
}

// ---- The modem set-up screen ----

TEST(ModemSetupScreen, EveryFrameCallsTheNumberEditorAndEntriesHoldTheExits) {
  ModemScreens h;
  h.stub(L::draw_modem_setup_screen, {.body = {}, .kept = kept_registers::none});
  h.put(L::more_button_state, 1);
  h.put(L::modem_extra_button_state, 3);
  h.put(L::pointer_image, 1234);
  // The entry starts in the same frame as the 'q', before that key is read, so neither this key
  // nor the Esc of frame 3 may end the screen.
  h.presses[1] = [&h] { h.put(L::text_entry_flag, 1); };
  h.presses[4] = [&h] { h.put(L::text_entry_flag, 0); };
  h.keys = {{1, 'q'}, {3, 27}, {5, 'Q'}};
  h.run(L::run_modem_setup_screen);
  // Unlike the strings screen, this one calls its editor in frames without a key too, giving 0 for
  // frames 2 and 4. Frame 4 also shows the call being made after the entry has ended. Frame 5 adds
  // nothing, since 'Q' leaves first.
  EXPECT_EQ(h.edited_keys, (std::vector<u8>{'q', 0, 27, 0}));
  EXPECT_EQ(h.get(L::screen_key_char), 'Q');
  EXPECT_EQ(h.get(L::screen_quit_flag), 1);
  EXPECT_EQ(h.get(L::modem_extra_button_state), 0);
  EXPECT_EQ(h.get(L::more_button_state), 0);  // counted down by the frames, not cleared at the set-up
  EXPECT_EQ(h.get(L::pointer_image), 1234);
  // Keys are taken as typed here; the keyboard layout is applied only on the strings screen.
  EXPECT_EQ(h.count(L::translate_key_dos), 0u);
  EXPECT_EQ(h.count(L::clear_link_button_states), 1u + 5u);  // before the first drawing, then each frame
}

TEST(ModemSetupScreen, MoreButtonOpensTheStringsScreenThenStartsAgain) {
  for (bool quit_there : {false, true}) {
    ModemScreens h;
    h.stub(L::draw_modem_setup_screen, {.body = {}, .kept = kept_registers::none});
    // The speed changes while the strings screen runs: the fresh snapshot
    // taken when this screen starts again holds the new value.
    h.stub(L::run_modem_strings_screen, {.body =
                                             [&h, quit_there](CpuState&) {
                                               h.put(L::screen_quit_flag, quit_there ? 1 : 0);
                                               h.put(L::option_byte_1124bfd, 9);
                                             },
                                         .kept = kept_registers::none});
    h.put(L::option_byte_1124bfd, 7);
    h.press_at(1, L::more_button_state);
    // The frame counter runs on across the restart. If the screen has started again, the speed
    // becomes 10 in frame 8 and Esc in frame 9 must undo it. After a quit on the strings screen,
    // frame 8 is not reached.
    h.presses[8] = [&h] { h.put(L::option_byte_1124bfd, 10); };
    h.keys[9] = 27;
    h.run(L::run_modem_setup_screen);
    EXPECT_EQ(h.count(L::run_modem_strings_screen), 1u);
    if (quit_there) {
      EXPECT_EQ(h.count(L::load_lbm_picture), 1u);
      EXPECT_EQ(h.count(L::fade_out_to_black), 2u);
      EXPECT_EQ(h.get(L::option_byte_1124bfd), 9);
    } else {
      // Starting again loads the picture once more and adds one fade to the count of the quitting
      // case.
      EXPECT_EQ(h.count(L::load_lbm_picture), 2u);
      EXPECT_EQ(h.count(L::fade_out_to_black), 3u);
      // The value tells the snapshots apart: 7 would be the one from the first start, 10 would
      // mean that nothing was put back.
      EXPECT_EQ(h.get(L::option_byte_1124bfd), 9);  // Esc put back the second snapshot
      EXPECT_EQ(h.get(L::screen_quit_flag), 0);
    }
  }
}

TEST(ModemSetupScreen, SnapshotAndItsReturn) {
  ModemScreens h;
  h.put(L::option_byte_1124bfd, 8);
  h.put(L::com_port_irq, 4);
  h.set_byte(L::irq_claimed_table + 4, 255);
  h.next_irq = 3;
  // The high byte 07 is there to be lost: the snapshot keeps only the low byte 2, and the return
  // writes a whole word, so 0x0702 comes back as 0x0002.
  h.set_word(L::com_port_index.address, 0x0702);
  h.put(L::link_option_byte_112c97d, 1);
  h.put_text(telephone_number, "0123456789");
  h.put(L::option_word_1124e8a, 0x2F8);
  h.run(L::save_modem_settings);
  EXPECT_EQ(h.count(L::select_next_com_port), 1u);
  // Layout of the snapshot: speed index, port index, interrupt line and answer mode take one byte
  // each, and the telephone number follows from offset 4 with its terminator.
  const u32 snap = L::modem_settings_snapshot;
  EXPECT_EQ(h.byte(snap + 0), 8);
  EXPECT_EQ(h.byte(snap + 1), 2);
  EXPECT_EQ(h.byte(snap + 2), 3);  // the line after the move to a usable port
  EXPECT_EQ(h.byte(snap + 3), 1);
  EXPECT_EQ(h.text(snap + 4), "0123456789");

  h.put(L::option_byte_1124bfd, 11);
  h.put(L::com_port_irq, 9);
  h.put(L::link_option_byte_112c97d, 0);
  h.put_text(telephone_number, "555");
  h.put(L::option_word_1124e8a, 0x3E8);
  h.run(L::restore_modem_settings);
  EXPECT_EQ(h.get(L::option_byte_1124bfd), 8);
  EXPECT_EQ(h.word(L::com_port_index.address), 2);  // written as a word
  EXPECT_EQ(h.get(L::com_port_irq), 3);
  EXPECT_EQ(h.get(L::link_option_byte_112c97d), 1);
  EXPECT_EQ(h.text(telephone_number), "0123456789");
  EXPECT_EQ(h.get(L::option_word_1124e8a), 0x3E8);  // the port address stays

  // A line that no other device holds: no move.
  ModemScreens g;
  g.put(L::com_port_irq, 5);
  g.run(L::save_modem_settings);
  EXPECT_EQ(g.count(L::select_next_com_port), 0u);
  EXPECT_EQ(g.byte(snap + 2), 5);
}

TEST(ModemSetupScreen, DrawingShowsSpeedLinePortAndNumber) {
  struct Case {
    u16 divisor;
    u8 irq, com_port;
    u16 base;
    const char *speed, *irq_text, *com_text, *port_text;
  };
  // The speed is 115200 divided by the divisor: 3 gives 38400 and 1047 gives 110. Divisors 1 and 0
  // both show the top speed text, so 0 is never divided by. In the fourth row bit 4 is dropped
  // from line and port: 0x1C shows 12, and 0x12 becomes 2 and shows as 3, since ports are counted
  // from 1. The address always has three hex digits, as in 0A0.
  const Case cases[] = {
      {1, 7, 0, 0x3F8, "TOP", "7", "1", "3F8"},
      {3, 10, 3, 0x2F8, "38400", "10", "4", "2F8"},
      {1047, 15, 1, 0x3E8, "110", "15", "2", "3E8"},
      {0, 0x1C, 0x12, 0x2E8, "TOP", "12", "3", "2E8"},  // a divisor of 0 from the settings file
      {0x0C, 0, 2, 0x0A0, "9600", "0", "3", "0A0"},
  };
  for (const Case& k : cases) {
    ModemScreens h;
    // Twice 0x89 is 0x112, which leaves 0x12 modulo 256, so the divisor is placed at that offset
    // of the table.
    h.put(L::option_byte_1124bfd, 0x89);  // the offset 2 x index is taken modulo 256
    h.set_word(L::serial_speed_divisors + 0x12, k.divisor);
    h.put_text(L::top_speed_text, "TOP");
    h.put(L::com_port_irq, k.irq);
    h.put(L::com_port_index, k.com_port);
    h.put(L::option_word_1124e8a, k.base);
    h.put_text(0x1200000, "DIAL");
    h.put_text(0x1200010, "ANSWER");
    h.set_dword(L::answer_mode_labels, 0x1200000);
    h.set_dword(L::answer_mode_labels + 4, 0x1200010);
    // A value of 2 must show the second label, not read a third entry from the table.
    h.put(L::link_option_byte_112c97d, 2);
    h.put_text(telephone_number, "0049301234567");  // 13 characters: wider than 70 pixels
    // Bytes 2 and 5 of the button states belong to the line and the number, and a nonzero one
    // switches that row's text to font a.
    h.set_byte(L::link_button_states + 2, 1);
    h.set_byte(L::link_button_states + 5, 1);
    h.run(L::draw_modem_setup_screen);
    // Texts are listed in drawing order, which is not top to bottom: the line at y 92 comes before
    // the port number at y 77. The number keeps its last 70 / 8 = 8 characters.
    const std::vector<DrawnText> texts = {{false, k.speed, 202, 61},     {true, k.irq_text, 202, 92},
                                          {false, k.com_text, 202, 77},  {false, k.port_text, 202, 108},
                                          {false, "ANSWER", 202, 123},   {true, "01234567", 202, 139}};
    EXPECT_EQ(h.texts, texts) << k.speed;
  }
}

TEST(ModemSetupScreen, DrawingShowsRowsButtonsAndTheBlinkingCursor) {
  ModemScreens h;
  // The lowest byte is the first row: 1 for speed, 2 for port, 3 for line, 0 for the fourth. The
  // word written after it has 0 in byte 4 and 1 in byte 5.
  h.set_dword(L::link_button_states, 0x00030201);  // speed over, port forward, line back
  h.set_word(L::link_button_states + 4, 0x0100);    // the number row over
  h.put(L::cancel_button_state, 1);
  h.put(L::accept_button_state, 4);
  h.put(L::more_button_state, 1);
  h.put(L::text_entry_flag, 1);
  h.put(L::screen_blink_counter, 0);
  h.put_text(telephone_number, "12");
  // Speed index 6 reads the divisor at offset 2 * 6 = 12. That divisor is also 12, and 115200 / 12
  // gives the 9600 expected below.
  h.set_word(L::serial_speed_divisors + 12, 12);
  h.put(L::option_byte_1124bfd, 6);
  h.run(L::draw_modem_setup_screen);
  // The ten fixed images come first, then the row marks from top to bottom, then cancel, accept
  // and more in their lit or pressed form. The cursor is last, two characters of 8 pixels behind x
  // 202.
  const std::vector<DrawnImage> images = {
      {6620, 32, 24},   {6621, 32, 151},  {6637, 256, 48},  {6690, 0, 144},   {6691, 120, 144},
      {6695, 96, 136},  {6696, 216, 136}, {6729, 192, 120}, {6730, 312, 120}, {6619, 197, 57},
      {5161, 32, 24},   {6622, 264, 48},  {5162, 32, 32},   {6625, 264, 64},  {6626, 280, 72},
      {5163, 32, 48},   {6628, 264, 80},  {6630, 272, 88},  {6639, 32, 96},   {6699, 0, 144},
      {6733, 192, 120}, {6734, 312, 120}, {6692, 96, 136},  {57, 202 + 16, 139}};
  EXPECT_EQ(h.images, images);
  ASSERT_EQ(h.texts.size(), 6u);
  EXPECT_EQ(h.texts[0], (DrawnText{true, "9600", 202, 61}));
  EXPECT_EQ(h.texts[5], (DrawnText{true, "12", 202, 139}));  // plain while it is typed

  ModemScreens g;
  g.put(L::text_entry_flag, 1);
  g.put(L::screen_blink_counter, 15);
  g.put_text(telephone_number, "12");
  g.run(L::draw_modem_setup_screen);
  // Ten is the number of fixed images, so this also shows that rows and buttons in state 0 add
  // nothing.
  EXPECT_EQ(g.images.size(), 10u);  // no cursor from 8 to 15
}

}  // namespace
}  // namespace kolv::testing
