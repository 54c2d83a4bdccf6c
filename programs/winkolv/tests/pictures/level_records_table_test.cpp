// The table of the level records: which level each row shows, where each
// text goes, and the digits written into the game's text buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../data_files/fake_files.h"
#include "../data_files/release_table.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::guest_text;
using testing::InstalledRelease;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// One text as the screen or the dialog got it.
struct Placed {
  i32 x, y;
  std::string text;
  u32 row;  // DOS: the row index saved on the stack around the call
  // Compares the row too, so one `==` on two lists checks order, position, text and the saved row.
  bool operator==(const Placed&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placed& p) {
  return out << "(" << p.x << ", " << p.y << ") \"" << p.text << "\" row " << p.row;
}

// The routine runs over seeded columns while stubs at the text output note each text in `placed`.
// `row` builds the expected texts from the same columns with its own digit arithmetic, and a test
// compares the two lists, so the columns must still hold their values when `row` is called.
template <class L>
class LevelRecordsTable : public ::testing::Test {
 protected:
  static constexpr u32 titles = 0x300000;

  LevelRecordsTable() : installed(t, L::is_dos) {
    // The digit writer as its contract says: CX digits, the last at the
    // highest address, the value modulo 10^CX, every register kept.
    t.stub(L::write_decimal_digits.address, {.body = [](CpuState& c) {
                                               u32 value = c.edx;
                                               // The digits fill from the end: 1234567 with CX 5
                                               // writes 7, 6, 5, 4, 3 backwards and leaves 34567.
                                               for (u32 i = recomp::cx(c); i-- > 0;) {
                                                 wr8(c, c.edi + i, static_cast<u8>('0' + value % 10));
                                                 value /= 10;
                                               }
                                             }});
    if constexpr (L::is_dos) {
      t.stub(L::draw_clipped_text_font_b.address, {.body =
                                                       [this](CpuState& c) {
                                                         // The record of the running call is the last one.
                                                         // The text is copied out at once, because the digit
                                                         // buffers are used again for the next row. On DOS
                                                         // the first stack argument is the caller's saved row
                                                         // index.
                                                         const recomp::testing::StubCall& call = t.calls().back();
                                                         placed.push_back({static_cast<i32>(call.eax),
                                                                           static_cast<i32>(call.ebx),
                                                                           guest_text(c, call.esi), call.arguments[0]});
                                                       },
                                                   .kept = kept::none});
    } else {
      t.stub(L::set_records_dialog_text.address, {.body =
                                                      [this](CpuState& c) {
                                                        const recomp::testing::StubCall& call = t.calls().back();
                                                        // Windows passes x, y and the text on the stack and
                                                        // no row index, so 0 stands in for it.
                                                        placed.push_back({static_cast<i32>(call.arguments[0]),
                                                                          static_cast<i32>(call.arguments[1]),
                                                                          guest_text(c, call.arguments[2]), 0});
                                                      },
                                                  .kept = kept::callee_saved});
    }
    // Ratings run from 0 to 100, which makes 101 titles. They lie 16 bytes apart, enough for the 9
    // bytes of "Rank 100" with its end, and are reached through 4-byte pointers.
    for (u32 r = 0; r <= 100; ++r) {
      char title[17];
      std::snprintf(title, sizeof title, "Rank %03u", r);
      wr32(t.c, L::rating_titles + 4 * r, titles + 16 * r);
      put_text(t.c, titles + 16 * r, title);
    }
    // The bytes of the game data after the digits.
    wr8(t.c, L::records_row_number_text + 2, 0);
    wr8(t.c, L::records_score_text + 5, 0);
    // The time has two digits on each side of this colon, which is data and not written by the
    // digit writer; without the seed the time would read wrongly.
    wr8(t.c, L::records_time_text + 2, ':');
    wr8(t.c, L::records_time_text + 5, 0);
  }

  void level(u32 l, u32 score, u16 minutes, u16 seconds, u32 rating) {
    wr32(t.c, L::level_score_column + 4 * l, score);
    // Minutes and seconds share one 4-byte entry as two 16-bit words, minutes first.
    wr16(t.c, L::level_time_column + 4 * l, minutes);
    wr16(t.c, L::level_time_column + 4 * l + 2, seconds);
    wr32(t.c, L::level_rating_column + 4 * l, rating);
  }
  static std::string title(u32 rating) {
    char text[17];
    std::snprintf(text, sizeof text, "Rank %03u", rating);
    return text;
  }
  static std::string digits(u32 value, u32 n) {
    std::string out(n, '0');
    // Like the digit writer, this drops the digits above the n lowest, so 123 in two digits is 23.
    for (u32 i = n; i-- > 0; value /= 10) out[i] = static_cast<char>('0' + value % 10);
    return out;
  }
  // The four texts of a row of `level` at line `line` of its column.
  std::vector<Placed> row(u32 number, u32 level, u32 line, bool right, u32 index) {
    const i32 dx = right ? 140 : 0, y = static_cast<i32>(68 + 10 * line);
    const u32 score = recomp::rd32(t.c, L::level_score_column + 4 * level);
    const u32 minutes = recomp::rd16(t.c, L::level_time_column + 4 * level);
    const u32 seconds = recomp::rd16(t.c, L::level_time_column + 4 * level + 2);
    const u32 rating = recomp::rd32(t.c, L::level_rating_column + 4 * level);
    const u32 saved = L::is_dos ? index : 0;
    return {{34 + dx, y, digits(number, 2), saved},
            {56 + dx, y, title(rating), saved},
            {101 + dx, y, digits(score, 5), saved},
            {130 + dx, y, digits(minutes, 2) + ":" + digits(seconds, 2), saved}};
  }
  void run_table() {
    placed.clear();
    // A failed ASSERT leaves this helper alone, not the calling test, which then goes on to its
    // own checks.
    ASSERT_TRUE(t.run(L::draw_level_records_table.address));
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    EXPECT_EQ(get(t.c, L::view_width), 320);
  }

