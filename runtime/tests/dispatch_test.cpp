/*
 * Exercises how recompiled guest code is called and returns, and how the runtime steps in between.
 * Host functions stand in for guest routines: they work on CpuState and the guest stack, and are
 * reached through the guest address they were installed at. The Dispatch tests follow returns that
 * skip callers, the call depth limit, import thunks and trace output. The ServicePoint tests fill
 * the timer list and let run_service_point run the callbacks that are due. Most state lives in
 * each test's harness, but trail, service_due and published_timer_deadline are global and outlive
 * a test, so trail is cleared before use.
 */
#include <gtest/gtest.h>

#include <thread>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cpu/translated.h"
#include "guest_harness.h"
#include "base/panic.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::initial_stack_pointer;
using testing::StubCall;
using namespace std::chrono_literals;

// The text of the panic that `action` raises, or "no panic".
template <class F>
std::string panic_message(F&& action) {
  // Only Panic is caught; another exception goes on to the test framework. Without a throw, the
  // fixed text makes a failed comparison readable.
  try {
    action();
  } catch (const Panic& p) {
    return p.what();
  }
  return "no panic";
}

std::string hex_line(const char* format, u32 value) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

void returns_plainly(CpuState& c) { guest_return(c); }

TEST(Dispatch, PlainReturnComesBackToTheCaller) {
  GuestHarness t;
  t.install(0x401000, &returns_plainly);
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.call_depth, 0u);
}

// A grand-caller calls a caller, which keeps a word on the stack and calls a
// routine that throws away its own return address and that word and so
// returns straight to the grand-caller's call site.
std::vector<std::string> trail;

void grand_caller(CpuState& c) {
  // The call pushes 0x401005 as its return address. If the callee returns anywhere else, the macro
  // leaves this function at once, so the lines after it run only when control really comes back
  // here.
  GUEST_CALL(c, 0x402000u, 0x401005u);
  trail.push_back("grand-caller went on");
  guest_return(c);
}

void caller(CpuState& c) {
  push32(c, 0xB0B0B0B0u);
  GUEST_CALL(c, 0x403000u, 0x402005u);
  trail.push_back("caller went on");
  // Drops the word pushed above; guest_return would otherwise take 0xB0B0B0B0 as the return
  // address.
  c.esp += 4;
  guest_return(c);
}

void frame_remover(CpuState& c) {
  // Skips 0x402005 and 0xB0B0B0B0, 4 bytes each, which leaves 0x401005 on top for guest_return.
  c.esp += 8;
  guest_return(c);
}

TEST(Dispatch, ReturnPastTheCallerUnwindsToTheGrandCaller) {
  GuestHarness t;
  t.install(0x401000, &grand_caller);
  t.install(0x402000, &caller);
  t.install(0x403000, &frame_remover);
  trail.clear();
  EXPECT_TRUE(t.run(0x401000));
  // Only the grand-caller's entry may appear: the caller's host function has to end without
  // running its remaining lines, or it would pop words that are no longer its own.
  EXPECT_EQ(trail, std::vector<std::string>{"grand-caller went on"});
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.call_depth, 0u);
}

// A routine written as steps: a step's call that doesn't come back hands
// `unwound` up, and the routine returns without its own RET.
enum class Next { go_on, unwound };

Next calling_step(CpuState& c) {
  GUEST_CALL_OR(c, Routine{0x403000u}, 0x402005u, Next::unwound);
  trail.push_back("step went on");
  return Next::go_on;
}

void stepped_caller(CpuState& c) {
  push32(c, 0xB0B0B0B0u);
  // No guest_return here: frame_remover has already popped this routine's return address, and a
  // second pop would take the grand-caller's.
  if (calling_step(c) == Next::unwound) return;
  trail.push_back("caller went on");
  c.esp += 4;
  guest_return(c);
}

TEST(Dispatch, AStepsCallThatReturnsElsewhereUnwindsThroughTheStep) {
  GuestHarness t;
  t.install(0x401000, &grand_caller);
  t.install(0x402000, &stepped_caller);
  t.install(0x403000, &frame_remover);
  trail.clear();
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(trail, std::vector<std::string>{"grand-caller went on"});
  EXPECT_EQ(t.c.esp, initial_stack_pointer);

  t.install(0x403000, &returns_plainly);
  trail.clear();
  EXPECT_TRUE(t.run(0x401000));
  EXPECT_EQ(trail, (std::vector<std::string>{"step went on", "caller went on", "grand-caller went on"}));
}

