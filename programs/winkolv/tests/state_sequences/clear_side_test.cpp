/*
 * Runs the routines that look for a clear side around an object, then convert it and place its
 * group, and compares registers, carry flag and memory with expected values. The low-level block
 * tests run for real first. The two direction searches then run against a stubbed block test that
 * records the directions it is given, so the order of the search can be checked. Carry set means
 * blocked or failed throughout. The last test runs the conversion itself, which the facing search
 * calls after finding a side.
 */
#include <gtest/gtest.h>

#include <set>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Index of the level table entry that the fixture sets to 1. Map bytes may carry bit 7 on top of
// it: 0x85 in the map must still lead to entry 5.
constexpr u8 blocked_code = 5;

// Shared set-up for the typed tests: one blocking tile code, recognisable direction offsets, a
// fixed map cell and an object at (640, 480). Tests that search directions must install the block
// test stub themselves and clear the recorded directions between cases.
template <class L>
class ClearSide : public Sequences<L> {
 public:
  ClearSide() {
    this->set_byte(L::default_level_table + blocked_code, 1);
    // Spacing the offsets by 1000 makes the direction readable from the address: direction 3 must
    // arrive as cell + 3000.
    for (u32 d = 0; d < 8; ++d) this->set_dword(L::direction_cell_offsets + 4 * d, 1000 * d);
    // Answers with the same cell whatever the point. Leaving eax and ebx out of the kept set means
    // the code under test may not rely on them after the call.
    this->stub(L::tile_cell_address,
               {.body = [](CpuState& c) { c.esi = cell; },
                .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx | kept_registers::esi)});
    this->set_word(o + F::x, 640);
    this->set_word(o + F::y, 480);
  }
  // Row 20, column 30 of a map with 128 bytes to a row, far enough from the start that the
  // neighbouring offsets stay inside it.
  static constexpr u32 cell = L::tile_map + 128 * 20 + 30;
  // Initialised before the constructor body runs, which is why the constructor can already use it.
  const u32 o = this->object(15);

  // Stands in for the block test: clear for the directions in `clear`,
  // noting the directions tried.
  void stub_block_test(std::set<u8> clear) {
    // The set is captured by value because the parameter is gone by the time the stub runs.
    this->stub(L::test_cell_block_clear, {.body =
                                              [this, clear](CpuState& c) {
                                                tried.push_back(recomp::bl(c));
                                                // Holds only if the caller starts again from the
                                                // base cell for each direction instead of adding
                                                // offsets to the last address.
                                                EXPECT_EQ(c.esi, cell + 1000 * recomp::bl(c));
                                                c.cf = !clear.contains(recomp::bl(c));
                                                // Moves esi as the real routine does, so a caller
                                                // that fails to restore its cell address is caught
                                                // at the second direction.
                                                c.esi += 0x4000;
                                              },
                                          .kept = kept_registers::all & ~kept_registers::eax});
  }
  std::vector<u8> tried;
};
TYPED_TEST_SUITE(ClearSide, Releases);

// Four cells, six for a diagonal; the first blocked one answers.
TYPED_TEST(ClearSide, BlockTest) {
  using L = TypeParam;
  const u32 cell = this->cell;
  struct Case {
    u8 direction;
    int blocked_offset;  // -1: none
    bool cf;
  };
  // Offsets 2 and 130 form the third column. Blocking them leaves straight directions 4 and 6
  // clear but stops diagonals 3 and 7.
  for (const Case& k : {Case{0, -1, false}, Case{1, -1, false}, Case{0, 0, true}, Case{2, 129, true},
                        Case{4, 2, false}, Case{3, 2, true}, Case{7, 130, true}, Case{6, 130, false},
                        Case{5, 128, true}}) {
    // Rewriting all six cells removes the blocked one of the previous case. Code 7 has no blocking
    // entry, and bit 7 is set to show that it is masked off before the lookup.
    for (u32 off : {0u, 1u, 2u, 128u, 129u, 130u}) this->set_byte(cell + 0x4000 + off, 0x80 | 7);
    if (k.blocked_offset >= 0) this->set_byte(cell + 0x4000 + k.blocked_offset, 0x80 | blocked_code);
    this->t.c.esi = cell;
    // The 0xAB in bh must be ignored, since the direction is taken from bl alone.
    this->t.c.ebx = 0xAB00 | k.direction;
    this->run(L::test_cell_block_clear);
    EXPECT_EQ(this->t.c.cf, k.cf) << +k.direction << " " << k.blocked_offset;
    // The address ends 0x4000 further on for blocked and clear results alike, so an early exit
    // must not skip that step.
    EXPECT_EQ(this->t.c.esi, cell + 0x4000);
  }
}

