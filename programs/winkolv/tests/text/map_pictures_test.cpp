// The panel image, the route preview, the minimap image and its copy to the
// planar page.
#include <random>
#include <vector>

#include "core_services/object_record.h"
#include "text_fixture.h"

namespace kolv {
namespace {

using recomp::testing::StubCall;
namespace kept = testing::kept;

// Tests four routines on small scenes set up in emulated memory: the planar panel image, the route
// preview, the minimap image and the copy of that image to the screen page. Slots of the display
// driver, the current-object lookup and the route planner are stubs, which also note the globals
// as they stand during the call. Planar here means that pixel x goes to plane x mod 4 at byte x /
// 4 of its row, and the expected addresses are computed from that. The fixtures share this layout
// and the record of one object.
template <class L>
using MapPictures = testing::TextTest<L>;
TYPED_TEST_SUITE(MapPictures, testing::Releases);
using MapPicturesDos = MapPictures<Dos>;

TYPED_TEST(MapPictures, ThePanelImageIsBuiltInPlanarOrderAndPreparedAfresh) {
  using L = TypeParam;
  auto& c = this->t.c;
  constexpr u32 source = 0x00500000;
  // Neighbouring bytes differ by 7 and the pattern repeats only after 256 bytes, so a pixel taken
  // from a nearby place shows up. The copy reads up to offset 49 + 48 x 37 + 47 = 1872, inside the
  // 1968 bytes filled.
  for (u32 i = 0; i < 48 * 41; ++i) this->set_byte(source + i, i * 7 + 3);
  this->put(L::panel_source_pointer, source);
  // All four flags start set. The first must be seen as 0 during the prepare call and be 1 again
  // afterwards, with its neighbours untouched.
  this->set_dword(L::image_prepared_flags, 0x01010101);
  constexpr u32 prepare_stub = 0x00690000;
  // The driver table has four bytes per slot, and the prepare routine is reached through slot 33.
  this->set_dword(L::render_driver_table + 4 * 33, prepare_stub);
  // Start values that the stub can't leave behind if it runs as expected, since both are compared
  // with 0.
  u8 flag_at_call = 0xFF;
  u16 image_at_call = 0xFFFF;
  // The two globals are read inside the stub because the flag is set again by the time the routine
  // returns.
  this->t.stub(prepare_stub, keeping(kept::all, [&](CpuState& cpu) {
                 flag_at_call = recomp::rd8(cpu, L::image_prepared_flags);
                 image_at_call = get(cpu, L::current_image_number);
               }));
  this->put(L::current_image_number, 42);
  c.ecx = 0x0000AA00;  // CL is kept, CH ends at 0
  c.edx = 0x12345600;
  c.ebx = 0xB0B0B0B0;
  this->run(L::build_planar_panel_image);
  const u32 image = L::panel_image_buffer;
  // A 40-byte header comes before the pixels: 38, 6, then 38 bytes of 4.
  EXPECT_EQ(this->byte(image), 38);
  EXPECT_EQ(this->byte(image + 1), 6);
  for (u32 i = 2; i < 40; ++i) EXPECT_EQ(this->byte(image + i), 4) << i;
  // Each plane has 38 rows of 12 bytes, 456 in all. Pixel (5, 1) is in plane 1 at 40 + 456 + 12 +
  // 1 = 509 and comes from source offset 49 + 48 + 5 = 102.
  for (u32 y = 0; y < 38; ++y)
    for (u32 x = 0; x < 48; ++x)
      ASSERT_EQ(this->byte(image + 40 + (x % 4) * 456 + y * 12 + x / 4), this->byte(source + 49 + 48 * y + x))
          << x << ", " << y;
  const auto calls = this->t.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].esi, image);
  EXPECT_EQ(flag_at_call, 0);
  EXPECT_EQ(image_at_call, 0);
  EXPECT_EQ(this->dword(L::image_prepared_flags), 0x01010101u);
  EXPECT_EQ(this->get(L::current_image_number), 0);
  EXPECT_EQ(c.esi, 0x01010101u);
  // The end of the image: 40 + 4 x 456 = 1864.
  EXPECT_EQ(c.edi, image + 1864);
  // AL holds the last pixel copied, (47, 37); the bytes above it are still those of the header
  // fill.
  EXPECT_EQ(c.eax, 0x04040400u | this->byte(source + 49 + 48 * 37 + 47));
  EXPECT_EQ(c.ecx, 0x00000000u);
  EXPECT_EQ(c.edx, 0x12345600u);
  EXPECT_EQ(c.ebx, 0xB0B0B0B0u);
}

