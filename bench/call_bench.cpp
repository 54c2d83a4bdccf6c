// Cost of a guest call: by name (push, function-table dispatch, guest return,
// compare), and through the dispatcher to a translated function and to an
// import handler.
//
// The function table is as large as the game's (10,376 functions at random
// addresses in the two releases' code ranges), and the calls rotate through
// 1,024 of its addresses in random order so that the lookup can't be learnt.
// Behind those addresses stands one host function, or, in the "distinct"
// cases, 1,024 different ones, so that the host's indirect call can't be
// predicted either, as with the game's own routines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <utility>
#include <random>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 stack_top = 0x6FFFFF00u;
constexpr u32 return_address = 0x401005u;
constexpr std::size_t rotation = 1024;  // a power of two
constexpr std::size_t import_count = 400;

void callee(CpuState& c) { guest_return(c); }

// 1,024 different host functions.
template <std::size_t N>
void distinct_callee(CpuState& c) {
  c.eax += N;
  guest_return(c);
}

template <std::size_t... N>
constexpr std::array<HostFunction, sizeof...(N)> distinct_callees(std::index_sequence<N...>) {
  return {&distinct_callee<N>...};
}

constexpr std::array<HostFunction, rotation> callees = distinct_callees(std::make_index_sequence<rotation>());

// A stdcall import of one argument.
void import_handler(CpuState& c) {
  c.eax = rd32(c, c.esp + 4) + 1;
  guest_return(c, 4);
}

struct BenchMachine {
  CpuState c;
  MachineState machine;
  std::vector<u32> functions;  // addresses to call, in call order
  std::vector<u32> thunks;     // import thunk addresses, in call order

  explicit BenchMachine(bool distinct) {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
    c.esp = stack_top;

    std::mt19937 random(1998);
    std::unordered_set<u32> taken;
    std::vector<u32> all;
    auto add = [&](u32 first, u32 last, std::size_t count) {
      std::uniform_int_distribution<u32> pick(first, last);
      while (count > 0) {
        const u32 a = pick(random);
        if (!taken.insert(a).second) continue;
        all.push_back(a);
        --count;
      }
    };
    add(0x401000, 0x4A0119, 4362);
    add(0x1000002, 0x10B0C3E, 6014);
    reserve_functions(c.function_table, all.size());
    for (u32 a : all) insert_function(c.function_table, a, &callee);

    std::shuffle(all.begin(), all.end(), random);
    functions.assign(all.begin(), all.begin() + rotation);
    if (distinct)
      for (std::size_t i = 0; i < rotation; ++i) insert_function(c.function_table, functions[i], callees[i]);

    for (std::size_t i = 0; i < import_count; ++i)
      c.imports.push_back({"bench.dll!Function" + std::to_string(i), &import_handler});
    std::uniform_int_distribution<u32> pick(0, import_count - 1);
    for (std::size_t i = 0; i < rotation; ++i) thunks.push_back(import_thunk_base + pick(random));
  }
  ~BenchMachine() { release_guest_space(c.memory); }
};

BenchMachine& bench_machine(bool distinct = false) {
  static BenchMachine one(false), many(true);
  return distinct ? many : one;
}

void BM_CallByName(benchmark::State& state) {
  BenchMachine& b = bench_machine(state.range(0) != 0);
  CpuState& c = b.c;
  std::size_t i = 0;
  for (auto _ : state) {
    const bool went_on = call_guest(c, b.functions[i++ & (rotation - 1)], return_address);
    benchmark::DoNotOptimize(went_on);
  }
  if (c.esp != stack_top || c.call_depth != 0) state.SkipWithError("the guest stack didn't come back");
}
BENCHMARK(BM_CallByName)->ArgName("distinct")->Arg(0)->Arg(1);

void BM_DispatchToTranslatedFunction(benchmark::State& state) {
  BenchMachine& b = bench_machine(state.range(0) != 0);
  CpuState& c = b.c;
  std::size_t i = 0;
  for (auto _ : state) {
    push32(c, return_address);
    call_guest_address(c, b.functions[i++ & (rotation - 1)]);
    benchmark::DoNotOptimize(c.return_check == return_address);
  }
  if (c.esp != stack_top) state.SkipWithError("the guest stack didn't come back");
}
BENCHMARK(BM_DispatchToTranslatedFunction)->ArgName("distinct")->Arg(0)->Arg(1);

void BM_DispatchToImportHandler(benchmark::State& state) {
  BenchMachine& b = bench_machine();
  CpuState& c = b.c;
  std::size_t i = 0;
  for (auto _ : state) {
    push32(c, 7);
    push32(c, return_address);
    call_guest_address(c, b.thunks[i++ & (rotation - 1)]);
    benchmark::DoNotOptimize(c.return_check == return_address);
    benchmark::DoNotOptimize(c.eax);
  }
  if (c.esp != stack_top) state.SkipWithError("the guest stack didn't come back");
}
BENCHMARK(BM_DispatchToImportHandler);

}  // namespace
}  // namespace recomp