class ClearSideDos : public Sequences<Dos> {};

// The square test reads offsets 0, 1, 128 and 129 whatever ebx holds. Direction 1 is a diagonal,
// for which the six-cell test would also read offset 2; here a blocked cell there changes nothing.
TEST_F(ClearSideDos, SquareTestIgnoresTheDirection) {
  set_byte(Dos::default_level_table + blocked_code, 1);
  const u32 cell = Dos::tile_map + 300;
  set_byte(cell + 0x4000 + 2, blocked_code);
  t.c.esi = cell;
  t.c.ebx = 1;
  run(Dos::test_cell_square_clear);
  EXPECT_FALSE(t.c.cf);
  EXPECT_EQ(t.c.esi, cell + 0x4000);
  set_byte(cell + 0x4000 + 129, blocked_code);
  // The previous run left esi 0x4000 further on, so it has to be set again.
  t.c.esi = cell;
  run(Dos::test_cell_square_clear);
  EXPECT_TRUE(t.c.cf);
}

// The search from the facing onwards; an item at the object's point makes
// every direction fail.
TYPED_TEST(ClearSide, FaceClearSide) {
  using L = TypeParam;
  struct Case {
    u8 facing;
    std::set<u8> clear;
    bool item;
    std::vector<u8> tried;
    bool cf;
    u8 facing_after;
  };
  // Directions wrap from 7 to 0: facing 6 with only 1 clear tries 6, 7, 0, 1 and ends facing 1.
  // After eight failures the facing is back where it began.
  const Case cases[] = {
      {6, {1}, false, {6, 7, 0, 1}, false, 1},
      {2, {2, 5}, false, {2}, false, 2},
      {3, {}, false, {3, 4, 5, 6, 7, 0, 1, 2}, true, 3},
      {0, {0, 1, 2, 3, 4, 5, 6, 7}, true, {0, 1, 2, 3, 4, 5, 6, 7}, true, 0},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->tried.clear();
    this->stub_block_test(k.clear);
    this->stub(L::find_map_item_at_point_filtered, {.body = [k](CpuState& c) { c.cf = k.item; },
                                                    .kept = kept_registers::ebp});
    this->stub(L::convert_object_and_place_group, {.body = {}, .kept = kept_registers::ebp});
    this->set_byte(this->o + F::direction, k.facing);
    this->run_on(L::face_clear_side_and_convert, this->o);
    EXPECT_EQ(this->tried, k.tried) << +k.facing;
    EXPECT_EQ(this->t.c.cf, k.cf);
    EXPECT_EQ(this->byte(this->o + F::direction), k.facing_after);
    EXPECT_EQ(this->count_of(L::convert_object_and_place_group), k.cf ? 0u : 1u);
    // Items are looked up only once a block is clear: eight times when an item spoils all eight
    // directions, once on success, and not at all when no block is clear.
    EXPECT_EQ(this->count_of(L::find_map_item_at_point_filtered), k.item ? 8u : 1u - k.cf);
    if (!k.cf) {
      EXPECT_EQ(this->calls_of(L::convert_object_and_place_group)[0].ebp, this->o);
    }
  }
}

