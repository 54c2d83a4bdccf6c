// The planar page's image drawing over the machine's VGA: images in plane
// order reach the planes the map mask selects, clipped in whole 8-pixel
// groups, by row code or by the fast entries' fixed widths.
#include <functional>
#include <string>
#include <vector>

#include "../display_driver/driver_fixture.h"
#include "dos_video/planar_images.h"

namespace kolv::testing {
namespace {

constexpr u8 planar_background = 0x11;
constexpr u32 planar_image_base = 0x300000;

// A colour of the pattern that no remap, background or silhouette gives.
u8 planar_pattern(u32 row, u32 column) { return static_cast<u8>(0x20 + (row * 7 + column * 3) % 0x50); }

// Fixture that builds images in memory, calls a drawing routine and reads the result back from the
// four VGA planes. The page starts filled with planar_background, so a pixel that still holds 0x11
// counts as untouched.
class PlanarImageDrawing : public ::testing::Test, public PlanarPageMachine {
 protected:
  using L = Dos;
  // Where the next add_image call puts its image. It moves up after each one, so images added in
  // the same test do not overlap.
  u32 next_image = planar_image_base;

  PlanarImageDrawing() : PlanarPageMachine(planar_background) {
    set_view(0, 0, 320, 200);
    put(L::drawing_x_shift, 0);
    // The remap flips the top bit, so a stored 5 comes out as 0x85. That keeps remapped pixels
    // apart from copied ones.
    for (u32 b = 0; b < 256; ++b) set_byte(L::colour_remap_table + b, b ^ 0x80);
    const u32 methods[] = {L::planar_row_copy.address, L::planar_row_transparent.address,
                           L::planar_row_remap.address, L::planar_row_transparent_remap.address};
    // Row codes are even: 0, 2, 4 and 6 pick entries 0 to 3, which are copy, transparent, remap
    // and transparent remap.
    for (u32 k = 0; k < 4; ++k) set_dword(L::PlanarRowMethodTable + 4 * k, methods[k]);
    // The stub loads nothing, so the image pointer stays exactly as the test set it, even when it
    // marks an image as missing.
    stub(L::ensure_image_resident, {.body = {}, .kept = kept_registers::callee_saved});
    stub(L::report_drawing_fault, {.body = {}, .kept = kept_registers::none});
  }
  // The last two arguments are exclusive edges, not sizes, although they land in view_width and
  // view_height. With bottom at 100, an image at y = 96 shows four rows.
  void set_view(i32 left, i32 top, i32 right, i32 bottom) {
    set_dword(L::view_clip_left.address, static_cast<u32>(left));
    set_dword(L::clip_top.address, static_cast<u32>(top));
    set_dword(L::view_width.address, static_cast<u32>(right));
    set_dword(L::view_height.address, static_cast<u32>(bottom));
  }
  // An image of `rows` rows and 8 x `groups` columns in plane order, with
  // the given row codes (all 0 when none are given).
  u32 add_image(u32 number, u32 rows, u32 groups, const std::function<u8(u32, u32)>& pixel = planar_pattern,
                const std::vector<u8>& codes = {}) {
    const u32 image = next_image;
    set_byte(image, rows);
    set_byte(image + 1, groups);
    for (u32 r = 0; r < rows; ++r) set_byte(image + 2 + r, r < codes.size() ? codes[r] : 0);
    // The pixels start at the first multiple of 4 after the two size bytes and the row codes. Two
    // rows at 0x300000 end their header at 0x300004, which is already aligned; three rows end at
    // 0x300005 and move on to 0x300008.
    const u32 block = (image + rows + 5) & ~3u;
    const u32 row_bytes = 2 * groups;
    // Plane order: each plane holds all its rows before the next plane begins, and byte j of a row
    // in block p is image column p + 4j.
    for (u32 p = 0; p < 4; ++p)
      for (u32 r = 0; r < rows; ++r)
        for (u32 j = 0; j < row_bytes; ++j)
          set_byte(block + (p * rows + r) * row_bytes + j, pixel(r, p + 4 * j));
    // Rounds up to a 256-byte boundary strictly above the image's end. An image ending at 0x300014
    // puts the next at 0x300100.
    next_image = (block + 4 * rows * row_bytes + 0x100) & ~0xFFu;
    set_dword(L::image_pointer_table + 4 * number, image);
    return image;
  }
  // Clears the logged calls and port writes first, so the checks after it see this drawing alone.
  // The registers are poisoned before the arguments go in: x in EAX, y in EBX and the image number
  // in ECX.
  void draw(recomp::Routine r, i32 x, i32 y, u32 number) {
    t.forget_calls();
    t.forget_ports();
    t.poison_registers();
    t.c.eax = static_cast<u32>(x);
    t.c.ebx = static_cast<u32>(y);
    t.c.ecx = number;
    run(r);
  }
  // Screen pixel (x, y) of the page; x may lie left of column 0.
  u8 screen(i32 x, i32 y) {
    // Rounds down for negative x as well, since plain division would round towards zero. For x =
    // -7 this gives byte -2 and plane 1; the negative byte then wraps in the unsigned sum below
    // and lands before the row's start.
    const i32 byte = x >= 0 ? x / 4 : -((-x + 3) / 4);
    const u32 plane = static_cast<u32>(x - 4 * byte);
    return plane_byte(page + static_cast<u32>(y) * planar_row_bytes + static_cast<u32>(byte), plane);
  }
  // The bytes of the page (and one row either side) that were written.
  u32 changed() {
    // Counts plane bytes that differ from the background, so a write of 0x11 itself goes unseen.
    // The scan begins one row above the page to catch strays on either side.
    u32 n = 0;
    for (u32 i = 0; i < planar_page_bytes + 2 * planar_row_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) n += plane_byte(page - planar_row_bytes + i, p) != planar_background;
    return n;
  }
  // Image columns [c0, c1) of rows [r0, r1) drawn with their top-left at
  // screen (x, y) as `expected` says, and nothing else on the page.
  void expect_drawn(i32 x, i32 y, u32 r0, u32 r1, u32 c0, u32 c1,
                    const std::function<u8(u32, u32)>& expected = planar_pattern) {
    u32 n = 0;
    for (u32 r = r0; r < r1; ++r)
      for (u32 col = c0; col < c1; ++col) {
        const u8 want = expected(r, col);
        // Pixels expected to stay background are left out, because changed() cannot see them
        // either. The two totals agree only if nothing outside the rectangle changed.
        n += want != planar_background;
        ASSERT_EQ(screen(x + static_cast<i32>(col), y + static_cast<i32>(r)), want) << "row " << r << " column " << col;
      }
    EXPECT_EQ(changed(), n);
  }
  // The words written to the sequencer port in order, with register index 2 in the low byte and
  // the plane mask in the high byte: 0x0102 selects plane 0 and 0x0802 plane 3.
  std::vector<u32> map_masks() const { return writes_to(0x3C4); }
};

// At x = 5 the first column falls on plane 5 % 4 = 1. Image columns 3 and 7 then reach x = 8 and x
// = 12, back on plane 0 in the following byte.
TEST_F(PlanarImageDrawing, EachPlaneBlockGoesToItsScreenPlane) {
  add_image(3, 2, 1);
  draw(L::draw_planar_image, 5, 10, 3);
  expect_drawn(5, 10, 0, 2, 0, 8);
  // Block 0 to plane 1; block 3 to plane 0 one byte further right.
  EXPECT_EQ(map_masks(), (std::vector<u32>{0x0202, 0x0402, 0x0802, 0x0102}));
  EXPECT_EQ(slot_calls(32).size(), 1u);
  EXPECT_EQ(slot_calls(32)[0].eax & 0xFFFF, 5u);
  ASSERT_EQ(calls_of(L::ensure_image_resident).size(), 1u);
  EXPECT_EQ(calls_of(L::ensure_image_resident)[0].ecx & 0xFFFF, 3u);

  // Repainting the page makes changed() count the next drawing alone; pixels left from the
  // previous one would break the total in expect_drawn.
  for (u32 p = 0; p < 4; ++p)
    for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
  draw(L::draw_planar_image, 4, 10, 3);
  expect_drawn(4, 10, 0, 2, 0, 8);
  // x = 4 is a multiple of four, so the blocks go to planes 0 to 3 in order without wrapping.
  EXPECT_EQ(map_masks(), (std::vector<u32>{0x0102, 0x0202, 0x0402, 0x0802}));
  // The view's phase moves every image.
  for (u32 p = 0; p < 4; ++p)
    for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
  // The phase is added to x before the plane is chosen: 2 + 3 = 5 gives the same pixels as the
  // first drawing, and draw_x keeps the sum.
  put(L::drawing_x_shift, 3);
  draw(L::draw_planar_image, 2, 10, 3);
  expect_drawn(5, 10, 0, 2, 0, 8);
  EXPECT_EQ(get(L::draw_x), 5);
}

// Image 7209 is the last number accepted and 7210 the first refused. The general drawing fills in
// its record before it tests the number, so a refused call shows up there too.
TEST_F(PlanarImageDrawing, RecordsEveryCallAndRefusesImageNumbersPastTheSet) {
  set_view(-3, 4, 300, 190);
  add_image(7209, 2, 1);
  // Only the low 16 bits of x count: 0x12340008 draws at column 8.
  draw(L::draw_planar_image, 0x12340008, 20, 7209);
  expect_drawn(8, 20, 0, 2, 0, 8);
  // Seven words: x, y, image number, then the view's right, bottom, left and top edges. The left
  // edge of -3 is stored as 0xFFFD.
  const u16 record[] = {8, 20, 7209, 300, 190, 0xFFFD, 4};
  for (u32 i = 0; i < 7; ++i) EXPECT_EQ(word(L::LastImageDrawRecord + 2 * i), record[i]) << i;
  EXPECT_TRUE(calls_of(L::report_drawing_fault).empty());

  add_image(7210, 2, 1);
  // The first image is still on the page, so the refused drawings are compared with this count and
  // not with zero.
  const u32 before = changed();
  draw(L::draw_planar_image, 40, 20, 7210);
  EXPECT_EQ(word(L::LastImageDrawRecord + 4), 7210);
  EXPECT_EQ(calls_of(L::report_drawing_fault).size(), 1u);
  EXPECT_TRUE(calls_of(L::ensure_image_resident).empty());
  EXPECT_EQ(changed(), before);
  // The fast entries and the silhouette return without a report, the
  // silhouette request kept.
  put(L::silhouette_flag, 1);
  for (const recomp::Routine r : {L::draw_planar_image_16, L::draw_planar_image_silhouette}) {
    draw(r, 40, 20, 7210);
    // No call at all is logged: these entries leave before they reach the fault report, the
    // residency call or a driver slot.
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(get(L::silhouette_flag), 1);
  }
  EXPECT_EQ(changed(), before);
}

TEST_F(PlanarImageDrawing, ClipsRowsAtTheTopAndTheBottom) {
  set_view(0, 20, 320, 100);
  // Rows 0-2 carry a code that names no method: they must not be read.
  add_image(1, 10, 2, planar_pattern, {0x41, 0x41, 0x41});
  draw(L::draw_planar_image, 40, 17, 1);
  expect_drawn(40, 17, 3, 10, 0, 16);
  // plane_skip is the number of stored bytes passed over in each plane: three hidden rows of 2
  // groups x 2 bytes, which is 12. The bottom cut further down hides six rows and gives 24.
  EXPECT_EQ(get(L::plane_skip), 3u * 4);
  for (u32 p = 0; p < 4; ++p)
    for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
  add_image(2, 10, 2);
  draw(L::draw_planar_image, 40, 96, 2);
  expect_drawn(40, 96, 0, 4, 0, 16);
  EXPECT_EQ(get(L::plane_skip), 6u * 4);
  // Nothing left between the edges.
  for (const i32 y : {100, 140, 10, 5}) {
    SCOPED_TRACE(y);
    for (u32 p = 0; p < 4; ++p)
      for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
    draw(L::draw_planar_image, 40, y, 2);
    EXPECT_EQ(changed(), 0u);
  }
}

TEST_F(PlanarImageDrawing, CutsWholeGroupsAtTheSides) {
  set_view(0, 0, 160, 200);
  struct Case {
    const char* what;
    i32 x;
    u32 c0, c1;  // image columns drawn
    u32 row_skip;
  };
  // Only full groups of 8 beyond an edge are cut. At x = 148 the 32 columns end at 180, 20 past
  // the edge, so 20 / 8 = 2 groups go and 4 columns still overhang. At x = -12 one group goes and
  // drawing starts at -4. row_skip is two bytes for each group cut.
  const Case cases[] = {
      {"right, on a group", 144, 0, 16, 4},
      {"right, inside a group: 4 columns past the edge", 148, 0, 16, 4},
      {"left: 4 columns before the row", -12, 8, 32, 2},
      {"left inside the first group: nothing cut", -7, 0, 32, 0},
  };
  add_image(5, 3, 4);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 p = 0; p < 4; ++p)
      for (u32 i = 0; i < planar_page_bytes + planar_row_bytes; ++i)
        set_plane_byte(page - planar_row_bytes + i, p, planar_background);
    draw(L::draw_planar_image, k.x, 30, 5);
    expect_drawn(k.x, 30, 0, 3, k.c0, k.c1);
    EXPECT_EQ(get(L::row_skip), k.row_skip);
  }
}

