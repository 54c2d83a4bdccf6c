// The unit bay holds one unit at a time. Each call of its handler draws it
// (image, lamps, owner marker, door, overlays) when it is in view, and while
// it is owned and has work left it shows the time left, puffs smoke and
// counts the work down at the owner's production rate. Every 17 calls the
// held unit's queued record gains about (missing / seconds left) + 1 toward
// its full value; when the work runs out the unit is restored in full and
// sent out 8 right and 66 down from where it stands. A unit that has changed
// sides leaves without being restored; one that died inside frees the bay.
#include "object_drawing/unit_bay.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_drawing/structure_drawing.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;
using structure_drawing::draw_image;

constexpr u16 no_unit = 0xFFFF;
constexpr u16 unpowered_level = 0xFFFE;
constexpr i8 restoring_period = 17;
constexpr u16 release_dx = 8;
constexpr u16 release_dy = 66;
constexpr u16 release_dz = 4;
constexpr u8 move_order = 1;
constexpr u8 released_selectable_state = 102;
constexpr u16 largest_step_quotient = 32767;

enum Site : u32 {
  open_door = 1,
  no_op,
  powered_image,
  status_lamp,
  cycle_lamp,
  door_lamp,
  player_type,
  marker,
  door,
  overlays,
  countdown,
  smoke,
  blink_lamp,
  rate,
  seconds_left,
  halt,
  paths,
  sprite,
  order,
  cue,
  unpowered_image,
  unpowered_player_type,
  unpowered_marker,
  unpowered_overlays,
};

template <class L>
constexpr u32 at(Site site) {
  return return_point(L::update_bay_structure, site);
}

template <class L>
u32 queued_record_or_spare(CpuState& c, u32 unit) {
  const u32 record = rd32(c, unit + ObjectRecord::queued_record);
  return record == 0 || record == 0xFFFFFFFFu ? u32{L::bay_spare_unit_record} : record;
}

template <class L>
u32 group_of(CpuState& c, u32 unit) {
  return L::group_table + GROUP_RECORD_SIZE * rd8(c, unit + ObjectRecord::group_index);
}

// The bay's image, lamps, owner marker and door at the screen point AX, BX.
template <class L>
[[nodiscard]] bool draw_powered(CpuState& c, u32 bay, u8 owner) {
  if (rd32(c, bay + SR::work_left) != 0 && get(c, L::alternate_frame_flag) != 0)
    GUEST_CALL_OR(c, L::structure_no_op, at<L>(no_op), false);
  push32(c, c.ebp);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  recomp::set_cx(c, structure_drawing::pair_image<L>(c, L::bay_image_table, false));
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + driver_slot::draw_image),
                                             at<L>(powered_image)),
                 false);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ebp = pop32(c);
  GUEST_CALL_OR(c, L::draw_bay_status_lamp, at<L>(status_lamp), false);
  GUEST_CALL_OR(c, L::draw_bay_cycle_animation, at<L>(cycle_lamp), false);
  GUEST_CALL_OR(c, L::draw_bay_door_lamp, at<L>(door_lamp), false);
  if (owner < no_side) {
    u32 returned_ebx = 0;
    if (!structure_drawing::call_player_type_routine<L>(c, owner, at<L>(player_type), returned_ebx)) return false;
    if (!draw_image<L>(c, get(c, L::bay_marker_image), recomp::ax(c), recomp::bx(c) + 48, at<L>(marker)))
      return false;
  }
  GUEST_CALL_OR(c, L::draw_bay_door, at<L>(door), false);
  return true;
}

// The unpowered image, and the next marker image for an owner whose
// player-type routine leaves a type below 4.
template <class L>
[[nodiscard]] bool draw_unpowered(CpuState& c, u8 owner) {
  const u16 x = recomp::ax(c);
  const u16 y = recomp::bx(c);
  if (!draw_image<L>(c, structure_drawing::pair_image<L>(c, L::bay_image_table, true), x, y, at<L>(unpowered_image)))
    return false;
  if (owner < no_side) {
    u32 returned_ebx = 0;
    if (!structure_drawing::call_player_type_routine<L>(c, owner, at<L>(unpowered_player_type), returned_ebx))
      return false;
    if (static_cast<i32>(returned_ebx) < 4 &&
        !draw_image<L>(c, get(c, L::bay_marker_image) + 1u, x, static_cast<u16>(y + 48), at<L>(unpowered_marker)))
      return false;
  }
  return true;
}

