// The overview box's span copies. The unrolled routines turn the width into
// the step for the row's last byte once per call; every row then runs from
// that step down to offset 0 and on into the row end.
#include "span_loops_dos/span_copies.h"

#include <array>
#include <utility>

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// Where the steps of one unrolled routine lie: the high-resolution run
// (offsets 85..0) from `high_first`, the low-resolution run (offsets 42..0)
// from `low_first`, `size` bytes a step.
struct SpanRuns {
  u32 high_first, low_first, size;
};

// Step i in address order: the high run's offsets 85..0, then the low run's
// offsets 42..0.
constexpr u32 step_address(SpanRuns r, u32 i) {
  return i < span_high_steps ? r.high_first + r.size * i : r.low_first + r.size * (i - span_high_steps);
}
constexpr u32 step_offset(u32 i) { return i < span_high_steps ? span_high_steps - 1 - i : span_steps - 1 - i; }

// The step that an address names, or -1.
constexpr int step_at(SpanRuns r, u32 address) {
  const u32 high = address - r.high_first, low = address - r.low_first;
  if (high < r.size * span_high_steps && high % r.size == 0) return static_cast<int>(high / r.size);
  if (low < r.size * span_low_steps && low % r.size == 0) return static_cast<int>(span_high_steps + low / r.size);
  return -1;
}

// The row end's addition of the destination pitch, with its carry.
template <class L>
void step_destination(CpuState& c) {
  const u32 pitch = static_cast<u32>(get(c, L::panel_stride));
  c.cf = c.edi + pitch < c.edi;
  c.edi += pitch;
}

// The flags of the row count's last decrement, to 0 (CF is the addition's).
void last_row_counted(CpuState& c) {
  c.zf = 1;
  c.sf = 0;
  c.of = 0;
  c.last_result = 0;
}

// The plain copy: AL = [EBP + k], [EDI + k] = AL.
template <class L>
struct Copy {
  using Layout = L;
  static constexpr SpanRuns runs{L::span_copy_high_first_step, L::span_copy_low_first_step, L::span_copy_step_size};
  static void row(CpuState& c, u32 last) {
    for (u32 k = last + 1; k-- != 0;) {
      recomp::set_al(c, rd8(c, c.ebp + k));
      wr8(c, c.edi + k, c.eax);
    }
    c.ebp += static_cast<u32>(get(c, L::overview_width));
  }
};

// The image over the remapped background: AL = remap[[ESI + k]] (the whole
// byte indexes the table), AH = [EBP + k], and AH wins unless it is 0.
template <class L>
struct Remapped {
  using Layout = L;
  static constexpr SpanRuns runs{L::remapped_span_high_first_step, L::remapped_span_low_first_step,
                                 L::remapped_span_step_size};
  static void row(CpuState& c, u32 last) {
    for (u32 k = last + 1; k-- != 0;) {
      u32 colour = rd8(c, c.ebx + rd8(c, c.esi + k));
      const u32 image = rd8(c, c.ebp + k);
      if (image != 0) colour = image;
      c.eax = (c.eax & 0xFFFF0000u) | image << 8 | colour;
      wr8(c, c.edi + k, colour);
    }
    const u32 width = static_cast<u32>(get(c, L::overview_width));
    c.ebp += width;
    c.esi += width;
  }
};

// From step `step` on: the rest of this row, then the following rows through
// the jump at the loop head (EDX), then the return. With no rows to draw the
// routine returns at once (the count would otherwise run through 2^32).
template <class Rows>
void run_rows(CpuState& c, int step) {
  using L = typename Rows::Layout;
  if (c.ecx == 0) return recomp::guest_return(c);
  for (;;) {
    Rows::row(c, step_offset(static_cast<u32>(step)));
    step_destination<L>(c);
    if (--c.ecx == 0) break;
    recomp::service_check(c);
    // The loop head.
    recomp::service_check(c);
    step = step_at(Rows::runs, c.edx);
    if (step < 0) return recomp::call_guest_address(c, c.edx);
  }
  last_row_counted(c);
  recomp::guest_return(c);
}