// Some of these images would still overlap the view, and the general routine draws none of them.
// The 31 groups at x = -200 reach column 47, and the 52 groups at x = 16 run 272 columns past the
// edge at 160.
TEST_F(PlanarImageDrawing, OverhangsItDoesNotDraw) {
  set_view(0, 0, 160, 200);
  struct Case {
    const char* what;
    recomp::Routine routine;
    u32 groups, rows;
    i32 x;
  };
  const Case cases[] = {
      {"wholly right", L::draw_planar_image, 2, 3, 160},
      {"x = -200", L::draw_planar_image, 31, 3, -200},
      {"128 groups", L::draw_planar_image, 128, 3, 0},
      {"no rows", L::draw_planar_image, 2, 0, 8},
      {"right overhang of 256 columns", L::draw_planar_image, 52, 2, 16},
      {"both edges, more than a group left of 0", L::draw_planar_image, 30, 2, -12},
      {"a silhouette far left", L::draw_planar_image_silhouette, 127, 2, -2048},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Every case uses image number 6 again; add_image points the table entry at the newest image.
    add_image(6, k.rows, k.groups);
    draw(k.routine, k.x, 30, 6);
    EXPECT_EQ(changed(), 0u);
  }
}

TEST_F(PlanarImageDrawing, AnImageOverBothEdgesIsCutOnTheRightOnly) {
  set_view(0, 0, 40, 200);
  add_image(6, 2, 8);
  draw(L::draw_planar_image, -4, 30, 6);
  // 56 - 40 = 16 columns cut on the right; none on the left.
  expect_drawn(-4, 30, 0, 2, 0, 48);
  // Two groups cut at two bytes a group. The 48 columns left run from -4 to 43, so the last four
  // still pass the edge at 40.
  EXPECT_EQ(get(L::row_skip), 4u);
}

