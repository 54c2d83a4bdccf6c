// Single images at structures through the display driver's image slot: the
// fixed images beside the structures of types 1 and 4, an image at a map
// point near the view, and the image of a structure's quantity in
// thousands. And the screen message with its sound cue that goes with units
// a structure hands over.
#include "object_drawing/structure_images.h"

#include "core_services/object_record.h"
#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

namespace {

namespace SR = StructureRecord;

constexpr u32 draw_image_slot = 0;  // byte offset of the display driver's slot 0
// Both margins are compared as signed 16-bit values and are inclusive: a point at exactly -16
// across or -32 down is still drawn.
constexpr i16 left_margin = -16;
constexpr i16 top_margin = -32;
// An entry is two words, the x offset and then the y offset, indexed by structure type.
constexpr u32 IMAGE_OFFSETS_ENTRY = 4;
// Stands in the y offset word of a type that gets no quantity image.
constexpr u16 no_quantity_image = 0xFFFF;
constexpr u32 QUANTITY_STEP = 1000;

// Drops the upper half of a register before the signed compare, so leftovers there cannot affect
// the view test.
constexpr i16 s16(u32 v) { return static_cast<i16>(static_cast<u16>(v)); }

// Expects the image in CX and the screen point in AX and BX. On false the caller must return at
// once, without popping what it has saved.
template <class L>
[[nodiscard]] bool draw_image(CpuState& c, u32 site) {
  return recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + draw_image_slot), site);
}

}  // namespace

// Takes a map point in AX and BX and the image in CX, and turns the point into a screen position
// in place, so the caller's AX and BX are not kept. With the camera at x = 100, a point at 84
// becomes -16 and passes, while 83 becomes -17 and is dropped.
template <class L>
void draw_image_at_map_point(CpuState& c) {
  constexpr recomp::Routine self = L::draw_image_at_map_point;
  recomp::function_entry(c, self);
  recomp::set_ax(c, recomp::ax(c) - get(c, L::camera_x));
  if (s16(c.eax) < left_margin) return recomp::guest_return(c);
  recomp::set_bx(c, recomp::bx(c) - get(c, L::camera_y));
  if (s16(c.ebx) < top_margin) return recomp::guest_return(c);
  // Unlike the margins, these limits are exclusive: x equal to the view's width is already
  // outside.
  if (s16(c.eax) >= s16(get(c, L::view_width)) || s16(c.ebx) >= s16(get(c, L::view_height)))
    return recomp::guest_return(c);
  if (!draw_image<L>(c, recomp::return_point(self, 1))) return;
  recomp::guest_return(c);
}

template <class L>
void draw_structure_type_images(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_type_images;
  recomp::function_entry(c, self);
  c.ebp = L::structure_records;
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += STRUCTURE_RECORD_SIZE) {
    const u8 type = rd8(c, c.ebp + SR::type_index);
    if (type == free_structure) continue;
    if (type == 1 || type == 4) {
      // The loop runs on EBP and ECX themselves, and CX is about to take the image number, so both
      // are saved here and popped in reverse order.
      push32(c, c.ebp);
      push32(c, c.ecx);
      recomp::set_ax(c, rd16(c, c.ebp + SR::x) + 64u);
      recomp::set_bx(c, rd16(c, c.ebp + SR::y));
      recomp::set_cx(c, type == 1 ? L::type_1_structure_image : L::type_4_structure_image);
      GUEST_CALL(c, L::draw_image_at_map_point, recomp::return_point(self, type == 1 ? 1 : 2));
      c.ecx = pop32(c);
      c.ebp = pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void draw_structure_quantity_image(CpuState& c) {
  constexpr recomp::Routine self = L::draw_structure_quantity_image;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.ebp;
  if (rd16(c, record + SR::pool_current) != 0) {
    c.eax = rd16(c, record + SR::quantity);
    c.edx = 0;
    recomp::divide_u16(c, QUANTITY_STEP);
    // Whole thousands pick the image: a quantity of 3500 divides to 3 and gives the base plus 2,
    // and 1000 to 1999 give the base itself. Only the low 16 bits of the quantity take part.
    recomp::set_cx(c, recomp::ax(c) + get(c, L::structure_quantity_image_base) - 1u);
    const u32 offsets = L::structure_image_offsets + rd8(c, record + SR::type_index) * IMAGE_OFFSETS_ENTRY;
    const u16 dy = rd16(c, offsets + 2);
    if (dy != no_quantity_image) {
      // No view test is made here; the position goes to the driver even when it lies off the
      // screen.
      recomp::set_ax(c, rd16(c, offsets) + rd16(c, record + SR::x) - get(c, L::camera_x));
      recomp::set_bx(c, dy + rd16(c, record + SR::y) - get(c, L::camera_y));
      if (!draw_image<L>(c, recomp::return_point(self, 1))) return;
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Returns with carry set when the message is refused and clear when it has started. EAX brings the
// value to show, EBP the object record whose mode picks text and cue.
template <class L>
void start_delivery_message(CpuState& c) {
  constexpr recomp::Routine self = L::start_delivery_message;
  constexpr i32 still_fresh = 136;  // ticks left below which a new message may start
  constexpr u32 message_ticks = 221;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // A started message sets 221 ticks, so another is refused until the timer has dropped by 86, to
  // 135. The compare is signed, so a negative timer also lets a message start.
  if (static_cast<i32>(get(c, L::screen_message_timer)) >= still_fresh) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  put(c, L::message_group, get(c, L::member_group_record));
  put(c, L::screen_message_timer, message_ticks);
  put(c, L::screen_message_value, c.eax);
  const bool mode_1 = rd8(c, c.ebp + ObjectRecord::mode) == 1;
  put(c, L::screen_message_text, mode_1 ? L::delivery_message_text_b : L::delivery_message_text_a);
  // A nonzero hold word silences only the cue; the message set above still appears.
  if (get(c, L::activity_hold_word) == 0) {
    // The cue routine takes the cue number in the whole of EAX.
    push32(c, c.eax);
    c.eax = mode_1 ? 1 : 2;
    GUEST_CALL(c, L::start_player_sound_cue, recomp::return_point(self, 1));
    c.eax = pop32(c);
  }
  recomp::pop_all_registers(c);
  // Set last, so that the carry left by the cue routine does not reach the caller.
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_structure_type_images)
KOLV_FOR_BOTH_RELEASES(draw_image_at_map_point)
KOLV_FOR_BOTH_RELEASES(draw_structure_quantity_image)
KOLV_FOR_BOTH_RELEASES(start_delivery_message)

}  // namespace kolv
