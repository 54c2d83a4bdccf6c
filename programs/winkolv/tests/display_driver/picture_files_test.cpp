// The level's tile pictures into the tile store of each release, the tile
// image file, the palette file and the palette inside an open data file;
// and the level map and the tile pictures calling each other.
#include <map>
#include <string>

#include "cpu/guest_strings.h"
#include "driver_fixture.h"
#include "iff_writer.h"

namespace kolv::testing {
namespace {

// Follows pictures and palettes from named files into the game's memory. A stubbed open copies a
// file from a map into the buffer the caller named, then the real loader decodes it, cuts it into
// tiles and stores its palette. DOS tiles are read back from video memory, while Windows tiles are
// judged by the arguments of the stubbed store. Other tests cover which source supplies the
// palette and the recursion between the map loader and the picture loader.
constexpr u32 file_buffer = 0x01200000;

// The releases allocate through different routines. Both arms are compiled for each L, so both
// names must exist in either one.
template <class L>
constexpr recomp::Routine allocate_file_buffer = L::is_dos ? L::allocate_memory_block : L::allocate_temp_block;
// The routine that ends the game on a bad data file, also chosen by release.
template <class L>
constexpr recomp::Routine fatal_error_exit = L::is_dos ? L::abort_on_data_file_error : L::data_file_error_exit;

// A tile picture whose pixel (x, y) tells its tile, line and column.
IffPicture tile_picture(u8 salt) {
  IffPicture p;
  // Compressed rows, so loading a tile also goes through the row decoder.
  p.compression = 1;
  // Tile number, column, line and salt are combined by XOR. Pixel (21, 0) is tile 1, column 5: 1 ^
  // 5 is 4, and salt 1 makes it 5. A tile stored in the wrong place or shifted by a pixel
  // therefore fails to match.
  for (u32 y = 0; y < iff_height; ++y)
    for (u32 x = 0; x < iff_width; ++x) p.pixels[320 * y + x] = static_cast<u8>((x / 16 + 20 * (y / 16)) ^ (x % 16) ^ (y % 16) << 4 ^ salt);
  // The loader keeps the top 6 bits, so the salt itself comes back as the first palette byte.
  p.palette[0] = 4 * salt;
  return p;
}

template <class L>
class TilePictureTest : public DriverTest<L> {
 protected:
  TilePictureTest() {
    this->put(L::file_buffer_pointer, file_buffer);
    // The data files by name: each open reads the named file into EBX.
    this->stub(L::open_data_file, {.body = [this](CpuState& c) {
                 const StubCall& in = this->t.calls().back();
                 const std::string name = recomp::read_guest_string(c, in.edx);
                 const auto it = files.find(name);
                 // An unknown name leaves the buffer and the byte count untouched and does not
                 // clear the carry.
                 if (it == files.end()) return;
                 recomp::copy_to_guest(c, in.ebx, it->second.data(), it->second.size());
                 // The decoder's scans take their length from this count, so it has to match the
                 // file just copied.
                 recomp::put(c, L::last_read_byte_count, static_cast<u32>(it->second.size()));
                 // Carry clear tells the caller that the open succeeded.
                 c.cf = 0;
               }});
    this->stub(allocate_file_buffer<L>);
    this->stub(L::release_memory_block);
    this->stub(fatal_error_exit<L>);
    recomp::copy_to_guest(this->t.c, L::tile_picture_names, "FIRST.LBM\0", 10);
    // Names sit in slots of 14 bytes, so the second picture's name starts at offset 14.
    recomp::copy_to_guest(this->t.c, L::tile_picture_names + 14, "SECOND.LBM\0", 11);
    files["FIRST.LBM"] = iff_file(tile_picture(1));
    files["SECOND.LBM"] = iff_file(tile_picture(2));
    if constexpr (L::is_dos) {
      // The planar driver's preparation for direct drawing: plain writes.
      this->stub_slot(slot::begin_direct_drawing, {.body = [](CpuState& c) {
                        // Register 5 of the graphics controller holds the write mode in its low
                        // two bits; clearing them selects mode 0, in which the processor's bytes
                        // reach the planes.
                        vga::out8(c, vga::graphics_index, 5);
                        vga::out8(c, vga::graphics_data, vga::in8(c, vga::graphics_data) & 0xFC);
                      }});
      this->unchain_vga();
      this->put(L::draw_page_segment, 0xA402);
    } else {
      this->put(L::draw_page_buffer, 0x01600000);
      // The stub keeps no register, so a loader that relied on one surviving the call would go
      // wrong on the second picture.
      this->stub(L::store_picture_tiles, {.body = {}, .kept = kept_registers::none});
    }
  }
  // Tests may replace an entry before they run the loader, since the open stub looks names up at
  // call time.
  std::map<std::string, std::vector<u8>> files;
};

TYPED_TEST_SUITE(TilePictureTest, Releases);

TYPED_TEST(TilePictureTest, BothPicturesFillTheTileStoreAndGiveThePalette) {
  using L = TypeParam;
  this->run(L::load_level_tile_pictures);
  EXPECT_EQ(this->calls_of(L::load_level_map).size(), 0u);
  ASSERT_EQ(this->calls_of(allocate_file_buffer<L>).size(), 1u);
  EXPECT_EQ(this->calls_of(allocate_file_buffer<L>)[0].ebx, 4304u);
  const auto opens = this->calls_of(L::open_data_file);
  ASSERT_EQ(opens.size(), 2u);
  EXPECT_EQ(opens[1].edx, L::tile_picture_names + 14);
  EXPECT_EQ(opens[1].ebx, file_buffer);
  EXPECT_EQ(opens[1].ebp, 3u);
  EXPECT_EQ(this->calls_of(L::release_memory_block).size(), 1u);
  EXPECT_EQ(this->get(L::tile_pictures_loaded_flag), 1);
  EXPECT_EQ(this->get(L::loose_file_flag), 1) << "left set";
  // The pictures load in order and each overwrites the palette, so the byte is 8 >> 2 from salt 2.
  EXPECT_EQ(this->byte(L::palette_buffer), 2) << "the second picture's";
  EXPECT_EQ(this->byte(L::palette_buffer_copy), 2);
  if constexpr (L::is_dos) {
    // Image n line l, byte k, plane p: pixel (16 c + 4 k + p, 16 r + l) of its picture.
    const auto cached = [this](u32 image, u32 line, u32 x) {
      // A tile is 16 lines of 4 bytes in each of four planes, 64 addresses in all; x / 4 picks the
      // byte and x % 4 the plane.
      return this->plane_byte(planar::tile_cache_address + 64 * image + 4 * line + x / 4, x % 4);
    };
    // Both ends of the first row of tiles, one from the second row, and the first and last tile on
    // either side of the step from one picture to the next.
    for (const auto& [image, picture] : {std::pair{0u, 1u}, std::pair{19u, 1u}, std::pair{21u, 1u},
                                        std::pair{239u, 1u}, std::pair{240u, 2u}, std::pair{479u, 2u}}) {
      const IffPicture p = tile_picture(static_cast<u8>(picture));
      // A picture holds 20 by 12 tiles. Image 479 is tile 239 of the second picture, column 19 and
      // row 11.
      const u32 n = image % 240, column = n % 20, row = n / 20;
      for (u32 line = 0; line < 16; line += 5)
        for (u32 x = 0; x < 16; ++x)
          ASSERT_EQ(cached(image, line, x), p.pixels[320 * (16 * row + line) + 16 * column + x]) << image;
    }
    EXPECT_EQ(planar::tile_cache_address + 64 * 240, 0xABDF0u);
    // Write mode 1 copies the VGA latches, four planes at a time; the loader returns with it still
    // set.
    EXPECT_EQ(this->vga_state().graphics.get(5, 0) & 3, 1) << "write mode 1 left";
  } else {
    const auto tiles = this->calls_of(L::store_picture_tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].arguments[0], 0x01600000u);
    EXPECT_EQ(tiles[0].arguments[1], 0u);
    // The first image number of the second picture, 240, must not depend on a register carried
    // across the first store.
    EXPECT_EQ(tiles[1].arguments[1], 240u) << "whatever the first call did to EDI";
    // Left at 1, this flag would keep later PBM pictures off the screen.
    EXPECT_EQ(this->get(L::picture_no_show_flag), 0);
  }
}

TYPED_TEST(TilePictureTest, AnEmptyFirstNameLoadsTheLevelMapFirst) {
  using L = TypeParam;
  // A zero first byte is an empty name, the sign that the level map has not supplied the names
  // yet.
  this->set_byte(L::tile_picture_names, 0);
  this->stub(L::load_level_map, {.body = [](CpuState& c) {
               recomp::copy_to_guest(c, L::tile_picture_names, "FIRST.LBM\0", 10);
             }});
  this->run(L::load_level_tile_pictures);
  EXPECT_EQ(this->calls().front(), L::load_level_map.address) << "before any picture is opened";
  EXPECT_EQ(this->calls_of(L::open_data_file).size(), 2u);
}

TYPED_TEST(TilePictureTest, TheLevelMapAndTheTilePicturesCallEachOther) {
  using L = TypeParam;
  // The level map's loader ends with slot 8, the tile pictures.
  this->set_dword(L::render_driver_table + 4 * slot::after_level_map_load, L::load_level_tile_pictures.address);
  bool names_in_map = true;
  this->stub(L::load_level_map, {.body = [&names_in_map](CpuState& c) {
               if (names_in_map) recomp::copy_to_guest(c, L::tile_picture_names, "FIRST.LBM\0", 10);
               (void)call_slot<L>(c, slot::after_level_map_load, 0x0DC00000);
             }});
  this->set_byte(L::tile_picture_names, 0);
  this->run(L::load_level_tile_pictures);
  // The outer call finds no name and loads the map, whose slot call loads both pictures. Control
  // then returns to the outer call, which loads both again.
  EXPECT_EQ(this->calls_of(L::open_data_file).size(), 4u) << "good data loads the pictures twice";
  // A map whose names stay empty: the two call each other until the depth
  // bound stops the game.
  names_in_map = false;
  this->set_byte(L::tile_picture_names, 0);
  // A low limit ends the endless recursion quickly, and the panic text names the nesting.
  this->t.c.max_call_depth = 200;
  const std::string message = recomp::testing::panic_message([this] { this->t.run(L::load_level_tile_pictures.address); });
  EXPECT_NE(message.find("nested"), std::string::npos) << message;
}

TYPED_TEST(TilePictureTest, APictureTheDecoderRejectsEndsTheGame) {
  using L = TypeParam;
  // A FORM of a type that is neither PBM nor ILBM, which makes the decoder return with carry set.
  this->files["FIRST.LBM"] = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'X', 'X', 'X', 'X'};
  this->t.c.edi = 0;
  this->t.c.edx = L::tile_picture_names;
  // The run does not end in a normal return, because the loader leaves through the fatal exit.
  ASSERT_FALSE(this->t.run(L::load_tile_picture.address));
  EXPECT_EQ(this->calls_of(fatal_error_exit<L>).size(), 1u);
  // The palette is copied after a good decode, so the copy is still zero here.
  EXPECT_EQ(this->byte(L::palette_buffer_copy), 0) << "nothing after the jump";
}