// The general drawing refuses an image of this width at this x, while the silhouette entry cuts it
// and draws the rest. The pattern holds no zeros, so each visible pixel turns to 255.
TEST_F(PlanarImageDrawing, TheSilhouetteCutsFarLeftImages) {
  add_image(9, 2, 31);
  const auto white = [](u32, u32) -> u8 { return 255; };
  draw(L::draw_planar_image_silhouette, -200, 30, 9);
  // 25 groups cut: image columns 200 to 247 at 0 to 47.
  expect_drawn(-200, 30, 0, 2, 200, 248, white);
}

TEST_F(PlanarImageDrawing, RowCodesChooseTheMethod) {
  // Rows of stored 0 and 5 by turns, coded 0, 2, 4, 6.
  const auto stored = [](u32, u32 column) -> u8 { return column % 2 == 0 ? 0 : 5; };
  const std::vector<u8> codes = {0, 2, 4, 6};
  struct Case {
    u8 remap_disabled;
    u8 zero[4], five[4];  // by row code: what 0 and 5 become (0x11 = left alone)
  };
  // With remapping on, code 4 turns 0 into 0x80 and 5 into 0x85, while code 6 leaves the zeros
  // undrawn. With it disabled, codes 4 and 6 act like 0 and 2.
  const Case cases[] = {{0, {0, 0x11, 0x80, 0x11}, {5, 5, 0x85, 0x85}},
                        {1, {0, 0x11, 0, 0x11}, {5, 5, 5, 5}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.remap_disabled));
    for (u32 p = 0; p < 4; ++p)
      for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
    put(L::remap_disabled, k.remap_disabled);
    add_image(4, 4, 1, stored, codes);
    draw(L::draw_planar_image, 16, 50, 4);
    expect_drawn(16, 50, 0, 4, 0, 8, [&k](u32 r, u32 column) { return column % 2 == 0 ? k.zero[r] : k.five[r]; });
  }
  // The table as the display driver rewrites it: every code copies.
  put(L::remap_disabled, 0);
  // The image and its codes are unchanged, so a plain copy of all four rows shows that the method
  // is looked up in the table at drawing time.
  for (u32 m = 0; m < 4; ++m) set_dword(L::PlanarRowMethodTable + 4 * m, L::planar_row_copy.address);
  for (u32 p = 0; p < 4; ++p)
    for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
  draw(L::draw_planar_image, 16, 50, 4);
  expect_drawn(16, 50, 0, 4, 0, 8, stored);
}

