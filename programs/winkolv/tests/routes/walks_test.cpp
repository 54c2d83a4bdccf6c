#include "routes/walks.h"

#include <set>
#include <utility>
#include <vector>

#include "route_fixture.h"
#include "routes/route_planner.h"

namespace kolv::testing {
namespace {

constexpr u32 terrain_table = 0x31000000;
constexpr u32 movement_table = 0x31000100;
constexpr u32 grid = 0x32000000;
constexpr u8 wall_code = 1;

constexpr u32 index_of(u32 column, u32 row) { return row * MAP_COLUMNS + column; }

template <class L>
class RouteWalks : public RouteHarness<L> {
 public:
  RouteWalks() {
    this->put(L::route_object, object);
    this->set_dword(object + ObjectRecord::terrain_table, terrain_table);
    this->set_dword(object + RouteObject::movement_table, movement_table);
    this->set_byte(terrain_table + wall_code, 0x80);
    this->put(L::route_grid, grid);
    start_candidate(0);
  }
  static constexpr u32 object = RouteHarness<L>::record(5);
  static constexpr u32 candidate = route_candidate_record<L>(0);

  void start_candidate(u32 index) {
    const u32 record = route_candidate_record<L>(index);
    this->set_word(record, 0);
    this->put(L::route_candidate, record);
    this->put(L::route_candidate_end, record + RouteCandidate::cells);
  }
  void wall(u32 column, u32 row) { this->set_code(column, row, wall_code); }
  void wall_column(u32 column, u32 row0, u32 row1) {
    for (u32 r = row0; r <= row1; ++r) wall(column, r);
  }
  void set_mark(u32 cell, u8 v) { this->set_byte(grid + cell, v); }
  u8 mark(u32 cell) { return this->byte(grid + cell); }

  // The walker's registers for a footprint whose top-left cell is `cell`,
  // its hand line at `cell + hand`, moving by `step`, with step mark `ah`.
  void place(u32 cell, u32 hand, u32 step, u8 ah = 1) {
    CpuState& c = this->t.c;
    c.esi = terrain_cell<L>(cell);
    c.edi = c.esi + hand;
    c.ebp = grid + cell;
    c.edx = step;
    c.eax = u32{ah} << 8;
  }
  i8 count() { return static_cast<i8>(this->byte(candidate + RouteCandidate::count)); }
  std::vector<u16> cells() {
    std::vector<u16> out;
    const i8 n = count() < 0 ? static_cast<i8>(-count()) : count();
    for (i8 k = 0; k < n; ++k) out.push_back(this->word(candidate + RouteCandidate::cells + 2 * k));
    return out;
  }
};
TYPED_TEST_SUITE(RouteWalks, Releases);

constexpr u32 up = 0u - 128u, down = 128, right = 1, left = 0xFFFFFFFFu;

TYPED_TEST(RouteWalks, AWalkAlongAWallMakesFortyStraightStepsPerCall) {
  using L = TypeParam;
  this->wall_column(22, 0, 127);
  this->place(index_of(20, 100), 2, up);
  this->run(L::follow_wall_up);
  const CpuState& c = this->t.c;
  EXPECT_EQ(c.cf, 1);  // the slice is over
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(recomp::ah(c), 41);
  EXPECT_EQ(this->get(L::route_budget), 35);
  EXPECT_EQ(this->get(L::route_walk_entry), L::follow_wall_up.address);
  EXPECT_EQ(c.esi, terrain_cell<L>(index_of(20, 60)));
  EXPECT_EQ(c.edi - c.esi, 2u);
  EXPECT_EQ(c.ebp, grid + index_of(20, 60));
  // Each footprint was marked with its step mark; nothing was recorded.
  EXPECT_EQ(this->mark(index_of(20, 100)), 1);
  EXPECT_EQ(this->mark(index_of(21, 100)), 1);
  EXPECT_EQ(this->mark(index_of(21, 99)), 2);
  EXPECT_EQ(this->mark(index_of(21, 60)), 40);
  EXPECT_EQ(this->mark(index_of(20, 61)), 40);
  EXPECT_EQ(this->count(), 0);
  // The next slice goes on where this one stopped.
  this->run(L::follow_wall_up);
  EXPECT_EQ(this->t.c.esi, terrain_cell<L>(index_of(20, 20)));
  EXPECT_EQ(recomp::ah(this->t.c), 81);
}

TYPED_TEST(RouteWalks, TheGoalEndsTheWalkAtTheFirstGoalCellOfTheFootprint) {
  using L = TypeParam;
  this->wall_column(22, 0, 127);
  // Reached on the first step, in the footprint's first cell.
  this->set_mark(index_of(20, 99), goal_mark);
  this->place(index_of(20, 100), 2, up, 9);
  this->run(L::follow_wall_up);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->count(), -1);  // finished
  EXPECT_EQ(this->cells(), std::vector<u16>{u16(index_of(20, 99))});
  EXPECT_EQ(this->byte(this->candidate + RouteCandidate::cost), 9);

