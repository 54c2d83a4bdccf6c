// The DOS release's options screen: its frames as call logs, with the keys
// and the handlers' effects scripted frame by frame, and the settings it
// takes over on OK or puts back on cancel.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <ostream>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "display_driver/driver.h"
#include "front_end_menus/options_screens.h"

namespace kolv {
namespace {

using L = Dos;
namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

constexpr u32 slot_base = 0x00F00000;
constexpr u32 text_base = 0x00E00000;
constexpr u32 frame_cap = 100;  // a runaway screen is closed by the exit request
constexpr u8 esc = 27, enter = 13, quit_key = 'q';

// One drawing call: a picture (its number) or a text (its table entry) at
// the position the callee got.
struct Drawn {
  char kind;
  u32 what, x, y;
  bool operator==(const Drawn&) const = default;
  friend std::ostream& operator<<(std::ostream& os, const Drawn& d) {
    return os << d.kind << ' ' << d.what << " at " << d.x << ',' << d.y;
  }
};

class DosOptions : public ReleaseHarness<L> {
 public:
  DosOptions() {
    for (u32 k = 0; k < driver_slots; ++k) set_dword(L::render_driver_table + 4 * k, slot_base + k);
    for (u32 e = 0; e < 256; ++e) set_dword(L::frontend_text_table + 4 * e, text_base + 16 * e);
    put(L::text_width_limit, 99u);
    frames.emplace_back();
    t.stub(slot_base + slot::draw_image, keeping(kept::none, [this](CpuState&) {
             const StubCall& call = t.calls().back();
             frames.back().push_back({'p', call.ecx & 0xFFFF, call.eax, call.ebx});
           }));
    t.stub(slot_base + slot::show_screen, keeping(kept::none, [this](CpuState&) {
             frames.emplace_back();
             if (frames.size() > frame_cap) put(L::menu_exit_request, 1);
           }));
    // The frame and its two buttons, which count down as they are drawn.
    stub(L::draw_menu_highlight, keeping(kept::all, [this](CpuState&) {
           for (recomp::Global<u8> b : {L::left_button_countdown, L::right_button_countdown})
             if (get(b) != 0) put(b, static_cast<u8>(get(b) - 1));
         }));
    stub(L::measure_string, keeping(kept::none, [this](CpuState& c) {
           const u32 entry = (t.calls().back().esi - text_base) / 16;
           c.eax = 0xABCD0000u | (entry == 8 ? 9u : entry == 9 ? 14u : 0x1F3u);
         }));
    stub(L::draw_string, keeping(kept::none, [this](CpuState&) {
           const StubCall& call = t.calls().back();
           frames.back().push_back({'t', (call.esi - text_base) / 16, call.eax, call.ebx});
           text_fonts.push_back(call.ecx);
           text_limits.push_back(call.edx);
         }));
    stub(L::read_menu_key, keeping(kept::none, [this](CpuState& c) {
           const auto key = keys.find(frame());
           c.eax = key == keys.end() ? 0 : key->second;
           c.cf = c.eax != 0;
         }));
    stub(L::poll_hotspots, keeping(kept::none, [this](CpuState&) {
           polled.push_back(frame());
           const auto click = clicks.find(frame());
           if (click != clicks.end()) click->second();
         }));
    stub(L::set_hotspot_list, keeping(kept::all & ~(kept::esi | kept::edi)));
    stub(L::menu_input_loop, keeping(kept::none, [this](CpuState& c) {
           skip_at_quit_box.push_back(get(L::skip_description_field));
           c.cf = !quit_answers.empty() && quit_answers.front();
           if (!quit_answers.empty()) quit_answers.pop_front();
         }));
    stub(L::check_session_file, keeping(kept::all));
    stub(L::switch_to_high_resolution, keeping(kept::none, [this](CpuState&) {
           put(L::high_resolution_flag, 1);
           put(L::standard_drivers_flag, 0);
           put(L::detail_level, get(L::detail_level_high_res));
         }));
    stub(L::switch_to_low_resolution, keeping(kept::none, [this](CpuState&) {
           put(L::high_resolution_flag, 0);
           put(L::standard_drivers_flag, 1);
           put(L::detail_level, get(L::detail_level_low_res));
         }));
    for (recomp::Routine r : {L::run_palette_fade_step, L::reload_palette_and_fade_in, L::build_brightness_table,
                              L::copy_palette, L::upload_palette})
      stub(r, keeping(kept::none));
  }