// A pointer of 0xFFFFFFFF marks an image that is not in memory. The drawing asks for it once,
// finds the pointer unchanged and gives up, yet a pending silhouette request is still used up.
TEST_F(PlanarImageDrawing, AnImageNeverLoadedDrawsNothing) {
  set_dword(L::image_pointer_table + 4 * 12, 0xFFFFFFFFu);
  draw(L::draw_planar_image, 16, 50, 12);
  EXPECT_EQ(calls_of(L::ensure_image_resident).size(), 1u);
  EXPECT_EQ(changed(), 0u);
  put(L::silhouette_flag, 1);
  draw(L::draw_planar_image, 16, 50, 12);
  EXPECT_EQ(changed(), 0u);
  EXPECT_EQ(get(L::silhouette_flag), 0);
}

TEST_F(PlanarImageDrawing, TheFastEntriesDrawTheirWidths) {
  // Stored 0 and 7 by turns.
  const auto stored = [](u32, u32 column) -> u8 { return column % 2 == 0 ? 0 : 7; };
  struct Case {
    const char* what;
    recomp::Routine routine;
    u32 groups, columns;
    u8 zero, seven;       // what stored 0 and 7 become
    bool second_half;     // image columns 4-7 drawn
  };
  // The 16 and 32 wide entries skip zeros and remap the rest, so 7 becomes 0x87. The 8 wide ones
  // store 7 as it is, and only the transparent one skips zeros. The half entry writes the first
  // byte of each plane row, which covers image columns 0 to 3.
  const Case cases[] = {
      {"16", L::draw_planar_image_16, 2, 16, 0x11, 0x87, true},
      {"32", L::draw_planar_image_32, 4, 32, 0x11, 0x87, true},
      {"8", L::draw_planar_image_8, 1, 8, 0, 7, true},
      {"8 transparent", L::draw_planar_image_8_transparent, 1, 8, 0x11, 7, true},
      {"8 half", L::draw_planar_image_8_half, 1, 8, 0, 7, false},
  };
  put(L::remap_disabled, 1);  // not looked at
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (u32 p = 0; p < 4; ++p)
      for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
    // All rows are coded 6, yet the 8 wide entries do not remap, so the row codes have no say in
    // them.
    add_image(20, 3, k.groups, stored, {6, 6, 6});
    draw(k.routine, 21, 60, 20);
    expect_drawn(21, 60, 0, 3, 0, k.columns, [&k](u32, u32 column) -> u8 {
      if (!k.second_half && column >= 4) return planar_background;
      return column % 2 == 0 ? k.zero : k.seven;
    });
    EXPECT_EQ(map_masks(), (std::vector<u32>{0x0202, 0x0402, 0x0802, 0x0102}));
    EXPECT_EQ(slot_calls(32).size(), 1u);
    EXPECT_TRUE(slot_calls(0).empty());
    // Unlike the general drawing, the fast entries do not ask for the image to be loaded.
    EXPECT_TRUE(calls_of(L::ensure_image_resident).empty());
    EXPECT_EQ(get(L::fast_draw_x), 21);
    EXPECT_EQ(get(L::fast_draw_image), 20);
  }
  // The wide entry has no width test: an 8-pixel image is drawn 32 wide.
  add_image(21, 3, 1);
  draw(L::draw_planar_image_32, 40, 60, 21);
  EXPECT_TRUE(slot_calls(0).empty());
  EXPECT_EQ(map_masks().size(), 4u);
}

