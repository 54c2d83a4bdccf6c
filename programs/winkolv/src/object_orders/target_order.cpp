// The target order: the current object goes for the object (or its group)
// under the pointer, or to the point there; mode-2 objects get a code-4
// order where the pointer or their kind calls for it. And the DOS release's
// point order that submits an order prepared elsewhere.
#include "core_services/object_record.h"
#include "object_orders/pointer_orders.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Each value marks one call of `give_target_order` for `return_point`. The helpers take the
// caller's `self`, so all of them draw on this one sequence and no number may be given to two
// calls. `reference` skips one value: `point_end` is 23, `reference` is 25.
enum Site : u32 {
  service_hook = 1,
  current_record,
  pointer_point,
  pick_point,
  pick_object,
  again_record,
  again_point,
  range,
  range_tile_class,
  range_map_item,
  code4_submit,
  structure_point,
  structure,
  tile_class,
  map_item,
  bare_image,
  bare_submit,
  snap,
  point_image,
  point_submit,
  point_marker,
  point_announcement,
  point_end,
  reference = point_end + 2,
  object_marker,
  object_image,
  object_submit,
  object_announcement,
  object_end,
};

constexpr u8 order_code_target = 2;
constexpr u8 order_code_mode2 = 4;
constexpr u8 mode2 = 2;
// An object of this kind takes the code-4 order whatever image the pointer shows, provided its
// mode is 2.
constexpr u8 kind_with_mode2_order = 22;
constexpr u16 mode2_pointer_shape = 2796;
constexpr u8 marker_style_object = 4;

// Leaves the pointer's point in AX and BX through the release's own routine. As with the other
// helpers that return bool, false means the caller has to leave at once, without `guest_return`.
template <class L>
[[nodiscard]] bool load_pointer_point(CpuState& c, recomp::Routine self, u32 site) {
  constexpr recomp::Routine routine = L::is_dos ? L::pointer_world_position : L::load_pointer_pick_point;
  GUEST_CALL_OR(c, routine, return_point(self, site), false);
  return true;
}

// The mode is read through EBP, so EBP must still hold the ordering object's record when this
// runs, after the submission and the marker.
template <class L>
[[nodiscard]] bool announce_by_mode(CpuState& c, recomp::Routine self, u32 site) {
  const recomp::Routine announce =
      rd8(c, c.ebp + ObjectRecord::mode) == mode2 ? L::announce_mode2_order : L::announce_order_acknowledged;
  GUEST_CALL_OR(c, announce, return_point(self, site), false);
  return true;
}

// The order on the object ESI by the object at EBP.
template <class L>
void order_on_object(CpuState& c, recomp::Routine self) {
  // The group tag is only a first guess: `make_target_reference_value` replaces it with the object
  // tag when ESI belongs to no group. It must therefore be stored before the call, never after it.
  // The value word comes back in AX.
  put(c, L::order_target_tag, group_reference_tag);
  GUEST_CALL(c, L::make_target_reference_value, return_point(self, reference));
  put(c, L::order_object_record, c.ebp);
  put(c, L::order_code, order_code_target);
  put(c, L::order_target_value, recomp::ax(c));
  // An object or group is named by tag and value alone, so the y word is cleared rather than left
  // from an earlier point order.
  put(c, L::order_target_y, 0);
  put(c, L::order_target_record, c.esi);
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, object_marker));
  put(c, L::order_marker_target, c.esi);
  put(c, L::order_marker_flag, 0);
  put(c, L::order_marker_style, marker_style_object);
  // Copied from the stored order and not from the constant, since the tag may have become
  // `object_reference_tag` above.
  put(c, L::last_target_tag, get(c, L::order_target_tag));
  put(c, L::last_target_value, get(c, L::order_target_value));
  put(c, L::order_from_pointer, 1);
  if (!put_order_image<L>(c, self, object_image, order_image<L>(attack_order_image))) return;
  if (!submit_from_pointer<L>(c, self, object_submit)) return;
  if (!announce_by_mode<L>(c, self, object_announcement)) return;
  if (!end_selection<L>(c, self, object_end)) return;
  recomp::guest_return(c);
}

