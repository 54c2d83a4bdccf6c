// The numbers the status panel draws for its subject, and the largest values
// of the object-type data that scale its bar.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The record of values the panel draws (14 bytes).
namespace StatusValues {
inline constexpr u32 member_sum = 0;
inline constexpr u32 hours = 1;
inline constexpr u32 minutes = 2;
inline constexpr u32 seconds = 3;
inline constexpr u32 kind = 4;
inline constexpr u32 mode = 5;
inline constexpr u32 current = 6;  // u16
inline constexpr u32 maximum = 8;  // u16, never 0
inline constexpr u32 scale = 10;   // u16
inline constexpr u32 member_count = 12;  // u16
}  // namespace StatusValues

template <class L> void find_largest_entry44_value(CpuState& c);
template <class L> void find_largest_entry42_value(CpuState& c);
template <class L> void update_status_values(CpuState& c);
void fill_subject_kind_values(CpuState& c);

}  // namespace kolv
