/*
 * Checks the marks drawn over the overview and the label for what lies under the pointer.
 * list_structure() and list_marker() build lists of offsets with matching record references; the
 * drawing routines read them and write the colours into both the terrain and the marks image, and
 * structures also leave their kind in the structure map. The label routine goes the other way: it
 * turns the pointer position into an overview pixel, looks there for a structure and then for a
 * mark, and passes the shapes to draw_label_shapes. 0xFF in the structure map or the label map
 * means nothing there.
 */
#include <vector>

#include "overview_panel_fixture.h"
#include "spans/overview_marks.h"

namespace kolv {
namespace {

// Region markers and structures on the 43 x 52 overview.
template <class L>
class OverviewMarks : public OverviewPanelHarness<L> {
 public:
  static constexpr u32 regions = 0x3500000;  // four regions of 30 bytes, side = index
  // The 256 bytes behind the last row let holding() notice marks written past the image.
  static constexpr u32 images_size = 43 * 52 + 256;
  OverviewMarks() {
    // End marks throughout, so a test that lists a few entries finds the list already ended behind
    // them.
    for (u32 i = 0; i < 65; ++i) this->set_dword(L::overview_structure_list + 4 * i, 0xFFFFFFFF);
    for (u32 i = 0; i < 130; ++i) this->set_dword(L::overview_marker_list + 4 * i, 0xFFFFFFFF);
    // A structure leads to its owner in two steps: the pointer at +30 of its record gives the
    // region, and byte 8 of the region gives the side.
    for (u32 side = 0; side < 4; ++side) this->set_byte(regions + 30 * side + 8, side);
    for (u32 i = 0; i < 5; ++i) {
      // The high digit of a colour tells the table and the low digit the index: 0xB1 is the kind 2
      // table, side 1. Index 4 lies past the four sides and is the flash colour.
      this->set_byte(L::structure_mark_colours + i, 0xA0 + i);
      this->set_byte(L::kind2_structure_mark_colours + i, 0xB0 + i);
    }
    // Five colours for each of two blink phases, picked by the marker's code: code 1 shows 0xC1 in
    // one phase and 0xC1 + 5 = 0xC6 in the other.
    for (u32 q = 0; q < 10; ++q) this->set_byte(L::marker_colours + q, 0xC0 + q);
    clear_images();
  }
  void clear_images() {
    for (u32 i = 0; i < images_size; ++i) {
      this->set_byte(OverviewPanelHarness<L>::terrain + i, 0);
      this->set_byte(OverviewPanelHarness<L>::marks + i, 0);
      this->set_byte(OverviewPanelHarness<L>::structure_map + i, 0xFF);
    }
  }
  // Entry n of the structure list: structure record `record` at offset o.
  void list_structure(u32 n, u32 o, u32 record, u8 kind, u8 side) {
    this->set_dword(L::overview_structure_list + 4 * n, o);
    this->set_dword(L::overview_structure_refs + 4 * n, record);
    this->set_byte(record + 4, kind);
    this->set_dword(record + 30, regions + 30 * side);
  }
  void list_marker(u32 n, u32 o, u32 marker, u8 code) {
    this->set_dword(L::overview_marker_list + 4 * n, o);
    this->set_dword(L::overview_marker_refs + 4 * n, marker);
    this->set_byte(marker + 4, code);
  }
  // The offsets of the image at `image` that hold `value`.
  std::vector<u32> holding(u32 image, u8 value) {
    std::vector<u32> out;
    for (u32 i = 0; i < images_size; ++i)
      if (this->byte(image + i) == value) out.push_back(i);
    return out;
  }
};
TYPED_TEST_SUITE(OverviewMarks, Releases);

TYPED_TEST(OverviewMarks, StructureMarksBySizeOfKindAndOwnerColour) {
  using L = TypeParam;
  using F = TestFixture;
  const u32 record = 0x3600000;
  struct Case {
    u8 kind, side;
    u32 o;
    u8 colour;
    std::vector<u32> pixels;
  };
  // Kind 2 covers 4 x 4 pixels and has its own colour table, kind 5 covers two columns by three
  // rows, and kind 8 covers 2 x 2. Rows are 43 apart, so kind 2 at offset 100 starts its rows at
  // 100, 143, 186 and 229.
  const Case cases[] = {
      {2, 1, 100, 0xB1, {100, 101, 102, 103, 143, 144, 145, 146, 186, 187, 188, 189, 229, 230, 231, 232}},
      {8, 3, 0, 0xA3, {0, 1, 43, 44}},
      {5, 0, 42, 0xA0, {42, 43, 85, 86, 128, 129}},  // the last column runs into the next row
      // Rows at or past the image's height are dropped.
      {2, 2, 50 * 43 + 10, 0xB2, {50 * 43 + 10, 50 * 43 + 11, 50 * 43 + 12, 50 * 43 + 13, 51 * 43 + 10, 51 * 43 + 11,
                                  51 * 43 + 12, 51 * 43 + 13}},
      {5, 0, 52 * 43, 0xA0, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.o);
    this->clear_images();
    this->list_structure(0, k.o, record, k.kind, k.side);
    this->run(L::draw_overview_structure_marks);
    EXPECT_EQ(this->holding(F::terrain, k.colour), k.pixels);
    EXPECT_EQ(this->holding(F::marks, k.colour), k.pixels);
    EXPECT_EQ(this->holding(F::structure_map, k.kind), k.pixels);
  }
}

TYPED_TEST(OverviewMarks, EmptyListAndAtMost35Entries) {
  using L = TypeParam;
  using F = TestFixture;
  this->run(L::draw_overview_structure_marks);
  EXPECT_EQ(this->holding(F::marks, 0).size(), F::images_size);
  // 36 entries without an end mark: the 36th is not drawn.
  for (u32 n = 0; n < 36; ++n) this->list_structure(n, 3 * n, 0x3600000 + 80 * n, 8, 1);
  this->run(L::draw_overview_structure_marks);
  // Entry 34 starts at 3 * 34 = 102 and entry 35 at 105. The second rows of the marks fall on 43 +
  // 3 * n and 44 + 3 * n, which are not multiples of three, so no other entry can colour 105.
  EXPECT_EQ(this->byte(F::marks + 102), 0xA1);
  EXPECT_EQ(this->byte(F::marks + 105), 0);
}

TYPED_TEST(OverviewMarks, SelectedStructureOfTheLocalSideFlashesOnWindows) {
  using L = TypeParam;
  using F = TestFixture;
  const u32 record = 0x3600000;
  this->list_structure(0, 0, record, 8, 2);
  this->put(L::local_player_side, 2);
  this->put(L::selected_structure, record);
  for (u32 counter = 0; counter < 4; ++counter) {
    SCOPED_TRACE(counter);
    // On Windows 0x100 shows the side's own colour 0xA2, and 0x101 to 0x103 show the flash colour
    // 0xA4. On DOS the mark stays at 0xA2 for all four values.
    this->put(L::session_counter, 0x100 + counter);
    this->run(L::draw_overview_structure_marks);
    const bool flash = !L::is_dos && counter != 0;
    EXPECT_EQ(this->byte(F::marks), flash ? 0xA4 : 0xA2);
  }
  // Another side's structure, or another structure, keeps its colour.
  this->put(L::session_counter, 1);
  this->put(L::local_player_side, 1);
  this->run(L::draw_overview_structure_marks);
  EXPECT_EQ(this->byte(F::marks), 0xA2);
  this->put(L::local_player_side, 2);
  this->put(L::selected_structure, record + 80);
  this->run(L::draw_overview_structure_marks);
  EXPECT_EQ(this->byte(F::marks), 0xA2);
}

TYPED_TEST(OverviewMarks, MarkersChangeColourEveryFourthDraw) {
  using L = TypeParam;
  using F = TestFixture;
  // The stub keeps no register, so a value that the caller left in one across this call would be
  // lost.
  this->stub(L::draw_overview_structure_marks, {.kept = recomp::testing::kept_registers::none});
  this->list_marker(0, 10, 0x3700000, 1);
  this->list_marker(1, 500, 0x3700010, 3);
  this->list_marker(2, 52 * 43, 0x3700020, 2);  // one row past the image: dropped
  this->put(L::overview_markers_ready, 1);
  this->put(L::marker_blink_counter, 0);
  // The low bits count the draws and bit 7 holds the phase: the fourth draw turns 3 into 0x80, and
  // the eighth turns 0x83 into 0.
  const u8 counters[8] = {1, 2, 3, 0x80, 0x81, 0x82, 0x83, 0};
  for (u32 draw = 0; draw < 8; ++draw) {
    SCOPED_TRACE(draw);
    this->run(L::update_overview_blink_marks);
    EXPECT_EQ(this->get(L::marker_blink_counter), counters[draw]);
    const u8 phase_one = draw >= 3 && draw < 7;
    // Draws 0 to 2 leave the images at 0. After draw 3 the colour stays in place between changes,
    // as this loop doesn't clear the images.
    const bool painted = draw >= 3;
    for (u32 image : {F::marks, F::terrain}) {
      EXPECT_EQ(this->byte(image + 10), painted ? 0xC1 + 5 * phase_one : 0);
      EXPECT_EQ(this->byte(image + 500), painted ? 0xC3 + 5 * phase_one : 0);
      EXPECT_EQ(this->byte(image + 52 * 43), 0);
    }
  }
  EXPECT_EQ(this->calls_of(L::draw_overview_structure_marks).size(), 8u);
}

TYPED_TEST(OverviewMarks, MarkersWaitForTheirList) {
  using L = TypeParam;
  using F = TestFixture;
  this->stub(L::draw_overview_structure_marks);
  this->list_marker(0, 10, 0x3700000, 1);
  this->put(L::overview_markers_ready, 0);
  // With a ready list this count would step to 0x80 and the marker would be painted, so an
  // unchanged 3 shows that the marker part was passed over.
  this->put(L::marker_blink_counter, 3);
  this->run(L::update_overview_blink_marks);
  EXPECT_EQ(this->get(L::marker_blink_counter), 3);
  EXPECT_EQ(this->byte(F::marks + 10), 0);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::draw_overview_structure_marks.address}));
}

