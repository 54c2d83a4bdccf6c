// The Windows release's options screen: the loop over the settings pages'
// routines, with keys and the handlers' effects scripted frame by frame:
// the page turning, going back, the take-over of the pages shown, and the
// settings put back on cancel. The page 0 routines also run for real, to see
// a change of display mode go out as an order.
#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "display_driver/driver.h"
#include "front_end_menus/options_screens.h"

namespace kolv {
namespace {

using L = Win;
namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

constexpr u32 slot_base = 0x00300000;
constexpr u32 frame_cap = 100;  // a runaway screen is closed by the exit request
constexpr u8 esc = 27, enter = 13, quit_key = 'q';

class WinOptions : public ReleaseHarness<L> {
 public:
  explicit WinOptions(bool real_page_0 = false) {
    for (u32 k = 0; k < driver_slots; ++k) set_dword(L::render_driver_table + 4 * k, slot_base + k);
    frames.emplace_back();
    t.stub(slot_base + slot::show_screen, keeping(kept::none, [this](CpuState&) {
             frames.emplace_back();
             if (frames.size() > frame_cap) put(L::menu_exit_request, 1);
           }));
    // The pages: each counts the frame's two buttons down as it draws them,
    // pages 0 and 1 the next-page button too.
    const recomp::Routine draws[] = {L::draw_options_page_0, L::draw_options_page_1, L::draw_options_page_2};
    for (u32 page = 0; page < 3; ++page) {
      stub(draws[page], keeping(kept::none, [this, page](CpuState&) {
             frames.back().push_back(page);
             for (recomp::Global<u8> b : {L::left_button_countdown, L::right_button_countdown})
               if (get(b) != 0) put(b, static_cast<u8>(get(b) - 1));
             if (page < 2 && get(L::next_page_countdown) != 0)
               put(L::next_page_countdown, static_cast<u8>(get(L::next_page_countdown) - 1));
           }));
    }
    for (recomp::Routine r : {L::set_options_page_0_hotspots, L::set_options_page_1_hotspots,
                              L::set_options_page_2_hotspots, L::init_options_page_1, L::init_options_page_2,
                              L::apply_options_page_1, L::apply_options_page_2, L::run_palette_fade_step,
                              L::upload_palette, L::set_hotspot_list})
      stub(r, keeping(kept::none));
    if (real_page_0) {
      stub(L::submit_order, keeping(kept::none, [this](CpuState&) {
             orders.push_back({get(L::order_code), byte(L::order_args_x.address), get(L::order_args_y)});
           }));
      stub(L::switch_to_high_resolution, keeping(kept::none));
      stub(L::switch_to_low_resolution, keeping(kept::none));
    } else {
      // The page's own set-up: the resolution row from the mode in force.
      stub(L::init_options_page_0, keeping(kept::none, [this](CpuState&) {
             set_byte(L::high_resolution_buttons, 0);
             set_byte(L::high_resolution_buttons + 1, 1);
           }));
      stub(L::apply_options_page_0, keeping(kept::none));
    }
    stub(L::build_brightness_table, keeping(kept::callee_saved));
    stub(L::apply_brightness_table, keeping(kept::callee_saved));
    stub(L::read_menu_key, keeping(kept::none, [this](CpuState& c) {
           const auto key = keys.find(frame());
           c.eax = key == keys.end() ? 0 : key->second;
           c.cf = c.eax != 0;
         }));
    stub(L::is_ctrl_down, keeping(kept::none, [this](CpuState& c) {
           ctrl_asked.push_back(frame());
           c.eax = ctrl_frames.count(frame()) ? 1 : 0;
         }));
    stub(L::poll_hotspots, keeping(kept::none, [this](CpuState&) {
           polled.push_back(frame());
           const auto click = clicks.find(frame());
           if (click != clicks.end()) click->second();
         }));
    stub(L::menu_input_loop, keeping(kept::none, [this](CpuState& c) {
           skip_at_quit_box.push_back(get(L::skip_description_field));
           c.cf = !quit_answers.empty() && quit_answers.front();
           if (!quit_answers.empty()) quit_answers.pop_front();
         }));
  }
  void TestBody() override {}

  struct Order {
    u8 code, side;
    u16 value;
    bool operator==(const Order&) const = default;
  };

