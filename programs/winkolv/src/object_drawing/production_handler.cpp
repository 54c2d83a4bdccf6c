// A producing structure draws itself when it lies in view (the powered or
// unpowered image, its owner's marker and, when powered, its decorations),
// then works on its product at its production rate, shows the time left,
// hands the product over when the work runs out and holds for 68 frames, and
// last runs its overlay list by its pool deficit.
#include "object_drawing/production_handler.h"

#include "effects/draw_list.h"
#include "object_drawing/production_rate.h"
#include "object_drawing/structure_fields.h"
#include "object_types/type_records.h"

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
  draw_powered_image = 1,
  powered_player_routine,
  draw_marker,
  blink_light,
  quantity_image,
  work_animation,
  cycle_animation,
  running_lights,
  intact_part,
  busy_animation,
  refresh_lights,
  random_lights,
  draw_unpowered_image,
  unpowered_player_routine,
  draw_unpowered_marker,
  choose_first_product,
  default_product_allowed,
  time_first_product,
  held_countdown,
  countdown_label,
  production_rate,
  room_and_limit,
  time_next_product,
  deliver,
  choose_after_handover,
  choose_after_delivery,
  product_allowed,
  product_limit,
  overlays,
};

constexpr u16 HOLD_FRAMES = 68;
constexpr u16 COUNTDOWN_X = 35;
constexpr u16 COUNTDOWN_Y = 58;
constexpr u8 computer_side = 1;

// Where a call of the handler ends: the overlays by the pool deficit, the
// overlays of an unpowered structure, or a call that came back elsewhere.
enum class End { deficit, unpowered, unwound };

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::run_production_structure, site);
}

template <class L>
[[nodiscard]] bool draw_image(CpuState& c, Site site, u16 number, u16 x, u16 y) {
  recomp::push_all_registers(c);
  recomp::set_cx(c, number);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_GO_ON_OR(
      recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + driver_slot::draw_image), at<L>(site)), false);
  recomp::pop_all_registers(c);
  return true;
}

// The routine of the side's player type, called with EBX = the type.
template <class L>
[[nodiscard]] bool run_player_routine(CpuState& c, u8 side, Site site) {
  c.ebx = rd8(c, L::side_player_type + side);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::player_type_handler_table + 4 * c.ebx), at<L>(site)),
                 false);
  return true;
}

template <class L>
[[nodiscard]] bool call(CpuState& c, u32 record, recomp::Routine callee, Site site) {
  c.ebp = record;
  GUEST_CALL_OR(c, callee, at<L>(site), false);
  return true;
}

// The powered structure: its image at the view position, which the
// decorations draw from, its owner's marker and the decorations.
template <class L>
[[nodiscard]] bool draw_powered(CpuState& c, u32 record, u16 vx, u16 vy) {
  put(c, L::structure_drawn_flag, 1);
  const u16 number = rd16(c, L::structure_image_table + 4u * get(c, L::structure_image_set));
  put(c, L::structure_view_x, vx);
  put(c, L::structure_view_y, vy);
  GUEST_GO_ON_OR(draw_image<L>(c, draw_powered_image, number, vx, vy), false);
  const u8 side = structure_side(c, record);
  if (side < no_side) {
    GUEST_GO_ON_OR(run_player_routine<L>(c, side, powered_player_routine), false);
    GUEST_GO_ON_OR(draw_image<L>(c, draw_marker, rd16(c, L::side_marker_image),
                                 static_cast<u16>(get(c, L::structure_view_x) + 16u),
                                 static_cast<u16>(get(c, L::structure_view_y) + 64u)),
                   false);
  }
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_blink_light, blink_light), false);
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_quantity_image, quantity_image), false);
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_work_animation, work_animation), false);
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_cycle_animation, cycle_animation), false);
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_running_lights, running_lights), false);
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_intact_part, intact_part), false);
  GUEST_GO_ON_OR(call<L>(c, record, L::draw_structure_busy_animation, busy_animation), false);
  if (rd8(c, record + SR::blink_counter) == 0) {
    GUEST_GO_ON_OR(call<L>(c, record, L::random_second_stream, refresh_lights), false);
    wr8(c, record + SR::random_lights, recomp::al(c));
  }
  recomp::set_al(c, rd8(c, record + SR::random_lights));
  return call<L>(c, record, L::draw_structure_random_lights, random_lights);
}

