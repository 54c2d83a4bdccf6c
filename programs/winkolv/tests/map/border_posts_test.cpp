#include "map/border_posts.h"

#include <map>
#include <utility>
#include <vector>

#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class BorderPosts : public MapHarness<L> {
 public:
  static constexpr u32 region(u32 index) { return L::region_table + index * 30; }
  static constexpr u32 post(u32 index) { return L::border_post_pool + index * BORDER_POST_SIZE; }
  static constexpr u32 pool_end = L::border_post_pool + 4096 * BORDER_POST_SIZE;
  static constexpr u32 driver_slots = 0x00F00000;

  BorderPosts() {
    for (u32 i = 0; i < 64; ++i) this->set_word(region(i), 0xFFFF);
    // Terrain 5 takes a static post, 6 an animated one, 7 none.
    this->set_byte(L::terrain_post_kind + 5, 1);
    this->set_byte(L::terrain_post_kind + 6, 2);
    this->stub(L::random_next, {.body = [this](CpuState& c) { recomp::set_ax(c, 0x1230 + draws++); },
                                .kept = kept_registers::all & ~kept_registers::eax});
  }
  void set_region(u32 i, u16 left, u16 top, u16 right, u16 bottom, u8 colour) {
    this->set_word(region(i), left);
    this->set_word(region(i) + 2, top);
    this->set_word(region(i) + 4, right);
    this->set_word(region(i) + 6, bottom);
    this->set_byte(region(i) + 8, static_cast<u8>(i));
    this->set_byte(L::side_colour_table + i, colour);
  }
  void fill(u8 code) {
    for (u32 row = 0; row < 128; ++row)
      for (u32 column = 0; column < 128; ++column) this->set_code(column, row, code);
  }
  // The posts of the pool by tile: colour and phase.
  std::map<std::pair<u32, u32>, std::pair<u8, u8>> posts() {
    std::map<std::pair<u32, u32>, std::pair<u8, u8>> out;
    for (u32 i = 0; i < 4096; ++i) {
      const u32 p = post(i);
      if (this->word(p) == 0xFFFF) continue;
      EXPECT_EQ(this->word(p) & 15, 6);
      EXPECT_EQ(this->word(p + 2) & 15, 6);
      EXPECT_TRUE(out.emplace(std::pair{this->word(p) >> 4, this->word(p + 2) >> 4},
                              std::pair{this->byte(p + 4), this->byte(p + 5)})
                      .second);
    }
    return out;
  }
  u32 records_used() { return (this->get(L::border_post_next) - L::border_post_pool) / BORDER_POST_SIZE; }

  // The two drawing slots as stubs that keep each drawing's slot, image,
  // position and the post-pass flag.
  struct Drawn {
    u32 slot;
    u16 image;
    i32 x, y;
    u8 flag;
  };
  std::vector<Drawn> drawn;
  void stub_drawing() {
    for (u32 slot : {0u, 16u}) {
      this->set_dword(L::render_driver_table + slot, driver_slots + slot);
      this->t.stub(driver_slots + slot, {.body =
                                             [this, slot](CpuState&) {
                                               const StubCall& in = this->t.calls().back();
                                               drawn.push_back({slot, static_cast<u16>(in.ecx),
                                                                static_cast<i32>(in.eax), static_cast<i32>(in.ebx),
                                                                this->get(L::post_draw_flag)});
                                             },
                                         .kept = kept_registers::none});
    }
  }
  u32 draws = 0;
};
TYPED_TEST_SUITE(BorderPosts, Releases);

