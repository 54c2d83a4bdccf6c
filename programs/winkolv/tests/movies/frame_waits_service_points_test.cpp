// The service points that the movie's frame loop passes: its passes, its
// waits for the clock, the closing fade after the end, and the DOS wait for
// twenty ticks. The frame steps, the fades and the clock are stubs, so the
// counts are the loop's own.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "movie_frames_fixture.h"
#include "../core_services/wait_watchdog.h"

namespace kolv::testing {
namespace {

template <class L>
class MovieLoopServicePoints : public ReleaseHarness<L> {
 protected:
  static constexpr i32 period = 100;
  MovieLoopServicePoints() {
    constexpr unsigned kept_by = L::is_dos ? kept::all : kept::callee_saved;
    const auto returns = [](std::function<u32()> value) {
      return StubOptions{.body = [value](CpuState& c) { c.eax = value(); }, .kept = kept_by & ~kept::eax};
    };
    this->stub(L::next_movie_frame, returns([this] {
                 ++stepped;
                 return 1u;
               }));
    this->stub(L::take_movie_frame_flags, returns([this] { return frame_flags; }));
    this->stub(L::movie_has_ended, returns([this] { return stepped >= frames ? 1u : 0u; }));
    this->stub(L::take_movie_error, returns([] { return 0u; }));
    this->stub(L::get_movie_frame_count, returns([this] { return frames; }));
    this->stub(L::get_movie_frame_number, returns([this] { return stepped; }));
    this->stub(L::get_movie_sound_rate, returns([] { return 0u; }));
    this->stub(L::close_movie_file, returns([] { return 1u; }));
    for (const recomp::Routine r : {L::start_movie_palette_fade, L::step_movie_palette_fade, L::apply_brightness_table})
      this->stub(r, {.kept = kept_by});
    // The clock: the time now, then a step on.
    this->stub(L::movie_clock, {.body =
                                    [this](CpuState& c) {
                                      c.eax = static_cast<u32>(now);
                                      now += clock_step;
                                      ++clock_calls;
                                    },
                                .kept = kept::all & ~kept::eax});
    if constexpr (L::is_dos) {
      this->stub(L::digital_sound_present_dos, {.body = [](CpuState& c) { c.eax = 0; }});
      this->stub(L::take_key_dos, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
      for (const recomp::Routine r : {L::set_sound_effects_volume_dos, L::prepare_movie_sound_dos,
                                      L::start_movie_sound_dos, L::stop_movie_sound_dos, L::set_black_palette,
                                      L::wait_20_ticks_dos})
        this->stub(r);
    }
    this->put(L::movie_frame_period, period);
    this->put(L::movie_fade_in_steps, 0);
    this->put(L::movie_end_fade_frames, 0);
    this->put(L::movie_fade_after_end, 0);
    this->put(L::movie_volume_fade_enable, 0);
    this->put(L::movie_start_colour, 0);
    this->put(L::movie_end_colour, 0);
  }
  // Plays with options 0 and the time scale 1000; the service points passed.
  std::size_t play() {
    auto& c = this->t.c;
    stepped = clock_calls = 0;
    now = 0;
    this->t.forget_service_points();
    this->t.count_service_points();
    if constexpr (L::is_dos) {
      c.eax = 0;
      c.edx = 1000;
      this->run(L::run_movie_frames);
    } else {
      recomp::push_arguments(c, {0, 1000});
      EXPECT_TRUE(this->t.run(L::run_movie_frames.address));
      c.esp += 8;
    }
    this->t.stop_counting_service_points();
    EXPECT_EQ(c.eax, 0u);
    return this->t.service_points();
  }
  u32 frames = 1, stepped = 0, clock_calls = 0, frame_flags = 0;
  i32 now = 0, clock_step = 10;
};
TYPED_TEST_SUITE(MovieLoopServicePoints, Releases);

// Every frame waits for its deadline, one period after the last; a wait of
// p looks at the clock passes p - 1 or p service points.
TYPED_TEST(MovieLoopServicePoints, EachPassAndEachLookAtTheClockPassOne) {
  using L = TypeParam;
  struct Case {
    u32 frames;
    i32 clock_step;
    u32 fade_after_end;  // steps of the closing fade after the last frame
  };
  const Case cases[] = {
      {1, 10, 0}, {3, 10, 0}, {12, 25, 0}, {4, TestFixture::period, 0},  // a clock that is always on time
      {2, 10, 3}, {5, 20, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.frames) + " frames, clock step " + std::to_string(k.clock_step) + ", fade " +
                 std::to_string(k.fade_after_end));
    this->frames = k.frames;
    this->clock_step = k.clock_step;
    this->put(L::movie_end_fade_frames, k.fade_after_end);
    this->put(L::movie_fade_after_end, k.fade_after_end != 0 ? 1 : 0);
    const std::size_t counted = this->play();
    EXPECT_EQ(this->stepped, k.frames);
    const std::size_t waits = k.frames + k.fade_after_end;
    const std::size_t looks = this->clock_calls;
    ASSERT_GE(looks, waits);
    const std::size_t low = (looks - waits) + (k.frames - 1) + (k.fade_after_end != 0 ? k.fade_after_end - 1 : 0);
    const std::size_t high = looks + k.frames + k.fade_after_end;
    EXPECT_GE(counted, low);
    EXPECT_LE(counted, high);
  }
}

// The Windows release copies a frame's sound bytes itself, four at a time
// and then the odd ones; the DOS release hands them to the run-time
// library's copy.
TYPED_TEST(MovieLoopServicePoints, TheSoundCopyPassesOnePerMove) {
  using L = TypeParam;
  constexpr u32 sound_base = 0x00700000;
  constexpr u32 chunk_bytes = 4 * 10 + 3;
  this->put(L::movie_sound_base, sound_base);
  this->put(L::movie_sound_end, sound_base + 0x40000);
  this->put(L::movie_sound_write, sound_base);
  this->put(L::movie_sound_chunk, 0x00500000);
  this->put(L::movie_sound_chunk_size, chunk_bytes);
  this->put(L::movie_frame_number, 0);
  if constexpr (L::is_dos) {
    this->stub(L::copy_memory_dos);
  } else {
    this->put(L::movie_sound_buffer_object, 0x00123400);
    this->stub(L::play_sound_buffer_looped_win, {.kept = kept::callee_saved});
  }
  this->frames = 2;
  this->frame_flags = 0;
  const std::size_t silent = this->play();
  this->frame_flags = 4;
  const std::size_t sounding = this->play();
  EXPECT_EQ(this->get(L::movie_sound_write), sound_base + 2 * chunk_bytes);
  ASSERT_GE(sounding, silent);
  if constexpr (L::is_dos) {
    EXPECT_EQ(sounding, silent);
  } else {
    EXPECT_GE(sounding - silent, 2u * (9 + 2));
    EXPECT_LE(sounding - silent, 2u * (10 + 3));
  }
}

class TwentyTicksServicePoints : public ReleaseHarness<Dos> {};

// The tick counter moves on at every service point, as the timer does when
// one is due: each of the twenty waits sees its change at the first look
// after one.
TEST_F(TwentyTicksServicePoints, EachWaitForATickPassesOne) {
  put(Dos::timer_tick_count, 500);
  t.count_service_points(
      [](CpuState& c) { recomp::put(c, Dos::timer_tick_count, recomp::get(c, Dos::timer_tick_count) + 1); });
  {
    Watchdog watchdog("The wait for twenty ticks");
    run(Dos::wait_20_ticks_dos);
  }
  // Twenty waits, and the returns to the next of them.
  EXPECT_GE(t.service_points(), 20u + 19u);
  EXPECT_LE(t.service_points(), 20u + 20u);
  EXPECT_GE(get(Dos::timer_tick_count), 520u);
}

}  // namespace
}  // namespace kolv::testing