TYPED_TEST(OverviewMarks, DosSecondEntryPaintsEveryMarkerInTheMarkerColour) {
  using L = TypeParam;
  using F = TestFixture;
  if constexpr (L::is_dos) {
    this->list_marker(0, 7, 0x3700000, 1);
    this->list_marker(1, 900, 0x3700010, 2);
    this->list_marker(2, 52 * 43, 0x3700020, 2);  // past the image: dropped
    this->put(L::overview_marker_colour, 0x5E);
    // This entry takes its arguments in registers: the list in esi and the two images in ebx and
    // ecx. The list ends at entry 3, where the constructor's end mark still stands.
    this->t.c.esi = L::overview_marker_list;
    this->t.c.ebx = F::marks;
    this->t.c.ecx = F::terrain;
    this->run(L::paint_overview_markers_one_colour);
    EXPECT_EQ(this->holding(F::marks, 0x5E), (std::vector<u32>{7, 900}));
    EXPECT_EQ(this->holding(F::terrain, 0x5E), (std::vector<u32>{7, 900}));
  }
}

// The pointer label over a structure or an object mark.
template <class L>
class PointerLabel : public OverviewMarks<L> {
 public:
  static constexpr u32 file = 0x3800000;
  static constexpr u32 structure_list = 0x3900000, mark_list = 0x3900100;
  PointerLabel() {
    this->put(L::level_graphics_file, file);
    // Picture n's pixels at file + 0x1000 * n.
    for (u32 n = 0; n < 64; ++n) this->set_dword(file + 8 * n + 4, 0x1000 * n);
    this->put(L::game_language, 2);
    // The shape tables hold one dword per language, so language 2 is found at 2 * 4 = 8.
    this->set_dword(L::structure_label_shapes + 8, structure_list);
    this->set_dword(L::mark_label_shapes + 8, mark_list);
    // A structure kind takes two bytes, one for each of its shapes: kind 3 reads bytes 6 and 7,
    // which name pictures 26 and 27.
    for (u32 i = 0; i < 32; ++i) this->set_byte(structure_list + i, 20 + i);
    // A mark has a single shape: mark 4 gives picture 10, mark 7 gives 11 and mark 0xFE gives 12.
    for (u32 i = 0; i < 3; ++i) this->set_byte(mark_list + i, 10 + i);
    for (u32 i = 0; i < 43 * 52; ++i) this->set_byte(OverviewPanelHarness<L>::label_map + i, 0xFF);
    this->stub(L::draw_label_shapes);
  }
  static constexpr u32 picture(u32 n) { return file + 0x1000 * n; }
  void point_at(u32 px, u32 py, bool high = false) {
    this->put(L::high_resolution_flag, high ? 1 : 0);
    // The side panel begins at x 271, or at 542 in high resolution. px and py are overview pixels
    // and are added unscaled in both.
    this->put(L::pointer_x, (high ? 542 : 271) + OverviewPanelHarness<L>::left + px);
    this->put(L::pointer_y, OverviewPanelHarness<L>::top + py);
  }
};
TYPED_TEST_SUITE(PointerLabel, Releases);

