#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/behaviour.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
namespace B = BehaviourFields;

constexpr u16 id = 5;
constexpr u8 channel = 6;

// An attacker at (0x300, 0x400) aiming at (0x500, 0x600) with attack value
// 9; every callee outside the sequences is a recording stub.
template <class L>
class AttackSequence : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  const u32 object = this->record(id);
  AttackSequence() {
    this->place_object(id, 1, 0x300, 0x400);
    this->set_word(object + B::attack_point_x, 0x500);
    this->set_word(object + B::attack_point_y, 0x600);
    this->set_byte(object + B::attack_value, 9);
    this->set_byte(object + B::attack_parameter, 30);
    this->put(L::sound_effects_on, u8{1});
    for (const recomp::Routine r :
         {L::reset_object_state, L::start_new_action, L::launch_effect_from_table,
          L::attack_target_object, L::fire_at_target_reference, L::launch_shot_with_second_sound})
      this->stub(r, keeping(kept::none));
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = channel; }));
    } else {
      this->stub(L::play_sound_effect_win, keeping(kept::none, [](CpuState& c) { c.eax = channel; }));
      this->stub(L::scale_object_value_by_setting, keeping(kept::all));
    }
    this->stub(L::set_channel_sound_level, keeping(kept::all));
    on_screen(true);
    // The scatter moves the aim point by (+3, -3), keeping EAX and EBX.
    this->stub(L::choose_random_object_variant,
               keeping(kept::all & ~(kept::esi | kept::edi), [](CpuState& c) {
                 recomp::set_cx(c, recomp::cx(c) + 3);
                 recomp::set_dx(c, recomp::dx(c) - 3);
                 c.esi = c.edi = 0;
               }));
  }
  void on_screen(bool on) { this->stub_carry(L::is_on_screen, !on); }
  std::vector<u32> sounds() {
    std::vector<u32> out;
    if constexpr (L::is_dos) {
      for (const auto& call : this->calls_of(L::play_sound_effect_dos)) out.push_back(call.eax);
    } else {
      for (const auto& call : this->calls_of(L::play_sound_effect_win)) out.push_back(call.arguments[0]);
    }
    return out;
  }
  void tick(recomp::Routine r) {
    this->t.c.ebp = object;
    this->run(r);
  }
  size_t scaled() {
    if constexpr (L::is_dos) return 0;
    return this->calls_of(L::scale_object_value_by_setting).size();
  }
};

TYPED_TEST_SUITE(AttackSequence, Releases);

// The four-frame attack: a frame every three ticks, the shot at frame 4
// when the fire delay has run out (else frame 4 comes again), the end at
// frame 5. The fire routine follows the mode.
TYPED_TEST(AttackSequence, TheFourFrameAttackFiresAtFrameFour) {
  using L = TypeParam;
  struct Case {
    u8 ticks, frame, delay, mode;
    u8 ticks_after, frame_after, delay_after;
    recomp::Routine fired;  // or reset_object_state, or nothing (address 0)
  };
  const Case cases[] = {
      {2, 3, 0, 0, 1, 3, 0, {}},
      {1, 2, 0, 0, 3, 3, 0, {}},
      {1, 3, 0, 0, 3, 4, 70, L::fire_effect_at_target},
      {1, 3, 0, 15, 3, 4, 70, L::fire_attack_at_target},
      {1, 3, 0, 16, 3, 4, 70, L::fire_marked_effect_at_target},
      {1, 3, 5, 0, 3, 3, 5, {}},
      {1, 4, 0, 0, 3, 5, 0, L::reset_object_state},
      {1, 200, 0, 0, 3, 201, 0, L::reset_object_state},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.ticks) << " " << int(k.frame) << " " << int(k.delay) << " "
                                      << int(k.mode));
    AttackSequence<L> f;
    for (const recomp::Routine r : {L::fire_effect_at_target, L::fire_attack_at_target, L::fire_marked_effect_at_target})
      f.stub(r, keeping(kept::none));
    f.set_byte(f.object + ObjectRecord::step_counter, k.ticks);
    f.set_byte(f.object + ObjectRecord::frame_counter, k.frame);
    f.set_byte(f.object + B::fire_delay, k.delay);
    f.set_byte(f.object + ObjectRecord::mode, k.mode);
    f.tick(L::step_attack_frames);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::step_counter), k.ticks_after);
    EXPECT_EQ(f.byte(f.object + ObjectRecord::frame_counter), k.frame_after);
    EXPECT_EQ(f.byte(f.object + B::fire_delay), k.delay_after);
    const std::vector<u32> expected = k.fired.address ? std::vector<u32>{k.fired.address} : std::vector<u32>{};
    std::vector<u32> seen;
    for (const u32 a : f.calls())
      if (a != L::scale_object_value_by_setting.address) seen.push_back(a);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(f.scaled(), k.delay_after == 70 ? (L::is_dos ? 0u : 1u) : 0u);
  }
}