// The route preview with the current object and the planner as stubs: the
// planner links `chain` scratch nodes after the first (then `end`).
template <class L>
class RoutePreview : public testing::TextTest<L> {
 protected:
  static constexpr u16 object_id = 3;
  RoutePreview() {
    const u32 record = this->record(object_id);
    this->set_word(record + ObjectRecord::x, 700);
    this->set_word(record + ObjectRecord::y, 800);
    this->set_byte(record + ObjectRecord::flags98, 2);
    // Stands in for the lookup: the record in EAX and EBP, and in ECX a colour base from the low
    // two bits of flags98, here 20 + 16 x 2 = 52.
    this->stub(L::current_object_record, keeping(kept::none, [record](CpuState& cpu) {
                 cpu.eax = cpu.ebp = record;
                 cpu.ecx = 20 + 16 * (recomp::rd8(cpu, record + ObjectRecord::flags98) & 3);
               }));
    // A node is eight bytes: x and y as words, then the link to the next node. The stub links each
    // new node after the last one, starting from the node the routine passes in ESI.
    this->stub(L::plan_route_step, keeping(kept::ebp | kept::esi, [this](CpuState& cpu) {
                 scratch_flag_at_call = get(cpu, L::route_scratch_flag);
                 preview_flag_at_call = get(cpu, L::route_preview_flag);
                 u32 node = cpu.esi;
                 for (u32 k = 1; k <= chain; ++k) {
                   const u32 next = L::route_scratch_nodes + 8 * (k % L::route_scratch_node_count);
                   recomp::wr32(cpu, node + 4, next);
                   recomp::wr16(cpu, next, 1000 + k);
                   recomp::wr16(cpu, next + 2, 2000 + k);
                   // Every new node first gets the end value; the next pass replaces it with a
                   // real link, so only the last node keeps it.
                   recomp::wr32(cpu, next + 4, end);
                   node = next;
                 }
               }));
  }
  // Reads the list as pairs of dwords, including any end marker within the count asked for.
  std::vector<std::pair<u32, u32>> points(u32 count) {
    std::vector<std::pair<u32, u32>> out;
    for (u32 i = 0; i < count; ++i)
      out.emplace_back(this->dword(L::route_preview_points + 8 * i), this->dword(L::route_preview_points + 8 * i + 4));
    return out;
  }
  u32 chain = 0;
  u32 end = 0;
  u8 scratch_flag_at_call = 0, preview_flag_at_call = 0;
};
TYPED_TEST_SUITE(RoutePreview, testing::Releases);

