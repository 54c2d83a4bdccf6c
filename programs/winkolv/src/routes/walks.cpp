// The wall-following walks of a detour: a walker of 2 x 2 tiles that keeps
// an obstacle on one hand, records its turning points in a candidate walk and
// stops where it meets a goal cell; and the shortening of a recorded walk by
// moving a probe object with the game's own movement code.
#include "routes/walks.h"

#include "core_services/object_record.h"
#include "routes/route_planner.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// A walker moves ESI (its cell), EDI (the cell on its hand side) and EBP (its marker) together,
// and stops a call when its step or pass allowance is spent. It returns carry set to be called
// again and clear when the walk is over, and only a walk that met a goal mark leaves its record
// with a negated count. Turning points go through `record_walk_cell`, which asks
// `shorten_walk_record` for room when the record is full. That one drops a cell when the probe
// object can move directly between its neighbours.
constexpr u32 GRID_CELLS = MAP_COLUMNS * MAP_COLUMNS;

// ---------------------------------------------------------------------------
// follow_wall

enum class Direction : u8 { up, down, right, left };

constexpr u32 straight_steps_per_call = 40;
// Counts the loop's passes, turns included, and is signed because the walk stops when it falls
// below 0. Probe moves take from the same budget, so a slice that shortens a record walks less.
constexpr i16 budget_per_call = 75;
// Lies below `goal_mark`, so the step count ends a walk before it could be taken for a goal.
constexpr u8 longest_walk = 250;

template <class L>
constexpr recomp::Routine entry_of(Direction d) {
  switch (d) {
    case Direction::up:
      return L::follow_wall_up;
    case Direction::down:
      return L::follow_wall_down;
    case Direction::right:
      return L::follow_wall_right;
    case Direction::left:
      break;
  }
  return L::follow_wall_left;
}

constexpr u32 step_of(Direction d) {
  switch (d) {
    case Direction::up:
      return 0u - MAP_COLUMNS;
    case Direction::down:
      return MAP_COLUMNS;
    case Direction::right:
      return 1;
    case Direction::left:
      break;
  }
  return 0xFFFFFFFFu;
}

constexpr bool vertical(Direction d) { return d == Direction::up || d == Direction::down; }

constexpr Direction opposite(Direction d) {
  switch (d) {
    case Direction::up:
      return Direction::down;
    case Direction::down:
      return Direction::up;
    case Direction::right:
      return Direction::left;
    case Direction::left:
      break;
  }
  return Direction::right;
}

// The line of cells just ahead of a footprint at `top_left` moving in `d`:
// the row above or below it, the column right or left of it.
constexpr u32 line_ahead(Direction d, u32 top_left) {
  // For a footprint at 650, which covers 650, 651, 778 and 779, the lines begin at 522 (up), 906
  // (down), 652 (right) and 649 (left).
  switch (d) {
    case Direction::up:
      return top_left - MAP_COLUMNS;
    case Direction::down:
      return top_left + 2 * MAP_COLUMNS;
    case Direction::right:
      return top_left + 2;
    case Direction::left:
      break;
  }
  return top_left - 1;
}

// The new direction turning away from the hand side (on the east or south
// when `hand_after`), or towards it.
constexpr Direction away_from_hand(Direction d, bool hand_after) {
  // Moving up with the obstacle on the east, away is left; moving right with it on the south, away
  // is up. The direction towards the hand is the opposite of this result.
  if (vertical(d)) return hand_after ? Direction::left : Direction::right;
  return hand_after ? Direction::up : Direction::down;
}

// The two cells a footprint at `top_left` shows in front when moving in `d`,
// and the two hand cells beside it along the hand line `hand`.
struct CellPair {
  u32 first, second;
};
// The footprint has already moved when this is asked, so only its leading edge covers new ground
// and needs a test.
constexpr CellPair front_cells(Direction d, u32 top_left) {
  switch (d) {
    case Direction::up:
      return {top_left, top_left + 1};
    case Direction::down:
      return {top_left + MAP_COLUMNS, top_left + MAP_COLUMNS + 1};
    case Direction::right:
      return {top_left + 1, top_left + MAP_COLUMNS + 1};
    case Direction::left:
      break;
  }
  return {top_left, top_left + MAP_COLUMNS};
}
// The hand line runs along the direction of travel: two cells of one column when moving up or
// down, two cells of one row otherwise.
constexpr CellPair hand_cells(Direction d, u32 hand) {
  return vertical(d) ? CellPair{hand, hand + MAP_COLUMNS} : CellPair{hand, hand + 1};
}

