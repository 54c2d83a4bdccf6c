// Where a blocked object is heading, and the line of goal cells towards it:
// a wall-following walk that left the straight line at an obstacle stops
// where it meets the line again behind it.
#include "routes/goal_line.h"

#include <utility>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "routes/route_planner.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// Picks the point an object is making for and marks the open cells along the straight line to it
// in the route grid. mark_goal_line drives the work: it asks find_object_goal_point for a point in
// CX and DX, has set_up_goal_line turn it into a line, and then walks that line tile by tile. EBP
// carries the object, a set carry flag means there is no goal, and the goal_line globals hold
// position, direction and remaining length. The set-up must come before the walk, since it also
// picks the stepper the walk calls.
constexpr u32 GRID_CELLS = MAP_COLUMNS * MAP_COLUMNS;

// Object fields of the goal rules.
namespace Goal {
inline constexpr u32 item_index = 54;
inline constexpr u32 reference_tag = 80;
inline constexpr u32 reference = 82;  // a byte offset into a table, or a saved x
inline constexpr u32 saved_y = 84;
inline constexpr u32 item_state = 91;
inline constexpr u32 leader = 19;  // of a GroupRecord: index of its first member
}  // namespace Goal

constexpr u16 tag_saved_point = 3456;
// The cast matters, because a u16 read from memory never compares equal to a negative int. Here
// -1234 becomes 64302, and -4321 below becomes 61215.
constexpr u16 tag_group = static_cast<u16>(-1234);
constexpr u16 tag_object = static_cast<u16>(-4321);

constexpr u8 heading_for_map_item = 0x08;  // +49
constexpr u8 following_reference_bit = 0x10;  // +49
constexpr u8 own_path_first = 0x0C;  // +135 bits 2 and 3
constexpr u8 order_given = 0x08;  // +98
constexpr u8 own_path_kept = 0x80;  // +152

// Terrain codes the goal line treats specially: 30 is open whatever the
// table says; 66's entry is closed while the line is marked (open for
// objects with +177 bit 0).
constexpr u8 always_open_code = 30;
constexpr u32 line_closed_code = 66;

constexpr u16 TILE = 16;

void goal_at_object(CpuState& c, u32 object) {
  recomp::set_cx(c, rd16(c, object + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, object + ObjectRecord::y));
  c.cf = 0;
}

// The first node of the object's own path, if it has one.
void own_path_goal(CpuState& c, u32 object) {
  // EDI is part of the result: check_goal_footprint_blocked compares it with the object's own path
  // to learn whether the goal came from here.
  c.edi = rd32(c, object + ObjectRecord::own_path);
  if (c.edi == 0) {
    c.cf = 1;
    return;
  }
  recomp::set_cx(c, rd16(c, c.edi));
  recomp::set_dx(c, rd16(c, c.edi + 2));
  c.cf = 0;
}

enum class Rule : u8 { own_path, reference, order };

// The goal by the rules that call other routines. False when a call came
// back elsewhere on the guest stack.
template <class L>
[[nodiscard]] bool goal_by_rule(CpuState& c, Rule rule, u32 object, u32 offered) {
  constexpr recomp::Routine self = L::find_object_goal_point;
  const u16 tag = rd16(c, object + Goal::reference_tag);
  const bool has_path = rd32(c, object + ObjectRecord::own_path) != 0;
  if (rule == Rule::reference) {
    if (tag == tag_object) {
      goal_at_object(c, L::object_table + rd16(c, object + Goal::reference));
      return true;
    }
    if (tag != tag_group || has_path) {
      own_path_goal(c, object);
      return true;
    }
    c.esi = L::group_table + rd16(c, object + Goal::reference);
    GUEST_CALL_OR(c, L::find_nearest_object, recomp::return_point(self, 2), false);
    if (!c.cf) goal_at_object(c, c.esi);
    return true;
  }
  if (rule == Rule::order) {
    // With the kept bit the own path beats a saved point. Without it the saved point comes first,
    // then the path, and the object offered in ESI is the last resort.
    if ((rd8(c, object + ObjectRecord::flags152) & own_path_kept) && has_path) {
      own_path_goal(c, object);
      return true;
    }
    if (tag == tag_saved_point) {
      recomp::set_cx(c, rd16(c, object + Goal::reference));
      recomp::set_dx(c, rd16(c, object + Goal::saved_y));
      c.cf = 0;
      return true;
    }
    if (has_path) {
      own_path_goal(c, object);
      return true;
    }
    c.esi = offered;
    GUEST_CALL_OR(c, L::is_enemy_target, recomp::return_point(self, 3), false);
    if (!c.cf) goal_at_object(c, offered);
    return true;
  }
  own_path_goal(c, object);
  return true;
}

}  // namespace