  // Reached in the second cell: the third and fourth keep their marks, and
  // the goal value goes back into the first and third cells.
  auto fresh = std::make_unique<FreshMachine<RouteWalks<L>>>();
  auto& f = *fresh;
  f.wall_column(22, 0, 127);
  const u32 at = index_of(20, 50);
  f.set_mark(at + 1, goal_mark);
  f.set_mark(at + 128, 7);
  f.set_mark(at + 129, 7);
  f.place(at + 128, 2, up, 30);
  f.run(L::follow_wall_up);
  EXPECT_EQ(f.t.c.cf, 0);
  EXPECT_EQ(f.mark(at), goal_mark);
  EXPECT_EQ(f.mark(at + 1), 30);
  EXPECT_EQ(f.mark(at + 128), goal_mark);
  EXPECT_EQ(f.mark(at + 129), 7);
  EXPECT_EQ(f.count(), -1);
}

// The eight turns: moving in a direction with the hand on one side, a wall
// ahead turns away from the hand, an opening on the hand side turns towards
// it. Each case turns once and meets a goal cell on the next step.
TYPED_TEST(RouteWalks, TurnTable) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u32 step;
    u32 hand;  // EDI - ESI at the start
    bool wall_ahead;
    u32 new_step;
    u32 new_hand;  // EDI - ESI after the turn
  };
  const Case cases[] = {
      {"up east, wall", up, 2, true, left, 0u - 128},
      {"up west, wall", up, 0u - 1, true, right, 0u - 128},
      {"down east, wall", down, 2, true, left, 256},
      {"down west, wall", down, 0u - 1, true, right, 256},
      {"right south, wall", right, 256, true, up, 2},
      {"right north, wall", right, 0u - 128, true, down, 2},
      {"left south, wall", left, 256, true, up, 0u - 1},
      {"left north, wall", left, 0u - 128, true, down, 0u - 1},
      {"up east, opening", up, 2, false, right, 256},
      {"up west, opening", up, 0u - 1, false, left, 256},
      {"down east, opening", down, 2, false, right, 0u - 128},
      {"down west, opening", down, 0u - 1, false, left, 0u - 128},
      {"right south, opening", right, 256, false, down, 0u - 1},
      {"right north, opening", right, 0u - 128, false, up, 0u - 1},
      {"left south, opening", left, 256, false, down, 2},
      {"left north, opening", left, 0u - 128, false, up, 2},
  };
  const auto entry = [](u32 step) {
    return step == up ? L::follow_wall_up : step == down ? L::follow_wall_down : step == right ? L::follow_wall_right
                                                                                                : L::follow_wall_left;
  };
  const auto vertical = [](u32 step) { return step == up || step == down; };
  for (const Case& k : cases) {
    FreshMachine<RouteWalks<L>> f;
    const u32 start = index_of(20, 20);
    const u32 moved = start + k.step;
    // The cells that a footprint at `top_left` shows ahead when moving by `step`.
    const auto ahead = [&](u32 top_left, u32 step) {
      const u32 first = step == down ? top_left + 128 : step == right ? top_left + 1 : top_left;
      return std::pair<u32, u32>{first, first + (vertical(step) ? 1 : 128)};
    };
    const auto block = [&](u32 cell) { f.set_code(cell % 128, cell / 128, wall_code); };
    u32 turn_cell;
    if (k.wall_ahead) {
      const auto [a, b] = ahead(moved, k.step);
      block(a), block(b);
      turn_cell = start;
    } else {
      // The hand line ends one step ahead; after the turn the cells behind
      // the footprint hold the wall on the new hand side.
      const u32 new_hand_line = moved + k.new_hand + k.new_step;
      block(new_hand_line);
      block(new_hand_line + (vertical(k.new_step) ? 128 : 1));
      turn_cell = moved;
    }
    f.set_mark(turn_cell + k.new_step, goal_mark);
    f.place(start, k.hand, k.step, 5);
    f.run(entry(k.step));
    const CpuState& c = f.t.c;
    EXPECT_EQ(c.cf, 0) << k.name;
    EXPECT_EQ(c.edx, k.new_step) << k.name;
    EXPECT_EQ(c.edi - c.esi, k.new_hand) << k.name;
    EXPECT_EQ(f.get(L::route_walk_entry), entry(k.new_step).address) << k.name;
    EXPECT_EQ(f.cells(), (std::vector<u16>{u16(turn_cell), u16(turn_cell + k.new_step)})) << k.name;
    EXPECT_EQ(f.count(), -2) << k.name;
    // A turn neither marks the footprint nor raises the step mark.
    EXPECT_EQ(f.byte(f.candidate + RouteCandidate::cost), 5) << k.name;
  }
}

