/*
 * Tests the drivers that try four walks around an obstacle one after another, and the start
 * routines that place a walker beside one of the object's two blocked cells. A driver calls the
 * starts in order until one succeeds, then stores a resume step, and each later frame continues
 * that walk until it ends or its 20 frames are used up. Either way the next start is tried in the
 * same frame, and after the last one the finishing step is stored. Driver tests stub the starts
 * and walkers, while the start tests run the real routines on a small map. Carry means failure
 * from a start, but from a walker it means that the walk goes on.
 */
#include "routes/walk_drivers.h"

#include <vector>

#include "route_fixture.h"
#include "routes/route_planner.h"

namespace kolv::testing {
namespace {

constexpr u32 terrain_table = 0x31000000;
constexpr u32 grid = 0x32000000;
constexpr u8 wall_code = 1;

// A row has 128 cells, so +1 is the cell to the right and +128 the one below: (20, 20) is 20 * 128
// + 20 = 2580.
constexpr u32 index_of(u32 column, u32 row) { return row * MAP_COLUMNS + column; }

template <class L>
class WalkDrivers : public RouteHarness<L> {
 public:
  static constexpr u32 object = RouteHarness<L>::record(5);
  WalkDrivers() {
    this->put(L::route_object, object);
    this->set_dword(object + ObjectRecord::terrain_table, terrain_table);
    // The map holds codes and the object's table says what each code means to it, so `block` only
    // works because this entry marks wall_code as blocked.
    this->set_byte(terrain_table + wall_code, 0x80);
    this->put(L::route_grid, grid);
  }
  // Takes cell indices, not addresses; 0 stands for an absent blocked cell.
  void walls(u32 a, u32 b) {
    this->set_word(object + RouteObject::wall_cell_a, a);
    this->set_word(object + RouteObject::wall_cell_b, b);
  }
  void block(u32 cell) { this->set_byte(terrain_cell<L>(cell), wall_code); }
  void start_at(u32 cell) { this->put(L::route_start_cell, terrain_cell<L>(cell)); }
  std::vector<u16> cells(u32 walk) {
    const u32 record = route_candidate_record<L>(walk);
    std::vector<u16> out;
    // The count is read as unsigned, so this suits walks still under way. A finished record stores
    // its count negated, and 255 entries would be read for -1.
    for (u8 k = 0; k < this->byte(record + RouteCandidate::count); ++k)
      out.push_back(this->word(record + RouteCandidate::cells + 2 * k));
    return out;
  }
  // Stubs for the four starts of one driver: `starts[k]` says whether walk
  // k starts.
  void starts(const recomp::Routine (&routines)[4], std::vector<bool> starts) {
    // Carry set reports a start that failed, hence the negation.
    for (u32 k = 0; k < 4; ++k) this->stub_carry(routines[k], !starts[k]);
  }
};
TYPED_TEST_SUITE(WalkDrivers, Releases);

TYPED_TEST(WalkDrivers, TheSmallDriverRunsEachWalkForAtMostTwentyFrames) {
  using L = TypeParam;
  const recomp::Routine starts[4] = {L::start_small_walk_a_up, L::start_small_walk_a_down,
                                     L::start_small_walk_b_right, L::start_small_walk_b_left};
  this->starts(starts, {false, true, false, false});
  this->stub_carry(L::follow_wall_single, true);
  this->run(L::run_small_walks);
  // The starting frame only places the walker; follow_wall_single is first called by the resume
  // step.
  EXPECT_EQ(this->calls(), (std::vector<u32>{starts[0].address, starts[1].address}));
  EXPECT_EQ(this->get(L::route_step), L::resume_small_walk_1.address);
  EXPECT_EQ(this->get(L::walk_frames_left), 20);
  // The count drops before the walker is called, so these 19 runs take it from 20 to 1 with one
  // slice each, and the next run reaches 0 without walking.
  for (u32 frame = 0; frame < 19; ++frame) {
    this->run(L::resume_small_walk_1);
    EXPECT_EQ(this->get(L::route_step), L::resume_small_walk_1.address);
  }
  EXPECT_EQ(this->calls_of(L::follow_wall_single).size(), 19u);
  // The twentieth frame cuts the walk off and tries the next starts at once.
  this->run(L::resume_small_walk_1);
  EXPECT_EQ(this->calls_of(L::follow_wall_single).size(), 19u);
  EXPECT_EQ(this->calls_of(starts[3]).size(), 1u);
  EXPECT_EQ(this->get(L::route_step), L::finish_small_walks.address);
}

TYPED_TEST(WalkDrivers, AnEndedWalkGoesOnToTheNextStartInTheSameFrame) {
  using L = TypeParam;
  const recomp::Routine starts[4] = {L::start_small_walk_a_up, L::start_small_walk_a_down,
                                     L::start_small_walk_b_right, L::start_small_walk_b_left};
  this->starts(starts, {true, true, true, true});
  this->stub_carry(L::follow_wall_single, false);
  // Five frames are left, so it is the walker's clear carry that ends this walk and not the frame
  // limit.
  this->put(L::walk_frames_left, 5);
  this->run(L::resume_small_walk_2);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::follow_wall_single.address, starts[3].address}));
  EXPECT_EQ(this->get(L::route_step), L::resume_small_walk_3.address);
  // The new walk gets a full allowance and does not inherit what the ended one had left.
  EXPECT_EQ(this->get(L::walk_frames_left), 20);
  // No start at all: the finishing step is next.
  this->starts(starts, {false, false, false, false});
  this->run(L::run_small_walks);
  EXPECT_EQ(this->get(L::route_step), L::finish_small_walks.address);
}