TYPED_TEST(PointerLabel, LabelOfTheStructureOrMarkUnderThePointer) {
  using L = TypeParam;
  using F = TestFixture;
  struct Case {
    const char* what;
    u32 px, py;
    u8 structure_kind, label;  // under the pointer (0xFF: none)
    bool high;
    u32 x, y, first, second;
  };
  // The label starts 5 rows above the pointer, 10 at high resolution, but not above row 0. Its
  // left edge is held back so that it ends inside the 43 columns: at most 43 - 8 = 35 for a
  // structure and 43 - 4 = 39 for a mark, or 43 - 16 = 27 and 43 - 8 = 35 at high resolution. Kind
  // 17 takes the shapes of kind 1, and a structure goes before a mark on the same pixel.
  const Case cases[] = {
      {"structure", 10, 20, 3, 0xFF, false, 10, 15, F::picture(26), F::picture(27)},
      {"structure kind past 15", 10, 20, 17, 0xFF, false, 10, 15, F::picture(22), F::picture(23)},
      {"structure on the top row", 10, 0, 3, 0xFF, false, 10, 0, F::picture(26), F::picture(27)},
      {"structure at the right edge", 42, 30, 1, 0xFF, false, 35, 25, F::picture(22), F::picture(23)},
      {"structure at the right edge, high", 42, 30, 1, 0xFF, true, 27, 20, F::picture(22), F::picture(23)},
      {"structure over a mark", 5, 6, 0, 4, false, 5, 1, F::picture(20), F::picture(21)},
      {"mark 4", 5, 6, 0xFF, 4, false, 5, 1, F::picture(10), 0},
      {"mark 0xFE", 5, 6, 0xFF, 0xFE, false, 5, 1, F::picture(12), 0},
      {"mark 7", 42, 6, 0xFF, 7, false, 39, 1, F::picture(11), 0},
      {"mark 7, high", 42, 12, 0xFF, 7, true, 35, 2, F::picture(11), 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // The calls are counted for each case, so those of the case before must be gone.
    this->t.forget_calls();
    this->clear_images();
    for (u32 i = 0; i < 43 * 52; ++i) this->set_byte(F::label_map + i, 0xFF);
    this->set_byte(F::structure_map + k.py * 43 + k.px, k.structure_kind);
    this->set_byte(F::label_map + k.py * 43 + k.px, k.label);
    this->point_at(k.px, k.py, k.high);
    this->run(L::draw_overview_pointer_label);
    const auto calls = this->calls_of(L::draw_label_shapes);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax, k.x);
    EXPECT_EQ(calls[0].ebx, k.y);
    EXPECT_EQ(calls[0].esi, k.first);
    EXPECT_EQ(calls[0].edx, k.second);
  }
}