TYPED_TEST(RouteWalks, AWalkFailsOffTheGridTooLongOrWithAFullRecord) {
  using L = TypeParam;
  {
    // Up through row 0 along a wall: the footprint leaves the grid.
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(22, 0, 127);
    f.place(index_of(20, 2), 2, up);
    f.run(L::follow_wall_up);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(recomp::ah(f.t.c), 3);
    EXPECT_EQ(f.count(), 0);
  }
  {
    // Step mark 250 reached.
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(22, 0, 127);
    f.place(index_of(20, 100), 2, up, 248);
    f.run(L::follow_wall_up);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(recomp::ah(f.t.c), 250);
    EXPECT_EQ(f.t.c.ecx, 38u);
  }
  {
    // A wall ahead with a full record: the turn cannot be stored.
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(22, 0, 127);
    f.wall(20, 99), f.wall(21, 99);
    f.set_byte(f.candidate + RouteCandidate::count, 48);
    f.put(L::route_candidate_end, f.candidate + 98);
    f.stub(L::shorten_walk_record, {.body = [](CpuState& c) { c.edi = recomp::get(c, L::route_candidate) + 98; }});
    f.place(index_of(20, 100), 2, up);
    f.run(L::follow_wall_up);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(f.count(), 48);
  }
  {
    // The bottom row: the cells beyond it read as blocked, so a walk along
    // it turns at once and no mark lands beyond the grid.
    FreshMachine<RouteWalks<L>> f;
    f.place(index_of(20, 127), 0u - 128, right, 3);
    f.run(L::follow_wall_right);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(f.t.c.edx, down);
    EXPECT_EQ(f.cells(), (std::vector<u16>{u16(index_of(20, 127))}));
    EXPECT_EQ(f.byte(grid + 16384 + 20), 0);
  }
}