TYPED_TEST(WalkDrivers, TheLargeDriverResumesThroughTheWalksOwnEntry) {
  using L = TypeParam;
  const recomp::Routine starts[4] = {L::start_large_walk_up, L::start_large_walk_down, L::start_large_walk_right,
                                     L::start_large_walk_left};
  this->starts(starts, {false, false, true, false});
  this->stub_carry(L::follow_wall_up, true);
  this->run(L::run_large_walks);
  EXPECT_EQ(this->get(L::route_step), L::resume_large_walk_2.address);
  EXPECT_EQ(this->get(L::route_walk_entry), L::follow_wall_right.address);
  EXPECT_EQ(this->t.c.edx, 1u);
  EXPECT_EQ(this->get(L::walk_frames_left), 20);
  // The walk turned: it goes on through the entry it left.
  this->put(L::route_walk_entry, L::follow_wall_up.address);
  this->run(L::resume_large_walk_2);
  EXPECT_EQ(this->calls_of(L::follow_wall_up).size(), 1u);
  EXPECT_EQ(this->get(L::walk_frames_left), 19);
  this->stub_carry(L::follow_wall_up, false);
  this->run(L::resume_large_walk_2);
  EXPECT_EQ(this->get(L::route_step), L::finish_large_walks.address);
  if constexpr (!L::is_dos) {
    // The second entry of walk 0's resume step walks without counting.
    this->stub_carry(L::follow_wall_up, true);
    // An ordinary countdown would bring this 1 to 0; it stays 1 and the walk goes on.
    this->put(L::walk_frames_left, 1);
    this->run(Win::resume_large_walk_0_counted);
    EXPECT_EQ(this->get(L::walk_frames_left), 1);
    EXPECT_EQ(this->get(L::route_step), L::resume_large_walk_0.address);
  }
}

TYPED_TEST(WalkDrivers, JoiningTheBlockedCell) {
  using L = TypeParam;
  // A is joined from the cells to its left and right, B from those above and below. A start
  // diagonal to the blocked cell first moves one cell to get there, which fails if that cell is
  // blocked: a + 129 moves up to a + 1, and b + 129 moves left to b + 128. The cell is recorded if
  // the walker moved or the start was already shifted.
  const u32 a = index_of(20, 20), b = index_of(40, 40);
  struct Case {
    const char* name;
    bool on_b;
    u32 start;
    std::vector<u32> blocked;
    u8 shifted;
    bool joins;
    u32 first;  // the walk's first cell
    bool recorded;
  };
  const Case cases[] = {
      {"beside A", false, a + 1, {}, 0, true, a + 1, false},
      {"beside A, shifted", false, a - 1, {}, 1, true, a - 1, true},
      {"below A + 1", false, a + 129, {}, 0, true, a + 1, true},
      {"above A + 1", false, a - 127, {}, 0, true, a + 1, true},
      {"below A - 1", false, a + 127, {}, 0, true, a - 1, true},
      {"below A - 1, blocked", false, a + 127, {a - 1}, 0, false, 0, false},
      {"below A + 1, blocked", false, a + 129, {a + 1}, 0, false, 0, false},
      {"far from A", false, a + 300, {}, 0, false, 0, false},
      {"below B", true, b + 128, {}, 0, true, b + 128, false},
      {"right of B + 128", true, b + 129, {}, 0, true, b + 128, true},
      {"left of B - 128", true, b - 129, {}, 0, true, b - 128, true},
      {"left of B - 128, blocked", true, b - 129, {b - 128}, 0, false, 0, false},
  };
  for (const Case& k : cases) {
    // Blocked cells and recorded cells would carry over from one case to the next on a shared
    // machine.
    FreshMachine<WalkDrivers<L>> f;
    f.walls(a, b);
    // The join reads map addresses, which the start routines normally derive from the object's
    // cell indices; here it runs alone, so the test fills them in.
    f.put(L::route_wall_cell_a, terrain_cell<L>(a));
    f.put(L::route_wall_cell_b, terrain_cell<L>(b));
    for (u32 cell : k.blocked) f.block(cell);
    f.put(L::walk_start_shifted, k.shifted);
    const u32 record = route_candidate_record<L>(0);
    f.set_word(record, 0);
    f.put(L::route_candidate, record);
    // An empty record has a zero first word and its end at offset 2, where the first cell goes.
    f.put(L::route_candidate_end, record + 2);
    f.t.c.esi = terrain_cell<L>(k.start);
    // AH holds a step mark of 5, yet a cell recorded by the join has cost 0.
    f.t.c.eax = 0x0500;
    f.run(k.on_b ? L::join_wall_cell_b : L::join_wall_cell_a);
    EXPECT_EQ(f.t.c.cf, !k.joins) << k.name;
    // EDI is loaded with the blocked cell even when the join fails.
    EXPECT_EQ(f.t.c.edi, terrain_cell<L>(k.on_b ? b : a)) << k.name;
    if (!k.joins) continue;
    EXPECT_EQ(f.t.c.esi, terrain_cell<L>(k.first)) << k.name;
    EXPECT_EQ(f.cells(0), k.recorded ? std::vector<u16>{u16(k.first)} : std::vector<u16>{}) << k.name;
    if (k.recorded) {
      EXPECT_EQ(f.byte(record + RouteCandidate::cost), 0) << k.name;
    }
  }
  // No blocked cell: no join.
  this->put(L::route_wall_cell_a, 0);
  // This cell joins in the first case above, so only the missing address can make it fail.
  this->t.c.esi = terrain_cell<L>(a + 1);
  this->run(L::join_wall_cell_a);
  EXPECT_EQ(this->t.c.cf, 1);
}

