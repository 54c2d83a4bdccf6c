/*
 * Runs the overview's drawing routines for each release on hand-filled memory and registers, then
 * compares recorded calls or panel bytes with results worked out by hand. The first suite stubs
 * the panel drawer's callees to check their order and arguments, and runs the mark, line, pixel
 * and route routines for real. The second suite sets up a high-resolution scene and lets one draw
 * pass through nearly the whole chain, so it also shows which layer ends up on top. Both rest on
 * the scale tables, which turn map pixels into overview columns and rows and must be filled before
 * a draw.
 */
#include <algorithm>
#include <vector>

#include "overview_panel_fixture.h"
#include "spans/overview_panel.h"

namespace kolv {
namespace {

using Pixels = std::vector<std::pair<i32, i32>>;

// Low-resolution suite: the harness constructor has already set a 43 x 52 overview, filled the
// scale tables and cleared the panel, so a test only sets what differs.
template <class L>
class OverviewPanel : public OverviewPanelHarness<L> {
 public:
  // The drawer's callees as recording stubs; the Windows structure test
  // finds a structure.
  void stub_drawer_callees(bool has_structure = true) {
    // The branch is discarded at compile time for the DOS release, so its traits need not name
    // this routine.
    if constexpr (!L::is_dos) this->stub_carry(L::has_overview_structure, has_structure);
    // These stubs promise to keep no register, so the drawer has to reload whatever it needs after
    // each call.
    for (recomp::Routine r : {L::step_overview_blink, L::draw_span_rectangle_outline, L::update_overview_blink_marks,
                              L::copy_span_unrolled, L::copy_overview_image, L::draw_span_remapped_unrolled,
                              L::draw_span_translucent_unrolled, L::draw_overview_object_marks,
                              L::draw_overview_route, L::draw_overview_pointer_label})
      this->stub(r, {.kept = recomp::testing::kept_registers::none});
  }
  // Writes each point as two dwords, eight bytes an entry, with negative values in two's
  // complement. No end pair is added: the caller supplies a point with negative x, or leaves it
  // out on purpose to reach the list's own limit.
  void set_route(std::vector<std::pair<i32, i32>> points) {
    for (u32 i = 0; i < points.size(); ++i) {
      this->set_dword(L::route_point_list + 8 * i, static_cast<u32>(points[i].first));
      this->set_dword(L::route_point_list + 8 * i + 4, static_cast<u32>(points[i].second));
    }
  }
  // A line from (x0, y0) to (x1, y1) in colour '#' with every register kept.
  Pixels line(i32 x0, i32 y0, i32 x1, i32 y1) {
    this->clear_panel();
    // Bits above the low byte are set as well, so a store wider than one byte would leave an extra
    // pixel that drawn() reports.
    this->put(L::route_line_colour, 0x1200 | '#');
    this->t.poison_registers();
    this->t.c.eax = static_cast<u32>(x0);
    this->t.c.ebx = static_cast<u32>(y0);
    this->t.c.ecx = static_cast<u32>(x1);
    this->t.c.edx = static_cast<u32>(y1);
    // Taken after the arguments are loaded, so the argument registers must come back unchanged
    // too, not just the poisoned ones.
    const CpuState before = this->t.c;
    this->run(L::draw_overview_line);
    this->expect_registers_kept(before);
    return this->drawn();
  }
};
TYPED_TEST_SUITE(OverviewPanel, Releases);

// Checks the full call sequence, not just that the right image routine ran: the marks, the route
// and the view rectangle have to come after the image or it would cover them.
TYPED_TEST(OverviewPanel, DisplayOptionsChooseTheImageRoutine) {
  using L = TypeParam;
  this->stub_drawer_callees();
  struct Case {
    u8 terrain_off, territory_on, labels_on;
    recomp::Routine image;
  };
  // The first flag picks the pair of routines, marks only or terrain; the second picks within the
  // pair. So 1, 0 gives the plain span copy and 0, 1 the translucent one. The third flag adds the
  // pointer label at the end of the sequence.
  const Case cases[] = {{1, 0, 0, L::copy_span_unrolled},
                        {1, 1, 1, L::draw_span_remapped_unrolled},
                        {0, 0, 0, L::copy_overview_image},
                        {0, 1, 1, L::draw_span_translucent_unrolled}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.image.address);
    // Recorded calls pile up across runs, so the log is emptied before each case.
    this->t.forget_calls();
    this->put(L::overview_terrain_off, k.terrain_off);
    this->put(L::overview_territory_on, k.territory_on);
    this->put(L::overview_labels_on, k.labels_on);
    // At zero no border is drawn, which leaves the view rectangle as the single outline call in
    // the expected list.
    this->put(L::overview_border_countdown, 0);
    // Set to the overview's own size, different from the panel's 48 x 200, so that a widened clip
    // would be noticed below.
    this->put(L::fill_clip_width, 43);
    this->put(L::fill_clip_height, 52);
    this->run(L::draw_overview_panel);
    std::vector<u32> want;
    // The structure test comes first in the Windows release because its answer decides whether the
    // rest is drawn at all.
    if constexpr (!L::is_dos) want.push_back(L::has_overview_structure.address);
    for (recomp::Routine r : {L::step_overview_blink, L::update_overview_blink_marks, k.image,
                              L::draw_overview_object_marks, L::draw_overview_route, L::draw_span_rectangle_outline})
      want.push_back(r.address);
    if (k.labels_on) want.push_back(L::draw_overview_pointer_label.address);
    EXPECT_EQ(this->calls(), want);
    // The marks-only copy returns to its call site's own address.
    if (k.image.address == L::copy_span_unrolled.address) {
      EXPECT_EQ(this->calls_of(L::copy_span_unrolled).at(0).return_address, L::overview_span_copy_return);
    }
    // A draw without the border leaves the fill clip alone.
    EXPECT_EQ(this->get(L::fill_clip_width), 43u);
    EXPECT_EQ(this->get(L::fill_clip_height), 52u);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(this->get(L::overview_blanked), 0);
    }
  }
}