  u32 frame() const { return static_cast<u32>(frames.size() - 1); }
  bool open() {
    run(L::run_options_screen_win);
    return t.c.cf;
  }
  // The pages drawn, frame by frame.
  std::vector<u32> pages_drawn() const {
    std::vector<u32> out;
    for (const std::vector<u32>& f : frames)
      for (u32 p : f) out.push_back(p);
    return out;
  }
  std::vector<u32> calls_among(std::initializer_list<recomp::Routine> routines) const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      for (recomp::Routine r : routines)
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
  // The frames shown before the n-th call of `r`: a call after a frame's
  // show counts that frame.
  u32 frame_of(recomp::Routine r, u32 n = 0) const {
    u32 shown = 0, seen = 0;
    for (const StubCall& call : t.calls()) {
      if (call.address == slot_base + slot::show_screen) ++shown;
      if (call.address == r.address && seen++ == n) return shown;
    }
    return ~0u;
  }
  // A handler's press of the next-page, Cancel or OK button.
  std::function<void()> press(recomp::Global<u8> button, u8 value) {
    return [this, button, value] { put(button, value); };
  }

  std::vector<std::vector<u32>> frames;
  std::map<u32, u8> keys;
  std::map<u32, std::function<void()>> clicks;
  std::map<u32, bool> ctrl_frames;
  std::vector<u32> polled, ctrl_asked;
  std::deque<bool> quit_answers;
  std::vector<u8> skip_at_quit_box;
  std::vector<Order> orders;
};

class WinOptionsScreen : public WinOptions {};

// The set-up before the first frame, and Esc in that frame: the settings,
// the resolution row and the brightness put back, the palette mapped again,
// the main menu's list installed, CF = 1.
TEST_F(WinOptionsScreen, OpensOnPageZeroAndEscPutsTheSettingsBack) {
  put(L::scroll_speed, 2);
  put(L::presentation_option_flag, 1);
  set_dword(L::extra_option_flag.address, 0xAABB0007);
  put(L::brightness_level, 0x00050003u);
  put(L::detail_level, 2);
  put(L::menu_exit_request, 1);
  put(L::pointer_image, 4);
  put(L::hide_slot_codes, 1);
  put(L::options_page, 2);
  std::vector<u8> row_at_key;
  stub(L::read_menu_key, keeping(kept::none, [this, &row_at_key](CpuState& c) {
         row_at_key = {byte(L::high_resolution_buttons), byte(L::high_resolution_buttons + 1)};
         put(L::scroll_speed, 0);  // as if changed meanwhile
         set_byte(L::extra_option_flag.address, 0);
         put(L::brightness_level, 1u);  // the slider's level, applied at once
         c.eax = esc;
       }));
  EXPECT_TRUE(open());
  EXPECT_EQ(row_at_key, (std::vector<u8>{1, 0})) << "the row opens on On, whatever the page's set-up chose";
  EXPECT_EQ(calls_among({L::set_options_page_0_hotspots, L::init_options_page_0, L::run_palette_fade_step,
                         L::draw_options_page_0, L::read_menu_key, L::poll_hotspots, L::build_brightness_table,
                         L::apply_brightness_table, L::upload_palette, L::set_hotspot_list}),
            (std::vector<u32>{L::set_options_page_0_hotspots.address, L::init_options_page_0.address,
                              L::run_palette_fade_step.address, L::draw_options_page_0.address,
                              L::read_menu_key.address, L::build_brightness_table.address,
                              L::apply_brightness_table.address, L::upload_palette.address,
                              L::set_hotspot_list.address}));
  EXPECT_EQ(byte(L::saved_option_bytes), 7);
  EXPECT_EQ(byte(L::saved_option_bytes + 1), 2);
  EXPECT_EQ(byte(L::saved_option_bytes + 2), 1);
  EXPECT_EQ(get(L::scroll_speed), 2);
  EXPECT_EQ(dword(L::extra_option_flag.address), 0xAABB0007u) << "one byte saved and put back";
  EXPECT_EQ(get(L::presentation_option_flag), 1);
  EXPECT_EQ(get(L::brightness_level), 0x00050003u);
  EXPECT_EQ(get(L::saved_brightness_level), 0x00050003u);
  EXPECT_EQ(get(L::brightness_slider_value), 3);
  EXPECT_EQ(get(L::detail_slider_value), 2);
  EXPECT_EQ(get(L::options_page), 0);
  EXPECT_EQ(get(L::pointer_image), 0);
  EXPECT_EQ(get(L::hide_slot_codes), 0);
  EXPECT_EQ(get(L::menu_input_delay), 2);
  EXPECT_EQ(byte(L::high_resolution_buttons), 1);
  EXPECT_EQ(calls_of(L::build_brightness_table)[0].arguments[0], 0x00050003u);
  const StubCall map = calls_of(L::apply_brightness_table)[0];
  EXPECT_EQ(map.arguments[0], L::reference_palette);
  EXPECT_EQ(map.arguments[1], L::palette_buffer);
  EXPECT_EQ(map.arguments[2], 256u);
  EXPECT_EQ(calls_of(L::set_hotspot_list)[0].esi, L::front_end_hotspot_source);
}

// The next-page button: its handler sets 5, the page's drawing lowers it
// each frame, and the page turns in the frame in which it reads exactly 2,
// with the next page set up from the settings and the buttons cleared. A
// countdown that never reads 2 turns nothing, and page 2 has no next page.
TEST_F(WinOptionsScreen, TheNextPageButtonTurnsThePageWhenItsCountReadsTwo) {
  clicks[2] = [this] {
    put(L::next_page_countdown, 5);
    put(L::right_button_countdown, 6);  // running, not acting
  };
  clicks[6] = press(L::next_page_countdown, 1);
  clicks[8] = press(L::next_page_countdown, 2);
  clicks[9] = press(L::next_page_countdown, 2);
  keys[11] = esc;
  EXPECT_TRUE(open());
  EXPECT_EQ(pages_drawn(), (std::vector<u32>{0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 2}));
  // Pressed in frame 2; 5, 4, 3 drawn in frames 3 to 5, turned at the end
  // of frame 5.
  EXPECT_EQ(frame_of(L::set_options_page_1_hotspots), 6u);
  EXPECT_EQ(frame_of(L::init_options_page_1), 6u);
  EXPECT_EQ(frame_of(L::set_options_page_2_hotspots), 9u);
  EXPECT_EQ(calls_of(L::init_options_page_2).size(), 1u);
  EXPECT_EQ(calls_of(L::set_options_page_2_hotspots).size(), 1u) << "nothing happens on page 2";
  EXPECT_EQ(get(L::next_page_countdown), 2);
  EXPECT_EQ(get(L::right_button_countdown), 0);
  EXPECT_EQ(calls_of(L::apply_options_page_0).size(), 0u);
}

// Cancel goes back one page without setting it up again; on page 0 it
// closes the screen with the old settings and CF = 1.
TEST_F(WinOptionsScreen, CancelGoesBackOnePageAndClosesOnPageZero) {
  put(L::scroll_speed, 1);
  clicks[2] = press(L::next_page_countdown, 2);
  clicks[3] = press(L::next_page_countdown, 2);
  clicks[4] = [this] {
    put(L::left_button_countdown, 2);
    put(L::scroll_speed, 2);
  };
  clicks[6] = press(L::left_button_countdown, 2);
  clicks[8] = press(L::left_button_countdown, 2);
  EXPECT_TRUE(open());
  EXPECT_EQ(pages_drawn(), (std::vector<u32>{0, 0, 0, 1, 2, 2, 1, 1, 0, 0}));
  EXPECT_EQ(frame_of(L::set_options_page_1_hotspots, 1), 6u);
  EXPECT_EQ(frame_of(L::set_options_page_0_hotspots, 1), 8u);
  EXPECT_EQ(calls_of(L::init_options_page_1).size(), 1u);
  EXPECT_EQ(calls_of(L::init_options_page_2).size(), 1u);
  EXPECT_EQ(frame(), 10u);
  EXPECT_EQ(get(L::scroll_speed), 1);
  EXPECT_TRUE(calls_among({L::apply_options_page_0, L::apply_options_page_1, L::apply_options_page_2}).empty());
  EXPECT_EQ(calls_of(L::set_hotspot_list).back().esi, L::front_end_hotspot_source);

  // Cancel and OK ready in one frame on page 1: back to page 0 first, then
  // the OK of page 0.
  WinOptions s;
  s.clicks[2] = s.press(L::next_page_countdown, 2);
  s.clicks[3] = [&s] {
    s.put(L::left_button_countdown, 1);
    s.put(L::right_button_countdown, 1);
  };
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.calls_among({L::set_options_page_0_hotspots, L::apply_options_page_0, L::apply_options_page_1}),
            (std::vector<u32>{L::set_options_page_0_hotspots.address, L::set_options_page_0_hotspots.address,
                              L::apply_options_page_0.address}));
}

// OK takes over the page shown and the pages before it, the highest first;
// Enter takes over page 0 alone on any page. Neither puts anything back.
TEST_F(WinOptionsScreen, OkTakesOverTheShownPagesAndEnterPageZeroAlone) {
  const u32 a0 = L::apply_options_page_0.address, a1 = L::apply_options_page_1.address,
            a2 = L::apply_options_page_2.address;
  struct Case {
    u32 page;
    bool by_key;
    std::vector<u32> applied;
  };
  const Case cases[] = {{0, false, {a0}}, {1, false, {a1, a0}}, {2, false, {a2, a1, a0}},
                        {0, true, {a0}},  {2, true, {a0}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.page * 10 + k.by_key);
    WinOptions s;
    s.put(L::brightness_level, 2u);
    for (u32 p = 0; p < k.page; ++p) s.clicks[2 + p] = s.press(L::next_page_countdown, 2);
    const u32 f = 2 + k.page;
    if (k.by_key)
      s.keys[f] = enter;
    else
      s.clicks[f] = [&s] {
        s.put(L::right_button_countdown, 2);
        s.put(L::brightness_level, 3u);
      };
    EXPECT_FALSE(s.open());
    EXPECT_EQ(s.calls_among({L::apply_options_page_0, L::apply_options_page_1, L::apply_options_page_2}),
              k.applied);
    EXPECT_EQ(s.frame(), k.by_key ? f : f + 2);
    EXPECT_TRUE(s.calls_of(L::build_brightness_table).empty());
    EXPECT_TRUE(s.calls_of(L::set_hotspot_list).empty());
    if (!k.by_key) {
      EXPECT_EQ(s.get(L::brightness_level), 3u);
    }
  }
}

// Control+"q" opens the quit box once the input delay has run out; "q"
// without Control does nothing. A confirmed box leaves through the restore
// steps with CF = 0.
TEST_F(WinOptionsScreen, ControlQOpensTheQuitBoxAfterTheDelay) {
  put(L::brightness_level, 2u);
  for (u32 f = 0; f < 5; ++f) keys[f] = quit_key;
  ctrl_frames = {{0, true}, {1, true}, {3, true}, {4, true}};
  quit_answers = {false, true};
  clicks[0] = [this] { put(L::brightness_level, 0u); };
  EXPECT_FALSE(open());
  EXPECT_EQ(ctrl_asked, (std::vector<u32>{2, 3, 4}));
  EXPECT_EQ(skip_at_quit_box, (std::vector<u8>{1, 1}));
  EXPECT_EQ(get(L::skip_description_field), 0);
  EXPECT_EQ(get(L::quit_confirmed_flag), 1);
  EXPECT_EQ(polled, (std::vector<u32>{0, 1, 2, 3}));
  EXPECT_EQ(get(L::brightness_level), 2u);
  EXPECT_EQ(calls_of(L::set_hotspot_list).size(), 1u);

  // A handler's exit request closes the screen the same way.
  WinOptions s;
  s.put(L::brightness_level, 2u);
  s.clicks[1] = [&s] {
    s.put(L::menu_exit_request, 1);
    s.put(L::brightness_level, 4u);
  };
  EXPECT_FALSE(s.open());
  EXPECT_EQ(s.get(L::brightness_level), 2u);
  EXPECT_EQ(s.get(L::quit_confirmed_flag), 0);
  EXPECT_EQ(s.calls_of(L::upload_palette).size(), 1u);
}

// With the page's own routines: the row opens on On, so OK in 320 x 200
// sends the change to 640 x 480 as order 236 with value 1; in 640 x 480 the
// mode in force is set up again at once and no order goes out.
TEST_F(WinOptionsScreen, OkInLowResolutionSendsTheModeChangeAsAnOrder) {
  struct Case {
    u8 high_in_force;
    bool by_key;
    std::vector<Order> orders;
    std::vector<u32> switches;
  };
  const Case cases[] = {
      {0, false, {{236, 2, 1}}, {}},
      {0, true, {{236, 2, 1}}, {}},
      {1, false, {}, {L::switch_to_high_resolution.address}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.high_in_force * 10 + k.by_key);
    WinOptions s(true);
    s.put(L::high_resolution_available, 1);
    s.put(L::high_resolution_flag, k.high_in_force);
    s.put(L::standard_drivers_installed, k.high_in_force ? 0 : 1);
    s.put(L::local_player_side, 2);
    s.put(L::detail_level, 1);
    if (k.by_key)
      s.keys[2] = enter;
    else
      s.clicks[2] = s.press(L::right_button_countdown, 2);
    EXPECT_FALSE(s.open());
    EXPECT_EQ(s.orders, k.orders);
    EXPECT_EQ(s.calls_among({L::switch_to_high_resolution, L::switch_to_low_resolution}), k.switches);
  }
}

}  // namespace
}  // namespace kolv