TYPED_TEST(BorderPosts, ATerritoryWalksItsTopLeftRightAndBottomLinesWithOnePostPerTile) {
  using L = TypeParam;
  this->fill(5);
  this->set_byte(this->cell(14, 8), 0x85);  // bit 7 doesn't count
  this->set_region(2, 10, 5, 14, 8, 2);
  // Stale posts and bits of an earlier trace go.
  this->set_word(this->post(4095), 40);
  this->set_byte(L::border_cell_bitmap + 100 * 16 + 3, 0xFF);
  this->t.poison_registers();
  this->run(L::trace_region_borders);

  std::map<std::pair<u32, u32>, std::pair<u8, u8>> expected;
  for (u32 column = 10; column <= 13; ++column) expected[{column, 5}] = expected[{column, 8}] = {2, 0};
  for (u32 row = 5; row <= 7; ++row) expected[{10, row}] = expected[{14, row}] = {2, 0};
  EXPECT_EQ(this->posts(), expected);
  EXPECT_EQ(expected.size(), 13u);
  EXPECT_EQ(this->records_used(), 14u) << "the corner walked twice leaves an empty record";
  EXPECT_EQ(this->draws, 0u);
  EXPECT_EQ(this->byte(L::border_cell_bitmap + 100 * 16 + 3), 0);
  EXPECT_EQ(this->byte(L::border_cell_bitmap + 5 * 16 + 1), 0x7C);  // columns 10-14 of row 5
  EXPECT_EQ(this->byte(L::border_cell_bitmap + 8 * 16 + 1), 0x3C);
}

TYPED_TEST(BorderPosts, ColoursKeepTheirLowThreeBitsClampedToFour) {
  using L = TypeParam;
  using F = BorderPosts<L>;
  const std::pair<u8, u8> cases[] = {{0, 0}, {3, 3}, {4, 4}, {6, 4}, {9, 1}, {0xFE, 4}};
  for (const auto& [number, colour] : cases) {
    FreshMachine<F> f;
    f.fill(5);
    f.set_region(0, 20, 20, 21, 21, number);
    f.run(L::trace_region_borders);
    EXPECT_EQ(f.byte(F::post(0) + 4), colour) << number;
  }
}

TYPED_TEST(BorderPosts, TerrainKindsAndSharedEdgesDecidePostsRecordsAndRandomDraws) {
  using L = TypeParam;
  // Two territories side by side share column 30; the first has animated
  // cells on its top row, and a cell without a post kind on its left.
  this->set_region(0, 20, 10, 30, 12, 1);
  this->set_region(1, 30, 10, 34, 12, 3);
  for (u32 row = 10; row <= 12; ++row)
    for (u32 column = 20; column <= 34; ++column) this->set_code(column, row, 5);
  for (u32 column = 20; column <= 30; ++column) this->set_code(column, 10, 6);
  this->set_code(20, 11, 7);
  this->run(L::trace_region_borders);

  const auto posts = this->posts();
  // Top row of the first: 20-29 animated; the shared column from the first
  // territory's right line; the second's top row starts on the shared cell.
  for (u32 column = 20; column <= 30; ++column) {
    ASSERT_TRUE(posts.count({column, 10})) << column;
    EXPECT_EQ(posts.at({column, 10}).first, 1) << column;
    EXPECT_GE(posts.at({column, 10}).second, 1) << column;
    EXPECT_LE(posts.at({column, 10}).second, 16) << column;
  }
  EXPECT_EQ(posts.count({20, 11}), 0u);
  EXPECT_EQ(posts.at({30, 11}), (std::pair<u8, u8>{1, 0}));
  EXPECT_EQ(posts.at({34, 11}), (std::pair<u8, u8>{3, 0}));
  // The first post's phase comes from the first draw: (0x30 & 15) + 1.
  EXPECT_EQ(posts.at({20, 10}).second, 1);
  // Animated cells attempted: 20-29 on the top row, (20, 10) again on the
  // left line, (30, 10) on the right line, and again twice by the second
  // territory (its top row and left line): every attempt draws.
  EXPECT_EQ(this->draws, 14u);
  // First: top 10 + left 1 (the 7 costs none) + right 2 + bottom 10;
  // second: top 4 + left 2 + right 2 + bottom 4.
  EXPECT_EQ(this->records_used(), 35u);
  // Posts: 10 + 2 + 10 of the first, 3 + 2 + 4 of the second.
  EXPECT_EQ(posts.size(), 31u);
}