TEST(TileImageFile, TheHighResolutionTilesComeWholeIntoTheirBuffer) {
  DriverMachine<Dos> d;
  u8 loose_during_open = 0;
  d.stub(Dos::open_data_file,
         {.body = [&loose_during_open](CpuState& c) { loose_during_open = recomp::get(c, Dos::loose_file_flag); }});
  d.put(Dos::tile_image_buffer_pointer, 0x01500000);
  // Set beforehand to show that this load clears it, so the palette is no longer taken from the
  // tile pictures.
  d.put(Dos::tile_pictures_loaded_flag, 1);
  d.run(Dos::load_tile_image_file);
  const auto open = d.calls_of(Dos::open_data_file);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].edx, Dos::tile_image_file_name);
  EXPECT_EQ(open[0].ebx, 0x01500000u);
  EXPECT_EQ(open[0].ebp, 3u);
  EXPECT_EQ(loose_during_open, 1);
  EXPECT_EQ(d.get(Dos::loose_file_flag), 0);
  EXPECT_EQ(d.get(Dos::tile_pictures_loaded_flag), 0);
}

// Stubs the file layer under both palette sources, the separate palette file and the block inside
// the open data file. No palette bytes are supplied; the tests look at the order, positions and
// sizes of the requests.
template <class L>
class PaletteFileTest : public DriverTest<L> {
 protected:
  static constexpr recomp::Routine read_routine = L::is_dos ? L::read_open_data_file_dos : L::read_from_data_file;
  PaletteFileTest() {
    // The open leaves 7 in the flag, so finding 0 later proves that the loader clears it after the
    // open.
    this->stub(L::open_data_file, {.body = [](CpuState& c) { recomp::put(c, L::loose_file_flag, 7); }});
    this->stub(L::select_data_file_handle);
    // The seek destroys EAX, so the caller cannot keep a value there across it.
    this->stub(L::seek_data_file, {.body = {}, .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(read_routine, {.body = [this](CpuState& c) {
                 const StubCall& in = this->t.calls().back();
                 // The 4-byte read is the one for the record count, of which the low 16 bits are
                 // supplied; the 768-byte read is left without data.
                 if (in.ecx == 4) recomp::wr16(c, in.edx, count);
               }});
  }
  u16 count = 0;
};

TYPED_TEST_SUITE(PaletteFileTest, Releases);

TYPED_TEST(PaletteFileTest, ThePaletteFileGoesIntoTheBuffer) {
  using L = TypeParam;
  this->run(L::load_palette_file);
  const auto open = this->calls_of(L::open_data_file);
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].edx, L::palette_file_name);
  EXPECT_EQ(open[0].ebx, L::palette_buffer);
  EXPECT_EQ(open[0].ecx, 768u);
  EXPECT_EQ(open[0].ebp, 3u);
  EXPECT_EQ(this->get(L::loose_file_flag), 0);
}