// The single-cell walker: its side cell in EDI.
TYPED_TEST(RouteWalks, TheSingleCellWalkerGoesAlongTurnsAndStops) {
  using L = TypeParam;
  {
    // Along a wall on the right: one mark per step, AH up by one.
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(21, 0, 127);
    f.place(index_of(20, 100), 1, up);
    f.run(L::follow_wall_single);
    EXPECT_EQ(f.t.c.cf, 1);
    EXPECT_EQ(f.t.c.ecx, 0u);
    EXPECT_EQ(recomp::ah(f.t.c), 41);
    EXPECT_EQ(f.get(L::route_budget), 35);
    EXPECT_EQ(f.mark(index_of(20, 99)), 1);
    EXPECT_EQ(f.mark(index_of(20, 60)), 40);
    EXPECT_EQ(f.t.c.esi, terrain_cell<L>(index_of(20, 60)));
    EXPECT_EQ(f.count(), 0);
  }
  struct Case {
    const char* name;
    std::vector<std::pair<u32, u32>> walls;
    u32 goal;
    std::vector<u16> cells;
    u32 new_step, new_side;
  };
  const Case cases[] = {
      // Up with the wall on the right and a wall ahead: left, the wall
      // ahead now on the right.
      {"wall ahead", {{20, 99}, {19, 99}}, index_of(19, 100), {u16(index_of(20, 100)), u16(index_of(19, 100))}, left,
       0u - 128},
      // The wall on the right ends: the walker turns round its corner.
      {"outside corner", {}, index_of(21, 99), {u16(index_of(20, 99)), u16(index_of(21, 99))}, right, 128},
      // A goal cell on the first step.
      {"goal at once", {}, index_of(20, 99), {u16(index_of(20, 99))}, up, 1},
  };
  for (const Case& k : cases) {
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(21, 100, 127);
    if (k.goal == index_of(20, 99)) f.wall(21, 99);
    for (const auto& [col, row] : k.walls) f.wall(col, row);
    f.set_mark(k.goal, goal_mark);
    f.place(index_of(20, 100), 1, up, 7);
    f.run(L::follow_wall_single);
    EXPECT_EQ(f.t.c.cf, 0) << k.name;
    EXPECT_EQ(f.cells(), k.cells) << k.name;
    EXPECT_LT(f.count(), 0) << k.name;
    EXPECT_EQ(f.t.c.edx, k.new_step) << k.name;
    EXPECT_EQ(f.t.c.edi - f.t.c.esi, k.new_side) << k.name;
    EXPECT_EQ(f.mark(k.goal), goal_mark) << k.name;
  }
  {
    // A step mark of 250 ends the walk before the cell is looked at.
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(21, 0, 127);
    f.set_mark(index_of(20, 99), goal_mark);
    f.place(index_of(20, 100), 1, up, 250);
    f.run(L::follow_wall_single);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(f.count(), 0);
    EXPECT_EQ(f.t.c.ecx, 40u);
  }
  {
    // Off the top of the map.
    FreshMachine<RouteWalks<L>> f;
    f.wall_column(21, 0, 127);
    f.place(index_of(20, 1), 1, up);
    f.run(L::follow_wall_single);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(recomp::ah(f.t.c), 2);
  }
}

// record_walk_cell on its own: the cell of ESI goes into the record in hand.
TYPED_TEST(RouteWalks, RecordingDropsRepeatsAndReturnsAndReportsAFullRecord) {
  using L = TypeParam;
  const auto record = [&](u32 cell, u8 ah) {
    this->t.c.esi = terrain_cell<L>(cell);
    this->t.c.edi = 0x1234;
    this->t.c.eax = u32{ah} << 8;
    this->run(L::record_walk_cell);
    EXPECT_EQ(this->t.c.esi, terrain_cell<L>(cell));
    EXPECT_EQ(this->t.c.edi, 0x1234u);
    EXPECT_EQ(this->t.c.ebx, this->candidate);
    return std::pair<u8, u8>{recomp::ah(this->t.c), this->t.c.cf};
  };
  EXPECT_EQ(record(100, 10), (std::pair<u8, u8>{10, 0}));
  EXPECT_EQ(record(200, 12), (std::pair<u8, u8>{12, 0}));
  // The same cell again (two turns in one place): stored once, AH - 1.
  EXPECT_EQ(record(200, 12), (std::pair<u8, u8>{11, 0}));
  EXPECT_EQ(this->cells(), (std::vector<u16>{100, 200}));
  // Back at the cell before the last: the last goes, AH - 2.
  EXPECT_EQ(record(100, 20), (std::pair<u8, u8>{18, 0}));
  EXPECT_EQ(this->cells(), (std::vector<u16>{100}));
  EXPECT_EQ(this->byte(this->candidate + RouteCandidate::cost), 18);
  EXPECT_EQ(this->get(L::route_candidate_end), this->candidate + 4);
  // Filling up: the 48th cell reports the record full.
  for (u32 k = 2; k < 48; ++k) EXPECT_EQ(record(1000 + k, 30).second, 0) << k;
  EXPECT_EQ(record(3000, 31), (std::pair<u8, u8>{31, 1}));
  EXPECT_EQ(this->count(), 48);
  EXPECT_EQ(this->byte(this->candidate + RouteCandidate::cost), 31);
  EXPECT_EQ(this->get(L::route_candidate_end), this->candidate + 98);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(RouteWalks, AFullRecordIsShortenedBeforeTheNextCell) {
  using L = TypeParam;
  this->set_byte(this->candidate + RouteCandidate::count, 48);
  this->put(L::route_candidate_end, this->candidate + 98);
  i8 seen = 0;
  bool shortens = false;
  this->stub(L::shorten_walk_record, {.body = [&](CpuState& c) {
                                        seen = static_cast<i8>(recomp::rd8(c, c.ebx + RouteCandidate::count));
                                        const u8 left = shortens ? 40 : 48;
                                        recomp::wr8(c, c.ebx + RouteCandidate::count, 0u - left);
                                        c.edi = c.ebx + 2 + 2 * left;
                                      }});
  this->t.c.esi = terrain_cell<L>(77);
  this->run(L::record_walk_cell);
  EXPECT_EQ(seen, -48);  // handed over in the finished form
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->count(), 48);
  shortens = true;
  this->run(L::record_walk_cell);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->count(), 41);
  EXPECT_EQ(this->word(this->candidate + 2 + 80), 77);
  EXPECT_EQ(this->get(L::route_candidate_end), this->candidate + 84);
}

