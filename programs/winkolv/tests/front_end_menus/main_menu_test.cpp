// The main front-end menu, both releases: its frames as call logs, with the
// keys and the pointer's clicks scripted frame by frame and its callees as
// recording stubs. A frame is counted at each presentation (the driver's
// show slot); the key reader and the hot-spot poll run before it.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "display_driver/driver.h"
#include "front_end_menus/main_menu.h"

namespace kolv::testing {
namespace {

namespace kept = kept_registers;

constexpr u32 slot_base = 0x00F00000;
constexpr u32 text_base = 0x00E00000;
constexpr u32 limit = 128;
constexpr u8 esc = 27;
constexpr u32 frame_cap = 200;  // a runaway menu is closed by its exit request
const char* const texts[] = {"Load", "Save", "Quit", "Options", "Sound"};

struct Drawn {
  u32 image, x, y;
  bool operator==(const Drawn&) const = default;
};
struct Text {
  std::string text;
  u32 x, y, font, limit;
  bool operator==(const Text&) const = default;
};
struct Frame {
  std::vector<Drawn> images;
  std::vector<Text> texts;
  bool key_read = false;
  bool polled = false;
};

template <class L>
class MainMenu : public ReleaseHarness<L> {
 public:
  using H = ReleaseHarness<L>;
  using H::get;
  using H::put;
  using H::stub;
  using H::t;

  MainMenu() {
    for (u32 k = 0; k < driver_slots; ++k) H::set_dword(L::render_driver_table + 4 * k, slot_base + k);
    for (u32 i = 0; i < 5; ++i) {
      recomp::write_guest_string(t.c, text_base + 16 * i, texts[i]);
      H::set_dword(L::frontend_text_table + 4 * i, text_base + 16 * i);
    }
    put(L::text_width_limit, limit);
    if constexpr (L::is_dos) {
      put(L::digital_sound_available, 1);
      put(L::midi_music_available, 0);
    }
    frames.emplace_back();

    t.stub(slot_base + slot::draw_image, {.body = [this](CpuState&) {
                                            const StubCall& call = t.calls().back();
                                            frames.back().images.push_back({call.ecx, call.eax, call.ebx});
                                          },
                                          .kept = kept::none});
    t.stub(slot_base + 20, {.body = {}, .kept = kept::none});
    t.stub(slot_base + slot::show_screen, {.body = [this](CpuState&) {
                                             frames.emplace_back();
                                             if (frames.size() > frame_cap) put(L::menu_exit_request, 1);
                                           },
                                           .kept = kept::none});
    // The frame and its cancel button, which counts down as it is drawn.
    stub(L::draw_menu_highlight, {.body = [this](CpuState&) {
                                    const StubCall& call = t.calls().back();
                                    put(L::menu_frame_x, static_cast<u16>(call.eax));
                                    put(L::menu_frame_y, static_cast<u16>(call.ebx));
                                    const u8 cancel = get(L::left_button_countdown);
                                    if (cancel != 0) {
                                      cancel_drawn_pressed.push_back(frame());
                                      put(L::left_button_countdown, static_cast<u8>(cancel - 1));
                                    }
                                  },
                                  .kept = kept::none});
    stub(L::measure_string, {.body = [this](CpuState& c) {
                               const StubCall& call = t.calls().back();
                               c.eax = 0xABCD0000u | 8 * recomp::read_guest_string(c, call.esi).size();
                             },
                             .kept = kept::none});
    stub(L::draw_string, {.body = [this](CpuState& c) {
                            const StubCall& call = t.calls().back();
                            frames.back().texts.push_back(
                                {recomp::read_guest_string(c, call.esi), call.eax, call.ebx, call.ecx, call.edx});
                          },
                          .kept = kept::none});
    stub(L::read_menu_key, {.body = [this](CpuState& c) {
                              frames.back().key_read = true;
                              const auto key = keys.find(frame());
                              c.eax = key == keys.end() ? 0 : key->second;
                              c.cf = c.eax != 0;
                            },
                            .kept = kept::none});
    stub(L::poll_hotspots, {.body = [this](CpuState&) {
                              frames.back().polled = true;
                              const auto click = pointer.find(frame());
                              if (click != pointer.end()) click->second();
                            },
                            .kept = kept::none});
    stub(L::set_hotspot_list, {.body = {}, .kept = kept::all & ~(kept::esi | kept::edi)});
    stub(L::menu_input_loop, {.body = [this](CpuState& c) {
                                skip_at_quit_box.push_back(get(L::skip_description_field));
                                c.cf = !quit_answers.empty() && quit_answers.front();
                                if (!quit_answers.empty()) quit_answers.pop_front();
                              },
                              .kept = kept::none});
    for (recomp::Routine r : screens()) {
      stub(r, {.body = [this, r](CpuState& c) {
                 const Screen s = screen_results.count(r.address) ? screen_results[r.address] : Screen{};
                 c.cf = s.back;
                 if (s.quit) put(L::quit_confirmed_flag, 1);
               },
               .kept = kept::none});
    }
    for (recomp::Routine r : plain_callees()) stub(r, {.body = {}, .kept = kept::none});
    if constexpr (!L::is_dos) {
      stub(L::is_ctrl_down, {.body = [this](CpuState& c) { c.eax = ctrl ? 1 : 0; }, .kept = kept::none});
      stub(L::present_picture_win, {.body = {}, .kept = kept::none});
    }
  }
  void TestBody() override {}

