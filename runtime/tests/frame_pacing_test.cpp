// Frame pacing with a clock the test moves: headless runs at 60 frames a
// second, vertical sync against the last presentation, and the frame times
// that the trace, the script and the frame counter get.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "guest_harness.h"
#include "host/machine_state.h"
#include "host/video/frame_building.h"
#include "host/video/presentation.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

float refresh_hz = 60.0f;
u32 display_of(sdl3::Window*) { return 1; }
const sdl3::DisplayMode* display_mode(u32) {
  static sdl3::DisplayMode mode;
  mode.refresh_rate = refresh_hz;
  return &mode;
}

struct PacingTest : ::testing::Test {
  testing::FakeDisplayClock clock;  // before the machine, whose instants start at its now
  testing::GuestHarness t;

  HostVideo& with_window(bool vsync) {
    HostVideo& v = t.machine.video.emplace();
    v.sdl.get_display_for_window = display_of;
    v.sdl.get_current_display_mode = display_mode;
    v.vsync = vsync;
    v.last_present = clock.now;
    return v;
  }
  MonotonicClock::time_point start() const { return t.machine.directdraw.last_frame_instant; }
};

TEST_F(PacingTest, HeadlessFramesSettleAtSixtyASecond) {
  const MonotonicClock::time_point begin = start();
  for (int frame = 1; frame <= 5; ++frame) {
    clock.now += 2ms;  // the game's work on a frame
    pace_frame(t.c);
    EXPECT_EQ(clock.now - begin, frame * nanoseconds(16'667'000)) << frame;
  }
  EXPECT_EQ(clock.sleeps.size(), 5u);
  EXPECT_NEAR(t.machine.idle_seconds, 5 * 0.014667, 1e-9);
  EXPECT_EQ(t.machine.directdraw.next_deadline, begin + 5 * nanoseconds(16'667'000));

  // Slower frames don't sleep.
  clock.now += 40ms;
  pace_frame(t.c);
  EXPECT_EQ(clock.sleeps.size(), 5u);
  EXPECT_EQ(t.machine.directdraw.last_frame_instant, clock.now);
}

TEST_F(PacingTest, WithVsyncAFrameWaitsHalfAPeriodAfterThePresentation) {
  HostVideo& v = with_window(true);
  const nanoseconds period(16'666'668);  // 1 / 60 in single precision
  EXPECT_EQ(display_frame_period(v), period);

  // The previous deadline lies far back: half a period after the presentation.
  t.machine.directdraw.next_deadline = clock.now - 1s;
  v.last_present = clock.now;
  clock.now += 1ms;
  pace_frame(t.c);
  EXPECT_EQ(clock.now, v.last_present + (period - period / 2));

  // A deadline 0.9 period after the previous one is later still.
  const MonotonicClock::time_point previous = t.machine.directdraw.next_deadline;
  v.last_present = previous - 5ms;
  pace_frame(t.c);
  EXPECT_NEAR(nanoseconds(t.machine.directdraw.next_deadline - previous).count(), 15'000'000, 1);
  EXPECT_EQ(clock.now, t.machine.directdraw.next_deadline);
}

TEST_F(PacingTest, TheDisplaysPeriodFallsBackBelowTwentyFourHertz) {
  HostVideo& v = with_window(false);
  for (const auto& [hz, period] : std::vector<std::pair<float, i64>>{
           {60.0f, 16'666'668}, {144.0f, 6'944'444}, {24.0f, 41'666'668}, {23.9f, 16'667'000}, {0.0f, 16'667'000}}) {
    refresh_hz = hz;
    EXPECT_EQ(display_frame_period(v).count(), period) << hz;
  }
  refresh_hz = 60.0f;
}

TEST_F(PacingTest, FrameTimesGoToTheTraceTheScriptAndTheFrameCounter) {
  HostVideo& v = with_window(false);
  t.c.import_trace = true;
  t.c.import_trace_filter = "frames";
  clock.now += 20ms;
  CaptureStdout();
  pace_frame(t.c);
  EXPECT_EQ(GetCapturedStdout(), "frame took 20.0 ms\n");
  EXPECT_EQ(v.frame_times.count, 1u);
  EXPECT_FLOAT_EQ(v.frame_times.at(0), 20.0f);
  EXPECT_TRUE(t.machine.presentation.frame_intervals_ms.empty());  // no script runs

  t.c.import_trace_filter = "frame";
  t.machine.script.steps = {"wait:1"};
  t.machine.presentation.frame_intervals_ms.assign(65'535, 1.0f);
  CaptureStdout();
  clock.now += 20ms;
  pace_frame(t.c);
  clock.now += 20ms;
  pace_frame(t.c);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(t.machine.presentation.frame_intervals_ms.size(), 65'536u);
  EXPECT_EQ(v.frame_times.count, 3u);
}

TEST(FrameTimes, TheRingHoldsTheLatestHundredAndTwenty) {
  FrameTimes times;
  for (int i = 0; i < 121; ++i) times.push(static_cast<float>(i));
  EXPECT_EQ(times.count, 120u);
  EXPECT_EQ(times.at(0), 1.0f);
  EXPECT_EQ(times.at(119), 120.0f);
}

}  // namespace
}  // namespace recomp