// Two routines that call each other for ever, as bad game data can make them.
void ping(CpuState& c) {
  GUEST_CALL(c, 0x402000u, 0x401005u);
  guest_return(c);
}
void pong(CpuState& c) {
  GUEST_CALL(c, 0x401000u, 0x402005u);
  guest_return(c);
}

TEST(Dispatch, RunawayRecursionStopsTheGame) {
  GuestHarness t;
  t.install(0x401000, &ping);
  t.install(0x402000, &pong);
  // Guest calls nest as host calls, so a limit is needed to end the recursion before the host
  // stack runs out.
  t.c.max_call_depth = 200;
  // The 201st nested call has pushed its return address when it is refused.
  const u32 esp = initial_stack_pointer - 201 * 4;
  EXPECT_EQ(panic_message([&] { (void)t.run(0x401000); }),
            hex_line("guest calls nested more than 200 deep (esp 0x%x): the game's code recurses without end", esp));
}

TEST(Dispatch, CallGuestFunctionLaysOutArgumentsAndKeepsCalleeSavedRegisters) {
  GuestHarness t;
  std::vector<u32> seen;
  // The stub keeps no registers, so the checks below pass only if call_guest_function puts ebx,
  // ebp, esi and edi back itself.
  t.stub(0x401000, {.body = [&](CpuState& c) {
                      for (u32 i = 0; i < 3; ++i) seen.push_back(rd32(c, c.esp + 4 * i));
                      c.eax = 0x1234;
                    },
                    .kept = testing::kept_registers::none});
  t.poison_registers();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call_guest_function(t.c, 0x401000, {0xAAAA, 0xBBBB}), 0x1234u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // At entry esp points at the return address, 0, with the first argument just above it and the
  // second above that.
  EXPECT_EQ(seen, (std::vector<u32>{0, 0xAAAA, 0xBBBB}));
  EXPECT_EQ(t.c.ebx, 0x11110003u);
  EXPECT_EQ(t.c.ebp, 0x11110005u);
  EXPECT_EQ(t.c.esi, 0x11110006u);
  EXPECT_EQ(t.c.edi, 0x11110007u);
  EXPECT_EQ(t.c.return_check, 0u);
  // A cdecl callee leaves its arguments on the guest stack.
  EXPECT_EQ(t.c.esp, initial_stack_pointer - 8);
  EXPECT_EQ(t.c.call_depth, 0u);
}

TEST(Dispatch, CallGuestFunctionReportsAReturnElsewhere) {
  GuestHarness t;
  // Drops the return address and returns to the word above it: the first argument.
  t.stub(0x401000, {.body = [](CpuState& c) { c.esp += 4; }, .kept = testing::kept_registers::none});
  t.poison_registers();
  ::testing::internal::CaptureStdout();
  // A wrong return is printed but doesn't panic, and the callee-saved registers are still
  // restored. After the stub drops the real return address, its own return pops 0xa.
  call_guest_function(t.c, 0x401000, {0xA, 0xB});
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "0x401000, called by the runtime, went back to 0xa instead\n");
  EXPECT_EQ(t.c.ebx, 0x11110003u);
  EXPECT_EQ(t.c.edi, 0x11110007u);
}

TEST(Dispatch, MissingCodeNamesTheTargetAndTheStack) {
  GuestHarness t;
  t.c.esp = 0x6FFFFED0;
  // Thirteen words are laid out but twelve are expected, so the missing c shows where the dump
  // stops.
  for (u32 i = 0; i < 13; ++i) wr32(t.c, t.c.esp + 4 * i, i == 0 ? 0xDEADBEEFu : i);
  EXPECT_EQ(panic_message([&] { call_guest_address(t.c, 0x401234); }),
            "no recompiled code at 0x00401234: discovery missed it (stack from esp 0x6ffffed0: "
            "deadbeef 1 2 3 4 5 6 7 8 9 a b)");
}

void sleep_handler(CpuState& c) {
  c.eax = 0;
  // Sleep removes its one 4-byte argument along with the return address; GetTickCount below has
  // none to remove.
  guest_return(c, 4);
}
void tick_handler(CpuState& c) {
  c.eax = 0x5000;
  guest_return(c);
}

