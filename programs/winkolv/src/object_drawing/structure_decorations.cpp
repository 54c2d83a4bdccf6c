// The parts of the unit bay and the watch structure. Each is drawn at an
// offset from the structure's screen position and then steps its frame byte
// in the structure's record for the next call:
// - a lamp lights (frame 1) while the structure is owned and its pool lies
//   above a threshold, so each call shows what the previous call found;
// - a blinking lamp and the cycles step on the frames where the alternate
//   frame flag is set;
// - the bay's door opens in four frames once the bay is owned, and its two
//   chimneys puff smoke every 9 to 12 counted frames.
// A part outside the view (beyond the view's size, or at x <= -16 or
// y <= -32) draws nothing and keeps its frame.
#include "object_drawing/structure_decorations.h"

#include "object_drawing/structure_drawing.h"

namespace kolv {

using recomp::get;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;
using structure_drawing::draw_image;
using structure_drawing::pool_above_threshold;

constexpr u8 door_waiting = 5;
constexpr u8 door_first_frame = 4;

enum class Rule {
  lamp,         // frame 0, then 1 when owned and above the threshold
  door_lamp,    // the lamp rule, and a lit lamp starts the door opening
  bay_cycle,    // three frames while above the threshold, else frame 0
  watch_cycle,  // twelve frames while owned and above the threshold, else kept
  blink,        // two frames
};

struct PartShape {
  i16 dx, dy;
  u32 frame;  // the frame byte in the record
  Rule rule;
  u16 k;      // fifths of the pool below which the part is dark
};

enum Site : u32 { draw = 1, owned_test, door_stamp };

// Door opening: a waiting door of an owned structure starts to open and the
// open-door block goes into the tile map under its corner.
template <class L>
[[nodiscard]] bool start_door_opening(CpuState& c, recomp::Routine self) {
  const u32 s = c.ebp;
  if (rd8(c, s + SR::door_state) != door_waiting) return true;
  wr8(c, s + SR::door_state, door_first_frame);
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, s + SR::x));
  recomp::set_bx(c, rd16(c, s + SR::y));
  GUEST_CALL_OR(c, L::stamp_open_door_block, return_point(self, door_stamp), false);
  recomp::pop_all_registers(c);
  return true;
}

template <class L>
[[nodiscard]] bool is_owned(CpuState& c, recomp::Routine self, bool& owned) {
  GUEST_CALL_OR(c, L::structure_region_is_owned, return_point(self, owned_test), false);
  owned = c.cf != 0;
  return true;
}

template <class L>
[[nodiscard]] bool run_part(CpuState& c, recomp::Routine self, u32 base_image, const PartShape& part) {
  const u32 s = c.ebp;
  const u16 x = static_cast<u16>(get(c, L::structure_view_x) + part.dx);
  const u16 y = static_cast<u16>(get(c, L::structure_view_y) + part.dy);
  if (!structure_drawing::in_view<L>(c, x, y, -16, -32)) return true;
  if (!draw_image<L>(c, base_image + rd8(c, s + part.frame), x, y, return_point(self, draw))) return false;
  const u8 frame = rd8(c, s + part.frame);
  const bool stepping = get(c, L::alternate_frame_flag) != 0;
  bool owned = false;
  switch (part.rule) {
    case Rule::lamp:
    case Rule::door_lamp:
      wr8(c, s + part.frame, 0);
      if (!is_owned<L>(c, self, owned)) return false;
      if (owned && pool_above_threshold(c, s, part.k)) {
        wr8(c, s + part.frame, 1);
        if (part.rule == Rule::door_lamp && !start_door_opening<L>(c, self)) return false;
      }
      break;
    case Rule::bay_cycle:
      if (!pool_above_threshold(c, s, part.k)) {
        wr8(c, s + part.frame, 0);
      } else if (stepping) {
        wr8(c, s + part.frame, frame + 1 == 3 ? 0 : frame + 1);
      }
      break;
    case Rule::watch_cycle:
      if (!is_owned<L>(c, self, owned)) return false;
      if (owned && pool_above_threshold(c, s, part.k) && stepping)
        wr8(c, s + part.frame, static_cast<u8>(frame + 1) == 12 ? 0 : frame + 1);
      break;
    case Rule::blink:
      if (stepping) wr8(c, s + part.frame, (frame + 1) & 1);
      break;
  }
  return true;
}

// A part keeps every register.
template <class L>
void part_routine(CpuState& c, recomp::Routine self, u32 base_image, const PartShape& part) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!run_part<L>(c, self, base_image, part)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// One chimney: its countdown nibble counts down on each step; at 0 a puff of
// smoke rises at the structure's map position plus (dx, dy) and the nibble
// restarts at 8 to 11.
template <class L>
[[nodiscard]] bool chimney_step(CpuState& c, recomp::Routine self, unsigned shift, u16 dx, u16 dy, u32 site) {
  const u32 s = c.ebp;
  const u8 countdowns = rd8(c, s + SR::bay_smoke_countdowns);
  const u8 keep = static_cast<u8>(0xF0u >> shift);
  const u8 n = (countdowns >> shift) & 0x0F;
  if (n != 0) {
    wr8(c, s + SR::bay_smoke_countdowns, (countdowns & keep) | ((n - 1) << shift));
    return true;
  }
  recomp::set_ax(c, get(c, L::structure_view_x) + get(c, L::camera_x) + dx);
  recomp::set_bx(c, get(c, L::structure_view_y) + get(c, L::camera_y) + dy);
  GUEST_CALL_OR(c, L::spawn_random_map_sprite, return_point(self, site), false);
  GUEST_CALL_OR(c, L::random_next, return_point(self, site + 1), false);
  const u8 restart = static_cast<u8>(8u + (recomp::al(c) & 3u));
  wr8(c, s + SR::bay_smoke_countdowns, (rd8(c, s + SR::bay_smoke_countdowns) & keep) | (restart << shift));
  return true;
}

}  // namespace

