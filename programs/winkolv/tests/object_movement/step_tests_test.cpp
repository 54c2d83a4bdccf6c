// The terrain cell tests of straight and diagonal steps.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using testing::Movement;

inline constexpr u32 terrain_table = 0x28000000;
inline constexpr u32 cell = 40 * 128 + 50;  // the cell under the step point

template <class L>
class StepTests : public Movement<L> {
 public:
  // Codes: 1 blocks everywhere (0x80), 2 only as a second cell (0x40), 3
  // never.
  StepTests() {
    this->set_byte(terrain_table + 1, 0x80);
    this->set_byte(terrain_table + 2, 0x40);
    this->set_byte(terrain_table + 3, 0x00);
  }
  static constexpr u32 layer(u32 index) { return L::tile_map + tile_layer_2 + index; }
  // Every cell near the point holds code 3 but `at`, which holds `code`
  // (with bit 7 set as noise).
  void set_cells(u32 at, u8 code) {
    for (const u32 i : {cell, cell + 1, cell + 128, cell + 129}) this->set_byte(layer(i), 0x83);
    this->set_byte(layer(at), 0x80 | code);
  }
  void run_test(recomp::Routine r, u8 xl, u8 yl, i8 dl, i8 dh) {
    this->put(L::step_point_x, 50 * 16 + xl);
    this->put(L::step_point_y, 40 * 16 + yl);
    this->t.c.edi = layer(cell);
    this->t.c.ebx = terrain_table;
    this->t.c.ecx = 0xAB00;
    this->t.c.edx = static_cast<u8>(dh) << 8 | static_cast<u8>(dl);
    this->put(L::first_blocking_cell, 0);
    this->put(L::second_blocking_cell, 0);
    this->run(r);
  }
};
TYPED_TEST_SUITE(StepTests, Releases);

TYPED_TEST(StepTests, WhichCellsEachAxisTests) {
  using L = TypeParam;
  struct Case {
    recomp::Routine test;
    u8 xl, yl;
    u32 at;  // the cell holding the code
    u8 code;
    bool blocked;
  };
  const Case cases[] = {
      // Up: the cell under the point and, unless xl is 0, its right neighbour.
      {L::test_step_y_minus, 4, 8, cell, 1, false},
      {L::test_step_y_minus, 4, 7, cell, 1, true},
      {L::test_step_y_minus, 4, 0, cell, 2, false},  // 0x40 in a first cell
      {L::test_step_y_minus, 4, 0, cell + 1, 2, true},
      {L::test_step_y_minus, 0, 0, cell + 1, 1, false},
      // Down: the cell below and below-right, for yl 1-7 only.
      {L::test_step_y_plus, 4, 0, cell + 128, 1, false},
      {L::test_step_y_plus, 4, 9, cell + 128, 1, false},
      {L::test_step_y_plus, 4, 3, cell + 128, 1, true},
      {L::test_step_y_plus, 4, 3, cell, 1, false},
      {L::test_step_y_plus, 4, 3, cell + 129, 2, true},
      {L::test_step_y_plus, 0, 3, cell + 129, 1, false},
      // Right: the cell to the right (unless yl has bit 3) and the one below
      // it unless yl is 0, for xl 1-7 only.
      {L::test_step_x_plus, 0, 4, cell + 1, 1, false},
      {L::test_step_x_plus, 8, 4, cell + 1, 1, false},
      {L::test_step_x_plus, 3, 4, cell + 1, 1, true},
      {L::test_step_x_plus, 3, 9, cell + 1, 1, false},
      {L::test_step_x_plus, 3, 9, cell + 129, 2, true},
      {L::test_step_x_plus, 3, 0, cell + 129, 1, false},
      // Left: the cell under the point and the one below, for xl 8-15 only.
      {L::test_step_x_minus, 7, 4, cell, 1, false},
      {L::test_step_x_minus, 8, 4, cell, 1, true},
      {L::test_step_x_minus, 8, 4, cell + 128, 2, true},
      {L::test_step_x_minus, 8, 8, cell, 1, false},
      {L::test_step_x_minus, 8, 0, cell + 128, 1, false},
  };
  for (const Case& k : cases) {
    StepTests<L> h;
    h.set_cells(k.at, k.code);
    const bool x_axis = k.test.address == L::test_step_x_plus.address || k.test.address == L::test_step_x_minus.address;
    h.run_test(k.test, k.xl, k.yl, x_axis ? 1 : 0, x_axis ? 0 : 1);
    EXPECT_EQ(h.t.c.cf, k.blocked) << std::hex << k.test.address << " " << int(k.xl) << "," << int(k.yl);
    if (k.blocked) {
      EXPECT_EQ(h.t.c.ecx & 0xFFFF, x_axis ? 0xAB01u : 0xAB02u);
      EXPECT_EQ(h.get(x_axis ? L::first_blocking_cell : L::second_blocking_cell), h.layer(k.at));
      EXPECT_EQ(h.t.c.edi, h.layer(k.at));
    } else {
      EXPECT_EQ(h.t.c.ecx & 0xFFFF, 0xAB00u);
    }
  }
}