  // The frame being built: the number of frames shown so far.
  u32 frame() const { return static_cast<u32>(frames.size() - 1); }

  // Runs the screen with the registers poisoned; expects every register
  // back but EAX (the brightness on entry) and EDI (behind the copied
  // option bytes); returns the carry flag.
  bool open() {
    t.poison_registers();
    const CpuState before = t.c;
    const u32 brightness = get(L::brightness_level);
    run(L::run_options_screen_dos);
    expect_registers_kept(before, kept::eax | kept::edi);
    EXPECT_EQ(t.c.eax, brightness);
    EXPECT_EQ(t.c.edi, 0x1130f4du);
    return t.c.cf;
  }

  // The calls of the screen's way out that `routines` name, in order.
  std::vector<u32> calls_among(std::initializer_list<recomp::Routine> routines) const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      for (recomp::Routine r : routines)
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
  std::vector<u8> bytes(u32 address, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(byte(address + i));
    return out;
  }
  std::function<void()> choose(u32 buttons, u32 n, u32 which) {
    return [this, buttons, n, which] {
      for (u32 i = 0; i < n; ++i) set_byte(buttons + i, i == which ? 5 : 0);
    };
  }

  std::vector<std::vector<Drawn>> frames;
  std::vector<u32> text_fonts, text_limits;
  std::map<u32, u8> keys;
  std::map<u32, std::function<void()>> clicks;
  std::vector<u32> polled;
  std::deque<bool> quit_answers;
  std::vector<u8> skip_at_quit_box;

