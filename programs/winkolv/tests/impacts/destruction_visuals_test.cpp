// What an object destroyed by a hit leaves: the explosion sound and its
// conditions, the debris and the wreck of its kind, the orders step with the
// impact flags and the puff, and the kind visuals, over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "effect_spawns.h"

namespace kolv {
namespace {

using testing::kept_registers::none;
using testing::Spawn;

// Runs the destruction and impact-target routines of each release for one placed object and checks
// the sounds, effect spawns and flags they produce. The stubs record the state in force during
// each call, because the routines change the shared effect parameters and flags between calls.
// Each run starts with the object in EBP and poisoned registers, and ends with a comparison of the
// registers. Expected spawns are compared as ordered lists, so a changed order fails as well as a
// changed value. The releases differ in image numbers and in how the sound routine receives its
// argument, which small helpers hide from the tests.
constexpr u32 puff_records = 0x00310000;  // where the puff stub "makes" its records
constexpr u8 channel = 3;

template <class L>
class DestructionVisuals : public testing::ReleaseHarness<L> {
 protected:
  bool on_screen = true;
  bool puff_made = true;
  // Runs do not reset this count, so each puff gets a fresh record, 64 bytes after the last. Tests
  // that need a record's address must work it out from here.
  u32 puffs_made = 0;
  std::vector<Spawn> spawns;
  std::vector<u32> flags_in_step;  // outside << 8 | impact flag, at each orders step
  const u32 object = this->record(40);