  // Declared before `installed`, whose constructor takes it: members are built in this order.
  GuestHarness t;
  InstalledRelease installed;
  std::vector<Placed> placed;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LevelRecordsTable, Releases);

// The first page: rows 0-9 on the left, 10-19 on the right, both from y 68.
TYPED_TEST(LevelRecordsTable, TwentyRowsInTwoColumnsOfTen) {
  using L = TypeParam;
  auto& t = this->t;
  if constexpr (!L::is_dos) {
    put(t.c, L::records_page_start, 0);
    // The map is reversed, so row 0 shows level 34, and a routine that ignores the map fails.
    for (u32 r = 0; r < 35; ++r) wr8(t.c, L::records_row_level_map + r, static_cast<u8>(34 - r));
  }
  // Stops at the column's length if that is below 36, so no write goes past it. Seconds stay in
  // range: level 35 gets 24.
  for (u32 l = 0; l < std::min(36u, L::level_records_per_column); ++l)
    this->level(l, 1000 * l + 7, static_cast<u16>(l), static_cast<u16>(59 - l), l * 3 % 101);
  // Scores and minutes keep only their last digits.
  this->level(L::is_dos ? 5 : 29, 1234567, 123, 7, 100);
  t.poison_registers();
  const CpuState before = t.c;
  this->run_table();
  std::vector<Placed> expected;
  for (u32 r = 0; r < 20; ++r) {
    // DOS needs no map here: row r shows level r + 1.
    const u32 level = L::is_dos ? r + 1 : 34 - r;
    const std::vector<Placed> row = this->row(r + 1, level, r % 10, r >= 10, r);
    expected.insert(expected.end(), row.begin(), row.end());
  }
  EXPECT_EQ(this->placed, expected);
  // Each row has four texts with the score third. Level 5 is DOS row 4, so its score is text 4 * 4
  // + 2, or 18; level 29 is Windows row 5, which gives 22.
  EXPECT_EQ(this->placed[L::is_dos ? 18 : 22].text, "34567");
  EXPECT_EQ(this->placed[L::is_dos ? 19 : 23].text, "23:07");
  if constexpr (!L::is_dos) {
    // The Windows table keeps every register.
    EXPECT_EQ(t.c.eax, before.eax);
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.ecx, before.ecx);
    EXPECT_EQ(t.c.edx, before.edx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
  }
}

TYPED_TEST(LevelRecordsTable, AFreshBlockShowsZerosAndTheTitleOfRatingOne) {
  using L = TypeParam;
  auto& t = this->t;
  if constexpr (!L::is_dos) {
    for (u32 r = 0; r < 35; ++r) wr8(t.c, L::records_row_level_map + r, static_cast<u8>(r + 1));
  }
  ASSERT_TRUE(t.run(L::clear_level_records.address));
  this->run_table();
  ASSERT_EQ(this->placed.size(), 80u);
  for (u32 r = 0; r < 20; ++r) {
    // Zero scores and times still go with rating 1, not rating 0.
    EXPECT_EQ(this->placed[4 * r + 1].text, "Rank 001");
    EXPECT_EQ(this->placed[4 * r + 2].text, "00000");
    EXPECT_EQ(this->placed[4 * r + 3].text, "00:00");
  }
}

// The second page: rows 20-27 on the left, 28-34 on the right, numbered
// 21-35; the dialog sets no other start, and one outside the rows shows
// nothing.
class LevelRecordsTableWin : public LevelRecordsTable<Win> {};

TEST_F(LevelRecordsTableWin, TheSecondPageShowsFifteenRows) {
  using L = Win;
  auto& f = *this;
  // The rows map to even levels, 0 to 68, so taking the row number for the level shows.
  for (u32 r = 0; r < 35; ++r) wr8(f.t.c, L::records_row_level_map + r, static_cast<u8>(r * 2));
  for (u32 l = 0; l < 70; ++l) f.level(l, 31 * l, static_cast<u16>(l % 60), static_cast<u16>(l % 7), l % 101);
  put(f.t.c, L::records_page_start, 20);
  f.run_table();
  std::vector<Placed> expected;
  for (u32 r = 20; r < 35; ++r) {
    // The left column takes eight rows here, not ten, so row 28 starts the right column at the top
    // again.
    const bool right = r >= 28;
    const std::vector<Placed> row = f.row(r + 1, 2 * r, right ? r - 28 : r - 20, right, r);
    expected.insert(expected.end(), row.begin(), row.end());
  }
  EXPECT_EQ(f.placed, expected);

  // 35 is the first start past the last row; 200 and -1 check that neither a large nor a negative
  // start is taken for a row.
  for (const i32 start : {35, 200, -1}) {
    put(f.t.c, L::records_page_start, start);
    f.t.poison_registers();
    const CpuState before = f.t.c;
    f.run_table();
    EXPECT_TRUE(f.placed.empty()) << start;
    EXPECT_EQ(f.t.c.eax, before.eax);
    EXPECT_EQ(f.t.c.edi, before.edi);
  }
}

}  // namespace
}  // namespace kolv