// The three-frame strike fires at frame 3 without waiting, with twice the
// fire delay in 8 bits and unscaled, at the attack point and no target.
TYPED_TEST(AttackSequence, TheStrikeFiresAtFrameThree) {
  using L = TypeParam;
  struct Case {
    u8 frame, parameter;
    u8 delay_after;
    bool fires, ends;
  };
  const Case cases[] = {
      {2, 50, 100, true, false}, {2, 0, 200, true, false}, {2, 101, 254, true, false},
      {1, 50, 7, false, false}, {3, 50, 7, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.frame) << " " << int(k.parameter));
    AttackSequence<L> f;
    f.set_byte(f.object + ObjectRecord::step_counter, 1);
    f.set_byte(f.object + ObjectRecord::frame_counter, k.frame);
    f.set_byte(f.object + B::fire_delay, 7);
    f.set_byte(f.object + B::attack_parameter, k.parameter);
    f.tick(L::step_strike_frames);
    EXPECT_EQ(f.byte(f.object + B::fire_delay), k.delay_after);
    ASSERT_EQ(f.calls_of(L::fire_at_target_reference).size(), k.fires ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::reset_object_state).size(), k.ends ? 1u : 0u);
    EXPECT_EQ(f.scaled(), 0u);
    if (!k.fires) continue;
    EXPECT_EQ(f.calls_of(L::fire_at_target_reference)[0].ebp, f.object);
    EXPECT_EQ(f.word(f.object + B::facing_words), 0x500);
    EXPECT_EQ(f.word(f.object + B::facing_words + 2), 0x600);
    EXPECT_EQ(f.word(f.object + B::facing_words + 4), 0xFFFF);
  }
}

// The single-shot sequences: a frame when the step counter goes below 0;
// frame 1 (or a frame of 128 and above, negative) fires or waits, frame 2
// holds three ticks, frame 3 ends the attack with a new action.
TYPED_TEST(AttackSequence, TheSingleShotSequencesFireAtFrameOne) {
  using L = TypeParam;
  struct Case {
    u8 ticks, frame, delay;
    u8 ticks_after, frame_after, delay_after;
    bool fires, ends;
  };
  const Case cases[] = {
      {1, 0, 0, 0, 0, 0, false, false},   {0, 0, 0, 0, 1, 70, true, false},  {0, 0, 4, 0, 0, 4, false, false},
      {0, 1, 0, 2, 2, 0, false, false},   {0, 2, 0, 255, 3, 0, false, true}, {0, 130, 0, 0, 131, 70, true, false},
      {0, 126, 0, 255, 127, 0, false, true},
  };
  struct Sequence {
    recomp::Routine handler, fire;
    bool clears_target;
  };
  const Sequence sequences[] = {
      {L::step_muzzle_shot_frames, L::fire_shot_from_muzzle, false},
      {L::step_attack_shot_frames, L::fire_attack_at_target, true},
      {L::step_marked_shot_frames, L::fire_marked_effect_at_target, true},
  };
  for (const Sequence& s : sequences)
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << s.handler.address << std::dec << " " << int(k.ticks) << " "
                                        << int(k.frame) << " " << int(k.delay));
      AttackSequence<L> f;
      f.stub(s.fire, keeping(kept::none));
      f.set_byte(f.object + ObjectRecord::step_counter, k.ticks);
      f.set_byte(f.object + ObjectRecord::frame_counter, k.frame);
      f.set_byte(f.object + B::fire_delay, k.delay);
      f.set_word(f.object + B::facing_words + 4, 0x1234);
      f.tick(s.handler);
      EXPECT_EQ(f.byte(f.object + ObjectRecord::step_counter), k.ticks_after);
      EXPECT_EQ(f.byte(f.object + ObjectRecord::frame_counter), k.frame_after);
      EXPECT_EQ(f.byte(f.object + B::fire_delay), k.delay_after);
      EXPECT_EQ(f.calls_of(s.fire).size(), k.fires ? 1u : 0u);
      EXPECT_EQ(f.word(f.object + B::facing_words + 4), k.fires && s.clears_target ? 0xFFFF : 0x1234);
      if (k.ends) {
        EXPECT_EQ(f.calls(), (std::vector<u32>{L::start_new_action.address, L::reset_object_state.address}));
      }
    }
}