// The countdown goes 2, 1, 0 and then stays at 0. While it is above zero at the start of a draw, a
// border outline precedes the view rectangle.
TYPED_TEST(OverviewPanel, BorderOnTheNextTwoDrawsThenTheViewRectangle) {
  using L = TypeParam;
  using F = TestFixture;
  this->stub_drawer_callees();
  this->put(L::overview_border_countdown, 2);
  this->put(L::camera_x, 512);
  this->put(L::camera_y, 256);
  // The far edge uses the size less one: 272 looks up entry 271.
  this->set_dword(L::view_width.address, 272);
  this->set_dword(L::view_height.address, 184);
  this->put(L::view_frame_colour, 0x77);
  for (u32 draw = 0; draw < 3; ++draw) {
    SCOPED_TRACE(draw);
    this->t.forget_calls();
    // A bordered draw leaves the clip at the panel's 48 x 200, so it is set back before every
    // draw.
    this->put(L::fill_clip_width, 43);
    this->put(L::fill_clip_height, 52);
    this->run(L::draw_overview_panel);
    const auto outlines = this->calls_of(L::draw_span_rectangle_outline);
    EXPECT_EQ(this->get(L::overview_border_countdown), draw < 2 ? 1 - static_cast<i32>(draw) : 0);
    ASSERT_EQ(outlines.size(), draw < 2 ? 2u : 1u);
    if (draw < 2) {
      // The border is given in panel coordinates, from (2, 143) to (46, 196), one pixel outside
      // the image on each side. That is why the clip must be the whole panel: with 43 x 52 the
      // outline would be cut off.
      const auto& border = outlines[0];
      EXPECT_EQ(border.eax, F::left - 1);
      EXPECT_EQ(border.ebx, F::top - 1);
      EXPECT_EQ(border.ecx, F::left + 43);
      EXPECT_EQ(border.edx, F::top + 52);
      EXPECT_EQ(border.esi, 0u);
      EXPECT_EQ(border.edi, F::panel);
      EXPECT_EQ(this->get(L::fill_clip_width), F::stride);
      EXPECT_EQ(this->get(L::fill_clip_height), F::rows);
    }
    // 1024 map pixels to 43 columns and 52 rows.
    const auto& view = outlines.back();
    // The view rectangle is relative to the overview's first pixel, hence the different base in
    // EDI. The near corner is (21, 13). The far corner is the sum of two separate lookups, each
    // rounded down: 11 + 21 = 32 and 9 + 13 = 22.
    EXPECT_EQ(view.eax, 512u * 43 / 1024);
    EXPECT_EQ(view.ebx, 256u * 52 / 1024);
    EXPECT_EQ(view.ecx, 271u * 43 / 1024 + 512u * 43 / 1024);
    EXPECT_EQ(view.edx, 183u * 52 / 1024 + 256u * 52 / 1024);
    EXPECT_EQ(view.esi, 0x77u);
    EXPECT_EQ(view.edi, F::panel + F::top * F::stride + F::left);
  }
}

