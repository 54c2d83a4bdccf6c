// The search for a map item of the seven marked kinds near a point, its
// negated form, and the hooks that the action code calls for objects of
// mode 2 (they do nothing the game can see).
#include "core_services/object_record.h"
#include "object_actions/action_hooks.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// The marked kinds' descriptors lie one after another in memory, so base address and count are
// enough to describe the set.
constexpr u32 marked_kinds = 7;
constexpr u32 special_kinds = 3;  // the first three marked kinds
constexpr u8 default_search_side = 16;
constexpr u32 item_box_side = 16;
constexpr u8 hooked_mode = 2;
// 251 is -5 as a signed byte.
constexpr u8 hooked_actions[] = {5, 251};

// Compares addresses, not contents: kind 2 matches only the address two descriptor sizes past the
// first.
template <class L>
bool is_marked_kind(u32 descriptor) {
  for (u32 k = 0; k < marked_kinds; ++k)
    if (descriptor == L::marked_item_descriptors + k * MAP_ITEM_DESCRIPTOR_SIZE) return true;
  return false;
}

}  // namespace

// Takes the point in AX, BX and stops at the first hit in table order, not the nearest one. The
// item goes to `action_target` and the carry says whether there was one; the saved registers come
// back unchanged.
template <class L>
void find_map_item_of_kind_near_point(CpuState& c) {
  static constexpr recomp::Routine self = L::find_map_item_of_kind_near_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::test_rectangle_x, recomp::ax(c));
  put(c, L::test_rectangle_y, recomp::bx(c));
  // A size of 0 selects the default side of 16.
  const u8 size = get(c, L::item_search_size);
  const u32 side = size != 0 ? size : default_search_side;
  put(c, L::test_rectangle_width, side);
  put(c, L::test_rectangle_height, side);
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) {
    const u32 item = map_item_record<L>(i);
    // The x field doubles as the mark of a free record, so it is tested before the descriptor is
    // read.
    if (rd16(c, item + MapItem::x) != free_map_item && is_marked_kind<L>(rd32(c, item + MapItem::descriptor))) {
      c.eax = rd16(c, item + MapItem::x);
      c.ebx = rd16(c, item + MapItem::y);
      c.ecx = c.eax + item_box_side;
      c.edx = c.ebx + item_box_side;
      c.esi = item;
      GUEST_CALL(c, L::item_box_meets_search_square, return_point(self, 1));
      if (c.cf) {
        put(c, L::action_target, item);
        recomp::pop_all_registers(c);
        c.cf = true;
        return recomp::guest_return(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

// Carry set means that no marked item is near. When there is one, the search has still written it
// to `action_target`.
template <class L>
void test_no_marked_item_near_point(CpuState& c) {
  static constexpr recomp::Routine self = L::test_no_marked_item_near_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::find_map_item_of_kind_near_point, return_point(self, 1));
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  // The search's carry is saved before the registers are restored, then handed back inverted.
  const bool found = c.cf;
  recomp::pop_all_registers(c);
  c.cf = !found;
  recomp::guest_return(c);
}

template <class L>
void run_mode_2_hook(CpuState& c) {
  static constexpr recomp::Routine self = L::run_mode_2_hook;
  recomp::function_entry(c, self);
  if (rd8(c, c.ebp + ObjectRecord::mode) == hooked_mode) GUEST_CALL(c, L::empty_action_hook, return_point(self, 1));
  recomp::guest_return(c);
}

// AL holds the action; an object of another mode, or another action, passes through without the
// call.
template <class L>
void run_mode2_action_hook(CpuState& c) {
  static constexpr recomp::Routine self = L::run_mode2_action_hook;
  recomp::function_entry(c, self);
  const u8 action = recomp::al(c);
  if (rd8(c, c.ebp + ObjectRecord::mode) == hooked_mode && (action == hooked_actions[0] || action == hooked_actions[1]))
    GUEST_CALL(c, L::empty_action_hook, return_point(self, 1));
  recomp::guest_return(c);
}

// The DOS release's test for an item of the first three marked kinds at a
// point: the first item there in table order decides, whatever its flags.
template <class L>
void find_special_item_at_point(CpuState& c) {
  static constexpr recomp::Routine self = L::find_special_item_at_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The switch is shared state, so it is raised for this one search and lowered straight after it,
  // before the result is examined.
  put(c, L::map_item_any_flags, u8{1});
  GUEST_CALL(c, L::find_map_item_at_point_filtered, return_point(self, 1));
  put(c, L::map_item_any_flags, u8{0});
  bool found = false;
  if (c.cf) {
    // ESI holds the item the search found, so the descriptor and `action_target` have to be dealt
    // with before the registers are popped.
    const u32 descriptor = rd32(c, c.esi + MapItem::descriptor);
    for (u32 k = 0; k < special_kinds; ++k)
      if (descriptor == L::marked_item_descriptors + k * MAP_ITEM_DESCRIPTOR_SIZE) found = true;
    // An item of another kind leaves `action_target` as it was and counts as not found.
    if (found) put(c, L::action_target, c.esi);
  }
  recomp::pop_all_registers(c);
  c.cf = !found;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_map_item_of_kind_near_point)
KOLV_FOR_BOTH_RELEASES(test_no_marked_item_near_point)
KOLV_FOR_BOTH_RELEASES(run_mode_2_hook)
KOLV_FOR_BOTH_RELEASES(run_mode2_action_hook)
template void find_special_item_at_point<Dos>(CpuState&);

}  // namespace kolv
