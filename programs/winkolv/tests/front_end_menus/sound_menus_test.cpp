// The sound menus of both releases: their frames as call logs, with the keys
// and the pointer's clicks scripted frame by frame and every callee a
// recording stub that keeps no register. A frame is counted at each
// presentation (the driver's show slot).
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "cpu/guest_strings.h"
#include "display_driver/driver.h"
#include "front_end_menus/sound_menus.h"

namespace kolv::testing {
namespace {

namespace kept = kept_registers;

constexpr u32 slot_base = 0x00F00000;
constexpr u32 text_base = 0x00E00000;
constexpr u32 limit = 96;
constexpr u8 esc = 27, enter = 13, quit_key = 'q';
constexpr u32 frame_cap = 100;  // a runaway menu is closed by its exit request

struct Drawn {
  u32 image, x, y;
  bool operator==(const Drawn&) const = default;
};
struct Text {
  std::string text;
  u32 x, y;
  bool operator==(const Text&) const = default;
};
struct Frame {
  std::vector<Drawn> images;
  std::vector<Text> texts;
  std::vector<u16> grey_at_image;  // the greying word as each image is drawn
};
// The steps and the cue countdown that a call of the volume routine saw.
struct Volumes {
  u16 music, effects;
  bool operator==(const Volumes&) const = default;
};
// The settings bytes: music volume, effects volume, music on, effects on.
struct Settings {
  u8 music_volume, effects_volume, music_on, effects_on;
  bool operator==(const Settings&) const = default;
};

template <class L>
class SoundMenu : public ReleaseHarness<L> {
 public:
  using H = ReleaseHarness<L>;
  using H::get;
  using H::put;
  using H::stub;
  using H::t;

  SoundMenu() {
    for (u32 k = 0; k < driver_slots; ++k) H::set_dword(L::render_driver_table + 4 * k, slot_base + k);
    const std::map<u32, const char*> entries = {{11, "On"}, {12, "Off"}, {17, "Music"}, {18, "Volume"}, {19, "Effects"}};
    for (const auto& [entry, text] : entries) {
      recomp::write_guest_string(t.c, text_base + 16 * entry, text);
      H::set_dword(L::frontend_text_table + 4 * entry, text_base + 16 * entry);
    }
    put(L::text_width_limit, limit);
    set_settings({64, 96, 1, 1});
    if constexpr (L::is_dos) {
      put(L::digital_sound_available, 1);
      put(L::midi_music_available, 1);
    }
    frames.emplace_back();

    t.stub(slot_base + slot::draw_image, {.body = [this](CpuState&) {
                                            const StubCall& call = t.calls().back();
                                            frames.back().images.push_back({call.ecx, call.eax, call.ebx});
                                            frames.back().grey_at_image.push_back(get(L::working_point_x));
                                          },
                                          .kept = kept::none});
    t.stub(slot_base + slot::show_screen, {.body = [this](CpuState&) {
                                             frames.emplace_back();
                                             if (frames.size() > frame_cap) put(L::menu_exit_request, 1);
                                           },
                                           .kept = kept::none});
    // The frame drawing counts a pressed bottom button down by one.
    const auto frame_drawing = [this](CpuState&) {
      for (const auto g : {L::left_button_countdown, L::right_button_countdown}) {
        const u8 v = get(g);
        if (v != 0) put(g, static_cast<u8>(v - 1));
      }
    };
    stub(L::draw_menu_highlight, {.body = frame_drawing, .kept = kept::none});
    if constexpr (!L::is_dos) stub(L::draw_sound_menu_win, {.body = frame_drawing, .kept = kept::none});
    stub(L::draw_string, {.body = [this](CpuState& c) {
                            const StubCall& call = t.calls().back();
                            EXPECT_EQ(call.ecx, 4874u);
                            EXPECT_EQ(call.edx, limit);
                            frames.back().texts.push_back({recomp::read_guest_string(c, call.esi), call.eax, call.ebx});
                          },
                          .kept = kept::none});
    stub(L::read_menu_key, {.body = [this](CpuState& c) {
                              const auto key = keys.find(frame());
                              c.eax = 0xAB000000u | (key == keys.end() ? 0 : key->second);
                              c.cf = (c.eax & 0xFF) != 0;
                            },
                            .kept = kept::none});
    stub(L::poll_hotspots, {.body = [this](CpuState&) {
                              const auto click = pointer.find(frame());
                              if (click != pointer.end()) click->second();
                            },
                            .kept = kept::none});
    stub(L::set_hotspot_list, {.body = {}, .kept = kept::none});
    stub(L::menu_input_loop, {.body = [this](CpuState& c) {
                                skip_at_quit_box.push_back(get(L::skip_description_field));
                                c.cf = !quit_answers.empty() && quit_answers.front();
                                if (!quit_answers.empty()) quit_answers.pop_front();
                              },
                              .kept = kept::none});
    stub(L::apply_volume_steps, {.body = [this](CpuState&) {
                                   volumes.push_back({get(L::music_volume_step), get(L::effects_volume_step)});
                                 },
                                 .kept = kept::none});
    stub(L::apply_music_choice, {.body = [this](CpuState&) { music_flag_at_choice = get(L::music_on_flag); },
                                 .kept = kept::none});
    for (recomp::Routine r : plain_callees()) stub(r, {.body = {}, .kept = kept::none});
    if constexpr (L::is_dos) {
      stub(L::play_music_sequence_dos, {.body = {}, .kept = kept::none});
      stub(L::stop_music_sequence_dos, {.body = {}, .kept = kept::none});
    } else {
      stub(L::is_ctrl_down, {.body = [this](CpuState& c) { c.eax = ctrl ? 1 : 0; }, .kept = kept::none});
      stub(L::store_sound_settings_win, {.body = [this](CpuState&) { settings_at_store = settings(); },
                                         .kept = kept::none});
    }
  }
  void TestBody() override {}

