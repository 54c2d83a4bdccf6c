// The sound menu's music switch, volume hand-over and cue sound, and the
// handlers of its On/Off pairs, volume arrows and sliders: which state bytes
// they write, which sound-layer routines they call with what, the registers
// they leave, and (DOS) that nothing happens without the driver concerned.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class SoundMenu : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  SoundMenu() {
    if constexpr (L::is_dos) {
      // The DOS sound layer's contracts: the volume routines keep every
      // register, the sequence routines change EAX, the effect keeps none.
      this->stub(L::play_music_sequence_dos, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0; }));
      this->stub(L::stop_music_sequence_dos, keeping(kept::all & ~kept::eax));
      this->stub(L::set_sound_effects_volume_dos);
      this->stub(L::set_music_volume_dos);
      this->stub(L::play_sound_effect_dos, keeping(kept::none));
      this->put(Dos::midi_music_available, 1);
      this->put(Dos::digital_sound_available, 1);
    } else {
      // The Windows routines may change any register: the callers save them.
      for (recomp::Routine r : {L::play_selected_music_win, L::stop_and_unload_music_win, L::pause_music,
                                L::resume_music, L::set_sound_effects_volume_win, L::set_music_volume_win,
                                L::play_sound_effect_win})
        this->stub(r, keeping(kept::none));
    }
  }
  CpuState run_poisoned(recomp::Routine r) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }
  // The one argument of a sound-layer call: EAX in the DOS release, the
  // stack dword in the Windows release.
  static u32 argument(const StubCall& call) { return L::is_dos ? call.eax : call.arguments[0]; }
  static constexpr recomp::Routine start_music = L::is_dos ? L::play_music_sequence_dos : L::play_selected_music_win;
  static constexpr recomp::Routine stop_music = L::is_dos ? L::stop_music_sequence_dos : L::stop_and_unload_music_win;
  static constexpr recomp::Routine effects_volume =
      L::is_dos ? L::set_sound_effects_volume_dos : L::set_sound_effects_volume_win;
  static constexpr recomp::Routine music_volume = L::is_dos ? L::set_music_volume_dos : L::set_music_volume_win;
  static constexpr recomp::Routine play_effect = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
};

template <class L>
class SoundHandlersTest : public ::testing::Test {};
TYPED_TEST_SUITE(SoundHandlersTest, Releases);

TYPED_TEST(SoundHandlersTest, TheMusicChoiceStartsOrStopsOnlyWhenItDiffersFromTheSetting) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  struct Case {
    u8 on_button, music_on;
    int expected;  // 1 start, -1 stop, 0 no call
  };
  // Any non-zero On byte counts as chosen, a press still counting down too.
  const Case cases[] = {{0, 0, 0}, {5, 0, 1}, {1, 0, 1}, {3, 0, 1}, {0, 1, -1}, {0, 7, -1}, {1, 1, 0}, {5, 1, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << int(k.on_button) << ", music " << int(k.music_on));
    H h;
    h.put(L::music_on_button, k.on_button);
    h.put(L::music_off_button, k.on_button == 0 ? 0 : 9);  // never looked at
    h.put(L::music_on_flag, k.music_on);
    const CpuState before = h.run_poisoned(L::apply_music_choice);
    EXPECT_EQ(h.get(L::music_on_flag), k.music_on);
    if (k.expected == 0) {
      EXPECT_TRUE(h.calls().empty());
      h.expect_registers_kept(before);
      continue;
    }
    const recomp::Routine callee = k.expected > 0 ? H::start_music : H::stop_music;
    ASSERT_EQ(h.calls(), std::vector<u32>{callee.address});
    EXPECT_EQ(H::argument(h.t.calls()[0]), 0u);
    EXPECT_EQ(h.t.calls()[0].return_address, L::apply_music_choice.address + 1);
    // The Windows copy saves every register around the call; the DOS copy
    // leaves EAX as the sound layer does.
    h.expect_registers_kept(before, L::is_dos ? unsigned{kept::eax} : 0u);
  }
}

