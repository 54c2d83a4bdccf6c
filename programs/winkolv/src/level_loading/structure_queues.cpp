// Side 1's structure queues, drained outside linked games.
#include "level_loading/structure_queues.h"

#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u8 queue_empty = 255;
constexpr u8 draining_side = 1;
constexpr u8 structure_type_unused = 0x80;  // a type with this bit is no structure

}  // namespace

template <class L>
void drain_side1_structure_queues(CpuState& c) {
  constexpr recomp::Routine self = L::drain_side1_structure_queues;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) != 0) return recomp::guest_return(c);
  c.ebp = structure_record<L>(0);
  for (c.ecx = STRUCTURE_COUNT; c.ecx != 0; --c.ecx, c.ebp += STRUCTURE_RECORD_SIZE) {
    if ((recomp::rd8(c, c.ebp + StructureRecord::type_index) & structure_type_unused) == 0 &&
        structure_owner(c, c.ebp) == draining_side &&
        recomp::rd8(c, c.ebp + StructureRecord::waiting) != queue_empty) {
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      GUEST_CALL(c, L::drain_structure_queue, return_point(self, 1));
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Hands the items queued at the structure in EBP on, each taken off the
// queue before the call, until the queue is empty or the callee sets CF.
template <class L>
void drain_structure_queue(CpuState& c) {
  constexpr recomp::Routine self = L::drain_structure_queue;
  recomp::function_entry(c, self);
  const u32 queue = c.ebp + StructureRecord::waiting;
  for (;;) {
    const u8 head = recomp::rd8(c, queue);
    recomp::set_compare_flags(c, head, queue_empty, 1);
    if (head == queue_empty) return recomp::guest_return(c);
    recomp::set_al(c, head);
    recomp::set_bx(c, recomp::rd16(c, queue + 1));
    recomp::wr16(c, queue, recomp::bx(c));
    recomp::set_bl(c, recomp::rd8(c, queue + 3));
    recomp::wr8(c, queue + 2, recomp::bl(c));
    recomp::wr8(c, queue + 3, queue_empty);
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::handle_structure_queue_item, return_point(self, 1));
    c.ebp = recomp::pop32(c);
    if (c.cf) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

KOLV_FOR_BOTH_RELEASES(drain_side1_structure_queues)
KOLV_FOR_BOTH_RELEASES(drain_structure_queue)

}  // namespace kolv