  static std::vector<recomp::Routine> plain_callees() {
    std::vector<recomp::Routine> r = {L::run_palette_fade_step};
    if constexpr (!L::is_dos) {
      r.push_back(L::resume_music);
      r.push_back(L::pause_music);
    }
    return r;
  }
  static constexpr recomp::Routine menu() { return L::is_dos ? L::run_sound_menu_dos : L::run_sound_menu_win; }
  static constexpr u32 main_list() { return L::is_dos ? L::main_menu_hotspots : L::front_end_hotspot_source; }
  // The music calls of a way out: start or stop (DOS), resume or pause
  // (Windows).
  static constexpr recomp::Routine music_on_call() {
    return L::is_dos ? L::play_music_sequence_dos : L::resume_music;
  }
  static constexpr recomp::Routine music_off_call() {
    return L::is_dos ? L::stop_music_sequence_dos : L::pause_music;
  }

  void set_settings(Settings s) {
    put(L::music_volume, s.music_volume);
    put(L::effects_volume, s.effects_volume);
    put(L::music_on_flag, s.music_on);
    put(L::effects_on_flag, s.effects_on);
  }
  Settings settings() {
    return {get(L::music_volume), get(L::effects_volume), get(L::music_on_flag), get(L::effects_on_flag)};
  }

  u32 frame() const { return static_cast<u32>(frames.size() - 1); }
  u32 frames_shown() const { return frame(); }

  // Runs the menu with the registers poisoned; expects every general
  // register back but EAX and EDI, EDI past the copy, and returns CF.
  bool open() {
    t.poison_registers();
    const CpuState before = t.c;
    H::run(menu());
    H::expect_registers_kept(before, kept::eax | kept::edi);
    EXPECT_EQ(t.c.edi, L::saved_option_bytes + 4);
    return t.c.cf;
  }
  u32 count(recomp::Routine r) const { return static_cast<u32>(H::calls_of(r).size()); }
  std::vector<u32> lists_installed() const {
    std::vector<u32> out;
    for (const StubCall& call : H::calls_of(L::set_hotspot_list)) out.push_back(call.esi);
    return out;
  }
  // The calls from `from` on, without the drawing and the frame's own calls.
  std::vector<u32> exit_calls(recomp::Routine from) const {
    std::vector<u32> out;
    bool seen = false;
    for (const StubCall& call : t.calls()) {
      seen = seen || call.address == from.address;
      if (seen) out.push_back(call.address);
    }
    return out;
  }