TYPED_TEST(SoundHandlersTest, TheVolumeStepsGoToTheSoundLayerTimesEightAsTheyStand) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  struct Case {
    u16 effects_step, music_step;
    u32 effects_volume, music_volume;
  };
  const Case cases[] = {
      {0, 0, 0, 0},
      {15, 15, 120, 120},
      {3, 7, 24, 56},
      // A step out of the knob's range goes on as it stands: times 8 in 16
      // bits, the upper half 0.
      {16, 20, 128, 160},
      {0xFFFF, 0x8000, 0xFFF8, 0},
      {0x7FFF, 0x2001, 0xFFF8, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "steps " << k.effects_step << ", " << k.music_step);
    H h;
    h.put(L::effects_volume_step, k.effects_step);
    h.put(L::music_volume_step, k.music_step);
    const CpuState before = h.run_poisoned(L::apply_volume_steps);
    ASSERT_EQ(h.calls(), (std::vector<u32>{H::effects_volume.address, H::music_volume.address}));
    EXPECT_EQ(H::argument(h.t.calls()[0]), k.effects_volume);
    EXPECT_EQ(H::argument(h.t.calls()[1]), k.music_volume);
    EXPECT_EQ(h.get(L::cue_sound_countdown), 0);
    h.expect_registers_kept(before);
  }
}

TYPED_TEST(SoundHandlersTest, TheCuePlaysOnTheEighthFrameAndOnlyWhileEffectsAreOn) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  for (const u8 effects_on : {0, 1, 5}) {
    SCOPED_TRACE(::testing::Message() << "effects on button " << int(effects_on));
    H h;
    h.put(L::effects_on_button, effects_on);
    h.put(L::cue_sound_countdown, 8);
    for (int frame = 1; frame <= 9; ++frame) {
      h.t.forget_calls();
      h.run(L::apply_volume_steps);
      EXPECT_EQ(h.get(L::cue_sound_countdown), frame < 8 ? 8 - frame : 0) << "frame " << frame;
      const std::vector<StubCall> cues = h.calls_of(H::play_effect);
      if (frame == 8 && effects_on != 0) {
        ASSERT_EQ(cues.size(), 1u);
        // Sound effect 1, after both volumes.
        EXPECT_EQ(H::argument(cues[0]), 1u);
        EXPECT_EQ(h.calls().back(), H::play_effect.address);
        EXPECT_EQ(cues[0].return_address, L::play_menu_cue_sound.address + 1);
      } else {
        EXPECT_TRUE(cues.empty()) << "frame " << frame;
      }
    }
  }
}

TYPED_TEST(SoundHandlersTest, TheCueSoundPlaysEffectOneWhileTheEffectsOnButtonIsChosenOrPressed) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  for (const u8 effects_on : {0, 1, 5, 2}) {
    SCOPED_TRACE(::testing::Message() << "effects on button " << int(effects_on));
    H h;
    h.put(L::effects_on_button, effects_on);
    const CpuState before = h.run_poisoned(L::play_menu_cue_sound);
    if (effects_on == 0) {
      EXPECT_TRUE(h.calls().empty());
      h.expect_registers_kept(before);
      continue;
    }
    ASSERT_EQ(h.calls(), std::vector<u32>{H::play_effect.address});
    EXPECT_EQ(H::argument(h.t.calls()[0]), 1u);
    // The Windows copy keeps every register; the DOS copy leaves them as the
    // effect routine does.
    if (!L::is_dos) h.expect_registers_kept(before);
  }
}

TYPED_TEST(SoundHandlersTest, OnOffPairsMarkTheClickedButtonAndTheMusicPairSwitchesTheMusic) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  struct Case {
    recomp::Routine handler;
    recomp::Global<u8> chosen, other;
    std::vector<u32> calls;
  };
  std::vector<Case> cases = {
      {L::music_on_handler, L::music_on_button, L::music_off_button, {H::start_music.address}},
      {L::music_off_handler, L::music_off_button, L::music_on_button,
       {L::is_dos ? L::stop_music_sequence_dos.address : L::pause_music.address}},
      {L::effects_on_handler, L::effects_on_button, L::effects_off_button, {}},
      {L::effects_off_handler, L::effects_off_button, L::effects_on_button, {}},
  };
  if constexpr (!L::is_dos) {
    cases.push_back({Win::random_sounds_on_handler, Win::random_sounds_on_button, Win::random_sounds_off_button, {}});
    cases.push_back({Win::random_sounds_off_handler, Win::random_sounds_off_button, Win::random_sounds_on_button, {}});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address);
    H h;
    h.put(k.chosen, 0);
    h.put(k.other, 1);
    const CpuState before = h.run_poisoned(k.handler);
    EXPECT_EQ(h.get(k.chosen), 5);
    EXPECT_EQ(h.get(k.other), 0);
    EXPECT_EQ(h.calls(), k.calls);
    if (!k.calls.empty() && L::is_dos) {
      EXPECT_EQ(h.t.calls()[0].eax, 0u);
      h.expect_registers_kept(before, kept::eax);
    } else {
      if (k.handler.address == L::music_on_handler.address) {
        EXPECT_EQ(h.t.calls()[0].arguments[0], 0u);
      }
      h.expect_registers_kept(before);
    }
  }
}

