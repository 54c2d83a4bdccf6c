// Once a frame every used structure record runs, in this order: the event
// countdown of a structure whose pool is empty, the refill of a pool that is
// neither empty nor full (link play), the computer player's two lists of its
// structures (ordinary play), the hold counter, its type's per-frame
// routine, the time display and the information overlay.
#include "object_drawing/structure_pass.h"

#include <algorithm>

#include "object_drawing/production_rate.h"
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
  count_units = 1,
  fill_factors,
  reset_lists,
  mark_waiting,
  queue_event,
  fill_amount,
  disable_overlays,
  type_routine,
  format_minutes,
  format_seconds,
  format_quantity,
  draw_box,
  draw_quantity,
  capacity,
  format_seconds_left,
  draw_seconds_left,
};

constexpr u32 draw_box_slot = 44;  // byte offset of the display driver's slot 11
constexpr u32 FRAMES_PER_SECOND = 17;
constexpr u8 shared_pool_type = 2;  // refills its side's pool, not its own
constexpr u32 OVERLAY_TEXT_LENGTH = 8;

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::run_structure_pass, site);
}

template <class L>
void append_to_list(CpuState& c, recomp::Global<u32> end, u32 record) {
  const u32 slot = get(c, end);
  wr32(c, slot, record);
  put(c, end, slot + 4);
}

// The event countdown of a structure with an empty pool: it falls by the
// rate every frame, marks a waiting overlay entry whenever its low half is a
// multiple of 30 times the rate, and below 0 queues the structure's event
// and starts again from the period. The rate is that of the side in
// `current_structure_side`, which still holds the record handled before.
template <class L>
[[nodiscard]] bool run_event_countdown(CpuState& c, u32 record) {
  const u16 every = static_cast<u16>(30u * structure_rate<L>(c));  // the rate is 50 to 262
  if (rd16(c, record + SR::countdown) % every == 0) {
    recomp::push_all_registers(c);
    c.edi = rd32(c, record + SR::second_overlay_list);
    GUEST_CALL_OR(c, L::mark_waiting_eighteen_byte_entries, at<L>(mark_waiting), false);
    recomp::pop_all_registers(c);
  }
  const u32 countdown = rd32(c, record + SR::countdown) - structure_rate<L>(c);
  wr32(c, record + SR::countdown, countdown);
  if (static_cast<i32>(countdown) >= 0) return true;
  c.edi = c.ebp = record;
  GUEST_CALL_OR(c, L::queue_structure_event, at<L>(queue_event), false);
  wr32(c, record + SR::countdown, countdown_of_period(rd16(c, record + SR::period)));
  return true;
}

template <class L>
[[nodiscard]] bool disable_overlays_from(CpuState& c, u32 list, u16 full, u16 current) {
  c.edi = list;
  recomp::set_ax(c, static_cast<u16>(full - current));
  recomp::set_bx(c, current);
  GUEST_CALL_OR(c, L::disable_overlays_at_deficit, at<L>(disable_overlays), false);
  return true;
}

// In link play a pool neither empty nor full refills by the side's amount:
// a shared-pool structure refills its side's pool, any other its own while
// its countdown runs.
template <class L>
[[nodiscard]] bool refill_pool(CpuState& c, u32 record, u8 type, u8 side) {
  const u16 current = rd16(c, record + SR::pool_current);
  const u16 full = rd16(c, record + SR::pool_full);
  if (current == 0 || get(c, L::refill_hold_word) != 0 || current == full) return true;
  const bool linked = get(c, L::link_play_active) != 0;
  if (type == shared_pool_type) {
    if (!linked || side >= SIDE_COUNT) return true;
    GUEST_CALL_OR(c, L::side_fill_amount, at<L>(fill_amount), false);
    const u32 pair = side_pool_pair<L>(side);
    const u16 side_full = rd16(c, pair + 2);
    const u16 side_current = static_cast<u16>(rd16(c, pair) + recomp::ax(c));
    if (static_cast<i16>(side_current) >= static_cast<i16>(side_full)) {
      wr16(c, pair, side_full);
      return true;
    }
    wr16(c, pair, side_current);
    return disable_overlays_from<L>(c, L::side_overlay_lists + OVERLAY_LIST_SIZE * side_pair_index(side), side_full,
                               side_current);
  }
  if (rd32(c, record + SR::countdown) == no_countdown || !linked) return true;
  GUEST_CALL_OR(c, L::side_fill_amount, at<L>(fill_amount), false);
  u16 refilled = static_cast<u16>(current + recomp::ax(c));
  if (static_cast<i16>(refilled) > static_cast<i16>(full)) refilled = full;
  wr16(c, record + SR::pool_current, refilled);
  return disable_overlays_from<L>(c, rd32(c, record + SR::extra_pointer), full, refilled);
}