  std::vector<Frame> frames;
  std::map<u32, u8> keys;
  std::map<u32, std::function<void()>> pointer;
  std::deque<bool> quit_answers;
  std::vector<u8> skip_at_quit_box;
  std::vector<Volumes> volumes;
  u8 music_flag_at_choice = 0xEE;
  Settings settings_at_store{};
  bool ctrl = false;
};

template <class L>
class SoundMenuTest : public SoundMenu<L> {};
TYPED_TEST_SUITE(SoundMenuTest, Releases);

// Entry: the copy of the settings, the pairs and steps from them, the
// flags, and the menu's list installed before the first frame.
TYPED_TEST(SoundMenuTest, EntryCopiesTheSettingsAndSetsThePairsAndSteps) {
  using L = TypeParam;
  auto& m = *this;
  m.set_settings({127, 15, 0, 1});
  m.put(L::music_on_button, 9);
  m.put(L::effects_off_button, 9);
  m.put(L::hide_slot_codes, 1);
  m.put(L::pointer_image, 0x1234);
  m.put(L::menu_exit_request, 1);  // a stale request: cleared on entry
  m.put(L::left_button_countdown, 1);
  m.put(L::right_button_countdown, 1);
  struct Seen {
    u8 music_on, music_off, effects_on, effects_off, delay, hide;
    u16 music_step, effects_step, pointer;
  } seen{};
  m.pointer[0] = [&] {
    seen = {m.get(L::music_on_button),   m.get(L::music_off_button),    m.get(L::effects_on_button),
            m.get(L::effects_off_button), m.get(L::menu_input_delay),   m.get(L::hide_slot_codes),
            m.get(L::music_volume_step), m.get(L::effects_volume_step), m.get(L::pointer_image)};
    EXPECT_EQ(m.get(L::menu_exit_request), 0);
    EXPECT_EQ(m.get(L::left_button_countdown), 0);
    EXPECT_EQ(m.get(L::right_button_countdown), 0);
  };
  m.keys[1] = esc;
  EXPECT_TRUE(m.open());

  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(m.byte(L::saved_option_bytes + i), (std::vector<u8>{127, 15, 0, 1})[i]);
  EXPECT_EQ(seen.music_on, 0);
  EXPECT_EQ(seen.music_off, 1);
  EXPECT_EQ(seen.effects_on, 1);
  EXPECT_EQ(seen.effects_off, 0);
  EXPECT_EQ(seen.music_step, 15);
  EXPECT_EQ(seen.effects_step, 1);
  EXPECT_EQ(seen.delay, 1);  // lowered in the first frame
  EXPECT_EQ(seen.hide, 0);
  EXPECT_EQ(seen.pointer, 0);
  EXPECT_EQ(m.lists_installed(), (std::vector<u32>{L::sound_menu_hotspots, L::sound_menu_hotspots, m.main_list()}));
}

// Esc in the very first frame: nothing polled or shown, the settings back
// as they were and CF=1; Cancel puts back what something changed meanwhile.
TYPED_TEST(SoundMenuTest, EscInTheFirstFrameLeavesAtOnceWithCarry) {
  using L = TypeParam;
  auto& m = *this;
  m.set_settings({127, 40, 1, 0});
  m.keys[0] = esc;
  EXPECT_TRUE(m.open());
  EXPECT_EQ(m.frames_shown(), 0u);
  EXPECT_EQ(m.count(L::poll_hotspots), 0u);
  EXPECT_EQ(m.settings(), (Settings{127, 40, 1, 0}));
  EXPECT_EQ(m.volumes, (std::vector<Volumes>{{15, 5}}));
  EXPECT_EQ(m.lists_installed().back(), m.main_list());
}

TYPED_TEST(SoundMenuTest, EveryWayOutButOkPutsTheCopyBack) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::function<void(SoundMenu<L>&)> leave;  // in frame 3
    bool carry;
    bool quit_confirmed;
  };
  const Case cases[] = {
      {"Esc", [](SoundMenu<L>& m) { m.keys[3] = esc; }, true, false},
      {"cancel button", [](SoundMenu<L>& m) { m.pointer[2] = [&m] { m.put(L::left_button_countdown, 2); }; }, true,
       false},
      {"exit request", [](SoundMenu<L>& m) { m.pointer[3] = [&m] { m.put(L::menu_exit_request, 1); }; }, false,
       false},
      {"quit box", [](SoundMenu<L>& m) {
         m.keys[3] = quit_key;
         m.ctrl = true;
         m.quit_answers = {true};
       },
       false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SoundMenu<L> m;
    m.set_settings({80, 24, 1, 1});
    // The handlers move the sliders and switch the effects off; something
    // else scribbles over the settings bytes.
    m.pointer[1] = [&m] {
      m.put(L::music_volume_step, 2);
      m.put(L::effects_volume_step, 14);
      m.put(L::effects_on_button, 0);
      m.put(L::effects_off_button, 5);
      m.set_settings({1, 2, 0, 0});
    };
    k.leave(m);
    EXPECT_EQ(m.open(), k.carry);
    EXPECT_EQ(m.get(L::quit_confirmed_flag), k.quit_confirmed ? 1 : 0);
    EXPECT_EQ(m.settings(), (Settings{80, 24, 1, 1}));
    EXPECT_EQ(m.get(L::music_volume_step), 10);
    EXPECT_EQ(m.get(L::effects_volume_step), 3);
    // The last volumes handed on are the restored ones.
    ASSERT_FALSE(m.volumes.empty());
    EXPECT_EQ(m.volumes.back(), (Volumes{10, 3}));
    EXPECT_EQ(m.lists_installed().back(), m.main_list());
    EXPECT_EQ(m.count(L::apply_music_choice), 0u);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(m.count(L::store_sound_settings_win), 0u);
    }
  }
}