// Two imports called from 0x401005 and 0x40100b; returns what was printed.
std::string call_two_imports(GuestHarness& t) {
  // Binding writes the thunk's address to the given slot, which is where the calls below read
  // their target, as an indirect call in the game would. Thunks are numbered from 0xF0000000 in
  // the order they are bound.
  const u32 sleep = t.bind_import({"kernel32.dll!Sleep", 0x500000}, &sleep_handler);
  const u32 tick = t.bind_import({"kernel32.dll!GetTickCount", 0x500004}, &tick_handler);
  // Known words above the argument, because the trace prints three stack words whatever the
  // function takes. Sleep sees 64, 77 and 88; it pops the 64, so GetTickCount sees 77, 88 and the
  // 0 beyond.
  wr32(t.c, initial_stack_pointer, 0x77);
  wr32(t.c, initial_stack_pointer + 4, 0x88);
  ::testing::internal::CaptureStdout();
  push32(t.c, 0x64);
  EXPECT_TRUE(call_guest_indirect(t.c, rd32(t.c, 0x500000), 0x401005));
  EXPECT_TRUE(call_guest_indirect(t.c, rd32(t.c, 0x500004), 0x40100B));
  EXPECT_EQ(sleep, 0xF0000000u);
  EXPECT_EQ(tick, 0xF0000001u);
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
  EXPECT_EQ(t.c.eax, 0x5000u);
  return ::testing::internal::GetCapturedStdout();
}

TEST(Dispatch, ImportTraceFollowsItsFilter) {
  const std::string sleep_line = "kernel32.dll!Sleep [64, 77, 88] from 0x401005\n";
  const std::string tick_line = "kernel32.dll!GetTickCount [77, 88, 0] from 0x40100b\n";
  struct Case {
    bool trace;
    std::optional<std::string> filter;
    std::string printed;
  };
  // A filter matches part of the name, so GetTick finds GetTickCount, and an empty one lets both
  // imports through.
  const Case cases[] = {
      {false, std::nullopt, ""},
      {true, "Sleep", sleep_line},
      {true, "GetTick", tick_line},
      {true, "user32", ""},
      {true, std::nullopt, sleep_line + tick_line},  // "1" leaves the filter absent
      {true, "", sleep_line + tick_line},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    t.c.import_trace = k.trace;
    t.c.import_trace_filter = k.filter;
    EXPECT_EQ(call_two_imports(t), k.printed) << "filter " << k.filter.value_or("(absent)");
  }
}

TEST(Dispatch, ImportWithoutHandlerStopsOnlyWhenCalled) {
  GuestHarness t;
  // Binding accepts a missing handler, so a game can import functions that it never calls; the
  // panic waits for the call.
  const u32 thunk = t.bind_import({"kernel32.dll!FlushFileBuffers", 0x500000}, nullptr);
  EXPECT_EQ(panic_message([&] { (void)call_guest_indirect(t.c, thunk, 0x401005); }),
            "the runtime doesn't have kernel32.dll!FlushFileBuffers yet");
}

TEST(Dispatch, ImportThunkPastTheEndStopsTheGame) {
  GuestHarness t;
  t.bind_import({"kernel32.dll!Sleep", 0x500000}, &sleep_handler);
  for (u32 target : {0xF0000001u, 0xFFFFFFFFu}) {
    const std::string message = panic_message([&] { call_guest_address(t.c, target); });
    EXPECT_NE(message.find("past the end of the import table"), std::string::npos) << message;
  }
}

void traced_function(CpuState& c) {
  // Each call adds 0x11 to the word, so the traces must show 11, 22 and 33: the memory is read
  // after the function has run, not before.
  wr32(c, 0x500000, rd32(c, 0x500000) + 0x11);
  wr32(c, 0x500004, 0x22);
  c.eax = 0x2A;
  c.fpu_top = 3;
  st(c, 0) = 2.5;
  guest_return(c);
}