  void TestBody() override {}
};

class DosOptionsScreen : public DosOptions {};

// The panel's buttons come from the settings; Esc in the very first frame
// puts the settings back at once (no frame is shown), maps the palette with
// the brightness of the entry again and installs the main menu's list.
TEST_F(DosOptionsScreen, OpensOnTheSettingsAndEscPutsThemBack) {
  struct Case {
    u8 speed, presentation, extra, available, high;
    std::vector<u8> speed_buttons, presentation_buttons, extra_buttons, resolution_buttons;
  };
  const Case cases[] = {
      {0, 1, 7, 1, 1, {1, 0, 0}, {1, 0}, {1, 0}, {1, 0}},
      {1, 0, 0, 1, 0, {0, 1, 0}, {0, 1}, {0, 1}, {0, 1}},
      {2, 1, 1, 0, 1, {0, 0, 1}, {1, 0}, {1, 0}, {0, 1}},
      {5, 0, 0, 0, 0, {0, 0, 1}, {0, 1}, {0, 1}, {0, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.speed));
    DosOptions s;
    s.put(L::scroll_speed, k.speed);
    s.put(L::presentation_option_flag, k.presentation);
    s.put(L::option_byte_1125281, k.extra);
    s.put(L::high_resolution_available, k.available);
    s.put(L::high_resolution_flag, k.high);
    s.put(L::brightness_level, 0x00030002u);
    s.put(L::detail_level, 3);
    s.put(L::menu_exit_request, 1);  // stale: cleared on entry
    s.put(L::pointer_image, 9);
    s.put(L::hide_slot_codes, 1);
    s.put(L::left_button_countdown, 1);  // stale presses: cleared on entry
    s.put(L::right_button_countdown, 1);
    // What the panel showed when the key was read.
    std::vector<u8> shown_speed, shown_resolution;
    s.stub(L::read_menu_key, keeping(kept::none, [&](CpuState& c) {
             shown_speed = s.bytes(L::scroll_speed_buttons, 3);
             shown_resolution = s.bytes(L::high_resolution_buttons, 2);
             c.eax = esc;
           }));
    EXPECT_TRUE(s.open());
    EXPECT_EQ(shown_speed, k.speed_buttons);
    EXPECT_EQ(shown_resolution, k.resolution_buttons);
    EXPECT_EQ(s.bytes(L::presentation_option_buttons, 2), k.presentation_buttons);
    EXPECT_EQ(s.bytes(L::extra_option_buttons, 2), k.extra_buttons);
    EXPECT_EQ(s.bytes(L::saved_option_bytes, 3), (std::vector<u8>{k.extra, k.speed, k.presentation}));
    EXPECT_EQ(s.get(L::brightness_slider_value), 2);
    EXPECT_EQ(s.get(L::saved_brightness_level), 0x00030002u);
    EXPECT_EQ(s.get(L::detail_slider_value), 3);
    EXPECT_EQ(s.get(L::pointer_image), 0);
    EXPECT_EQ(s.get(L::hide_slot_codes), 0);
    EXPECT_EQ(s.get(L::menu_input_delay), 2) << "Esc is not delayed";
    EXPECT_EQ(s.frame(), 0u);
    EXPECT_EQ(s.get(L::left_button_countdown), 0);
    EXPECT_EQ(s.get(L::right_button_countdown), 0);

    const std::vector<u32> expected = {
        L::set_hotspot_list.address,  L::draw_menu_highlight.address, L::read_menu_key.address,
        L::build_brightness_table.address, L::copy_palette.address, L::upload_palette.address,
        L::set_hotspot_list.address};
    EXPECT_EQ(s.calls_among({L::set_hotspot_list, L::draw_menu_highlight, L::read_menu_key, L::poll_hotspots,
                             L::build_brightness_table, L::copy_palette, L::upload_palette}),
              expected);
    const std::vector<StubCall> lists = s.calls_of(L::set_hotspot_list);
    EXPECT_EQ(lists.front().esi, L::options_hotspots);
    EXPECT_EQ(lists.back().esi, L::main_menu_hotspots);
    EXPECT_EQ(s.calls_of(L::build_brightness_table)[0].eax, 0x00030002u);
    const StubCall copy = s.calls_of(L::copy_palette)[0];
    EXPECT_EQ(copy.eax, L::reference_palette);
    EXPECT_EQ(copy.edx, L::palette_buffer);
    EXPECT_EQ(copy.ebx, 256u);
    EXPECT_EQ(s.get(L::scroll_speed), k.speed);
    EXPECT_EQ(s.get(L::option_byte_1125281), k.extra);
    EXPECT_EQ(s.get(L::presentation_option_flag), k.presentation);
  }
}

// Enter in the very first frame takes the panel over at once: the extra
// option as 0 or 1, the presentation option, the first chosen scroll speed
// (0 when no button is chosen).
TEST_F(DosOptionsScreen, EnterTakesTheChoicesOver) {
  struct Case {
    u8 speed, extra, presentation;
    std::vector<u8> speed_buttons;  // empty: as set up
    u8 expected_speed, expected_extra;
  };
  const Case cases[] = {
      {0, 7, 1, {}, 0, 1}, {1, 0, 0, {}, 1, 0}, {5, 1, 1, {}, 2, 1}, {2, 0, 1, {0, 0, 0}, 0, 0},
      {0, 0, 0, {0, 3, 1}, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.speed));
    DosOptions s;
    s.put(L::scroll_speed, k.speed);
    s.put(L::option_byte_1125281, k.extra);
    s.put(L::presentation_option_flag, k.presentation);
    s.put(L::brightness_level, 2u);
    s.stub(L::read_menu_key, keeping(kept::none, [&](CpuState& c) {
             for (u32 i = 0; i < k.speed_buttons.size(); ++i) s.set_byte(L::scroll_speed_buttons + i, k.speed_buttons[i]);
             c.eax = enter;
           }));
    EXPECT_FALSE(s.open());
    EXPECT_EQ(s.get(L::scroll_speed), k.expected_speed);
    EXPECT_EQ(s.get(L::option_byte_1125281), k.expected_extra);
    EXPECT_EQ(s.get(L::presentation_option_flag), k.presentation);
    EXPECT_TRUE(s.calls_of(L::build_brightness_table).empty());
    EXPECT_EQ(s.calls_of(L::set_hotspot_list).size(), 1u) << "the screen's own list stays installed";
  }
}

// The Cancel button after the handlers changed the panel and the brightness:
// everything as on entry, CF = 1. A press starts at 2 and acts in the frame
// in which the frame's drawing has brought it to 1.
TEST_F(DosOptionsScreen, CancelButtonPutsTheSettingsAndTheBrightnessBack) {
  put(L::scroll_speed, 1);
  put(L::option_byte_1125281, 7);
  put(L::presentation_option_flag, 1);
  put(L::high_resolution_available, 1);
  put(L::high_resolution_flag, 1);
  put(L::standard_drivers_flag, 0);
  put(L::brightness_level, 1u);
  clicks[2] = [this] {
    choose(L::scroll_speed_buttons, 3, 2)();
    choose(L::high_resolution_buttons, 2, 1)();
    put(L::brightness_level, 4u);  // the slider applies its level at once
    put(L::scroll_speed, 0);       // whatever else changed it meanwhile
  };
  clicks[3] = [this] { put(L::left_button_countdown, 2); };
  EXPECT_TRUE(open());
  EXPECT_EQ(frame(), 5u) << "acted on in the frame after the press";
  EXPECT_EQ(get(L::brightness_level), 1u);
  EXPECT_EQ(calls_of(L::build_brightness_table).at(0).eax, 1u);
  EXPECT_EQ(get(L::scroll_speed), 1);
  EXPECT_EQ(get(L::option_byte_1125281), 7);
  EXPECT_EQ(bytes(L::high_resolution_buttons, 2), (std::vector<u8>{1, 0}));
  EXPECT_TRUE(calls_among({L::switch_to_high_resolution, L::switch_to_low_resolution}).empty());
  EXPECT_EQ(calls_of(L::set_hotspot_list).back().esi, L::main_menu_hotspots);

  // The exit request of a handler closes the screen the same way, CF = 0.
  DosOptions s;
  s.put(L::brightness_level, 3u);
  s.clicks[1] = [&s] {
    s.put(L::brightness_level, 0u);
    s.put(L::menu_exit_request, 1);
  };
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.get(L::brightness_level), 3u);
  EXPECT_EQ(s.calls_of(L::set_hotspot_list).back().esi, L::main_menu_hotspots);