// OK by Enter or by the right button: the switches from the On buttons,
// the volumes step x 8, handed to the sound layer; the menu's list stays.
TYPED_TEST(SoundMenuTest, OkTakesTheChoicesOver) {
  using L = TypeParam;
  for (const bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Enter" : "OK button");
    SoundMenu<L> m;
    m.set_settings({127, 33, 1, 0});
    m.pointer[1] = [&m] {
      m.put(L::music_on_button, 0);
      m.put(L::music_off_button, 5);
      m.put(L::effects_on_button, 5);
      m.put(L::effects_off_button, 0);
      m.put(L::effects_volume_step, 9);
    };
    if (by_key)
      m.keys[4] = enter;
    else
      m.pointer[3] = [&m] { m.put(L::right_button_countdown, 2); };
    EXPECT_FALSE(m.open());
    EXPECT_EQ(m.settings(), (Settings{120, 72, 0, 1}));
    ASSERT_FALSE(m.volumes.empty());
    EXPECT_EQ(m.volumes.back(), (Volumes{15, 9}));
    EXPECT_EQ(m.lists_installed().back(), L::sound_menu_hotspots);
    EXPECT_EQ(m.count(m.music_on_call()), 0u);
    EXPECT_EQ(m.count(m.music_off_call()), 0u);
    if constexpr (L::is_dos) {
      // The music follows the choice against the setting from before.
      EXPECT_EQ(m.music_flag_at_choice, 1);
      EXPECT_EQ(m.exit_calls(L::apply_music_choice),
                (std::vector<u32>{L::apply_music_choice.address, L::apply_volume_steps.address}));
    } else {
      EXPECT_EQ(m.count(L::apply_music_choice), 0u);
      EXPECT_EQ(m.settings_at_store, (Settings{120, 72, 0, 1}));
      EXPECT_EQ(m.exit_calls(L::store_sound_settings_win),
                (std::vector<u32>{L::store_sound_settings_win.address, L::apply_volume_steps.address}));
    }
  }
}

