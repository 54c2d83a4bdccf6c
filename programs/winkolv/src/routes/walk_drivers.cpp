// The four walks of a plan: walks 0 and 1 join blocked cell A from beside it
// and follow the obstacle up or down, walks 2 and 3 join B from above or
// below and follow it right or left. A driver runs them one after another,
// a start and then one slice per frame for at most 20 frames each.
#include "routes/walk_drivers.h"

#include "core_services/object_record.h"
#include "routes/route_planner.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr8;

// Starts the walks in turn and advances each by slices, with the carry flag as the answer between
// the layers. A start returns carry set when its walk can't begin, and the driver goes on to the
// next walk in the same call. A walker returns carry set when it needs another frame and clear
// when its walk is over. Position, side cell, marker pointer, step and step mark travel in ESI,
// EDI, EBP, EDX and AH, which the scheduler keeps between frames, so a start must leave them ready
// for the walker.
constexpr u32 WALKS = 4;
constexpr u8 frames_per_walk = 20;
constexpr u32 GRID_CELLS = MAP_COLUMNS * MAP_COLUMNS;

// Steps are added to unsigned cell pointers, so a step back is stored as its wrapped value: adding
// 0 - 128 moves one row up.
constexpr u32 walk_step(u32 walk) {
  constexpr u32 steps[WALKS] = {0u - MAP_COLUMNS, MAP_COLUMNS, 1, 0xFFFFFFFFu};
  return steps[walk];
}

template <class L>
constexpr recomp::Routine small_start(u32 walk) {
  constexpr recomp::Routine starts[WALKS] = {L::start_small_walk_a_up, L::start_small_walk_a_down,
                                             L::start_small_walk_b_right, L::start_small_walk_b_left};
  return starts[walk];
}
template <class L>
constexpr recomp::Routine large_start(u32 walk) {
  constexpr recomp::Routine starts[WALKS] = {L::start_large_walk_up, L::start_large_walk_down,
                                             L::start_large_walk_right, L::start_large_walk_left};
  return starts[walk];
}
template <class L>
constexpr recomp::Routine large_walker(u32 walk) {
  constexpr recomp::Routine entries[WALKS] = {L::follow_wall_up, L::follow_wall_down, L::follow_wall_right,
                                              L::follow_wall_left};
  return entries[walk];
}
// Each walk has its own resume routine for each body size, so the address in `route_step` alone
// tells which walk is under way.
template <class L>
constexpr recomp::Routine resume_step(bool large, u32 walk) {
  constexpr recomp::Routine small[WALKS] = {L::resume_small_walk_0, L::resume_small_walk_1, L::resume_small_walk_2,
                                            L::resume_small_walk_3};
  constexpr recomp::Routine big[WALKS] = {L::resume_large_walk_0, L::resume_large_walk_1, L::resume_large_walk_2,
                                          L::resume_large_walk_3};
  return large ? big[walk] : small[walk];
}

enum class Enter : u8 { start, resume, walk };

// The drivers from one of their step entries: start walk `walk`, resume it
// (count the frame, then walk), or walk it without counting. Each step ends
// by naming the next one in `route_step`.
template <class L>
void drive_walks(CpuState& c, recomp::Routine self, bool large, u32 walk, Enter enter) {
  // Walks that can't start or are over fall through to the next one within the same call; the call
  // returns early only when a walk has work left for the next frame.
  for (; walk < WALKS; recomp::service_check(c)) {
    if (enter == Enter::resume) {
      // The count drops before the slice runs. Set to 20 by the start, it allows 19 slices; the
      // 20th resume brings it to 0 and goes straight on to the next walk's start.
      put(c, L::walk_frames_left, static_cast<u8>(get(c, L::walk_frames_left) - 1));
      if (get(c, L::walk_frames_left) == 0) {
        ++walk, enter = Enter::start;
        continue;
      }
      enter = Enter::walk;
    }
    if (enter == Enter::walk) {
      if (large) {
        // The large walker stores the entry of its current direction in `route_walk_entry`, so a
        // resumed walk goes on in the direction it had, not the one it started with.
        GUEST_CALL_INDIRECT(c, get(c, L::route_walk_entry), recomp::return_point(self, 1 + walk));
      } else {
        GUEST_CALL(c, L::follow_wall_single, recomp::return_point(self, 1 + walk));
      }
      // Carry set means that the slice ran out with the walk unfinished. Carry clear ends the
      // walk, whether or not it met the goal; the sign of the record's count tells which.
      if (c.cf) {
        put(c, L::route_step, resume_step<L>(large, walk).address);
        return recomp::guest_return(c);
      }
      ++walk, enter = Enter::start;
      continue;
    }
    // Return points 1 to 4 belong to the walker calls and 5 to 8 to the starts, one for each walk.
    GUEST_CALL(c, large ? large_start<L>(walk) : small_start<L>(walk), recomp::return_point(self, 5 + walk));
    if (c.cf) {
      ++walk;
      continue;
    }
    if (large) {
      put(c, L::route_walk_entry, large_walker<L>(walk).address);
      c.edx = walk_step(walk);
    }
    // A successful start ends the frame's work: the first slice runs when the scheduler calls the
    // resume step.
    put(c, L::walk_frames_left, frames_per_walk);
    put(c, L::route_step, resume_step<L>(large, walk).address);
    return recomp::guest_return(c);
  }
  // No walk is left, so the next frame runs the finishing step for this body size.
  put(c, L::route_step, (large ? L::finish_large_walks : L::finish_small_walks).address);
  recomp::guest_return(c);
}