// The code-4 order of a mode-2 object: no image, marker or announcement.
template <class L>
void order_mode2_code4(CpuState& c, recomp::Routine self) {
  put(c, L::order_object_record, c.ebp);
  put(c, L::order_code, order_code_mode2);
  if (!submit_from_pointer<L>(c, self, code4_submit)) return;
  // With the countdown at 0 no marker time is left over from an earlier order. The carry set below
  // tells the caller that this was not a marked point order.
  put(c, L::order_marker_countdown, 0);
  put(c, L::order_marker_flag, 0);
  c.cf = 1;
  recomp::guest_return(c);
}

// A code-2 order to the point AX, BX; with `marked`, a point order with its
// marker, announcement and end of selection.
template <class L>
void order_on_point(CpuState& c, recomp::Routine self, bool marked) {
  if (marked) {
    // The snap comes before the tag and value are stored, because those are read from AX and BX as
    // they stand after it.
    GUEST_CALL(c, L::snap_point_to_map_area, return_point(self, snap));
    put(c, L::order_object_record, c.ebp);
    put(c, L::order_code, order_code_target);
    if (!put_order_image<L>(c, self, point_image, order_image<L>(attack_order_image))) return;
  } else {
    if (!put_order_image<L>(c, self, bare_image, order_image<L>(attack_order_image))) return;
    put(c, L::order_object_record, c.ebp);
    put(c, L::order_code, order_code_target);
  }
  // Here the point is the pair itself: x goes in the tag word and y in the value word, so the
  // point 1200, 640 is stored as tag 1200, value 640. `give_point_order` uses the other form, with
  // `no_target_object` in front.
  put(c, L::order_target_tag, recomp::ax(c));
  put(c, L::order_target_value, recomp::bx(c));
  // The point is needed again for the last order point, so both registers are kept over the
  // submission.
  push32(c, c.eax);
  push32(c, c.ebx);
  if (!submit_from_pointer<L>(c, self, marked ? point_submit : bare_submit)) return;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (!marked) {
    put(c, L::order_marker_countdown, 0);
    put(c, L::order_marker_flag, 0);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, point_marker));
  // Flag 1 with style 0 goes with a marker on a point; `order_on_object` uses flag 0 with style 4
  // and a target record.
  put(c, L::order_marker_flag, 1);
  put(c, L::order_marker_style, 0);
  put(c, L::last_order_point_x, recomp::ax(c));
  put(c, L::last_order_point_y, recomp::bx(c));
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  if (!announce_by_mode<L>(c, self, point_announcement)) return;
  if (!end_selection<L>(c, self, point_end)) return;
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// Tries the choices in a fixed order: an object under the pointer, then the code-4 order for mode
// 2, then a point order where the tile class is non-zero or a map item lies. Carry is clear after
// a marked point order, and set after a code-4 or unmarked order or when no order is given.
template <class L>
void give_target_order(CpuState& c) {
  constexpr recomp::Routine self = L::give_target_order;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::empty_service_hook, return_point(self, service_hook));
  GUEST_CALL(c, L::current_object_record, return_point(self, current_record));
  if (!load_pointer_point<L>(c, self, pointer_point)) return;
  put(c, L::pointer_order_point_x, recomp::ax(c));
  put(c, L::pointer_order_point_y, recomp::bx(c));

  // The pick answers with the found record in EBP, so the ordering object's record is saved first.
  // It lies deepest on the stack because it is popped last, on either path.
  push32(c, c.ebp);
  push32(c, c.eax);
  push32(c, c.ebx);
  if (!pick_object_under_pointer<L>(c, self, pick_point)) return;
  const bool found = !c.cf;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (found) {
    // `order_on_object` expects the target in ESI and the ordering object in EBP.
    c.esi = c.ebp;
    c.ebp = pop32(c);
    return order_on_object<L>(c, self);
  }
  c.ebp = pop32(c);
  GUEST_CALL(c, L::current_object_record, return_point(self, again_record));
  if (!load_pointer_point<L>(c, self, again_point)) return;

  if (rd8(c, c.ebp + ObjectRecord::mode) == mode2) {
    if (get(c, L::pointer_image) == order_image<L>(mode2_pointer_shape) ||
        rd8(c, c.ebp + ObjectRecord::kind) == kind_with_mode2_order)
      return order_mode2_code4<L>(c, self);
    // The point is parked in the working point and loaded again after each call, since AX and BX
    // may not outlive the calls; the tile class itself comes back in AL.
    put(c, L::working_point_x, recomp::ax(c));
    put(c, L::working_point_y, recomp::bx(c));
    GUEST_CALL(c, L::is_working_point_in_range, return_point(self, range));
    // A failed range test leaves with its carry still set and no order given.
    if (c.cf) return recomp::guest_return(c);
    recomp::set_ax(c, get(c, L::working_point_x));
    recomp::set_bx(c, get(c, L::working_point_y));
    GUEST_CALL(c, L::tile_class_for_object, return_point(self, range_tile_class));
    const u8 tile_class = recomp::al(c);
    recomp::set_ax(c, get(c, L::working_point_x));
    recomp::set_bx(c, get(c, L::working_point_y));
    if (tile_class == 0) {
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::find_map_item_at_point, return_point(self, range_map_item));
      const bool item = c.cf;
      recomp::pop_all_registers(c);
      // Tile class 0 and no map item means code 4. Otherwise the mode-2 object goes on to the
      // tests that the other modes take.
      if (!item) return order_mode2_code4<L>(c, self);
    }
  }

  // The structure search runs for what it leaves in the working point and
  // the last found structure; the order doesn't depend on it.
  push32(c, c.eax);
  push32(c, c.ebx);
  if (!load_pointer_point<L>(c, self, structure_point)) return;
  // EBP is saved separately so that the search can't replace the ordering object's record, which
  // every later step reads.
  push32(c, c.ebp);
  GUEST_CALL(c, L::find_structure_at_point, return_point(self, structure));
  c.ebp = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);

  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::tile_class_for_object, return_point(self, tile_class));
  const u8 tile_class = recomp::al(c);
  c.esi = get(c, L::kept_tile_code);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (tile_class != 0) return order_on_point<L>(c, self, true);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::find_map_item_at_point, return_point(self, map_item));
  // The carry is the answer, so it is taken before the registers are restored.
  const bool item = c.cf;
  recomp::pop_all_registers(c);
  if (item) return order_on_point<L>(c, self, true);
  // For the other modes there is nothing to go for at this point: carry set, no order stored.
  if (rd8(c, c.ebp + ObjectRecord::mode) != mode2) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  order_on_point<L>(c, self, false);
}