  struct Screen {
    bool back = true;  // CF=1: back to the menu
    bool quit = false; // its own quit box was confirmed
  };

  static std::vector<recomp::Routine> screens() {
    if constexpr (L::is_dos)
      return {L::load_game_screen, L::save_game_menu, L::run_options_screen_dos, L::run_sound_menu_dos};
    else
      return {L::load_game_screen, L::save_game_menu, L::run_options_screen_win, L::run_sound_menu_win};
  }
  static recomp::Routine options_screen() {
    return L::is_dos ? L::run_options_screen_dos : L::run_options_screen_win;
  }
  static recomp::Routine sound_screen() { return L::is_dos ? L::run_sound_menu_dos : L::run_sound_menu_win; }
  static std::vector<recomp::Routine> plain_callees() {
    std::vector<recomp::Routine> r = {L::run_palette_fade_step,    L::load_menu_hotspot_layout,
                                      L::set_game_screen_hotspots, L::copy_page_through_driver};
    if constexpr (L::is_dos) {
      for (recomp::Routine d : {L::stop_all_sound_effects_dos, L::wait_display_frames, L::blit_to_banked_svga,
                                L::send_link_side_records})
        r.push_back(d);
    } else {
      for (recomp::Routine w :
           {L::stop_all_sound_effects_win, L::clear_mouse_flag, L::present_frame_twice, L::set_mouse_flag})
        r.push_back(w);
    }
    return r;
  }

  // The frame being built: the number of frames shown so far.
  u32 frame() const { return static_cast<u32>(frames.size() - 1); }
  u32 frames_shown() const { return frame(); }

  // A click on text button `b`: its handler's 5 for it and 0 for the others.
  std::function<void()> click(u32 b) {
    return [this, b] {
      for (u32 i = 0; i < 5; ++i) H::set_byte(L::main_menu_button_states + i, i == b ? 5 : 0);
    };
  }
  // Runs the menu with the registers poisoned; expects them back and
  // returns the carry flag.
  bool open() {
    t.poison_registers();
    const CpuState before = t.c;
    H::run(L::run_main_menu);
    H::expect_registers_kept(before);
    return t.c.cf;
  }
  u32 count(recomp::Routine r) const { return static_cast<u32>(H::calls_of(r).size()); }
  u8 button(u32 b) { return H::byte(L::main_menu_button_states + b); }
  u32 first_frame_of(recomp::Routine r) const {
    // The frame in which a screen or box was called: frames shown before it.
    u32 shown = 0;
    for (const StubCall& call : t.calls()) {
      if (call.address == slot_base + slot::show_screen) ++shown;
      if (call.address == r.address) return shown - 1;
    }
    return ~0u;
  }

