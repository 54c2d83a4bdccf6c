// Objects' paths in the node pool: starting the walk to the first waypoint
// of the path in use, and giving paths back to the pool.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

// Starts an object on the first waypoint of its own or its alternate path, and marks the nodes of
// either path free again. EBP names the object, except that release_path_link expects it on the
// link field itself, so its callers shift EBP to that field and back. start_object_path picks the
// list by follows_alternate_path; the two object-level release routines clear that flag once the
// alternate list is gone.
template <class L>
void start_object_path(CpuState& c) {
  constexpr recomp::Routine self = L::start_object_path;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if ((rd8(c, o + MoveField::flags111) & path_start_refused) != 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  clear_bits(c, o + MoveField::flags111, path_started_clear);
  c.esi = rd32(c, o + ObjectRecord::own_path);
  clear_bits(c, o + ObjectRecord::flags98, started_alternate_path);
  if ((rd8(c, o + ObjectRecord::side_flags) & follows_alternate_path) != 0) {
    c.esi = rd32(c, o + MoveField::alternate_path);
    set_bits(c, o + ObjectRecord::flags98, started_alternate_path);
  }
  if (c.esi == 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, rd16(c, c.esi + PathNode::x));
  recomp::set_bx(c, rd16(c, c.esi + PathNode::y));
  // ESI ends on the link field of the first node, not on the second node.
  c.esi += PathNode::next;
  if ((rd8(c, o + ObjectRecord::side_flags) & holds_map_item_claim) == 0) {
    GUEST_CALL(c, L::clear_object_substate_unless_flag, return_point(self, 1));
    recomp::push32(c, c.edi);
    c.edi = c.ebp;
    GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 2));
    c.edi = recomp::pop32(c);
  }
  // AX and BX were loaded before the two calls above, so those calls must leave them alone.
  recomp::set_ax(c, recomp::ax(c) - node_offset);
  recomp::set_bx(c, recomp::bx(c) - node_offset);
  GUEST_CALL(c, L::start_move_to_point, return_point(self, 3));
  wr8(c, c.ebp + MoveField::move_code, 0);
  recomp::guest_return(c);
}

template <class L>
void release_path_link(CpuState& c) {
  recomp::function_entry(c, L::release_path_link);
  c.ebx = rd32(c, c.ebp);
  // The successor is read before free_node overwrites the link, or the rest of the list would be
  // lost. The walk ends at 0 or at the first address outside the pool.
  while (c.ebx != 0 && in_path_node_pool<L>(c.ebx)) {
    c.eax = rd32(c, c.ebx + PathNode::next);
    wr32(c, c.ebx + PathNode::next, free_node);
    c.ebx = c.eax;
    recomp::service_check(c);
  }
  wr32(c, c.ebp, 0);
  recomp::guest_return(c);
}

template <class L>
void release_object_paths(CpuState& c) {
  constexpr recomp::Routine self = L::release_object_paths;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  // An object off the map that stands for its group keeps its own path and its queued record's
  // moving flag. The alternate path goes in either case.
  if ((rd8(c, o + ObjectRecord::side_flags) & present_on_map) != 0 ||
      rd8(c, o + ObjectRecord::group_link) != stands_for_group) {
    c.ebp += ObjectRecord::own_path;
    GUEST_CALL(c, L::release_path_link, return_point(self, 1));
    c.ebp -= ObjectRecord::own_path;
    const u32 queued = queued_record_to_write<L>(c, c.ebp);
    if (queued != 0) clear_bits(c, queued + queued_flags, queued_moving);
  }
  c.ebp += MoveField::alternate_path;
  GUEST_CALL(c, L::release_path_link, return_point(self, 2));
  c.ebp -= MoveField::alternate_path;
  clear_bits(c, c.ebp + ObjectRecord::side_flags, follows_alternate_path);
  recomp::guest_return(c);
}

// The own path stays, so with the flag cleared the next start_object_path takes that one.
template <class L>
void release_object_alternate_path(CpuState& c) {
  constexpr recomp::Routine self = L::release_object_alternate_path;
  recomp::function_entry(c, self);
  c.ebp += MoveField::alternate_path;
  GUEST_CALL(c, L::release_path_link, return_point(self, 1));
  c.ebp -= MoveField::alternate_path;
  clear_bits(c, c.ebp + ObjectRecord::side_flags, follows_alternate_path);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_object_path)
KOLV_FOR_BOTH_RELEASES(release_path_link)
KOLV_FOR_BOTH_RELEASES(release_object_paths)
KOLV_FOR_BOTH_RELEASES(release_object_alternate_path)

}  // namespace kolv