TYPED_TEST(PointerLabel, NoLabelAwayFromTheImageOrOverNothing) {
  using L = TypeParam;
  using F = TestFixture;
  // Both ends of the top row hold a structure, so a label there and none one pixel further out
  // show where the image's left and right edges lie.
  this->set_byte(F::structure_map, 3);
  this->set_byte(F::structure_map + 42, 3);
  struct Case {
    const char* what;
    i32 dx, dy;  // pointer from overview pixel (0, 0)
    u32 calls;
  };
  const Case cases[] = {
      {"first column", 0, 0, 1}, {"left of the image", -1, 0, 0}, {"above", 0, -1, 0},
      {"last column", 42, 0, 1}, {"right of the image", 43, 0, 0}, {"below", 0, 52, 0},
      {"nothing there", 1, 0, 0}, {"left of the panel", -3 - 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->t.forget_calls();
    this->put(L::high_resolution_flag, 0);
    this->put(L::pointer_x, 271 + F::left + k.dx);
    this->put(L::pointer_y, F::top + k.dy);
    this->run(L::draw_overview_pointer_label);
    EXPECT_EQ(this->calls_of(L::draw_label_shapes).size(), k.calls);
  }
  // A pointer left of the side panel.
  this->put(L::pointer_x, 100);
  this->run(L::draw_overview_pointer_label);
  EXPECT_EQ(this->calls_of(L::draw_label_shapes).size(), 0u);
}

}  // namespace
}  // namespace kolv
