// The object at a map point or under the pointer: the first live object in
// table order whose hit box holds the point. The box of an object at (x, y)
// runs from (x + 2, y + 2) to (x + 14, y + 14); the hit-box table in use
// moves its edges by the object's kind.
#include "core_services/object_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {

inline constexpr u8 no_kind = 255;
inline constexpr u8 vanishing_state = 18;
inline constexpr u8 not_hit_testable = 0x10;  // bit of `flags135`
inline constexpr u8 unorderable_mode = 2;
inline constexpr u8 pick_enlargement = 8;  // bit of the pointer state flags
inline constexpr u32 smallest_pick = 12;

// The pointer's position as the DOS release takes it: the screen position,
// or the position inside the map view while the pointer is there.
template <class L>
void load_dos_pointer(CpuState& c) {
  const bool in_view = get(c, L::pointer_in_view) != 0;
  recomp::set_ax(c, get(c, in_view ? L::view_pointer_x : L::mouse_x));
  recomp::set_bx(c, get(c, in_view ? L::view_pointer_y : L::mouse_y));
}

// The view test of the Windows release on the map x in AX: the point lies at
// or right of the view's right edge (AX then holds its x inside the view).
template <class L>
bool right_of_view_windows(CpuState& c) {
  const u16 in_view = static_cast<u16>(recomp::ax(c) - get(c, L::camera_x));
  if (static_cast<i16>(in_view) < static_cast<i16>(get(c, L::view_width))) return false;
  recomp::set_ax(c, in_view);
  return true;
}

// The view test of the DOS release on the screen x in AX; a point inside
// is moved onto the map by the camera.
template <class L>
bool right_of_view_dos(CpuState& c) {
  if (static_cast<i16>(recomp::ax(c)) >= static_cast<i16>(get(c, L::view_width))) return true;
  recomp::set_ax(c, recomp::ax(c) + get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) + get(c, L::camera_y));
  return false;
}

template <class L>
void start_pointer_search(CpuState& c) {
  put(c, L::hit_box_table_ptr, L::pointer_hit_boxes);
  c.ebp = L::object_table;
}

// The enlargement of the Windows release's box while the pointer handler
// picks in the high-resolution display.
template <class L>
u16 pick_margin(CpuState& c) {
  if constexpr (L::is_dos) {
    return 0;
  } else {
    if ((get(c, L::pointer_mode_flags) & pick_enlargement) == 0 || get(c, L::high_resolution_flag) == 0 ||
        get(c, L::pointer_pick_active) == 0)
      return 0;
    const u32 margin = get(c, L::pick_size) - smallest_pick;
    if (static_cast<i32>(margin) < 0) return 0;
    return static_cast<u16>((margin & 0xFFFF) >> 1);
  }
}