// The unpowered structure: its second image and, when the player-type
// routine leaves EBX below 4, the next marker image.
template <class L>
[[nodiscard]] bool draw_unpowered(CpuState& c, u32 record, u16 vx, u16 vy) {
  const u16 number = rd16(c, L::structure_image_table + 4u * get(c, L::structure_image_set) + 2u);
  GUEST_GO_ON_OR(draw_image<L>(c, draw_unpowered_image, number, vx, vy), false);
  const u8 side = structure_side(c, record);
  if (side >= no_side) return true;
  GUEST_GO_ON_OR(run_player_routine<L>(c, side, unpowered_player_routine), false);
  if (static_cast<i32>(c.ebx) >= 4) return true;
  return draw_image<L>(c, draw_unpowered_marker, static_cast<u16>(rd16(c, L::side_marker_image) + 1u),
                       static_cast<u16>(vx + 16u), static_cast<u16>(vy + 64u));
}

// A call of `callee` with AL = the product and `production_step` kept
// around it (the callee overwrites it); gives the carry.
template <class L>
[[nodiscard]] bool check_product(CpuState& c, u32 record, recomp::Routine callee, Site site, bool& refused) {
  recomp::set_al(c, rd8(c, record + SR::product_type));
  push32(c, get(c, L::production_step));
  GUEST_GO_ON_OR(call<L>(c, record, callee, site), false);
  refused = c.cf;
  put(c, L::production_step, pop32(c));
  return true;
}

template <class L>
bool computer_structure(CpuState& c, u32 record) {
  return get(c, L::link_play_active) == 0 && structure_side(c, record) == computer_side;
}

// The product done: the next one timed, the hold, the delivery and the
// choice of what comes next.
template <class L>
End finish_product(CpuState& c, u32 record) {
  wr32(c, record + SR::work_left, 0);
  if (!call<L>(c, record, L::compute_record_timer_b, time_next_product)) return End::unwound;
  wr16(c, record + SR::hold_counter, HOLD_FRAMES);
  c.eax = rd8(c, record + SR::product_type);
  recomp::set_ah(c, structure_side(c, record));
  recomp::push_all_registers(c);
  if (!call<L>(c, record, L::deliver_structure_product, deliver)) return End::unwound;
  recomp::pop_all_registers(c);
  c.ebp = record;
  if (get(c, L::product_handover_flag) != 0) {
    put(c, L::production_credit_total, get(c, L::production_credit_total) + rd32(c, record + SR::work_credit));
    if (!call<L>(c, record, L::choose_ai_production_type, choose_after_handover)) return End::unwound;
    put(c, L::product_handover_flag, 0);
    wr8(c, record + SR::product_type, recomp::al(c));
    return End::deficit;
  }
  wr32(c, record + SR::work_credit, 0);
  if (computer_structure<L>(c, record)) {
    if (!call<L>(c, record, L::choose_ai_production_type, choose_after_delivery)) return End::unwound;
    wr8(c, record + SR::product_type, recomp::al(c));
    return End::deficit;
  }
  recomp::set_al(c, rd8(c, record + SR::product_type));
  if (!call<L>(c, record, L::return_carry_clear, product_allowed)) return End::unwound;
  bool drop = c.cf || rd8(c, record + SR::product_type) == no_type;
  if (!drop && !check_product<L>(c, record, L::check_product_limit, product_limit, drop)) return End::unwound;
  if (drop) {
    wr8(c, record + SR::product_type, no_type);
    wr32(c, record + SR::work_left, 0);
    wr16(c, record + SR::cycle_counter, 0);
  }
  return End::deficit;
}

// From the test of the product type on: the held countdown, or the
// countdown label, the rate and the work.
template <class L>
End production_from_product_test(CpuState& c, u32 record) {
  if (rd8(c, record + SR::product_type) == no_type) return End::deficit;
  if (rd16(c, record + SR::hold_counter) != 0) {
    if ((get(c, L::blink_phase) & 2) != 0) {
      c.ecx = 0;
      recomp::set_ax(c, COUNTDOWN_X);
      recomp::set_bx(c, COUNTDOWN_Y);
      if (!call<L>(c, record, L::draw_countdown_text, held_countdown)) return End::unwound;
    }
    return End::deficit;
  }
  wr8(c, record + SR::flags, rd8(c, record + SR::flags) | 1u);
  if (get(c, L::structure_drawn_flag) != 0) put(c, L::visible_production_flag, 1);
  recomp::set_ax(c, COUNTDOWN_X);
  recomp::set_bx(c, COUNTDOWN_Y);
  if (!call<L>(c, record, L::draw_structure_countdown_label, countdown_label)) return End::unwound;
  if (!call<L>(c, record, L::percent_of_capacity_alt, production_rate)) return End::unwound;
  const u32 rate = c.eax;
  put(c, L::production_step, rate);
  if (rate == 0) return End::deficit;
  const i16 k = static_cast<i16>(rate - 27u);
  const i16 cycle = static_cast<i16>(rd16(c, record + SR::cycle_counter) - 1u);
  wr16(c, record + SR::cycle_counter, static_cast<u16>(k >= cycle ? -cycle : cycle));
  bool refused = false;
  if (!check_product<L>(c, record, L::check_room_and_limit, room_and_limit, refused)) return End::unwound;
  if (refused) return End::deficit;
  const u32 left = rd32(c, record + SR::work_left) - get(c, L::production_step);
  wr32(c, record + SR::work_left, left);
  if (static_cast<i32>(left) >= 0) return End::deficit;
  return finish_product<L>(c, record);
}

