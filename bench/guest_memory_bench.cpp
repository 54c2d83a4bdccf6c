// The cost of the guest memory access rule and of the bulk string
// instructions, beside the host's own loads and memcpy/memset.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// A guest machine for the whole run: the 4 GiB space and the state behind it.
struct Machine {
  Machine() {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
  }
  ~Machine() { release_guest_space(c.memory); }
  MachineState machine;
  CpuState c;
};

Machine& machine() {
  static Machine m;
  return m;
}

// Random addresses in a 64 KiB stretch of game data (the cache holds it, so
// the rule itself is measured), aligned to the access width.
constexpr u32 data_block = 0x500000;

std::vector<u32> addresses(unsigned width) {
  std::mt19937 rng(7);
  u8* data = machine().c.memory + data_block;
  for (u32 i = 0; i < 0x10000; ++i) data[i] = static_cast<u8>(rng());
  std::vector<u32> a(4096);
  for (u32& x : a) x = data_block + (rng() & 0xFFFF & ~(width - 1));
  return a;
}

void per_access(benchmark::State& state, std::size_t count) {
  state.counters["per_access"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <unsigned Width>
void BM_GuestRead(benchmark::State& state) {
  CpuState& c = machine().c;
  const std::vector<u32> at = addresses(Width);
  for (auto _ : state) {
    u32 sum = 0;
    for (u32 a : at) sum += Width == 1 ? rd8(c, a) : Width == 2 ? rd16(c, a) : rd32(c, a);
    benchmark::DoNotOptimize(sum);
  }
  per_access(state, at.size());
}
BENCHMARK(BM_GuestRead<1>);
BENCHMARK(BM_GuestRead<2>);
BENCHMARK(BM_GuestRead<4>);

template <unsigned Width>
void BM_GuestWrite(benchmark::State& state) {
  CpuState& c = machine().c;
  const std::vector<u32> at = addresses(Width);
  u32 v = 0;
  for (auto _ : state) {
    for (u32 a : at) {
      if constexpr (Width == 1)
        wr8(c, a, v++);
      else if constexpr (Width == 2)
        wr16(c, a, v++);
      else
        wr32(c, a, v++);
    }
    benchmark::ClobberMemory();
  }
  per_access(state, at.size());
}
BENCHMARK(BM_GuestWrite<1>);
BENCHMARK(BM_GuestWrite<2>);
BENCHMARK(BM_GuestWrite<4>);

// The same loads straight from the reservation, without the rule.
template <class T>
void BM_HostRead(benchmark::State& state) {
  const u8* memory = machine().c.memory;
  const std::vector<u32> at = addresses(sizeof(T));
  for (auto _ : state) {
    u32 sum = 0;
    for (u32 a : at) {
      T v;
      std::memcpy(&v, memory + a, sizeof v);
      sum += v;
    }
    benchmark::DoNotOptimize(sum);
  }
  per_access(state, at.size());
}
BENCHMARK(BM_HostRead<u8>);
BENCHMARK(BM_HostRead<u16>);
BENCHMARK(BM_HostRead<u32>);

constexpr u32 block_size = 64 * 1024;
constexpr u32 source_block = 0x600000;
constexpr u32 destination_block = 0x700000;

// Bulk copies and fills of `bytes` bytes (the game's records: 16 to 320
// bytes; the 64 KiB blocks of its buffers), beside memcpy and memset of the
// same size. The width is a constant, as at every call site of the
// translated code, which takes the inline case there. Each names the way the
// string instruction takes (plain stores up to 64 bytes, and for fills a
// loop of them up to 512; the C library's copy for moves of 65 to 512 bytes;
// the out-of-line bulk path beyond and downward) and the host alignments the
// speed may depend on: the blocks' offsets in a cache line and in a page,
// and where the stack lies in its page, which the loader draws anew for each
// process.
std::string string_path(bool fill, bool down, u32 bytes) {
  if (down || bytes > 512) return "bulk";
  if (bytes <= 64) return "stores";
  return fill ? "store loop" : "memmove";
}

std::string alignments(const u8* source, const u8* destination) {
  const int here = 0;
  char text[96];
  std::snprintf(text, sizeof text, "src%%64=%u dst%%64=%u dst%%4096=%u stack%%4096=%u",
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(source) % 64),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(destination) % 64),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(destination) % 4096),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(&here) % 4096));
  return text;
}

