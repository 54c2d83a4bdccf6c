/*
 * Routes control to guest addresses, which are either import thunks or translated functions, and
 * lets the host run guest code. `call_guest_function` wraps that dispatch in pushed arguments, a
 * depth check and a host-call boundary; `run_service_point` uses it for due timer callbacks,
 * between a save and a restore of the guest registers. Tracing hangs off the same paths and relies
 * on ESP pointing to the return address when a callee is entered, with the arguments above it.
 */
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "cpu/body.h"
#include "cpu/calls.h"
#include "host/dos/dos.h"
#include "host/script/script_player.h"
#include "cpu/guest_strings.h"
#include "base/panic.h"

namespace recomp {
namespace {

// Reinterprets the bits instead of converting the value: 0x3F800000 gives 1.0, not 1065353216.0.
float as_float(u32 bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

[[noreturn, gnu::noinline]] void stop_missing_code(CpuState& c, u32 target) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "no recompiled code at 0x%08x: discovery missed it (stack from esp 0x%x:",
                target, c.esp);
  std::string text = buffer;
  for (u32 i = 0; i < 12; ++i) {
    std::snprintf(buffer, sizeof buffer, " %x", rd32(c, c.esp + 4 * i));
    text += buffer;
  }
  text += ")";
  panic(std::move(text));
}

// The dispatcher's rare paths stay out of line, so that its common path needs
// no stack frame and ends in a jump to the callee.

[[noreturn, gnu::noinline]] void stop_past_import_table(CpuState& c, u32 target) {
  char text[128];
  std::snprintf(text, sizeof text, "import thunk 0x%08x lies past the end of the import table (%zu entries)", target,
                c.imports.size());
  panic(text);
}

[[noreturn, gnu::noinline]] void stop_missing_handler(const ImportEntry& entry) {
  panic("the runtime doesn't have " + entry.name + " yet");
}

// An import call while `import_trace` is on: printed unless the filter leaves
// it out, then run.
[[gnu::noinline]] void call_import_traced(CpuState& c, const ImportEntry& entry) {
  const auto& filter = c.import_trace_filter;
  if (!filter || filter->empty() || entry.name.find(*filter) != std::string::npos) {
    // Printed before the handler is checked, so the last line of the trace names the import that
    // stopped the game.
    std::printf("%s [%x, %x, %x] from 0x%x\n", entry.name.c_str(), rd32(c, c.esp + 4), rd32(c, c.esp + 8),
                rd32(c, c.esp + 12), rd32(c, c.esp));
  }
  if (!entry.handler) stop_missing_handler(entry);
  entry.handler(c);
}

// The first three calls of a function named in `call_trace_names` print
// their arguments, result and the memory behind pointer arguments.
void call_traced(CpuState& c, const std::string& name, HostFunction f) {
  std::string args, floats;
  char buffer[64];
  for (u32 i = 1; i <= 7; ++i) {
    const u32 v = rd32(c, c.esp + 4 * i);
    std::snprintf(buffer, sizeof buffer, "%s%x", i > 1 ? ", " : "", v);
    args += buffer;
    std::snprintf(buffer, sizeof buffer, "%s%.3f", i > 1 ? ", " : "", static_cast<double>(as_float(v)));
    floats += buffer;
  }
  std::printf("%s(%s) floats (%s)\n", name.c_str(), args.c_str(), floats.c_str());
  // Pointer candidates are gathered before the call, since the callee may move ESP and overwrite
  // its argument slots. The test is by range alone, so a plain number that falls in it is dumped
  // too. The dump shows the memory as the callee left it.
  u32 pointers[5];
  int count = 0;
  for (u32 i = 1; i <= 5; ++i) {
    const u32 v = rd32(c, c.esp + 4 * i);
    if (v >= 0x400000u && v <= 0x6FFFFFFFu) pointers[count++] = v;
  }
  f(c);
  std::printf("  = eax %x st0 %.4f top %u\n", c.eax, st(c, 0), c.fpu_top);
  for (int k = 0; k < count; ++k) {
    std::printf("    [%x]:", pointers[k]);
    for (u32 i = 0; i < 9; ++i) std::printf(" %x", rd32(c, pointers[k] + 4 * i));
    std::printf("\n");
  }
}

// A call of a function named in `call_trace_names`: traced on its first
// three calls, plain after that.
[[gnu::noinline]] void call_watched(CpuState& c, u32 target, HostFunction f) {
  if (auto it = c.call_trace_names.find(target); it != c.call_trace_names.end()) {
    // The count starts at 0 and is raised before the test, so calls 1, 2 and 3 are traced and call
    // 4 falls through to the plain call.
    if (++c.call_trace_counts[target] < 4) return call_traced(c, it->second, f);
  }
  f(c);
}

// A jump into a multi-entry body that came back out of a call from the host:
// the guest code would abandon the host's call.
[[noreturn, gnu::noinline]] void stop_unwind_out_of_host_call(u32 target) {
  char text[128];
  std::snprintf(text, sizeof text, "0x%08x, called by the runtime, jumped out of the call into a body", target);
  panic(text);
}

}  // namespace

