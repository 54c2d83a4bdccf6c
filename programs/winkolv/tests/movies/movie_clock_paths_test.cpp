// Further paths of the DOS movie clock: tick counts and sound positions
// before the start, whose divisions truncate towards zero, and the sound
// clock reached on its own.
#include "../core_services/release_harness.h"
#include "shots/movie_clock.h"

namespace kolv::testing {
namespace {

class ShotsPathsMovieClock : public ReleaseHarness<Dos> {
 public:
  i32 played = 0;
  ShotsPathsMovieClock() {
    stub(Dos::sound_stream_position, {.body = [this](CpuState& c) { c.eax = static_cast<u32>(played); },
                                      .kept = kept_registers::all & ~kept_registers::eax});
    put(Dos::movie_sound_rate, 11025);
    put(Dos::movie_sound_flag, 0);
    put(Dos::movie_time_scale, 15);
    put(Dos::movie_start_tick, 1000);
  }
  i32 clock(recomp::Routine r) {
    t.poison_registers();
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before, kept_registers::eax);
    return static_cast<i32>(t.c.eax);
  }
};

// A tick count behind the start gives a negative frame; both divisions cut
// towards zero.
TEST_F(ShotsPathsMovieClock, TicksBeforeTheStartCountBackwardsTowardsZero) {
  put(Dos::movie_sound_clock_on, 0);
  struct Case {
    u32 now, rate;
    i32 frame;
  };
  const Case cases[] = {
      {930, 15, -15},  // -70 ticks: -1000 ms
      {999, 70, 0},    // -1000 / 70 = -14, -980 / 1000 = 0
      {999, 1000, -14},
      {995, 100, -7},  // -5000 / 70 = -71, -7100 / 1000 = -7
  };
  for (const Case& k : cases) {
    put(Dos::timer_tick_count, k.now);
    put(Dos::movie_time_scale, k.rate);
    EXPECT_EQ(clock(Dos::movie_clock), k.frame) << k.now << " " << k.rate;
    EXPECT_EQ(clock(Dos::movie_tick_clock_dos), k.frame);
  }
  EXPECT_TRUE(calls_of(Dos::sound_stream_position).empty());
}

// A negative sound position keeps its sign through the full product.
TEST_F(ShotsPathsMovieClock, ANegativeSoundPositionKeepsItsSign) {
  put(Dos::movie_sound_clock_on, 1);
  struct Case {
    i32 played;
    u32 wide;
    i32 frame;
  };
  const Case cases[] = {
      {-1, 0, 0},                // -11025 / 1000 = -11, / 486 = 0
      {-1000, 0, -22},           // -11025 / 486
      {-1000000, 1, -45370},     // -22,050,000,000 / 1000 / 486: past 32 bits
      {200000, 0, 4537},         // 2,205,000,000 / 1000 / 486
  };
  for (const Case& k : cases) {
    played = k.played;
    put(Dos::movie_sound_flag, k.wide);
    EXPECT_EQ(clock(Dos::movie_clock), k.frame) << k.played;
    EXPECT_EQ(clock(Dos::movie_sound_clock_dos), k.frame) << k.played;
  }
  EXPECT_EQ(calls_of(Dos::sound_stream_position).size(), 2 * std::size(cases));
}

}  // namespace
}  // namespace kolv::testing