  // The exit request wins over an OK button ready in the same frame, and
  // the Cancel button over OK.
  for (const bool exit_request : {true, false}) {
    DosOptions both;
    both.put(L::scroll_speed, 1);
    both.clicks[2] = [&both, exit_request] {
      both.choose(L::scroll_speed_buttons, 3, 0)();
      both.put(L::right_button_countdown, 1);
      if (exit_request)
        both.put(L::menu_exit_request, 1);
      else
        both.put(L::left_button_countdown, 1);
    };
    EXPECT_EQ(both.open(), !exit_request);
    EXPECT_EQ(both.get(L::scroll_speed), 1);
    EXPECT_EQ(both.calls_of(L::upload_palette).size(), 1u);
  }
}

// OK: the mode switch runs on every OK while the high resolution is
// available, the session file check and the palette reload only when the
// mode really changes; the detail level goes to the copy of the mode in
// force after the switch and sets the number of effect records.
TEST_F(DosOptionsScreen, OkSwitchesTheDisplayModeAndSetsTheDetailLevel) {
  const u32 check = L::check_session_file.address, high = L::switch_to_high_resolution.address,
            low = L::switch_to_low_resolution.address, reload = L::reload_palette_and_fade_in.address;
  struct Case {
    u8 available, high_on_entry, choose_high;
    std::vector<u32> calls;
    u8 high_after;
  };
  const Case cases[] = {
      {1, 0, 1, {check, high, reload}, 1}, {1, 1, 1, {high}, 1}, {1, 1, 0, {check, low, reload}, 0},
      {1, 0, 0, {low}, 0},                 {0, 0, 1, {}, 0},     {0, 1, 0, {}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.available * 100 + k.high_on_entry * 10 + k.choose_high));
    DosOptions s;
    s.put(L::high_resolution_available, k.available);
    s.put(L::high_resolution_flag, k.high_on_entry);
    s.put(L::standard_drivers_flag, k.high_on_entry ? 0 : 1);
    s.put(L::detail_level, 1);
    s.put(L::detail_level_low_res, 1);
    s.put(L::detail_level_high_res, 1);
    s.put(L::effect_record_limit, 7u);
    s.clicks[3] = [&s, &k] {
      s.choose(L::high_resolution_buttons, 2, k.choose_high ? 0 : 1)();
      s.put(L::detail_slider_value, u16{0x0102});  // the low byte is the level
      s.put(L::right_button_countdown, 2);
    };
    EXPECT_FALSE(s.open());
    EXPECT_EQ(s.calls_among({L::check_session_file, L::switch_to_high_resolution, L::switch_to_low_resolution,
                             L::reload_palette_and_fade_in}),
              k.calls);
    EXPECT_EQ(s.get(L::detail_level), 2);
    EXPECT_EQ(s.get(k.high_after ? L::detail_level_high_res : L::detail_level_low_res), 2);
    EXPECT_EQ(s.get(k.high_after ? L::detail_level_low_res : L::detail_level_high_res), 1);
    EXPECT_EQ(s.get(L::effect_record_limit), 1500u);
    EXPECT_TRUE(s.calls_of(L::build_brightness_table).empty());
  }

  // In a link game the detail level stays as the switch left it.
  DosOptions s;
  s.put(L::game_mode, 1);
  s.put(L::high_resolution_available, 1);
  s.put(L::standard_drivers_flag, 1);
  s.put(L::detail_level, 1);
  s.put(L::detail_level_high_res, 3);
  s.put(L::effect_record_limit, 7u);
  s.clicks[2] = [&s] {
    s.choose(L::high_resolution_buttons, 2, 0)();
    s.put(L::detail_slider_value, u16{0});
  };
  s.keys[3] = enter;
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.get(L::detail_level), 3);
  EXPECT_EQ(s.get(L::detail_level_high_res), 3);
  EXPECT_EQ(s.get(L::effect_record_limit), 7u);

  // The number of effect records is a 16-bit product.
  DosOptions w;
  w.clicks[2] = [&w] { w.put(L::detail_slider_value, u16{255}); };
  w.keys[3] = enter;
  EXPECT_FALSE(w.open());
  EXPECT_EQ(w.get(L::effect_record_limit), (256u * 500u) & 0xFFFFu);
}