TYPED_TEST(PaletteFileTest, TheDataFilesPaletteLiesBehindItsRecords) {
  using L = TypeParam;
  for (const u16 count : {0, 3}) {
    this->t.forget_calls();
    this->count = count;
    this->run(L::read_palette_from_data_file);
    const auto seeks = this->calls_of(L::seek_data_file);
    ASSERT_EQ(seeks.size(), 2u);
    EXPECT_EQ(seeks[0].edx, 0u);
    EXPECT_EQ(seeks[1].ecx, 0u);
    // The palette follows a 2-byte count and records of 5 bytes: offset 2 for no records, 17 for
    // three.
    EXPECT_EQ(seeks[1].edx, 2u + 5u * count);
    const auto reads = this->calls_of(this->read_routine);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].edx, L::palette_count_area);
    EXPECT_EQ(reads[1].ecx, 768u);
    EXPECT_EQ(reads[1].edx, L::palette_buffer);
    // The handle must be chosen first, or the seeks and reads would go to whichever file was
    // selected before.
    EXPECT_EQ(this->calls().front(), L::select_data_file_handle.address);
  }
}

TYPED_TEST(PaletteFileTest, TheTilePicturesPaletteOrTheHighResolutionFileWins) {
  using L = TypeParam;
  // With the high resolution flag set, the palette file replaces the seek and read in the data
  // file.
  this->put(L::high_resolution_flag, 2);
  this->run(L::read_palette_from_data_file);
  EXPECT_EQ(this->calls(), std::vector<u32>{L::open_data_file.address});
  EXPECT_EQ(this->calls_of(L::open_data_file)[0].edx, L::palette_file_name);
  this->t.forget_calls();
  // The high resolution flag is still 2 here, so this shows that a palette from the tile pictures
  // comes before both other sources.
  this->put(L::tile_pictures_loaded_flag, 1);
  this->run(L::read_palette_from_data_file);
  EXPECT_EQ(this->calls(), std::vector<u32>{});
}