// A cell outside the map reads as blocked.
template <class L>
bool cell_blocked(CpuState& c, u32 table, u32 cell) {
  if (cell_index<L>(cell) >= GRID_CELLS) return true;
  return walk_blocked(c, table, cell);
}

// Records the footprint's cell as a turning point; EBX (the terrain table)
// survives the call. False when the call came back elsewhere.
template <class L>
[[nodiscard]] bool record_turn(CpuState& c, Direction d, u32 site) {
  // `record_walk_cell` leaves the candidate record in EBX, and the terrain tests that follow need
  // the table there.
  const u32 table = c.ebx;
  GUEST_CALL_OR(c, L::record_walk_cell, recomp::return_point(entry_of<L>(d), site), false);
  c.ebx = table;
  return true;
}

// One call of the walk from the loop of direction `d`. False when a call
// came back elsewhere on the guest stack.
template <class L>
[[nodiscard]] bool follow_wall(CpuState& c, Direction d) {
  c.ecx = straight_steps_per_call;
  c.ebx = rd32(c, get(c, L::route_object) + ObjectRecord::terrain_table);
  put(c, L::route_budget, budget_per_call);
  const u32 grid = get(c, L::route_grid);
  for (;; recomp::service_check(c)) {
    // Stored on each pass, so that a call which stops right after a turn is resumed in the new
    // direction.
    put(c, L::route_walk_entry, entry_of<L>(d).address);
    const i16 budget = static_cast<i16>(get(c, L::route_budget) - 1);
    put(c, L::route_budget, budget);
    // Tested before the step is taken, so the registers still describe the last position and the
    // next call can go on from there.
    if (budget < 0) {
      c.cf = 1;
      return true;
    }
    const u32 step = step_of(d);
    c.esi += step, c.edi += step, c.ebp += step;
    // Off the map or too long, the walk is over without a goal: the count stays positive.
    if (c.ebp - grid >= GRID_CELLS || recomp::ah(c) >= longest_walk) {
      c.cf = 0;
      return true;
    }
    // The hand side isn't stored anywhere; it follows from the pointers. Moving up, a hand line at
    // ESI + 2 is on the east and one at ESI - 1 on the west.
    const bool hand_after = c.edi > c.esi;
    const CellPair front = front_cells(d, c.esi);
    // The way ahead is blocked: step back, record the corner and turn away, so that the obstacle
    // in front becomes the one at hand. Moving up at 650 with the wall on the east and 522
    // blocked, the hand line becomes 522 and the walk goes left.
    if (cell_blocked<L>(c, c.ebx, front.first) || cell_blocked<L>(c, c.ebx, front.second)) {
      c.esi -= step, c.edi -= step, c.ebp -= step;
      if (!record_turn<L>(c, d, 1)) return false;
      if (c.cf) {  // the record is full
        c.cf = 0;
        return true;
      }
      c.edi = line_ahead(d, c.esi);
      d = away_from_hand(d, hand_after);
      c.edx = step_of(d);
      continue;
    }
    const CellPair hand = hand_cells(d, c.edi);
    if (!cell_blocked<L>(c, c.ebx, hand.first) && !cell_blocked<L>(c, c.ebx, hand.second)) {
      if (!record_turn<L>(c, d, 2)) return false;
      c.edi = line_ahead(opposite(d), c.esi);
      d = opposite(away_from_hand(d, hand_after));
      c.edx = step_of(d);
      continue;
    }
    bool goal = false;
    for (const u32 offset : {0u, 1u, MAP_COLUMNS, MAP_COLUMNS + 1}) {
      const u32 mark = c.ebp + offset;
      if (mark - grid >= GRID_CELLS) continue;
      // The old mark has to be read before it is overwritten, as it is the only sign of a goal
      // cell. Cells of the footprint outside the grid are skipped.
      const u8 old = rd8(c, mark);
      wr8(c, mark, recomp::ah(c));
      if (old == goal_mark) {
        goal = true;
        break;
      }
    }
    if (goal) {
      // The marking loop has just replaced the goal mark it met, so the footprint's left column is
      // marked as goal again.
      wr8(c, c.ebp, goal_mark);
      if (c.ebp + MAP_COLUMNS - grid < GRID_CELLS) wr8(c, c.ebp + MAP_COLUMNS, goal_mark);
      GUEST_CALL_OR(c, L::record_walk_cell, recomp::return_point(entry_of<L>(d), 3), false);
      // EBX isn't restored here, because the record that `record_walk_cell` leaves in it is
      // needed. Negating the count marks the walk as successful: 5 cells are stored as 251, which
      // reads as -5.
      const u32 count = c.ebx + RouteCandidate::count;
      wr8(c, count, 0u - rd8(c, count));
      c.cf = 0;
      return true;
    }
    recomp::set_ah(c, recomp::ah(c) + 1);
    if (--c.ecx == 0) {
      c.cf = 1;
      return true;
    }
  }
}