TEST(Dispatch, NamedFunctionIsTracedOnItsFirstThreeCalls) {
  GuestHarness t;
  t.install(0x401000, &traced_function);
  t.install(0x402000, &returns_plainly);
  t.c.call_trace_names[0x401000] = "ReadScore";
  // Arguments: a float, a pointer into the game's space, a small number, a
  // negative float, 0, a pointer beyond the five that are looked at, infinity.
  const u32 arguments[] = {0xBF800000, 0x500000, 0x10, 0xC0490FDB, 0, 0x600000, 0x7F800000};
  // Pushed from last to first, which puts arguments[0] next to the return address. The function
  // pops only that address, so the same seven words serve all four calls.
  for (int i = 6; i >= 0; --i) push32(t.c, arguments[i]);
  ::testing::internal::CaptureStdout();
  for (int call = 0; call < 4; ++call) {
    EXPECT_TRUE(call_guest_indirect(t.c, 0x401000, 0x403005));
    EXPECT_TRUE(call_guest_indirect(t.c, 0x402000, 0x40300A));
  }
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::string expected;
  // Each argument is printed as hex and again as a float: c0490fdb is -3.142, while 500000 is
  // about 7e-39 and shows as 0.000.
  for (u32 call = 1; call <= 3; ++call) {
    expected +=
        "ReadScore(bf800000, 500000, 10, c0490fdb, 0, 600000, 7f800000) "
        "floats (-1.000, 0.000, 0.000, -3.142, 0.000, 0.000, inf)\n"
        "  = eax 2a st0 2.5000 top 3\n" +
        hex_line("    [500000]: %x 22 0 0 0 0 0 0 0\n", 0x11 * call);
  }
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(rd32(t.c, 0x500000), 0x44u);  // the fourth call ran, silently
  EXPECT_EQ(t.c.call_trace_counts[0x401000], 4u);
  EXPECT_EQ(t.c.call_trace_counts.count(0x402000), 0u);
}

TEST(Dispatch, FunctionEntryTraceCountsAndReportsTheWatchedFunction) {
  GuestHarness t;
  t.c.watch_address = 0x402000;
  // Pushed in reverse, ending with the return address that the message reports. 0x3FFFFF and
  // 0x70000000 lie just outside the string range on either side, and are printed as numbers.
  push32(t.c, 0x70000000);
  push32(t.c, 0x3FFFFF);
  push32(t.c, 0);
  push32(t.c, 0x7FFFFFFF);
  push32(t.c, 0x10);
  push32(t.c, 0x401005);
  ::testing::internal::CaptureStdout();
  for (int i = 0; i < 3; ++i) trace_guest_function_entry(t.c, 0x401000);
  trace_guest_function_entry(t.c, 0x402000);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "game error from 0x401005: 0x10 | 0x7fffffff | 0x0 | 0x3fffff | 0x70000000\n");
  EXPECT_EQ(t.c.entry_counts[0x401000], 3u);
  EXPECT_EQ(t.c.entry_counts[0x402000], 1u);

  // Arguments in 0x400000..0x6fffffff are Latin-1 guest strings, cut to 80
  // characters (not bytes).
  const std::string long_text = std::string(10, 'x') + "\xE9" + std::string(89, 'y');
  for (u32 i = 0; i <= long_text.size(); ++i) wr8(t.c, 0x500000 + i, i < long_text.size() ? long_text[i] : 0);
  for (u32 i = 0; i < 3; ++i) wr8(t.c, 0x400000 + i, "A\xE9"[i]);
  wr32(t.c, t.c.esp + 4, 0x400000);
  wr32(t.c, t.c.esp + 8, 0x500000);
  wr32(t.c, t.c.esp + 12, 0x6FFFFFFF);  // an empty string
  ::testing::internal::CaptureStdout();
  trace_guest_function_entry(t.c, 0x402000);
  // The 100 characters are cut to 10 + 1 + 69 = 80, although the accented letter takes two bytes
  // in the UTF-8 output and makes 81.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "game error from 0x401005: A\u00e9 | xxxxxxxxxx\u00e9" + std::string(69, 'y') + " |  | 0x3fffff | 0x70000000\n");
}

TEST(Dispatch, HostSleepAddsTheTimeSlept) {
  GuestHarness t;
  t.machine.idle_seconds = 1.0;
  // 2,000,000 nanoseconds are 0.002 s. Starting from 1.0 shows that the time is added and not
  // stored over the old value; the wide upper bound leaves room for a slow host.
  host_sleep(t.c, 0, 2'000'000);
  EXPECT_GE(t.machine.idle_seconds, 1.002);
  EXPECT_LT(t.machine.idle_seconds, 2.0);
}

// Service point and timers.

constexpr u32 timer_callback = 0x401000;
constexpr u32 other_callback = 0x402000;

TimerEntry timer(u32 id, u32 callback, MonotonicClock::duration period, MonotonicClock::time_point deadline,
                 bool periodic) {
  TimerEntry e;
  e.period = period;
  e.next_deadline = deadline;
  e.id = id;
  e.callback = callback;
  e.user_data = 0x5500 + id;
  e.periodic = periodic;
  return e;
}