  void SetUp() override {
    // CF set means off screen, hence the negation.
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    // Only the low byte is the channel. The rest is filled so that code using the whole of EAX
    // gives a wrong channel.
    const auto sound = [](CpuState& c) { c.eax = 0x77777700u | channel; };
    if constexpr (L::is_dos)
      this->stub(L::play_sound_effect_dos, {.body = sound, .kept = testing::kept_registers::callee_saved});
    else
      this->stub(L::play_sound_effect_win, {.body = sound, .kept = none});
    this->stub(L::set_channel_sound_level);
    this->stub(L::step_object_orders_saving_registers, {.body = [this](CpuState& c) {
                 flags_in_step.push_back(recomp::get(c, L::pointer_orders_flag) << 8 |
                                         recomp::get(c, L::state_order_step_flag));
               }});
    testing::log_spawns<L>(*this, spawns, {L::spawn_small_pieces}, [this](CpuState& c) {
      // The spawner leaves EBP at the record it made, or at the object.
      c.ebp = puff_made ? puff_records + 64 * puffs_made++ : object;
    });
    testing::log_spawns<L>(*this, spawns, {L::spawn_effects_forced, L::spawn_exploding_debris});
    this->put(L::sound_effects_on, 1);
    this->place_object(40, 1, 100, 50);
    this->set_byte(object + ObjectRecord::flags98, 0x0D);  // variant 1
  }
  static constexpr recomp::Routine sound_routine() {
    return L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  }
  std::vector<u32> sounds() {
    std::vector<u32> out;
    // The DOS release passes the sound number in EAX, the Windows one as the first stack argument.
    for (const auto& k : this->calls_of(sound_routine())) out.push_back(L::is_dos ? k.eax : k.arguments[0]);
    return out;
  }
  void set_kind(u8 kind, u8 mode) {
    this->set_byte(object + ObjectRecord::kind, kind);
    this->set_byte(object + ObjectRecord::mode, mode);
  }
  // Runs `r` for the object; expects every register kept but `except`.
  void run_for_object(recomp::Routine r, unsigned except = 0) {
    spawns.clear();
    flags_in_step.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    // EBP is set before the snapshot, so the routine must also hand the object pointer back,
    // although the spawner stubs clobber it.
    this->t.c.ebp = object;
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before, except);
  }
  static constexpr u16 img(u16 dos, u16 win) { return L::is_dos ? dos : win; }
  Spawn debris(u32 count) const {
    // The effect point is the object's position less 152 and 84, kept as a 16-bit word: 100 - 152
    // = -52 is stored as 65484.
    return {L::spawn_effects_forced.address, count, u16(100 - 152), u16(50 - 84), img(557, 558), 0, 12, 1, 5};
  }
  Spawn exploding(u16 image, u8 last_frame, u32 count = 1) const {
    return {L::spawn_exploding_debris.address, count, u16(100 - 152), u16(50 - 84), image, 1, 12, 1, last_frame};
  }
  Spawn puff() const {
    return {L::spawn_small_pieces.address, 1, u16(100 - 152), u16(50 - 84), img(1903, 1914), 0, 12, 1, 7};
  }
};
TYPED_TEST_SUITE(DestructionVisuals, testing::Releases);

TYPED_TEST(DestructionVisuals, ExplosionSoundOncePerFrameOnScreen) {
  using L = TypeParam;
  struct Case {
    bool on_screen;
    u8 played, suppressed, sound_on;
    bool requested, level_set;
    u8 channel_after, played_after;
  };
  // Off screen, already played and suppressed all leave channel and played flag alone. Sound
  // switched off is different: nothing is requested, yet channel 255 is stored, its level is set
  // and the played flag goes up, so the sound's turn is still used.
  const Case cases[] = {
      {true, 0, 0, 1, true, true, channel, 1},   {false, 0, 0, 1, false, false, 99, 0},
      {true, 1, 0, 1, false, false, 99, 1},      {true, 0, 1, 1, false, false, 99, 0},
      {true, 0, 0, 0, false, true, 255, 1},
  };
  this->set_kind(34, 1);
  for (const Case& k : cases) {
    this->on_screen = k.on_screen;
    this->put(L::combat_sound_played, k.played);
    this->put(L::suppress_destruction_sound, k.suppressed);
    this->put(L::sound_effects_on, k.sound_on);
    // 99 is a marker: finding it afterwards shows that the routine did not store a channel.
    this->put(L::last_sound_channel, 99);
    this->run_for_object(L::spawn_destruction_effects);
    EXPECT_EQ(this->sounds(), k.requested ? std::vector<u32>{6} : std::vector<u32>{});
    const auto levels = this->calls_of(L::set_channel_sound_level);
    ASSERT_EQ(levels.size(), k.level_set ? 1u : 0u);
    if (k.level_set) {
      EXPECT_EQ(levels[0].eax & 0xFF, k.channel_after);
    }
    EXPECT_EQ(this->get(L::last_sound_channel), k.channel_after);
    EXPECT_EQ(this->get(L::combat_sound_played), k.played_after);
    const auto screen = this->calls_of(L::is_on_screen);
    // The screen test is made once in every case, even where the sound is already ruled out.
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(screen[0].ebx & 0xFFFF, 50u);
    EXPECT_EQ(this->spawns.size(), 1u) << "the debris whatever the sound";
  }
}

TYPED_TEST(DestructionVisuals, DebrisByDetailAndWreckByKind) {
  using L = TypeParam;
  struct Case {
    u8 kind, detail;
    u32 debris;
    u16 wreck;  // 0: none
  };
  // The debris count doubles with the detail level, 2, 4, 8, 16, and levels above 3 count as 3, so
  // 200 still gives 16.
  const Case cases[] = {
      {34, 0, 2, 0},
      {38, 3, 16, TestFixture::img(1558, 1569)},
      {6, 1, 4, TestFixture::img(1558, 1569)},
      {30, 2, 8, TestFixture::img(5739, 5758)},
      {32, 200, 16, TestFixture::img(5679, 5698)},
      {24, 0, 2, TestFixture::img(1869, 1880)},
      {25, 0, 2, TestFixture::img(5337, 5356)},
      {36, 0, 2, TestFixture::img(5818, 5837)},
      {22, 0, 2, 0},
      {5, 0, 2, 0},
      {0, 0, 2, 0},
  };
  // Being off screen silences the sound but must not hold back debris or wreck.
  this->on_screen = false;
  for (const Case& k : cases) {
    this->set_kind(k.kind, 1);
    this->put(L::effects_detail_level, k.detail);
    this->run_for_object(L::spawn_destruction_effects);
    std::vector<Spawn> expected{this->debris(k.debris)};
    if (k.wreck != 0) expected.push_back(this->exploding(k.wreck, 7));
    EXPECT_EQ(this->spawns, expected) << int{k.kind};
    EXPECT_EQ(this->get(L::destroyed_object_kind), k.kind);
  }
}

TYPED_TEST(DestructionVisuals, PuffAndOrdersStepOnly) {
  using L = TypeParam;
  struct Case {
    u8 mode, shot_impact;
  };
  // Either a mode other than 1 or an active shot impact is enough to skip the kind visuals; the
  // third case has mode 1 and is stopped by the flag alone.
  for (const Case k : {Case{2, 0}, Case{3, 0}, Case{1, 1}}) {
    this->set_kind(6, k.mode);
    this->put(L::impact_marking_active, k.shot_impact);
    this->put(L::effects_off, 5);
    this->run_for_object(L::mark_impact_target);
    // 0x101 means that both flags were 1 during the step. They are back at 0 afterwards, so later
    // order steps do not run as impacts.
    EXPECT_EQ(this->flags_in_step, (std::vector<u32>{0x101}));
    EXPECT_EQ(this->get(L::pointer_orders_flag), 0);
    EXPECT_EQ(this->get(L::state_order_step_flag), 0);
    EXPECT_EQ(this->spawns, (std::vector<Spawn>{this->puff()}));
    // The count has already moved past the last puff, hence the 64 taken off.
    EXPECT_EQ(this->get(L::found_record), this->puffs_made * 64 + puff_records - 64);
    EXPECT_TRUE(this->sounds().empty());
    EXPECT_EQ(this->get(L::effects_off), 5) << "left alone";
    EXPECT_EQ(this->byte(this->get(L::found_record) + 12), 0);
  }
}

TYPED_TEST(DestructionVisuals, KindVisualsOfModeOneObjects) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u32 steps;
    std::vector<Spawn> after_puff;
    bool sound;
  };
  // Kind 38 gets the puff alone here, although spawn_destruction_effects gives it a wreck. The
  // kinds with visuals of their own also ask for the explosion sound.
  const Case cases[] = {
      {38, 1, {}, false},
      {5, 2, {this->puff()}, false},  // no visuals of its own: a second step and puff
      {34, 1, {this->exploding(this->img(5697, 5716), 3, 4), this->exploding(this->img(5687, 5706), 0)}, true},
      {6, 1,
       {this->exploding(this->img(1558, 1569), 7), this->exploding(this->img(512, 513), 0), this->exploding(this->img(521, 522), 7),
        this->exploding(this->img(533, 534), 7)},
       true},
      {24, 1, {this->exploding(this->img(1869, 1880), 7), this->exploding(this->img(1845, 1856), 0)}, true},
  };
  for (const Case& k : cases) {
    this->set_kind(k.kind, 1);
    this->put(L::impact_marking_active, 0);
    this->put(L::effects_off, 1);
    this->put(L::combat_sound_played, 0);
    const u32 first_puff = puff_records + 64 * this->puffs_made;
    // Clearing the byte first proves that the 244, which is -12 as a signed byte, was written in
    // this run.
    this->set_byte(first_puff + 12, 0);
    this->run_for_object(L::mark_impact_target, testing::kept_registers::eax);
    std::vector<Spawn> expected{this->puff()};
    expected.insert(expected.end(), k.after_puff.begin(), k.after_puff.end());
    EXPECT_EQ(this->spawns, expected) << int{k.kind};
    EXPECT_EQ(this->flags_in_step.size(), k.steps);
    EXPECT_EQ(this->byte(first_puff + 12), 244) << "the first puff rises";
    EXPECT_EQ(this->get(L::effects_off), 0);
    EXPECT_EQ(this->sounds(), k.sound ? std::vector<u32>{6} : std::vector<u32>{});
    EXPECT_EQ(this->get(L::combat_sound_played), k.sound ? 1 : 0);
    if (k.steps == 1) {
      // With a second step this is not checked, since another puff has been made by then.
      EXPECT_EQ(this->t.c.eax, first_puff) << "EAX: the puff";
    }
  }
}

