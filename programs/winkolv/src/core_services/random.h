// The game's random-number routines.
#pragma once

#include "layout/layout.h"

namespace kolv {

// One step of the generator: a one-to-one linear map of the 16-bit values.
constexpr u16 random_step(u16 u) {
  return static_cast<u16>((u << 1) ^ ((u ^ (u >> 2)) & 0xFE00) ^ ((u >> 2) & 0x0080) ^ ((u >> 11) & 0x001E) ^
                          ((u >> 14) & 1));
}

template <class L> void random_next(CpuState& c);
template <class L> void random_second_stream(CpuState& c);
template <class L> void random_between(CpuState& c);
template <class L> void random_range(CpuState& c);
template <class L> void random_range_second_stream(CpuState& c);
void write_object_trace_entry(CpuState& c);  // DOS only

}  // namespace kolv