// The room around an object: its own point, a clear block from the facing
// on, and no item on its 32 x 32 area; registers and facing kept.
TYPED_TEST(ClearSide, FreeNeighbourDirection) {
  using L = TypeParam;
  struct Case {
    bool point_blocked;
    u8 facing;
    std::set<u8> clear;
    bool item;
    std::vector<u8> tried;
    bool cf;
  };
  // A blocked own point ends the test before any direction is tried. In the last case directions 4
  // and 5 are clear but the item rejects both, so the search still goes through all eight.
  const Case cases[] = {
      {true, 6, {6}, false, {}, true},
      {false, 6, {1}, false, {6, 7, 0, 1}, false},
      {false, 6, {}, false, {6, 7, 0, 1, 2, 3, 4, 5}, true},
      {false, 4, {4, 5}, true, {4, 5, 6, 7, 0, 1, 2, 3}, true},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->tried.clear();
    this->stub_block_test(k.clear);
    this->stub(L::test_point_cells_blocked, {.body = [k](CpuState& c) { c.cf = k.point_blocked; },
                                             .kept = kept_registers::ebp});
    this->stub(L::find_map_item_in_box, {.body = [k](CpuState& c) { c.cf = k.item; }, .kept = kept_registers::ebp});
    this->set_byte(this->o + F::direction, k.facing);
    // Distinct values reveal a lost or swapped register. The snapshot below must be taken after
    // them and before the run, and the stubs keep only ebp, so the routine has to save the rest
    // itself.
    this->t.c.eax = 1, this->t.c.ebx = 2, this->t.c.ecx = 3, this->t.c.edx = 4, this->t.c.esi = 5, this->t.c.edi = 6;
    this->t.c.ebp = this->o;
    const CpuState before = this->t.c;
    this->run_on(L::test_free_neighbour_direction, this->o);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->t.c.cf, k.cf) << +k.facing;
    EXPECT_EQ(this->tried, k.tried) << +k.facing;
    EXPECT_EQ(this->byte(this->o + F::direction), k.facing);
    const auto points = this->calls_of(L::test_point_cells_blocked);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0].eax & 0xFFFF, 640u);
    EXPECT_EQ(points[0].ebx & 0xFFFF, 480u);
    const auto boxes = this->calls_of(L::find_map_item_in_box);
    // One box search per clear direction until one succeeds: two in the item case, for directions
    // 4 and 5.
    EXPECT_EQ(boxes.size(), k.clear.empty() || k.point_blocked ? 0u : k.item ? 2u : 1u);
    for (const auto& b : boxes) {
      // The box stays at the object's own point for every direction, and here the full 32 bits
      // must match, unlike the point test above, where the low words count.
      EXPECT_EQ(b.eax, 640u);
      EXPECT_EQ(b.ebx, 480u);
      EXPECT_EQ(b.ecx, 32u);
      EXPECT_EQ(b.edx, 32u);
      EXPECT_EQ(b.ebp, 0xFFFFFFFFu);
    }
  }
}

