// Each detail stands at a fixed offset from the structure, either from its
// map position less the camera or from the view position its handler saved,
// and steps its own frame byte in the structure's record. Most of them step
// only while the owned structure's pool is above two fifths of full, on
// every second frame.
#include "object_drawing/production_decorations.h"

#include "effects/draw_list.h"
#include "object_drawing/structure_drawing.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

constexpr u16 blink_on_image = 2107;
constexpr u16 blink_off_image = 2108;
constexpr u16 work_images = 2091;
constexpr u16 cycle_images = 2872;
constexpr u16 running_light_images = 2903;  // unlit, lit
constexpr u16 intact_part_image = 2122;
constexpr u16 busy_images = 2897;
constexpr u16 random_light_images = 2123;   // unlit, lit
// The running lights wrap their one-bit pattern at 64, which is 1 shifted by this count; a
// different count needs a different wrap value there.
constexpr u32 LAMP_COUNT = 6;

// The pool above two fifths or one fifth of full (the fifth's remainder
// dropped), EAX and EDX kept.
bool above_two_fifths(CpuState& c, u32 record) { return structure_drawing::pool_above_threshold(c, record, 3); }
bool above_one_fifth(CpuState& c, u32 record) { return structure_drawing::pool_above_threshold(c, record, 4); }

// A detail at (x, y) is drawn when it lies inside the view, its top-left
// corner at most 15 pixels left of it and 31 above.
template <class L>
bool detail_in_view(CpuState& c, u16 x, u16 y) {
  // Coordinates are unsigned words that wrap, so each is compared as signed: x = 65526 is -10 and
  // passes, 65516 is -20 and does not. The right and lower limits are inclusive.
  return static_cast<i16>(x) <= static_cast<i16>(get(c, L::view_width)) &&
         static_cast<i16>(y) <= static_cast<i16>(get(c, L::view_height)) && static_cast<i16>(x) >= -15 &&
         static_cast<i16>(y) >= -31;
}

template <class L>
u16 map_view_x(CpuState& c, u32 record) {
  return static_cast<u16>(rd16(c, record + SR::x) - get(c, L::camera_x));
}
template <class L>
u16 map_view_y(CpuState& c, u32 record) {
  return static_cast<u16>(rd16(c, record + SR::y) - get(c, L::camera_y));
}

template <class L>
u32 draw_image_routine(CpuState& c) {
  return recomp::rd32(c, L::render_driver_table + driver_slot::draw_image);
}

// Draws image `number` at (x, y) with ESI and EBP saved around the draw:
// EAX, EBX and ECX keep the image's inputs.
template <class L>
[[nodiscard]] bool draw_keeping_esi_ebp(CpuState& c, u32 return_address, u16 number, u16 x, u16 y) {
  recomp::set_cx(c, number);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  push32(c, c.esi);
  push32(c, c.ebp);
  // On false the call did not return here normally, so nothing is popped and the caller has to
  // return at once without guest_return.
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, draw_image_routine<L>(c), return_address), false);
  c.ebp = pop32(c);
  c.esi = pop32(c);
  return true;
}

// Draws image `number` at (x, y) with every register saved around the draw.
template <class L>
[[nodiscard]] bool draw_keeping_all(CpuState& c, u32 return_address, u16 number, u16 x, u16 y) {
  recomp::push_all_registers(c);
  recomp::set_cx(c, number);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, draw_image_routine<L>(c), return_address), false);
  recomp::pop_all_registers(c);
  return true;
}

// Whether the structure's region belongs to a side (CF of the shared test).
template <class L>
[[nodiscard]] bool region_owned(CpuState& c, u32 return_address, bool& owned) {
  GUEST_CALL_OR(c, L::structure_region_is_owned, return_address, false);
  owned = c.cf;
  return true;
}

}  // namespace

// The counter steps before the draw and runs through 0 to 15, so the light shows the off image for
// 8 calls and the on image for 8. The production handler tests the same counter afterwards and
// picks new random lights when it is 0, once in 16 calls.
template <class L>
void draw_structure_blink_light(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_blink_light;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  const u8 counter = (rd8(c, record + SR::blink_counter) + 1u) & 15u;
  wr8(c, record + SR::blink_counter, counter);
  const u16 number = decoration_image<L>((counter & 8) != 0 ? blink_on_image : blink_off_image);
  if (!draw_keeping_esi_ebp<L>(c, recomp::return_point(self, 1), number,
                               static_cast<u16>(map_view_x<L>(c, record) + 16u),
                               static_cast<u16>(map_view_y<L>(c, record) + 48u)))
    return;
  recomp::guest_return(c);
}