// One frame of the panel, at both origins: every picture and text at its
// place, the scroll-speed texts centred in the narrow limit, the others in
// the wide one.
TEST_F(DosOptionsScreen, AFrameDrawsTheRowsSlidersAndLabels) {
  for (const u32 ox : {0u, 160u}) {
    SCOPED_TRACE(ox);
    DosOptions s;
    const u32 oy = ox == 0 ? 0 : 100;
    s.put(L::menu_origin_x, ox);
    s.put(L::menu_origin_y, oy);
    s.put(L::high_resolution_available, 1);
    s.put(L::scroll_speed, 1);
    s.put(L::presentation_option_flag, 1);
    s.put(L::detail_level, 2);
    s.put(L::brightness_level, 3u);
    s.keys[0] = esc;
    s.open();
    auto p = [&](u32 n, u32 x, u32 y) { return Drawn{'p', n, x + ox, y + oy}; };
    auto t = [&](u32 e, u32 x, u32 y) { return Drawn{'t', e, x + ox, y + oy}; };
    // Texts 8 and 9 measure 9 and 14 (centres 7 - 4 and 7 - 7), text 10
    // measures 0x1F3 (centre 7 - 249, in 32 bits).
    const std::vector<Drawn> expected = {
        p(6324, 110, 61), t(8, 117, 64),  p(6325, 134, 61), t(9, 138, 64),   p(6324, 158, 61),
        t(10, 162 + 7 - 249, 64),         p(6357, 120, 112), p(6358, 127 + 26, 112),
        p(6325, 134, 93), t(11, 140, 96), p(6324, 158, 93), t(12, 163, 96),  p(6324, 134, 77),
        t(11, 140, 80),   p(6325, 158, 77), t(12, 163, 80), p(6357, 120, 128), p(6358, 127 + 39, 128),
        t(13, 80, 65),    t(217, 80, 113), t(15, 80, 97),   t(16, 80, 81),   t(218, 80, 129),
        p(4735, 112, 121), p(4726, 176, 120)};
    EXPECT_EQ(s.frames[0], expected);
    EXPECT_EQ(s.calls_of(L::draw_menu_highlight)[0].eax, 72u);
    EXPECT_EQ(s.calls_of(L::draw_menu_highlight)[0].ebx, 41u);
    EXPECT_EQ(s.calls_of(L::draw_menu_highlight)[0].ecx, 6347u);
    EXPECT_EQ(s.calls_of(L::measure_string).size(), 3u);
    EXPECT_EQ(s.calls_of(L::measure_string)[0].ecx, 4722u);
    for (u32 f : s.text_fonts) EXPECT_EQ(f, 4874u);
    EXPECT_EQ(s.text_limits, (std::vector<u32>{17, 17, 17, 128, 128, 128, 128, 128, 128, 128, 128, 128}));
  }
}