// The conversion: the work record's facing, the new kind and mode, and the
// group placed at one point facing the other way, staggered by slot.
TYPED_TEST(ClearSide, ConvertAndPlaceGroup) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 work = L::scratch_record;
  const u32 record = L::queued_record_table + 44 * 3;
  const u8 group_index = 40;
  const u32 g = L::group_table + 72 * group_index;
  u8 flag_seen = 0;
  // Records the flag at the moment of the call, because it must be 1 during the call and 0 again
  // afterwards.
  this->stub(L::apply_object_queued_record, {.body =
                                                 [&flag_seen](CpuState& c) {
                                                   flag_seen = recomp::get(c, L::queued_record_apply_flag);
                                                   c.esi = L::scratch_record;
                                                 },
                                             .kept = kept_registers::ebp});
  // The 21 member slots are bytes 19 to 39, with 255 for an empty one. Members go into slots 1, 3
  // and 20, so gaps must be skipped and the last slot reached.
  for (u32 s = 0; s < 21; ++s) this->set_byte(g + 19 + s, 255);
  this->set_byte(g + 20, 100);
  this->set_byte(g + 22, 101);
  this->set_byte(g + 39, 102);
  this->set_word(work, 1000);
  this->set_word(work + 2, 2000);
  // Entry 4, four bytes to an entry, moves the work point (1000, 2000) to (984, 2024).
  this->set_word(L::group_placement_offsets + 4 * 4, static_cast<u16>(-16));
  this->set_word(L::group_placement_offsets + 4 * 4 + 2, 24);
  struct Case {
    u8 facing;
    bool marks_work;
  };
  for (const Case& k : {Case{0, true}, Case{3, false}, Case{7, true}}) {
    this->set_dword(o + F::queued_record, record);
    this->set_byte(record + 39, 200);
    this->set_byte(o + F::group_index, group_index);
    this->set_byte(o + F::direction, k.facing);
    this->set_byte(o + F::saved_kind, 25);
    this->set_byte(o + F::announced_mode, 4);
    // The filler 0x77 shows that facing 3 leaves both bytes alone, while 0 and 7 write them.
    this->set_byte(work + 18, 0x77);
    this->set_byte(work + 34, 0x77);
    for (u8 m : {100, 101, 102}) this->set_byte(this->object(m) + F::flags135, 0xFF);
    this->t.c.esi = this->cell;
    this->run_on(L::convert_object_and_place_group, o);
    EXPECT_EQ(flag_seen, 1);
    EXPECT_EQ(this->get(L::queued_record_apply_flag), 0);
    EXPECT_EQ(this->get(L::conversion_cell), this->cell);
    EXPECT_EQ(this->byte(o + 113), 200);
    // Twice the record's byte, cut to 8 bits: 200 * 2 = 400, and 400 - 256 = 144.
    EXPECT_EQ(this->byte(o + 4), 144);
    EXPECT_EQ(this->byte(o + F::kind), 25);
    EXPECT_EQ(this->byte(o + F::mode), 4);
    EXPECT_EQ(this->byte(o + 157), 4);
    EXPECT_EQ(this->byte(work + 33), 5 * k.facing);
    EXPECT_EQ(this->byte(work + 18), k.marks_work ? 0 : 0x77) << +k.facing;
    EXPECT_EQ(this->byte(work + 34), k.marks_work ? 1 : 0x77);
    EXPECT_EQ(this->dword(g + 52), work);
    // Flipping bit 2 turns the facing by half a circle: 0 gives 4, 3 gives 7 and 7 gives 3.
    const u8 opposite = k.facing ^ 4;
    // The delay grows by 6 per member found, not per slot passed: slots 1, 3 and 20 get 5, 11 and
    // 17.
    u8 start = 5;
    for (u8 m : {100, 101, 102}) {
      const u32 r = this->object(m);
      EXPECT_EQ(this->byte(r + 60), start) << +m;
      start += 6;
      EXPECT_EQ(this->byte(r + F::state), 64);
      EXPECT_EQ(this->byte(r + F::direction), opposite);
      // Bits 3 and 4 are cleared and the others kept: 0xFF becomes 0xE7.
      EXPECT_EQ(this->byte(r + F::flags135), 0xE7);
      // Entry 4 is the one offset this test fills in, so positions are compared for facing 0
      // alone.
      if (opposite == 4) {
        EXPECT_EQ(this->word(r + F::x), 984u);
        EXPECT_EQ(this->word(r + F::y), 2024u);
      }
    }
  }
  // The Windows release reads a queued record of -1 through its default
  // record.
  if constexpr (!L::is_dos) {
    this->set_dword(o + F::queued_record, 0xFFFFFFFFu);
    this->set_byte(L::default_queued_record + 39, 9);
    this->run_on(L::convert_object_and_place_group, o);
    EXPECT_EQ(this->byte(o + 113), 9);
    EXPECT_EQ(this->byte(o + 4), 18);
  }
}

}  // namespace
}  // namespace kolv
