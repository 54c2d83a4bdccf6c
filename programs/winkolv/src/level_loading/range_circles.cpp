// Dotted range circles on the map view.
#include "level_loading/range_circles.h"

#include "core_services/object_record.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u8 ranged_kind = 4;      // its range is a byte of the object itself
constexpr u8 rangeless_kind = 36;  // draws no circle
constexpr u32 object_range = 113;  // ObjectRecord: the range of a ranged-kind object (8 pixels)
constexpr u32 queued_range = 5;    // queued record: the range (8 pixels)
constexpr u32 detail_range = 2;    // detail record: the range in pixels (u16)
constexpr u16 ranged_offset = 8;
constexpr u16 other_offset_x = 12, other_offset_y = 8;
constexpr u16 ranged_exit_point = 0xFFF8;
constexpr u8 colour_step = 4;  // from the side's colour base to its circle colour
constexpr u32 side_circle_colour = 24;
constexpr u8 queued_circle_colour = 255;
constexpr u32 side_range_option = 0x20;  // option_flags (Windows)

}  // namespace

// After the two calls cl holds the side's colour base and ebp the object's record. Kind 4 takes
// its range from the object, the kinds that go on past the kind 36 test from the queued record. On
// return ax and bx hold 0xFFF8 after a kind 4 circle, but the offset centre for the other kinds,
// kind 36 included.
template <class L>
void draw_current_object_range(CpuState& c) {
  constexpr recomp::Routine self = L::draw_current_object_range;
  recomp::function_entry(c, self);
  if (get(c, L::current_object_id) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::call_player_type_handler, return_point(self, 1));
  GUEST_CALL(c, L::current_object_record, return_point(self, 2));
  recomp::set_cl(c, recomp::cl(c) + colour_step);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  if (kind == ranged_kind) {
    recomp::set_ax(c, recomp::ax(c) + ranged_offset);
    recomp::set_bx(c, recomp::bx(c) + ranged_offset);
    // A range byte of 20 gives 160 pixels; the largest, 255, gives 2040, so bp holds the whole
    // radius.
    c.ebp = 8u * rd8(c, c.ebp + object_range);
    put(c, L::range_circle_radius, recomp::bp(c));
    push32(c, c.eax);
    push32(c, c.ebx);
    GUEST_CALL(c, L::draw_dotted_circle, return_point(self, 3));
    c.ebx = pop32(c);
    c.eax = pop32(c);
    // This point replaces the centre just popped; the two pops are still needed to keep the guest
    // stack level.
    recomp::set_ax(c, ranged_exit_point);
    recomp::set_bx(c, ranged_exit_point);
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, recomp::ax(c) + other_offset_x);
  recomp::set_bx(c, recomp::bx(c) + other_offset_y);
  if (kind == rangeless_kind) return recomp::guest_return(c);
  // set_bp below overwrites the low half of the record address, so the whole of ebp is kept here
  // and is back in place for the stub call.
  push32(c, c.ebp);
  c.ebp = queued_record_read<L>(rd32(c, c.ebp + ObjectRecord::queued_record));
  recomp::set_dx(c, rd8(c, c.ebp + queued_range));
  recomp::set_bp(c, recomp::dx(c) * 8u);
  put(c, L::range_circle_radius, recomp::bp(c));
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::draw_dotted_circle, return_point(self, 4));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ebp = pop32(c);
  GUEST_CALL(c, L::range_circle_stub, return_point(self, 5));
  recomp::guest_return(c);
}

// Draws round the point in ax and bx for the object whose record is in ebp; a queued record
// pointer of -1 draws nothing. Both paths give the caller its registers back.
void draw_queued_range_circle(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_queued_range_circle;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 queued = rd32(c, c.ebp + ObjectRecord::queued_record);
  if (queued == 0xFFFFFFFFu) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  c.edi = queued;
  push32(c, c.eax);
  push32(c, c.ebx);
  const u32 range = rd8(c, c.edi + queued_range);
  // The radius is the range less an eighth of it, the eighth rounded down: 20 gives 20 - 2 = 18,
  // so 144 pixels and not 160. eax and ebx are scratch here, hence the pushes of the centre.
  c.eax = range >> 3;
  c.ebx = range - c.eax;
  c.ebp = c.ebx * 8;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::set_cl(c, queued_circle_colour);
  GUEST_CALL(c, L::draw_dotted_circle, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Follows a chain to the radius: the type the local side is placing, the first part of that type,
// the part's detail record, and the u16 there, which is in pixels already and is not multiplied by
// 8.
void draw_side_type_range_circle(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::draw_side_type_range_circle;
  recomp::function_entry(c, self);
  if ((get(c, L::option_flags) & side_range_option) == 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  push32(c, c.eax);
  push32(c, c.ebx);
  const u8 side = get(c, L::local_player_side);
  const u32 block = get(c, L::object_type_data);
  c.ebx = type_record_address<L>(c, rd8(c, L::side_placing_type + side));
  recomp::set_cl(c, rd8(c, c.ebx + ObjectTypeRecord::part_list));
  // The product is cut to 16 bits before the block address is added, so an offset past 65535 would
  // wrap.
  c.ebx = block + static_cast<u16>(recomp::cl(c) * PART_RECORD_SIZE);
  const u8 detail = rd8(c, c.ebx + ObjectPartRecord::detail);
  c.eax = block + static_cast<u16>(detail * DETAIL_RECORD_SIZE);
  c.ebx = c.eax + DETAIL_RECORDS_OFFSET;
  c.ebp = rd16(c, c.ebx + detail_range);
  GUEST_CALL(c, L::call_player_type_handler, return_point(self, 1));
  // Set after the handler call so that the call cannot disturb it. Side 2 gives 24 + 32 = 56, and
  // the mask keeps the colour between 24 and 72.
  recomp::set_cx(c, side_circle_colour + 16u * (get(c, L::local_player_side) & 3u));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  GUEST_CALL(c, L::draw_dotted_circle, return_point(self, 2));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_current_object_range)

}  // namespace kolv