// Whether a cell is blocked for the route object (cells off the map are).
template <class L>
bool blocked_for_route(CpuState& c, u32 cell) {
  // The map test comes first so that the terrain code of a cell outside the layer isn't read. A
  // pointer below the layer wraps to a huge index and is caught too.
  if (cell_index<L>(cell) >= GRID_CELLS) return true;
  return walk_blocked(c, rd32(c, get(c, L::route_object) + ObjectRecord::terrain_table), cell);
}

// Joins the blocked cell in `wall` from the candidate start in ESI: the
// start is already beside it (at -side or +side), or lies beside one of
// those two cells (at -/+across of it) and moves onto it.
template <class L>
void join_wall_cell(CpuState& c, recomp::Routine self, recomp::Global<u32> wall, u32 side, u32 across) {
  // EDI keeps the wall cell on success, because the walker takes it as its side cell. A wall
  // pointer of 0 means that there is no such cell, and the join fails.
  c.edi = get(c, wall);
  if (c.edi == 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  const u32 w = c.edi;
  // With side 1, across 128 and the wall at index 650, the joining cells are 649 and 651. A start
  // at 521 or 777 moves onto 649, and one at 523 or 779 onto 651, if that cell isn't blocked.
  const u32 before = w - side, after = w + side;
  bool joined = false;
  if (c.esi == before || c.esi == after) {
    // An unshifted start already beside the wall needs no turning point. A shifted one is
    // recorded, since the route has to pass through it.
    if (get(c, L::walk_start_shifted) == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    joined = true;
  } else if (!blocked_for_route<L>(c, before) && (c.esi == before - across || c.esi == before + across)) {
    c.esi = before;
    joined = true;
  } else if (!blocked_for_route<L>(c, after) && (c.esi == after - across || c.esi == after + across)) {
    c.esi = after;
    joined = true;
  }
  if (!joined) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  // AH is the step mark that `record_walk_cell` stores as the cost, so the joining cell costs 0.
  // The carry it returns is replaced, as the join has succeeded.
  recomp::set_ah(c, 0);
  GUEST_CALL(c, L::record_walk_cell, recomp::return_point(self, 1));
  c.cf = 0;
  recomp::guest_return(c);
}

// The record of walk `walk`, cleared and made the one being filled.
template <class L>
void take_walk_record(CpuState& c, u32 walk) {
  const u32 record = route_candidate_record<L>(walk);
  // One 16-bit write clears both the cost and the count byte. The old cells stay in the record but
  // no longer count.
  wr16(c, record, 0);
  put(c, L::route_candidate, record);
  put(c, L::route_candidate_end, record + RouteCandidate::cells);
}

// Tries to join the wall from the start cell, then from the cell one `shift` after it, then from
// the one before it. For A these are the cells below and above the start, for B the ones right and
// left. If the three attempts fail, carry stays set and the driver skips this walk.
template <class L>
void start_small_walk(CpuState& c, recomp::Routine self, u32 walk) {
  GUEST_CALL(c, L::load_route_wall_cells, recomp::return_point(self, 1));
  const u32 start = c.esi;
  take_walk_record<L>(c, walk);
  put(c, L::walk_start_shifted, 0);
  const bool on_a = walk < 2;
  const recomp::Routine join = on_a ? L::join_wall_cell_a : L::join_wall_cell_b;
  const u32 shift = on_a ? MAP_COLUMNS : 1;
  GUEST_CALL(c, join, recomp::return_point(self, 2));
  if (c.cf) {
    // Must be set before the shifted attempts, because the join reads it to decide whether a start
    // beside the wall has to be recorded.
    put(c, L::walk_start_shifted, 1);
    c.esi = start + shift;
    GUEST_CALL(c, join, recomp::return_point(self, 3));
    if (c.cf) {
      c.esi = start - shift;
      GUEST_CALL(c, join, recomp::return_point(self, 4));
      if (c.cf) return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::clear_marker_at_start, recomp::return_point(self, 5));
  // The start cell has mark 0, so the next cell gets mark 1.
  recomp::set_ah(c, 1);
  c.edx = walk_step(walk);
  c.cf = 0;
  recomp::guest_return(c);
}

// Unlike the small start, this one doesn't look for a neighbouring cell: it places the start level
// with A or in B's column, however far away that is, and fails only when the wall cell is missing.
template <class L>
void start_large_walk(CpuState& c, recomp::Routine self, u32 walk) {
  GUEST_CALL(c, L::load_route_wall_cells, recomp::return_point(self, 1));
  take_walk_record<L>(c, walk);
  GUEST_CALL(c, walk < 2 ? L::project_start_to_row_a : L::project_start_to_column_b, recomp::return_point(self, 2));
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::clear_marker_at_start, recomp::return_point(self, 3));
  recomp::set_ah(c, 1);
  c.edx = walk_step(walk);
  c.cf = 0;
  recomp::guest_return(c);
}

// A cell index is row * 128 + column, so index 650 splits into 640 for row 5 and column 10.
constexpr u32 row_bits = 0x3F80;
constexpr u32 column_bits = 0x7F;

}  // namespace

// Builds one routine for each step entry, with body size, walk and way of entering fixed, because
// `route_step` holds nothing but an address.
#define KOLV_DRIVER_STEP(name, large, walk, enter)  \
  template <class L>                                \
  void name(CpuState& c) {                          \
    recomp::function_entry(c, L::name);             \
    drive_walks<L>(c, L::name, large, walk, enter); \
  }                                                 \
  KOLV_FOR_BOTH_RELEASES(name)

KOLV_DRIVER_STEP(run_small_walks, false, 0, Enter::start)
KOLV_DRIVER_STEP(resume_small_walk_0, false, 0, Enter::resume)
KOLV_DRIVER_STEP(resume_small_walk_1, false, 1, Enter::resume)
KOLV_DRIVER_STEP(resume_small_walk_2, false, 2, Enter::resume)
KOLV_DRIVER_STEP(resume_small_walk_3, false, 3, Enter::resume)
KOLV_DRIVER_STEP(run_large_walks, true, 0, Enter::start)
KOLV_DRIVER_STEP(resume_large_walk_0, true, 0, Enter::resume)
KOLV_DRIVER_STEP(resume_large_walk_1, true, 1, Enter::resume)
KOLV_DRIVER_STEP(resume_large_walk_2, true, 2, Enter::resume)
KOLV_DRIVER_STEP(resume_large_walk_3, true, 3, Enter::resume)
#undef KOLV_DRIVER_STEP

// The Windows release's second entry into walk 0's resume step, past its
// frame count.
void resume_large_walk_0_counted(CpuState& c) {
  // Only this call goes without the count: if the walk isn't over after its slice, the step named
  // next is the ordinary `resume_large_walk_0`, which counts again.
  recomp::function_entry(c, Win::resume_large_walk_0_counted);
  drive_walks<Win>(c, Win::resume_large_walk_0_counted, true, 0, Enter::walk);
}

// Wraps a start as a routine of its own for each walk, so the return points of its calls belong to
// that routine.
#define KOLV_WALK_START(name, kind, walk) \
  template <class L>                      \
  void name(CpuState& c) {                \
    recomp::function_entry(c, L::name);   \
    kind<L>(c, L::name, walk);            \
  }                                       \
  KOLV_FOR_BOTH_RELEASES(name)

KOLV_WALK_START(start_small_walk_a_up, start_small_walk, 0)
KOLV_WALK_START(start_small_walk_a_down, start_small_walk, 1)
KOLV_WALK_START(start_small_walk_b_right, start_small_walk, 2)
KOLV_WALK_START(start_small_walk_b_left, start_small_walk, 3)
KOLV_WALK_START(start_large_walk_up, start_large_walk, 0)
KOLV_WALK_START(start_large_walk_down, start_large_walk, 1)
KOLV_WALK_START(start_large_walk_right, start_large_walk, 2)
KOLV_WALK_START(start_large_walk_left, start_large_walk, 3)
#undef KOLV_WALK_START

template <class L>
void load_route_wall_cells(CpuState& c) {
  recomp::function_entry(c, L::load_route_wall_cells);
  c.ebp = get(c, L::route_object);
  // Index 0 stands for no wall cell and is kept as 0; turned into a pointer it would name the
  // layer's first cell, and the later tests for 0 would fail.
  c.eax = rd16(c, c.ebp + RouteObject::wall_cell_a);
  put(c, L::route_wall_cell_a, c.eax == 0 ? 0 : terrain_cell<L>(c.eax));
  c.ebx = rd16(c, c.ebp + RouteObject::wall_cell_b);
  put(c, L::route_wall_cell_b, c.ebx == 0 ? 0 : terrain_cell<L>(c.ebx));
  c.esi = get(c, L::route_start_cell);
  recomp::guest_return(c);
}

template <class L>
void clear_marker_at_start(CpuState& c) {
  recomp::function_entry(c, L::clear_marker_at_start);
  // The marker grid and the terrain layer use the same cell index. EBP is left on the start's
  // marker, and the walkers move it in step with ESI.
  c.ebp = cell_index<L>(c.esi) + get(c, L::route_grid);
  wr8(c, c.ebp, 0);
  recomp::guest_return(c);
}

template <class L>
void join_wall_cell_a(CpuState& c) {
  recomp::function_entry(c, L::join_wall_cell_a);
  // The cells beside A lie one column away, and the diagonal starts one row from those.
  join_wall_cell<L>(c, L::join_wall_cell_a, L::route_wall_cell_a, 1, MAP_COLUMNS);
}

template <class L>
void join_wall_cell_b(CpuState& c) {
  recomp::function_entry(c, L::join_wall_cell_b);
  // The two distances of A's join are swapped here: the joining cells lie one row from B and the
  // diagonal starts one column from those.
  join_wall_cell<L>(c, L::join_wall_cell_b, L::route_wall_cell_b, MAP_COLUMNS, 1);
}

template <class L>
void project_start_to_row_a(CpuState& c) {
  recomp::function_entry(c, L::project_start_to_row_a);
  c.edi = get(c, L::route_wall_cell_a);
  c.cf = c.edi == 0;
  // Keeps the start's column and takes A's row: with A at index 650 and the start at 1172 (row 9,
  // column 20), ESI becomes 640 + 20 = 660. Without A, ESI stays as it was.
  if (!c.cf) c.esi = terrain_cell<L>((cell_index<L>(c.edi) & row_bits) + (cell_index<L>(c.esi) & column_bits));
  recomp::guest_return(c);
}

template <class L>
void project_start_to_column_b(CpuState& c) {
  recomp::function_entry(c, L::project_start_to_column_b);
  c.edi = get(c, L::route_wall_cell_b);
  c.cf = c.edi == 0;
  if (!c.cf) {
    // Keeps the start's row and takes B's column. With B at index 650 and a start in row 4 this
    // gives 522, whose lower row would be row 5; the step further up gives 394, and the body
    // covers rows 3 and 4.
    c.esi = terrain_cell<L>((cell_index<L>(c.esi) & row_bits) + (cell_index<L>(c.edi) & column_bits));
    // A body of 2 x 2 tiles directly above B would cover it.
    if (c.esi == c.edi - MAP_COLUMNS) c.esi = c.edi - 2 * MAP_COLUMNS;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_route_wall_cells)
KOLV_FOR_BOTH_RELEASES(clear_marker_at_start)
KOLV_FOR_BOTH_RELEASES(join_wall_cell_a)
KOLV_FOR_BOTH_RELEASES(join_wall_cell_b)
KOLV_FOR_BOTH_RELEASES(project_start_to_row_a)
KOLV_FOR_BOTH_RELEASES(project_start_to_column_b)

}  // namespace kolv