TYPED_TEST(RouteWalks, ProbePointsOfACell) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u32 x, y;
  };
  for (const Case& k : {Case{0, 56, 86}, Case{2, 56, 86}, Case{1, 63, 88}}) {
    this->set_byte(this->object + ObjectRecord::mode, k.mode);
    this->t.c.eax = terrain_cell<L>(643);
    this->t.c.edx = 0x55, this->t.c.ebp = 0x66;
    this->t.c.ebx = 0x77770000u;
    this->run(L::cell_to_probe_point);
    // EAX comes back whole (upper half 0); only BX of EBX is written.
    EXPECT_EQ(this->t.c.eax, k.x) << int(k.mode);
    EXPECT_EQ(this->t.c.ebx, 0x77770000u | k.y) << int(k.mode);
    EXPECT_EQ(this->t.c.edx, 0x55u);
    EXPECT_EQ(this->t.c.ebp, 0x66u);
  }
}

template <class L>
class ProbeMoves : public RouteWalks<L> {
 public:
  static constexpr u32 probe = L::route_probe_object;
  static constexpr u32 cells_at = 0x33000000;  // two u16 cells: start, target

  ProbeMoves() {
    this->stub(L::refresh_object_byte97, {.body = {}, .kept = kept_registers::none});
    this->stub_carry(L::start_move_to_point, false);
    this->set_word(this->object + ObjectRecord::x, 300);
    this->set_word(this->object + ObjectRecord::y, 400);
    this->set_word(cells_at, 643);
    this->set_word(cells_at + 2, 645);
    this->put(L::route_budget, 20);
  }
  // The probe's states after each movement update, the last repeated.
  void states(std::vector<u8> after, u8 flags = 0) {
    auto at = std::make_shared<std::size_t>(0);
    this->stub(L::run_object_update_handler,
               {.body =
                    [after, flags, at](CpuState& c) {
                      const u8 s = after[std::min(*at, after.size() - 1)];
                      ++*at;
                      recomp::wr8(c, probe + ObjectRecord::state, s);
                      recomp::wr8(c, probe + ObjectRecord::side_flags,
                                  recomp::rd8(c, probe + ObjectRecord::side_flags) | flags);
                    },
                .kept = kept_registers::all});
  }
  void probe_from(u32 start, u32 target) {
    this->t.c.edi = start;
    this->t.c.esi = target;
    this->run(L::probe_straight_move);
  }
};
TYPED_TEST_SUITE(ProbeMoves, Releases);