TYPED_TEST(RoutePreview, TheRouteToThePointerIsListedFromTheObject) {
  using L = TypeParam;
  auto& c = this->t.c;
  // With the pointer outside the view, the target is the mouse position plus the camera: 100 + 512
  // = 612 and 50 + 256 = 306.
  this->put(L::mouse_x, 100);
  this->put(L::mouse_y, 50);
  this->put(L::pointer_in_view, 0);
  this->put(L::camera_x, 512);
  this->put(L::camera_y, 256);
  this->chain = 1;
  this->end = 0;
  this->run(L::preview_route_to_pointer);
  const auto plans = this->calls_of(L::plan_route_step);
  ASSERT_EQ(plans.size(), 1u);
  EXPECT_EQ(plans[0].esi, L::route_scratch_nodes);
  // EBX points at the link field of the first scratch node, which is where the planner's route
  // gets attached.
  EXPECT_EQ(plans[0].ebx, L::route_scratch_nodes + 4);
  EXPECT_EQ(plans[0].ecx, 19u);
  EXPECT_EQ(plans[0].ebp, this->record(this->object_id));
  EXPECT_EQ(this->scratch_flag_at_call, 1);
  EXPECT_EQ(this->preview_flag_at_call, 1);
  EXPECT_EQ(this->word(L::route_scratch_nodes), 612);
  EXPECT_EQ(this->word(L::route_scratch_nodes + 2), 306);
  // The list starts at the object's own position, then comes the first scratch node with the
  // target, then the planner's node.
  EXPECT_EQ(this->points(3), (std::vector<std::pair<u32, u32>>{{700, 800}, {612, 306}, {1001, 2001}}));
  // A pair of 0xFFFFFFFF closes the list.
  EXPECT_EQ(this->points(4)[3], (std::pair<u32, u32>{0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_EQ(this->get(L::route_preview_colour), 56u);  // 20 + 16 x 2, + 4
  EXPECT_EQ(this->get(L::route_scratch_flag), 0);
  EXPECT_EQ(this->get(L::route_preview_flag), 0);
  EXPECT_EQ(c.ebp, this->record(this->object_id));
  // The scratch nodes not used stay free.
  EXPECT_EQ(this->dword(L::route_scratch_nodes + 8 * L::route_scratch_node_count - 4), 0xFFFFFFFFu);
}

TYPED_TEST(RoutePreview, AFreeLinkEndsTheListAndTheListHasABound) {
  using L = TypeParam;
  this->put(L::pointer_in_view, 1);
  this->put(L::view_pointer_x, 10);
  this->put(L::view_pointer_y, 20);
  // Two planned nodes ending in a free link give four points: object, target, 1001 and 1002. The
  // end marker follows at index 4.
  this->chain = 2;
  this->end = 0xFFFFFFFF;
  this->run(L::preview_route_to_pointer);
  EXPECT_EQ(this->word(L::route_scratch_nodes), 10);  // the view position, camera 0
  EXPECT_EQ(this->points(4)[3], (std::pair<u32, u32>{1002, 2002}));
  EXPECT_EQ(this->points(5)[4], (std::pair<u32, u32>{0xFFFFFFFF, 0xFFFFFFFF}));
  // A chain that leads back to its first node: as many nodes as the
  // scratch area holds.
  this->chain = L::route_scratch_node_count - 1;
  // The last node leads back to the first, so the walk never meets an end link and must stop by
  // count.
  this->end = L::route_scratch_nodes;
  this->run(L::preview_route_to_pointer);
  const u32 n = L::route_scratch_node_count;
  // The object, n nodes and the end marker make n + 2 entries. The first scratch node is at index
  // 1, so the last, with k = n - 1, is at index n.
  const auto listed = this->points(n + 2);
  EXPECT_EQ(listed[n], (std::pair<u32, u32>{1000 + n - 1, 2000 + n - 1}));
  EXPECT_EQ(listed[n + 1], (std::pair<u32, u32>{0xFFFFFFFF, 0xFFFFFFFF}));
  // On DOS the driver table begins right after the longest list, so one entry more would overwrite
  // its first slot.
  if constexpr (L::is_dos) {
    EXPECT_EQ(L::route_preview_points + 8 * (n + 2), L::render_driver_table);
  }
}

TYPED_TEST(RoutePreview, AnObjectInMode2GetsNoPreview) {
  using L = TypeParam;
  this->set_byte(this->record(this->object_id) + ObjectRecord::mode, 2);
  // Colour and list get marker values that must survive, which shows that nothing is written for
  // this mode.
  this->put(L::route_preview_colour, 77);
  this->set_dword(L::route_preview_points, 1234);
  this->run(L::preview_route_to_pointer);
  EXPECT_TRUE(this->calls_of(L::plan_route_step).empty());
  EXPECT_EQ(this->get(L::route_preview_colour), 77u);
  EXPECT_EQ(this->dword(L::route_preview_points), 1234u);
  EXPECT_EQ(this->get(L::route_scratch_flag), 0);
}

using RoutePreviewWin = RoutePreview<Win>;

TEST_F(RoutePreviewWin, ThePointerHandlersMapPointWinsWhenAllowed) {
  using L = Win;
  put(L::pointer_in_view, 1);
  put(L::view_pointer_x, 10);
  put(L::camera_x, 500);
  // Wider than 16 bits on purpose: a node holds words, so 0x12345 must arrive as 0x2345.
  put(L::pointer_map_point_x, 0x12345);
  put(L::pointer_map_point_y, 0x23456);
  struct Case {
    u32 flags;
    u8 valid;
    u16 x;
  };
  // The map point needs both bit 1 of the flags and the valid byte. With valid at 0, or with 0xFD,
  // which has each low bit but that one, the view position is used: 10 + 500 = 510.
  for (const Case k : {Case{2, 1, 0x2345}, Case{2, 0, 510}, Case{0xFD, 1, 510}}) {
    put(L::pointer_mode_flags, k.flags);
    put(L::pointer_map_point_valid, k.valid);
    run(L::preview_route_to_pointer);
    EXPECT_EQ(word(L::route_scratch_nodes), k.x) << k.flags << " " << int{k.valid};
  }
}

// The minimap image: a map whose 2 x 2 blocks each hold one code, unique by
// position, shows where each pixel went.
template <class L>
class MinimapImage : public testing::TextTest<L> {
 protected:
  static constexpr u32 image = 0x00600000;
  MinimapImage() {
    this->put(L::minimap_image_pointer, image);
    // The table gives code c the colour 128 + c, so a pixel's value tells which code was chosen.
    // It has 128 entries because bit 7 of a tile doesn't count.
    for (u32 code = 0; code < 128; ++code) this->set_byte(L::minimap_colour_table + code, 128 + code);
  }
  // The codes tested here start 0x4000 bytes into the tile map, in rows of 128 whatever the map's
  // width.
  void tile(u32 x, u32 y, u8 code) { this->set_byte(L::tile_map + 0x4000 + 128 * y + x, code); }
  void block(u32 x, u32 y, u8 tl, u8 tr, u8 bl, u8 br) {
    tile(2 * x, 2 * y, tl), tile(2 * x + 1, 2 * y, tr), tile(2 * x, 2 * y + 1, bl), tile(2 * x + 1, 2 * y + 1, br);
  }
  void build(u16 width, u16 height) {
    this->put(L::map_width_tiles, width);
    this->put(L::map_height_tiles, height);
    this->run(L::build_minimap_image);
  }
  // Pixel (x, y) of the image: plane x mod 4, row y, byte x / 4.
  u8 pixel(u32 x, u32 y, u32 row_bytes, u32 plane_bytes) {
    return this->byte(image + (x % 4) * plane_bytes + y * row_bytes + x / 4);
  }
};
TYPED_TEST_SUITE(MinimapImage, testing::Releases);
using MinimapImageDos = MinimapImage<Dos>;

TYPED_TEST(MinimapImage, EachPixelStandsForItsTwoByTwoTiles) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Codes 0 to 63 by column, one per block, with bit 7 set in some tiles.
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      // Codes 11 and 24, and 25 on the next line, are replaced because the block rules treat them
      // specially; this test is about positions alone.
      const u8 code = static_cast<u8>((x + 3 * y) % 100 == 11 ? 12 : (x + 3 * y) % 100 == 24 ? 26 : (x + 3 * y) % 100);
      const u8 code_25 = code == 25 ? 27 : code;
      this->block(x, y, code_25 | 0x80, code_25, code_25, code_25 | 0x80);
    }
  // A guard byte just past the 64 x 64 = 4096 pixels.
  this->set_byte(this->image + 4096, 0xEE);
  this->build(128, 128);
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) {
      // The top-right tile was stored without bit 7, so it can be used as the expected code
      // directly.
      const u8 code = this->byte(L::tile_map + 0x4000 + 128 * 2 * y + 2 * x + 1);
      ASSERT_EQ(this->pixel(x, y, 16, 1024), 128 + code) << x << ", " << y;
    }
  EXPECT_EQ(this->byte(this->image + 4096), 0xEE);
  EXPECT_EQ(c.edi, this->image + 4096);
  EXPECT_EQ(c.ebp, 4u);
  EXPECT_EQ(c.ebx, L::minimap_colour_table);
}