// Camera and view sizes index the scale tables directly, so values past either end must be clamped
// before the lookup or the drawer would read other memory.
TYPED_TEST(OverviewPanel, ViewRectangleIndexesStayInTheTables) {
  using L = TypeParam;
  this->stub_drawer_callees();
  this->put(L::camera_x, 0xFFFF);
  this->put(L::camera_y, 3000);
  this->set_dword(L::view_width.address, 0);  // width - 1 = -1: entry 0
  this->set_dword(L::view_height.address, 0x10000);
  this->run(L::draw_overview_panel);
  // The view rectangle is the last outline whether or not a border came before it.
  const auto view = this->calls_of(L::draw_span_rectangle_outline).back();
  EXPECT_EQ(view.eax, 43u);
  EXPECT_EQ(view.ebx, 52u);
  EXPECT_EQ(view.ecx, 43u);
  // Only the indexes are clamped, not the sum: the camera's row gives 52 and the oversized height
  // another 52. The outline routine's clip has to deal with the 104.
  EXPECT_EQ(view.edx, 104u);
}

// Without a structure the Windows drawer fills the box and returns early; the same setup must
// leave the DOS drawer on its normal path.
TYPED_TEST(OverviewPanel, WindowsBlanksTheBoxWithoutAStructure) {
  using L = TypeParam;
  using F = TestFixture;
  this->stub_drawer_callees(false);
  this->stub(L::fill_solid_spans, {.kept = recomp::testing::kept_registers::none});
  this->put(L::overview_box_left, 3);
  this->put(L::overview_box_top, 144);
  this->put(L::overview_box_width, 43);
  this->put(L::overview_box_height, 52);
  // Nonzero start values, so that the early return can be seen to step neither countdown.
  this->put(L::overview_blink_countdown, 5);
  this->put(L::overview_border_countdown, 2);
  this->run(L::draw_overview_panel);
  if constexpr (L::is_dos) {
    // The DOS release has no such test: the whole overview is drawn.
    EXPECT_EQ(this->calls().at(0), L::step_overview_blink.address);
    EXPECT_EQ(this->calls_of(L::fill_solid_spans).size(), 0u);
    EXPECT_EQ(this->calls_of(L::draw_overview_route).size(), 1u);
  } else {
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::has_overview_structure.address, L::fill_solid_spans.address}));
    const auto fill = this->calls_of(L::fill_solid_spans).at(0);
    // The fill's corners are inclusive and reach one pixel beyond the box: 3 - 1 = 2 and 3 + 43 =
    // 46 across, 144 - 1 = 143 and 144 + 52 = 196 down. This also wipes the border's pixels, and
    // needs the clip widened to the panel.
    EXPECT_EQ(fill.eax, 2u);
    EXPECT_EQ(fill.ebx, 143u);
    EXPECT_EQ(fill.ecx, 46u);
    EXPECT_EQ(fill.edx, 196u);
    EXPECT_EQ(fill.esi, 0u);
    EXPECT_EQ(fill.edi, F::panel);
    EXPECT_EQ(this->get(L::fill_clip_width), F::stride);
    EXPECT_EQ(this->get(L::fill_clip_height), F::rows);
    EXPECT_EQ(this->get(L::overview_blanked), 1);
    EXPECT_EQ(this->get(L::overview_blink_countdown), 5u);
    EXPECT_EQ(this->get(L::overview_border_countdown), 2);
  }
}

