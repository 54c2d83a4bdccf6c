/*
 * Drives the guest's multimedia timers through winmm calls and real sleeps. Calls to timeSetEvent
 * and timeKillEvent change the harness machine's timer list and publish its earliest deadline; the
 * ticker raises `service_due` once that deadline has passed, and `run_service_point` calls the
 * guest callbacks that are due. The published deadline and the flag are globals, so each test
 * first declares an `IdleTickerAfterTest`, which is therefore destroyed after the harness or list
 * declared below it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/timers/timers.h"
#include "winmm_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::call_winmm;
using testing::GuestHarness;

constexpr u32 callback_a = 0x401000;
constexpr u32 callback_b = 0x402000;
constexpr u32 time_periodic = 1;

// Returns the new timer's id. The 10 is the resolution argument, the same for every timer here.
u32 time_set_event(GuestHarness& t, u32 delay, u32 callback, u32 user, u32 flags) {
  return call_winmm(t, "timeSetEvent", {delay, 10, callback, user, flags});
}

// Waits up to a generous bound for the ticker to raise `service_due`.
bool service_due_within(std::chrono::seconds bound) {
  const auto give_up = MonotonicClock::now() + bound;
  while (MonotonicClock::now() < give_up) {
    if (service_due.load()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(MultimediaTimers, TimeSetEventAddsATimer) {
  testing::IdleTickerAfterTest idle_ticker;
  GuestHarness t;
  // The two clock readings bracket both calls, so the second timer's deadline must lie between
  // `before` + 14 ms and `after` + 14 ms whatever the machine's load.
  const auto before = MonotonicClock::now();
  EXPECT_EQ(time_set_event(t, 0, callback_a, 0xAB, 0x10), 1u);  // one-shot; TIME_CALLBACK_FUNCTION ignored
  EXPECT_EQ(time_set_event(t, 14, callback_b, 0xCD, 0x10 | time_periodic), 2u);
  const auto after = MonotonicClock::now();

  const auto& entries = t.machine.timers.entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].period, MonotonicClock::duration(1ms));  // a delay of 0 counts as 1 ms
  EXPECT_FALSE(entries[0].periodic);
  EXPECT_EQ(entries[0].callback, callback_a);
  EXPECT_EQ(entries[0].user_data, 0xABu);
  EXPECT_EQ(entries[1].period, MonotonicClock::duration(14ms));
  EXPECT_TRUE(entries[1].periodic);
  EXPECT_EQ(entries[1].id, 2u);
  EXPECT_GE(entries[1].next_deadline, before + 14ms);
  EXPECT_LE(entries[1].next_deadline, after + 14ms);
  // The earliest deadline is published for the ticker.
  EXPECT_EQ(published_timer_deadline.load(), entries[0].next_deadline.time_since_epoch().count());
}

TEST(MultimediaTimers, IdsAreNeverReusedAndKillingIsAlwaysFine) {
  testing::IdleTickerAfterTest idle_ticker;
  GuestHarness t;
  EXPECT_EQ(time_set_event(t, 50, callback_a, 0, time_periodic), 1u);
  EXPECT_EQ(call_winmm(t, "timeKillEvent", {1}), 0u);
  EXPECT_TRUE(t.machine.timers.entries.empty());
  // With no timer left, the latest possible time point is published, a deadline the clock doesn't
  // reach.
  EXPECT_EQ(published_timer_deadline.load(), MonotonicClock::time_point::max().time_since_epoch().count());
  EXPECT_EQ(time_set_event(t, 50, callback_a, 0, time_periodic), 2u);
  EXPECT_EQ(time_set_event(t, 60, callback_b, 0, 0), 3u);

  EXPECT_EQ(call_winmm(t, "timeKillEvent", {99}), 0u);  // no such timer
  EXPECT_EQ(call_winmm(t, "timeKillEvent", {1}), 0u);   // already gone
  EXPECT_EQ(t.machine.timers.entries.size(), 2u);

  // Every entry with the id goes.
  t.machine.timers.entries.push_back(t.machine.timers.entries[0]);
  EXPECT_EQ(call_winmm(t, "timeKillEvent", {2}), 0u);
  ASSERT_EQ(t.machine.timers.entries.size(), 1u);
  EXPECT_EQ(t.machine.timers.entries[0].id, 3u);
  // Removing timer 2 publishes the deadline again, now that of timer 3.
  EXPECT_EQ(published_timer_deadline.load(), t.machine.timers.entries[0].next_deadline.time_since_epoch().count());
}

TEST(MultimediaTimers, OneShotTimersFireOnceAndPeriodicOnesKeepFiring) {
  testing::IdleTickerAfterTest idle_ticker;
  GuestHarness t;
  std::vector<std::vector<u32>> calls;
  const auto record = [&](CpuState& c) {
    // At the callback's entry esp points at the return address, so the five arguments lie at esp +
    // 4 to esp + 20. The callee removes them, hence the 20 popped bytes of the stubs.
    calls.push_back({rd32(c, c.esp + 4), rd32(c, c.esp + 8), rd32(c, c.esp + 12), rd32(c, c.esp + 16),
                     rd32(c, c.esp + 20)});
  };
  t.stub(callback_a, {.body = record, .popped_bytes = 20});
  t.stub(callback_b, {.body = record, .popped_bytes = 20});
  const u32 one_shot = time_set_event(t, 1, callback_a, 0xA, 0);
  const u32 periodic = time_set_event(t, 1, callback_b, 0xB, time_periodic);

  // Three milliseconds pass both 1 ms deadlines, so a single service point finds both timers due
  // and calls them in list order.
  std::this_thread::sleep_for(3ms);
  run_service_point(t.c);
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<u32>{one_shot, 0, 0xA, 0, 0}));
  EXPECT_EQ(calls[1], (std::vector<u32>{periodic, 0, 0xB, 0, 0}));
  // The one-shot timer leaves the list once it has fired; the periodic one stays.
  ASSERT_EQ(t.machine.timers.entries.size(), 1u);
  EXPECT_EQ(t.machine.timers.entries[0].id, periodic);

  calls.clear();
  std::this_thread::sleep_for(3ms);
  run_service_point(t.c);
  ASSERT_FALSE(calls.empty());
  for (const auto& call : calls) EXPECT_EQ(call, (std::vector<u32>{periodic, 0, 0xB, 0, 0}));
}

TEST(TimerTicker, RaisesServiceDueOnceTheDeadlineHasPassed) {
  testing::IdleTickerAfterTest idle_ticker;
  TimerList timers;
  TimerEntry due;
  due.next_deadline = MonotonicClock::now() + 2ms;
  timers.entries.push_back(due);
  service_due.store(0);
  update_timer_deadline(timers, false);
  EXPECT_TRUE(service_due_within(10s));

  // With nothing due the flag stays down. A round the ticker began before the
  // deadline went away can raise it once more; a round after that can't.
  timers.entries.clear();
  // The list is empty now, so this publishes that nothing is due.
  update_timer_deadline(timers, false);
  bool stayed_down = false;
  // The first round may still see a late raise from the old deadline, so one quiet round of 20 ms
  // among three is enough.
  for (int round = 0; round < 3 && !stayed_down; ++round) {
    service_due.store(0);
    std::this_thread::sleep_for(20ms);
    stayed_down = service_due.load() == 0;
  }
  EXPECT_TRUE(stayed_down);

  // The DOS release's devices get a beat every millisecond without a timer.
  for (int beat = 0; beat < 3; ++beat) {
    // The list is still empty here, so the raise comes from the second argument alone.
    update_timer_deadline(timers, true);
    service_due.store(0);
    EXPECT_TRUE(service_due_within(10s)) << beat;
  }
}

}  // namespace
}  // namespace recomp
