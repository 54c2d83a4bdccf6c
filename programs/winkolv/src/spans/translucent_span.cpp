// The translucent overview rows: territory code x 256 + terrain colour
// through the blend table into the side panel.
#include "spans/translucent_span.h"

#include <array>
#include <utility>

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// Step i of the labels: the high run's offsets 85..0, then the low run's
// offsets 42..0, in address order.
template <class L>
constexpr u32 step_address(u32 i) {
  return i < translucent_high_steps
             ? L::translucent_high_first_step + L::translucent_step_size * i
             : L::translucent_low_first_step + L::translucent_step_size * (i - translucent_high_steps);
}
constexpr u32 step_offset(u32 i) {
  return i < translucent_high_steps ? translucent_high_steps - 1 - i : translucent_steps - 1 - i;
}

template <class L>
constexpr std::array<u32, translucent_steps> step_addresses = [] {
  std::array<u32, translucent_steps> a{};
  for (u32 i = 0; i < translucent_steps; ++i) a[i] = step_address<L>(i);
  return a;
}();

// The step that an address names, or -1.
template <class L>
int step_at(u32 address) {
  for (u32 i = 0; i < translucent_steps; ++i)
    if (step_addresses<L>[i] == address) return static_cast<int>(i);
  return -1;
}

// From the step `step` on: the rest of this row, then the following rows
// through the row jump (EDX), then the exit.
template <class L>
void run_rows(CpuState& c, int step) {
  // No rows: the count would otherwise run through 2^32 rows.
  if (c.ecx == 0) {
    c.ebp = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  for (;;) {
    for (u32 k = step_offset(static_cast<u32>(step)) + 1; k-- != 0;) {
      c.eax = (c.eax & 0xFFFF0000u) | u32{rd8(c, c.esi + k)} << 8 | rd8(c, c.ebp + k);
      c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, c.ebx + c.eax);
      wr8(c, c.edi + k, c.eax);
    }
    c.esi += get(c, L::overview_width);
    c.ebp += get(c, L::overview_width);
    c.edi += static_cast<u32>(get(c, L::panel_stride));
    if (--c.ecx == 0) break;
    recomp::service_check(c);
    // The row jump.
    recomp::service_check(c);
    step = step_at<L>(c.edx);
    if (step < 0) return recomp::call_guest_address(c, c.edx);
  }
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L, u32 i>
void step_entry(CpuState& c) {
  recomp::function_entry(c, recomp::Routine{step_address<L>(i)});
  run_rows<L>(c, static_cast<int>(i));
}

template <class L, std::size_t... i>
constexpr std::array<recomp::FunctionEntry, translucent_steps> make_step_entries(std::index_sequence<i...>) {
  return {recomp::FunctionEntry{step_address<L>(i), &step_entry<L, i>}...};
}
template <class L>
constexpr auto step_entries = make_step_entries<L>(std::make_index_sequence<translucent_steps>{});

}  // namespace

template <class L>
void draw_span_translucent_unrolled(CpuState& c) {
  constexpr recomp::Routine self = L::draw_span_translucent_unrolled;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::pick_territory_image, L::translucent_pick_return);
  c.ebp = get(c, L::overview_terrain_image);
  c.edi = get(c, L::panel_picture_address) + static_cast<u32>(get(c, L::overview_offset));
  c.ecx = get(c, L::overview_height);
  c.ebx = L::blend_table;
  c.eax = 0;
  c.edx = get(c, L::overview_width);
  // An overview of no rows or of rows of no pixels draws nothing.
  if (c.ecx == 0 || c.edx == 0) {
    c.ebp = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  // The slot of the table is game data: it names one of the steps, or the
  // routine jumps where it points.
  const u32 table = get(c, L::high_resolution_flag) != 0 ? L::translucent_high_table : L::translucent_low_table;
  c.edx = rd32(c, table + 4 * c.edx);
  recomp::service_check(c);
  const int step = step_at<L>(c.edx);
  if (step < 0) return recomp::call_guest_address(c, c.edx);
  run_rows<L>(c, step);
}

template <class L>
std::span<const recomp::FunctionEntry> translucent_step_entries() {
  return step_entries<L>;
}

KOLV_FOR_BOTH_RELEASES(draw_span_translucent_unrolled)
template std::span<const recomp::FunctionEntry> translucent_step_entries<Dos>();
template std::span<const recomp::FunctionEntry> translucent_step_entries<Win>();

}  // namespace kolv