// The scan from the record at EBP over 240 records, on the point in AX, BX.
// The routine returns from the scan (found, not found, or a hit-box call that
// came back elsewhere).
template <class L>
void scan_for_object(CpuState& c, recomp::Routine self, bool skip_unorderable) {
  const u16 px = recomp::ax(c);
  const u16 py = recomp::bx(c);
  // The Windows release copies the point into ESI and EDI whole; the DOS
  // release sets SI and DI alone.
  if constexpr (!L::is_dos) {
    c.esi = c.eax;
    c.edi = c.ebx;
  }
  const u16 h = pick_margin<L>(c);
  recomp::set_ax(c, px - h - 14);
  recomp::set_bx(c, py - h - 14);
  recomp::set_si(c, px + h - 2);
  recomp::set_di(c, py + h - 2);
  c.ecx = OBJECT_COUNT;
  c.edx = 0;
  for (;;) {
    const u32 o = c.ebp;
    const bool skipped = (rd8(c, o + ObjectRecord::side_flags) & present_on_map) == 0 ||
                         rd8(c, o + ObjectRecord::state) == vanishing_state ||
                         (skip_unorderable && rd8(c, o + ObjectRecord::mode) == unorderable_mode) ||
                         (rd8(c, o + ObjectRecord::flags135) & not_hit_testable) != 0;
    if (!skipped) {
      for (const u32 r : {c.eax, c.ebx, c.esi, c.edi}) recomp::push32(c, r);
      if (rd8(c, o + ObjectRecord::kind) != no_kind)
        GUEST_CALL(c, L::adjust_hit_box_for_kind, return_point(self, 1));
      recomp::set_dx(c, rd16(c, o + ObjectRecord::x));
      const i16 x = static_cast<i16>(recomp::dx(c));
      const i16 y = static_cast<i16>(rd16(c, o + ObjectRecord::y));
      const bool hit = static_cast<i16>(recomp::ax(c)) <= x && static_cast<i16>(recomp::si(c)) >= x &&
                       static_cast<i16>(recomp::bx(c)) <= y && static_cast<i16>(recomp::di(c)) >= y;
      c.edi = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      c.ebx = recomp::pop32(c);
      c.eax = recomp::pop32(c);
      if (hit) {
        c.cf = 0;
        return recomp::guest_return(c);
      }
    }
    c.ebp += OBJECT_RECORD_SIZE;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  c.cf = 1;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void find_object_at_point(CpuState& c) {
  recomp::function_entry(c, L::find_object_at_point);
  scan_for_object<L>(c, L::find_object_at_point, false);
}

template <class L>
void find_object_at_point_in_view(CpuState& c) {
  recomp::function_entry(c, L::find_object_at_point_in_view);
  start_pointer_search<L>(c);
  if constexpr (L::is_dos) {
    load_dos_pointer<L>(c);
    if (right_of_view_dos<L>(c)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    // The code runs on into the map-point search.
    find_object_at_point<L>(c);
  } else {
    if (right_of_view_windows<L>(c)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::enter_guest_function(c, L::find_object_at_point.address);
  }
}

template <class L>
void find_object_under_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::find_object_under_pointer;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    start_pointer_search<L>(c);
    load_dos_pointer<L>(c);
    if (right_of_view_dos<L>(c)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  } else {
    GUEST_CALL(c, L::load_pointer_world_position, return_point(self, 2));
    start_pointer_search<L>(c);
    if (right_of_view_windows<L>(c)) {
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  scan_for_object<L>(c, self, true);
}

template <class L>
void adjust_hit_box_for_kind(CpuState& c) {
  recomp::function_entry(c, L::adjust_hit_box_for_kind);
  const u8 hit_class = rd8(c, L::kind_hit_box_class + rd8(c, c.ebp + ObjectRecord::kind));
  const u32 entry = get(c, L::hit_box_table_ptr) + static_cast<u8>(hit_class << 2);
  const auto d = [&](u32 i) { return static_cast<u32>(static_cast<i8>(rd8(c, entry + i))); };
  recomp::set_ax(c, recomp::ax(c) + d(0));
  recomp::set_bx(c, recomp::bx(c) + d(1));
  recomp::set_dx(c, recomp::si(c) + d(2));
  recomp::set_di(c, recomp::di(c) + d(3));
  c.esi = c.edx;
  recomp::guest_return(c);
}

// The pointer command of the DOS release: the orders step of the object
// under the pointer, or, with none there, the map item there is freed.
void act_on_pointer_object(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::act_on_pointer_object;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_object_at_point_in_view, return_point(self, 1));
  if (c.cf) {
    GUEST_CALL(c, L::free_found_map_item, return_point(self, 2));
    return recomp::guest_return(c);
  }
  put(c, L::pointer_orders_flag, 1);
  GUEST_CALL(c, L::step_object_orders_saving_registers, return_point(self, 3));
  put(c, L::pointer_orders_flag, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_object_at_point)
KOLV_FOR_BOTH_RELEASES(find_object_at_point_in_view)
KOLV_FOR_BOTH_RELEASES(find_object_under_pointer)
KOLV_FOR_BOTH_RELEASES(adjust_hit_box_for_kind)

}  // namespace kolv
