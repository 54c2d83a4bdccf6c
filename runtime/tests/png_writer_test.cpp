#include "host/script/png_writer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "png_test_decoder.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

struct TempFolder {
  fs::path path;
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "kolv-png-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

std::vector<u8> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<u8> random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<u8> bytes(count);
  for (u8& byte : bytes) byte = static_cast<u8>(random());
  return bytes;
}

using test_png::decode_png;
using test_png::DecodedPng;
using test_png::StoredBlock;

TEST(PngChecksums, MatchZlibOnKnownAndRandomData) {
  const std::string digits = "123456789";
  const std::span<const u8> digit_bytes(reinterpret_cast<const u8*>(digits.data()), digits.size());
  EXPECT_EQ(png_crc32(digit_bytes), 0xCBF43926u);
  EXPECT_EQ(png_adler32(digit_bytes), 0x091E01DEu);
  EXPECT_EQ(png_crc32({}), 0u);
  EXPECT_EQ(png_adler32({}), 1u);

  // Lengths around the run after which the Adler sums must be reduced; all
  // bytes 0xFF are the case that overflows a late reduction.
  for (std::size_t length : {1, 5551, 5552, 5553, 200000}) {
    for (const std::vector<u8>& bytes : {random_bytes(length, 7), std::vector<u8>(length, 0xFF)}) {
      SCOPED_TRACE(length);
      EXPECT_EQ(png_crc32(bytes), crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
      EXPECT_EQ(png_adler32(bytes), adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
      const std::span<const u8> all(bytes);
      const std::size_t half = length / 2;
      EXPECT_EQ(png_crc32(all.subspan(half), png_crc32(all.first(half))), png_crc32(all));
      EXPECT_EQ(png_adler32(all.subspan(half), png_adler32(all.first(half))), png_adler32(all));
    }
  }
}

TEST(PngBlocks, SplitIntoStoredBlockSizes) {
  struct Case {
    std::size_t length;
    std::vector<std::size_t> pieces;
  };
  const Case cases[] = {
      {0, {}},
      {1, {1}},
      {65535, {65535}},
      {65536, {65535, 1}},
      {131070, {65535, 65535}},
      {131071, {65535, 65535, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<u8> bytes(c.length);
    const std::vector<std::span<const u8>> pieces = split_png_blocks(bytes);
    std::vector<std::size_t> sizes;
    const u8* next = bytes.data();
    for (std::span<const u8> piece : pieces) {
      EXPECT_EQ(piece.data(), next);  // consecutive, in order
      next += piece.size();
      sizes.push_back(piece.size());
    }
    EXPECT_EQ(sizes, c.pieces);
  }
}

TEST(PngChunks, LengthTypeDataAndCrcOfTypeAndData) {
  std::vector<u8> out = {0xAA};
  write_png_chunk(out, "IEND", {});
  EXPECT_EQ(out, (std::vector<u8>{0xAA, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));

  const std::vector<u8> data = {1, 2, 3};
  out.clear();
  write_png_chunk(out, "tEXt", data);
  const std::vector<u8> typed = {'t', 'E', 'X', 't', 1, 2, 3};
  const u32 crc = crc32(0, typed.data(), static_cast<uInt>(typed.size()));
  EXPECT_EQ(out, (std::vector<u8>{0, 0, 0, 3, 't', 'E', 'X', 't', 1, 2, 3, static_cast<u8>(crc >> 24),
                                  static_cast<u8>(crc >> 16), static_cast<u8>(crc >> 8), static_cast<u8>(crc)}));
}

TEST(PngFile, OneRedPixelGivesExactBytes) {
  TempFolder folder;
  const std::string path = (folder.path / "red.png").string();
  // Leftovers of a longer file must not survive: the file is truncated.
  std::ofstream(path, std::ios::binary) << std::string(500, 'x');
  const std::vector<u8> red = {0xFF, 0x00, 0x00};
  testing::internal::CaptureStdout();
  write_png_file(path, 1, 1, red);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::vector<u8> expected = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,                    // signature
      0x00, 0x00, 0x00, 0x0D, 'I',  'H',  'D',  'R',                     // IHDR
      0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,                    //   1 × 1
      0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE,              //   8-bit RGB, CRC
      0x00, 0x00, 0x00, 0x0F, 'I',  'D',  'A',  'T',                     // IDAT
      0x78, 0x01,                                                        //   zlib header
      0x01, 0x04, 0x00, 0xFB, 0xFF,                                      //   final stored block of 4
      0x00, 0xFF, 0x00, 0x00,                                            //   filter None, red
      0x03, 0x01, 0x01, 0x00,                                            //   Adler-32
      0x8D, 0x1D, 0xE5, 0x82,                                            //   CRC
      0x00, 0x00, 0x00, 0x00, 'I',  'E',  'N',  'D',  0xAE, 0x42, 0x60, 0x82,  // IEND
  };
  EXPECT_EQ(read_bytes(path), expected);
}

TEST(PngFile, DecodesToTheInputPixelsAtEverySize) {
  struct Case {
    u32 width, height;
    std::size_t blocks;     // stored blocks of the image data
    std::size_t file_size;  // bytes
  };
  const Case cases[] = {
      {1, 1, 1, 72},
      {3, 5, 1, 118},           // odd sizes
      {7, 3, 1, 134},
      {1456, 15, 1, 65603},     // image data of exactly 65,535 bytes: one block
      {21845, 1, 2, 65609},     // 65,536 bytes: a full block and one of a single byte
      {21846, 2, 3, 131156},    // rows longer than a block
      {640, 480, 15, 922218},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
    const std::string path = (folder.path / name).string();
    const std::vector<u8> pixels = random_bytes(std::size_t{c.width} * c.height * 3, c.width + c.height);
    testing::internal::CaptureStdout();
    write_png_file(path, c.width, c.height, pixels);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::vector<u8> file = read_bytes(path);
    EXPECT_EQ(file.size(), c.file_size);
    const DecodedPng png = decode_png(file);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_TRUE(png.pixels == pixels);

    // Full blocks, then the remainder in the one final block.
    const std::size_t filtered = (std::size_t{c.width} * 3 + 1) * c.height;
    std::vector<StoredBlock> blocks(c.blocks - 1, StoredBlock{false, 65535});
    blocks.push_back({true, static_cast<u32>(filtered - 65535 * (c.blocks - 1))});
    EXPECT_EQ(png.blocks, blocks);
  }
}

TEST(PngFile, ReportsWhatCannotBeWrittenAndGoesOn) {
  TempFolder folder;
  const std::string in_folder = (folder.path / "shot.png").string();
  const std::string plain_file = (folder.path / "plain").string();
  std::ofstream(plain_file) << "x";
  const std::vector<u8> two_by_two(12, 0x40);
  struct Case {
    std::string path;
    u32 width, height;
    std::span<const u8> pixels;
    std::string reason;
  };
  const Case cases[] = {
      {(folder.path / "missing" / "shot.png").string(), 2, 2, two_by_two, "No such file or directory"},
      {plain_file + "/shot.png", 2, 2, two_by_two, "Not a directory"},
      {folder.path.string(), 2, 2, two_by_two, "Is a directory"},
      {in_folder, 0, 2, {}, "the picture has a width or height of 0"},
      {in_folder, 2, 0, {}, "the picture has a width or height of 0"},
      {in_folder, 0, 0, two_by_two, "the picture has a width or height of 0"},
      {in_folder, 2, 2, std::span(two_by_two).first(11), "11 bytes of pixels don't match a picture of 2 × 2"},
      {in_folder, 1, 2, two_by_two, "12 bytes of pixels don't match a picture of 1 × 2"},
      {in_folder, 0x80000000u, 1, {}, "the picture of 2147483648 × 1 is too large for PNG"},
      {in_folder, 0xFFFFFFFFu, 0xFFFFFFFFu, {}, "the picture of 4294967295 × 4294967295 is too large for PNG"},
      // Image data beyond what one PNG chunk can hold.
      {in_folder, 30000, 30000, {}, "the picture of 30000 × 30000 is too large for PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testing::internal::CaptureStdout();
    write_png_file(c.path, c.width, c.height, c.pixels);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "couldn't write " + c.path + ": " + c.reason + "\n");
    EXPECT_FALSE(fs::exists(in_folder));
  }
}

}  // namespace
}  // namespace recomp