TEST(ServicePoint, RunsDueTimersAndRestoresTheProcessor) {
  GuestHarness t;
  std::vector<std::vector<u32>> arguments;
  t.stub(timer_callback, {.body = [&](CpuState& c) {
                            std::vector<u32> words;
                            for (u32 i = 1; i <= 5; ++i) words.push_back(rd32(c, c.esp + 4 * i));
                            arguments.push_back(words);
                            // The interrupted code had df set, but a callback expects it clear, so
                            // the service point has to clear it first and set it again afterwards.
                            EXPECT_EQ(c.df, 0);
                            c.cf = c.zf = c.sf = c.of = c.df = 1;
                            c.last_result = 0;
                            c.fpu_top = 5;
                            c.fpu_control = 0x0C7F;
                          },
                          .kept = testing::kept_registers::none,
                          .popped_bytes = 20});
  const auto now = MonotonicClock::now();
  t.machine.timers.entries = {timer(1, timer_callback, 10ms, now - 5ms, false),
                              timer(2, timer_callback, 10ms, now + 1h, true)};
  t.poison_registers();
  t.c.esp = 0x6FFFF000;
  t.c.df = 1;
  t.c.cf = 1;
  t.c.last_result = 7;
  t.c.fpu_stack[2] = 1.5;
  service_due = 1;

  run_service_point(t.c);

  // Id, a zero message, user data and two reserved zeros: five arguments, which the stub pops
  // itself as 20 bytes.
  EXPECT_EQ(arguments, (std::vector<std::vector<u32>>{{1, 0, 0x5501, 0, 0}}));
  ASSERT_EQ(t.machine.timers.entries.size(), 1u);  // the one-shot timer is gone
  EXPECT_EQ(t.machine.timers.entries[0].id, 2u);
  EXPECT_EQ(t.c.eax, 0x11110000u);
  EXPECT_EQ(t.c.ecx, 0x11110001u);
  EXPECT_EQ(t.c.edx, 0x11110002u);
  EXPECT_EQ(t.c.esi, 0x11110006u);
  EXPECT_EQ(t.c.esp, 0x6FFFF000u);
  EXPECT_EQ(t.c.df, 1);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.zf, 0);
  EXPECT_EQ(t.c.last_result, 7);
  EXPECT_EQ(t.c.fpu_top, 0u);
  EXPECT_EQ(t.c.fpu_control, 0x027F);
  EXPECT_EQ(t.c.fpu_stack[2], 1.5);
  EXPECT_EQ(service_due.load(), 0);
  EXPECT_FALSE(t.machine.timers_running);
  EXPECT_EQ(published_timer_deadline.load(), t.machine.timers.entries[0].next_deadline.time_since_epoch().count());
  EXPECT_EQ(t.c.call_depth, 0u);
}

TEST(ServicePoint, TimerFarBehindFiresTwiceAndRestartsFromNow) {
  GuestHarness t;
  std::vector<MonotonicClock::time_point> deadlines_seen;
  t.stub(timer_callback, {.body = [&](CpuState&) {
                            deadlines_seen.push_back(t.machine.timers.entries[0].next_deadline);
                          }});
  const auto before = MonotonicClock::now();
  // Three seconds at 250 ms a period would be a dozen overdue calls. Instead the deadline jumps to
  // the present, which costs one more call and then resumes the normal pace.
  t.machine.timers.entries = {timer(1, timer_callback, 250ms, before - 3s, true)};

  run_service_point(t.c);

  ASSERT_EQ(deadlines_seen.size(), 2u);
  // The first callback saw the deadline reset to the time read before it...
  const auto reset = deadlines_seen[0];
  EXPECT_GE(reset, before);
  EXPECT_LE(reset, MonotonicClock::now());
  // ...which had passed at the next scan; after that it is one period on.
  EXPECT_EQ(deadlines_seen[1], reset + 250ms);
  EXPECT_EQ(t.machine.timers.entries[0].next_deadline, reset + 250ms);
}

