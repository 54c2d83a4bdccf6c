// Entries that the game's function tables list at a later instruction of a
// routine (or inside one), where the routine simply goes on from there: the
// routine's own bytes in the player's executable run from that address, one
// instruction at a time on the same state, until the routine returns.
// Leaving the routine's bytes in any other way, or running for longer than
// any pass of the routine could, stops the game with a message that names
// the entry.
#pragma once

#include <cstdio>
#include <string>

#include "base/panic.h"
#include "cpu/interpreter.h"
#include "layout/layout.h"

namespace kolv {

// More instructions than any pass of such a routine runs (the longest scans
// all 240 object records).
inline constexpr u32 max_own_bytes_instructions = 1u << 20;

[[noreturn, gnu::noinline]] inline void stop_own_bytes(u32 entry, u32 first, u32 end, const char* what, u32 at) {
  char text[224];
  std::snprintf(text, sizeof text,
                "the game's own code entered at 0x%08x (in its routine at 0x%08x-0x%08x) %s at 0x%08x: this copy of "
                "the game differs from the one this program knows",
                entry, first, end - 1, what, at);
  recomp::panic(text);
}

// Runs the bytes of the routine that spans `first` to `end` (exclusive) from
// `entry` on until its return.
inline void run_own_bytes_to_return(CpuState& c, u32 entry, u32 first, u32 end) {
  u32 at = entry;
  for (u32 count = 0;; ++count) {
    if (at < first || at >= end) stop_own_bytes(entry, first, end, "went on outside the routine", at);
    if (count == max_own_bytes_instructions) stop_own_bytes(entry, first, end, "ran without returning, last", at);
    const recomp::Step step = recomp::run_one_instruction(c, at);
    if (step.end != recomp::StepEnd::next) return;  // the routine's return, or a call that came back elsewhere
    at = step.next;
  }
}

// The function-table entry at `entry` of the routine `routine`, whose bytes
// end at `end`.
template <const recomp::Routine& self, const recomp::Routine& routine, u32 end>
void own_bytes_entry(CpuState& c) {
  static_assert(routine.address <= self.address && self.address < end, "the entry lies in its routine's bytes");
  recomp::function_entry(c, self);
  run_own_bytes_to_return(c, self.address, routine.address, end);
}

}  // namespace kolv