TEST(SoundHandlersWinTest, MusicOnResumesPausedMusicAndOtherwiseStartsItFromTheBeginning) {
  for (const u32 paused : {0u, 1u}) {
    SoundMenu<Win> h;
    h.put(Win::music_paused_flag, paused);
    const CpuState before = h.run_poisoned(Win::music_on_handler);
    if (paused != 0) {
      EXPECT_EQ(h.calls(), std::vector<u32>{Win::resume_music.address});
    } else {
      EXPECT_EQ(h.calls(), std::vector<u32>{Win::play_selected_music_win.address});
      EXPECT_EQ(h.t.calls()[0].arguments[0], 0u);
    }
    h.expect_registers_kept(before);
  }
}

TEST(SoundHandlersDosTest, EveryElementIgnoresClicksWithoutItsDriver) {
  struct Case {
    recomp::Routine handler;
    bool music;  // needs the MIDI driver, otherwise the digital driver
  };
  const Case cases[] = {
      {Dos::music_on_handler, true},           {Dos::music_off_handler, true},
      {Dos::music_volume_down_handler, true},  {Dos::music_volume_up_handler, true},
      {Dos::music_volume_slider_handler, true}, {Dos::effects_on_handler, false},
      {Dos::effects_off_handler, false},       {Dos::effects_volume_down_handler, false},
      {Dos::effects_volume_up_handler, false}, {Dos::effects_volume_slider_handler, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address);
    SoundMenu<Dos> h;
    // Only the other driver is there.
    h.put(Dos::midi_music_available, k.music ? 0 : 1);
    h.put(Dos::digital_sound_available, k.music ? 1 : 0);
    // State bytes that every handler would change.
    const u32 first = Dos::music_on_button.address, last = Dos::cue_volume_step.address;
    for (u32 a = first; a <= last; ++a) h.set_byte(a, 7);
    h.put(Dos::mouse_x, 150);
    h.put(Dos::pointer_hold_flag, 1);
    const CpuState before = h.run_poisoned(k.handler);
    for (u32 a = first; a <= last; ++a) EXPECT_EQ(h.byte(a), 7) << std::hex << a;
    EXPECT_EQ(h.get(Dos::pointer_hold_flag), 1);
    EXPECT_TRUE(h.calls().empty());
    h.expect_registers_kept(before);
  }
}

TYPED_TEST(SoundHandlersTest, ArrowsStartTheirPressAndMoveTheStepWithinItsRange) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  struct Case {
    bool effects, up;
    u16 step, step_after;
    u8 cue_countdown, cue_step;              // before
    u8 cue_countdown_after, cue_step_after;  // after
  };
  const Case cases[] = {
      {false, false, 5, 4, 0, 0, 0, 0},
      {false, false, 0, 0, 0, 0, 0, 0},
      {false, true, 14, 15, 0, 0, 0, 0},
      {false, true, 15, 15, 0, 0, 0, 0},
      // A new effects step asks for the cue...
      {true, false, 5, 4, 0, 9, 8, 4},
      {true, true, 14, 15, 0, 9, 8, 15},
      // ... but not for the step last cued, nor while a cue is pending.
      {true, true, 3, 4, 0, 4, 0, 4},
      {true, false, 5, 4, 3, 9, 3, 9},
      // At the ends nothing moves and no cue is asked for.
      {true, false, 0, 0, 0, 9, 0, 9},
      {true, true, 15, 15, 0, 9, 0, 9},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.effects ? "effects" : "music") << (k.up ? " up" : " down") << " from "
                                      << k.step);
    H h;
    const recomp::Routine handler =
        k.effects ? (k.up ? L::effects_volume_up_handler : L::effects_volume_down_handler)
                  : (k.up ? L::music_volume_up_handler : L::music_volume_down_handler);
    const auto countdown = k.effects ? (k.up ? L::effects_up_countdown : L::effects_down_countdown)
                                     : (k.up ? L::music_up_countdown : L::music_down_countdown);
    const auto step = k.effects ? L::effects_volume_step : L::music_volume_step;
    h.put(step, k.step);
    h.put(L::cue_sound_countdown, k.cue_countdown);
    h.put(L::cue_volume_step, k.cue_step);
    h.put(L::pointer_hold_flag, 1);
    const CpuState before = h.run_poisoned(handler);
    EXPECT_EQ(h.get(countdown), 10);
    EXPECT_EQ(h.get(step), k.step_after);
    EXPECT_EQ(h.get(L::cue_sound_countdown), k.cue_countdown_after);
    EXPECT_EQ(h.get(L::cue_volume_step), k.cue_step_after);
    // One step per click: the press latch stays set.
    EXPECT_EQ(h.get(L::pointer_hold_flag), 1);
    EXPECT_TRUE(h.calls().empty());
    if (k.effects) {
      EXPECT_EQ(recomp::ax(h.t.c), k.step_after);
      h.expect_registers_kept(before, kept::eax);
    } else {
      h.expect_registers_kept(before);
    }
  }
}