template <class L>
void follow_wall_from(CpuState& c, Direction d) {
  // When a call came back elsewhere, the guest stack no longer belongs to this routine, and
  // returning from it would pop a foreign address.
  if (follow_wall<L>(c, d)) recomp::guest_return(c);
}

}  // namespace

// There is one entry for each direction, so `route_walk_entry` can hold the current direction as
// an address. The four differ only in the direction they begin with.
template <class L>
void follow_wall_up(CpuState& c) {
  recomp::function_entry(c, L::follow_wall_up);
  follow_wall_from<L>(c, Direction::up);
}
template <class L>
void follow_wall_down(CpuState& c) {
  recomp::function_entry(c, L::follow_wall_down);
  follow_wall_from<L>(c, Direction::down);
}
template <class L>
void follow_wall_right(CpuState& c) {
  recomp::function_entry(c, L::follow_wall_right);
  follow_wall_from<L>(c, Direction::right);
}
template <class L>
void follow_wall_left(CpuState& c) {
  recomp::function_entry(c, L::follow_wall_left);
  follow_wall_from<L>(c, Direction::left);
}

// ---------------------------------------------------------------------------
// follow_wall_single: the walker of one cell, with its side cell in EDI.

namespace {

// One call of the single-cell walk. False when a call came back elsewhere
// on the guest stack.
template <class L>
[[nodiscard]] bool follow_wall_single_slice(CpuState& c) {
  constexpr recomp::Routine self = L::follow_wall_single;
  // This walker keeps its direction in EDX as a step, so it needs no entry for each direction.
  // Each pass uses up one of the 40 steps, turns included, so the budget runs out first only when
  // probe moves have taken from it.
  c.ecx = straight_steps_per_call;
  c.ebx = rd32(c, get(c, L::route_object) + ObjectRecord::terrain_table);
  put(c, L::route_budget, budget_per_call);
  const u32 grid = get(c, L::route_grid);
  // Marks the walker's cell with the step mark; true when it was a goal cell.
  const auto mark = [&c]() {
    const u8 old = rd8(c, c.ebp);
    wr8(c, c.ebp, recomp::ah(c));
    recomp::set_ah(c, recomp::ah(c) + 1);
    return old == goal_mark;
  };
  for (;; recomp::service_check(c)) {
    const i16 budget = static_cast<i16>(get(c, L::route_budget) - 1);
    put(c, L::route_budget, budget);
    if (budget < 0) {
      c.cf = 1;
      return true;
    }
    const u32 step = c.edx;
    c.esi += step, c.edi += step, c.ebp += step;
    if (c.ebp - grid >= GRID_CELLS || recomp::ah(c) >= longest_walk) {
      c.cf = 0;
      return true;
    }
    bool goal = false;
    // Blocked ahead: after stepping back, the blocked cell becomes the side cell and the new step
    // leads straight away from the old side. Moving up at 650 with side 651 and 522 blocked, EDI
    // becomes 522 and EDX 650 - 651 = -1, to the left.
    if (cell_blocked<L>(c, c.ebx, c.esi)) {
      c.esi -= step, c.edi -= step, c.ebp -= step;
      const u32 table = c.ebx;
      GUEST_CALL_OR(c, L::record_walk_cell, recomp::return_point(self, 1), false);
      c.ebx = table;
      if (c.cf) {
        c.cf = 0;
        return true;
      }
      const u32 side = c.edi;
      c.edi = c.esi + step;
      c.edx = c.esi - side;
    } else if (cell_blocked<L>(c, c.ebx, c.edi)) {
      goal = mark();
    } else {
      // The side has opened, so the walk turns towards it. Having moved up from 650 to 522 with
      // 523 free, it records 522, takes the step 651 - 128 - 522 = 1 and has 650 as side cell; the
      // next step puts the side on 651, the old wall.
      c.edi -= step;
      const u32 table = c.ebx;
      GUEST_CALL_OR(c, L::record_walk_cell, recomp::return_point(self, 2), false);
      c.ebx = table;
      if (c.cf) {
        c.cf = 0;
        return true;
      }
      c.edx = c.edi + step - c.esi;
      c.edi = c.esi - step;
      goal = mark();
    }
    if (goal) {
      // `mark` has just overwritten the goal mark, so it is put back before the walk ends.
      wr8(c, c.ebp, goal_mark);
      GUEST_CALL_OR(c, L::record_walk_cell, recomp::return_point(self, 3), false);
      const u32 count = c.ebx + RouteCandidate::count;
      wr8(c, count, 0u - rd8(c, count));
      c.cf = 0;
      return true;
    }
    if (--c.ecx == 0) {
      c.cf = 1;
      return true;
    }
  }
}

}  // namespace

