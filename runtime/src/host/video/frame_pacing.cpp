/*
 * Holds the game to a steady frame rate: it works out the instant at which the current frame may
 * end, sleeps until then and records how long the frame took. A window supplies the period, the
 * last presentation and the vsync state; without one a fixed period applies. `last_frame_instant`
 * and `next_deadline` carry the rhythm from one call to the next.
 */
#include <chrono>
#include <cstdio>

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "host/video/display_clock.h"
#include "host/video/frame_building.h"
#include "host/video/presentation.h"

namespace recomp {
namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds headless_period{16'667'000};
constexpr std::size_t script_frame_time_limit = 65'536;

float milliseconds(MonotonicClock::duration time) {
  return static_cast<float>(std::chrono::duration<double>(time).count() * 1000.0);
}

// 0.9 of a period, the product formed in single precision.
nanoseconds nine_tenths(nanoseconds period) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
  const float whole = static_cast<float>(seconds.count()) + static_cast<float>((period - seconds).count()) / 1e9f;
  return nanoseconds(static_cast<i64>(static_cast<double>(whole * 0.9f) * 1e9));
}

}  // namespace

void pace_frame(CpuState& c) {
  MachineState& m = *c.machine;
  DirectDrawState& dd = m.directdraw;
  nanoseconds period = headless_period;
  MonotonicClock::time_point base = dd.last_frame_instant;
  bool vsync = false;
  if (m.video) {
    period = display_frame_period(*m.video);
    base = m.video->last_present;
    vsync = m.video->vsync;
  }

  MonotonicClock::time_point deadline;
  if (!vsync) {
    deadline = dd.last_frame_instant + period;
  } else {
    const nanoseconds half = period / 2;
    // Half a period after the last presentation, or 0.9 of a period after the previous deadline,
    // whichever is later. At 16.667 ms that is about 8.3 ms and 15.0 ms, short of a full period,
    // so the vsync wait can still set the final rate.
    deadline = std::max(base + (period - half), dd.next_deadline + nine_tenths(period));
  }

  const MonotonicClock::time_point before = display_clock.now();
  if (deadline > before) {
    display_clock.sleep(deadline - before);
    m.idle_seconds += std::chrono::duration<double>(display_clock.now() - before).count();
  }
  // The planned instant is kept, not the wake-up time, so oversleeping doesn't add up.
  dd.next_deadline = deadline;

  const MonotonicClock::time_point now = display_clock.now();
  const float frame_ms = milliseconds(now - dd.last_frame_instant);
  dd.last_frame_instant = now;

  if (c.import_trace && c.import_trace_filter == "frames") {
    std::printf("frame took %.1f ms\n", static_cast<double>(frame_ms));
    std::fflush(stdout);
  }
  std::vector<float>& script_times = m.presentation.frame_intervals_ms;
  // The cap bounds the memory of a long scripted run.
  if (!m.script.steps.empty() && script_times.size() < script_frame_time_limit) script_times.push_back(frame_ms);
  if (m.video) m.video->frame_times.push(frame_ms);
}

}  // namespace recomp