template <class L>
void draw_structure_work_animation(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_work_animation;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  const u8 frame = rd8(c, record + SR::work_frame);
  const u16 number = static_cast<u16>(decoration_image<L>(work_images) + frame);
  if (!draw_keeping_esi_ebp<L>(c, recomp::return_point(self, 1), number,
                               static_cast<u16>(map_view_x<L>(c, record) + 10u),
                               static_cast<u16>(map_view_y<L>(c, record) - 2u)))
    return;
  c.ebp = record;
  const u8 cycle = rd8(c, record + SR::cycle_counter);
  // Only the low byte of the handler's 16-bit counter is read here. A holding structure has it at
  // 0, and -1 gives 0xFF; both stop the frame and the smoke.
  if (cycle != 0 && cycle != 0xFF) {
    GUEST_CALL(c, L::check_unit_room, recomp::return_point(self, 2));
    if (!c.cf) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::emit_structure_smoke, recomp::return_point(self, 3));
      recomp::pop_all_registers(c);
      // The mask turns frame 7 into 0. The byte steps only together with the smoke call, when
      // check_unit_room leaves the carry clear.
      wr8(c, record + SR::work_frame, (rd8(c, record + SR::work_frame) + 1u) & 7u);
    }
  }
  recomp::guest_return(c);
}

// The countdown runs on calls, not frames: draw_structure_work_animation calls this when its own
// frame steps, so the smoke pauses when the work does. An empty pool leaves the countdown
// untouched.
template <class L>
void emit_structure_smoke(CpuState& c) {
  constexpr recomp::Routine self = L::emit_structure_smoke;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  if (rd16(c, record + SR::pool_current) != 0) {
    const u8 countdown = rd8(c, record + SR::smoke_countdown);
    if (countdown != 0) {
      wr8(c, record + SR::smoke_countdown, countdown - 1u);
    } else {
      GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 1));
      // Gives 8, 9, 10 or 11. The countdown takes that many calls to reach 0 and the following
      // call makes smoke, so 8 puts two puffs 9 calls apart.
      recomp::set_al(c, (recomp::al(c) & 3u) | 8u);
      wr8(c, record + SR::smoke_countdown, recomp::al(c));
      // A map position, so the camera is not subtracted here. The countdown in AL has to be stored
      // first, since this overwrites it.
      recomp::set_ax(c, rd16(c, record + SR::x) + 35u);
      recomp::set_bx(c, rd16(c, record + SR::y) - 10u);
      GUEST_CALL(c, L::spawn_random_map_sprite, recomp::return_point(self, 2));
    }
  }
  recomp::guest_return(c);
}