SavedGuestState save_guest_state(const CpuState& c) {
  SavedGuestState s{{c.eax, c.ecx, c.edx, c.ebx, c.esp, c.ebp, c.esi, c.edi},
                    c.cf, c.zf, c.sf, c.of, c.df, c.last_result, c.interrupts_disabled, {}, c.fpu_top,
                    c.c0, c.c1, c.c2, c.c3, c.fpu_control};
  // The slots are copied in physical order, so `fpu_top` has to travel with them for ST(i) to name
  // the same value after a restore.
  std::memcpy(s.fpu_stack, c.fpu_stack, sizeof s.fpu_stack);
  return s;
}

void restore_guest_state(CpuState& c, const SavedGuestState& s) {
  // The indices must mirror the initializer in `save_guest_state`, where ESP is slot 4, between
  // EBX and EBP.
  c.eax = s.regs[0], c.ecx = s.regs[1], c.edx = s.regs[2], c.ebx = s.regs[3];
  c.esp = s.regs[4], c.ebp = s.regs[5], c.esi = s.regs[6], c.edi = s.regs[7];
  c.cf = s.cf, c.zf = s.zf, c.sf = s.sf, c.of = s.of, c.df = s.df, c.last_result = s.last_result;
  c.interrupts_disabled = s.interrupts_disabled;
  std::memcpy(c.fpu_stack, s.fpu_stack, sizeof c.fpu_stack);
  c.fpu_top = s.fpu_top, c.c0 = s.c0, c.c1 = s.c1, c.c2 = s.c2, c.c3 = s.c3, c.fpu_control = s.fpu_control;
}

void call_guest_address(CpuState& c, u32 target) {
  if (target >= import_thunk_base) {
    // The offset from the base is the table index: 0xF0000005 selects entry 5.
    const u32 index = target - import_thunk_base;
    if (index >= c.imports.size()) [[unlikely]]
      stop_past_import_table(c, target);
    const ImportEntry& entry = c.imports[index];
    if (c.import_trace) [[unlikely]]
      return call_import_traced(c, entry);
    if (!entry.handler) [[unlikely]]
      stop_missing_handler(entry);
    return entry.handler(c);
  }
  const HostFunction f = find_function(c.function_table, target);
  if (!f) [[unlikely]]
    stop_missing_code(c, target);
  // Only calls that arrive here can be traced; `enter_guest_function` runs a function it finds
  // directly, without this test.
  if (!c.call_trace_names.empty()) [[unlikely]]
    return call_watched(c, target, f);
  return f(c);
}

u32 call_guest_function(CpuState& c, u32 target, std::initializer_list<u32> arguments) {
  const u32 ebx = c.ebx, ebp = c.ebp, esi = c.esi, edi = c.edi;
  for (auto it = arguments.end(); it != arguments.begin();) push32(c, *--it);
  // A normal RET pops this 0 into `return_check`, which is how the tests after the call recognise
  // an ordinary return.
  push32(c, 0);
  if (++c.call_depth > c.max_call_depth) stop_runaway_recursion(c);
  {
    const HostCallBoundary boundary(c);
    call_guest_address(c, target);
  }
  --c.call_depth;
  // Tested before the general mismatch, because that one is only reported and execution goes on,
  // while an unwind must not cross the host's call.
  if (c.return_check == body_unwind_mark) stop_unwind_out_of_host_call(target);
  if (c.return_check != 0) {
    std::printf("0x%x, called by the runtime, went back to 0x%x instead\n", target, c.return_check);
  }
  c.ebx = ebx;
  c.ebp = ebp;
  c.esi = esi;
  c.edi = edi;
  return c.eax;
}