TYPED_TEST(DestructionVisuals, NoPuffMadeLeavesTheObjectAlone) {
  using L = TypeParam;
  this->set_kind(38, 1);
  this->puff_made = false;
  // Without a puff the spawner leaves EBP at the object. The routine must notice this before
  // writing the rise, or it would overwrite byte 12 of the object itself.
  this->set_byte(this->object + 12, 0x5C);
  this->run_for_object(L::mark_impact_target, testing::kept_registers::eax);
  EXPECT_EQ(this->get(L::found_record), this->object);
  EXPECT_EQ(this->byte(this->object + 12), 0x5C);
  EXPECT_EQ(this->get(L::effects_off), 0);
}

TYPED_TEST(DestructionVisuals, TheStateHandlersStepLeavesTheOutsideFlag) {
  using L = TypeParam;
  // A value other than 0 or 1 shows that this entry neither sets nor clears the outside flag: the
  // step sees 0x701, and 7 is still there afterwards.
  this->put(L::pointer_orders_flag, 7);
  this->run_for_object(L::impact_step_and_puff_in_state);
  EXPECT_EQ(this->flags_in_step, (std::vector<u32>{0x701}));
  EXPECT_EQ(this->get(L::pointer_orders_flag), 7);
  EXPECT_EQ(this->get(L::state_order_step_flag), 0);
  EXPECT_EQ(this->spawns, (std::vector<Spawn>{this->puff()}));
  EXPECT_EQ(this->get(L::found_record), puff_records);
}

TYPED_TEST(DestructionVisuals, KindVisualsWithoutTheSoundOffScreenOrAfterAnother) {
  using L = TypeParam;
  // Each pass has a single reason for silence: first the object is off screen, then a sound has
  // already been played. Both effects appear either way.
  for (const bool visible : {false, true}) {
    this->on_screen = visible;
    this->put(L::combat_sound_played, visible ? 1 : 0);
    this->set_kind(32, 1);
    this->run_for_object(L::destruction_visuals_kind_32);
    EXPECT_TRUE(this->sounds().empty());
    EXPECT_EQ(this->get(L::combat_sound_played), visible ? 1 : 0);
    EXPECT_EQ(this->spawns, (std::vector<Spawn>{this->exploding(TestFixture::img(5679, 5698), 7),
                                                this->exploding(TestFixture::img(5688, 5707), 0)}));
  }
}

TYPED_TEST(DestructionVisuals, SmallPuffAtAPoint) {
  using L = TypeParam;
  this->t.poison_registers();
  // The point is 10,20 in the low halves; the filled upper halves must be ignored and preserved.
  this->t.c.eax = 0x1111000Au;
  this->t.c.ebx = 0x22220014u;
  this->t.c.ebp = this->object;
  const CpuState before = this->t.c;
  this->run(L::spawn_small_puff_at_point);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->spawns,
            (std::vector<Spawn>{{L::spawn_exploding_debris.address, 1, u16(10 - 152), u16(20 - 84), 58, 1, 12, 1, 7}}));
  EXPECT_TRUE(this->calls_of(L::is_on_screen).empty());
}

}  // namespace
}  // namespace kolv
