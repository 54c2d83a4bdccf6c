// The steps of a turned image: the work buffer of both image layouts, the
// affine row fill on the banked page (within a bank and across one), the
// column fill on the planar page, and both edge tracers, also with edges
// that reach far beyond the clip rectangle.
#include <climits>
#include <string>

#include "turned_images_fixture.h"

namespace kolv::testing {
namespace {

using turned_images::edge_entry;

class TurnedImageSteps : public ::testing::Test, public TurnedImageMachine {
 protected:
  u32 prepare(recomp::Routine r, u32 number) {
    t.poison_registers();
    const u32 ebp = t.c.ebp;
    t.c.eax = number;
    run(r);
    EXPECT_EQ(t.c.ebp, ebp);
    return t.c.eax;
  }
};

// Rows of the buffer after a preparation: two clear rows, the image rows
// framed by two clear bytes, max(w - h, 0) + 2 clear rows; the rest of each
// row and the rows below keep what they held.
TEST_F(TurnedImageSteps, PreparationFramesTheImageInClearBorders) {
  struct Case {
    u32 rows, groups;
    bool planar;
    u32 bottom_rows;
  };
  const Case cases[] = {{10, 2, false, 8}, {40, 2, false, 2}, {16, 2, false, 2}, {3, 7, true, 55}, {10, 2, true, 8}};
  for (const Case& k : cases) {
    const std::string where = "h " + std::to_string(k.rows) + " w " + std::to_string(8 * k.groups) +
                              (k.planar ? " planar" : " rows");
    fill_buffer(0x77);
    add_image(3, k.rows, k.groups, k.planar, turned_pattern, {1});
    const u32 w = 8 * k.groups;
    EXPECT_EQ(prepare(k.planar ? L::prepare_rotated_image_vga : L::prepare_rotated_image_svga, 3), k.rows << 16 | w)
        << where;
    const u32 written_rows = 2 + k.rows + k.bottom_rows;
    for (u32 r = 0; r < written_rows + 1; ++r)
      for (u32 col = 0; col < 256; ++col) {
        u32 expected = 0x77;
        if (r < written_rows && col < w + 4) {
          const bool pixel = r >= 2 && r < 2 + k.rows && col >= 2 && col < w + 2;
          expected = 0;
          if (pixel) {
            const u32 p = turned_pattern(r - 2, col - 2);
            expected = r - 2 == 1 ? p ^ 0x80 : p;
          }
        }
        ASSERT_EQ(buffer(r, col), expected) << where << " row " << r << " column " << col;
      }
  }
}

// In a planar image of w = 8, h = 2 each plane holds 4 bytes: row 0 is
// bytes 0 and 1 of the planes interleaved, row 1 bytes 2 and 3.
TEST_F(TurnedImageSteps, PlanarPreparationInterleavesThePlanes) {
  const u32 image = add_image(9, 2, 1, false, [](u32, u32) { return u8{0}; });
  const u32 pixels = (image + 2 + 2 + 3) & ~3u;
  for (u32 i = 0; i < 16; ++i) set_byte(pixels + i, 0x40 + i);
  ASSERT_EQ(prepare(L::prepare_rotated_image_vga, 9), 0x00020008u);
  const u32 row0[] = {0x40, 0x44, 0x48, 0x4C, 0x41, 0x45, 0x49, 0x4D};
  const u32 row1[] = {0x42, 0x46, 0x4A, 0x4E, 0x43, 0x47, 0x4B, 0x4F};
  for (u32 i = 0; i < 8; ++i) {
    EXPECT_EQ(buffer(2, 2 + i), row0[i]) << i;
    EXPECT_EQ(buffer(3, 2 + i), row1[i]) << i;
  }
}

// 64 rows, or a width byte of 8, is refused and writes nothing; a width
// byte of 0 writes clear rows four bytes long and no pixel, remapped or not.
TEST_F(TurnedImageSteps, PreparationRefusesLargeImagesAndSkipsPixelsOfEmptyRows) {
  struct Case {
    u32 rows, groups, result;
  };
  const Case cases[] = {{64, 1, 0}, {200, 1, 0}, {8, 8, 0}, {8, 9, 0}, {3, 0, 0x00030000}, {0, 0, 0}};
  for (bool planar : {false, true})
    for (const Case& k : cases) {
      fill_buffer(0x77);
      add_image(4, k.rows, k.groups, planar, turned_pattern, k.rows > 1 ? std::vector<u32>{1} : std::vector<u32>{});
      EXPECT_EQ(prepare(planar ? L::prepare_rotated_image_vga : L::prepare_rotated_image_svga, 4), k.result)
          << k.rows << " x " << k.groups;
      const bool refused = k.rows >= 64 || k.groups >= 8;
      const u32 cleared_rows = refused ? 0 : 2 + k.rows + 2;
      for (u32 r = 0; r < 64; ++r)
        for (u32 col = 0; col < 8; ++col)
          ASSERT_EQ(buffer(r, col), r < cleared_rows && col < 4 ? 0u : 0x77u)
              << k.rows << " x " << k.groups << " row " << r << " column " << col;
    }
}

// --- the row fill ----------------------------------------------------------

class TurnedImageRowFill : public TurnedImageSteps {
 protected:
  TurnedImageRowFill() {
    fill_buffer(0);
    for (u32 i = 0; i < 256; ++i) set_byte(L::rotated_image_buffer + 5 * 256 + i, i == 40 ? 0 : 1 + i % 250);
  }
  // Fills pixels first..last of the row whose byte 0 lies at window offset
  // `row_offset` of bank `start_bank`, from buffer row 5.
  void fill(u32 start_bank, u32 row_offset, u32 first, u32 last, u32 u_start, u32 u_step) {
    c_bank(start_bank);
    put(L::affine_screen_pointer, turned_window + row_offset);
    put(L::affine_u_start, u_start);
    put(L::affine_v_start, 5 * 256 + 130);
    put(L::affine_u_step, u_step);
    put(L::affine_v_step, 0);
    t.poison_registers();
    const u32 ebp = t.c.ebp;
    t.c.eax = first;
    t.c.ecx = last;
    bank_calls.clear();
    run(L::draw_affine_row);
    EXPECT_EQ(t.c.ebp, ebp);
    save_window();
  }
  void c_bank(u32 b) {
    save_window();
    bank = b;
    load_window();
    put(L::svga_current_bank, static_cast<u16>(b));
  }
  u8 at(u32 start_bank, u32 row_offset, u32 x) { return video[start_bank * turned_bank_bytes + row_offset + x]; }
};

// Steps of a whole pixel copy consecutive buffer bytes, half steps show each
// twice, clear bytes keep the screen; the pointer moves to the next row.
TEST_F(TurnedImageRowFill, StepsThroughTheBufferWithinOneBank) {
  struct Case {
    u32 u_step;
    u32 (*column)(u32 i);
  };
  const Case cases[] = {{0x100, [](u32 i) { return 30 + i; }}, {0x80, [](u32 i) { return 30 + i / 2; }}};
  for (const Case& k : cases) {
    std::fill(video.begin(), video.end(), turned_background);
    load_window();
    fill(2, 0x1000, 100, 119, 30 * 256 + 2, k.u_step);
    for (u32 x = 0; x < 640; ++x) {
      u32 expected = turned_background;
      if (x >= 100 && x <= 119) {
        const u32 column = k.column(x - 100);
        expected = column == 40 ? turned_background : 1 + column % 250;
      }
      ASSERT_EQ(at(2, 0x1000, x), expected) << x;
    }
    EXPECT_EQ(get(L::affine_screen_pointer), turned_window + 0x1000 + 640);
    EXPECT_TRUE(bank_calls.empty());
  }
}

// A row whose byte 0 lies at 0xFF00 goes on in the next bank from x = 256;
// one that ends exactly on the boundary switches after its last pixel; one
// that starts past the boundary switches before its first. The pointer
// ends at byte 0 of the next row in the bank that holds it.
TEST_F(TurnedImageRowFill, CrossesIntoTheNextBankWhereTheWindowWraps) {
  struct Case {
    u32 row_offset, first, last, pointer_after;
  };
  const Case cases[] = {
      {0xFF00, 200, 300, 0xA0180}, {0xFD80, 600, 639, 0xA0000}, {0xFF00, 300, 310, 0xA0180}, {0xFF00, 0, 639, 0xA0180}};
  for (const Case& k : cases) {
    std::fill(video.begin(), video.end(), turned_background);
    load_window();
    fill(3, k.row_offset, k.first, k.last, 0 * 256 + 130, 0x100);
    EXPECT_EQ(bank_calls, std::vector<u32>{4}) << k.first;
    EXPECT_EQ(get(L::svga_current_bank), 4u);
    EXPECT_EQ(get(L::affine_screen_pointer), k.pointer_after) << k.first;
    for (u32 x = 0; x < 640; ++x) {
      const u32 column = (x - k.first) & 0xFF;
      const u32 expected = x < k.first || x > k.last || column == 40 ? turned_background : 1 + column % 250;
      ASSERT_EQ(at(3, k.row_offset, x), expected) << k.first << " x " << x;
    }
  }
}

// --- the column fill -------------------------------------------------------

// The plane comes from the plane mask through the map mask; rows are 82
// bytes apart from the column's byte in row 0; clear samples keep the page.
TEST_F(TurnedImageSteps, ColumnFillWritesOnePlaneDownTheColumn) {
  unchain_vga();
  for (u32 i = 0; i < 2000; ++i)
    for (u32 p = 0; p < 4; ++p) set_plane_byte(0xA4000 + i, p, turned_background);
  fill_buffer(0);
  for (u32 r = 0; r < 64; ++r) set_byte(L::rotated_image_buffer + r * 256 + 7, r == 6 ? 0 : 0x30 + r);
  put(L::affine_plane_mask, 4);
  put(L::affine_screen_pointer, 0xA4005);
  put(L::affine_u_start, 7 * 256 + 2);
  put(L::affine_v_start, 2 * 256 + 2);
  put(L::affine_u_step, 0);
  put(L::affine_v_step, 0x100);
  t.poison_registers();
  const u32 ebp = t.c.ebp;
  t.c.eax = 3;
  t.c.ecx = 8;
  run(L::draw_affine_column);
  EXPECT_EQ(t.c.ebp, ebp);
  EXPECT_EQ(writes_to(0x3C4), std::vector<u32>{0x0402});
  EXPECT_EQ(get(L::affine_screen_pointer), 0xA4005u);
  for (u32 y = 0; y < 12; ++y)
    for (u32 p = 0; p < 4; ++p) {
      const u32 buffer_row = y - 3 + 2;
      const u32 expected = p == 2 && y >= 3 && y <= 8 && buffer_row != 6 ? 0x30 + buffer_row : turned_background;
      ASSERT_EQ(plane_byte(0xA4005 + 82 * y, p), expected) << "row " << y << " plane " << p;
    }
}

// --- the edge tracers ------------------------------------------------------

constexpr u32 untraced = 0xDEADBEEF;

// Both tracers over one table: the row tracer indexes rows and stores
// columns, clipped by the clip rectangle's top and bottom; the column
// tracer the other way round, clipped by its left and right.
class TurnedImageEdgeTracers : public TurnedImageSteps {
 protected:
  void clear_edges() {
    for (u32 i = 0; i < 520; ++i) set_dword(edge_entry(i, 0), untraced), set_dword(edge_entry(i, 1), untraced);
  }
  // Traces from (a0, b0) to (a1, b1), a the traced axis.
  void trace(bool by_rows, u32 side, i32 a0, i32 b0, i32 a1, i32 b1) {
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = side;
    if (by_rows) {
      t.c.edx = static_cast<u32>(b0), t.c.ebx = static_cast<u32>(a0), t.c.ecx = static_cast<u32>(b1);
      recomp::push32(t.c, static_cast<u32>(a1));
    } else {
      t.c.edx = static_cast<u32>(a0), t.c.ebx = static_cast<u32>(b0), t.c.ecx = static_cast<u32>(a1);
      recomp::push32(t.c, static_cast<u32>(b1));
    }
    run(by_rows ? L::trace_edge_by_rows : L::trace_edge_by_columns);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
  }
  // Clip limits lo..hi on the traced axis; the other axis wide open.
  void clip_axis(bool by_rows, i32 lo, i32 hi) {
    if (by_rows)
      set_clip(-1000, lo, 1000, hi);
    else
      set_clip(lo, -1000, hi, 1000);
  }
};

TEST_F(TurnedImageEdgeTracers, StoreEachIndexOfTheEdgeInsideTheClip) {
  struct Case {
    const char* what;
    u32 side;
    i32 a0, b0, a1, b1, lo, hi;
    // Expected value at index a, or untraced.
    std::function<u32(i32)> expected;
  };
  const Case cases[] = {
      {"one step a row, left side", 0, 0, 10, 10, 20, 0, 480,
       [](i32 a) { return a <= 10 ? static_cast<u32>(10 + a) : untraced; }},
      {"one step a row, right side", 1, 0, 10, 10, 20, 0, 480,
       [](i32 a) { return a <= 10 ? static_cast<u32>(9 + a) : untraced; }},
      {"falling edge", 0, 2, 40, 6, 20, 0, 480,
       [](i32 a) { return a >= 2 && a <= 6 ? static_cast<u32>(40 - 5 * (a - 2)) : untraced; }},
      {"clipped rows still step", 0, 0, 0, 10, 100, 5, 8,
       [](i32 a) { return a >= 5 && a < 8 ? static_cast<u32>(10 * a) : untraced; }},
      {"negative columns", 0, 0, -20, 4, -4, 0, 480,
       [](i32 a) { return a <= 4 ? static_cast<u32>(-20 + 4 * a) : untraced; }},
      {"level edge", 0, 7, 10, 7, 90, 0, 480, [](i32) { return untraced; }},
      {"starts at the clip's end", 0, 8, 10, 20, 90, 0, 8, [](i32) { return untraced; }},
      {"ends before the clip", 0, 0, 10, 4, 90, 5, 50, [](i32) { return untraced; }},
      {"given backwards", 0, 9, 10, 2, 90, 0, 480, [](i32) { return untraced; }},
      {"backwards across the whole range", 0, INT_MAX, 10, INT_MIN, 90, 0, 480, [](i32) { return untraced; }},
      {"end far below", 0, 0, 0, INT_MAX, 0, 0, 480,
       [](i32 a) { return a < 480 ? 0u : untraced; }},
      {"start far above", 1, INT_MIN + 1, 0, 100, 0, 0, 480,
       [](i32 a) { return a <= 100 ? 0xFFFFFFFFu : untraced; }},
  };
  for (bool by_rows : {true, false})
    for (const Case& k : cases) {
      clear_edges();
      clip_axis(by_rows, k.lo, k.hi);
      trace(by_rows, k.side, k.a0, k.b0, k.a1, k.b1);
      for (i32 a = 0; a < 520; ++a) {
        ASSERT_EQ(dword(edge_entry(static_cast<u32>(a), k.side)), k.expected(a))
            << k.what << (by_rows ? " by rows" : " by columns") << " at " << a;
        ASSERT_EQ(dword(edge_entry(static_cast<u32>(a), 1 - k.side)), untraced) << k.what;
      }
    }
}

}  // namespace
}  // namespace kolv::testing