enum class Restoring { go_on, release, done, unwound };

// The restoring step, every 17 calls: the held unit's queued record gains
// its share of what it misses.
template <class L>
Restoring restoring_step(CpuState& c, u32 bay, u8 owner) {
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.edi);
  const auto restore = [&c] {
    c.edi = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  };
  wr8(c, bay + SR::tick_counter, 0);
  const u16 held = rd16(c, bay + SR::held_object);
  const u32 unit = L::object_table + held;
  if (held != no_unit) {
    const u8 side_flags = rd8(c, unit + ObjectRecord::side_flags);
    if ((side_flags & side_mask) != owner) {
      restore();
      put(c, L::bay_owner_changed_flag, 1);
      return Restoring::release;
    }
    if ((side_flags & present_on_map) != 0) {
      const u32 record = queued_record_or_spare<L>(c, unit);
      const i16 current = static_cast<i16>(rd16(c, record + 8));
      const i16 full = static_cast<i16>(rd16(c, record + 10));
      if (full > current) {
        recomp::set_ax(c, static_cast<u16>(full - current));
        if (!recomp::call_guest(c, L::production_seconds_left, at<L>(seconds_left))) return Restoring::unwound;
        const u16 seconds = recomp::dx(c);
        if (seconds != 0) {
          recomp::set_cx(c, seconds);
          recomp::set_dx(c, 0);
          recomp::divide_u16(c, seconds);
          const u16 q = recomp::ax(c);
          const u16 step = q >= largest_step_quotient ? 1 : static_cast<u16>(q + 1);
          wr16(c, record + 8, static_cast<u16>(rd16(c, record + 8) + step));
        }
      }
      restore();
      return Restoring::go_on;
    }
  }
  // Nothing held, or the unit died inside.
  wr16(c, bay + SR::held_object, no_unit);
  wr32(c, bay + SR::work_left, 0);
  restore();
  return Restoring::done;
}

// The release from the move order on, with EBP = the unit and AX, BX = its
// position: the order to the bay's exit, the unit's exit image, its marks
// and the cue. Says whether the routine goes on.
template <class L>
[[nodiscard]] bool send_released_unit(CpuState& c) {
  const u32 unit = c.ebp;
  recomp::set_ax(c, recomp::ax(c) + release_dx);
  recomp::set_bx(c, recomp::bx(c) + release_dy);
  put(c, L::direct_order_flag, 1);
  put(c, L::order_code, move_order);
  put(c, L::order_object, unit);
  wr16(c, L::order_point, recomp::ax(c));
  wr16(c, L::order_point + 2, recomp::bx(c));
  wr16(c, L::order_point + 4, release_dz);
  recomp::set_ax(c, L::released_unit_image);
  GUEST_CALL_OR(c, L::set_group_sprite, at<L>(sprite), false);
  push32(c, c.ebp);
  GUEST_CALL_OR(c, L::submit_order, at<L>(order), false);
  c.ebp = pop32(c);
  put(c, L::direct_order_flag, 0);
  wr8(c, unit + ObjectRecord::flags152, rd8(c, unit + ObjectRecord::flags152) | 4u);
  wr8(c, unit + ObjectRecord::not_selectable, released_selectable_state);
  wr8(c, unit + ObjectRecord::flags152, rd8(c, unit + ObjectRecord::flags152) | 0x10u);
  if ((rd8(c, unit + ObjectRecord::group_link) & 0x80u) != 0) {
    const u32 group = group_of<L>(c, unit);
    wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) | 0x20u);
  }
  if (get(c, L::link_play_active) == 0 ||
      (rd8(c, unit + ObjectRecord::side_flags) & side_mask) == get(c, L::local_player_side))
    GUEST_CALL_OR(c, L::start_player_cue_7, at<L>(cue), false);
  return true;
}