TYPED_TEST(ProbeMoves, TheProbeCopiesTheObjectAndMovesUntilTheMovementCodeStopsIt) {
  using L = TypeParam;
  const u32 o = this->object, p = this->probe;
  this->set_byte(o + ObjectRecord::side_flags, 0xF6);
  this->set_byte(o + ObjectRecord::group_index, 9);
  this->set_byte(o + RouteObject::direction, 5);
  this->set_byte(o + ObjectRecord::mode, 3);
  this->set_dword(p + ObjectRecord::own_path, 0x777);
  this->set_byte(p + ObjectRecord::group_link, 4);
  this->set_byte(p + RouteObject::byte90, 4);
  std::vector<u8> state_at_start;
  this->stub(L::start_move_to_point, {.body = [&](CpuState& c) {
                                        state_at_start.push_back(recomp::rd8(c, p + ObjectRecord::state));
                                        c.cf = 0;
                                      }});
  this->states({7, 9, 15});
  this->put(L::scratch_dword_2, 0x44000000);
  this->probe_from(this->cells_at, this->cells_at + 2);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->dword(p + ObjectRecord::terrain_table), terrain_table);
  EXPECT_EQ(this->dword(p + RouteObject::movement_table), movement_table);
  EXPECT_EQ(this->byte(p + ObjectRecord::group_index), 9);
  EXPECT_EQ(this->byte(p + RouteObject::direction), 5);
  EXPECT_EQ(this->byte(p + ObjectRecord::mode), 0);
  EXPECT_EQ(this->byte(p + ObjectRecord::kind), 0);
  EXPECT_EQ(state_at_start, std::vector<u8>{2});
  EXPECT_EQ(this->byte(p + ObjectRecord::group_link), 0);
  EXPECT_EQ(this->byte(p + RouteObject::byte90), 0);
  EXPECT_EQ(this->dword(p + ObjectRecord::own_path), 0u);
  EXPECT_EQ(this->byte(p + RouteObject::byte96), 1);
  EXPECT_EQ(this->get(L::route_budget), 15);
  // The probe started at the cell's point less 8 and went for the target
  // cell's point less 8; state 7 was set back to 2 and 9 moved on.
  const auto start = this->calls_of(L::start_move_to_point);
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].eax & 0xFFFF, 88u - 8);
  EXPECT_EQ(start[0].ebx & 0xFFFF, 86u - 8);
  EXPECT_EQ(this->word(p + ObjectRecord::x), 56 - 8);
  EXPECT_EQ(this->word(p + ObjectRecord::y), 86 - 8);
  EXPECT_EQ(start[0].ebp, p);
  EXPECT_EQ(this->calls_of(L::refresh_object_byte97)[0].ebp, p);
  EXPECT_EQ(this->calls_of(L::run_object_update_handler).size(), 3u);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 80u);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 78u);
  EXPECT_EQ(this->t.c.ebp, p);
  EXPECT_EQ(this->t.c.esi, this->cells_at + 2);
  EXPECT_EQ(this->byte(p + ObjectRecord::side_flags), 0xF6 & 3);
}

TYPED_TEST(ProbeMoves, ALargeProbeStopsOnItsRouteBitAndTheFirstCellGoesForTheObject) {
  using L = TypeParam;
  constexpr u32 p = ProbeMoves<L>::probe;
  this->set_byte(this->object + ObjectRecord::mode, 1);
  this->set_byte(this->object + ObjectRecord::side_flags, 2);
  // Bit 6 comes with the third update.
  auto n = std::make_shared<int>(0);
  this->stub(L::run_object_update_handler, {.body = [n](CpuState& c) {
                                              recomp::wr8(c, p + ObjectRecord::state, 9);
                                              if (++*n == 3)
                                                recomp::wr8(c, p + ObjectRecord::side_flags,
                                                            recomp::rd8(c, p + ObjectRecord::side_flags) | 0x40);
                                            }});
  this->put(L::scratch_dword_2, this->cells_at + 2);
  this->probe_from(this->cells_at, this->cells_at + 2);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(*n, 3);
  EXPECT_EQ(this->byte(p + ObjectRecord::side_flags), 2);
  EXPECT_EQ(this->byte(p + ObjectRecord::kind), 6);
  EXPECT_EQ(this->byte(p + ObjectRecord::mode), 1);
  const auto start = this->calls_of(L::start_move_to_point);
  ASSERT_EQ(start.size(), 1u);
  // From (63 - 8, 88 - 8) back to the object's own position.
  EXPECT_EQ(this->calls_of(L::refresh_object_byte97)[0].ebp, p);
  EXPECT_EQ(start[0].eax & 0xFFFF, 300u);
  EXPECT_EQ(start[0].ebx & 0xFFFF, 400u);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 300u);
  EXPECT_EQ(this->word(p + ObjectRecord::x), 55);
  EXPECT_EQ(this->word(p + ObjectRecord::y), 80);
}