template <class L>
void follow_wall_single(CpuState& c) {
  recomp::function_entry(c, L::follow_wall_single);
  if (follow_wall_single_slice<L>(c)) recomp::guest_return(c);
}

// ---------------------------------------------------------------------------
// record_walk_cell

template <class L>
void record_walk_cell(CpuState& c) {
  constexpr recomp::Routine self = L::record_walk_cell;
  recomp::function_entry(c, self);
  // ESI and EDI come back unchanged to the walker, while EBX is left on the candidate record. Each
  // way out must go through `done`, which pops both in reverse order.
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  const auto done = [&c](bool full) {
    c.cf = full;
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    recomp::guest_return(c);
  };
  c.esi = cell_index<L>(c.esi);
  c.ebx = get(c, L::route_candidate);
  c.edi = get(c, L::route_candidate_end);
  const u32 count_at = c.ebx + RouteCandidate::count;
  const u16 cell = static_cast<u16>(c.esi);
  if (rd8(c, count_at) != 0) {
    // Two turns on the same cell make one turning point: nothing is added and one step is taken
    // off the mark.
    if (rd16(c, c.edi - 2) == cell) {
      recomp::set_ah(c, recomp::ah(c) - 1);
      return done(false);
    }
    // The walk went to the last cell and came back to the one before it, so that detour is
    // dropped. With 650 and 522 recorded and 650 coming again, 522 is removed, and the cost is set
    // to the mark less 2.
    if (static_cast<i8>(rd8(c, count_at)) >= 2 && rd16(c, c.edi - 4) == cell) {
      put(c, L::route_candidate_end, c.edi - 2);
      wr8(c, count_at, rd8(c, count_at) - 1);
      recomp::set_ah(c, recomp::ah(c) - 2);
      wr8(c, c.ebx + RouteCandidate::cost, recomp::ah(c));
      return done(false);
    }
  }
  // `shorten_walk_record` expects the count negated and returns it so, hence the sign change on
  // both sides of the call. It also leaves the new end of the list in EDI, where the cell is
  // written below.
  if (static_cast<i8>(rd8(c, count_at)) >= static_cast<i8>(ROUTE_CANDIDATE_CELLS)) {
    wr8(c, count_at, 0u - rd8(c, count_at));
    GUEST_CALL(c, L::shorten_walk_record, recomp::return_point(self, 1));
    wr8(c, count_at, 0u - rd8(c, count_at));
    if (static_cast<i8>(rd8(c, count_at)) >= static_cast<i8>(ROUTE_CANDIDATE_CELLS)) return done(true);
  }
  wr16(c, c.edi, cell);
  put(c, L::route_candidate_end, c.edi + 2);
  wr8(c, c.ebx + RouteCandidate::cost, recomp::ah(c));
  const u8 count = static_cast<u8>(rd8(c, count_at) + 1);
  wr8(c, count_at, count);
  // Storing the 48th cell already reports the record as full, although that cell is kept.
  done(static_cast<i8>(count) >= static_cast<i8>(ROUTE_CANDIDATE_CELLS));
}

// ---------------------------------------------------------------------------
// shorten_walk_record and its probe

namespace {

// Probe object fields set before each move.
namespace Probe {
inline constexpr u32 movement_started = 96;
inline constexpr u32 byte90 = 90;
}  // namespace Probe

// Values given to the probe for the two body sizes. While the probe moves, its state also tells
// `probe_straight_move` which way of ending to look for.
constexpr u8 large_probe_state = 9;
constexpr u8 small_probe_state = 2;
constexpr u8 large_probe_kind = 6;
constexpr u32 probe_move_cost = 5;

// The movement code ends every move; a probe that is still moving after as
// many updates as the map has cells is taken as one that cannot get there.
constexpr u32 longest_probe_move = GRID_CELLS;

}  // namespace

