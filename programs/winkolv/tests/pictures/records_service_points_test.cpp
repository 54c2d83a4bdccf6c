// The rating's title copy and the level records table with the service
// points counted: one between the bytes of the title, one per row of the
// table.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../core_services/release_harness.h"
#include "../data_files/fake_files.h"
#include "layout/layout.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::wr8;
using testing::put_text;
using testing::ReleaseHarness;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

template <class L>
class RecordsServicePoints : public ReleaseHarness<L> {
 public:
  static constexpr u32 titles = 0x300000;
  static constexpr u32 line = 0x301000;

  RecordsServicePoints() {
    for (u32 r = 0; r <= 100; ++r) {
      char title[17];
      std::snprintf(title, sizeof title, "Title %03u.......", r);
      this->set_dword(L::rating_titles + 4 * r, titles + 16 * r);
      put_text(this->t.c, titles + 16 * r, title);
    }
  }
  std::size_t count(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
};
TYPED_TEST_SUITE(RecordsServicePoints, Releases);

// Sixteen bytes copied one at a time with the service point between them,
// whatever the rating comes to; a linked game copies nothing and passes
// none.
TYPED_TEST(RecordsServicePoints, TheRatingTitleIsCopiedWithTheServicePointBetweenBytes) {
  using L = TypeParam;
  using F = TestFixture;
  put_text(this->t.c, F::line, "Rating: ................");
  this->put(L::rating_line_text, F::line);
  this->put(L::rating_title_slot, F::line + 8);
  this->stub(L::measure_screen_text_large,
             {.body = [](CpuState& c) { recomp::set_ax(c, 100); }, .kept = kept::ebx | kept::edi | kept::ebp});
  this->stub(L::draw_screen_text_large, {.body = nullptr, .kept = kept::none});
  this->put(L::current_level_number, 2);
  this->set_dword(L::par_time_table + 4 * 2, 100);
  struct Case {
    u8 link;
    i32 before;
    u32 value;
  };
  const Case cases[] = {{0, 40, 70}, {0, 95, 70}, {0, 5, 150}, {0, 100, 0}, {1, 50, 70}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "link " << int{k.link} << " rating " << k.before << " value " << k.value);
    this->put(L::link_game_flag, k.link);
    this->put(L::rating_accumulator, k.before);
    this->t.c.eax = 100, this->t.c.ebx = k.value, this->t.c.ecx = 100;
    const std::size_t n = this->count(L::update_and_draw_rating);
    if (k.link) {
      EXPECT_EQ(n, 0u);
    } else {
      EXPECT_GE(n, 15u);
      EXPECT_LE(n, 16u);
    }
  }
}

// The DOS table passes the service point after each of its twenty rows, the
// last one included.
class RecordsServicePointsDos : public RecordsServicePoints<Dos> {};

TEST_F(RecordsServicePointsDos, TheTablePassesItAfterEveryRow) {
  using L = Dos;
  t.stub(L::write_decimal_digits.address, {.body = [](CpuState& c) {
                                             for (u32 i = recomp::cx(c); i-- > 0;) wr8(c, c.edi + i, '0');
                                           }});
  t.stub(L::draw_clipped_text_font_b.address, {.body = nullptr, .kept = kept::none});
  EXPECT_EQ(count(L::draw_level_records_table), 20u);
  EXPECT_EQ(calls_of(L::draw_clipped_text_font_b).size(), 80u);
}

// The Windows table stops at the end of its page before the service point:
// page 0 has 20 rows, page 20 has 15.
class RecordsServicePointsWin : public RecordsServicePoints<Win> {};

TEST_F(RecordsServicePointsWin, TheTablePassesItBetweenTheRowsOfItsPage) {
  using L = Win;
  t.stub(L::write_decimal_digits.address, {.body = [](CpuState& c) {
                                             for (u32 i = recomp::cx(c); i-- > 0;) wr8(c, c.edi + i, '0');
                                           }});
  t.stub(L::set_records_dialog_text.address, {.body = nullptr, .kept = kept::callee_saved});
  for (u32 r = 0; r < 35; ++r) wr8(t.c, L::records_row_level_map + r, static_cast<u8>(r + 1));
  struct Case {
    i32 start;
    std::size_t rows;
  };
  for (const Case& k : {Case{0, 20}, Case{20, 15}}) {
    SCOPED_TRACE(k.start);
    put(L::records_page_start, k.start);
    t.forget_calls();
    EXPECT_EQ(count(L::draw_level_records_table), k.rows - 1);
    EXPECT_EQ(calls_of(L::set_records_dialog_text).size(), 4 * k.rows);
  }
}

}  // namespace
}  // namespace kolv
