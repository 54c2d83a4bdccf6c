// Each detail is an image at a fixed offset from the structure's corner, made
// a view position by the camera; the display driver clips it. The Windows
// release numbers these images 11 higher.
#include "object_drawing/exit_decorations.h"

#include "effects/draw_list.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

// Draws `number` at the structure's corner plus (dx, dy), ESI and EBP saved
// around the driver's call.
template <class L>
[[nodiscard]] bool draw_at(CpuState& c, u32 number, u16 dx, u16 dy, u32 return_address) {
  // The sum is cut to 16 bits, so a detail left of or above the view becomes a negative word:
  // corner 100, camera 130 and dx 16 give -14, held as 0xFFF2. For the same reason an offset of -1
  // can be passed as a u16.
  recomp::set_ax(c, rd16(c, c.ebp + SR::x) - get(c, L::camera_x) + dx);
  recomp::set_bx(c, rd16(c, c.ebp + SR::y) - get(c, L::camera_y) + dy);
  recomp::set_cx(c, number);
  push32(c, c.esi);
  push32(c, c.ebp);
  // On false the call did not come back here. ESI and EBP are then still on the stack, so the
  // caller must return at once, with no pops and no guest_return of its own.
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, recomp::rd32(c, L::render_driver_table + driver_slot::draw_image),
                                             return_address),
                 false);
  c.ebp = pop32(c);
  c.esi = pop32(c);
  return true;
}

// A lamp: AL picks its place (AL times `spacing` as an 8-bit product, plus
// `left`), AH its image (2048 plus the byte AH + `first`).
template <class L>
[[nodiscard]] bool draw_lamp(CpuState& c, u8 spacing, u16 left, u16 top, u8 first, u32 return_address) {
  // AL and AH are both read before draw_at, which overwrites AX with the view position.
  const u16 dx = static_cast<u16>(recomp::al(c) * spacing + left);
  // The inner sum wraps within a byte, so the number stays between 2048 and 2303.
  const u32 number = 2048u + static_cast<u8>(recomp::ah(c) + first);
  return draw_at<L>(c, number, dx, top, return_address);
}

}  // namespace

// Expects the structure in EBP. A call that finds the countdown above zero only lowers it; a call
// that finds zero releases a puff and reloads it.
template <class L>
void emit_exit_structure_smoke(CpuState& c) {
  constexpr recomp::Routine self = L::emit_exit_structure_smoke;
  recomp::function_entry(c, self);
  const u32 countdown = c.ebp + SR::exit_smoke_countdown;
  if (rd8(c, countdown) != 0) {
    wr8(c, countdown, rd8(c, countdown) - 1u);
    recomp::guest_return(c);
    return;
  }
  GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 1));
  // Gives 8 to 11. From 8, eight calls count down to zero and the ninth spawns, so puffs come 9 to
  // 12 calls apart.
  wr8(c, countdown, (recomp::al(c) & 3u) | 8u);
  // A map position, 34 right of and 13 above the corner: the camera is not subtracted here, unlike
  // in draw_at. EBP must have survived the random call.
  recomp::set_ax(c, rd16(c, c.ebp + SR::x) + 34u);
  recomp::set_bx(c, rd16(c, c.ebp + SR::y) - 13u);
  GUEST_CALL(c, L::spawn_random_map_sprite, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

// The counter moves only when this is called, so the light stands still while the structure is not
// being drawn as powered.
template <class L>
void draw_exit_blink_light(CpuState& c) {
  constexpr recomp::Routine self = L::draw_exit_blink_light;
  recomp::function_entry(c, self);
  const u8 counter = static_cast<u8>((rd8(c, c.ebp + SR::blink_counter) + 1u) & 15u);
  wr8(c, c.ebp + SR::blink_counter, counter);
  // Bit 2 changes every four steps: counters 0 to 3 show 2119, 4 to 7 show 2120, and the same
  // again up to 15.
  const u16 number = decoration_image<L>((counter & 4u) != 0 ? 2120 : 2119);
  if (!draw_at<L>(c, number, 16, 48, recomp::return_point(self, 1))) return;
  recomp::guest_return(c);
}

template <class L>
void draw_exit_cycle_animation(CpuState& c) {
  constexpr recomp::Routine self = L::draw_exit_cycle_animation;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 frame = c.ebp + SR::cycle_frame;
  if (!draw_at<L>(c, decoration_image<L>(2109) + rd8(c, frame), 14, 32, recomp::return_point(self, 1))) return;
  GUEST_CALL(c, L::structure_region_is_owned, recomp::return_point(self, 2));
  // The step follows the drawing, so it shows on the next call. Without ownership of the region
  // the animation keeps its frame; with it, frames run 0 to 3 and wrap.
  if (c.cf) wr8(c, frame, (rd8(c, frame) + 1u) & 3u);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// draw_powered calls this with AX 0x100 and then 0x101, which puts the lamps at x offsets 13 and
// 42. With AH 1 both use image 2116 on DOS and 2127 on Windows; the starting byte already holds
// the difference of 11, so decoration_image is not applied.
template <class L>
void draw_exit_status_lamp(CpuState& c) {
  constexpr recomp::Routine self = L::draw_exit_status_lamp;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!draw_lamp<L>(c, 29, 13, 47, L::is_dos ? 67 : 78, recomp::return_point(self, 1))) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Only displays state: the production step flips the sign of cycle_counter and advances busy_frame
// through 0 to 7, after this drawing.
template <class L>
void draw_exit_work_animation(CpuState& c) {
  constexpr recomp::Routine self = L::draw_exit_work_animation;
  recomp::function_entry(c, self);
  const bool behind = static_cast<i16>(rd16(c, c.ebp + SR::cycle_counter)) < 0;
  if (!draw_at<L>(c, decoration_image<L>(behind ? 2114 : 2113), 23, 39, recomp::return_point(self, 1))) return;
  const u32 busy = decoration_image<L>(2099) + rd8(c, c.ebp + SR::busy_frame);
  if (!draw_at<L>(c, busy, 10, static_cast<u16>(-1), recomp::return_point(self, 2))) return;
  recomp::guest_return(c);
}

void draw_exit_spare_lamp(CpuState& c) {
  constexpr recomp::Routine self = Dos::draw_exit_spare_lamp;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!draw_lamp<Dos>(c, 31, 12, 54, 69, recomp::return_point(self, 1))) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The bodies live in this file, so each template must be listed here to be built for both
// releases. The spare lamp is a plain function and needs no entry.
KOLV_FOR_BOTH_RELEASES(emit_exit_structure_smoke)
KOLV_FOR_BOTH_RELEASES(draw_exit_blink_light)
KOLV_FOR_BOTH_RELEASES(draw_exit_cycle_animation)
KOLV_FOR_BOTH_RELEASES(draw_exit_status_lamp)
KOLV_FOR_BOTH_RELEASES(draw_exit_work_animation)

}  // namespace kolv