TYPED_TEST(WalkDrivers, ASmallStartTriesTheShiftedCells) {
  using L = TypeParam;
  const u32 a = index_of(20, 20);
  this->walls(a, 0);
  // From a + 127 the join would have to move up to a - 1, which this blocks. Shifted up one row,
  // the start is a - 1 itself, already beside A, and is accepted without a look at its terrain.
  this->block(a - 1);
  this->start_at(a + 127);
  // A leftover mark on the first cell must be cleared by the start.
  this->set_byte(grid + a - 1, 9);
  this->set_dword(route_candidate_record<L>(0), 0x01020304);
  this->run(L::start_small_walk_a_up);
  const CpuState& c = this->t.c;
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.esi, terrain_cell<L>(a - 1));
  EXPECT_EQ(c.edi, terrain_cell<L>(a));
  EXPECT_EQ(c.ebp, grid + a - 1);
  EXPECT_EQ(c.edx, 0u - 128);
  EXPECT_EQ(recomp::ah(c), 1);
  EXPECT_EQ(this->byte(grid + a - 1), 0);
  EXPECT_EQ(this->get(L::walk_start_shifted), 1);
  EXPECT_EQ(this->get(L::route_candidate), route_candidate_record<L>(0));
  EXPECT_EQ(this->cells(0), std::vector<u16>{u16(a - 1)});
  // An absent cell gives address 0, not the map address of cell 0, and the join tests for that.
  EXPECT_EQ(this->get(L::route_wall_cell_b), 0u);
  // With B absent, walks 2 and 3 cannot start; their records are cleared.
  this->set_dword(route_candidate_record<L>(3), 0xFFFFFFFF);
  this->run(L::start_small_walk_b_left);
  EXPECT_EQ(this->t.c.cf, 1);
  // The record is emptied before the start fails, so old contents do not remain as a result.
  EXPECT_EQ(this->word(route_candidate_record<L>(3)), 0);
}

TYPED_TEST(WalkDrivers, LargeStartsProjectTheStartOntoTheBlockedCellsRowOrColumn) {
  using L = TypeParam;
  const u32 a = index_of(20, 20), b = index_of(30, 30);
  this->walls(a, b);
  // Up and down walks use A and keep the start's column while taking A's row, so (5, 40) becomes
  // (5, 20).
  this->start_at(index_of(5, 40));
  this->run(L::start_large_walk_down);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, terrain_cell<L>(index_of(5, 20)));
  EXPECT_EQ(this->t.c.edx, 128u);
  EXPECT_EQ(this->get(L::route_candidate), route_candidate_record<L>(1));
  // In the row just above B: moved up one more row, clear of B.
  this->start_at(index_of(25, 29));
  this->run(L::start_large_walk_right);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, terrain_cell<L>(b - 256));
  EXPECT_EQ(this->t.c.edi, terrain_cell<L>(b));
  EXPECT_EQ(this->t.c.ebp, grid + b - 256);
  EXPECT_EQ(this->t.c.edx, 1u);
  EXPECT_EQ(recomp::ah(this->t.c), 1);
  // Row 35 is well below B, so the projected cell (30, 35) is used without a further move.
  this->start_at(index_of(25, 35));
  this->run(L::start_large_walk_left);
  EXPECT_EQ(this->t.c.esi, terrain_cell<L>(index_of(30, 35)));
  // Without A the up walk has nothing to follow, even though B is present.
  this->walls(0, b);
  this->run(L::start_large_walk_up);
  EXPECT_EQ(this->t.c.cf, 1);
}

}  // namespace
}  // namespace kolv::testing