// The release: the unit is restored (unless it changed sides), stopped,
// given the bay's exit image and sent out with a move order.
template <class L>
void release_unit(CpuState& c, u32 bay) {
  wr32(c, bay + SR::work_left, 0);
  const u16 held = rd16(c, bay + SR::held_object);
  wr16(c, bay + SR::held_object, no_unit);
  push32(c, c.ebp);
  push32(c, c.edi);
  const u32 unit = L::object_table + held;
  c.ebp = unit;
  wr8(c, unit + ObjectRecord::flags103, rd8(c, unit + ObjectRecord::flags103) & ~0x40u);
  const u32 record = queued_record_or_spare<L>(c, unit);
  if (get(c, L::bay_owner_changed_flag) == 0) wr16(c, record + 8, rd16(c, record + 10));
  wr8(c, unit + ObjectRecord::action_sequence, 0);
  c.eax = group_of<L>(c, unit);
  GUEST_CALL(c, L::halt_object_in_place, at<L>(halt));
  GUEST_CALL(c, L::release_object_paths, at<L>(paths));
  recomp::set_ax(c, rd16(c, unit + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, unit + ObjectRecord::y));
  if (!send_released_unit<L>(c)) return;
  c.edi = pop32(c);
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

// The handler from its in-view test on (AX, BX = the bay's screen point):
// the bay drawn when in view (or at once when `test_view` is false, as from
// the entry at the drawing), its overlays, its work and the release.
template <class L>
void bay_from_drawing(CpuState& c, u32 bay, bool test_view) {
  const bool powered = rd16(c, bay + SR::pool_current) != 0;
  if (!test_view || structure_drawing::in_view<L>(c, recomp::ax(c), recomp::bx(c), -80, -64)) {
    if (!powered) {
      if (!draw_unpowered<L>(c, structure_side(c, bay))) return;
    } else if (!draw_powered<L>(c, bay, structure_side(c, bay))) {
      return;
    }
  }
  if (rd16(c, bay + SR::pool_current) == 0) {
    c.edi = rd32(c, bay + SR::extra_pointer);
    recomp::set_ax(c, unpowered_level);
    recomp::set_bx(c, rd16(c, bay + SR::pool_current));
    GUEST_CALL(c, L::run_structure_overlays, at<L>(unpowered_overlays));
    recomp::guest_return(c);
    return;
  }
  c.edi = rd32(c, bay + SR::extra_pointer);
  recomp::set_ax(c, rd16(c, bay + SR::pool_full) - rd16(c, bay + SR::pool_current));
  recomp::set_bx(c, rd16(c, bay + SR::pool_current));
  GUEST_CALL(c, L::run_structure_overlays, at<L>(overlays));
  const u8 owner = structure_side(c, bay);
  if (owner >= no_side || get(c, L::production_halt_flag) != 0 || rd32(c, bay + SR::work_left) == 0) {
    recomp::guest_return(c);
    return;
  }
  recomp::set_ax(c, 26);
  recomp::set_bx(c, 41);
  GUEST_CALL(c, L::draw_structure_countdown_label, at<L>(countdown));
  GUEST_CALL(c, L::emit_bay_smoke, at<L>(smoke));
  GUEST_CALL(c, L::draw_bay_blink_lamp, at<L>(blink_lamp));
  GUEST_CALL(c, L::percent_of_capacity, at<L>(rate));
  const u32 rate = c.eax;
  put(c, L::production_step, rate);
  if (rate == 0) {
    recomp::guest_return(c);
    return;
  }
  bool release = false;
  if (static_cast<i8>(rd8(c, bay + SR::tick_counter)) >= restoring_period) {
    switch (restoring_step<L>(c, bay, owner)) {
      case Restoring::unwound:
        return;
      case Restoring::done:
        recomp::guest_return(c);
        return;
      case Restoring::release:
        release = true;
        break;
      case Restoring::go_on:
        break;
    }
  }
  if (!release) {
    const u32 left = rd32(c, bay + SR::work_left) - rate;
    wr32(c, bay + SR::work_left, left);
    if (static_cast<i32>(left) > 0) {
      recomp::guest_return(c);
      return;
    }
  }
  release_unit<L>(c, bay);
}

}  // namespace

template <class L>
void update_bay_structure(CpuState& c) {
  recomp::function_entry(c, L::update_bay_structure);
  const u32 bay = c.ebp;
  put(c, L::bay_owner_changed_flag, 0);
  put(c, L::structure_view_x, static_cast<u16>(rd16(c, bay + SR::x) - get(c, L::camera_x)));
  put(c, L::structure_view_y, static_cast<u16>(rd16(c, bay + SR::y) - get(c, L::camera_y)));
  GUEST_CALL(c, L::open_bay_door, at<L>(open_door));
  wr8(c, bay + SR::tick_counter, rd8(c, bay + SR::tick_counter) + 1u);
  recomp::set_ax(c, get(c, L::structure_view_x));
  recomp::set_bx(c, get(c, L::structure_view_y));
  bay_from_drawing<L>(c, bay, true);
}

