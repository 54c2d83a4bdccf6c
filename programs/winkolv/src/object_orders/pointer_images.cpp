// The current object's pointer image over the map, and the small handlers
// of the pointer orders' module.
#include "core_services/object_record.h"
#include "display_driver/driver.h"
#include "object_orders/pointer_orders.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Added to the shape number in CL when the object under the pointer belongs to another side.
constexpr u8 enemy_shape_step = 5;
constexpr u8 kinds_without_pointer[] = {36, 38};
constexpr u8 drawn_at_point_kind = 38;
constexpr u16 acting_image = 2771;  // kind 38 in action sequence 251
constexpr u16 waiting_image = 2747;
constexpr i8 acting_sequence = -5;  // 251
constexpr u16 pointer_image_offset = 8;
// Map distances are counted in steps of 32.
constexpr u32 distance_shift = 5;
constexpr u16 distance_index_limit = 1023;
constexpr u16 distance_level_step = 3;
constexpr u16 level_text_entries = 4;

}  // namespace

// Picks the shape by what lies under the pointer. Empty ground and an object of the same side both
// add 0, another side's object adds `enemy_shape_step`; the result is handed on in CL.
template <class L>
void draw_pointer_for_current_object(CpuState& c) {
  constexpr recomp::Routine self = L::draw_pointer_for_current_object;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  // The pick replaces EBP with the record it finds, so the current object's record is saved first
  // and comes back in ESI for the side comparison.
  push32(c, c.ebp);
  if (!pick_object_under_pointer<L>(c, self, 2)) return;
  c.esi = pop32(c);
  if (c.cf) {
    recomp::set_al(c, 0);
  } else {
    // CL counts the records left to scan, including the one found, so the index is `OBJECT_COUNT`
    // minus CL: a hit on the very first record leaves CL at `OBJECT_COUNT` and gives index 0.
    c.ebp = c.eax = L::object_table + (OBJECT_COUNT - recomp::cl(c)) * OBJECT_RECORD_SIZE;
    const bool same_side =
        ((rd8(c, c.ebp + ObjectRecord::side_flags) ^ rd8(c, c.esi + ObjectRecord::side_flags)) & side_mask) == 0;
    recomp::set_al(c, same_side ? 0 : enemy_shape_step);
  }
  push32(c, c.eax);
  // Called a second time to get the current object's EBP and CL back after the pick; the shape
  // step waits on the stack meanwhile.
  GUEST_CALL(c, L::current_object_record, return_point(self, 4));
  c.eax = pop32(c);
  recomp::set_cl(c, recomp::cl(c) + recomp::al(c));
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  if (kind == kinds_without_pointer[0] || kind == kinds_without_pointer[1]) return recomp::guest_return(c);
  recomp::set_ax(c, get(c, L::mouse_x));
  recomp::set_bx(c, get(c, L::mouse_y));
  GUEST_CALL(c, L::draw_pointer_image, return_point(self, 5));
  recomp::guest_return(c);
}

// Expects the object in EBP and the point in AX and BX. Four consecutive images are cycled by the
// low two bits of the tick: at tick 6 the attack image is 2783 + 2 = 2785 on DOS and 2796 on
// Windows.
template <class L>
void draw_pointer_image(CpuState& c) {
  constexpr recomp::Routine self = L::draw_pointer_image;
  recomp::function_entry(c, self);
  const u32 frame = get(c, L::frame_tick) & 3u;
  if (rd8(c, c.ebp + ObjectRecord::kind) == drawn_at_point_kind) {
    const bool acting = static_cast<i8>(rd8(c, c.ebp + ObjectRecord::action_sequence)) == acting_sequence;
    c.ecx = order_image<L>(acting ? acting_image : waiting_image) + frame;
  } else {
    push32(c, c.eax);
    push32(c, c.ebx);
    GUEST_CALL(c, L::call_player_type_handler, return_point(self, 1));
    c.ebx = pop32(c);
    c.eax = pop32(c);
    // Only this branch shifts the image, 8 left and 8 up; the kind handled above is drawn at the
    // point itself.
    recomp::set_ax(c, recomp::ax(c) - pointer_image_offset);
    recomp::set_bx(c, recomp::bx(c) - pointer_image_offset);
    // The tick is read again after the handler call, so the image follows the tick as it stands
    // now.
    c.ecx = order_image<L>(attack_order_image) + (get(c, L::frame_tick) & 3u);
  }
  CALL_SLOT(L, c, slot::draw_image, return_point(self, 2));
  recomp::guest_return(c);
}

// `current_object_record` takes no argument but works from `current_object_id`, so the last
// ordered object's id is put there for one call and the real one restored. The old id must be put
// back before anything else relies on it; it is also left in AX.
void last_ordered_object_record(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::last_ordered_object_record;
  recomp::function_entry(c, self);
  recomp::set_ax(c, get(c, L::current_object_id));
  put(c, L::current_object_id, get(c, L::last_ordered_object_id));
  push32(c, c.eax);
  GUEST_CALL(c, L::current_object_record, return_point(self, 1));
  c.eax = pop32(c);
  put(c, L::current_object_id, recomp::ax(c));
  recomp::guest_return(c);
}

// Takes a map point in AX and BX and compares it with the mouse position on the map. EAX, EBX and
// ECX are restored, but DX keeps the mouse's map y.
void pointer_distance_lookup(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::pointer_distance_lookup);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  recomp::set_cx(c, get(c, L::mouse_x) + get(c, L::camera_x));
  recomp::set_dx(c, get(c, L::mouse_y) + get(c, L::camera_y));
  auto square = [](u16 a, u16 b) {
    // The shift rounds down, so the two directions differ slightly: 100 becomes 3 and counts 9,
    // while -100 becomes -4 and counts 16.
    const i16 d = static_cast<i16>(static_cast<i16>(a - b) >> distance_shift);
    return static_cast<u16>(d * d);
  };
  const u16 sum = static_cast<u16>(square(recomp::ax(c), recomp::cx(c)) + square(recomp::bx(c), recomp::dx(c)));
  c.eax = static_cast<i16>(sum) > static_cast<i16>(distance_index_limit) ? distance_index_limit : sum;
  // The table byte is a level, and each level spans three entries: level 2 is stored as 6.
  c.ebx = rd8(c, L::fixed_table_buffer.address + c.eax) * u32{distance_level_step};
  put(c, L::pointer_distance_level, recomp::bx(c));
  put(c, L::pointer_distance_level_copy, recomp::bx(c));
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void call_return_only_routine(CpuState& c) {
  constexpr recomp::Routine self = L::call_return_only_routine;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::return_only_routine, return_point(self, 1));
  recomp::guest_return(c);
}

// The return also removes 4 bytes of arguments from the guest stack, so the caller must not remove
// them itself.
void discard_argument_handler(CpuState& c) {
  recomp::function_entry(c, Dos::discard_argument_handler);
  recomp::guest_return(c, 4);
}

void run_level_routine_with_table(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::run_level_routine_with_table;
  recomp::function_entry(c, self);
  // The loader gets the table's address in ESI and the entry count in CX.
  c.esi = L::level_text_table;
  recomp::set_cx(c, level_text_entries);
  GUEST_CALL(c, L::load_level_text_table, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_pointer_for_current_object)
KOLV_FOR_BOTH_RELEASES(draw_pointer_image)
KOLV_FOR_BOTH_RELEASES(call_return_only_routine)

}  // namespace kolv