TEST(ServicePoint, TimerSlightlyBehindFiresOncePerPeriodUntilCaughtUp) {
  GuestHarness t;
  std::vector<MonotonicClock::time_point> deadlines_seen;
  t.stub(timer_callback, {.body = [&](CpuState&) {
                            deadlines_seen.push_back(t.machine.timers.entries[0].next_deadline);
                          }});
  // A delay of 450 ms is made up call by call. The deadline moves on before the callback runs, so
  // the first callback already sees start + 100 ms. The run has about 50 ms before a sixth firing
  // would fall due.
  const auto start = MonotonicClock::now() - 450ms;
  t.machine.timers.entries = {timer(1, timer_callback, 100ms, start, true)};

  run_service_point(t.c);

  // Due at start, +100, +200, +300 and +400 ms; +500 ms still lies ahead.
  const std::vector<MonotonicClock::time_point> expected = {start + 100ms, start + 200ms, start + 300ms,
                                                            start + 400ms, start + 500ms};
  EXPECT_EQ(deadlines_seen, expected);
  EXPECT_EQ(t.machine.timers.entries[0].next_deadline, start + 500ms);
}

TEST(ServicePoint, CallbackReachingAServicePointRunsNoTimersInside) {
  GuestHarness t;
  std::vector<std::string> events;
  t.stub(timer_callback, {.body = [&](CpuState& c) {
                            events.push_back("first");
                            service_due = 1;
                            // Timer 2 is overdue here as well, but it must wait until this
                            // callback has returned, so that callbacks don't nest.
                            run_service_point(c);
                            events.push_back("first done");
                          }});
  t.stub(other_callback, {.body = [&](CpuState&) { events.push_back("second"); }});
  const auto now = MonotonicClock::now();
  t.machine.timers.entries = {timer(1, timer_callback, 1ms, now - 2ms, false),
                              timer(2, other_callback, 1ms, now - 1ms, false)};

  run_service_point(t.c);

  EXPECT_EQ(events, (std::vector<std::string>{"first", "first done", "second"}));
  EXPECT_TRUE(t.machine.timers.entries.empty());
  EXPECT_FALSE(t.machine.timers_running);
}

TEST(ServicePoint, CallbacksSlowerThanTheirPeriodCantHoldTheGameForEver) {
  GuestHarness t;
  int calls = 0;
  t.stub(timer_callback, {.body = [&](CpuState&) {
                            ++calls;
                            // Each call leaves the timer a further 10 ms behind, so running until
                            // nothing is due would never end.
                            std::this_thread::sleep_for(20ms);  // twice its period
                          }});
  t.machine.timers.entries = {timer(1, timer_callback, 10ms, MonotonicClock::now() - 5ms, true)};

  const auto began = MonotonicClock::now();
  run_service_point(t.c);

  // The service point gives up after its budget; the timer stays due.
  EXPECT_LT(MonotonicClock::now() - began, 2s);
  EXPECT_GE(calls, 2);
  EXPECT_LE(t.machine.timers.entries[0].next_deadline, MonotonicClock::now());
}

// Counting the service points of translated code: every back-edge visits the
// stand-in while counting, no timer runs there, and counting's end lowers
// the flag again.
TEST(ServicePoint, CountingSeesEveryBackEdgeAndRunsNoTimers) {
  GuestHarness t;
  int callbacks = 0;
  t.stub(timer_callback, {.body = [&](CpuState&) { ++callbacks; }, .popped_bytes = 20});
  t.machine.timers.entries = {timer(1, timer_callback, 10ms, MonotonicClock::now() - 5ms, true)};
  std::vector<u32> ecx_seen;
  t.count_service_points([&](CpuState& c) { ecx_seen.push_back(c.ecx); });
  // Plays the part of a guest loop, with service_check at its back-edge and ecx counting 3, 2, 1.
  for (t.c.ecx = 3; t.c.ecx != 0; --t.c.ecx) service_check(t.c);
  EXPECT_EQ(t.service_points(), 3u);
  EXPECT_EQ(ecx_seen, (std::vector<u32>{3, 2, 1}));
  EXPECT_EQ(callbacks, 0);
  EXPECT_EQ(service_due.load(), 1);
  // Resets the count but goes on counting, so the next check makes it 1.
  t.forget_service_points();
  service_check(t.c);
  EXPECT_EQ(t.service_points(), 1u);
  t.stop_counting_service_points();
  EXPECT_EQ(service_due.load(), 0);
  service_check(t.c);
  EXPECT_EQ(t.service_points(), 1u);
  EXPECT_EQ(t.machine.service_point_stand_in, nullptr);
}

}  // namespace
}  // namespace recomp
