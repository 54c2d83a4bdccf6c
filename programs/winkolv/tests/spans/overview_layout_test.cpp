/*
 * Checks how the overview map is sized, centred and framed inside its box of the side panel, for
 * both resolutions and many map shapes. set_up() writes the resolution and the map size, the
 * layout routine runs, and its results in guest memory are compared with reference(), a separate
 * calculation that some cases also pin with fixed numbers. The frame picture comes from archives
 * that the constructor fills, and the calls for it are recorded in opened. Further tests cover a
 * map size of zero and a frame that is absent or too large.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "../level_graphics/graphics_fixture.h"
#include "spans/overview_layout.h"

namespace kolv {
namespace {

// The overview's layout over a graphics file whose side panel (picture 0)
// starts 0x400 bytes in, with a frame picture of each shape per resolution.
template <class L>
class OverviewLayout : public GraphicsHarness<L> {
 public:
  static constexpr u32 side_panel = GraphicsHarness<L>::graphics_file + 0x400;
  OverviewLayout() {
    // The dword at +4 is picture 0's offset, which leads to the side panel.
    this->set_dword(GraphicsHarness<L>::graphics_file + 4, 0x400);
    this->set_text(L::level_graphics_archive_name_low, "LOW.ARC");
    this->set_text(L::level_graphics_archive_name_high, "HIGH.ARC");
    this->set_text(L::overview_frame_tall_low, "TALL.LO");
    this->set_text(L::overview_frame_wide_low, "WIDE.LO");
    this->set_text(L::overview_frame_tall_high, "TALL.HI");
    this->set_text(L::overview_frame_wide_high, "WIDE.HI");
    // The 40 bytes repeat the name's first letter, T or W, so the loaded bytes tell the shape; the
    // archive name tells the resolution.
    for (const char* name : {"TALL.LO", "WIDE.LO"}) this->add_entry("LOW.ARC", name, std::vector<u8>(40, name[0]));
    for (const char* name : {"TALL.HI", "WIDE.HI"}) this->add_entry("HIGH.ARC", name, std::vector<u8>(40, name[0]));
  }
  void set_up(bool high, u16 w, u16 h) {
    this->t.forget_calls();
    this->opened.clear();
    this->put(L::high_resolution_flag, high ? 1 : 0);
    this->put(L::panel_stride, high ? 96 : 48);
    this->put(L::map_width_tiles, w);
    this->put(L::map_height_tiles, h);
  }
};

TYPED_TEST_SUITE(OverviewLayout, Releases);

// What the layout must be, worked out from the box and the map's shape.
struct Expected {
  bool tall;
  i32 width, height, top, left, offset;
};
// Neither side of the map may be zero, as the scaled side is divided by one of them. The shapes
// are compared by cross products, so no rounding enters the choice. High resolution shows at most
// one pixel per tile: 64 x 64 fits as 64 x 64, a tie that counts as tall, with top 288 + (104 -
// 64) / 2 = 308, left 6 + (86 - 64) / 2 = 17 and offset 308 * 96 + 17 = 29585.
Expected reference(bool high, i32 w, i32 h) {
  const i32 fit_w = high ? std::min(w, 86) : 43, fit_h = high ? std::min(h, 104) : 52;
  const i32 box_w = high ? 86 : 43, box_h = high ? 104 : 52, box_top = high ? 288 : 144, box_left = high ? 6 : 3;
  const bool tall = w * fit_h <= h * fit_w;
  const i32 width = tall ? w * fit_h / h : fit_w;
  const i32 height = tall ? fit_h : h * fit_w / w;
  const i32 top = box_top + (box_h - height) / 2, left = box_left + (box_w - width) / 2;
  return {tall, width, height, top, left, top * (high ? 96 : 48) + left};
}

TYPED_TEST(OverviewLayout, SizePlaceFrameAndScaleTablesForMapShapes) {
  using L = TypeParam;
  struct Case {
    bool high;
    u16 w, h;
    Expected want;  // empty: the reference alone
  };
  const Case cases[] = {
      {true, 128, 128, {false, 86, 86, 297, 6, 28518}},
      {true, 64, 64, {true, 64, 64, 308, 17, 29585}},
      {false, 128, 64, {false, 43, 21, 159, 3, 7635}},
      {false, 32, 128, {true, 13, 52, 144, 18, 6930}},
      {false, 64, 64, {false, 43, 43, 148, 3, 148 * 48 + 3}},
      // Thin maps: a side of less than one pixel rounds down to none.
      {false, 1, 128, {true, 0, 52, 144, 24, 144 * 48 + 24}},
      {true, 1, 128, {}},
      {false, 2, 128, {}},
      {true, 2, 128, {}},
      {false, 128, 2, {false, 43, 0, 170, 3, 170 * 48 + 3}},
      {true, 128, 2, {}},
      {false, 128, 128, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.high ? "high " : "low ") << k.w << "x" << k.h);
    const Expected want = reference(k.high, k.w, k.h);
    // A real offset is at least 144 * 48 + 3, so 0 can stand for a case without fixed numbers.
    if (k.want.offset != 0) {
      EXPECT_EQ(want.tall, k.want.tall);
      EXPECT_EQ(want.width, k.want.width);
      EXPECT_EQ(want.height, k.want.height);
      EXPECT_EQ(want.top, k.want.top);
      EXPECT_EQ(want.left, k.want.left);
      EXPECT_EQ(want.offset, k.want.offset);
    }
    this->set_up(k.high, k.w, k.h);
    this->t.poison_registers();
    const u32 ebp = this->t.c.ebp;
    this->run(L::set_up_overview);
    EXPECT_EQ(this->t.c.ebp, ebp);
    EXPECT_EQ(this->get(L::overview_width), want.width);
    EXPECT_EQ(this->get(L::overview_height), want.height);
    EXPECT_EQ(this->get(L::overview_top), want.top);
    EXPECT_EQ(this->get(L::overview_left), want.left);
    EXPECT_EQ(this->get(L::overview_pad_top), want.top - (k.high ? 288 : 144));
    EXPECT_EQ(this->get(L::overview_pad_left), want.left - (k.high ? 6 : 3));
    EXPECT_EQ(this->get(L::overview_offset), want.offset);
    EXPECT_EQ(this->get(L::overview_box_top), k.high ? 288 : 144);
    EXPECT_EQ(this->get(L::overview_fit_width), k.high ? std::min<i32>(k.w, 86) : 43);
    EXPECT_EQ(this->get(L::overview_fit_height), k.high ? std::min<i32>(k.h, 104) : 52);
    EXPECT_EQ(this->get(L::overview_border_countdown), 2);

    const std::string frame = std::string(want.tall ? "TALL" : "WIDE") + (k.high ? ".HI" : ".LO");
    const u32 destination = TestFixture::side_panel + (k.high ? 27072 : 6768);
    // Loading the frame takes two archive calls; the last test shows it stopping after the first
    // when the entry is missing or too large.
    ASSERT_EQ(this->opened.size(), 2u);
    EXPECT_EQ(this->opened[1], (ArchiveCall{k.high ? "HIGH.ARC" : "LOW.ARC", frame, destination,
                                            L::graphics_archive_location}));
    // The last of the entry's 40 bytes, so the picture arrived to its end.
    EXPECT_EQ(this->byte(destination + 39), frame[0]);

    // Every map pixel maps into the image; from the map's edge on, one past.
    for (u32 i = 0; i < overview_table_entries; ++i) {
      // A tile is 16 map pixels wide. For 128 x 64 at low resolution the width is 43: pixel 2047
      // gives 2047 * 43 / 2048 = 42, the last column, and pixel 2048 gives 43.
      const i32 x = std::min<i32>(static_cast<i32>(i) * want.width / (k.w * 16), want.width);
      const i32 y = std::min<i32>(static_cast<i32>(i) * want.height / (k.h * 16), want.height);
      ASSERT_EQ(this->dword(L::overview_x_table + 4 * i), static_cast<u32>(x)) << i;
      ASSERT_EQ(this->dword(L::overview_y_table + 4 * i), static_cast<u32>(y)) << i;
    }
    EXPECT_EQ(this->dword(L::overview_x_table + 4 * 2048), static_cast<u32>(want.width));
    EXPECT_EQ(this->dword(L::overview_y_table + 4 * 2048), static_cast<u32>(want.height));
  }
}

TYPED_TEST(OverviewLayout, AMapWithoutASizeKeepsThePreviousLayout) {
  using L = TypeParam;
  // A complete high-resolution layout goes first. The later runs ask for low resolution, so a box
  // top worked out again would read 144 and not 288.
  this->set_up(true, 64, 64);
  this->run(L::set_up_overview);
  for (auto [w, h] : {std::pair<u16, u16>{0, 64}, {64, 0}, {0, 0}}) {
    this->set_up(false, w, h);
    this->put(L::overview_border_countdown, 0);
    this->run(L::set_up_overview);
    EXPECT_TRUE(this->opened.empty());
    EXPECT_EQ(this->get(L::overview_width), 64);
    EXPECT_EQ(this->get(L::overview_offset), 29585);
    EXPECT_EQ(this->get(L::overview_box_top), 288);
    // 64 tiles of 16 pixels make 1024, the first entry past the map's edge, which still holds the
    // first layout's width.
    EXPECT_EQ(this->dword(L::overview_x_table + 4 * 1024), 64u);
    EXPECT_EQ(this->get(L::overview_border_countdown), 0);
  }
}

TYPED_TEST(OverviewLayout, AFrameThatCannotBeLoadedEndsTheSession) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 size;  // 0: missing
    size_t opens;
  };
  // The frame may fill the graphics buffer (68368 bytes at low resolution)
  // from its place on.
  const u32 room = 68368 - 0x400 - 6768;
  for (const Case& k : {Case{"missing", 0, 1}, Case{"past the buffer", room + 1, 1}, Case{"up to its end", room, 2}}) {
    SCOPED_TRACE(k.what);
    this->entries.clear();
    // A 64 x 64 map is wide at low resolution, since 64 * 52 is more than 64 * 43, so WIDE.LO is
    // the entry asked for.
    if (k.size != 0) this->add_entry("LOW.ARC", "WIDE.LO", std::vector<u8>(k.size));
    this->set_up(false, 64, 64);
    this->put(L::overview_border_countdown, 0);
    // The return value is needed here: a load that ends the session does not come back from the
    // routine.
    const bool returned = this->t.run(L::set_up_overview.address);
    EXPECT_EQ(this->opened.size(), k.opens);
    EXPECT_EQ(this->calls_of(L::session_data_error_exit).size(), k.opens == 1 ? 1u : 0u);
    EXPECT_EQ(returned, k.opens == 2);
    // The countdown is set after the frame has been loaded, so a failed load leaves it at 0.
    EXPECT_EQ(this->get(L::overview_border_countdown), k.opens == 2 ? 2 : 0);
  }
}

}  // namespace
}  // namespace kolv