TYPED_TEST(MinimapImage, TheCodeOfABlockByItsRules) {
  struct Case {
    u8 tl, tr, bl, br, code;
  };
  const Case cases[] = {
      {24, 25, 24, 24, 25},                                       // the top-right tile is tested first for 24 and 25
      {24, 7, 25, 25, 24},  {7, 8, 9, 24, 24},  {1, 2, 3, 4, 1},  // four different codes: the top-left
      {1, 2, 3, 11, 1},                                           // the bottom-right isn't tested for 11
      {1, 2, 11, 4, 11},    {1, 11, 11, 4, 11}, {5, 6, 7, 6, 6},  // the top-right with a match
      {5, 6, 5, 7, 5},      {5, 6, 7, 7, 7},                      // the top-left, then the bottom-left with a match
      {0x85, 6, 7, 8, 5},                                         // bit 7 doesn't count
  };
  for (const Case& k : cases) {
    this->block(0, 0, k.tl, k.tr, k.bl, k.br);
    // A map of 16 x 2 tiles is one image row, and block (0, 0) is its first byte.
    this->build(16, 2);
    EXPECT_EQ(this->byte(this->image), 128 + k.code)
        << int{k.tl} << " " << int{k.tr} << " " << int{k.bl} << " " << int{k.br};
  }
}