// Each mark sets a panel pixel and, with labels on, a byte of the label map at row * width +
// column. The two writes are independent: a protected pixel does not hold back the label.
TYPED_TEST(OverviewPanel, ObjectMarksKeepColour63AndWriteLabels) {
  using L = TypeParam;
  using F = TestFixture;
  // 43 x 30: 322 dwords of the label map, its last two bytes kept (but
  // for the label of a mark there).
  this->set_overview(43, 30, 64, 64);
  for (u32 i = 0; i < 1300; ++i) this->set_byte(F::label_map + i, 0x11);
  struct Mark {
    u16 x, y;
    u8 colour, label;
  };
  // Through the tables these land on (0, 0), (21, 15), (42, 29) and (43, 1). For the second, 512 *
  // 43 / 1024 is 21 and 512 * 30 / 1024 is 15.
  const Mark marks[] = {{0, 0, 'a', 4}, {512, 512, 'b', 7}, {1023, 1023, 'c', 0xFE}, {5000, 40, 'd', 9}};
  for (u32 i = 0; i < 4; ++i) {
    // A mark is six bytes: two words of map position, then a byte of colour and one of label.
    const u32 m = L::overview_object_marks + 6 * i;
    this->set_word(m, marks[i].x);
    this->set_word(m + 2, marks[i].y);
    this->set_byte(m + 4, marks[i].colour);
    this->set_byte(m + 5, marks[i].label);
  }
  this->put(L::overview_object_mark_count, 4);
  this->set_byte(this->at(21, 15), 63);  // mark b's pixel is protected
  // Labels off has to run first, because the label map is filled with 0x11 only once and the
  // second pass overwrites it.
  for (u8 labels : {0, 1}) {
    SCOPED_TRACE(int{labels});
    this->put(L::overview_labels_on, labels);
    this->run(L::draw_overview_object_marks);
    EXPECT_EQ(this->byte(this->at(0, 0)), 'a');
    EXPECT_EQ(this->byte(this->at(21, 15)), 63);
    EXPECT_EQ(this->byte(this->at(42, 29)), 'c');
    EXPECT_EQ(this->byte(this->at(43, 1)), 'd');  // x past the tables: their last entry
    // With labels on, the map is reset to 0xFF before the marks are written; with labels off it is
    // not touched.
    const u8 cleared = labels ? 0xFF : 0x11;
    EXPECT_EQ(this->byte(F::label_map + 0), labels ? 4 : 0x11);
    EXPECT_EQ(this->byte(F::label_map + 15 * 43 + 21), labels ? 7 : 0x11);
    EXPECT_EQ(this->byte(F::label_map + 29 * 43 + 42), labels ? 0xFE : 0x11);
    // Column 43 is one past the row, so the label falls on the first byte of row 2, at 43 + 43 =
    // 86.
    EXPECT_EQ(this->byte(F::label_map + 43 + 43), labels ? 9 : 0x11);
    EXPECT_EQ(this->byte(F::label_map + 1287), cleared);
    // The dword clear covers 322 * 4 = 1288 of the 1290 bytes, offsets 0 to 1287. Offset 1288
    // keeps its old value, while 1289 holds the third mark's label.
    EXPECT_EQ(this->byte(F::label_map + 1288), 0x11);
  }
  // No marks: nothing drawn.
  this->clear_panel();
  this->put(L::overview_object_mark_count, 0);
  this->run(L::draw_overview_object_marks);
  EXPECT_EQ(this->drawn(), Pixels{});
}