// Without the high resolution the row's On button is covered and its Off
// text moves one pixel right; in a link game the detail knob is the fixed
// one, two pixels further left.
TEST_F(DosOptionsScreen, TheUnavailableRowAndTheLinkGameKnob) {
  put(L::high_resolution_available, 0);
  put(L::game_mode, 1);
  put(L::detail_level, 1);
  set_byte(L::unavailable_option_buttons, 0);
  set_byte(L::unavailable_option_buttons + 1, 4);
  keys[1] = esc;
  open();
  const std::vector<Drawn>& f = frames[0];
  auto index_of = [&f](Drawn d) { return std::find(f.begin(), f.end(), d) - f.begin(); };
  const auto knob = index_of({'p', 6359, 125 + 13, 112});
  const auto on = index_of({'p', 6324, 134, 77});
  const auto cover = index_of({'p', 6355, 134, 77});
  const auto off = index_of({'p', 6325, 158, 77});  // 4 counted down to 2: pressed
  ASSERT_LT(knob, static_cast<long>(f.size()));
  ASSERT_LT(off, static_cast<long>(f.size()));
  EXPECT_LT(on, cover);
  EXPECT_LT(cover, off);
  EXPECT_EQ(f[off + 1], (Drawn{'t', 12, 164 + 1, 80 + 1}));
  EXPECT_EQ(frames[1][off], (Drawn{'p', 6324, 158, 77})) << "2 counted down to 0";
  EXPECT_EQ(byte(L::unavailable_option_buttons + 1), 0);
}

// A clicked button shows pressed (text moved by one pixel) for one frame and
// chosen in the next; while the pointer is held the count stands still.
TEST_F(DosOptionsScreen, AClickedButtonCountsDownToChosen) {
  put(L::scroll_speed, 0);
  clicks[2] = choose(L::scroll_speed_buttons, 3, 2);
  clicks[4] = [this] { put(L::pointer_hold_flag, 0); };
  clicks[3] = [this] {
    choose(L::presentation_option_buttons, 2, 0)();
    put(L::pointer_hold_flag, 1);
  };
  keys[5] = esc;
  open();
  // Button 2 of the scroll speed: picture, then its text.
  auto button = [this](u32 f) { return frames[f][4]; };
  auto text = [this](u32 f) { return frames[f][5]; };
  EXPECT_EQ(button(2), (Drawn{'p', 6324, 158, 61}));
  EXPECT_EQ(button(3), (Drawn{'p', 6326, 158, 61})) << "5 -> 3: chosen and pressed";
  EXPECT_EQ(text(3).x, text(2).x + 1);
  EXPECT_EQ(text(3).y, text(2).y + 1);
  EXPECT_EQ(button(4), (Drawn{'p', 6326, 158, 61})) << "held: still 3";
  EXPECT_EQ(button(5), (Drawn{'p', 6325, 158, 61})) << "3 -> 1: chosen";
  EXPECT_EQ(text(5), text(2));
  EXPECT_EQ(frames[3][0], (Drawn{'p', 6324, 110, 61})) << "the others at 0 at once";
  EXPECT_EQ(byte(L::presentation_option_buttons), 3) << "counted 5 -> 3 in frame 5";
}

// "q" opens the quit box once the first two frames are over; the hot spots
// are polled in every frame, the screen's list installed before each poll.
// A refused box goes on, a confirmed one leaves through the restore steps
// with CF = 0.
TEST_F(DosOptionsScreen, TheQuitKeyWaitsForTheFirstFrames) {
  put(L::brightness_level, 2u);
  for (u32 f = 0; f < 4; ++f) keys[f] = quit_key;
  quit_answers = {false, true};
  clicks[0] = [this] { put(L::brightness_level, 0u); };
  EXPECT_FALSE(open());
  EXPECT_EQ(get(L::quit_confirmed_flag), 1);
  EXPECT_EQ(skip_at_quit_box, (std::vector<u8>{1, 1}));
  EXPECT_EQ(get(L::skip_description_field), 0);
  EXPECT_EQ(polled, (std::vector<u32>{0, 1, 2}));
  EXPECT_EQ(frame(), 3u);
  EXPECT_EQ(get(L::brightness_level), 2u);
  EXPECT_EQ(calls_of(L::set_hotspot_list).size(), 5u) << "on entry, before three polls, the main menu's";
  EXPECT_EQ(calls_of(L::set_hotspot_list)[3].esi, L::options_hotspots);
  EXPECT_EQ(calls_of(L::set_hotspot_list)[4].esi, L::main_menu_hotspots);
}

}  // namespace
}  // namespace kolv