template <class L>
void shorten_walk_record(CpuState& c) {
  constexpr recomp::Routine self = L::shorten_walk_record;
  recomp::function_entry(c, self);
  // Expects the record in EBX with its count negated, and makes the count positive while it works.
  // With two cells or fewer nothing is probed, but the end pointer is still renewed.
  const u32 record = c.ebx;
  const u32 count_at = record + RouteCandidate::count;
  // `probe_straight_move` compares its target with this address to tell the object's own position
  // from a recorded cell.
  put(c, L::scratch_dword_2, record);
  wr8(c, count_at, 0u - rd8(c, count_at));
  if (static_cast<i8>(rd8(c, count_at)) > 2) {
    recomp::push_all_registers(c);
    // The probe runs backwards, from the cell after a candidate for removal to the one before it.
    // The record's first word, which holds no cell, stands for the object's position, so the first
    // test goes from the second cell to the object and decides about the first cell.
    u32 target = record;
    u32 start = record + 4;
    u32 left = rd8(c, count_at) - 1u;
    for (;; recomp::service_check(c)) {
      c.edi = start;
      c.esi = target;
      GUEST_CALL(c, L::probe_straight_move, recomp::return_point(self, 1));
      const u32 probe = L::route_probe_object;
      // A move that ended without failure may still have stopped short, so the probe must stand
      // exactly on the point returned in AX and BX.
      if (!c.cf && rd16(c, probe + ObjectRecord::x) == recomp::ax(c) &&
          rd16(c, probe + ObjectRecord::y) == recomp::bx(c)) {
        wr8(c, count_at, rd8(c, count_at) - 1);
        // The removed cell is the one after `target`: with `target` at the record's start this is
        // cell 0. Both pointers stay where they are, so after the shift the next later cell is
        // tried against the same target.
        const u32 removed = (target - record) / 2;
        for (u32 k = removed; k + 1 < ROUTE_CANDIDATE_CELLS; ++k) {
          wr16(c, record + RouteCandidate::cells + 2 * k, rd16(c, record + RouteCandidate::cells + 2 * (k + 1)));
        }
        wr16(c, record + RouteCandidate::cells + 2 * (ROUTE_CANDIDATE_CELLS - 1), 0xFFFF);
      } else {
        target += 2;
        start += 2;
      }
      // Stops when `start` would lie past the last cell: at record + 4 it names cell 1, so it
      // needs a count of at least 2. `left` also limits the number of probes to the first count
      // less one.
      if ((start - record) / 2 - 1 >= rd8(c, count_at) || --left == 0) break;
    }
    recomp::pop_all_registers(c);
  }
  // Worked out after the registers are popped, since EDI has to carry the new end back to
  // `record_walk_cell`.
  c.edi = record + RouteCandidate::cells + 2 * u32{rd8(c, count_at)};
  put(c, L::route_candidate_end, c.edi);
  wr8(c, count_at, 0u - rd8(c, count_at));
  recomp::guest_return(c);
}

