// The frame counters, the list rebuild trigger, the cycle counter and the
// ten-number deck, over both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Adds nothing to the harness; it exists to give these tests a suite of their own for each
// release.
template <class L>
class FrameCounters : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(FrameCounters, Releases);

TYPED_TEST(FrameCounters, EachCounterWrapsOnItsOwnCycle) {
  using L = TypeParam;
  // Most counters start on their last step so that one run shows the wrap; the phase of 32 starts
  // at 30 to show an ordinary step as well.
  this->put(L::anim_phase_8, 7);
  this->put(L::anim_phase_16, 15);
  this->put(L::anim_phase_32, 30);
  this->put(L::frame_parity, 0);
  this->put(L::anim_phase_4, 3);
  this->put(L::anim_countdown_23, 0);
  this->put(L::anim_phase_6, 5);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::advance_frame_counters);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::anim_phase_8), 0);
  EXPECT_EQ(this->get(L::anim_phase_16), 0u);
  EXPECT_EQ(this->get(L::anim_phase_32), 31u);
  // The parity flips between 0 and 0xFF. The phase of 4 looks at the flipped value, so it moves on
  // every second run.
  EXPECT_EQ(this->get(L::frame_parity), 0xFF);
  EXPECT_EQ(this->get(L::anim_phase_4), 0);  // stepped: the parity is now non-zero
  EXPECT_EQ(this->get(L::anim_countdown_23), 22);
  EXPECT_EQ(this->get(L::anim_phase_6), 0);
  this->run(L::advance_frame_counters);
  EXPECT_EQ(this->get(L::frame_parity), 0);
  EXPECT_EQ(this->get(L::anim_phase_4), 0);  // not stepped
  EXPECT_EQ(this->get(L::anim_countdown_23), 21);
  // The countdown's cycle has 23 steps; a value with bit 7 set after the
  // decrement also restarts it.
  for (int i = 0; i < 21; ++i) this->run(L::advance_frame_counters);
  EXPECT_EQ(this->get(L::anim_countdown_23), 0);
  this->run(L::advance_frame_counters);
  EXPECT_EQ(this->get(L::anim_countdown_23), 22);
  // 200 - 1 = 199 still has bit 7 set, so it restarts just as 0 does when it drops to 0xFF.
  this->put(L::anim_countdown_23, 200);
  this->run(L::advance_frame_counters);
  EXPECT_EQ(this->get(L::anim_countdown_23), 22);
}

TYPED_TEST(FrameCounters, TheTriggerFiresOnlyAtItsDeadlineTick) {
  using L = TypeParam;
  // Just the Windows release marks the lists through this routine; the DOS one writes the stale
  // bytes directly.
  if constexpr (!L::is_dos) this->stub(L::set_mode_flag_bytes);
  // Collects the five list bytes and then the separate terrain list flag, in that order, so one
  // comparison covers them all.
  const auto stale = [this] {
    std::vector<int> out;
    for (u32 i = 0; i < 5; ++i) out.push_back(this->byte(L::cycle_list_stale_bytes + i));
    out.push_back(this->get(L::marked_terrain_list_stale));
    return out;
  };
  this->put(L::current_tick, 1000);
  this->run(L::start_periodic_trigger);
  // The deadline is the current tick plus 170.
  EXPECT_EQ(this->t.c.eax, 1170u);
  EXPECT_EQ(this->get(L::list_rebuild_deadline), 1170u);
  this->put(L::current_tick, 1169);
  this->run(L::check_periodic_trigger);
  this->put(L::current_tick, 1171);  // passed without meeting it: missed
  this->run(L::check_periodic_trigger);
  EXPECT_EQ(this->get(L::list_rebuild_deadline), 1170u);
  EXPECT_EQ(stale(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  // The test is for equality, so going back to the missed tick still fires. The next deadline is
  // 1170 + 170 = 1340.
  this->put(L::current_tick, 1170);
  this->run(L::check_periodic_trigger);
  EXPECT_EQ(this->get(L::list_rebuild_deadline), 1340u);
  if constexpr (L::is_dos) {
    // Every list but the engaged group list.
    EXPECT_EQ(stale(), (std::vector<int>{1, 1, 1, 1, 0, 1}));
  } else {
    ASSERT_EQ(this->calls_of(L::set_mode_flag_bytes).size(), 1u);
    EXPECT_EQ(this->calls_of(L::set_mode_flag_bytes)[0].eax, 0xFFFFFFFFu);
  }
  // Again at the same tick: the deadline has moved on.
  this->t.forget_calls();
  this->run(L::check_periodic_trigger);
  EXPECT_EQ(this->get(L::list_rebuild_deadline), 1340u);
  if constexpr (!L::is_dos) { EXPECT_TRUE(this->calls_of(L::set_mode_flag_bytes).empty()); }
}

TYPED_TEST(FrameCounters, TheCycleCounterRunsFromZeroToFour) {
  using L = TypeParam;
  std::vector<int> seen;
  this->put(L::cycle_counter, 3);
  for (int i = 0; i < 4; ++i) {
    this->run(L::advance_cycle_counter);
    // The low word of ECX returns the value from before the step: the first run returns 3 and
    // stores 4, the second returns 4 and stores 0.
    seen.push_back(this->t.c.ecx & 0xFFFF);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 4, 0, 1}));
  EXPECT_EQ(this->get(L::cycle_counter), 2);
}

// Runs on the DOS release alone, so the tests need no type parameter.
class DigitDeck : public ReleaseHarness<Dos> {};

// The deck shares its storage with the cycle counter: bit n set means that number n is still to be
// drawn, and a full deck is 1023, ten set bits.
TEST_F(DigitDeck, DrawsEachNumberOnceThenFallsBackToTheCycleStep) {
  using L = Dos;
  // The stub takes these from the front and has no answer for a fourth call.
  std::vector<u16> draws = {4, 7, 4};
  this->stub(L::random_between, {.body = [&draws](CpuState& c) {
                                   recomp::set_ax(c, draws.front());
                                   draws.erase(draws.begin());
                                 },
                                 .kept = kept_registers::all & ~kept_registers::eax});
  put(L::cycle_counter, 0);  // an empty deck is refilled first
  run(L::draw_from_digit_deck);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 4u);
  // The mask that cleared bit 4 is left in AX: 0xFFEF.
  EXPECT_EQ(t.c.eax & 0xFFFF, 0xFFFFu ^ 0x10);
  EXPECT_EQ(get(L::cycle_counter), 1023 & ~0x10);
  EXPECT_EQ(calls_of(L::random_between)[0].ebx & 0xFFFF, 0u);
  EXPECT_EQ(calls_of(L::random_between)[0].ecx & 0xFFFF, 9u);
  run(L::draw_from_digit_deck);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 7u);
  // Bits 4 and 7 are now gone, 0x10 + 0x80 = 0x90, which leaves 879.
  EXPECT_EQ(get(L::cycle_counter), 1023 & ~0x90);
  // 4 again: drawn already, so the counter steps as the cycle counter does.
  run(L::draw_from_digit_deck);
  // The value from before the step is returned, 879, and 880 is stored. That is no longer a plain
  // record of the numbers left.
  EXPECT_EQ(t.c.ecx & 0xFFFF, 1023u & ~0x90u);
  EXPECT_EQ(get(L::cycle_counter), (1023 & ~0x90) + 1);
}

}  // namespace
}  // namespace kolv