template <class L>
void draw_structure_cycle_animation(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_cycle_animation;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  const u16 x = static_cast<u16>(get(c, L::structure_view_x) + 13u);
  const u16 y = static_cast<u16>(get(c, L::structure_view_y) + 13u);
  // Outside the view the frame is not stepped either, so the cycle resumes where it stopped.
  if (detail_in_view<L>(c, x, y)) {
    const u8 frame = rd8(c, record + SR::cycle_frame);
    const u16 number = static_cast<u16>(decoration_image<L>(cycle_images) + frame);
    if (!draw_keeping_all<L>(c, recomp::return_point(self, 1), number, x, y))
      return;
    bool owned = false;
    if (!region_owned<L>(c, recomp::return_point(self, 2), owned)) return;
    if (owned && above_two_fifths(c, record) && get(c, L::alternate_frame_flag) != 0) {
      const u8 next = rd8(c, record + SR::cycle_frame) + 1u;
      wr8(c, record + SR::cycle_frame, next == 12 ? 0 : next);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void draw_structure_running_lights(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_running_lights;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  // A zero pattern would stay zero under the shift and leave every lamp unlit, so it is seeded
  // with lamp 0.
  if (rd8(c, record + SR::light_pattern) == 0) wr8(c, record + SR::light_pattern, 1);
  u16 x = static_cast<u16>(get(c, L::structure_view_x) + 34u);
  const u16 y = static_cast<u16>(get(c, L::structure_view_y) + 14u);
  u32 pattern = rd8(c, record + SR::light_pattern);
  for (u32 lamp = 0; lamp < LAMP_COUNT; ++lamp) {
    const u16 number = static_cast<u16>(decoration_image<L>(running_light_images) + (pattern & 1u));
    // Each lamp is tested by itself, so a row cut by the view's edge still shows its visible
    // lamps; x moves on in either case, from 34 to 54 pixels right of the view position.
    if (detail_in_view<L>(c, x, y) && !draw_keeping_all<L>(c, recomp::return_point(self, 1), number, x, y)) return;
    pattern >>= 1;
    x = static_cast<u16>(x + 4u);
  }
  bool owned = false;
  if (!region_owned<L>(c, recomp::return_point(self, 2), owned)) return;
  if (owned && above_two_fifths(c, record) && get(c, L::alternate_frame_flag) != 0) {
    // The lit lamp moves one place right per step: 1, 2, 4 and so on to 32, whose shift gives 64
    // and returns to 1. Unlike the cycle animation, this does not depend on the lamps being in
    // view.
    const u8 next = static_cast<u8>(rd8(c, record + SR::light_pattern) << 1);
    wr8(c, record + SR::light_pattern, next == 64 ? 1 : next);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void draw_structure_intact_part(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_intact_part;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  bool owned = false;
  if (!region_owned<L>(c, recomp::return_point(self, 1), owned)) return;
  if (owned && above_one_fifth(c, record) &&
      !draw_keeping_esi_ebp<L>(c, recomp::return_point(self, 2), decoration_image<L>(intact_part_image),
                               static_cast<u16>(map_view_x<L>(c, record) + 16u),
                               static_cast<u16>(map_view_y<L>(c, record) + 31u)))
    return;
  recomp::guest_return(c);
}

template <class L>
void draw_structure_busy_animation(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_busy_animation;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  const u16 x = static_cast<u16>(get(c, L::structure_view_x) + 38u);
  const u16 y = static_cast<u16>(get(c, L::structure_view_y) + 39u);
  if (detail_in_view<L>(c, x, y)) {
    const u8 frame = rd8(c, record + SR::busy_frame);
    const u16 number = static_cast<u16>(decoration_image<L>(busy_images) + frame);
    if (!draw_keeping_all<L>(c, recomp::return_point(self, 1), number, x, y))
      return;
    // This step follows the production counter and not ownership or the pool. The handler zeroes
    // that counter during a hold, which freezes the frame; a low byte of 0xFF does not stop it,
    // unlike in the work animation.
    if (rd8(c, record + SR::cycle_counter) != 0 && get(c, L::alternate_frame_flag) != 0) {
      const u8 next = rd8(c, record + SR::busy_frame) + 1u;
      wr8(c, record + SR::busy_frame, next == 6 ? 0 : next);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The lamp pattern comes in AX, one bit a lamp. The handler keeps the byte in the record and
// renews it when the blink counter comes round to 0, so the lamps hold still between renewals. AH
// does not matter, as six lamps use bits 0 to 5.
template <class L>
void draw_structure_random_lights(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_random_lights;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  // Stored before the ownership call, so the pattern does not depend on AX surviving it; the lamps
  // read it back from here.
  put(c, L::working_point_x, recomp::ax(c));
  bool owned = false;
  if (!region_owned<L>(c, recomp::return_point(self, 1), owned)) return;
  if (owned && above_two_fifths(c, record)) {
    recomp::push_all_registers(c);
    recomp::set_dx(c, rd16(c, record + SR::x) + 26u);
    recomp::set_bx(c, rd16(c, record + SR::y) + 68u - get(c, L::camera_y));
    recomp::set_ax(c, get(c, L::working_point_x));
    for (u32 lamp = 0; lamp < LAMP_COUNT; ++lamp) {
      push32(c, lamp);
      // Bit 0 chooses unlit or lit: a pattern of 5 lights lamps 0 and 2.
      recomp::set_cx(c, decoration_image<L>(random_light_images) + (recomp::ax(c) & 1u));
      // Shifted before EAX is pushed, so the pop after the draw brings back the pattern ready for
      // the next lamp.
      recomp::set_ax(c, recomp::ax(c) >> 1);
      push32(c, c.eax);
      push32(c, c.ebx);
      push32(c, c.edx);
      recomp::set_ax(c, recomp::dx(c) - get(c, L::camera_x));
      GUEST_CALL_INDIRECT(c, draw_image_routine<L>(c), recomp::return_point(self, 2));
      c.edx = pop32(c);
      c.ebx = pop32(c);
      c.eax = pop32(c);
      // Lamps run right to left, from 26 to 11 pixels right of the structure's x.
      recomp::set_dx(c, recomp::dx(c) - 3u);
      // Drops the lamp number pushed first, to balance the guest stack; the loop counts in its own
      // variable.
      pop32(c);
    }
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_structure_blink_light)
KOLV_FOR_BOTH_RELEASES(draw_structure_work_animation)
KOLV_FOR_BOTH_RELEASES(emit_structure_smoke)
KOLV_FOR_BOTH_RELEASES(draw_structure_cycle_animation)
KOLV_FOR_BOTH_RELEASES(draw_structure_running_lights)
KOLV_FOR_BOTH_RELEASES(draw_structure_intact_part)
KOLV_FOR_BOTH_RELEASES(draw_structure_busy_animation)
KOLV_FOR_BOTH_RELEASES(draw_structure_random_lights)

}  // namespace kolv