// Two attackers on screen in one frame: the first makes the sound (panned
// by its position), both launch from two pixels right of their position to
// the scattered aim point with their attack value.
TYPED_TEST(AttackSequence, OneAttackSoundAFrame) {
  using L = TypeParam;
  this->put(L::ambient_sound_flag, u8{0});
  this->t.c.ebx = 0xFFFF0000;
  this->tick(L::fire_effect_at_target);
  this->tick(L::fire_effect_at_target);
  EXPECT_EQ(this->sounds(), std::vector<u32>{27});
  EXPECT_EQ(this->get(L::ambient_sound_flag), 1);
  EXPECT_EQ(this->get(L::sound_channel_byte), channel);
  ASSERT_EQ(this->calls_of(L::set_channel_sound_level).size(), 1u);
  EXPECT_EQ(this->calls_of(L::set_channel_sound_level)[0].eax & 0xFF, channel);
  const auto launches = this->calls_of(L::launch_effect_from_table);
  ASSERT_EQ(launches.size(), 2u);
  for (const auto& l : launches) {
    EXPECT_EQ(l.eax & 0xFFFF, 0x302u);
    EXPECT_EQ(l.ebx, 0xFFFF0400u);
    EXPECT_EQ(l.ecx & 0xFFFF, 0x503u);
    EXPECT_EQ(l.edx & 0xFFFF, 0x5FDu);
    EXPECT_EQ(l.esi, 9u);
    EXPECT_EQ(l.ebp, this->object);
  }
  ASSERT_EQ(this->calls_of(L::choose_random_object_variant).size(), 2u);
  EXPECT_EQ(this->calls_of(L::choose_random_object_variant)[0].edi, 1u);
}

TYPED_TEST(AttackSequence, TheSoundNeedsTheScreenAndTheSwitch) {
  using L = TypeParam;
  // Sound effects off: the frame's sound is claimed and the pan asked for
  // no channel.
  this->put(L::sound_effects_on, u8{0});
  this->tick(L::fire_effect_at_target);
  EXPECT_TRUE(this->sounds().empty());
  EXPECT_EQ(this->get(L::ambient_sound_flag), 1);
  ASSERT_EQ(this->calls_of(L::set_channel_sound_level).size(), 1u);
  EXPECT_EQ(this->calls_of(L::set_channel_sound_level)[0].eax & 0xFF, 255u);
  // Off screen: no sound, the flag untouched, the shot launched.
  AttackSequence<L> f;
  f.on_screen(false);
  f.tick(L::fire_effect_at_target);
  f.tick(L::fire_attack_at_target);
  f.tick(L::fire_marked_effect_at_target);
  EXPECT_TRUE(f.sounds().empty());
  EXPECT_EQ(f.get(L::ambient_sound_flag), 0);
  EXPECT_EQ(f.calls_of(L::launch_effect_from_table).size(), 2u);
  EXPECT_EQ(f.calls_of(L::attack_target_object).size(), 1u);
}