TYPED_TEST(StepTests, BlockedStepsSnapTheObjectToTheGrid) {
  using L = TypeParam;
  struct Case {
    recomp::Routine test;
    u32 at;
    i8 dl, dh;
    u16 x, y;
  };
  const Case cases[] = {
      {L::test_step_y_minus, cell, 0, -1, 0x12f, 0x128},
      {L::test_step_y_plus, cell + 128, 0, 1, 0x12f, 0x120},
      {L::test_step_x_minus, cell, -1, 0, 0x120, 0x123},
      {L::test_step_x_plus, cell + 1, 1, 0, 0x130, 0x123},
  };
  for (const Case& k : cases) {
    StepTests<L> h;
    h.set_cells(k.at, 1);
    h.place(0x12f, 0x123);
    h.run_test(k.test, k.test.address == L::test_step_x_minus.address ? 8 : 3, 3, k.dl, k.dh);
    EXPECT_TRUE(h.t.c.cf);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), k.x);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), k.y);
  }
}

TYPED_TEST(StepTests, DiagonalStepsTestBothAxesAndKeepThePosition) {
  using L = TypeParam;
  struct Case {
    recomp::Routine test;
    std::vector<u32> blocking;  // cells holding code 1
    u8 cl;
  };
  const Case cases[] = {
      {L::test_step_diagonal_xp_yp, {cell + 1, cell + 128}, 3},
      {L::test_step_diagonal_xp_yp, {cell + 1}, 1},
      {L::test_step_diagonal_xm_ym, {cell}, 3},  // one cell stops both axes
      {L::test_step_diagonal_xp_ym, {}, 0},
      {L::test_step_diagonal_xm_yp, {cell + 129}, 2},
  };
  for (const Case& k : cases) {
    StepTests<L> h;
    h.set_cells(cell, 3);
    for (const u32 b : k.blocking) h.set_byte(h.layer(b), 0x81);
    h.place(0x12f, 0x123);
    const bool left = k.test.address == L::test_step_diagonal_xm_ym.address ||
                      k.test.address == L::test_step_diagonal_xm_yp.address;
    h.run_test(k.test, left ? 8 : 3, 3, left ? -1 : 1, 1);
    EXPECT_EQ(h.t.c.cf, k.cl != 0);
    EXPECT_EQ(h.t.c.ecx & 0xFF, u32{k.cl});
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), 0x12f);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), 0x123);
    EXPECT_EQ(h.get(L::first_blocking_cell) != 0, (k.cl & 1) != 0);
    EXPECT_EQ(h.get(L::second_blocking_cell) != 0, (k.cl & 2) != 0);
  }
}

}  // namespace
}  // namespace kolv