// Takes the object in EBP and an object on offer in ESI. The order of the tests is the order of
// priority: a map item, the own-path bits of +135, the group's leader, a reference, an order, and
// at last the own path.
template <class L>
void find_object_goal_point(CpuState& c) {
  constexpr recomp::Routine self = L::find_object_goal_point;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u32 offered = c.esi;
  c.edi = 0xFFFFFFFFu;
  recomp::set_cx(c, 0);
  recomp::set_dx(c, 0);
  const u8 flags = rd8(c, object + ObjectRecord::side_flags);
  if (flags & heading_for_map_item) {
    recomp::set_dl(c, rd8(c, object + Goal::item_index));
    GUEST_CALL(c, L::map_item_position, recomp::return_point(self, 1));
    if (!c.cf) {
      c.ecx = c.eax;
      c.edx = c.ebx;
    } else {
      // Without a position the object stops heading for the item, so the next call goes on to the
      // other rules; this call still returns with the carry set.
      wr8(c, object + ObjectRecord::side_flags, rd8(c, object + ObjectRecord::side_flags) & ~heading_for_map_item);
      wr8(c, object + Goal::item_state, 0);
    }
    return recomp::guest_return(c);
  }
  const u8 link = rd8(c, object + ObjectRecord::group_link);
  Rule rule;
  if (rd8(c, object + ObjectRecord::flags135) & own_path_first) {
    rule = Rule::own_path;
  } else if (link >= 1 && link <= 127) {
    const u32 group = group_record<L>(rd8(c, object + ObjectRecord::group_index));
    goal_at_object(c, L::object_table + OBJECT_RECORD_SIZE * rd8(c, group + Goal::leader));
    return recomp::guest_return(c);
  } else if (flags & following_reference_bit) {
    rule = Rule::reference;
  } else if (rd8(c, object + ObjectRecord::flags98) & order_given) {
    rule = Rule::order;
  } else {
    rule = Rule::own_path;
  }
  if (!goal_by_rule<L>(c, rule, object, offered)) return;
  c.esi = offered;
  recomp::guest_return(c);
}

template <class L>
void set_up_goal_line(CpuState& c) {
  recomp::function_entry(c, L::set_up_goal_line);
  const u32 object = c.ebp;
  u16 ax = rd16(c, object + ObjectRecord::x) + 8;
  u16 bx = rd16(c, object + ObjectRecord::y) + 8;
  u16 cx = recomp::cx(c) + 8;
  u16 dx = recomp::dx(c) + 8;
  // A large object's line starts in the cell set_route_start_cell chose by the same toggle: after
  // the 8 added above, taking off 15 and 16 leaves x - 7 and y - 8.
  if (rd8(c, object + ObjectRecord::mode) == 1 && rd8(c, object + RouteObject::route_toggle) != 0) {
    ax -= 15;
    bx -= 16;
  }
  ax &= 0xFFF0, bx &= 0xFFF0, cx &= 0xFFF0, dx &= 0xFFF0;
  // The stored start is the object's end of the line, so it is written before the swap below can
  // exchange the ends.
  put(c, L::goal_line_x, ax);
  put(c, L::goal_line_y, bx);
  i16 x_step = 1;
  if (static_cast<i16>(ax) > static_cast<i16>(cx)) {
    std::swap(ax, cx);
    std::swap(bx, dx);
    x_step = -1;
  }
  put(c, L::goal_line_x_step, x_step);
  cx = static_cast<u16>(cx - ax);
  u16 si = 1;
  dx = static_cast<u16>(dx - bx);
  if (static_cast<i16>(dx) < 0) {
    dx = static_cast<u16>(-dx);
    si = 0xFFFF;
  }
  // SI so far holds the y direction from left to right, so a walk to the left turns it round. From
  // (320,160) to (160,240) the swap gives a y distance of -80 and SI = -1; the turn makes it 1,
  // and y grows towards the goal.
  if (x_step < 0) si = static_cast<u16>(-si);
  const bool y_major = cx < dx;
  const u16 major = y_major ? dx : cx;
  put(c, L::goal_line_stepper, y_major ? L::step_goal_line_y.address : L::step_goal_line_x.address);
  put(c, L::goal_line_length, static_cast<i16>(major));
  recomp::set_ax(c, ax);
  recomp::set_si(c, si);
  recomp::set_cx(c, cx);
  recomp::set_dx(c, dx);
  recomp::set_bp(c, major / 2);
  recomp::guest_return(c);
}