TYPED_TEST(SoundHandlersTest, SlidersTakeTheKnobUnderThePointerWithNoLimitOnTheRight) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  struct Case {
    u16 mouse_x;
    u32 origin;
    u16 step;
  };
  const Case cases[] = {
      {119, 0, 0},   {121, 0, 0},   {122, 0, 1},    {164, 0, 15}, {166, 0, 15},
      // Right of the slider the division goes on: the hot-spot rectangle,
      // not the handler, keeps the knob on the slider.
      {167, 0, 16},  {300, 0, 60},  {639, 0, 173},
      // Left of it: the difference wraps; held at 0.
      {118, 0, 0},   {0, 0, 0},
      // At 640 x 480 the menu stands 160 pixels further right.
      {279, 160, 0}, {282, 160, 1}, {326, 160, 15}, {400, 160, 40}, {278, 160, 0}, {100, 160, 0},
  };
  for (const bool effects : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << (effects ? "effects" : "music") << " at x " << k.mouse_x << ", origin "
                                        << k.origin);
      H h;
      const auto step = effects ? L::effects_volume_step : L::music_volume_step;
      h.put(step, 7);
      h.put(L::cue_sound_countdown, 1);  // no cue request here
      h.put(L::mouse_x, k.mouse_x);
      h.put(L::menu_origin_x, k.origin);
      h.put(L::pointer_hold_flag, 1);
      const CpuState before = h.run_poisoned(effects ? L::effects_volume_slider_handler : L::music_volume_slider_handler);
      EXPECT_EQ(h.get(step), k.step);
      EXPECT_EQ(h.get(L::pointer_hold_flag), 0);
      EXPECT_EQ(recomp::ax(h.t.c), k.step);
      // The upper half of EAX is the caller's, less the borrow of the origin.
      const u32 difference = ((before.eax & 0xFFFF0000u) | static_cast<u16>(k.mouse_x - 119)) - k.origin;
      EXPECT_EQ(h.t.c.eax >> 16, difference >> 16);
      EXPECT_EQ(h.t.c.ebx, 3u);
      EXPECT_TRUE(h.calls().empty());
      h.expect_registers_kept(before, kept::eax | kept::ebx);
    }
  }
}

TYPED_TEST(SoundHandlersTest, TheEffectsSliderAsksForACueOnlyForAChangedStepWithNoCuePending) {
  using L = TypeParam;
  using H = SoundMenu<L>;
  struct Case {
    u16 step;
    u16 mouse_x;
    u8 cue_countdown, countdown_after;
  };
  const Case cases[] = {
      {4, 119 + 3 * 4, 0, 0},  // same step: no cue
      {4, 119 + 3 * 5, 0, 8},  // a new step
      {4, 119 + 3 * 5, 3, 3},  // a cue pending
      {0, 50, 0, 0},           // held at 0, as before
      {2, 50, 0, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "step " << k.step << " at x " << k.mouse_x);
    H h;
    h.put(L::effects_volume_step, k.step);
    h.put(L::cue_sound_countdown, k.cue_countdown);
    h.put(L::cue_volume_step, 99);
    h.put(L::mouse_x, k.mouse_x);
    h.put(L::menu_origin_x, 0);
    h.run(L::effects_volume_slider_handler);
    EXPECT_EQ(h.get(L::cue_sound_countdown), k.countdown_after);
    // The step before the call stands as the one last cued.
    EXPECT_EQ(h.get(L::cue_volume_step), k.step);
  }
  // A drag: one cue at the first move; the next only after it has played.
  H h;
  h.put(L::effects_on_button, 1);
  h.put(L::effects_volume_step, 0);
  h.put(L::menu_origin_x, 0);
  int cues = 0;
  for (int frame = 0; frame < 12; ++frame) {
    h.put(L::mouse_x, static_cast<u16>(122 + frame));  // a step every third frame
    h.run(L::effects_volume_slider_handler);
    h.t.forget_calls();
    h.run(L::apply_volume_steps);
    cues += static_cast<int>(h.calls_of(H::play_effect).size());
    if (frame == 0) {
      EXPECT_EQ(h.get(L::cue_sound_countdown), 7);
    }
  }
  EXPECT_EQ(cues, 1);
  EXPECT_EQ(h.get(L::cue_sound_countdown), 8 - 3);  // asked again at frame 9
}

}  // namespace
}  // namespace kolv::testing