// The attack on a target object: sound 27 unpanned, the aim point in the
// facing words, then the attack from the scattered point.
TYPED_TEST(AttackSequence, TheAttackAimsThroughTheFacingWords) {
  using L = TypeParam;
  this->tick(L::fire_attack_at_target);
  EXPECT_EQ(this->sounds(), std::vector<u32>{27});
  EXPECT_TRUE(this->calls_of(L::set_channel_sound_level).empty());
  EXPECT_EQ(this->word(this->object + B::facing_words), 0x500);
  EXPECT_EQ(this->word(this->object + B::facing_words + 2), 0x600);
  ASSERT_EQ(this->calls_of(L::attack_target_object).size(), 1u);
  const auto a = this->calls_of(L::attack_target_object)[0];
  EXPECT_EQ(a.eax & 0xFFFF, 0x302u);
  EXPECT_EQ(a.ecx & 0xFFFF, 0x503u);
  EXPECT_EQ(a.esi, 9u);
}

// The marked effect asks for its sound whatever the frame's flag, and sets
// the launch options around its launch only.
TYPED_TEST(AttackSequence, TheMarkedEffectAlwaysSounds) {
  using L = TypeParam;
  this->put(L::ambient_sound_flag, u8{1});
  this->put(L::launch_option_dword, 0x77u);
  u8 flags_during = 0;
  this->stub(L::launch_effect_from_table, keeping(kept::none, [this, &flags_during](CpuState&) {
               flags_during = this->get(L::launch_option_flag1) + 2 * this->get(L::launch_option_flag2);
               EXPECT_EQ(this->get(L::launch_option_dword), 0u);
             }));
  this->tick(L::fire_marked_effect_at_target);
  this->tick(L::fire_marked_effect_at_target);
  EXPECT_EQ(this->sounds(), (std::vector<u32>{43, 43}));
  EXPECT_EQ(this->get(L::ambient_sound_flag), 1);
  EXPECT_EQ(flags_during, 3);
  EXPECT_EQ(this->get(L::launch_option_flag1), 0);
  EXPECT_EQ(this->get(L::launch_option_flag2), 0);
  EXPECT_EQ(this->t.c.esi, 9u);
  EXPECT_EQ(this->t.c.ebp, this->object);
}

// The muzzle shot starts at the position moved by the facing's muzzle
// offset (16-bit sums) and sets the fire delay (8 bits).
TYPED_TEST(AttackSequence, TheMuzzleShotStartsAtTheMuzzle) {
  using L = TypeParam;
  this->set_byte(this->object + ObjectRecord::direction, 6);
  this->set_word(L::muzzle_offset_table + 24, 0xFFF0);
  this->set_word(L::muzzle_offset_table + 26, 12);
  this->set_byte(this->object + B::attack_parameter, 101);
  this->put(L::working_point_x, u16{5});
  this->tick(L::fire_shot_from_muzzle);
  ASSERT_EQ(this->calls_of(L::launch_shot_with_second_sound).size(), 1u);
  const auto l = this->calls_of(L::launch_shot_with_second_sound)[0];
  EXPECT_EQ(l.eax & 0xFFFF, 0x2F0u);
  EXPECT_EQ(l.ebx & 0xFFFF, 0x40Cu);
  EXPECT_EQ(l.ecx & 0xFFFF, 0x500u);
  EXPECT_EQ(l.edx & 0xFFFF, 0x600u);
  EXPECT_EQ(l.esi, 9u);
  EXPECT_EQ(this->get(L::working_point_x), 0);
  EXPECT_EQ(this->get(L::launch_kind), 29);
  EXPECT_EQ(this->get(L::attack_value_copy), 9);
  EXPECT_EQ(this->t.c.ebp, this->object);
  EXPECT_EQ(this->byte(this->object + B::fire_delay), 255);
  EXPECT_EQ(this->scaled(), L::is_dos ? 0u : 1u);
  EXPECT_TRUE(this->sounds().empty());
}

}  // namespace
}  // namespace kolv