template <class L>
void draw_bay_door(CpuState& c) {
  constexpr recomp::Routine self = L::draw_bay_door;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 s = c.ebp;
  const u8 n = rd8(c, s + SR::door_state);
  if (n != 0) {
    if (n != 1) {
      const u16 x = static_cast<u16>(get(c, L::structure_view_x) + 16);
      const u16 y = static_cast<u16>(get(c, L::structure_view_y) + 49);
      if (!draw_image<L>(c, L::bay_door_image + static_cast<u8>(door_waiting - n), x, y, return_point(self, draw)))
        return;
    }
    if (n != door_waiting && get(c, L::alternate_frame_flag) == 0) wr8(c, s + SR::door_state, n - 1);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void emit_bay_smoke(CpuState& c) {
  constexpr recomp::Routine self = L::emit_bay_smoke;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (get(c, L::alternate_frame_flag) == 0) {
    if (!chimney_step<L>(c, self, 0, 58, static_cast<u16>(-1), 1)) return;
    if (!chimney_step<L>(c, self, 4, 56, 7, 3)) return;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void open_bay_door(CpuState& c) {
  constexpr recomp::Routine self = L::open_bay_door;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  bool owned = false;
  if (!is_owned<L>(c, self, owned)) return;
  if (owned && !start_door_opening<L>(c, self)) return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void draw_bay_status_lamp(CpuState& c) {
  part_routine<L>(c, L::draw_bay_status_lamp, L::bay_status_lamp_image, {18, 5, SR::bay_status_lamp, Rule::lamp, 3});
}

template <class L>
void draw_bay_cycle_animation(CpuState& c) {
  part_routine<L>(c, L::draw_bay_cycle_animation, L::bay_cycle_image, {16, 32, SR::bay_cycle, Rule::bay_cycle, 3});
}

template <class L>
void draw_bay_door_lamp(CpuState& c) {
  part_routine<L>(c, L::draw_bay_door_lamp, L::bay_door_lamp_image, {6, 16, SR::bay_door_lamp, Rule::door_lamp, 3});
}

template <class L>
void draw_bay_blink_lamp(CpuState& c) {
  part_routine<L>(c, L::draw_bay_blink_lamp, L::bay_blink_lamp_image, {32, 0, SR::bay_blink_lamp, Rule::blink, 0});
}

template <class L>
void draw_watch_status_lamp(CpuState& c) {
  part_routine<L>(c, L::draw_watch_status_lamp, L::watch_status_lamp_image,
                  {41, 0, SR::watch_status_lamp, Rule::lamp, 4});
}

template <class L>
void draw_watch_blink_lamp(CpuState& c) {
  part_routine<L>(c, L::draw_watch_blink_lamp, L::watch_blink_lamp_image,
                  {16, 22, SR::watch_blink_lamp, Rule::blink, 0});
}

template <class L>
void draw_watch_cycle_animation(CpuState& c) {
  part_routine<L>(c, L::draw_watch_cycle_animation, L::watch_cycle_image,
                  {18, 14, SR::watch_cycle, Rule::watch_cycle, 3});
}

// The powered image of the watch structure's pair at the screen point AX,
// BX; EBP, EAX, EBX, ECX and ESI kept.
template <class L>
void draw_watch_base_image(CpuState& c) {
  constexpr recomp::Routine self = L::draw_watch_base_image;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);
  c.esi = L::watch_image_table;
  c.ecx = structure_drawing::pair_image<L>(c, L::watch_image_table, false);
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + driver_slot::draw_image), return_point(self, 1));
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_bay_door)
KOLV_FOR_BOTH_RELEASES(emit_bay_smoke)
KOLV_FOR_BOTH_RELEASES(open_bay_door)
KOLV_FOR_BOTH_RELEASES(draw_bay_status_lamp)
KOLV_FOR_BOTH_RELEASES(draw_bay_cycle_animation)
KOLV_FOR_BOTH_RELEASES(draw_bay_door_lamp)
KOLV_FOR_BOTH_RELEASES(draw_bay_blink_lamp)
KOLV_FOR_BOTH_RELEASES(draw_watch_status_lamp)
KOLV_FOR_BOTH_RELEASES(draw_watch_blink_lamp)
KOLV_FOR_BOTH_RELEASES(draw_watch_cycle_animation)
KOLV_FOR_BOTH_RELEASES(draw_watch_base_image)

}  // namespace kolv