// The volumes go to the sound layer once per frame, after the frame is
// shown and the cancel button tested; the frame in which OK acts hands
// them on twice.
TYPED_TEST(SoundMenuTest, TheStepsReachTheSoundLayerEveryFrame) {
  using L = TypeParam;
  auto& m = *this;
  m.set_settings({0, 120, 1, 1});
  m.pointer[1] = [&m] { m.put(L::music_volume_step, 1); };
  m.pointer[2] = [&m] { m.put(L::right_button_countdown, 1); };
  EXPECT_FALSE(m.open());
  EXPECT_EQ(m.frames_shown(), 3u);
  EXPECT_EQ(m.volumes, (std::vector<Volumes>{{0, 15}, {1, 15}, {1, 15}, {1, 15}}));
  EXPECT_EQ(m.settings(), (Settings{8, 120, 1, 1}));
}

// "q" is ignored in the first two frames (Esc and Enter are not); a box
// answered No goes on, one answered Yes restores and leaves with CF=0.
TYPED_TEST(SoundMenuTest, TheQuitKeyWaitsTwoFramesAndAsksTheBox) {
  using L = TypeParam;
  auto& m = *this;
  m.ctrl = true;
  m.set_settings({48, 48, 1, 1});
  m.put(L::quit_confirmed_flag, 1);
  m.keys = {{0, quit_key}, {1, quit_key}, {2, quit_key}, {4, quit_key}};
  m.quit_answers = {false, true};
  m.pointer[3] = [&m] { m.put(L::music_volume_step, 0); };
  EXPECT_FALSE(m.open());
  EXPECT_EQ(m.count(L::menu_input_loop), 2u);
  EXPECT_EQ(m.skip_at_quit_box, (std::vector<u8>{1, 1}));
  EXPECT_EQ(m.get(L::skip_description_field), 0);
  EXPECT_EQ(m.get(L::quit_confirmed_flag), 1);
  EXPECT_EQ(m.frames_shown(), 4u);  // the box answered No let frame 2 go on
  EXPECT_EQ(m.settings(), (Settings{48, 48, 1, 1}));
  EXPECT_EQ(m.get(L::music_volume_step), 6);
}

// A quit flag left over from before is taken for a confirmed quit by the
// cancel paths (only the quit key clears it).
TYPED_TEST(SoundMenuTest, AStaleQuitFlagMakesEscCloseTheFrontEnd) {
  using L = TypeParam;
  auto& m = *this;
  m.put(L::quit_confirmed_flag, 1);
  m.keys[2] = esc;
  EXPECT_FALSE(m.open());
}

