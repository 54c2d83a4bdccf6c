// The objects within a rectangle: through the coarse cells around its
// corner, or over the whole object table for the marks of an impact.
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;
namespace F = ObjectField;

// Finds the objects in a rectangle in two ways. The cell search takes the coarse cell of the
// corner, visits nine cells by signed offsets and calls the per-cell routine, which appends
// matching indexes at EDI; the corners travel between the two in globals. It relies on cell counts
// and lists that were filled beforehand. The impact search tests the whole object table instead
// and calls the marking routine for each hit.
constexpr u32 cells = 256;

}  // namespace

template <class L>
void collect_objects_in_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::collect_objects_in_rectangle;
  recomp::function_entry(c, self);
  c.ebp = L::cell_neighbour_offsets;
  c.edi = L::rectangle_object_list;
  put(c, L::cell_search_left, recomp::ax(c));
  put(c, L::cell_search_top, recomp::bx(c));
  put(c, L::step_point_x, recomp::cx(c));
  put(c, L::step_point_y, recomp::dx(c));
  GUEST_CALL(c, L::coarse_cell_of_point, return_point(self, 1));
  c.esi = recomp::al(c);
  const u32 list_end = L::rectangle_object_list + 9 * 32;
  for (u32 k = 0; k < 9; ++k) {
    c.ecx = 9 - k;
    push32(c, c.esi);
    // The offset is sign-extended, so byte 0xF0 means -16. From cell 5 that wraps to a huge
    // unsigned value, so the one test against 256 rejects cells off either end.
    c.eax = static_cast<u32>(static_cast<i32>(static_cast<int8_t>(rd8(c, c.ebp))));
    c.ebp += 1;
    c.esi += c.eax;
    // A cell off the map has no lists: it is skipped.
    if (c.esi < cells) {
      recomp::set_dl(c, rd8(c, L::cell_object_counts + c.esi));
      // The list holds 288 entries: a cell that would run past it is cut short.
      const u32 room = list_end - c.edi;
      if (recomp::dl(c) > room) recomp::set_dl(c, room);
      // The per-cell routine tests its count at the bottom of its loop, so a count of 0 would run
      // 256 times. It must not be called for an empty cell or when the list is full.
      if (recomp::dl(c) != 0) {
        push32(c, c.ecx);
        push32(c, c.ebp);
        GUEST_CALL(c, L::collect_cell_objects_in_rectangle, return_point(self, 2));
        c.ebp = pop32(c);
        c.ecx = pop32(c);
      }
    }
    c.esi = pop32(c);
    if (k < 8) recomp::service_check(c);
  }
  c.ecx = 0;
  // 255 closes the list after the last entry, so 288 entries take 289 bytes.
  recomp::set_al(c, 255);
  recomp::store_string(c, 1, 0);
  recomp::guest_return(c);
}

template <class L>
void collect_cell_objects_in_rectangle(CpuState& c) {
  recomp::function_entry(c, L::collect_cell_objects_in_rectangle);
  push32(c, c.ebx);
  c.ebx = 0;
  c.esi = L::cell_object_lists + 32 * c.esi;
  recomp::set_ch(c, recomp::dl(c));
  c.eax = 0;
  // Corners and positions are compared as signed 16-bit numbers, so a left edge of 0xFFF0 counts
  // as -16.
  const auto x1 = static_cast<int16_t>(get(c, L::cell_search_left));
  const auto y1 = static_cast<int16_t>(get(c, L::cell_search_top));
  const auto x2 = static_cast<int16_t>(get(c, L::step_point_x));
  const auto y2 = static_cast<int16_t>(get(c, L::step_point_y));
  for (;;) {
    recomp::set_dl(c, rd8(c, c.esi));
    c.esi += 1;
    // The largest product, 255 * 184 = 46920, fits in AX, and EAX was cleared before the loop, so
    // the full register is the table offset.
    recomp::set_ax(c, F::record_size * recomp::dl(c));
    c.ebp = L::object_table + c.eax;
    recomp::set_bl(c, rd8(c, c.ebp + F::mode) == 1 ? 1 : 0);
    // The tested point lies 8 units in from the stored position, or 16 for an object in mode 1.
    const u16 centre = 8 + 8 * recomp::bl(c);
    const auto x = static_cast<int16_t>(rd16(c, c.ebp + F::x) + centre);
    const auto y = static_cast<int16_t>(rd16(c, c.ebp + F::y) + centre);
    recomp::set_ax(c, static_cast<u16>(y));
    if (x >= x1 && x <= x2 && y >= y1 && y <= y2) {
      recomp::set_al(c, recomp::dl(c));
      recomp::store_string(c, 1, 0);
    }
    recomp::set_ch(c, recomp::ch(c) - 1);
    if (recomp::ch(c) == 0) break;
    recomp::service_check(c);
  }
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void mark_impact_targets_in_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::mark_impact_targets_in_rectangle;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 rect = L::check_rectangle;
  wr32(c, rect, c.eax);
  wr32(c, rect + 4, c.ebx);
  wr32(c, rect + 8, c.ecx);
  wr32(c, rect + 12, c.edx);
  c.ebp = L::object_table;
  // The loop replaces just the low half of EAX, so clearing it here keeps x and y between 0 and
  // 65535 in the signed 32-bit comparison.
  c.eax = 0;
  for (u32 i = 0; i < 240; ++i) {
    c.ecx = 240 - i;
    const bool present = rd8(c, c.ebp + F::side_flags) & 4;
    const bool left_out = get(c, L::skip_mode_2_flag) != 0 && rd8(c, c.ebp + F::mode) == 2;
    if (present && !left_out) {
      const auto in = [&](u32 v, u32 low, u32 high) {
        return static_cast<i32>(v) >= static_cast<i32>(rd32(c, low)) && static_cast<i32>(v) <= static_cast<i32>(rd32(c, high));
      };
      recomp::set_ax(c, rd16(c, c.ebp + F::x));
      bool inside = in(c.eax, rect, rect + 8);
      if (inside) {
        recomp::set_ax(c, rd16(c, c.ebp + F::y));
        inside = in(c.eax, rect + 4, rect + 12);
      }
      if (inside) {
        push32(c, c.ebp);
        push32(c, c.ecx);
        push32(c, c.eax);
        // The four bounds are kept on the guest stack across the call and popped in reverse, so
        // the next object is tested against the same rectangle even if marking reuses that memory.
        for (u32 k = 0; k < 4; ++k) push32(c, rd32(c, rect + 4 * k));
        GUEST_CALL(c, L::mark_impact_target, return_point(self, 1));
        for (u32 k = 4; k-- > 0;) wr32(c, rect + 4 * k, pop32(c));
        c.eax = pop32(c);
        c.ecx = pop32(c);
        c.ebp = pop32(c);
      }
    }
    c.ebp += F::record_size;
    if (i < 239) recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(collect_objects_in_rectangle)
KOLV_FOR_BOTH_RELEASES(collect_cell_objects_in_rectangle)
KOLV_FOR_BOTH_RELEASES(mark_impact_targets_in_rectangle)

}  // namespace kolv
