// The IFF picture decoder over both releases, with pictures from the test
// writer: where the pixels land, the palette, the row decoder's runs, the
// chunk scans and what the decoder does with files it must not trust.
#include "driver_fixture.h"
#include "iff_writer.h"

namespace kolv::testing {
namespace {

// Feeds IFF files built by the test writer to the picture decoder and compares the result pixel by
// pixel. The decoder looks for the form, type, header, palette and body by scanning for their ids,
// then unpacks each row into a row buffer and draws it. The fixture hides where the pixels land,
// in the four VGA planes on DOS and in a linear buffer on Windows. Carry set on return means
// failure. Later tests call the scan and the row decoder alone, then pin down how each release
// draws.
constexpr u32 file_address = 0x01200000, palette_address = 0x01300000, windows_buffer = 0x01400000;
// Segment 0xA402 times 16, the page the fixture hands to the DOS driver.
constexpr u32 dos_page = 0xA4020;

template <class L>
class PictureTest : public DriverTest<L> {
 protected:
  PictureTest() {
    if constexpr (L::is_dos) {
      this->stub_slot(slot::begin_direct_drawing);
      this->unchain_vga();
      this->put(L::draw_page_segment, 0xA402);
    } else {
      this->put(L::draw_page_buffer, windows_buffer);
      // The doubled blit does nothing, so the decoded pixels are read from the buffer before any
      // scaling.
      this->stub(L::blit_picture_doubled);
    }
  }
  // Loads the file into guest memory and decodes it; CF.
  bool decode(const std::vector<u8>& file) {
    recomp::copy_to_guest(this->t.c, file_address, file.data(), file.size());
    // The decoder learns the file's length from this count and not from a register.
    this->put(L::last_read_byte_count, static_cast<u32>(file.size()));
    this->t.c.esi = file_address;
    this->t.c.edi = palette_address;
    this->run(L::decode_ilbm_picture);
    return this->t.c.cf != 0;
  }
  // A DOS line is 82 bytes of four pixels, wider than the 320 shown. Pixel (5, 1) is at page + 82
  // + 1 in plane 1; on Windows it is byte 325.
  u8 pixel(u32 x, u32 y) {
    if constexpr (L::is_dos)
      return this->plane_byte(dos_page + 82 * y + x / 4, x % 4);
    else
      return this->byte(windows_buffer + 320 * y + x);
  }
  void expect_picture(const IffPicture& p) {
    for (u32 y = 0; y < iff_height; ++y)
      for (u32 x = 0; x < iff_width; ++x) ASSERT_EQ(pixel(x, y), p.pixels[320 * y + x]) << x << ", " << y;
  }
  static IffPicture patterned(const char* type, u8 compression) {
    IffPicture p;
    p.type = type;
    p.compression = compression;
    // The upper half changes at each pixel and the lower half repeats each value nine times, so
    // compressed rows get both literal bytes and runs.
    for (u32 y = 0; y < iff_height; ++y)
      for (u32 x = 0; x < iff_width; ++x) p.pixels[320 * y + x] = static_cast<u8>(y < 100 ? x * 7 + y * 3 : x / 9);
    for (u32 i = 0; i < 768; ++i) p.palette[i] = static_cast<u8>(i);
    // These three bytes test the shift to 6 bits: 255 gives 63, 128 gives 32 and 3 gives 0.
    p.palette[0] = 0xFF, p.palette[1] = 0x80, p.palette[2] = 0x03;
    return p;
  }
};

TYPED_TEST_SUITE(PictureTest, Releases);

TYPED_TEST(PictureTest, EveryFormAndCompressionLandsPixelForPixel) {
  using L = TypeParam;
  struct Case {
    const char* type;
    u8 compression;
  };
  // The last case has a compression value other than the usual 0 and 1; the picture must still
  // decode and the value be kept as read.
  for (const Case k : {Case{"PBM ", 0}, Case{"PBM ", 1}, Case{"ILBM", 0}, Case{"ILBM", 1}, Case{"ILBM", 5}}) {
    SCOPED_TRACE(std::string(k.type) + " " + std::to_string(k.compression));
    const IffPicture p = this->patterned(k.type, k.compression);
    ASSERT_FALSE(this->decode(iff_file(p)));
    this->expect_picture(p);
    EXPECT_EQ(this->get(L::picture_planar_flag), std::string(k.type) == "ILBM" ? 1 : 0);
    EXPECT_EQ(this->get(L::picture_compression), k.compression);
    EXPECT_EQ(this->byte(palette_address), 63);
    EXPECT_EQ(this->byte(palette_address + 1), 32);
    EXPECT_EQ(this->byte(palette_address + 2), 0);
    EXPECT_EQ(this->byte(palette_address + 767), 255 >> 2);
  }
  if constexpr (L::is_dos) {
    // Each decode prepares direct drawing once, five for the five cases.
    EXPECT_EQ(this->slot_calls(slot::begin_direct_drawing).size(), 5u);
  } else {
    EXPECT_EQ(this->calls_of(L::blit_picture_doubled).size(), 5u);
    EXPECT_EQ(this->calls_of(L::blit_picture_doubled)[0].arguments[0], windows_buffer);
  }
}

TYPED_TEST(PictureTest, ARawPlanarBodyTakesExactly64000Bytes) {
  const IffPicture p = this->patterned("ILBM", 0);
  const std::vector<u8> file = iff_file(p);
  ASSERT_FALSE(this->decode(file));
  // 200 rows of 8 planes of 40 bytes make 64000. The body is the last chunk, so ESI must stop at
  // the end of the file; a different row size would leave it elsewhere.
  EXPECT_EQ(this->t.c.esi, file_address + file.size()) << "the body ends the file";
}

TYPED_TEST(PictureTest, ThePbmScanComesFirstEvenInsideAnIlbm) {
  using L = TypeParam;
  IffPicture p = this->patterned("ILBM", 0);
  // The text of an annotation holds the id of the other type. The scan for it covers the whole
  // length before ILBM is tried, so the planar file is read as PBM. Both raw bodies have 64000
  // bytes, so the decode still succeeds.
  p.extra_chunks = {{"ANNO", {'P', 'B', 'M', ' ', 0, 0}}};
  const std::vector<u8> file = iff_file(p);
  ASSERT_FALSE(this->decode(file));
  EXPECT_EQ(this->get(L::picture_planar_flag), 0) << "decoded as PBM";
}

TYPED_TEST(PictureTest, AnIdInsideAnEarlierChunksDataIsTakenForTheChunk) {
  using L = TypeParam;
  IffPicture p = this->patterned("PBM ", 0);
  // Id, length and a 20-byte header, 28 bytes in all, placed in an annotation ahead of the true
  // header.
  std::vector<u8> fake(4 + 4 + 20, 0);
  std::memcpy(fake.data(), "BMHD", 4);
  fake[8 + 10] = 1;  // compression 1 in the fake header
  p.extra_chunks = {{"ANNO", fake}};
  EXPECT_FALSE(this->decode(iff_file(p)));
  // The true header says 0, so a 1 can only have come from the planted one: the scan does not step
  // from chunk to chunk but takes the first match.
  EXPECT_EQ(this->get(L::picture_compression), 1);
}

TYPED_TEST(PictureTest, MissingChunksFailWithWhatWasWrittenSoFar) {
  using L = TypeParam;
  struct Case {
    const char* what;
    const char* type;
    bool bmhd, cmap, body;
    u8 planar;
    bool palette_written;
  };
  // The cases follow the decoder's order. The type sets the planar flag, the header the
  // compression and the colour map the palette, and a missing body is noticed last. What was
  // stored before the failure stays, so the palette has changed in the third case alone.
  for (const Case k : {Case{"no BMHD", "ILBM", false, true, true, 1, false},
                       Case{"no CMAP", "PBM ", true, false, true, 0, false},
                       Case{"no BODY", "ILBM", true, true, false, 1, true},
                       Case{"an unknown type", "ACBM", true, true, true, 0, false}}) {
    SCOPED_TRACE(k.what);
    IffPicture p = this->patterned(k.type, 3);
    p.with_bmhd = k.bmhd, p.with_cmap = k.cmap, p.with_body = k.body;
    // A fill value that no expected palette byte shares, so an untouched palette can be told from
    // a written one.
    recomp::fill_guest(this->t.c, palette_address, 0x77, 768);
    // Both fields start at 9, which no case expects, so an expected 0 or 1 must have been written
    // during this decode.
    this->put(L::picture_planar_flag, 9);
    this->put(L::picture_compression, 9);
    EXPECT_TRUE(this->decode(iff_file(p)));
    EXPECT_EQ(this->get(L::picture_planar_flag), k.planar);
    if (!k.bmhd) {
      // The compression is cleared before the header is looked for, so no value from an earlier
      // picture remains.
      EXPECT_EQ(this->get(L::picture_compression), 0);
    }
    EXPECT_EQ(this->byte(palette_address), k.palette_written ? 63 : 0x77);
  }
  // Without FORM nothing is touched.
  this->put(L::picture_planar_flag, 9);
  // FORM is checked before anything is stored, and the flag keeps its 9.
  EXPECT_TRUE(this->decode({'F', 'O', 'R', 'X', 0, 0, 0, 0}));
  EXPECT_EQ(this->get(L::picture_planar_flag), 9);
}

TYPED_TEST(PictureTest, EachScanTestsTheWholeLengthFromItsStartEvenPastTheFile) {
  using L = TypeParam;
  IffPicture p = this->patterned("PBM ", 0);
  p.with_body = false;
  const std::vector<u8> file = iff_file(p);
  // A BODY right after the file, in memory that isn't the file's, then the
  // pixel data: the BODY scan starts after the palette and tests as many
  // positions as the file has bytes, so it reaches this one.
  const u32 behind = file_address + static_cast<u32>(file.size());
  // The chunk length is 0, yet the whole picture is decoded below: the decoder goes by the fixed
  // picture size and not by this field.
  const char body[] = "BODY\0\0\0\0";
  recomp::copy_to_guest(this->t.c, behind, body, 8);
  const IffPicture q = this->patterned("PBM ", 0);
  recomp::copy_to_guest(this->t.c, behind + 8, q.pixels.data(), q.pixels.size());
  // Success here depends on the bytes placed behind the file. Code that limits the scans to the
  // file's end would change this result.
  EXPECT_FALSE(this->decode(file));
  this->expect_picture(q);
  EXPECT_EQ(this->get(L::last_read_byte_count), file.size()) << "the length as it was";
  // Nothing to scan at all.
  recomp::copy_to_guest(this->t.c, file_address, file.data(), file.size());
  // The same file in memory, but with a length of 0 the scans have no position to test and the
  // decode fails.
  this->put(L::last_read_byte_count, 0);
  this->t.c.esi = file_address;
  this->run(L::decode_ilbm_picture);
  EXPECT_EQ(this->t.c.cf, 1);
}

TYPED_TEST(PictureTest, TheScanReportsWhereItFoundTheId) {
  using L = TypeParam;
  recomp::copy_to_guest(this->t.c, file_address, "xxBODYyy", 8);
  this->put(L::last_read_byte_count, 6);
  this->t.c.esi = file_address;
  // The id is split into two words, BO in BX and DY in DX, with the first letter in the high byte.
  this->t.c.ebx = 0x424F, this->t.c.edx = 0x4459;
  this->run(L::find_chunk_id);
  // For the scan, carry set means found, the reverse of its meaning in the decoder.
  EXPECT_EQ(this->t.c.cf, 1);
  // EAX is the id's own address and ESI the byte after it, where the chunk length begins.
  EXPECT_EQ(this->t.c.eax, file_address + 2);
  EXPECT_EQ(this->t.c.esi, file_address + 6);
  // The length counts start positions. Two of them cover offsets 0 and 1, so the id at offset 2 is
  // just missed and ESI stops in front of it.
  this->put(L::last_read_byte_count, 2);
  this->t.c.esi = file_address;
  this->run(L::find_chunk_id);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, file_address + 2);
  EXPECT_EQ(this->t.c.ecx, 0u);
  this->put(L::last_read_byte_count, 0);
  this->t.c.esi = file_address;
  this->run(L::find_chunk_id);
  // A zero count must be caught before the loop, or the countdown would wrap round; ESI has not
  // moved.
  EXPECT_EQ(this->t.c.cf, 0) << "a length of 0 finds nothing";
  EXPECT_EQ(this->t.c.esi, file_address);
}

TYPED_TEST(PictureTest, TheRowDecoderTakesEveryKindOfRun) {
  using L = TypeParam;
  // A control byte n above 128 repeats the next byte 257 - n times: 255 gives 2 and 129 gives 128.
  // 128 is skipped without output. Below it, n + 1 literal bytes follow: 0 gives 1, 127 gives 128
  // and 60 gives 61. The total is 2 + 128 + 1 + 128 + 61 = 320, exactly one row.
  std::vector<u8> row = {255, 0xAA, 129, 0xBB, 128, 0, 0xCC, 127};
  for (u32 i = 0; i < 128; ++i) row.push_back(static_cast<u8>(i));
  row.push_back(60);
  for (u32 i = 0; i < 61; ++i) row.push_back(0xDD);
  row.push_back(0xEE);  // the next row's
  recomp::copy_to_guest(this->t.c, file_address, row.data(), row.size());
  this->put(L::picture_compression, 1);
  this->t.c.esi = file_address;
  // EBP counts the pixels still wanted, and its low 16 bits reach 0 at the end of the row.
  this->t.c.ebp = 320;
  this->t.c.edi = 0x12345678;
  this->run(L::decode_picture_row);
  const u32 buffer = L::picture_row_buffer;
  EXPECT_EQ(this->byte(buffer + 0), 0xAA);
  EXPECT_EQ(this->byte(buffer + 1), 0xAA);
  EXPECT_EQ(this->byte(buffer + 2), 0xBB);
  EXPECT_EQ(this->byte(buffer + 129), 0xBB);
  EXPECT_EQ(this->byte(buffer + 130), 0xCC) << "128 is no run";
  EXPECT_EQ(this->byte(buffer + 131), 0);
  EXPECT_EQ(this->byte(buffer + 258), 127);
  EXPECT_EQ(this->byte(buffer + 259), 0xDD);
  EXPECT_EQ(this->byte(buffer + 319), 0xDD);
  // The decoder stops as soon as the row is full and leaves 0xEE for the next one.
  EXPECT_EQ(this->t.c.esi, file_address + static_cast<u32>(row.size()) - 1);
  EXPECT_EQ(this->t.c.ebp & 0xFFFF, 0u);
  EXPECT_EQ(this->t.c.edi, 0x12345678u);
}

TYPED_TEST(PictureTest, AnOvershootingRunStopsAtTheRowsEnd) {
  using L = TypeParam;
  const u32 after = L::picture_row_buffer + 320;
  const u8 kept = this->byte(after);
  // Two runs of 128 fill 256 pixels, leaving room for 64 of the 128 literals that follow.
  std::vector<u8> row = {129, 0x11, 129, 0x22, 127};
  for (u32 i = 0; i < 128; ++i) row.push_back(0x33);
  row.push_back(0x44);
  recomp::copy_to_guest(this->t.c, file_address, row.data(), row.size());
  this->put(L::picture_compression, 1);
  this->t.c.esi = file_address;
  this->t.c.ebp = 320;
  this->run(L::decode_picture_row);
  EXPECT_EQ(this->byte(L::picture_row_buffer + 255), 0x22);
  EXPECT_EQ(this->byte(L::picture_row_buffer + 319), 0x33);
  EXPECT_EQ(this->byte(after), kept) << "nothing past the row buffer";
  // All 128 source bytes are passed over though 64 were stored, so the next row starts at a
  // control byte and not in the middle of the run.
  EXPECT_EQ(this->t.c.esi, file_address + static_cast<u32>(row.size()) - 1) << "the run's bytes taken";
  EXPECT_EQ(this->t.c.ebp & 0xFFFF, 0u);
  // A whole picture of such rows decodes without a write past the page.
  IffPicture p = this->patterned("ILBM", 1);
  std::vector<u8> body;
  // Each row is three runs of 128, 384 pixels for a width of 320, so the end of every row cuts off
  // the third run.
  for (u32 y = 0; y < 200; ++y) body.insert(body.end(), {129, 0x01, 129, 0x02, 129, 0x03});
  p.body = body;
  EXPECT_FALSE(this->decode(iff_file(p)));
  EXPECT_EQ(this->byte(after), kept);
}

TEST(PictureWindows, APbmPictureCanBeDecodedWithoutBeingShownButAnIlbmIsAlwaysShown) {
  DriverMachine<Win> d;
  d.put(Win::draw_page_buffer, windows_buffer);
  d.stub(Win::blit_picture_doubled);
  // The flag is set for both files, but only the PBM path obeys it.
  d.put(Win::picture_no_show_flag, 1);
  for (const char* type : {"PBM ", "ILBM"}) {
    IffPicture p;
    p.type = type;
    p.pixels[5] = 9;
    const std::vector<u8> file = iff_file(p);
    recomp::copy_to_guest(d.t.c, file_address, file.data(), file.size());
    d.put(Win::last_read_byte_count, static_cast<u32>(file.size()));
    d.t.c.esi = file_address, d.t.c.edi = palette_address;
    d.run(Win::decode_ilbm_picture);
    // The pixels are in the buffer for both types; the flag affects the showing and not the
    // decoding.
    EXPECT_EQ(d.byte(windows_buffer + 5), 9);
  }
  EXPECT_EQ(d.calls_of(Win::blit_picture_doubled).size(), 1u);
}

// A Windows screen buffer laid over the row buffer: each pixel of a planar
// row takes the plane bits as the pixels drawn before it left them, as when
// every pixel reads its eight bytes afresh.
TEST(PictureWindows, APlanarRowDrawnOverTheRowBufferReadsWhatItsPixelsLeft) {
  DriverMachine<Win> d;
  // The screen starts 8 bytes into the 320-byte row buffer, so drawing the first line overwrites
  // plane bytes that later pixels still need.
  constexpr u32 row_buffer = Win::picture_row_buffer, screen = row_buffer + 8;
  d.put(Win::draw_page_buffer, screen);
  d.stub(Win::blit_picture_doubled);
  IffPicture p;
  p.type = "ILBM";
  for (u32 i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<u8>(i * 37 + i / 320);
  const std::vector<u8> file = iff_file(p);
  recomp::copy_to_guest(d.t.c, file_address, file.data(), file.size());
  d.put(Win::last_read_byte_count, static_cast<u32>(file.size()));
  d.t.c.esi = file_address, d.t.c.edi = palette_address;
  d.run(Win::decode_ilbm_picture);
  // The same drawing, a pixel at a time, over one array from the row buffer on.
  std::vector<u8> model(8 + 64000, 0);
  for (u32 y = 0; y < 200; ++y) {
    const std::vector<u8> row = iff_row(p, y);
    // Unpacking a row puts its 320 bytes at the front again, over whatever pixels were drawn
    // there, so the model must do this before each row.
    std::copy(row.begin(), row.end(), model.begin());
    u32 at = 8 + 320 * y;
    for (u32 column = 0; column < 40; ++column)
      for (int bit = 7; bit >= 0; --bit) {
        u32 colour = 0;
        // Plane 7 goes in first and ends as bit 7, plane 0 as bit 0. Each byte is read again for
        // each pixel, because the store below may have changed it since.
        for (int plane = 7; plane >= 0; --plane) colour = colour << 1 | ((model[40 * plane + column] >> bit) & 1);
        model[at++] = static_cast<u8>(colour);
      }
  }
  for (u32 i = 0; i < model.size(); ++i) ASSERT_EQ(d.byte(row_buffer + i), model[i]) << i;
  // Guards the test itself. Pixel 40 takes plane 1 from byte 45, which pixel 37 has already
  // overwritten; without such a difference the model would prove nothing about the overlap.
  EXPECT_NE(d.byte(screen + 40), p.pixels[40]) << "the overlap shows in the first row";
}

TEST(PictureDos, ThePlanesAreSelectedPixelByPixel) {
  DriverMachine<Dos> d;
  d.stub_slot(slot::begin_direct_drawing);
  d.unchain_vga();
  d.put(Dos::draw_page_segment, 0xA402);
  IffPicture p;
  const std::vector<u8> file = iff_file(p);
  recomp::copy_to_guest(d.t.c, file_address, file.data(), file.size());
  d.put(Dos::last_read_byte_count, static_cast<u32>(file.size()));
  d.t.c.esi = file_address, d.t.c.edi = palette_address;
  d.run(Dos::decode_ilbm_picture);
  const auto masks = d.writes_to(vga::sequencer_index);
  // 320 * 200 writes show that the planes change with each pixel in turn and are not drawn one
  // after another.
  ASSERT_EQ(masks.size(), 64000u) << "one map mask a pixel";
  // A word write puts index 2, the map mask, in the low byte and the plane's bit in the high byte.
  // The masks run 1, 2, 4, 8 and begin again at the fifth pixel.
  EXPECT_EQ(masks[0], 0x0102u);
  EXPECT_EQ(masks[1], 0x0202u);
  EXPECT_EQ(masks[3], 0x0802u);
  EXPECT_EQ(masks[4], 0x0102u);
}

}  // namespace
}  // namespace kolv::testing
