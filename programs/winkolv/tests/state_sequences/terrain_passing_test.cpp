/*
 * Checks how an object gets its terrain tables and how a step is handed to the test for its
 * direction. select_terrain_tables picks a level table and a pass table from the object's bytes,
 * select_facing_pass_table swaps a base pass table for a variant by facing, and test_terrain_step
 * loads that pointer and jumps on by the signs of the step. The axis and diagonal tests are
 * stubbed here, so what is checked is the choice and the registers passed on.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
using TerrainPassing = Sequences<L>;
TYPED_TEST_SUITE(TerrainPassing, Releases);

constexpr u32 table_size = 68;

// Every facing byte over every base table, and over a pointer that is no
// base table (a variant already taken).
TYPED_TEST(TerrainPassing, FacingVariantsForEveryFacingAndBaseTable) {
  using L = TypeParam;
  const u32 o = this->object(5);
  // A group holds fifteen tables in a row: five base tables, then their five variants for facing
  // down, then five for facing up.
  const u32 groups[] = {L::pass_table_group_1, L::pass_table_group_2, L::pass_table_group_3};
  for (u32 facing = 0; facing < 256; ++facing) {
    // Facings 2 and 6, and all values from 8 up, are neither down nor up and leave the pointer
    // alone.
    const bool down = facing == 3 || facing == 4 || facing == 5;
    const bool up = facing == 7 || facing == 0 || facing == 1;
    for (u32 group : groups) {
      for (u32 k = 0; k < 6; ++k) {  // k = 5: the first variant, no base table
        const u32 before = group + table_size * k;
        this->set_byte(o + F::direction, facing);
        this->set_dword(o + F::pass_table, before);
        this->t.c.eax = 0xA1A1A1A1;
        this->t.c.edi = 0xD1D1D1D1;
        this->run_on(L::select_facing_pass_table, o);
        const bool base = k < 5;
        // Base table 2 becomes table 7 when facing down and table 12 when facing up. Table 5 is
        // already a variant and stays.
        const u32 expected = base && down ? group + table_size * (k + 5) : base && up ? group + table_size * (k + 10) : before;
        EXPECT_EQ(this->dword(o + F::pass_table), expected) << facing << " " << k;
        // The carry does not report a swap. It is set for each upward facing, swapped or not, and
        // for a downward facing only when the pointer was no base table.
        EXPECT_EQ(this->t.c.cf, up || (down && !base)) << facing << " " << k;
        EXPECT_EQ(this->t.c.eax, 0xA1A1A1A1u);
        EXPECT_EQ(this->t.c.edi, 0xD1D1D1D1u);
      }
    }
  }
}

TYPED_TEST(TerrainPassing, LastTablesOfTheThirdGroupAndNoSecondSwap) {
  using L = TypeParam;
  const u32 o = this->object(0);
  const u32 base_4 = L::pass_table_group_3 + 4 * table_size;
  this->set_byte(o + F::direction, 4);
  this->set_dword(o + F::pass_table, base_4);
  this->run_on(L::select_facing_pass_table, o);
  // The literal addresses check the table layout without the formula of the previous test. The
  // down variant lies 5 * 68 = 340 bytes past the base table, and the up variant further on
  // another 340, which is 0x154.
  EXPECT_EQ(this->dword(o + F::pass_table), L::is_dos ? 0x10F6FB4u : 0x4E9CB4u);
  this->run_on(L::select_facing_pass_table, o);  // a variant is never swapped again
  EXPECT_EQ(this->dword(o + F::pass_table), L::is_dos ? 0x10F6FB4u : 0x4E9CB4u);
  EXPECT_TRUE(this->t.c.cf);
  // The base pointer has to be put back first, because a variant would not be swapped.
  this->set_byte(o + F::direction, 0);
  this->set_dword(o + F::pass_table, base_4);
  this->run_on(L::select_facing_pass_table, o);
  EXPECT_EQ(this->dword(o + F::pass_table), L::is_dos ? 0x10F7108u : 0x4E9E08u);
}

// The pointer sets hold set * 0x1000 + side, so each pick names its set.
TYPED_TEST(TerrainPassing, TablesBySideModeAndKind) {
  using L = TypeParam;
  // Eight sets of five pointers, 20 bytes to a set. Set 6 and side 3 hold 0x6003, so a wrong pick
  // shows both its set and its side.
  for (u32 set = 1; set <= 8; ++set)
    for (u32 side = 0; side < 5; ++side) this->set_dword(L::side_terrain_table_pointers + 20 * (set - 1) + 4 * side, set * 0x1000 + side);
  struct Case {
    u8 mode, kind, byte139, group_link;
    u32 level_set, pass_set;
  };
  // In these cases set 5 needs mode 3 with group_link 0; a link of 255 or 9 falls back to set 4.
  // In mode 1 kind 36 takes sets 3 and 7, and the other kinds take pass set 6 with level set 1 or
  // 2.
  const Case cases[] = {
      {1, 32, 3, 0, 1, 6},   {1, 32, 2, 0, 2, 6},   {1, 34, 3, 0, 2, 6}, {1, 36, 0, 0, 3, 7},
      {1, 5, 0, 0, 1, 6},    {0, 36, 3, 0, 4, 8},   {2, 32, 3, 0, 4, 8}, {3, 7, 0, 0, 5, 8},
      {3, 7, 0, 255, 4, 8},  {3, 7, 0, 9, 4, 8},    {4, 34, 0, 0, 4, 8}, {255, 1, 0, 0, 4, 8},
  };
  const u32 o = this->object(239);
  for (const Case& k : cases) {
    // The low two bits give the side: 0x00 is 0, 0x03 is 3, 0xFE is 2 and 0x05 is 1.
    for (u8 side_flags : {0x00, 0x03, 0xFE, 0x05}) {
      this->set_byte(o + F::mode, k.mode);
      this->set_byte(o + F::kind, k.kind);
      this->set_byte(o + F::announced_mode, k.byte139);
      this->set_byte(o + F::group_link, k.group_link);
      this->set_byte(o + F::side_flags, side_flags);
      this->t.c.eax = 0x12345678;
      this->run_on(L::select_terrain_tables, o);
      const u32 side = side_flags & 3;
      EXPECT_EQ(this->dword(o + F::level_table), k.level_set * 0x1000 + side) << int(k.mode) << " " << int(k.kind);
      EXPECT_EQ(this->dword(o + F::pass_table), k.pass_set * 0x1000 + side) << int(k.mode) << " " << int(k.kind);
      EXPECT_EQ(this->t.c.eax, 0x12345678u);
    }
  }
}

// The step test hands the step to one axis test or diagonal block, by a
// jump: the callee returns to the step test's caller.
TYPED_TEST(TerrainPassing, StepTestChoosesTheAxisTestBySigns) {
  using L = TypeParam;
  // DL is the step in x and DH the step in y, both signed: 127 counts as plus and 0x80 as minus,
  // and the size of the step does not affect the choice.
  struct Case {
    u8 dl, dh;
    recomp::Routine target;
  };
  const Case cases[] = {
      {0, 1, L::test_step_y_plus},           {0, 0x80, L::test_step_y_minus},
      {127, 0, L::test_step_x_plus},         {0x80, 0, L::test_step_x_minus},
      {1, 1, L::test_step_diagonal_xp_yp},   {5, 0xFF, L::test_step_diagonal_xp_ym},
      {0xFB, 2, L::test_step_diagonal_xm_yp}, {0x80, 0x80, L::test_step_diagonal_xm_ym},
  };
  const u32 o = this->object(3);
  for (recomp::Routine r : {L::test_step_y_plus, L::test_step_y_minus, L::test_step_x_plus, L::test_step_x_minus,
                            L::test_step_diagonal_xp_yp, L::test_step_diagonal_xp_ym, L::test_step_diagonal_xm_yp,
                            L::test_step_diagonal_xm_ym})
    this->stub(r, {.body = [](CpuState& c) { c.cf = 1; }});
  for (const Case& k : cases) {
    const size_t before = this->t.calls().size();
    this->set_dword(o + F::pass_table, 0x00ABCDEF);
    // Both points fall into the last row and column of the map, where a wrong shift or row width
    // would give another address.
    this->put(L::step_point_x, 0x7FF);  // column 127
    this->put(L::step_point_y, 0x7F3);  // row 127
    this->put(L::step_block_cell_x, 0x1111u);
    this->put(L::step_block_cell_y, 0x2222u);
    this->t.c.ecx = 0xCCCCCC07;
    this->t.c.edx = 0x5555'0000u | (k.dh << 8) | k.dl;
    this->run_on(L::test_terrain_step, o);
    // Exactly one test may be called. It sees the test's own return address, which shows a jump
    // rather than a nested call, and its carry comes back as the result.
    ASSERT_EQ(this->t.calls().size(), before + 1);
    const recomp::testing::StubCall& call = this->t.calls().back();
    EXPECT_EQ(call.address, k.target.address);
    EXPECT_EQ(call.return_address, recomp::testing::sentinel_return_address);
    EXPECT_EQ(call.ecx, 0xCCCCCC00u);
    EXPECT_EQ(call.ebx, 0x00ABCDEFu);
    EXPECT_EQ(call.edi, L::tile_map + 0x4000 + 127 * 128 + 127);
    EXPECT_EQ(call.edx, this->t.c.edx);
    EXPECT_EQ(this->get(L::step_block_cell_x), 0u);
    EXPECT_EQ(this->get(L::step_block_cell_y), 0u);
    EXPECT_TRUE(this->t.c.cf);
  }
}

TYPED_TEST(TerrainPassing, StepTestWithoutAStepTestsNothing) {
  using L = TypeParam;
  const u32 o = this->object(0);
  this->set_word(o + F::x, 100);
  // Old results must be cleared even when there is no step, or a caller would read the block cell
  // of an earlier one.
  this->put(L::step_block_cell_x, 9u);
  this->t.c.edx = 0;
  this->t.c.ecx = 0xFF;
  this->t.c.cf = 1;
  this->run_on(L::test_terrain_step, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ecx & 0xFF, 0u);
  EXPECT_EQ(this->get(L::step_block_cell_x), 0u);
  EXPECT_EQ(this->word(o + F::x), 100u);
}

}  // namespace
}  // namespace kolv
