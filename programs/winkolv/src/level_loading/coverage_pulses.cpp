// The coverage pulses on the minimap.
#include "level_loading/coverage_pulses.h"

#include "display_driver/driver.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u8 coverage_structure = 8;
// Only the low byte of the limit is kept here. The 16-bit limit travels to draw_pulse_ring in
// working_point_x.
constexpr u32 pulse_limit_field = 50;  // low byte of the last limit
// The size stays in the structure's record between calls, so each pulse resumes where the last
// call left it.
constexpr u32 pulse_size_field = 51;
constexpr u32 range_per_percent = 80;  // map pixels
constexpr u32 largest_range = 2047;
constexpr u8 smallest_pulse = 2;
// The minimap's place on the screen: right of the view, lower on the
// high-resolution screen.
constexpr u32 minimap_screen_x = 288, high_resolution_minimap_dx = 320;
constexpr u32 minimap_screen_y = 146, high_resolution_minimap_dy = 146;
constexpr u32 pulse_ring_first = 7, pulse_ring_end = 8;
// The clip rectangle's four dwords.
constexpr u32 clip_left_at = 0, clip_top_at = 4, clip_right_at = 8, clip_bottom_at = 12;

// Ring centres and the clip rectangle both take their left edge from here, so they shift together
// by 320 when the high-resolution flag is set.
template <class L>
u32 minimap_screen_left(CpuState& c) {
  u32 x = static_cast<u32>(get(c, L::minimap_left)) + minimap_screen_x;
  if (get(c, L::high_resolution_flag) != 0) x += high_resolution_minimap_dx;
  return x;
}

}  // namespace

// While panel_lock_c is nonzero the whole pass is skipped, so the stored pulse sizes stand still
// as well as nothing being drawn.
template <class L>
void draw_coverage_pulses_if_allowed(CpuState& c) {
  constexpr recomp::Routine self = L::draw_coverage_pulses_if_allowed;
  recomp::function_entry(c, self);
  if (get(c, L::panel_lock_c) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::draw_coverage_pulses, return_point(self, 1));
  recomp::guest_return(c);
}

// The loop count lives in CL, each pulse's work between a push and a pop of
// EBP and ECX.
template <class L>
void draw_coverage_pulses(CpuState& c) {
  constexpr recomp::Routine self = L::draw_coverage_pulses;
  recomp::function_entry(c, self);
  c.ebp = structure_record<L>(0);
  recomp::set_cl(c, STRUCTURE_COUNT);
  do {
    const u32 structure = c.ebp;
    bool pulses = recomp::rd8(c, structure + StructureRecord::type_index) == coverage_structure;
    // The owner is found through the region the record points to, and that pointer is followed
    // only after the type has matched.
    if (pulses) {
      c.eax = recomp::rd32(c, structure + StructureRecord::region);
      pulses = recomp::rd8(c, c.eax + Region::owner) == get(c, L::local_player_side);
    }
    if (pulses) {
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      GUEST_CALL(c, L::percent_of_capacity, return_point(self, 1));
      // The range becomes an index into the overview tables, so it is capped: 25 percent gives
      // 2000, while 26 would give 2080 and becomes 2047.
      c.eax *= range_per_percent;
      if (c.eax >= largest_range + 1) c.eax = largest_range;
      c.esi = structure;
      const u32 across = recomp::rd32(c, L::overview_x_table + 4 * c.eax);
      const u32 down = recomp::rd32(c, L::overview_y_table + 4 * c.eax);
      // The limit is the x distance plus half its difference from the y distance. The shift must
      // be signed: 40 across and 30 down give 45, but 30 across and 40 down give 30 - 5 = 25.
      c.ebp = across + static_cast<u32>(static_cast<i32>(across - down) >> 1);
      c.eax = recomp::rd16(c, c.esi + StructureRecord::x);
      c.ebx = recomp::rd16(c, c.esi + StructureRecord::y);
      GUEST_CALL(c, L::map_point_to_minimap, return_point(self, 2));
      c.ebx += static_cast<u32>(get(c, L::minimap_top_margin)) - 2;
      // EBP holds the limit until here and is about to be popped, so the limit moves to DX first.
      recomp::set_dx(c, c.ebp);
      // The pops bring back the record address for the field accesses below. Pushing both again
      // keeps copies for the end of the pulse's work, because CL and BP are overwritten before
      // then.
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      recomp::set_cx(c, recomp::dx(c));
      recomp::wr8(c, c.ebp + pulse_limit_field, recomp::dl(c));
      put(c, L::working_point_x, recomp::cx(c));
      // The size grows only when the phase byte is nonzero; otherwise the same ring is drawn
      // again. CL becomes the limit plus one, so with a limit of 10 the size goes from 10 to 11,
      // which draw_pulse_ring leaves out as too large, and then 12 exceeds 11 and the size
      // restarts at 2.
      if (get(c, L::frame_phase_byte) != 0) {
        const u8 size = static_cast<u8>(recomp::rd8(c, c.ebp + pulse_size_field) + 1);
        recomp::set_cl(c, recomp::cl(c) + 1);
        recomp::wr8(c, c.ebp + pulse_size_field, size > recomp::cl(c) ? smallest_pulse : size);
      }
      c.eax += minimap_screen_left<L>(c);
      c.ecx = static_cast<u32>(get(c, L::minimap_top));
      c.ebx += minimap_screen_y;
      if (get(c, L::high_resolution_flag) != 0) c.ebx += high_resolution_minimap_dy;
      recomp::set_bp(c, recomp::rd8(c, c.ebp + pulse_size_field));
      recomp::set_cx(c, recomp::bp(c));
      GUEST_CALL(c, L::draw_pulse_ring, return_point(self, 3));
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
    }
    // This step runs for skipped structures too, and relies on EBP and CL being the record address
    // and loop count again.
    c.ebp += STRUCTURE_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    recomp::service_check(c);
  } while (recomp::cl(c) != 0);
  recomp::guest_return(c);
}