// The production step of a powered, owned structure while production runs.
template <class L>
End production_step(CpuState& c, u32 record) {
  if (get(c, L::production_halt_flag) != 0) return End::deficit;
  if (rd16(c, record + SR::pool_current) == 0) return End::unpowered;
  if (structure_side(c, record) >= no_side) return End::deficit;
  if (rd16(c, record + SR::hold_counter) != 0) {
    wr16(c, record + SR::cycle_counter, 0);
  } else if (rd8(c, record + SR::product_type) == no_type) {
    if (computer_structure<L>(c, record)) {
      put(c, L::product_handover_flag, 0);
      if (!call<L>(c, record, L::choose_ai_production_type, choose_first_product)) return End::unwound;
      wr8(c, record + SR::product_type, recomp::al(c));
    } else if ((rd8(c, record + SR::flags) & 1) == 0) {
      recomp::set_ax(c, get(c, L::default_product_type));
      if (!call<L>(c, record, L::return_carry_clear, default_product_allowed)) return End::unwound;
      if (c.cf) return End::deficit;
      wr8(c, record + SR::product_type, recomp::al(c));
    }
    if (!call<L>(c, record, L::compute_record_timer_b, time_first_product)) return End::unwound;
    wr8(c, record + SR::flags, rd8(c, record + SR::flags) | 1u);
  }
  return production_from_product_test<L>(c, record);
}

// The structure's overlays: by its pool deficit, or as unpowered (-2).
template <class L>
void run_overlays(CpuState& c, u32 record, End end) {
  if (end == End::unwound) return;
  c.ebp = record;
  c.edi = rd32(c, record + SR::extra_pointer);
  if (end == End::deficit) {
    const u16 current = rd16(c, record + SR::pool_current);
    recomp::set_ax(c, static_cast<u16>(rd16(c, record + SR::pool_full) - current));
    recomp::set_bx(c, current);
  } else {
    recomp::set_ax(c, 0xFFFE);
  }
  GUEST_CALL(c, L::run_structure_overlays, at<L>(overlays));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void run_production_structure(CpuState& c) {
  recomp::function_entry(c, L::run_production_structure);
  const u32 record = c.ebp;
  wr8(c, L::working_point_x.address, 0);
  put(c, L::structure_drawn_flag, 0);
  const u16 vx = static_cast<u16>(rd16(c, record + SR::x) - get(c, L::camera_x));
  const u16 vy = static_cast<u16>(rd16(c, record + SR::y) - get(c, L::camera_y));
  recomp::set_ax(c, vx);
  recomp::set_bx(c, vy);
  const bool in_view = static_cast<i16>(vx) <= static_cast<i16>(get(c, L::view_width)) &&
                       static_cast<i16>(vy) <= static_cast<i16>(get(c, L::view_height)) &&
                       static_cast<i16>(vx) > -64 && static_cast<i16>(vy) > -112;
  if (in_view) {
    if (rd16(c, record + SR::pool_current) == 0) {
      if (!draw_unpowered<L>(c, record, vx, vy)) return;
      return run_overlays<L>(c, record, End::unpowered);
    }
    if (!draw_powered<L>(c, record, vx, vy)) return;
  }
  run_overlays<L>(c, record, production_step<L>(c, record));
}

// The DOS handler's second entry runs from the test of the product type on.
void run_production_structure_step(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::run_production_structure_step);
  const u32 record = c.ebp;
  run_overlays<L>(c, record, production_from_product_test<L>(c, record));
}

KOLV_FOR_BOTH_RELEASES(run_production_structure)

}  // namespace kolv