// The music on the way out by Cancel, from the restored switch and the
// state of the music pair when the menu left.
TYPED_TEST(SoundMenuTest, CancelPutsTheMusicBack) {
  using L = TypeParam;
  enum Call { none, on, off };
  struct Case {
    u8 music_on_flag, on_button, off_button;
    Call dos, win;
  };
  const Case cases[] = {
      {1, 1, 0, none, none},  // left as it was
      {1, 0, 1, on, on},      // switched off in the menu
      {1, 0, 5, on, on},
      {1, 5, 0, on, on},      // the On button still counting down
      {1, 3, 0, on, on},
      {0, 0, 1, off, none},   // DOS stops without a test
      {0, 0, 5, off, off},
      {0, 1, 0, off, off},    // switched on in the menu
      {0, 0, 3, off, off},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.music_on_flag} << " " << int{k.on_button} << " " << int{k.off_button});
    SoundMenu<L> m;
    m.set_settings({64, 64, k.music_on_flag, 1});
    m.pointer[0] = [&m, k] {
      m.put(L::music_on_button, k.on_button);
      m.put(L::music_off_button, k.off_button);
      m.put(L::pointer_hold_flag, 1);  // keeps the pair's counts where they are
    };
    m.keys[1] = esc;
    EXPECT_TRUE(m.open());
    const Call expected = L::is_dos ? k.dos : k.win;
    ASSERT_EQ(m.count(m.music_on_call()), expected == on ? 1u : 0u);
    ASSERT_EQ(m.count(m.music_off_call()), expected == off ? 1u : 0u);
    if (expected != none) {
      const recomp::Routine r = expected == on ? m.music_on_call() : m.music_off_call();
      // After the volumes, before the main menu's list.
      EXPECT_EQ(m.exit_calls(r), (std::vector<u32>{r.address, L::set_hotspot_list.address}));
      if constexpr (L::is_dos) {
        EXPECT_EQ(m.calls_of(r)[0].eax, 0u);
      }
    }
  }
}

// A call that comes back elsewhere on the guest stack ends the menu at
// once: nothing of the way out runs.
TYPED_TEST(SoundMenuTest, AnUnwoundCallEndsTheMenu) {
  using L = TypeParam;
  auto& m = *this;
  m.stub(L::poll_hotspots, {.body = [](CpuState& c) { c.esp += 4; }, .kept = kept::none});
  m.t.poison_registers();
  EXPECT_FALSE(m.t.run(m.menu().address));
  EXPECT_EQ(m.count(L::apply_volume_steps), 0u);
  EXPECT_EQ(m.lists_installed(), (std::vector<u32>{L::sound_menu_hotspots, L::sound_menu_hotspots}));
}

// The DOS menu's own drawing.
class DosSoundMenuTest : public SoundMenu<Dos> {};

constexpr u32 btn = 6324;

TEST_F(DosSoundMenuTest, AFrameDrawsThePairsArrowsSlidersAndCaptions) {
  using L = Dos;
  set_settings({72, 127, 1, 0});
  put(L::music_up_countdown, 1);
  keys[1] = esc;
  EXPECT_TRUE(open());
  ASSERT_EQ(frames.size(), 2u);
  const Frame& f = frames[0];
  EXPECT_EQ(f.images, (std::vector<Drawn>{
                          {btn + 1, 122, 64}, {btn, 158, 64},   // music On chosen
                          {btn, 122, 104},    {btn + 1, 158, 104},  // effects Off chosen
                          {6331, 110, 84},    {6330, 174, 84},  // the music up arrow pressed
                          {6331, 110, 124},   {6329, 174, 124},
                          {6337, 118, 85},    {6328, 120 + 3 * 9, 86},
                          {6337, 118, 125},   {6328, 120 + 3 * 15, 126},
                      }));
  EXPECT_EQ(f.texts, (std::vector<Text>{{"On", 128, 67},
                                        {"Off", 163, 67},
                                        {"On", 128, 107},
                                        {"Off", 163, 107},
                                        {"Music", 80, 70},
                                        {"Volume", 80, 85},
                                        {"Effects", 80, 109},
                                        {"Volume", 80, 124}}));
  EXPECT_EQ(get(L::music_up_countdown), 0);
  const StubCall frame_call = calls_of(L::draw_menu_highlight)[0];
  EXPECT_EQ(frame_call.eax, 72u);
  EXPECT_EQ(frame_call.ebx, 41u);
  EXPECT_EQ(frame_call.ecx, 6348u);
  // The fade step follows the frame and comes before the rows.
  const std::vector<u32> order = calls();
  EXPECT_EQ(order[1], L::draw_menu_highlight.address);
  EXPECT_EQ(order[2], L::run_palette_fade_step.address);
}