// The minutes and seconds of `units` at the structure rate into the number
// text (nothing draws them), when the structure lies near the view.
template <class L>
[[nodiscard]] bool format_time_left(CpuState& c, u32 record, u32 units) {
  const u32 seconds = units / structure_rate<L>(c) / FRAMES_PER_SECOND;
  const u16 x = static_cast<u16>(rd16(c, record + SR::x) - get(c, L::camera_x) + 16u);
  const u16 y = static_cast<u16>(rd16(c, record + SR::y) - get(c, L::camera_y) + 40u);
  if (x > 255 || y > 169) return true;
  c.edx = seconds / 60;
  recomp::set_cx(c, 1);
  GUEST_CALL_OR(c, L::format_decimal_32, at<L>(format_minutes), false);
  c.edx = seconds % 60;
  recomp::set_cx(c, 2);
  GUEST_CALL_OR(c, L::format_decimal_32, at<L>(format_seconds), false);
  return true;
}

// The time display: the whole period for side 0 while production halts
// (which leaves `current_structure_side` at 0 for the next record's
// countdown), else the countdown while it runs.
template <class L>
[[nodiscard]] bool show_time_left(CpuState& c, u32 record) {
  if (get(c, L::production_halt_flag) != 0) {
    const u16 period = rd16(c, record + SR::period);
    if (period == no_period) return true;
    put(c, L::current_structure_side, 0);
    return format_time_left<L>(c, record, countdown_of_period(period));
  }
  if (get(c, L::structure_countdown_flag) == 0) return true;
  const u32 countdown = rd32(c, record + SR::countdown);
  if (static_cast<i32>(countdown) < 0) return true;
  return format_time_left<L>(c, record, countdown);
}

template <class L>
[[nodiscard]] bool draw_text_saved(CpuState& c, u16 x, u16 y, Site site) {
  recomp::push_all_registers(c);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  c.esi = L::number_text_buffer;
  recomp::set_ch(c, 255);
  GUEST_CALL_OR(c, L::draw_text_line_at, at<L>(site), false);
  recomp::pop_all_registers(c);
  return true;
}

// The information overlay: the quantity and the seconds of work left in a
// box at the structure's corner, when the corner lies inside the view with
// room for the box.
template <class L>
[[nodiscard]] bool draw_information_overlay(CpuState& c, u32 record) {
  c.edx = rd32(c, record + SR::quantity);
  recomp::set_cx(c, 6);
  GUEST_CALL_OR(c, L::format_signed_decimal, at<L>(format_quantity), false);
  const u16 x = static_cast<u16>(rd16(c, record + SR::x) - get(c, L::camera_x));
  const u16 y = static_cast<u16>(rd16(c, record + SR::y) - get(c, L::camera_y));
  const i16 right = static_cast<i16>(get(c, L::view_width) - 48u);
  const i16 bottom = static_cast<i16>(get(c, L::view_height) - 16u);
  if (static_cast<i16>(x) < 0 || static_cast<i16>(y) < 0 || static_cast<i16>(x) >= right ||
      static_cast<i16>(y) >= bottom)
    return true;
  recomp::push_all_registers(c);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::set_cx(c, x + 47u);
  recomp::set_dx(c, y + 15u);
  c.ebp = 0;
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + draw_box_slot), at<L>(draw_box)),
                 false);
  recomp::pop_all_registers(c);
  wr8(c, L::number_text_buffer + OVERLAY_TEXT_LENGTH, 0);
  GUEST_GO_ON_OR(draw_text_saved<L>(c, x, y, draw_quantity), false);

  for (u32 r : {c.eax, c.ebx, c.ecx, c.esi}) push32(c, r);
  c.ebp = record;
  GUEST_CALL_OR(c, L::percent_of_capacity, at<L>(capacity), false);
  const u32 rate = c.eax;
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // A negative amount of work left shows 0 (the game's division would fault).
  const u32 work_left = rd32(c, record + SR::work_left);
  c.edx = rate == 0 || static_cast<i32>(work_left) < 0 ? 0 : work_left / rate / FRAMES_PER_SECOND;
  recomp::set_cx(c, 5);
  GUEST_CALL_OR(c, L::format_signed_decimal, at<L>(format_seconds_left), false);
  return draw_text_saved<L>(c, x, static_cast<u16>(y + 8u), draw_seconds_left);
}