template <class L>
void mark_goal_line(CpuState& c) {
  constexpr recomp::Routine self = L::mark_goal_line;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::route_object);
  c.ebp = object;
  const u32 table = rd32(c, object + ObjectRecord::terrain_table);
  put(c, L::goal_terrain_table, table);
  wr8(c, table + line_closed_code, (rd8(c, object + ObjectRecord::flags177) & 1) ? 0 : never_passable);
  // A lane marks nothing until its countdown is 0. The centre passes tiles 0 and 1 and marks from
  // tile 2 on, but a blocked cell ends the wait at once, so the first open cell behind an obstacle
  // is marked.
  put(c, L::goal_lane_center, 2);
  put(c, L::goal_lane_plus, get(c, L::route_mark_reach));
  put(c, L::goal_lane_minus, get(c, L::route_mark_reach));
  GUEST_CALL(c, L::find_object_goal_point, recomp::return_point(self, 1));
  if (c.cf) {
    wr8(c, table + line_closed_code, never_passable);
    return recomp::guest_return(c);
  }
  c.ebp = object;
  GUEST_CALL(c, L::set_up_goal_line, recomp::return_point(self, 2));
  // The extra tile carries the line one cell past the goal. A distance of 48 becomes 64, which
  // gives four steps and five cells: the start, three up to the goal and one beyond it.
  put(c, L::goal_line_length, static_cast<i16>(get(c, L::goal_line_length) + TILE));
  const u32 grid = get(c, L::route_grid);
  const bool y_major = get(c, L::goal_line_stepper) == L::step_goal_line_y.address;
  const u32 side = y_major ? 1 : MAP_COLUMNS;
  struct Lane {
    recomp::Global<u8> countdown;
    u32 offset;
  };
  // The side lanes lie across the main direction of the line. The minus offset relies on unsigned
  // wrap: cell 5 less a row of 128 becomes a huge number, which the range test below turns into a
  // blocked cell.
  const Lane lanes[3] = {{L::goal_lane_center, 0}, {L::goal_lane_plus, side}, {L::goal_lane_minus, 0u - side}};
  for (;; recomp::service_check(c)) {
    const u32 cell = (u32{get(c, L::goal_line_x)} >> 4) + ((u32{get(c, L::goal_line_y)} * 8) & 0xFF80);
    for (const Lane& lane : lanes) {
      const u32 at = cell + lane.offset;
      // Lane cells off the map read as blocked.
      const u8 code = at < GRID_CELLS ? terrain_code(c, terrain_cell<L>(at)) : 0;
      const bool open = at < GRID_CELLS && (code == always_open_code || rd8(c, table + code) != never_passable);
      if (!open) {
        put(c, lane.countdown, 0);
      } else if (get(c, lane.countdown) == 0) {
        wr8(c, grid + at, goal_mark);
      }
    }
    if (get(c, L::goal_line_length) <= 0) break;
    put(c, L::goal_line_step_count, TILE);
    // AX alone is loaded again for each tile; the loop must leave the other line registers as the
    // set-up and the stepper left them.
    recomp::set_ax(c, static_cast<u16>(get(c, L::goal_line_x_step)));
    GUEST_CALL_INDIRECT(c, get(c, L::goal_line_stepper), recomp::return_point(self, 3));
    put(c, L::goal_line_length, static_cast<i16>(get(c, L::goal_line_length) - TILE));
    for (const recomp::Global<u8> countdown : {L::goal_lane_plus, L::goal_lane_minus, L::goal_lane_center}) {
      if (get(c, countdown) != 0) put(c, countdown, get(c, countdown) - 1);
    }
  }
  wr8(c, table + line_closed_code, never_passable);
  c.cf = 0;
  recomp::guest_return(c);
}

// The header only declares these templates, so the versions that registration.cpp takes the
// addresses of have to be instantiated here.
KOLV_FOR_BOTH_RELEASES(find_object_goal_point)
KOLV_FOR_BOTH_RELEASES(set_up_goal_line)
KOLV_FOR_BOTH_RELEASES(mark_goal_line)

}  // namespace kolv