// At 640 x 480 everything is drawn 160 right and 100 down.
TEST_F(DosSoundMenuTest, TheMenuOriginMovesEveryElement) {
  using L = Dos;
  // One frame at the origin, the next moved.
  pointer[0] = [this] {
    put(L::menu_origin_x, 160u);
    put(L::menu_origin_y, 100u);
  };
  keys[1] = esc;
  EXPECT_TRUE(open());
  ASSERT_EQ(frames.size(), 2u);
  ASSERT_EQ(frames[0].images.size(), frames[1].images.size());
  for (std::size_t i = 0; i < frames[0].images.size(); ++i) {
    EXPECT_EQ(frames[1].images[i].image, frames[0].images[i].image);
    EXPECT_EQ(frames[1].images[i].x, frames[0].images[i].x + 160);
    EXPECT_EQ(frames[1].images[i].y, frames[0].images[i].y + 100);
  }
  ASSERT_EQ(frames[0].texts.size(), frames[1].texts.size());
  for (std::size_t i = 0; i < frames[0].texts.size(); ++i) {
    EXPECT_EQ(frames[1].texts[i].x, frames[0].texts[i].x + 160);
    EXPECT_EQ(frames[1].texts[i].y, frames[0].texts[i].y + 100);
  }
}

// A click's 5 counts down to 1 over two frames, the label moved while the
// button shows pressed; the count stands while the pointer button is held.
TEST_F(DosSoundMenuTest, APressedButtonCountsDownAndMovesItsLabel) {
  using L = Dos;
  set_settings({0, 0, 0, 1});
  pointer[0] = [this] {
    put(L::music_on_button, 5);
    put(L::music_off_button, 0);
  };
  pointer[1] = [this] { put(L::pointer_hold_flag, 1); };
  pointer[2] = [this] { put(L::pointer_hold_flag, 0); };
  keys[4] = esc;
  EXPECT_TRUE(open());
  struct Shown {
    u32 image, label_x, label_y;
  };
  const std::vector<Shown> expected = {
      {btn, 128, 67},      // frame 0: Off chosen
      {btn + 2, 129, 68},  // 5 -> 3
      {btn + 2, 129, 68},  // 3 held
      {btn + 1, 128, 67},  // 3 -> 1
  };
  for (u32 i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(frames[i].images[0].image, expected[i].image);
    EXPECT_EQ(frames[i].texts[0].x, expected[i].label_x);
    EXPECT_EQ(frames[i].texts[0].y, expected[i].label_y);
  }
  EXPECT_EQ(get(L::music_on_button), 1);
  EXPECT_EQ(frames[2].grey_at_image[0], 0);
}

// A row whose driver is absent shows the shared unavailable pair with the
// cover over its first button; the greying word is left as it is for that
// button only, and the effects row's Off label stands one pixel further.
TEST_F(DosSoundMenuTest, ARowWithoutItsDriverShowsTheUnavailablePair) {
  using L = Dos;
  put(L::midi_music_available, 0);
  put(L::digital_sound_available, 0);
  put(L::working_point_x, 7);
  set_byte(L::unavailable_option_buttons, 0);
  set_byte(L::unavailable_option_buttons + 1, 1);
  keys[1] = esc;
  EXPECT_TRUE(open());
  const Frame& f = frames[0];
  EXPECT_EQ(std::vector<Drawn>(f.images.begin(), f.images.begin() + 6),
            (std::vector<Drawn>{{btn, 122, 64},
                                {6355, 122, 64},
                                {btn + 1, 158, 64},
                                {btn, 122, 104},
                                {6355, 122, 104},
                                {btn + 1, 158, 104}}));
  EXPECT_EQ(f.grey_at_image[0], 7);
  EXPECT_EQ(f.grey_at_image[1], 7);
  EXPECT_EQ(f.grey_at_image[2], 0);
  EXPECT_EQ(f.grey_at_image[3], 0);
  EXPECT_EQ(f.texts[0], (Text{"On", 128, 67}));
  EXPECT_EQ(f.texts[1], (Text{"Off", 163, 67}));
  EXPECT_EQ(f.texts[3], (Text{"Off", 164, 107}));
  // The menu's own pairs are still set from the settings.
  EXPECT_EQ(get(L::music_on_button), 1);
}

