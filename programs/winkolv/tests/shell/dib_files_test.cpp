/*
 * Checks that the game's bitmap loader turns a file into one memory block holding a 40-byte info
 * header, a colour table of four bytes per colour and the pixel bits. Small helpers assemble
 * bitmap files byte by byte, the fixture binds the file and memory imports to their host versions,
 * and each test compares fixed offsets in the returned block. The loader takes either a name,
 * whose file it closes again, or an open handle, which it leaves open.
 */
#include "host/kernel32/files/guest_paths.h"
#include "loader/import_binding.h"
#include "shell_fixture.h"
#include "temp_game_folder.h"

namespace kolv::testing {
namespace {

using recomp::testing::TempGameFolder;
using recomp::testing::write_host_file;

// Bitmap fields are little-endian, so the low byte goes first; the casts drop higher bits, which
// lets put32 pass its whole value.
void put16(std::string& s, u32 v) { s.push_back(static_cast<char>(v)), s.push_back(static_cast<char>(v >> 8)); }
void put32(std::string& s, u32 v) { put16(s, v), put16(s, v >> 16); }

// The result is 14 bytes long: the two letters and three 32-bit fields. The file size stays 0, so
// the loader must manage without it.
std::string file_header(u32 offset_to_bits) {
  std::string s = "BM";
  put32(s, 0);
  put32(s, 0);
  put32(s, offset_to_bits);
  return s;
}
// Gives 12 + 2 + 2 + 24 = 40 bytes. size_image defaults to 0, which leaves the loader to compute
// the size of the bits.
std::string info_header(u32 width, u32 height, u32 bits, u32 colours_used, u32 size_image = 0) {
  std::string s;
  for (u32 v : {40u, width, height}) put32(s, v);
  put16(s, 1);
  put16(s, bits);
  for (u32 v : {0u, size_image, 0u, 0u, colours_used, 0u}) put32(s, v);
  return s;
}

class DibTest : public ShellTest {
 protected:
  DibTest() {
    t.machine.game_folder = folder.game;
    const std::pair<recomp::Import, const char*> imports[] = {{L::import_OpenFile, "OpenFile"},
                                                              {L::import_lread, "_lread"},
                                                              {L::import_hread, "_hread"},
                                                              {L::import_llseek, "_llseek"},
                                                              {L::import_lclose, "_lclose"},
                                                              {L::import_GlobalAlloc, "GlobalAlloc"},
                                                              {L::import_GlobalLock, "GlobalLock"},
                                                              {L::import_GlobalUnlock, "GlobalUnlock"},
                                                              {L::import_GlobalReAlloc, "GlobalReAlloc"},
                                                              {L::import_GlobalFree, "GlobalFree"}};
    for (const auto& [i, name] : imports) t.bind_import(i, recomp::bind_import("kernel32.dll", name));
  }
  // The loader's one argument is here the address of a path. Tests ask in capitals for files
  // stored in lower case, so the lookup has to ignore case.
  u32 open_by_name(const std::string& name) {
    text(0x100000, "C:\\GAME\\" + name);
    return call(L::open_dib_file, {0x100000});
  }
  std::string bytes(u32 at, u32 n) {
    std::string s(n, '\0');
    recomp::copy_from_guest(t.c, at, s.data(), n);
    return s;
  }
  TempGameFolder folder;
};

TEST_F(DibTest, AFileWithAPaletteHoldsHeaderColoursAndBits) {
  // The bits start at 14 + 40 + 8 + 4 = 66, four bytes after the two colours end. A loader that
  // read straight on would return the gap as pixels.
  write_host_file(folder.game / "pic.bmp", file_header(14 + 40 + 8 + 4) + info_header(4, 2, 8, 2) +
                                               std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8) + "gap!" +
                                               "ABCDEFGH");
  const u32 block = open_by_name("PIC.BMP");
  ASSERT_NE(block, 0u);
  EXPECT_EQ(rd32(t.c, block), 40u);
  EXPECT_EQ(rd32(t.c, block + 20), 8u) << "biSizeImage computed: rows of 4 bytes";
  EXPECT_EQ(rd32(t.c, block + 32), 2u);
  EXPECT_EQ(bytes(block + 40, 8), std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8));
  // In the block the bits follow the table directly, at 40 + 2 * 4 = 48.
  EXPECT_EQ(bytes(block + 48, 8), "ABCDEFGH") << "the bits after the gap that bfOffBits skips";
  EXPECT_TRUE(t.machine.file_table.empty()) << "a file opened by name is closed";
}

