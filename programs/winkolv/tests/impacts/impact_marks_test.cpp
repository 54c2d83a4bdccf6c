// The impact sound cycle and the impact-mark table, over both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"
#include "impacts/impact_marks.h"

namespace kolv {
namespace {

// Drives the impact sound routine and the impact-mark table routines of each release and checks
// the registers, flags and memory they leave. The on-screen check and the sound layer are stubbed,
// so a test sets visibility through a fixture field and reads back which sound numbers were
// requested. The table tests write slots directly, run the search or the reset, and watch the slot
// just past the end.
template <class L>
class ImpactMarks : public testing::ReleaseHarness<L> {
 protected:
  // The stub reads this at call time, so a test may flip it between two plays. Carry set means off
  // screen.
  bool on_screen = true;
  void SetUp() override {
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    const auto sound = [](CpuState& c) { c.eax = 3; };
    // The DOS sound layer keeps all but EAX, ECX and EDX, which the routine saves.
    if constexpr (L::is_dos)
      this->stub(L::play_sound_effect_dos, {.body = sound, .kept = testing::kept_registers::callee_saved});
    else
      this->stub(L::play_sound_effect_win, {.body = sound, .kept = testing::kept_registers::none});
    // Sounds 40 to 47 make the number give away the index: index 5 plays 45.
    for (u32 i = 0; i < 8; ++i) this->set_byte(L::impact_sounds + i, 40 + i);
    this->put(L::sound_effects_on, 1);
  }
  static constexpr recomp::Routine sound_routine() {
    return L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  }
  void play() {
    this->t.poison_registers();
    this->t.c.eax = 0x11110000 | 500;
    this->t.c.ebx = 0x22220000 | 600;
    // Taken after the inputs are loaded, so the marked upper halves of EAX and EBX must survive as
    // well.
    const CpuState before = this->t.c;
    this->run(L::play_impact_sound_if_visible);
    this->expect_registers_kept(before);
  }
  std::vector<u32> sounds_played() {
    std::vector<u32> out;
    // The DOS layer takes the sound number in EAX, the Windows one as its first argument.
    for (const auto& k : this->calls_of(sound_routine())) out.push_back(L::is_dos ? k.eax : k.arguments[0]);
    return out;
  }
  static constexpr u32 slot(u32 i) { return L::impact_mark_table + i * IMPACT_MARK_SLOT_SIZE; }
};
TYPED_TEST_SUITE(ImpactMarks, testing::Releases);

TYPED_TEST(ImpactMarks, NineVisibleSoundsWrapTheCycle) {
  using L = TypeParam;
  // Starting at 5, nine sounds wrap after index 7 and end at (5 + 9) mod 8 = 6.
  this->put(L::impact_sound_index, 5);
  for (int i = 0; i < 9; ++i) this->play();
  EXPECT_EQ(this->sounds_played(), (std::vector<u32>{45, 46, 47, 40, 41, 42, 43, 44, 45}));
  EXPECT_EQ(this->get(L::impact_sound_index), 6);
  const auto checks = this->calls_of(L::is_on_screen);
  ASSERT_FALSE(checks.empty());
  EXPECT_EQ(checks[0].eax & 0xFFFF, 500u);
  EXPECT_EQ(checks[0].ebx & 0xFFFF, 600u);
}

TYPED_TEST(ImpactMarks, NoSoundOffScreenOrWithSoundsOff) {
  using L = TypeParam;
  this->put(L::impact_sound_index, 2);
  this->on_screen = false;
  this->play();
  this->on_screen = true;
  this->put(L::sound_effects_on, 0);
  this->play();
  EXPECT_TRUE(this->sounds_played().empty());
  // A silent impact must not advance the cycle.
  EXPECT_EQ(this->get(L::impact_sound_index), 2);
}

TYPED_TEST(ImpactMarks, FreeSlotIsTheLowest) {
  using L = TypeParam;
  struct Case {
    std::vector<u32> free_slots;
    bool full;
    u32 index;  // of the slot found (50 = past the table)
  };
  const Case cases[] = {{{3, 7}, false, 3}, {{49}, false, 49}, {{}, true, 50}, {{0}, false, 0}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < IMPACT_MARK_SLOTS; ++i) this->set_word(this->slot(i), 100);
    for (const u32 i : k.free_slots) this->set_word(this->slot(i), free_impact_mark);
    // A search running one slot too far would stop here and miss the full case, which needs carry
    // set and ECX 0.
    this->set_word(this->slot(50), free_impact_mark);  // past the table
    this->run(L::find_free_impact_mark);
    EXPECT_EQ(this->t.c.cf != 0, k.full);
    EXPECT_EQ(this->t.c.edi, this->slot(k.index));
    EXPECT_EQ(this->t.c.ecx, IMPACT_MARK_SLOTS - k.index);
  }
}

TYPED_TEST(ImpactMarks, ResetFreesEverySlot) {
  using L = TypeParam;
  // The bound is inclusive on purpose: slot 50 gets a pattern that the reset must leave alone.
  for (u32 i = 0; i <= IMPACT_MARK_SLOTS; ++i) {
    this->set_word(this->slot(i), 7);
    this->set_word(this->slot(i) + 2, 8);
  }
  this->t.c.eax = 0xABCD1234;
  this->run(L::reset_impact_marks);
  for (u32 i = 0; i < IMPACT_MARK_SLOTS; ++i) {
    EXPECT_EQ(this->word(this->slot(i)), free_impact_mark);
    EXPECT_EQ(this->word(this->slot(i) + 2), 8) << "only the first word";
  }
  EXPECT_EQ(this->word(this->slot(50)), 7);
  // Only AX is overwritten; the upper half 0xABCD stays.
  EXPECT_EQ(this->t.c.eax, 0xABCDFFFFu);
  EXPECT_EQ(this->t.c.ebp, this->slot(50));
  EXPECT_EQ(this->t.c.ecx, 0u);
  this->run(L::find_free_impact_mark);
  EXPECT_EQ(this->t.c.edi, this->slot(0));
}

}  // namespace
}  // namespace kolv