// The Windows menu: its drawing routine each frame after the fade step,
// the third pair, and the quit key only with a Control key down.
class WinSoundMenuTest : public SoundMenu<Win> {};

TEST_F(WinSoundMenuTest, EachFrameRunsTheFadeStepThenTheMenusDrawing) {
  using L = Win;
  keys[2] = esc;
  EXPECT_TRUE(open());
  std::vector<u32> drawing;
  for (const StubCall& call : t.calls())
    if (call.address == L::run_palette_fade_step.address || call.address == L::draw_sound_menu_win.address)
      drawing.push_back(call.address);
  EXPECT_EQ(drawing, (std::vector<u32>{L::run_palette_fade_step.address, L::draw_sound_menu_win.address,
                                       L::run_palette_fade_step.address, L::draw_sound_menu_win.address,
                                       L::run_palette_fade_step.address, L::draw_sound_menu_win.address}));
  EXPECT_EQ(count(L::draw_menu_highlight), 0u);
}

TEST_F(WinSoundMenuTest, TheRandomSoundsPairIsTakenOverOnlyOnOk) {
  using L = Win;
  struct Case {
    u8 off_on_entry;
    bool click_on;  // the On button clicked in the menu
    u8 key;
    u8 on_button, off_button, stored;
  };
  const Case cases[] = {
      {1, false, enter, 0, 1, 255},   // any non-zero value chooses Off
      {0x40, false, enter, 0, 1, 255},
      {0, false, enter, 1, 0, 0},
      {255, true, enter, 5, 0, 0},
      {255, true, esc, 5, 0, 255},    // cancel leaves the bytes alone
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int{k.off_on_entry} << " " << k.click_on << " " << int{k.key});
    SoundMenu<L> m;
    m.put(L::random_sounds_off, k.off_on_entry);
    m.put(L::random_sounds_frequent, k.off_on_entry);
    u8 on = 0xEE, off = 0xEE;
    m.pointer[0] = [&] {
      on = m.get(L::random_sounds_on_button);
      off = m.get(L::random_sounds_off_button);
      if (k.click_on) {
        m.put(L::random_sounds_on_button, 5);
        m.put(L::random_sounds_off_button, 0);
      }
    };
    m.keys[1] = k.key;
    m.open();
    EXPECT_EQ(on, k.off_on_entry != 0 ? 0 : 1);
    EXPECT_EQ(off, k.off_on_entry != 0 ? 1 : 0);
    const u8 stored = k.key == esc ? k.off_on_entry : k.stored;
    EXPECT_EQ(m.get(L::random_sounds_off), stored);
    EXPECT_EQ(m.get(L::random_sounds_frequent), stored);
  }
}

TEST_F(WinSoundMenuTest, TheQuitKeyNeedsAControlKey) {
  using L = Win;
  keys = {{2, quit_key}, {4, quit_key}};
  quit_answers = {true};
  pointer[3] = [this] { ctrl = true; };
  EXPECT_FALSE(open());
  // Frame 2 asked for Control and was refused; frame 4 asked the box.
  EXPECT_EQ(count(L::is_ctrl_down), 2u);
  EXPECT_EQ(count(L::menu_input_loop), 1u);
  EXPECT_EQ(frames_shown(), 4u);
  EXPECT_EQ(get(L::quit_confirmed_flag), 1);
}

TEST_F(WinSoundMenuTest, CtrlQDuringTheFirstTwoFramesIsIgnored) {
  using L = Win;
  ctrl = true;
  keys = {{0, quit_key}, {1, quit_key}, {2, esc}};
  EXPECT_TRUE(open());
  EXPECT_EQ(count(L::is_ctrl_down), 0u);
  EXPECT_EQ(count(L::menu_input_loop), 0u);
}

}  // namespace
}  // namespace kolv::testing