// Takes the point in AX and BX. It stores neither `order_code` nor `order_object_record`, so both
// must be in place before the call. The point 300, 450 becomes tag 3456, value 300, y 450.
void give_point_order(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::give_point_order;
  constexpr u16 point_order_image = 2771;
  recomp::function_entry(c, self);
  put(c, L::order_target_tag, no_target_object);
  put(c, L::order_target_value, recomp::ax(c));
  put(c, L::order_target_y, recomp::bx(c));
  push32(c, c.eax);
  push32(c, c.ebx);
  put(c, L::order_from_pointer, 1);
  // The image number is passed as it is, without `order_image`, because this routine exists for
  // one release only.
  if (!put_order_image<L>(c, self, 1, point_order_image)) return;
  if (!submit_from_pointer<L>(c, self, 2)) return;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  put(c, L::order_marker_countdown, order_marker_frames);
  GUEST_CALL(c, L::record_order_marker, return_point(self, 3));
  put(c, L::order_marker_flag, 1);
  put(c, L::order_marker_style, 0);
  put(c, L::last_order_point_x, recomp::ax(c));
  put(c, L::last_order_point_y, recomp::bx(c));
  // The id is copied while the object is still the current one; the deselection follows below.
  put(c, L::last_ordered_object_id, get(c, L::current_object_id));
  GUEST_CALL(c, L::announce_table_event, return_point(self, 4));
  GUEST_CALL(c, L::deselect_current_object, return_point(self, 5));
  put(c, L::selected_detail_record, 255);
  GUEST_CALL(c, L::order_finish_hook, return_point(self, 6));
  c.cf = 0;
  recomp::guest_return(c);
}

// `give_point_order` is absent because it is no template and is bound to `Dos`.
KOLV_FOR_BOTH_RELEASES(give_target_order)

}  // namespace kolv