TEST(PictureFilesWindows, TheSmallRoutinesOfTheMapLoader) {
  DriverMachine<Win> d;
  d.stub(Win::allocate_temp_block);
  d.run(Win::allocate_large_file_buffer);
  EXPECT_EQ(d.calls_of(Win::allocate_temp_block)[0].ebx, 6789u);
  d.run(Win::get_level_map_file_sizes);
  EXPECT_EQ(d.t.c.ebx, 56433u);
  EXPECT_EQ(d.t.c.ecx, 98202u);
  // Neither stub keeps a register, so the values checked below survive because the routines under
  // test save them.
  d.stub(Win::init_display_layer_once, {.body = {}, .kept = kept_registers::none});
  d.stub(Win::load_level_tile_pictures, {.body = {}, .kept = kept_registers::none});
  d.t.c.esi = 0x1234;
  d.run(Win::prepare_display_and_load_tile_pictures);
  // The display setup in between destroys ESI, so it has to be restored before the load is called.
  EXPECT_EQ(d.calls_of(Win::load_level_tile_pictures)[0].esi, 0x1234u) << "registers back before the load";
  d.t.c.esi = 0x5678;
  d.run(Win::reload_level_tile_pictures);
  EXPECT_EQ(d.t.c.esi, 0x5678u);
  // One load from the routine before and one from the reload.
  EXPECT_EQ(d.calls_of(Win::load_level_tile_pictures).size(), 2u);
}

}  // namespace
}  // namespace kolv::testing