// A fast entry has two ways out. A wrong width, a missing image or a bottom overhang goes through
// driver slot 0; an overhang at the right, left or top goes straight to the general drawing, with
// no slot call.
TEST_F(PlanarImageDrawing, TheFastEntriesHandOnWhatTheyCannotDraw) {
  set_view(0, 0, 160, 100);
  put(L::drawing_x_shift, 2);
  add_image(30, 4, 2);
  add_image(31, 4, 1);
  set_dword(L::image_pointer_table + 4 * 32, 0xFFFFFFFFu);
  struct Case {
    const char* what;
    i32 x, y;
    u32 image;
    bool general;  // else through slot 0
  };
  // With the phase of 2 added, x = 143 becomes 145 and 16 columns end at 161, one past the edge; x
  // = -3 becomes -1, still left of 0. Four rows from y = 97 end at 101, one past the bottom.
  const Case cases[] = {
      {"other width", 40, 10, 31, false}, {"not in memory", 40, 10, 32, false},
      {"below bottom", 40, 97, 30, false}, {"past right", 143, 10, 30, true},
      {"left of 0", -3, 10, 30, true},    {"above 0", 40, -1, 30, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    draw(L::draw_planar_image_16, k.x, k.y, k.image);
    const i32 x = k.x + 2;
    if (k.general) {
      // The general drawing adds the phase once more.
      EXPECT_EQ(static_cast<i16>(word(L::LastImageDrawRecord)), x);
      // The record holds x as it was handed on, with one phase added, and draw_x holds it with
      // two: 143 is recorded as 145 and drawn at 147.
      EXPECT_EQ(static_cast<i16>(get(L::draw_x)), x + 2);
      EXPECT_TRUE(slot_calls(0).empty());
    } else {
      const auto slot = slot_calls(0);
      ASSERT_EQ(slot.size(), 1u);
      EXPECT_EQ(static_cast<i16>(slot[0].eax), x);
      EXPECT_EQ(slot[0].ebx, static_cast<u32>(k.y));
      EXPECT_EQ(slot[0].ecx & 0xFFFF, k.image);
    }
  }
}

// A pending request makes an ordinary entry draw the silhouette instead: nonzero pixels become 255
// and zeros stay undrawn. The flag is cleared on the way, so the next drawing is normal again.
TEST_F(PlanarImageDrawing, TheSilhouetteRequestIsUsedOnce) {
  const auto stored = [](u32, u32 column) -> u8 { return column % 3 == 0 ? 0 : 9; };
  const auto white = [](u32, u32 column) -> u8 { return column % 3 == 0 ? planar_background : 255; };
  add_image(40, 3, 1, stored);
  put(L::silhouette_flag, 1);
  draw(L::draw_planar_image_8, 24, 70, 40);
  expect_drawn(24, 70, 0, 3, 0, 8, white);
  EXPECT_EQ(get(L::silhouette_flag), 0);
  // Used up also when nothing is drawn.
  for (u32 p = 0; p < 4; ++p)
    for (u32 i = 0; i < planar_page_bytes; ++i) set_plane_byte(page + i, p, planar_background);
  put(L::silhouette_flag, 1);
  draw(L::draw_planar_image, 400, 70, 40);
  EXPECT_EQ(get(L::silhouette_flag), 0);
  EXPECT_EQ(changed(), 0u);
}

TEST_F(PlanarImageDrawing, ASilhouettePastTheWindowIsReportedAndDrawn) {
  // Segment 0xB000 is linear address 0xB0000, just past the 64 KB VGA window at 0xA0000. The
  // writes therefore land in plain memory, and all four planes' bytes for a row fall on the same
  // two addresses.
  put(L::draw_page_segment, 0xB000);
  add_image(41, 2, 1);
  draw(L::draw_planar_image_silhouette, 0, 0, 41);
  EXPECT_EQ(calls_of(L::report_drawing_fault).size(), 1u);
  EXPECT_EQ(byte(0xB0000), 255);
  EXPECT_EQ(byte(0xB0001), 255);
  EXPECT_EQ(byte(0xB0000 + planar_row_bytes), 255);
}

// The row method ends with a jump into the row loop, not a return. Run by itself it has no such
// place to go and panics, but by then the 3 is stored and the 0 has been skipped.
TEST_F(PlanarImageDrawing, ARowMethodEnteredAloneJumpsBackToTheRowLoop) {
  set_byte(0x310000, 0);
  set_byte(0x310001, 3);
  t.c.esi = 0x310000;
  t.c.edi = page;
  t.c.ecx = 0x0100;
  const std::string message = recomp::testing::panic_message([this] { t.run(L::planar_row_transparent.address); });
  EXPECT_NE(message.find("no recompiled code at"), std::string::npos) << message;
  EXPECT_EQ(plane_byte(page + 1, 0), 3);
  EXPECT_EQ(plane_byte(page, 0), planar_background);
}

}  // namespace
}  // namespace kolv::testing
