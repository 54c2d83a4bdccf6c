// Cost of the Windows release's once-a-frame message check (PeekMessageA with
// PM_REMOVE) with the real, headless host services: an empty queue with five
// window timers not yet due, and one message posted and taken per check.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "cpu/guest_memory.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/window_names.h"
#include "host/user32/windows/window_timers.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 stack_top = 0x6FFFFF00u;
constexpr u32 msg_record = 0x00300000u;

struct BenchMachine {
  CpuState c;
  MachineState machine;
  HostFunction peek = match_user32_window_name("PeekMessageA");

  BenchMachine() {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
    c.esp = stack_top;
    machine.window.main_window = 0x104;
    for (u32 id = 1; id <= 5; ++id)
      register_window_timer(machine, MonotonicClock::now() + std::chrono::hours(1), machine.window.main_window, id,
                            100, 0);
  }
  ~BenchMachine() { release_guest_space(c.memory); }

  u32 peek_message() {
    for (u32 word : {u32{1}, u32{0}, u32{0}, u32{0}, msg_record}) push32(c, word);
    push32(c, 0x401000);
    peek(c);
    return c.eax;
  }
};

void BM_PeekMessageEmptyQueue(benchmark::State& state) {
  BenchMachine bench;
  for (auto _ : state) benchmark::DoNotOptimize(bench.peek_message());
}
BENCHMARK(BM_PeekMessageEmptyQueue);

void BM_PeekMessagePostedAndTaken(benchmark::State& state) {
  BenchMachine bench;
  for (auto _ : state) {
    post_message(bench.machine, window_message::mouse_move, 0, 0x00F00140);
    benchmark::DoNotOptimize(bench.peek_message());
  }
}
BENCHMARK(BM_PeekMessagePostedAndTaken);

}  // namespace
}  // namespace recomp