TYPED_TEST(ProbeMoves, AProbeThatCannotStartOrNeverStopsFails) {
  using L = TypeParam;
  this->stub_carry(L::start_move_to_point, true);
  this->states({0});
  this->probe_from(this->cells_at, this->cells_at + 2);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->get(L::route_budget), 20);
  EXPECT_TRUE(this->calls_of(L::run_object_update_handler).empty());

  // A move that the movement code never ends is given up after as many
  // updates as the map has cells.
  this->stub_carry(L::start_move_to_point, false);
  this->states({2});
  this->probe_from(this->cells_at, this->cells_at + 2);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->calls_of(L::run_object_update_handler).size(), 16384u);
}

// shorten_walk_record with a stub probe that reaches the pairs it is told.
template <class L>
class Shortening : public RouteWalks<L> {
 public:
  // Cells by index; the probes asked for, as (start index, target index)
  // with -1 for the object.
  std::vector<std::pair<int, int>> probes;

  void fill(std::vector<u16> cells) {
    this->set_byte(this->candidate + RouteCandidate::count, 0u - cells.size());
    for (u32 k = 0; k < 48; ++k) this->set_word(this->candidate + 2 + 2 * k, k < cells.size() ? cells[k] : 0x5000 + k);
  }
  // `reach(start, target)` says whether the probe gets there.
  template <class F>
  void probe_reaches(F reach, bool exact = true) {
    this->stub(L::probe_straight_move,
               {.body =
                    [this, reach, exact](CpuState& c) {
                      const StubCall& in = this->t.calls().back();
                      const int t = in.esi == this->candidate ? -1 : 0;
                      const u16 start_cell = recomp::rd16(c, in.edi);
                      const u16 target_cell = t < 0 ? 0xAAAA : recomp::rd16(c, in.esi);
                      probes.emplace_back(start_cell, t < 0 ? -1 : target_cell);
                      recomp::set_ax(c, target_cell);
                      recomp::set_bx(c, 7);
                      const bool ok = reach(start_cell, t < 0 ? -1 : int(target_cell));
                      recomp::wr16(c, L::route_probe_object + ObjectRecord::x, ok && exact ? target_cell : 1);
                      recomp::wr16(c, L::route_probe_object + ObjectRecord::y, 7);
                      c.cf = 0;
                    },
                .kept = kept_registers::none});
  }
  void shorten() {
    this->t.c.ebx = this->candidate;
    this->t.c.ecx = 0x11, this->t.c.edx = 0x22, this->t.c.esi = 0x33, this->t.c.ebp = 0x44;
    this->run(L::shorten_walk_record);
    EXPECT_EQ(this->t.c.ebx, this->candidate);
    EXPECT_EQ(this->t.c.ecx, 0x11u);
    EXPECT_EQ(this->t.c.edx, 0x22u);
    EXPECT_EQ(this->t.c.esi, 0x33u);
    EXPECT_EQ(this->t.c.ebp, 0x44u);
    EXPECT_EQ(this->t.c.edi, this->get(L::route_candidate_end));
  }
};
TYPED_TEST_SUITE(Shortening, Releases);