// Replaces the map coordinates in EAX and EBX with table entries. The full registers serve as
// indices, so the upper halves must be clear, as the caller's 16-bit reads leave them.
template <class L>
void map_point_to_minimap(CpuState& c) {
  recomp::function_entry(c, L::map_point_to_minimap);
  c.eax = recomp::rd32(c, L::overview_x_table + 4 * c.eax);
  c.ebx = recomp::rd32(c, L::overview_y_table + 4 * c.ebx);
  recomp::guest_return(c);
}

// Draws the pulse of size BP around AX, BX through the driver's shape slot,
// clipped to the minimap, while the size is between 2 and the working
// point's limit.
template <class L>
void draw_pulse_ring(CpuState& c) {
  constexpr recomp::Routine self = L::draw_pulse_ring;
  recomp::function_entry(c, self);
  const u32 clip = L::clip_left.address;
  recomp::push_all_registers(c);
  // The four dwords go on the stack above the saved registers. They must be popped in exactly the
  // reverse order, and before the registers are restored.
  for (u32 at : {clip_right_at, clip_left_at, clip_bottom_at, clip_top_at}) recomp::push32(c, recomp::rd32(c, clip + at));
  const u32 left = minimap_screen_left<L>(c);
  recomp::wr32(c, clip + clip_left_at, left);
  recomp::wr32(c, clip + clip_right_at, left + static_cast<u32>(get(c, L::minimap_width)));
  recomp::wr32(c, clip + clip_top_at, static_cast<u32>(get(c, L::minimap_top)));
  recomp::wr32(c, clip + clip_bottom_at,
               static_cast<u32>(get(c, L::minimap_top)) + static_cast<u32>(get(c, L::minimap_height)));
  c.ecx = pulse_ring_first;
  // With bounds 7 and 8 the loop runs once, and adding CX back yields the size passed in. A size
  // of 3 becomes 0xFFFC and then 3 again in 16 bits.
  recomp::set_bp(c, recomp::bp(c) - pulse_ring_first);
  do {
    recomp::push32(c, c.ebp);
    recomp::set_bp(c, recomp::bp(c) + recomp::cx(c));
    if (recomp::bp(c) >= smallest_pulse && recomp::bp(c) <= get(c, L::working_point_x)) {
      // The loop still needs ECX and EBP after the driver call, so all registers are saved around
      // it.
      recomp::push_all_registers(c);
      CALL_SLOT(L, c, slot::draw_pulse_shape, return_point(self, 1));
      recomp::pop_all_registers(c);
    }
    c.ebp = recomp::pop32(c);
    ++c.ecx;
    recomp::service_check(c);
  } while (c.ecx != pulse_ring_end);
  for (u32 at : {clip_top_at, clip_bottom_at, clip_left_at, clip_right_at}) recomp::wr32(c, clip + at, recomp::pop32(c));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_coverage_pulses_if_allowed)
KOLV_FOR_BOTH_RELEASES(draw_coverage_pulses)
KOLV_FOR_BOTH_RELEASES(map_point_to_minimap)
KOLV_FOR_BOTH_RELEASES(draw_pulse_ring)

}  // namespace kolv