TEST_F(DibTest, TrueColourHasNoColourTable) {
  write_host_file(folder.game / "rgb.bmp", file_header(54) + info_header(2, 2, 24, 0) + "0123456789abcdef");
  const u32 block = open_by_name("RGB.BMP");
  ASSERT_NE(block, 0u);
  // A row of two 24-bit pixels takes 6 bytes, padded to 8, and two rows make 16.
  EXPECT_EQ(rd32(t.c, block + 20), 16u);
  EXPECT_EQ(rd32(t.c, block + 32), 0u);
  EXPECT_EQ(bytes(block + 40, 16), "0123456789abcdef");
}

TEST_F(DibTest, ACoreHeaderIsWidenedToAnInfoHeader) {
  std::string triples;
  // Stored colours are three bytes each here, 256 * 3 = 768 in all.
  for (u32 i = 0; i < 256; ++i)
    triples += std::string{static_cast<char>(i), static_cast<char>(i + 1), static_cast<char>(i == 0 ? 8 : 0)};
  // The first 40 bytes read as an info header: bits from the table's bytes
  // 2-3 (8, 0) and no colours used (bytes 20-23 are 0).
  triples[3] = 0;
  // The core header fills 12 of those 40 bytes, so table byte 20 falls on offset 32, the
  // colours-used field.
  triples[20] = triples[21] = triples[22] = triples[23] = 0;
  std::string core;
  put32(core, 12);
  put16(core, 2);
  put16(core, 1);
  put16(core, 1);
  put16(core, 8);
  write_host_file(folder.game / "core.bmp", file_header(14 + 12 + 768) + core + triples + "WXYZ");
  const u32 block = open_by_name("CORE.BMP");
  ASSERT_NE(block, 0u);
  // The size 4 at offset 20 is one row of two 8-bit pixels padded to 4 bytes.
  const std::pair<u32, u32> fields[] = {{0, 40}, {4, 2}, {8, 1}, {16, 0}, {20, 4}, {32, 256}, {36, 256}};
  for (const auto& [offset, value] : fields) EXPECT_EQ(rd32(t.c, block + offset), value) << offset;
  EXPECT_EQ(recomp::rd16(t.c, block + 14), 8);
  // Each triple must come out as four bytes with a zero on top. The masks are needed because char
  // may be signed, and a byte above 127 would otherwise spread into the higher bits.
  for (u32 i = 1; i < 256; ++i) {
    ASSERT_EQ(rd32(t.c, block + 40 + 4 * i), u32{triples[3 * i] & 0xFFu} | u32{triples[3 * i + 1] & 0xFFu} << 8 |
                                                 u32{triples[3 * i + 2] & 0xFFu} << 16)
        << i;
  }
  // The widened table takes 256 * 4 = 1024 bytes, which moves the bits to offset 1064.
  EXPECT_EQ(bytes(block + 40 + 1024, 4), "WXYZ");
}

TEST_F(DibTest, ABareInfoHeaderIsReadWhereTheHandleStandsAndTheHandleStaysOpen) {
  write_host_file(folder.game / "bare.dat",
                  "skip" + info_header(4, 1, 8, 1, 4) + std::string("\x10\x20\x30\x00", 4) + "PIXL");
  const u32 handle = recomp::open_guest_file(t.c, "C:\\GAME\\BARE.DAT", 0, 3);
  // The seek passes the four bytes of "skip", so the read has to begin at the handle's position
  // and not at the start of the file.
  recomp::host_file_seek(t.machine.file_table.at(handle), recomp::SeekOrigin::start, 4);
  const u32 block = call(L::open_dib_file, {handle});
  ASSERT_NE(block, 0u);
  EXPECT_EQ(rd32(t.c, block + 32), 1u);
  EXPECT_EQ(bytes(block + 40, 4), std::string("\x10\x20\x30\x00", 4));
  EXPECT_EQ(bytes(block + 44, 4), "PIXL");
  EXPECT_EQ(t.machine.file_table.count(handle), 1u);
}

TEST_F(DibTest, ShortFilesAndMissingFilesGiveZero) {
  // One file ends four bytes into its info header, the other inside the 14-byte file header.
  write_host_file(folder.game / "short.bmp", file_header(54) + "tiny");
  write_host_file(folder.game / "tiny.bmp", "BM");
  EXPECT_EQ(open_by_name("SHORT.BMP"), 0u);
  EXPECT_EQ(open_by_name("TINY.BMP"), 0u);
  EXPECT_EQ(open_by_name("NONE.BMP"), 0u);
  // The failing paths must close their file as well.
  EXPECT_TRUE(t.machine.file_table.empty());
  EXPECT_EQ(call(L::read_dib_info, {0xFFFFFFFF}), 0u);
}

}  // namespace
}  // namespace kolv::testing