  std::vector<Frame> frames;
  std::map<u32, u8> keys;
  std::map<u32, std::function<void()>> pointer;
  std::deque<bool> quit_answers;
  std::map<u32, Screen> screen_results;
  std::vector<u8> skip_at_quit_box;
  std::vector<u32> cancel_drawn_pressed;
  bool ctrl = false;
};

template <class L>
class MainMenuTest : public MainMenu<L> {};
TYPED_TEST_SUITE(MainMenuTest, Releases);

template <class L>
constexpr u32 image_base = L::main_menu_button_image;

// The set-up calls, in order, before the first frame's drawing.
TYPED_TEST(MainMenuTest, SetUpClearsTheStateShowsTheBackgroundAndInstallsTheMenu) {
  using L = TypeParam;
  auto& m = *this;
  m.put(L::menu_exit_request, 1);  // a stale request: cleared on entry
  m.put(L::pointer_image, 7);
  m.put(L::hide_slot_codes, 1);
  m.put(L::left_button_countdown, 3);
  m.put(L::right_button_countdown, 4);
  m.set_byte(L::main_menu_button_states + 2, 1);
  if constexpr (!L::is_dos) m.put(L::saved_display_byte, 0x5C);
  m.pointer[2] = [&m] { m.put(L::menu_exit_request, 1); };
  EXPECT_FALSE(m.open());

  std::vector<u32> expected;
  if constexpr (L::is_dos) {
    expected = {L::wait_display_frames.address, slot_base + 20, L::copy_page_through_driver.address,
                L::stop_all_sound_effects_dos.address};
  } else {
    expected = {L::clear_mouse_flag.address,           L::present_frame_twice.address,
                L::copy_page_through_driver.address,   L::set_mouse_flag.address,
                L::stop_all_sound_effects_win.address};
  }
  expected.push_back(L::load_menu_hotspot_layout.address);
  expected.push_back(L::set_hotspot_list.address);
  expected.push_back(L::draw_menu_highlight.address);
  const std::vector<u32> calls = m.calls();
  ASSERT_GE(calls.size(), expected.size());
  EXPECT_EQ(std::vector<u32>(calls.begin(), calls.begin() + expected.size()), expected);
  if constexpr (L::is_dos) {
    EXPECT_EQ(m.calls_of(L::wait_display_frames)[0].ecx & 0xFFFF, 3u);
  }
  const u32 list = L::is_dos ? L::main_menu_hotspots : L::front_end_hotspot_source;
  EXPECT_EQ(m.calls_of(L::set_hotspot_list)[0].esi, list);
  EXPECT_EQ(m.get(L::pointer_image), 0);
  EXPECT_EQ(m.get(L::hide_slot_codes), 0);
  EXPECT_EQ(m.get(L::right_button_countdown), 0);
  EXPECT_EQ(m.button(2), 0) << "a press of an earlier opening is gone";
  EXPECT_EQ(m.frames_shown(), 3u) << "closed by the handler's request in the first frame with input";
  if constexpr (!L::is_dos) {
    EXPECT_EQ(m.get(L::saved_display_byte), 0x5C) << "restored at the exit";
  }
}

// One frame's drawing: the frame at 72, 41, the picture beside the cancel
// button, the five buttons with their centred texts; a pressed button's
// picture and text move; the origin is added everywhere.
TYPED_TEST(MainMenuTest, AFrameDrawsThePanelAndTheFiveButtonsAtTheOrigin) {
  using L = TypeParam;
  for (const u32 origin_x : {0u, 160u}) {
    SCOPED_TRACE(origin_x);
    MainMenu<L> n;
    const u32 origin_y = origin_x == 0 ? 0 : 100;
    n.put(L::menu_origin_x, origin_x);
    n.put(L::menu_origin_y, origin_y);
    n.pointer[2] = n.click(1);
    n.keys[3] = esc;
    n.open();
    const Frame& first = n.frames[0];
    const StubCall highlight = n.calls_of(L::draw_menu_highlight)[0];
    EXPECT_EQ(highlight.eax & 0xFFFF, 72u);
    EXPECT_EQ(highlight.ebx & 0xFFFF, 41u);
    EXPECT_EQ(highlight.ecx & 0xFFFF, L::main_menu_title_image);
    std::vector<Drawn> images = {{L::main_menu_frame_extra_image, 136 + origin_x, 141 + origin_y}};
    std::vector<Text> words;
    for (u32 i = 0; i < 5; ++i) {
      const u32 y = 61 + 16 * i;
      images.push_back({image_base<L>, 80 + origin_x, y + origin_y});
      const u32 centre = 45 - 4 * static_cast<u32>(std::string(texts[i]).size());
      words.push_back({texts[i], 86 + centre + origin_x, y + 3 + origin_y, L::main_menu_text_font, limit});
    }
    EXPECT_EQ(first.images, images);
    EXPECT_EQ(first.texts, words);
    EXPECT_FALSE(first.key_read) << "no input in the first two frames";
    EXPECT_FALSE(n.frames[1].key_read);
    EXPECT_TRUE(n.frames[2].key_read);
    EXPECT_TRUE(n.frames[2].polled);
    EXPECT_EQ(n.calls_of(L::measure_string)[0].ecx, L::main_menu_measure_font);

    // Frame 3: button 1 counts 5 -> 3, pressed picture, text moved by 1, 1.
    const Frame& pressed = n.frames[3];
    EXPECT_EQ(pressed.images[2], (Drawn{image_base<L> + 2, 80 + origin_x, 77 + origin_y}));
    EXPECT_EQ(pressed.texts[1].x, words[1].x + 1);
    EXPECT_EQ(pressed.texts[1].y, words[1].y + 1);
    EXPECT_EQ(pressed.texts[0], words[0]);
    // Frame 4: lit at 1, acted on: the save menu opens.
    EXPECT_EQ(n.frames[4].images[2], (Drawn{image_base<L> + 1, 80 + origin_x, 77 + origin_y}));
    EXPECT_EQ(n.first_frame_of(L::save_game_menu), 4u);
  }
}

// Esc in the first two frames is not seen; from the third on it starts the
// cancel button, which is drawn pressed for four frames and then closes the
// menu with CF=0. Esc held every frame doesn't start the count again.
TYPED_TEST(MainMenuTest, EscClosesTheMenuAfterTheCancelButtonHasCountedDown) {
  using L = TypeParam;
  auto& m = *this;
  for (u32 f = 0; f < 20; ++f) m.keys[f] = esc;
  if constexpr (!L::is_dos) m.put(L::saved_display_byte, 0x33);
  EXPECT_FALSE(m.open());
  EXPECT_EQ(m.cancel_drawn_pressed, (std::vector<u32>{3, 4, 5, 6}));
  EXPECT_EQ(m.frames_shown(), 7u);
  EXPECT_EQ(m.get(L::left_button_countdown), 1);

  // The way out to play on.
  std::vector<u32> tail;
  if constexpr (L::is_dos)
    tail = {slot_base + slot::show_screen, L::send_link_side_records.address, L::set_game_screen_hotspots.address};
  else
    tail = {slot_base + slot::show_screen, L::set_game_screen_hotspots.address, L::clear_mouse_flag.address,
            L::present_frame_twice.address};
  const std::vector<u32> calls = m.calls();
  EXPECT_EQ(std::vector<u32>(calls.end() - tail.size(), calls.end()), tail);
  EXPECT_EQ(m.get(L::front_end_active), 0);
  if constexpr (L::is_dos) {
    EXPECT_EQ(m.get(L::timer_count_hold), 0);
  } else {
    EXPECT_EQ(m.get(L::menu_active_flag), 0u);
    EXPECT_EQ(m.get(L::front_end_screen_flag), 0);
    EXPECT_EQ(m.get(L::keep_screen_copy), 0u);
    EXPECT_EQ(m.get(L::saved_display_byte), 0x33);
  }
}

// A click runs 5 -> 3 (pressed) -> 1 (lit, acted on) over the next two
// frames; a screen that comes back with CF=1 clears the buttons and the menu
// goes on, one that returns CF=0 closes it, with CF=1 when its own quit box
// was confirmed.
TYPED_TEST(MainMenuTest, EachButtonOpensItsScreenTwoFramesAfterItsClick) {
  using L = TypeParam;
  struct Case {
    u32 button;
    recomp::Routine screen;
  };
  const Case cases[] = {{0, L::load_game_screen},
                        {1, L::save_game_menu},
                        {3, MainMenu<L>::options_screen()},
                        {4, MainMenu<L>::sound_screen()}};
  for (const Case& k : cases) {
    for (const int outcome : {0, 1, 2}) {  // back, closed, quit confirmed
      SCOPED_TRACE(::testing::Message() << "button " << k.button << " outcome " << outcome);
      MainMenu<L> m;
      m.pointer[2] = m.click(k.button);
      m.keys[8] = esc;
      m.screen_results[k.screen.address] = {.back = outcome == 0, .quit = outcome == 2};
      const bool cf = m.open();
      EXPECT_EQ(m.count(k.screen), 1u);
      EXPECT_EQ(m.first_frame_of(k.screen), 4u);
      EXPECT_EQ(cf, outcome == 2);
      if (outcome == 0) {
        EXPECT_EQ(m.button(k.button), 0) << "cleared when the screen came back";
        EXPECT_EQ(m.frames_shown(), 13u) << "then the Esc of frame 8";
      } else {
        EXPECT_EQ(m.frames_shown(), 5u);
        EXPECT_EQ(m.button(k.button), 1) << "kept while the menu is left";
      }
      if constexpr (L::is_dos) {
        EXPECT_EQ(m.count(L::send_link_side_records), outcome == 2 ? 0u : 1u);
        EXPECT_EQ(m.get(L::timer_count_hold), outcome == 2 ? 1 : 0) << "the quit exit leaves the flag";
      } else {
        EXPECT_EQ(m.get(L::menu_active_flag), outcome == 2 ? 1u : 0u);
      }
    }
  }
}

// While the pointer button that clicked stays down the count stands still
// and the pressed picture stays; the screen opens two frames after release.
TYPED_TEST(MainMenuTest, AHeldClickKeepsThePressedButtonUntilReleased) {
  using L = TypeParam;
  auto& m = *this;
  m.pointer[2] = [&m] {
    m.click(3)();
    m.put(L::pointer_hold_flag, 1);
  };
  m.pointer[6] = [&m] { m.put(L::pointer_hold_flag, 0); };
  m.screen_results[MainMenu<L>::options_screen().address] = {.back = false};
  m.open();
  for (u32 f = 3; f <= 6; ++f)
    EXPECT_EQ(m.frames[f].images[4].image, image_base<L> + 2) << "frame " << f << ": still 5, pressed";
  EXPECT_EQ(m.frames[7].images[4].image, image_base<L> + 2) << "3";
  EXPECT_EQ(m.frames[8].images[4].image, image_base<L> + 1) << "1";
  EXPECT_EQ(m.first_frame_of(MainMenu<L>::options_screen()), 8u);
}

// In a link game the first two buttons are greyed and never acted on, even
// with their bytes ready; the others still work.
TYPED_TEST(MainMenuTest, InALinkGameLoadAndSaveAreGreyedAndIgnored) {
  using L = TypeParam;
  auto& m = *this;
  m.put(L::game_mode, 1);
  m.pointer[2] = [&m] {
    m.set_byte(L::main_menu_button_states + 0, 1);
    m.set_byte(L::main_menu_button_states + 1, 1);
    m.set_byte(L::main_menu_button_states + 3, 5);
  };
  m.screen_results[MainMenu<L>::options_screen().address] = {.back = false};
  m.open();
  EXPECT_EQ(m.count(L::load_game_screen), 0u);
  EXPECT_EQ(m.count(L::save_game_menu), 0u);
  EXPECT_EQ(m.first_frame_of(MainMenu<L>::options_screen()), 4u) << "the options button goes first anyway";
  const std::vector<Drawn>& images = m.frames[0].images;
  ASSERT_EQ(images.size(), 8u);
  EXPECT_EQ(images[2], (Drawn{L::main_menu_grey_image, 80, 61}));
  EXPECT_EQ(images[4], (Drawn{L::main_menu_grey_image, 80, 77}));
}

// Outside a link game nothing is greyed; the DOS release greys the sound
// button, and never opens its screen, without either sound driver.
TYPED_TEST(MainMenuTest, TheSoundButtonNeedsASoundDriverInTheDosRelease) {
  using L = TypeParam;
  for (const bool drivers : {true, false}) {
    SCOPED_TRACE(drivers);
    MainMenu<L> m;
    if constexpr (L::is_dos) m.put(L::digital_sound_available, 0), m.put(L::midi_music_available, drivers);
    m.pointer[2] = m.click(4);
    m.keys[6] = esc;
    m.open();
    const bool greyed = L::is_dos && !drivers;
    EXPECT_EQ(m.frames[0].images.size(), greyed ? 7u : 6u);
    if (greyed) {
      EXPECT_EQ(m.frames[0].images.back(), (Drawn{L::main_menu_grey_image, 80, 125}));
    }
    EXPECT_EQ(m.count(MainMenu<L>::sound_screen()), greyed ? 0u : 1u);
    if (greyed) {
      EXPECT_EQ(m.button(4), 1) << "it still counted down";
    }
    EXPECT_EQ(m.get(L::working_point_x), greyed ? 2 : 0);
  }
}

// The quit button asks with the description field left out; the key that
// answered is dropped either way. No goes back to the menu with the buttons
// cleared, Yes returns CF=1.
TYPED_TEST(MainMenuTest, TheQuitButtonAsksAndYesQuits) {
  using L = TypeParam;
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    MainMenu<L> m;
    m.pointer[2] = m.click(2);
    m.keys[6] = esc;
    m.quit_answers = {yes};
    u32 last_key = 0;
    if constexpr (L::is_dos) {
      m.put(L::keyboard_block_offset, 0x20u);
      last_key = L::keyboard_last_key + 0x20;
    } else {
      last_key = L::last_key_character.address;
    }
    m.set_word(last_key, 0x1C0D);
    EXPECT_EQ(m.open(), yes);
    EXPECT_EQ(m.skip_at_quit_box, (std::vector<u8>{1}));
    EXPECT_EQ(m.get(L::skip_description_field), 0);
    EXPECT_EQ(m.first_frame_of(L::menu_input_loop), 4u);
    EXPECT_EQ(m.word(last_key), 0);
    EXPECT_EQ(m.button(2), yes ? 1 : 0);
    EXPECT_EQ(m.frames_shown(), yes ? 5u : 11u);
  }
}

// 'q' opens the quit box while no button is pressed (the Windows release
// only with a Control key down); a refused quit goes on to the hot spots in
// the same frame.
TYPED_TEST(MainMenuTest, TheQuitKeyAsksOnlyWhileNoButtonIsPressed) {
  using L = TypeParam;
  struct Case {
    bool ctrl, button_pressed, yes;
    bool asked;
  };
  const Case cases[] = {
      {true, false, true, true},
      {true, false, false, true},
      {true, true, true, false},
      {false, false, true, L::is_dos},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.ctrl << k.button_pressed << k.yes);
    MainMenu<L> m;
    m.ctrl = k.ctrl;
    if (k.button_pressed) m.pointer[2] = m.click(4);
    m.screen_results[MainMenu<L>::sound_screen().address] = {.back = true};
    m.keys[3] = 'q';
    m.keys[9] = esc;
    m.quit_answers = {k.yes};
    const bool cf = m.open();
    EXPECT_EQ(m.count(L::menu_input_loop), k.asked ? 1u : 0u);
    EXPECT_EQ(cf, k.asked && k.yes);
    if (k.asked) {
      EXPECT_EQ(m.skip_at_quit_box, (std::vector<u8>{1}));
      EXPECT_EQ(m.frames_shown(), k.yes ? 3u : 14u);
      EXPECT_EQ(m.frames[3].polled, !k.yes);
    }
    if constexpr (!L::is_dos) {
      EXPECT_EQ(m.count(L::is_ctrl_down), k.button_pressed ? 0u : 1u);
    }
  }
}

