// Sending an object towards a point: a group leader by a route planned
// through a path node of its own, any other object directly.
#include "core_services/object_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

enum Site : u32 { action_state = 1, release, cell_entry, plan, start_path, direct };

// Only the top bit is tested, so followers with links from 1 to 127 count as other objects.
constexpr u8 leader_bit = 0x80;  // group_link 255
constexpr u32 free_node = 0xFFFFFFFF;
constexpr u32 node_link = 4;
constexpr u32 route_plan_steps = 19;
constexpr u32 queued_marks = 23;
constexpr u8 active_movement = 1;
constexpr u8 movement_mark_cleared = 2;

struct MovingState {
  u8 kind, state;
};
// Mode-1 objects: the moving state of their kind; kind 38 moves by route
// in its own state and directly in the common one.
constexpr MovingState moving_states[] = {{24, 53}, {25, 54}, {30, 55}, {32, 56}, {34, 58}, {36, 59}};
constexpr u8 routed_kind = 38;
constexpr u8 routed_kind_state = 60;
constexpr u8 common_moving_state = 9;

// Kind 30 gives 55. Kind 38 gives 60 when routed and 9 otherwise, and kinds outside the table also
// give 9.
u8 moving_state(u8 kind, bool routed) {
  for (const MovingState& m : moving_states)
    if (m.kind == kind) return m.state;
  return kind == routed_kind && routed ? routed_kind_state : common_moving_state;
}

}  // namespace

template <class L>
void move_object_towards_point(CpuState& c) {
  constexpr recomp::Routine self = L::move_object_towards_point;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const bool leader = (rd8(c, o + ObjectRecord::group_link) & leader_bit) != 0;
  const bool pending = (rd8(c, o + ObjectRecord::flags103) & target_check_pending) != 0;
  // The countdown holds back only a leader without a pending target check. Other objects, and a
  // leader with one pending, move regardless.
  if (leader && !pending && rd8(c, o + OrderFields::action_countdown) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::update_object_action_state, return_point(self, action_state));
  // A leader with a check pending is routed only if a replan is asked for, and otherwise moves
  // directly. The replan flag is read after the action update, so a change made there counts,
  // whereas the pending flag was read before it.
  const bool routed = leader && ((rd8(c, o + OrderFields::flags111) & replan_group_route) != 0 || !pending);
  if (routed) {
    // The release must not disturb the destination in AX and BX, which is written to the node
    // below.
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::release_object_paths, return_point(self, release));
    recomp::pop_all_registers(c);
    u32 node = 0;
    for (u32 k = 0; k < searched_path_nodes; ++k, recomp::service_check(c)) {
      if (rd32(c, L::path_nodes + k * path_node_size + node_link) == free_node) {
        node = L::path_nodes + k * path_node_size;
        break;
      }
    }
    // With no free node among those searched the object starts no move, although its old paths
    // have already been released.
    if (node == 0) return recomp::guest_return(c);
    wr16(c, node, recomp::ax(c));
    wr16(c, node + 2, recomp::bx(c));
    // A link of 0 takes the node out of the free ones before the planning calls run.
    wr32(c, node + node_link, 0);
    recomp::push32(c, c.eax);
    c.eax = node;
    GUEST_CALL(c, L::find_object_by_cell_entry, return_point(self, cell_entry));
    c.eax = recomp::pop32(c);
    // The planner gets the node in ESI, the address of its link in EBX and 19 in ECX.
    c.esi = node;
    c.ebx = node + node_link;
    c.ecx = route_plan_steps;
    GUEST_CALL(c, L::plan_route_step, return_point(self, plan));
    GUEST_CALL(c, L::start_object_path, return_point(self, start_path));
  } else {
    GUEST_CALL(c, L::start_move_to_point, return_point(self, direct));
    const u16 step = static_cast<u16>(rd16(c, c.ebp + OrderFields::step_word) >> 4);
    // The step is divided by 16 but never drops to 0: 40 becomes 2, and 15 becomes 1.
    wr16(c, c.ebp + OrderFields::step_word, step == 0 ? 1 : step);
  }
  wr8(c, c.ebp + OrderFields::moving_on_order, 1);
  wr8(c, c.ebp + OrderFields::flags111, rd8(c, c.ebp + OrderFields::flags111) | moving_on_an_order);
  // Objects in other modes keep their state; they only receive the two moving marks above.
  if (rd8(c, c.ebp + ObjectRecord::mode) != 1) return recomp::guest_return(c);
  wr8(c, c.ebp + ObjectRecord::state, moving_state(rd8(c, c.ebp + ObjectRecord::kind), routed));
  c.edi = rd32(c, c.ebp + ObjectRecord::queued_record);
  // Both 0 and 0xFFFFFFFF mean that there is no queued record. The DOS release stops here, while
  // the other writes its marks to a scratch record, so the write below always has a target.
  if (c.edi == 0 || c.edi == 0xFFFFFFFF) {
    if constexpr (L::is_dos) return recomp::guest_return(c);
    c.edi = L::scratch_queued_record;
  }
  // Sets bit 0 and clears bit 1, leaving the rest: marks of 2 become 1.
  wr8(c, c.edi + queued_marks, (rd8(c, c.edi + queued_marks) | active_movement) & ~movement_mark_cleared);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(move_object_towards_point)

}  // namespace kolv