// The Windows entry at the drawing, with EBP = the bay and AX, BX = its
// screen point as the caller gives them: past the in-view test, so the bay
// is drawn wherever that point lies.
void bay_body_inside_draw(CpuState& c) {
  recomp::function_entry(c, Win::bay_body_inside_draw);
  bay_from_drawing<Win>(c, c.ebp, false);
}

// The Windows entry at the release's move order, with EBP = the unit and
// AX, BX = its position. The caller's EDI and EBP, which the release saves
// before it gets there, lie above the return address; the way out restores
// them and removes them with the return.
void bay_body_inside_release(CpuState& c) {
  recomp::function_entry(c, Win::bay_body_inside_release);
  if (!send_released_unit<Win>(c)) return;
  c.edi = recomp::rd32(c, c.esp + 4);
  c.ebp = recomp::rd32(c, c.esp + 8);
  recomp::guest_return(c, 8);
}

template <class L>
void structure_no_op(CpuState& c) {
  recomp::function_entry(c, L::structure_no_op);
  recomp::guest_return(c);
}

namespace {

using L = Dos;

constexpr u16 sprite_a_dx = 16;
constexpr u16 sprite_a_dy = 100;
constexpr u16 sprite_b_dx = 32;
constexpr u16 sprite_b_dy = 4;
constexpr u16 sprite_b_entry_dy = 101;

// Sets the lists' full flag when either list is out of room (or was).
bool sprite_lists_full_a(CpuState& c) {
  if (get(c, L::draw_list_full_flag) != 0 ||
      static_cast<i32>(get(c, L::sprite_draw_list_end)) >= static_cast<i32>(L::sprite_draw_list_limit) ||
      static_cast<i32>(get(c, L::sprite_part_area_end)) >= static_cast<i32>(L::sprite_part_area_limit)) {
    put(c, L::draw_list_full_flag, 1);
    return true;
  }
  return false;
}

void append_sprite(CpuState& c, u32 entry, u16 x, u16 y, u16 sprite, u16 attributes) {
  wr16(c, entry, x);
  wr16(c, entry + 2, y);
  wr16(c, entry + 4, sprite);
  wr16(c, entry + 6, attributes);
  put(c, L::sprite_draw_list_end, entry + 8);
}

}  // namespace

// Files sprite CX 16 right and 100 down of AX, BX with shading 0x9C and the
// flags DL.
void add_shifted_sprite_a(CpuState& c) {
  recomp::function_entry(c, L::add_shifted_sprite_a);
  recomp::set_ax(c, recomp::ax(c) + sprite_a_dx);
  if (!sprite_lists_full_a(c)) {
    const u32 entry = get(c, L::sprite_draw_list_end);
    const u16 attributes = static_cast<u16>(0x9C00u | (c.edx & 0xFFu));
    append_sprite(c, entry, recomp::ax(c), static_cast<u16>(recomp::bx(c) + sprite_a_dy), recomp::cx(c), attributes);
    c.edi = entry + 8;
    recomp::set_ax(c, attributes);
  }
  recomp::guest_return(c);
}

// Files sprite CX + 1 32 right and 105 down of AX, BX with shading 0x9B
// and the flags DL.
void add_shifted_sprite_b(CpuState& c) {
  recomp::function_entry(c, L::add_shifted_sprite_b);
  c.edi = get(c, L::sprite_draw_list_end);
  if (get(c, L::draw_list_full_flag) != 0 || c.edi > L::sprite_draw_list_limit - 1u ||
      static_cast<i32>(get(c, L::sprite_part_area_end)) >= static_cast<i32>(L::sprite_part_area_limit)) {
    put(c, L::draw_list_full_flag, 1);
    recomp::guest_return(c);
    return;
  }
  recomp::set_ax(c, recomp::ax(c) + sprite_b_dx);
  recomp::set_bx(c, recomp::bx(c) + sprite_b_dy);
  const u16 attributes = static_cast<u16>(0x9B00u | (c.edx & 0xFFu));
  append_sprite(c, c.edi, recomp::ax(c), static_cast<u16>(recomp::bx(c) + sprite_b_entry_dy),
                static_cast<u16>(recomp::cx(c) + 1), attributes);
  c.edi += 8;
  recomp::set_ax(c, attributes);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_bay_structure)
KOLV_FOR_BOTH_RELEASES(structure_no_op)

}  // namespace kolv