TYPED_TEST(MinimapImage, WidthsCountInSixteensAndOddHeightsAddHalfARow) {
  // 100 tiles wide: 12 bytes per plane row, 96 tiles shown; 37 rows: 222
  // bytes per plane (18.5 image rows).
  for (u32 i = 0; i < 4 * 300; ++i) this->set_byte(this->image + i, 0xEE);
  // The top pair matches and holds the column number, so the pixel's colour gives its column.
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) this->block(x, y, static_cast<u8>(x), static_cast<u8>(x), 0, 0);
  this->build(100, 37);
  for (u32 p = 0; p < 4; ++p) {
    for (u32 n = 0; n < 222; ++n) {
      // Byte n of plane p stands for column 4 x (n mod 12) + p. Bytes 216 to 221 are the half row,
      // columns 0 to 23.
      const u32 x = 4 * (n % 12) + p;
      ASSERT_EQ(this->byte(this->image + 222 * p + n), 128 + x) << p << " " << n;
    }
  }
  EXPECT_EQ(this->byte(this->image + 4 * 222), 0xEE);
}

// The copy to the planar page goes through the VGA window plane by plane.
TEST_F(MinimapImageDos, TheImageIsCopiedOnePixelInsideTheFrame) {
  using L = Dos;
  auto& c = t.c;
  auto& vga = t.machine.vga;
  vga.mode = 0x13;
  vga.sequencer.set(4, 0x06);  // unchained
  vga.planar_window_active = true;
  // The page starts at 0, so a pixel the copy doesn't touch reads as 0 in the border checks below.
  vga.planes.assign(4 * 65536, 0);
  // A 64 x 64 image in planar order whose pixel (x, y) is x + 3y.
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) set_byte(image + (x % 4) * 1024 + y * 16 + x / 4, x + 3 * y);
  put(L::map_width_tiles, 128);
  put(L::map_height_tiles, 128);
  put(L::planar_x_offset, 0);
  put(L::planar_page_segment, 0xA000);
  // Rows are 82 bytes apart in each plane, which is 328 pixels.
  for (u32 y = 0; y < 200; ++y) set_dword(L::planar_row_offsets + 4 * y, 82 * y);
  constexpr u32 begin_stub = 0x00690000;
  set_dword(L::render_driver_table + 4 * 32, begin_stub);
  // The stub keeps only EAX and EBX, so the routine can't count on other registers after the call.
  t.stub(begin_stub, keeping(kept::eax | kept::ebx));
  c.eax = 16;
  c.ebx = 16;
  run(L::draw_minimap_image);
  ASSERT_EQ(t.calls().size(), 1u);
  const auto page_pixel = [&](u32 x, u32 y) { return vga.planes[(x % 4) * 65536 + 82 * y + x / 4]; };
  // The image is drawn at (16, 16) but its first pixel lands at (17, 17). Image plane 0 therefore
  // goes to screen plane 1, and planes 1, 2 and 3 to screen planes 2, 3 and 0.
  for (u32 y = 0; y < 64; ++y)
    for (u32 x = 0; x < 64; ++x) ASSERT_EQ(page_pixel(17 + x, 17 + y), static_cast<u8>(x + 3 * y)) << x << ", " << y;
  EXPECT_EQ(page_pixel(16, 17), 0);
  EXPECT_EQ(page_pixel(17 + 64, 17), 0);
  EXPECT_EQ(page_pixel(17, 17 + 64), 0);
  // The map mask ends at the last plane written: image plane 3 in screen
  // plane 0.
  EXPECT_EQ(vga.sequencer.get(2, 0), 1);
}

}  // namespace
}  // namespace kolv