// A handler's exit request closes the menu in the frame it was made, before
// any ready button is looked at; a cancel press still counting lets the
// buttons be looked at.
TYPED_TEST(MainMenuTest, AnExitRequestWinsOverReadyButtons) {
  using L = TypeParam;
  {
    MainMenu<L> m;
    m.pointer[4] = [&m] {
      m.set_byte(L::main_menu_button_states + 3, 1);
      m.put(L::menu_exit_request, 1);
    };
    EXPECT_FALSE(m.open());
    EXPECT_EQ(m.frames_shown(), 5u);
    EXPECT_EQ(m.count(MainMenu<L>::options_screen()), 0u);
  }
  {
    MainMenu<L> m;
    m.pointer[4] = [&m] {
      m.set_byte(L::main_menu_button_states + 3, 1);
      m.put(L::left_button_countdown, 4);
    };
    m.open();
    EXPECT_EQ(m.first_frame_of(MainMenu<L>::options_screen()), 4u);
  }
}

// The high-resolution background: the picture buffer through the Windows
// presentation with its copy kept, or the banked copy in the DOS release.
TYPED_TEST(MainMenuTest, InHighResolutionThePictureBufferIsTheBackground) {
  using L = TypeParam;
  auto& m = *this;
  m.put(L::high_resolution_flag, 1);
  m.pointer[2] = [&m] { m.put(L::menu_exit_request, 1); };
  m.open();
  EXPECT_EQ(m.count(L::copy_page_through_driver), 0u);
  if constexpr (L::is_dos) {
    ASSERT_EQ(m.count(L::blit_to_banked_svga), 1u);
    EXPECT_EQ(m.calls_of(L::blit_to_banked_svga)[0].eax, L::hires_picture_buffer);
  } else {
    ASSERT_EQ(m.count(L::present_picture_win), 1u);
    EXPECT_EQ(m.calls_of(L::present_picture_win)[0].arguments[0], L::hires_picture_buffer);
    EXPECT_EQ(m.get(L::keep_screen_copy), 0u) << "cleared at the exit";
  }
}

}  // namespace
}  // namespace kolv::testing