// The common entry of both unrolled routines once the registers are loaded
// (EDX = the width): the width table of the resolution, then the loop head.
// A width of 0 or no rows returns at once.
template <class Rows>
void enter_rows(CpuState& c, u32 high_table, u32 low_table) {
  using L = typename Rows::Layout;
  if (c.ecx == 0 || c.edx == 0) return recomp::guest_return(c);
  // The slot is game data: it names one of the steps, or the routine jumps
  // where it points.
  const u8 high = get(c, L::high_resolution_flag);
  recomp::set_logic_flags(c, high, 1);
  c.edx = rd32(c, (high != 0 ? high_table : low_table) + 4 * c.edx);
  recomp::service_check(c);
  const int step = step_at(Rows::runs, c.edx);
  if (step < 0) return recomp::call_guest_address(c, c.edx);
  run_rows<Rows>(c, step);
}

template <class Rows, u32 i>
void step_entry(CpuState& c) {
  recomp::function_entry(c, recomp::Routine{step_address(Rows::runs, i)});
  run_rows<Rows>(c, static_cast<int>(i));
}

template <class Rows, std::size_t... i>
constexpr std::array<recomp::FunctionEntry, span_steps> make_step_entries(std::index_sequence<i...>) {
  return {recomp::FunctionEntry{step_address(Rows::runs, i), &step_entry<Rows, i>}...};
}
template <class Rows>
constexpr auto step_entries = make_step_entries<Rows>(std::make_index_sequence<span_steps>{});

}  // namespace

template <class L>
void copy_span_unrolled(CpuState& c) {
  recomp::function_entry(c, L::copy_span_unrolled);
  c.ebp = get(c, L::overview_marks_image);
  c.edi = get(c, L::panel_picture_address) + static_cast<u32>(get(c, L::overview_offset));
  c.ecx = static_cast<u32>(get(c, L::overview_height));
  c.eax = 0;
  c.edx = static_cast<u32>(get(c, L::overview_width));
  enter_rows<Copy<L>>(c, L::span_copy_high_table, L::span_copy_low_table);
}

template <class L>
void draw_span_remapped_unrolled(CpuState& c) {
  recomp::function_entry(c, L::draw_span_remapped_unrolled);
  GUEST_CALL(c, L::select_span_background, L::remapped_span_background_return);
  c.ebp = get(c, L::overview_marks_image);
  c.edi = get(c, L::panel_picture_address) + static_cast<u32>(get(c, L::overview_offset));
  c.ecx = static_cast<u32>(get(c, L::overview_height));
  c.ebx = L::territory_fill_colours;
  c.eax = 0;
  c.edx = static_cast<u32>(get(c, L::overview_width));
  enter_rows<Remapped<L>>(c, L::remapped_span_high_table, L::remapped_span_low_table);
}

template <class L>
void copy_span_dwords(CpuState& c) {
  recomp::function_entry(c, L::copy_span_dwords);
  c.esi = get(c, L::overview_terrain_image);
  c.edi = get(c, L::panel_picture_address) + static_cast<u32>(get(c, L::overview_offset));
  c.edx = static_cast<u32>(get(c, L::overview_height));
  // No rows: nothing to copy (the count would run down from 2^32). Rows of
  // no bytes still step the destination and count down.
  if (c.edx == 0) return recomp::guest_return(c);
  for (;;) {
    recomp::push32(c, c.edi);
    c.ebx = static_cast<u32>(get(c, L::overview_width));
    c.ecx = c.ebx >> 2;
    recomp::move_string(c, 4, 1);
    c.ecx = c.ebx & 3;
    recomp::move_string(c, 1, 1);
    c.edi = recomp::pop32(c);
    step_destination<L>(c);
    if (--c.edx == 0) break;
    recomp::service_check(c);
  }
  last_row_counted(c);
  recomp::guest_return(c);
}

template <class L>
std::span<const recomp::FunctionEntry> span_copy_step_entries() {
  return step_entries<Copy<L>>;
}
template <class L>
std::span<const recomp::FunctionEntry> remapped_span_step_entries() {
  return step_entries<Remapped<L>>;
}

KOLV_FOR_BOTH_RELEASES(copy_span_unrolled)
KOLV_FOR_BOTH_RELEASES(draw_span_remapped_unrolled)
KOLV_FOR_BOTH_RELEASES(copy_span_dwords)
template std::span<const recomp::FunctionEntry> span_copy_step_entries<Dos>();
template std::span<const recomp::FunctionEntry> span_copy_step_entries<Win>();
template std::span<const recomp::FunctionEntry> remapped_span_step_entries<Dos>();
template std::span<const recomp::FunctionEntry> remapped_span_step_entries<Win>();

}  // namespace kolv