template <class L>
[[nodiscard]] bool run_record(CpuState& c, u32 record, u32 records_left) {
  c.ebp = record;
  c.ecx = records_left;
  const u8 type = rd8(c, record + SR::type_index);
  if (type == free_structure) return true;
  if (rd16(c, record + SR::pool_current) == 0 && rd32(c, record + SR::countdown) != no_countdown)
    GUEST_GO_ON_OR(run_event_countdown<L>(c, record), false);
  const u8 side = structure_side(c, record);
  put(c, L::current_structure_side, side);
  GUEST_GO_ON_OR(refill_pool<L>(c, record, type, side), false);

  if (get(c, L::link_play_active) == 0 && structure_side(c, record) == 1) {
    const u16 current = rd16(c, record + SR::pool_current);
    if (current == 0)
      append_to_list<L>(c, L::empty_structure_list_end, record);
    else if (static_cast<i16>(rd16(c, record + SR::pool_full)) > static_cast<i16>(current))
      append_to_list<L>(c, L::partial_structure_list_end, record);
  }
  const i16 hold = static_cast<i16>(rd16(c, record + SR::hold_counter) - 1u);
  wr16(c, record + SR::hold_counter, hold < 0 ? 0 : static_cast<u16>(hold));

  c.eax = type * STRUCTURE_TYPE_RECORD_SIZE;
  c.esi = L::structure_type_table + c.eax;
  c.ebp = record;
  c.ecx = records_left;
  push32(c, c.ebp);
  push32(c, c.ecx);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, c.esi + StructureTypeRecord::update_routine),
                                             at<L>(type_routine)),
                 false);
  c.ecx = pop32(c);
  c.ebp = pop32(c);

  push32(c, c.ebp);
  push32(c, c.ecx);
  GUEST_GO_ON_OR(show_time_left<L>(c, record), false);
  if (get(c, L::structure_info_overlay) != 0) GUEST_GO_ON_OR(draw_information_overlay<L>(c, record), false);
  c.ecx = pop32(c);
  c.ebp = pop32(c);
  return true;
}

}  // namespace

template <class L>
u32 structure_rate(CpuState& c) {
  u32 rate = 100;
  const u8 side = get(c, L::current_structure_side);
  const bool linked = get(c, L::link_play_active) != 0;
  if (side != no_side) {
    const int share = static_cast<i8>(rd8(c, L::side_region_percent + side));
    const int limit = linked ? 12 : 25;
    if (share > limit) rate = 100u + static_cast<u32>(std::min(share - limit, 75));
  }
  if constexpr (!L::is_dos) {
    const u8 level = linked ? get(c, L::rate_setting_link) : get(c, L::rate_setting_single);
    if (level == 2)
      rate += rate >> 1;
    else if (level != 1)
      rate -= rate >> 1;
  }
  return rate;
}

template <class L>
void side_fill_amount(CpuState& c) {
  recomp::function_entry(c, L::side_fill_amount);
  const u8 side = get(c, L::current_structure_side);
  c.eax = 0;
  if (side != no_side) c.eax = std::clamp<u32>(rd8(c, L::side_region_percent + side) >> 3, 1, 10);
  recomp::set_logic_flags(c, c.eax, 4);
  recomp::guest_return(c);
}

template <class L>
void queue_structure_event(CpuState& c) {
  constexpr recomp::Routine self = L::queue_structure_event;
  recomp::function_entry(c, self);
  const u32 structure = c.edi;
  const u32 passed = c.ebp;
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::find_free_twentyfour_byte_slot, recomp::return_point(self, 1));
  if (!c.cf) {
    const u32 event = c.esi;
    const u32 linked = rd32(c, structure + SR::linked_record);
    wr32(c, event + 4, structure);
    wr16(c, event + 8, rd16(c, structure + SR::x));
    wr16(c, event + 10, rd16(c, structure + SR::y));
    wr32(c, event, linked);
    wr8(c, event + 12, rd8(c, linked + 11));
    wr32(c, linked + 16, passed);
    wr16(c, linked + 20, 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

namespace {

// The pass from the second call of its set-up on.
template <class L>
void structure_pass_from_factors(CpuState& c) {
  GUEST_CALL(c, L::fill_side_territory_factors, at<L>(fill_factors));
  GUEST_CALL(c, L::reset_structure_lists, at<L>(reset_lists));
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i) {
    if (!run_record<L>(c, structure_record<L>(i), STRUCTURE_COUNT - i)) return;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void run_structure_pass(CpuState& c) {
  recomp::function_entry(c, L::run_structure_pass);
  GUEST_CALL(c, L::count_units_per_side, at<L>(count_units));
  structure_pass_from_factors<L>(c);
}

// Inside the first call: its displacement's last two bytes read as
// ADD AL, [EAX], and the pass goes on with the second call.
void structure_pass_inside_call(CpuState& c) {
  using W = Win;
  recomp::function_entry(c, W::structure_pass_inside_call);
  const u8 al = recomp::al(c), added = recomp::rd8(c, c.eax);
  recomp::set_add_flags(c, al, added, 1);
  recomp::set_al(c, static_cast<u8>(al + added));
  structure_pass_from_factors<W>(c);
}

template u32 structure_rate<Dos>(CpuState&);
template u32 structure_rate<Win>(CpuState&);
KOLV_FOR_BOTH_RELEASES(run_structure_pass)
KOLV_FOR_BOTH_RELEASES(side_fill_amount)
KOLV_FOR_BOTH_RELEASES(queue_structure_event)

}  // namespace kolv