void stop_runaway_recursion(CpuState& c) {
  // Callers raise the depth before testing it, so this takes back the count for a callee that
  // never ran.
  --c.call_depth;
  char text[160];
  std::snprintf(text, sizeof text,
                "guest calls nested more than %u deep (esp 0x%x): the game's code recurses without end",
                c.max_call_depth, c.esp);
  panic(text);
}

void run_service_point(CpuState& c) {
  MachineState& m = *c.machine;
  if (m.service_point_stand_in) return m.service_point_stand_in(c);
  // A callback's own loops can reach a service point too; returning here keeps callbacks from
  // nesting.
  if (m.timers_running) return;
  // Cleared before the callbacks run, so a request raised meanwhile stays set for a later service
  // point.
  service_due.store(0, std::memory_order_relaxed);
  m.timers_running = true;

  const SavedGuestState saved = save_guest_state(c);

  // Callbacks slower than their period would keep a timer due for ever; past
  // this budget the rest waits for the next service point.
  constexpr auto callback_budget = std::chrono::milliseconds(250);
  const auto began = MonotonicClock::now();
  auto now = began;
  while (now - began < callback_budget) {
    auto& list = m.timers.entries;
    // Takes the first due entry in list order, not the one with the earliest deadline. The search
    // restarts after each callback, with a fresh `now`, since a callback may change the list.
    auto due = list.begin();
    while (due != list.end() && due->next_deadline > now) ++due;
    if (due == list.end()) break;
    // A copy, because the entry may be erased below or changed by the callback.
    const TimerEntry entry = *due;
    if (entry.periodic) {
      due->next_deadline += entry.period;
      // A timer slightly behind catches up on its missed ticks one by one. One that is still over
      // a second behind drops them: due 3 s ago with a 10 ms period, it restarts from `now`.
      if (due->next_deadline + std::chrono::seconds(1) < now) due->next_deadline = now;
    } else {
      list.erase(due);
    }
    // Compiled Windows code expects the direction flag clear on entry, but the interrupted loop
    // may have set it; the restore below brings its value back.
    c.df = 0;
    call_guest_function(c, entry.callback, {entry.id, 0, entry.user_data, 0, 0});
    now = MonotonicClock::now();
  }

  // Also puts ESP back, which `call_guest_function` leaves wherever the callback left it.
  restore_guest_state(c, saved);

  check_script_stall(c);
  if (m.dos_release_running) dos_pc_tick(c);
  m.timers_running = false;
  update_timer_deadline(m.timers, m.dos_release_running);
}

void host_sleep(CpuState& c, u64 seconds, u32 nanoseconds) {
  // Held to about 136 years, so the sum in nanoseconds can't overflow.
  const u64 whole = seconds < (u64{1} << 32) ? seconds : (u64{1} << 32);
  const auto start = MonotonicClock::now();
  std::this_thread::sleep_for(std::chrono::seconds(static_cast<i64>(whole)) + std::chrono::nanoseconds(nanoseconds));
  c.machine->idle_seconds += std::chrono::duration<double>(MonotonicClock::now() - start).count();
}

void trace_guest_function_entry(CpuState& c, u32 address) {
  ++c.entry_counts[address];
  // Every entry is counted, but only the watched address prints its caller and five arguments,
  // with those in the pointer range shown as strings.
  if (!c.watch_address || *c.watch_address != address) return;
  std::string line = "game error from 0x";
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%x", rd32(c, c.esp));
  line += buffer;
  line += ": ";
  for (u32 i = 1; i <= 5; ++i) {
    const u32 v = rd32(c, c.esp + 4 * i);
    if (i > 1) line += " | ";
    if (v >= 0x400000u && v <= 0x6FFFFFFFu) {
      line += take_first_chars(read_guest_string(c, v), 80);
    } else {
      std::snprintf(buffer, sizeof buffer, "0x%x", v);
      line += buffer;
    }
  }
  std::printf("%s\n", line.c_str());
}

}  // namespace recomp
