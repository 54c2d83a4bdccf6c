// Each frame the structure is drawn when it is in view (powered with its side
// mark and details, or unpowered), then takes its production step: it picks a
// product when it has none, shows the time left, lowers the work left by its
// rate while there is room for the product, and when the work runs out starts
// the next unit, holds for 68 frames, delivers at its exit and decides what
// to make next. Last its overlay list runs.
#include "object_drawing/exit_production.h"

#include "effects/draw_list.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

enum Site : u32 {
  powered_image = 1,
  player_routine_powered,
  draw_mark,
  quantity_image,
  blink_light,
  cycle_animation,
  work_animation,
  owned_for_lamps,
  first_lamp,
  second_lamp,
  unpowered_image,
  player_routine_unpowered,
  draw_unpowered_mark,
  choose_first_product,
  start_timer,
  held_countdown,
  countdown_label,
  unit_room,
  smoke,
  rate,
  room_and_limit,
  next_timer,
  deliver,
  choose_after_handover,
  choose_after_delivery,
  product_limit,
  overlays,
};

// How the routine ends: its overlays with the pool's deficit, its overlays
// as an unpowered structure, or at once (a call came back elsewhere).
enum class Tail { overlays, unpowered_overlays, unwound };

constexpr u8 no_product = 255;
constexpr u8 computer_side = 1;
constexpr u8 started_flag = 1;
constexpr u16 view_left_margin = static_cast<u16>(-64);
constexpr u16 view_top_margin = static_cast<u16>(-112);
constexpr u16 label_x = 32;
constexpr u16 label_y = 57;
constexpr u16 mark_dx = 32;
constexpr u16 mark_dy = 48;
constexpr u8 visible_exit_production = 2;
constexpr u16 unpowered_deficit = 0xFFFE;

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::run_exit_production_structure, site);
}

template <class L>
[[nodiscard]] bool draw_image_at(CpuState& c, u32 number, u16 x, u16 y, Site site) {
  recomp::set_cx(c, number);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + driver_slot::draw_image), at<L>(site)),
                 false);
  return true;
}

// The routine of the owner's player type, with EBX = the type.
template <class L>
[[nodiscard]] bool run_player_routine(CpuState& c, u8 side, Site site) {
  c.ebx = rd8(c, L::side_player_type + side);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::player_routine_table + 4 * c.ebx), at<L>(site)), false);
  return true;
}

template <class L>
u32 image_pair(CpuState& c) {
  return L::exit_structure_image_table + 4u * get(c, L::structure_image_set);
}

// The powered structure, its side mark and its details; the status lamps
// while the territory is owned and the pool is above a fifth of full.
template <class L>
[[nodiscard]] bool draw_powered(CpuState& c, u32 s, u16 vx, u16 vy) {
  put(c, L::structure_drawn_flag, 1);
  put(c, L::structure_view_x, vx);
  put(c, L::structure_view_y, vy);
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(draw_image_at<L>(c, rd16(c, image_pair<L>(c)), vx, vy, powered_image), false);
  recomp::pop_all_registers(c);
  recomp::push_all_registers(c);
  const u8 side = structure_side(c, s);
  if (side < no_side) {
    GUEST_GO_ON_OR(run_player_routine<L>(c, side, player_routine_powered), false);
    const u16 mark = get(c, L::exit_marker_image);
    GUEST_GO_ON_OR(draw_image_at<L>(c, mark, vx + mark_dx, vy + mark_dy, draw_mark), false);
  }
  recomp::pop_all_registers(c);
  GUEST_CALL_OR(c, L::draw_structure_quantity_image, at<L>(quantity_image), false);
  GUEST_CALL_OR(c, L::draw_exit_blink_light, at<L>(blink_light), false);
  GUEST_CALL_OR(c, L::draw_exit_cycle_animation, at<L>(cycle_animation), false);
  GUEST_CALL_OR(c, L::draw_exit_work_animation, at<L>(work_animation), false);
  GUEST_CALL_OR(c, L::structure_region_is_owned, at<L>(owned_for_lamps), false);
  if (!c.cf) return true;
  const u16 full = rd16(c, s + SR::pool_full);
  c.eax = full;
  recomp::set_dx(c, 0);
  recomp::divide_u16(c, 5);
  const u16 threshold = static_cast<u16>(full - 4u * recomp::ax(c));
  if (rd16(c, s + SR::pool_current) <= threshold) return true;
  recomp::set_ax(c, 0x100);
  GUEST_CALL_OR(c, L::draw_exit_status_lamp, at<L>(first_lamp), false);
  recomp::set_ax(c, 0x101);
  GUEST_CALL_OR(c, L::draw_exit_status_lamp, at<L>(second_lamp), false);
  return true;
}

