/*
 * Drives the Windows release's timer callback tick by tick and checks the counters it advances.
 * Plain counters move on every tick, while the play time clock and the alternating countdown
 * depend on flags that the tests switch between runs. The state carries over from one batch of
 * ticks to the next, so the expected values build on each other.
 */
#include "core_services_fixture.h"

namespace kolv {
namespace {

template <class L>
class GameTimer : public ReleaseHarness<L> {
 protected:
  void ticks(u32 n) {
    for (u32 k = 0; k < n; ++k) this->run(L::game_timer_tick);
  }
};
TYPED_TEST_SUITE(GameTimer, ::testing::Types<Win>);

TYPED_TEST(GameTimer, EveryTickCountsAndKeepsTheRegisters) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::tick_countdown, 0);
  // The start values sit at the edges: this byte wraps from 255 to 0, the phase wraps from 31 to
  // 0, and the countdown runs below 0 to 0xFFFFFFFF. The sound cue countdown instead stops at 0,
  // as the second tick shows.
  put(c, L::ticks_since_frame, 255);
  put(c, L::graphics_ticks, 10);
  put(c, L::session_ticks, 20);
  put(c, L::render_ticks, 30);
  put(c, L::click_ticks, 40);
  put(c, L::spare_tick_count, 50);
  put(c, L::tick_phase, 31);
  put(c, L::sound_cue_countdown, 1);
  c.df = 1;
  this->t.poison_registers();
  const auto before = c;
  this->ticks(1);
  EXPECT_EQ(get(c, L::tick_countdown), 0xFFFFFFFFu);
  EXPECT_EQ(get(c, L::ticks_since_frame), 0);
  EXPECT_EQ(get(c, L::graphics_ticks), 11u);
  EXPECT_EQ(get(c, L::session_ticks), 21u);
  EXPECT_EQ(get(c, L::render_ticks), 31u);
  EXPECT_EQ(get(c, L::click_ticks), 41u);
  EXPECT_EQ(get(c, L::spare_tick_count), 51u);
  EXPECT_EQ(get(c, L::tick_phase), 0);
  EXPECT_EQ(get(c, L::sound_cue_countdown), 0u);
  EXPECT_EQ(get(c, L::in_timer_callback), 0);
  EXPECT_EQ(c.df, 0);
  for (const auto r :
       {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(c.*r, before.*r);
  this->ticks(1);
  EXPECT_EQ(get(c, L::sound_cue_countdown), 0u);
  EXPECT_EQ(get(c, L::tick_phase), 1);
}

TYPED_TEST(GameTimer, ThePlayTimeClockStopsAt35999AndWhileAMenuRuns) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::play_time_seconds, 35998);
  // Seventy ticks make one second. At the limit of 35999, which is 9:59:59, the seconds stand
  // still but the ticks below a second go on wrapping, so 75 more leave 5.
  this->ticks(70);
  EXPECT_EQ(get(c, L::play_time_seconds), 35999u);
  EXPECT_EQ(get(c, L::play_time_ticks), 0);
  this->ticks(75);
  EXPECT_EQ(get(c, L::play_time_seconds), 35999u);
  EXPECT_EQ(get(c, L::play_time_ticks), 5);
  // Either flag alone stops the play time; the graphics counter keeps running through it.
  for (const auto hold : {L::menu_active_flag, L::display_layer_hold}) {
    put(c, hold, 1);
    const u32 graphics = get(c, L::graphics_ticks);
    this->ticks(3);
    EXPECT_EQ(get(c, L::play_time_ticks), 5);
    EXPECT_EQ(get(c, L::graphics_ticks), graphics + 3);
    put(c, hold, 0);
  }
}

TYPED_TEST(GameTimer, TheAlternatingCountdownSwitchesBetweenTwoPeriods) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::alternating_timer_reload, 10);
  put(c, L::alternating_timer, 1);
  this->ticks(1);  // disabled: nothing moves
  EXPECT_EQ(get(c, L::alternating_timer), 1);
  put(c, L::alternating_timer_enable2, 1);
  this->ticks(1);
  // On expiry the reload value becomes the new period and is then replaced by 23 minus itself, so
  // the periods 10 and 13 take turns.
  EXPECT_EQ(get(c, L::alternating_timer), 10);
  EXPECT_EQ(get(c, L::alternating_timer_reload), 13);
  put(c, L::alternating_timer_clear, 9);
  this->ticks(1);
  EXPECT_EQ(get(c, L::alternating_timer_clear), 0);
  this->ticks(9);
  EXPECT_EQ(get(c, L::alternating_timer), 13);
  EXPECT_EQ(get(c, L::alternating_timer_reload), 10);
  put(c, L::alternating_timer_enable2, 0);
  // The low byte of this value is 0, so the flag has to be tested as a whole word.
  put(c, L::alternating_timer_enable, 0x100);
  this->ticks(1);
  EXPECT_EQ(get(c, L::alternating_timer), 12);
}

}  // namespace
}  // namespace kolv