TYPED_TEST(Shortening, PointsOnOneOpenLineAllGoButTheLast) {
  using L = TypeParam;
  this->fill({10, 20, 30, 40, 50});
  this->probe_reaches([](int, int) { return true; });
  this->shorten();
  EXPECT_EQ(this->count(), -1);
  EXPECT_EQ(this->cells(), std::vector<u16>{50});
  EXPECT_EQ(this->get(L::route_candidate_end), this->candidate + 4);
  EXPECT_EQ(this->get(L::scratch_dword_2), this->candidate);
  // Each probe went from the next cell back to the object.
  EXPECT_EQ(this->probes, (std::vector<std::pair<int, int>>{{20, -1}, {30, -1}, {40, -1}, {50, -1}}));
  // The tail moved down and the freed slots hold 0xFFFF.
  for (u32 k = 44; k < 48; ++k) EXPECT_EQ(this->word(this->candidate + 2 + 2 * k), 0xFFFF) << k;
  EXPECT_EQ(this->word(this->candidate + 2 + 2 * 43), 0x5000 + 47);
}

TYPED_TEST(Shortening, CellsThatTheProbeCannotSkipStay) {
  using L = TypeParam;
  this->fill({10, 20, 30, 40});
  // Only 30 -> 10 is straight: 20 goes.
  this->probe_reaches([](int s, int t) { return s == 30 && t == 10; });
  this->shorten();
  EXPECT_EQ(this->probes, (std::vector<std::pair<int, int>>{{20, -1}, {30, 10}, {40, 10}}));
  EXPECT_EQ(this->cells(), (std::vector<u16>{10, 30, 40}));
  EXPECT_EQ(this->word(this->candidate + 2 + 2 * 47), 0xFFFF);
  EXPECT_EQ(this->get(L::route_candidate_end), this->candidate + 8);
}

TYPED_TEST(Shortening, NearMissesAndShortRecordsChangeNothing) {
  using L = TypeParam;
  this->fill({10, 20, 30, 40});
  this->probe_reaches([](int, int) { return true; }, false);
  this->shorten();
  EXPECT_EQ(this->cells(), (std::vector<u16>{10, 20, 30, 40}));
  EXPECT_EQ(this->probes.size(), 3u);
  this->probes.clear();
  this->fill({10, 20});
  this->shorten();
  EXPECT_EQ(this->cells(), (std::vector<u16>{10, 20}));
  EXPECT_EQ(this->count(), -2);
  EXPECT_TRUE(this->probes.empty());
  EXPECT_EQ(this->get(L::route_candidate_end), this->candidate + 6);
}

// The whole shortening with the real probe over a stub movement code that
// stops the probe on the target unless the target is the object's own
// position: the first cell stays, the others on the way go.
TYPED_TEST(Shortening, WithTheMovementCodeStoppingShortOfTheObject) {
  using L = TypeParam;
  constexpr u32 probe = L::route_probe_object;
  this->set_word(this->object + ObjectRecord::x, 1000);
  this->set_word(this->object + ObjectRecord::y, 1000);
  this->stub(L::refresh_object_byte97);
  auto target = std::make_shared<std::pair<u16, u16>>();
  this->stub(L::start_move_to_point, {.body = [this, target](CpuState& c) {
                                        const StubCall& in = this->t.calls().back();
                                        *target = {u16(in.eax), u16(in.ebx)};
                                        c.cf = 0;
                                      }});
  this->stub(L::run_object_update_handler, {.body = [target](CpuState& c) {
                                              const bool home = target->first == 1000;
                                              recomp::wr16(c, probe + ObjectRecord::x, target->first - (home ? 16 : 0));
                                              recomp::wr16(c, probe + ObjectRecord::y, target->second);
                                              recomp::wr8(c, probe + ObjectRecord::state, 0);
                                            }});
  this->put(L::route_budget, 30);
  this->fill({index_of(3, 3), index_of(3, 9), index_of(3, 20), index_of(9, 20)});
  this->shorten();
  EXPECT_EQ(this->cells(), (std::vector<u16>{u16(index_of(3, 3)), u16(index_of(9, 20))}));
  EXPECT_EQ(this->get(L::route_budget), 30 - 3 * 5);  // three probes
}

}  // namespace
}  // namespace kolv::testing