// The unpowered structure, and its side mark (one image higher) when the
// player-type routine leaves EBX below 4.
template <class L>
[[nodiscard]] bool draw_unpowered(CpuState& c, u32 s, u16 vx, u16 vy) {
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(draw_image_at<L>(c, rd16(c, image_pair<L>(c) + 2), vx, vy, unpowered_image), false);
  recomp::pop_all_registers(c);
  const u8 side = structure_side(c, s);
  if (side >= no_side) return true;
  GUEST_GO_ON_OR(run_player_routine<L>(c, side, player_routine_unpowered), false);
  if (static_cast<i32>(c.ebx) >= 4) return true;
  recomp::push_all_registers(c);
  const u16 mark = static_cast<u16>(get(c, L::exit_marker_image) + 1u);
  GUEST_GO_ON_OR(draw_image_at<L>(c, mark, vx + mark_dx, vy + mark_dy, draw_unpowered_mark), false);
  recomp::pop_all_registers(c);
  return true;
}

template <class L>
bool computer_player_structure(CpuState& c, u32 s) {
  return get(c, L::link_play_active) == 0 && structure_side(c, s) == computer_side;
}

// The computer player's next product into the structure.
template <class L>
[[nodiscard]] bool choose_computer_product(CpuState& c, u32 s, Site site) {
  GUEST_CALL_OR(c, L::choose_ai_exit_production_type, at<L>(site), false);
  wr8(c, s + SR::product_type, recomp::al(c));
  return true;
}

// A check that overwrites `production_step`, which is saved around it; CF
// set refuses.
template <class L>
[[nodiscard]] bool check_keeping_step(CpuState& c, u32 s, recomp::Routine check, Site site) {
  recomp::set_al(c, rd8(c, s + SR::product_type));
  push32(c, get(c, L::production_step));
  GUEST_CALL_OR(c, check, at<L>(site), false);
  put(c, L::production_step, pop32(c));
  return true;
}

// The work is done: the next unit's timer, the hold, the delivery, and what
// to make next.
template <class L>
Tail finish_product(CpuState& c, u32 s) {
  GUEST_CALL_OR(c, L::compute_record_timer_a, at<L>(next_timer), Tail::unwound);
  wr16(c, s + SR::hold_counter, DELIVERY_HOLD_FRAMES);
  c.eax = rd8(c, s + SR::product_type);
  recomp::set_ah(c, structure_side(c, s));
  c.ebx = rd32(c, s + SR::region);
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::deliver_product_at_fixed_exit, at<L>(deliver), Tail::unwound);
  recomp::pop_all_registers(c);
  if (get(c, L::product_handover_flag) != 0) {
    put(c, L::production_credit_total, get(c, L::production_credit_total) + rd32(c, s + SR::work_credit));
    GUEST_CALL_OR(c, L::choose_ai_exit_production_type, at<L>(choose_after_handover), Tail::unwound);
    put(c, L::product_handover_flag, 0);
    wr8(c, s + SR::product_type, recomp::al(c));
    return Tail::overlays;
  }
  wr32(c, s + SR::work_credit, 0);
  if (computer_player_structure<L>(c, s)) {
    GUEST_GO_ON_OR(choose_computer_product<L>(c, s, choose_after_delivery), Tail::unwound);
    return Tail::overlays;
  }
  bool give_up = rd8(c, s + SR::product_type) == no_product;
  if (!give_up) {
    GUEST_GO_ON_OR(check_keeping_step<L>(c, s, L::check_product_limit, product_limit), Tail::unwound);
    give_up = c.cf;
  }
  if (give_up) {
    wr8(c, s + SR::product_type, no_product);
    wr32(c, s + SR::work_left, 0);
    wr16(c, s + SR::cycle_counter, 0);
  }
  return Tail::overlays;
}