// Both end points are drawn, and the minor coordinate goes to the nearest step. In the x-major
// case y is 2 * x / 6: at x = 1 that is 0.33 and stays on row 0, at x = 2 it is 0.67 and moves to
// row 1.
TYPED_TEST(OverviewPanel, LinesGetOnePixelMoreThanTheirMajorLength) {
  struct Case {
    const char* what;
    i32 x0, y0, x1, y1;
    Pixels want;
  };
  // Expected pixels are in the row order of drawn(), not the order of drawing, so the upwards line
  // lists its far end first.
  const Case cases[] = {
      {"a point", 5, 5, 5, 5, {{5, 5}}},
      {"right to left", 10, 3, 2, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {8, 3}, {9, 3}, {10, 3}}},
      {"diagonal: y-major", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"x-major", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
      {"upwards", 0, 2, 6, 0, {{5, 0}, {6, 0}, {2, 1}, {3, 1}, {4, 1}, {0, 2}, {1, 2}}},
      {"steep", 3, 0, 4, 3, {{3, 0}, {3, 1}, {4, 2}, {4, 3}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EQ(this->line(k.x0, k.y0, k.x1, k.y1), k.want);
  }
}

// Covers writing and reading with the same positions, since both routines must apply the same
// bounds.
TYPED_TEST(OverviewPanel, PixelsOutsideTheImageAreIgnored) {
  using L = TypeParam;
  struct Case {
    i32 px, py;
    bool inside;
  };
  // The four outside positions still fall within the 48 x 200 panel, for example (43, 0) at panel
  // column 46. A missing bounds check would therefore show up in drawn() rather than go unseen.
  const Case cases[] = {{0, 0, true}, {42, 51, true}, {43, 0, false}, {0, 52, false}, {-1, 3, false}, {3, -1, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.px << "," << k.py);
    this->clear_panel();
    this->t.poison_registers();
    this->t.c.eax = static_cast<u32>(k.px);
    this->t.c.ebx = static_cast<u32>(k.py);
    this->t.c.ecx = 0x4400 | '#';
    CpuState before = this->t.c;
    this->run(L::plot_overview_pixel);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->drawn(), (k.inside ? Pixels{{k.px, k.py}} : Pixels{}));

    // A value other than the one just plotted, with its top bit set, so the read also proves that
    // the byte is widened without its sign.
    if (k.inside) this->set_byte(this->at(k.px, k.py), 0xC3);
    // An outside read must leave EDX as it was, so a recognisable value goes in first.
    this->t.c.edx = 0x5A5A5A5A;
    before = this->t.c;
    this->run(L::read_overview_pixel);
    // EDX is the result and is left out of this check; the next line tests it in both cases.
    this->expect_registers_kept(before, recomp::testing::kept_registers::edx);
    EXPECT_EQ(this->t.c.edx, k.inside ? 0xC3u : 0x5A5A5A5Au);
    if (k.inside) {
      // The zero flag tells a pixel of 0.
      EXPECT_FALSE(this->t.c.zf);
      this->set_byte(this->at(k.px, k.py), 0);
      // Cleared first, so that a set flag can only come from the routine.
      this->t.c.zf = 0;
      this->run(L::read_overview_pixel);
      EXPECT_EQ(this->t.c.edx, 0u);
      EXPECT_TRUE(this->t.c.zf);
    }
  }
}

// A point with negative x ends the list whatever its y is. Lines join neighbouring points, and the
// last point gets an end mark of five pixels: its centre and the four diagonal neighbours, each
// dropped if outside the image.
TYPED_TEST(OverviewPanel, RouteLinesAndTheEndMark) {
  using L = TypeParam;
  this->put(L::route_line_colour, '-');
  this->put(L::local_player_side, 2);
  // The end mark's colour is the local side's entry plus 4, so the entry is stored 4 lower to come
  // out as '#'.
  this->set_byte(L::overview_side_colours + 2, '#' - 4);
  struct Case {
    const char* what;
    std::vector<std::pair<i32, i32>> route;
    Pixels want;
  };
  // 1024 map pixels to 43 columns and 52 rows: 24 map pixels a column,
  // about 20 a row.
  const Case cases[] = {
      {"nothing", {{-1, -1}}, {}},
      {"one point: the end mark", {{240, 200}, {-1, -1}}, {{9, 9}, {11, 9}, {10, 10}, {9, 11}, {11, 11}}},
      {"end mark on column 0", {{0, 200}, {-1, 0}}, {{1, 9}, {0, 10}, {1, 11}}},
      {"a line and its end mark", {{0, 0}, {120, 0}, {-5, 0}},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {4, 1}, {6, 1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->clear_panel();
    this->set_route(k.route);
    this->run(L::draw_overview_route);
    EXPECT_EQ(this->drawn(), k.want);
  }
  // The mark's colour, the route's in between.
  EXPECT_EQ(this->byte(this->at(5, 0)), '#');
  // The panel still holds the last case. Its line ends at (5, 0), yet that pixel has the mark's
  // colour, so the mark is drawn after the line.
  EXPECT_EQ(this->byte(this->at(4, 1)), '#');
  EXPECT_EQ(this->byte(this->at(3, 0)), '-');
}

// A list without an end pair must stop at its capacity instead of running on into the data behind
// it.
TYPED_TEST(OverviewPanel, RouteStopsAtTheListsEnd) {
  using L = TypeParam;
  this->stub(L::draw_overview_line);
  this->stub(L::plot_overview_pixel);
  // 100 points without an end pair, and points past the tables. The list
  // holds 32 entries in the DOS release (the render-driver table follows
  // it) and 82 in the Windows release.
  constexpr u32 entries = L::is_dos ? 32 : 82;
  std::vector<std::pair<i32, i32>> route;
  for (i32 i = 0; i < 100; ++i) route.push_back({i * 12, 5000});
  this->set_route(route);
  this->run(L::draw_overview_route);
  const auto lines = this->calls_of(L::draw_overview_line);
  // A full list of n points gives n - 1 lines: 31 in the DOS release and 81 in the Windows
  // release.
  ASSERT_EQ(lines.size(), entries - 1);
  EXPECT_EQ(lines[0].eax, 0u);
  // The y of 5000 is past the table and takes its last entry, 52. The line and pixel routines are
  // stubbed, so this row below the image is seen as passed, before any clipping.
  EXPECT_EQ(lines[0].ebx, 52u);
  EXPECT_EQ(lines[1].eax, 0u);
  EXPECT_EQ(lines[1].ecx, 24u * 43 / 1024);
  EXPECT_EQ(lines.back().ecx, (entries - 1) * 12 * 43 / 1024);
  const auto plots = this->calls_of(L::plot_overview_pixel);
  ASSERT_EQ(plots.size(), 5u);
  // The mark's centre is plotted first, at the last entry that fits: 31 * 12 = 372 gives column
  // 15, and 81 * 12 = 972 gives column 40.
  EXPECT_EQ(plots[0].eax, (entries - 1) * 12 * 43 / 1024);
  EXPECT_EQ(plots[0].ebx, 52u);
}

}  // namespace
}  // namespace kolv

namespace kolv {
namespace {

// One whole draw at high resolution: the drawer with its own callees, the
// marks-only span copy standing in as a plain copy of the marks image.
template <class L>
class OverviewDraw : public OverviewPanelHarness<L> {
 public:
  using F = OverviewPanelHarness<L>;
  // These hide the harness's constants of the same names. The inherited at() and drawn() still use
  // the low-resolution ones, so tests here read the panel through pixel().
  static constexpr u32 stride = 96, rows = 400, left = 6, top = 288;
  static constexpr u32 regions = 0x3500000, file = 0x3800000;
  OverviewDraw() {
    // The harness constructor has already written the low-resolution layout, so each value that
    // differs is overwritten here.
    this->put(L::high_resolution_flag, 1);
    this->put(L::panel_stride, stride);
    this->put(L::panel_rows, rows);
    // 128 x 128 tiles shown 86 x 104 at (6, 288).
    this->put(L::overview_width, 86);
    this->put(L::overview_height, 104);
    this->put(L::overview_left, left);
    this->put(L::overview_top, top);
    this->put(L::overview_offset, top * stride + left);
    // 128 tiles of 16 pixels make 2048 map pixels along each axis.
    for (u32 i = 0; i < overview_table_entries; ++i) {
      this->set_dword(L::overview_x_table + 4 * i, std::min(i * 86 / 2048, 86u));
      this->set_dword(L::overview_y_table + 4 * i, std::min(i * 104 / 2048, 104u));
    }
    for (u32 i = 0; i < stride * rows; ++i) this->set_byte(F::panel + i, '.');
    // Each layer starts with its own value, so a pixel's final byte tells where it came from: '.'
    // is untouched panel, '_' the copied marks image.
    for (u32 i = 0; i < 86 * 104 + 256; ++i) {
      this->set_byte(F::marks + i, '_');
      this->set_byte(F::terrain + i, 0);
      this->set_byte(F::structure_map + i, 0xFF);
    }
    // Terrain off and territory off select the marks-only copy, the one callee stubbed here;
    // labels on brings in the pointer label.
    this->put(L::overview_terrain_off, 1);
    this->put(L::overview_territory_on, 0);
    this->put(L::overview_labels_on, 1);
    this->put(L::overview_border_countdown, 1);
    this->put(L::overview_markers_ready, 0);
    this->put(L::fill_clip_width, 86);
    this->put(L::fill_clip_height, 104);
    // Reads the marks image at the time of the call, so anything the draw has put into it by then
    // reaches the panel.
    this->stub(L::copy_span_unrolled, {.body = [this](CpuState& c) {
                 for (u32 y = 0; y < 104; ++y)
                   for (u32 x = 0; x < 86; ++x)
                     this->set_byte(F::panel + (top + y) * stride + left + x, this->byte(F::marks + y * 86 + x));
               }});
    // A structure of kind 8 of side 1 (the local side) near the right edge.
    const u32 record = L::structure_records;
    this->set_byte(record + 4, 8);
    this->set_word(record + 28, 1);
    this->set_dword(record + 30, regions + 30);
    this->set_byte(regions + 30 + 8, 1);
    this->put(L::local_player_side, 1);
    // The list holds the mark's offset in the image, here row 80, column 75, with its record at
    // the same index in the second array. 0xFFFFFFFF ends the list.
    this->set_dword(L::overview_structure_list, 80 * 86 + 75);
    this->set_dword(L::overview_structure_refs, record);
    this->set_dword(L::overview_structure_list + 4, 0xFFFFFFFF);
    this->set_byte(L::structure_mark_colours + 1, 'S');
    // The view and the route.
    this->put(L::camera_x, 512);
    this->put(L::camera_y, 512);
    // The far corner follows from 591 * 86 / 2048 = 24 and 383 * 104 / 2048 = 19, added to the
    // camera's (21, 26).
    this->set_dword(L::view_width.address, 592);
    this->set_dword(L::view_height.address, 384);
    this->put(L::view_frame_colour, 'v');
    this->put(L::route_line_colour, 'r');
    this->set_byte(L::overview_side_colours + 1, 'e' - 4);
    const i32 route[] = {0, 0, 96, 0, -1, -1};
    for (u32 i = 0; i < 6; ++i) this->set_dword(L::route_point_list + 4 * i, static_cast<u32>(route[i]));
    // The pointer over the structure; its label's two pictures are 'L'.
    this->put(L::level_graphics_file, file);
    // Every entry leads to the same bytes, so it does not matter which pictures the label picks.
    // Two pictures of 80 bytes make up its 16 x 10 pixels.
    for (u32 n = 0; n < 20; ++n) this->set_dword(file + 8 * n + 4, 0x1000);
    for (u32 i = 0; i < 80; ++i) this->set_byte(file + 0x1000 + i, 'L');
    this->put(L::game_language, 1);
    this->set_dword(L::structure_label_shapes + 4, file + 0x2000);
    // Puts the pointer at overview column 76, row 81, the last pixel of the 2 x 2 mark.
    this->put(L::pointer_x, 542 + left + 76);
    this->put(L::pointer_y, top + 81);
  }
  // Negative coordinates are allowed and reach the border, because left and top leave room in the
  // panel.
  u8 pixel(i32 px, i32 py) { return this->byte(F::panel + (top + py) * stride + left + px); }
};
TYPED_TEST_SUITE(OverviewDraw, Releases);

// Where layers overlap, the later one must win; the probes are chosen at such places and just
// outside each shape.
TYPED_TEST(OverviewDraw, OneDrawOfEveryLayer) {
  using L = TypeParam;
  this->run(L::draw_overview_panel);
  // The border one pixel outside the image, in the panel's clip.
  EXPECT_EQ(this->pixel(-1, -1), 0);
  EXPECT_EQ(this->pixel(86, 104), 0);
  EXPECT_EQ(this->pixel(-1, 50), 0);
  EXPECT_EQ(this->get(L::fill_clip_width), 96u);
  EXPECT_EQ(this->get(L::overview_border_countdown), 0);
  // The structure's 2 x 2 mark, in the images and the panel.
  // (Its top row lies under the label.)
  EXPECT_EQ(this->pixel(75, 81), 'S');
  EXPECT_EQ(this->pixel(76, 81), 'S');
  EXPECT_EQ(this->pixel(77, 81), '_');
  EXPECT_EQ(this->byte(TestFixture::terrain + 80 * 86 + 75), 'S');
  EXPECT_EQ(this->byte(TestFixture::structure_map + 81 * 86 + 76), 8);
  // The view rectangle: (21, 26) to (21 + 24, 26 + 19).
  EXPECT_EQ(this->pixel(21, 26), 'v');
  EXPECT_EQ(this->pixel(45, 45), 'v');
  // The inside of the view rectangle stays as copied: it is an outline, not a fill.
  EXPECT_EQ(this->pixel(30, 35), '_');
  // The route from (0, 0) to (4, 0) and its end mark around (4, 0).
  EXPECT_EQ(this->pixel(2, 0), 'r');
  // The route's last pixel carries the end mark's colour, not the line's.
  EXPECT_EQ(this->pixel(4, 0), 'e');
  EXPECT_EQ(this->pixel(5, 1), 'e');
  // Over the structure: its 16-wide label, right-aligned at the image's
  // edge, 10 rows above the pointer.
  EXPECT_EQ(this->pixel(70, 71), 'L');
  EXPECT_EQ(this->pixel(85, 80), 'L');
  EXPECT_EQ(this->pixel(75, 80), 'L');
  // One pixel left of the label and one below it, to pin down its size.
  EXPECT_EQ(this->pixel(69, 71), '_');
  EXPECT_EQ(this->pixel(70, 81), '_');
}

}  // namespace
}  // namespace kolv