TYPED_TEST(BorderPosts, AUsedUpPoolTakesNoFurtherPostsOrDraws) {
  using L = TypeParam;
  this->fill(6);
  // A right edge left of the left one makes a row of 65535 cells: it runs
  // over the whole layer, and cells past its end are skipped.
  this->set_region(0, 0, 0, 0xFFFF, 3, 2);
  this->run(L::trace_region_borders);
  EXPECT_EQ(this->draws, 4096u);
  EXPECT_EQ(this->get(L::border_post_next), this->pool_end);
  EXPECT_EQ(this->posts().size(), 4096u);
}

TYPED_TEST(BorderPosts, AWalkKeepsItsRegistersAndStopsOnAnEmptyCount) {
  using L = TypeParam;
  this->fill(5);
  this->put(L::border_post_next, L::border_post_pool);
  for (const u32 count : {0u, 3u}) {
    this->t.poison_registers();
    this->t.c.edi = this->cell(4, 4) - MAP_LAYER_SIZE;
    this->t.c.ecx = count;
    this->t.c.edx = MAP_COLUMNS;
    this->t.c.eax = 0x12345601;
    this->t.c.ebx = 0x77;
    const CpuState before = this->t.c;
    this->run(L::walk_border_line);
    for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                   &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r) << count;
  }
  EXPECT_EQ(this->records_used(), 3u);
  EXPECT_EQ(this->byte(this->post(2) + 4), 1);
  EXPECT_EQ(this->word(this->post(2) + 2), 6 * 16 + 6);
}

TYPED_TEST(BorderPosts, PostsAreDrawnInsideTheViewAndTheAnimatedOnesBob) {
  using L = TypeParam;
  this->stub_drawing();
  this->set_dword(L::camera_x.address, 1000);
  this->set_dword(L::camera_y.address, 2000);
  this->set_dword(L::view_width.address, 272);
  this->set_dword(L::view_height.address, 184);
  struct Case {
    i32 sx, sy;
    u8 phase;
    bool drawn;
    i32 drawn_y;
    u8 next_phase;
  };
  const std::vector<Case> cases = {
      {-7, 0, 0, true, 0, 0},       {-8, 0, 0, false, 0, 0},    {272, 0, 0, true, 0, 0},
      {273, 0, 0, false, 0, 0},     {0, -7, 0, true, -7, 0},    {0, -8, 3, false, 0, 3},
      {0, 184, 7, true, 184, 8},    {0, 185, 7, false, 0, 7},   {5, 10, 15, true, 11, 1},
      {5, 10, 8, true, 11, 9},      {5, 10, 16, true, 10, 1},   {5, 10, 1, true, 10, 2},
  };
  for (u32 i = 0; i < 4096; ++i) this->set_word(this->post(i), 0xFFFF);
  for (u32 i = 0; i < cases.size(); ++i) {
    const u32 p = this->post(i * 300);
    this->set_word(p, static_cast<u16>(1000 + cases[i].sx));
    this->set_word(p + 2, static_cast<u16>(2000 + cases[i].sy));
    this->set_byte(p + 4, i % 5);
    this->set_byte(p + 5, cases[i].phase);
  }
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::draw_border_posts);

  u32 k = 0;
  for (u32 i = 0; i < cases.size(); ++i) {
    const Case& e = cases[i];
    EXPECT_EQ(this->byte(this->post(i * 300) + 5), e.next_phase) << i;
    if (!e.drawn) continue;
    ASSERT_LT(k, this->drawn.size());
    const auto& d = this->drawn[k++];
    EXPECT_EQ(d.slot, e.phase == 0 ? 16u : 0u) << i;
    EXPECT_EQ(d.image, (e.phase == 0 ? L::static_post_image : L::animated_post_image) + i % 5) << i;
    EXPECT_EQ(d.x, e.sx) << i;
    EXPECT_EQ(d.y, e.drawn_y) << i;
    EXPECT_EQ(d.flag, 1) << i;
  }
  EXPECT_EQ(k, this->drawn.size());
  EXPECT_EQ(this->get(L::post_draw_flag), 0);
  for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::edi})
    EXPECT_EQ(this->t.c.*r, before.*r);
  EXPECT_EQ(this->t.c.esi, 1000u);
  EXPECT_EQ(this->t.c.ebp, 272u);
}

}  // namespace
}  // namespace kolv::testing