// The production step of a powered, owned structure.
template <class L>
Tail production_step(CpuState& c, u32 s) {
  if (get(c, L::production_halt_flag) != 0) return Tail::overlays;
  if (rd16(c, s + SR::pool_current) == 0) return Tail::unpowered_overlays;
  if (structure_side(c, s) >= no_side) return Tail::overlays;
  const bool held = rd16(c, s + SR::hold_counter) != 0;
  if (held) {
    wr16(c, s + SR::cycle_counter, 0);
  } else if (rd8(c, s + SR::product_type) == no_product) {
    if (computer_player_structure<L>(c, s)) {
      put(c, L::product_handover_flag, 0);
      GUEST_GO_ON_OR(choose_computer_product<L>(c, s, choose_first_product), Tail::unwound);
    } else if ((rd8(c, s + SR::flags) & started_flag) == 0) {
      wr8(c, s + SR::product_type, static_cast<u8>(get(c, L::exit_default_product_type)));
    }
    GUEST_CALL_OR(c, L::compute_record_timer_a, at<L>(start_timer), Tail::unwound);
    wr8(c, s + SR::flags, rd8(c, s + SR::flags) | started_flag);
    if (rd8(c, s + SR::product_type) == no_product) return Tail::overlays;
  }
  if (held) {
    // A 0:00 on two frames of every four.
    if ((get(c, L::blink_phase) & 2u) != 0) {
      c.ecx = 0;
      recomp::set_ax(c, label_x);
      recomp::set_bx(c, label_y);
      GUEST_CALL_OR(c, L::draw_countdown_text, at<L>(held_countdown), Tail::unwound);
    }
    return Tail::overlays;
  }
  wr8(c, s + SR::flags, rd8(c, s + SR::flags) | started_flag);
  if (get(c, L::structure_drawn_flag) != 0) put(c, L::visible_production_flag, visible_exit_production);
  recomp::set_ax(c, label_x);
  recomp::set_bx(c, label_y);
  GUEST_CALL_OR(c, L::draw_structure_countdown_label, at<L>(countdown_label), Tail::unwound);
  GUEST_CALL_OR(c, L::check_unit_room, at<L>(unit_room), Tail::unwound);
  if (!c.cf) GUEST_CALL_OR(c, L::emit_exit_structure_smoke, at<L>(smoke), Tail::unwound);
  GUEST_CALL_OR(c, L::percent_of_capacity_alt, at<L>(rate), Tail::unwound);
  const u32 step = c.eax;
  put(c, L::production_step, step);
  if (step == 0) return Tail::overlays;
  if (get(c, L::alternate_frame_flag) != 0)
    wr8(c, s + SR::busy_frame, (rd8(c, s + SR::busy_frame) + 1u) & 7u);
  // The pacing counter: below a rate of 26 it swings between 27 - rate and
  // its negative, from 26 up between 1 and 0.
  const i16 limit = static_cast<i16>(step - 27u);
  i16 counter = static_cast<i16>(rd16(c, s + SR::cycle_counter) - 1u);
  if (limit >= counter) counter = static_cast<i16>(-counter);
  wr16(c, s + SR::cycle_counter, static_cast<u16>(counter));
  GUEST_GO_ON_OR(check_keeping_step<L>(c, s, L::check_room_and_limit, room_and_limit), Tail::unwound);
  if (c.cf) return Tail::overlays;
  const u32 left = rd32(c, s + SR::work_left) - get(c, L::production_step);
  wr32(c, s + SR::work_left, left);
  if (static_cast<i32>(left) >= 0) return Tail::overlays;
  return finish_product<L>(c, s);
}

}  // namespace

template <class L>
void run_exit_production_structure(CpuState& c) {
  recomp::function_entry(c, L::run_exit_production_structure);
  const u32 s = c.ebp;
  put(c, L::structure_drawn_flag, 0);
  const u16 vx = static_cast<u16>(rd16(c, s + SR::x) - get(c, L::camera_x));
  const u16 vy = static_cast<u16>(rd16(c, s + SR::y) - get(c, L::camera_y));
  recomp::set_ax(c, vx);
  recomp::set_bx(c, vy);
  const bool in_view = static_cast<i16>(vx) <= static_cast<i16>(get(c, L::view_width)) &&
                       static_cast<i16>(vy) <= static_cast<i16>(get(c, L::view_height)) &&
                       static_cast<i16>(vx) > static_cast<i16>(view_left_margin) &&
                       static_cast<i16>(vy) > static_cast<i16>(view_top_margin);
  Tail tail = Tail::overlays;
  if (in_view && rd16(c, s + SR::pool_current) == 0) {
    tail = draw_unpowered<L>(c, s, vx, vy) ? Tail::unpowered_overlays : Tail::unwound;
  } else {
    if (in_view && !draw_powered<L>(c, s, vx, vy)) return;
    tail = production_step<L>(c, s);
  }
  if (tail == Tail::unwound) return;
  c.edi = rd32(c, s + SR::extra_pointer);
  if (tail == Tail::overlays) {
    const u16 current = rd16(c, s + SR::pool_current);
    recomp::set_ax(c, rd16(c, s + SR::pool_full) - current);
    recomp::set_bx(c, current);
  } else {
    recomp::set_ax(c, unpowered_deficit);
  }
  GUEST_CALL(c, L::run_structure_overlays, at<L>(overlays));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_exit_production_structure)

}  // namespace kolv