template <unsigned Width>
void BM_RepMovs(benchmark::State& state) {
  CpuState& c = machine().c;
  c.df = static_cast<u8>(state.range(0));
  const u32 bytes = static_cast<u32>(state.range(1));
  std::memset(c.memory + source_block, 0x5A, bytes);
  for (auto _ : state) {
    c.ecx = bytes / Width;
    c.esi = c.df ? source_block + bytes - Width : source_block;
    c.edi = c.df ? destination_block + bytes - Width : destination_block;
    move_string(c, Width, 1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(string_path(false, c.df != 0, bytes) + " " +
                 alignments(c.memory + source_block, c.memory + destination_block));
  c.df = 0;
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * bytes);
}
BENCHMARK(BM_RepMovs<1>)->ArgNames({"df", "bytes"})->ArgsProduct({{0}, {16, 64, 320, block_size}});
BENCHMARK(BM_RepMovs<4>)
    ->ArgNames({"df", "bytes"})
    ->ArgsProduct({{0}, {16, 64, 320, block_size}})
    ->Args({1, 320})
    ->Args({1, block_size});

void BM_Memcpy(benchmark::State& state) {
  u8* memory = machine().c.memory;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  std::memset(memory + source_block, 0x5A, bytes);
  for (auto _ : state) {
    std::memcpy(memory + destination_block, memory + source_block, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes));
}
BENCHMARK(BM_Memcpy)->ArgName("bytes")->Arg(16)->Arg(64)->Arg(320)->Arg(block_size);

template <unsigned Width>
void BM_RepStos(benchmark::State& state) {
  CpuState& c = machine().c;
  c.eax = static_cast<u32>(state.range(0));
  const u32 bytes = static_cast<u32>(state.range(1));
  for (auto _ : state) {
    c.ecx = bytes / Width;
    c.edi = destination_block;
    store_string(c, Width, 1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(string_path(true, false, bytes) + " " +
                 alignments(c.memory + destination_block, c.memory + destination_block));
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * bytes);
}
BENCHMARK(BM_RepStos<1>)->ArgNames({"value", "bytes"})->ArgsProduct({{0}, {16, 64, 320, block_size}});
BENCHMARK(BM_RepStos<2>)->ArgNames({"value", "bytes"})->ArgsProduct({{0x1234}, {16, 64, 320, block_size}});
BENCHMARK(BM_RepStos<4>)
    ->ArgNames({"value", "bytes"})
    ->ArgsProduct({{0, 0x12345678}, {16, 64, 320, block_size}});

void BM_Memset(benchmark::State& state) {
  u8* memory = machine().c.memory;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    std::memset(memory + destination_block, 0, bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes));
}
BENCHMARK(BM_Memset)->ArgName("bytes")->Arg(16)->Arg(64)->Arg(320)->Arg(block_size);

// The small moves and fills with their blocks moved by `offset` bytes from a
// page start, and the source by 1 KiB against the destination as well, so a
// cost that depends on where the blocks lie shows as a spread here.
void BM_RepMovsPlaced(benchmark::State& state) {
  CpuState& c = machine().c;
  const u32 offset = static_cast<u32>(state.range(0));
  const u32 bytes = static_cast<u32>(state.range(1));
  const u32 source = source_block + 0x400 + offset, destination = destination_block + offset;
  std::memset(c.memory + source, 0x5A, bytes);
  for (auto _ : state) {
    c.ecx = bytes / 4;
    c.esi = source;
    c.edi = destination;
    move_string(c, 4, 1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(string_path(false, false, bytes) + " " + alignments(c.memory + source, c.memory + destination));
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * bytes);
}
BENCHMARK(BM_RepMovsPlaced)->ArgNames({"offset", "bytes"})->ArgsProduct({{0, 4, 32, 60, 2048}, {64, 320}});

void BM_RepStosPlaced(benchmark::State& state) {
  CpuState& c = machine().c;
  const u32 offset = static_cast<u32>(state.range(0));
  const u32 bytes = static_cast<u32>(state.range(1));
  const u32 destination = destination_block + offset;
  for (auto _ : state) {
    c.ecx = bytes / 4;
    c.edi = destination;
    c.eax = 0x12345678;
    store_string(c, 4, 1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(string_path(true, false, bytes) + " " +
                 alignments(c.memory + destination, c.memory + destination));
  state.SetBytesProcessed(static_cast<i64>(state.iterations()) * bytes);
}
BENCHMARK(BM_RepStosPlaced)->ArgNames({"offset", "bytes"})->ArgsProduct({{0, 4, 32, 60, 2048}, {64, 320}});

}  // namespace
}  // namespace recomp