template <class L>
void probe_straight_move(CpuState& c) {
  constexpr recomp::Routine self = L::probe_straight_move;
  recomp::function_entry(c, self);
  const u32 object = get(c, L::route_object);
  const u32 probe = L::route_probe_object;
  // The probe has to move as the route object would, so it borrows that object's tables, group and
  // direction. Only the side bits of the flags are taken, so a `route_wanted` bit seen later was
  // set during the probe's own move.
  const bool large = rd8(c, object + ObjectRecord::mode) == 1;
  wr32(c, probe + ObjectRecord::terrain_table, rd32(c, object + ObjectRecord::terrain_table));
  wr32(c, probe + RouteObject::movement_table, rd32(c, object + RouteObject::movement_table));
  wr8(c, probe + ObjectRecord::group_index, rd8(c, object + ObjectRecord::group_index));
  wr8(c, probe + RouteObject::direction, rd8(c, object + RouteObject::direction));
  wr8(c, probe + ObjectRecord::side_flags, rd8(c, object + ObjectRecord::side_flags) & side_mask);
  wr8(c, probe + ObjectRecord::mode, large ? 1 : 0);
  wr8(c, probe + ObjectRecord::state, large ? large_probe_state : small_probe_state);
  wr8(c, probe + ObjectRecord::kind, large ? large_probe_kind : 0);
  wr8(c, probe + ObjectRecord::group_link, 0);
  wr8(c, probe + Probe::byte90, 0);
  wr32(c, probe + ObjectRecord::own_path, 0);

  const u32 target_at = c.esi;
  c.eax = terrain_cell<L>(rd16(c, c.edi));
  GUEST_CALL(c, L::cell_to_probe_point, recomp::return_point(self, 1));
  // The object's position lies 8 before the point on both axes: for a small object cell 650 gives
  // the point (168, 86) and the position (160, 78).
  wr16(c, probe + ObjectRecord::x, recomp::ax(c) - 8);
  wr16(c, probe + ObjectRecord::y, recomp::bx(c) - 8);
  c.ebp = probe;
  GUEST_CALL(c, L::refresh_object_byte97, recomp::return_point(self, 2));

  u16 x, y;
  // The first target is where the object stands now, which need not be a cell's standard point, so
  // its coordinates are taken as they are.
  if (target_at == get(c, L::scratch_dword_2)) {
    x = rd16(c, object + ObjectRecord::x);
    y = rd16(c, object + ObjectRecord::y);
  } else {
    c.eax = terrain_cell<L>(rd16(c, target_at));
    GUEST_CALL(c, L::cell_to_probe_point, recomp::return_point(self, 3));
    x = static_cast<u16>(recomp::ax(c) - 8);
    y = static_cast<u16>(recomp::bx(c) - 8);
  }
  // The target coordinates are put back into AX and BX on each way out, because the caller
  // compares the probe's position with them.
  const auto done = [&](bool failed) {
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    c.esi = target_at;
    c.ebp = probe;
    c.cf = failed;
    recomp::guest_return(c);
  };
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  c.ebp = probe;
  GUEST_CALL(c, L::start_move_to_point, recomp::return_point(self, 4));
  if (c.cf) return done(true);
  wr8(c, probe + Probe::movement_started, 1);
  // Charged to the walker's budget once the move has started. From 75, fifteen probes leave 0, and
  // the walker stops on its next pass.
  put(c, L::route_budget, static_cast<i16>(get(c, L::route_budget) - probe_move_cost));

  for (u32 updates = 0; updates < longest_probe_move; ++updates, recomp::service_check(c)) {
    c.ebp = probe;
    GUEST_CALL(c, L::run_object_update_handler, recomp::return_point(self, 5));
    const u8 state = rd8(c, probe + ObjectRecord::state);
    if (state == large_probe_state) {
      const u8 flags = rd8(c, probe + ObjectRecord::side_flags);
      // A large probe ends its move by asking for a route. The bit is cleared, and the caller's
      // position test decides whether the target was reached.
      if (flags & route_wanted) {
        wr8(c, probe + ObjectRecord::side_flags, flags & ~route_wanted);
        return done(false);
      }
    } else if (state == 0 || state == 15) {
      return done(false);
    } else {
      // Any other state is set back to the moving one, so the next update goes on with the move.
      wr8(c, probe + ObjectRecord::state, small_probe_state);
    }
  }
  done(true);
}

template <class L>
void cell_to_probe_point(CpuState& c) {
  recomp::function_entry(c, L::cell_to_probe_point);
  // A cell is 16 units wide and high. The index holds the column in its low 7 bits and the row in
  // the 7 above them.
  const u32 cell = cell_index<L>(c.eax);
  const u32 column = cell & (MAP_COLUMNS - 1);
  const u32 row = (cell >> 7) & (MAP_COLUMNS - 1);
  const bool large = rd8(c, get(c, L::route_object) + ObjectRecord::mode) == 1;
  // EAX comes back whole; of EBX only BX is written.
  c.eax = column * 16 + (large ? 15 : 8);
  recomp::set_bx(c, row * 16 + (large ? 8 : 6));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(follow_wall_single)
KOLV_FOR_BOTH_RELEASES(follow_wall_up)
KOLV_FOR_BOTH_RELEASES(follow_wall_down)
KOLV_FOR_BOTH_RELEASES(follow_wall_right)
KOLV_FOR_BOTH_RELEASES(follow_wall_left)
KOLV_FOR_BOTH_RELEASES(record_walk_cell)
KOLV_FOR_BOTH_RELEASES(shorten_walk_record)
KOLV_FOR_BOTH_RELEASES(probe_straight_move)
KOLV_FOR_BOTH_RELEASES(cell_to_probe_point)

}  // namespace kolv
