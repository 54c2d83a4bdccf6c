/*
 * Checks write_png_file by what it leaves behind: the file on disk, the folder around it and the
 * text it prints. A test writes pixels into a fresh TempFolder, reads the file's bytes back and
 * compares the decoded pixels with the input, using decode_png and, for the round trips over many
 * sizes and the screen, libpng as well. A refused or failed write shows as one line on stdout, so
 * stdout is captured around the call and must stay empty on success. The folder's listing
 * afterwards shows whether a partial file was left beside the picture.
 */
#include "host/script/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_test_decoder.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

using testing::TempFolder;
using test_png::decode_png;
using test_png::DecodedPng;

// A file that can't be opened gives an empty vector, which decode_png answers with "no PNG
// signature". The stream buffer iterators matter: formatted reading would skip bytes such as 0x0A
// as white space.
std::vector<u8> read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same seed gives the same bytes on each run and platform, since the C++ standard fixes the
// sequence of mt19937; the cast keeps the low 8 bits of each number.
std::vector<u8> random_bytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<u8> bytes(count);
  for (u8& byte : bytes) byte = static_cast<u8>(random());
  return bytes;
}

// The file's pixels as libpng's reader gives them, as a second reader beside
// the tests' own; empty with the reason in `error` when it refuses the file.
std::vector<u8> read_with_libpng(const std::vector<u8>& file, u32& width, u32& height, std::string& error) {
  png_image image{};
  // libpng's simplified reader refuses an image whose version field isn't set.
  image.version = PNG_IMAGE_VERSION;
  std::vector<u8> pixels;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) != 0) {
    // The format must be set between the two read calls: PNG_IMAGE_SIZE works from it and from the
    // width and height that the first call filled in. RGB gives 3 bytes a pixel, the layout of
    // DecodedPng::pixels.
    image.format = PNG_FORMAT_RGB;
    pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) pixels.clear();
  }
  error = image.message;
  width = image.width;
  height = image.height;
  png_image_free(&image);
  return pixels;
}

// The size of the file the earlier writer made for the same picture: its
// filtered rows in stored deflate blocks of at most 65,535 bytes.
std::size_t stored_size(u32 width, u32 height) {
  const std::size_t filtered = (std::size_t{width} * 3 + 1) * height;
  const std::size_t blocks = (filtered + 65534) / 65535;
  // In order: signature, IHDR (12 bytes of framing and 13 of data), IDAT framing, zlib header, 5
  // bytes a block, the rows, Adler-32 and IEND. For 640 x 480 the rows take 1921 * 480 = 922,080
  // bytes in 15 blocks, so 47 + 75 + 922,080 + 16 = 922,218.
  return 8 + 25 + 12 + 2 + blocks * 5 + filtered + 4 + 12;
}

// A screen of the launcher, as the program drew it.
DecodedPng launcher_screen() {
  return decode_png(read_bytes(fs::path(KOLV_TEST_PICTURES) / "launcher-main.png"));
}

// Sorted because a directory_iterator promises no order, so that callers can compare with a fixed
// list.
std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PngFile, TwoReadersGetTheInputPixelsBackAtEverySize) {
  struct Case {
    u32 width, height;
  };
  // 1456 x 15 makes 4369 * 15 = 65,535 filtered bytes, exactly one full stored block; at 21846 x 2
  // a single row of 65,539 bytes is already longer than a block.
  const Case cases[] = {
      {1, 1},
      {3, 5},  // odd sizes
      {7, 3},
      {1456, 15},   // rows across zlib's and libpng's buffer sizes
      {21846, 2},
      {640, 480},
      {png_side_limit, 1},  // the widest picture written

  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    const std::string path = (folder.path / (std::to_string(c.width) + "x" + std::to_string(c.height) + ".png"));
    const std::vector<u8> pixels = random_bytes(std::size_t{c.width} * c.height * 3, c.width + c.height);
    ::testing::internal::CaptureStdout();
    write_png_file(path, c.width, c.height, pixels);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    const std::vector<u8> file = read_bytes(path);
    const DecodedPng png = decode_png(file);
    ASSERT_EQ(png.error, "");
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, c.height);
    EXPECT_TRUE(png.pixels == pixels);

    u32 width = 0, height = 0;
    std::string error;
    EXPECT_TRUE(read_with_libpng(file, width, height, error) == pixels) << error;
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Noise doesn't compress, yet costs little more than the stored form.
    EXPECT_LE(file.size(), stored_size(c.width, c.height) * 1.005 + 16);
  }
}

TEST(PngFile, AScreenComesOutCompressed) {
  const DecodedPng screen = launcher_screen();
  ASSERT_EQ(screen.error, "");
  ASSERT_EQ(screen.width, 640u);
  ASSERT_EQ(screen.height, 480u);
  TempFolder folder;
  const std::string path = folder.path / "screen.png";
  ::testing::internal::CaptureStdout();
  write_png_file(path, screen.width, screen.height, screen.pixels);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const std::vector<u8> file = read_bytes(path);
  // Holds stored_size to a known result, because the size limit in the test above rests on that
  // formula.
  EXPECT_EQ(stored_size(640, 480), 922218u);
  EXPECT_LT(file.size(), 50'000u);  // against 922,218 bytes stored
  const DecodedPng png = decode_png(file);
  ASSERT_EQ(png.error, "");
  EXPECT_TRUE(png.pixels == screen.pixels);
  u32 width = 0, height = 0;
  std::string error;
  EXPECT_TRUE(read_with_libpng(file, width, height, error) == screen.pixels) << error;
}

TEST(PngFile, ReplacesAnEarlierFileWhole) {
  TempFolder folder;
  const std::string path = folder.path / "shot.png";
  // Far longer than a 1 x 1 picture, so overwriting in place without truncating would leave a tail
  // of x bytes, which decode_png would reject as a cut-off chunk.
  std::ofstream(path, std::ios::binary) << std::string(5000, 'x');
  const std::vector<u8> red = {0xFF, 0x00, 0x00};
  ::testing::internal::CaptureStdout();
  write_png_file(path, 1, 1, red);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const DecodedPng png = decode_png(read_bytes(path));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.pixels, red);
  EXPECT_EQ(folder_names(folder.path), std::vector<std::string>{"shot.png"});  // nothing left beside it
}

// A write stopped part-way (here by the process's file-size limit) leaves the
// earlier file as it was and nothing beside it.
TEST(PngFile, AWriteStoppedPartWayLeavesTheEarlierFile) {
  TempFolder folder;
  const std::string path = folder.path / "shot.png";
  const std::string earlier(100, 'x');
  std::ofstream(path, std::ios::binary) << earlier;
  // 12,288 bytes of noise can't be squeezed under the 4096-byte limit set below, so the write has
  // to fail part-way.
  const std::vector<u8> noise = random_bytes(64 * 64 * 3, 3);
  const testing::ChildResult result = testing::run_in_child(folder.path, [&] {
    // By default SIGXFSZ ends the process at the limit; ignored, it lets the write fail with
    // EFBIG, the "File too large" expected below. This runs in a child because the lowered limit
    // would stay in force for the other tests.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    write_png_file(path, 64, 64, noise);
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "couldn't write " + path + ": File too large\n");
  EXPECT_EQ(testing::read_file(path), earlier);
  EXPECT_EQ(folder_names(folder.path), std::vector<std::string>{"shot.png"});
}

TEST(PngFile, ReportsWhatCannotBeWrittenAndGoesOn) {
  TempFolder folder;
  const std::string in_folder = (folder.path / "shot.png").string();
  const std::string plain_file = (folder.path / "plain").string();
  std::ofstream(plain_file) << "x";
  const fs::path a_folder = folder.path / "taken";
  fs::create_directory(a_folder);
  const std::vector<u8> two_by_two(12, 0x40);
  struct Case {
    std::string path;
    u32 width, height;
    // Only a view: two_by_two has to outlive the table.
    std::span<const u8> pixels;
    std::string reason;
  };
  // The first three cases have matching pixels and fail on the path alone. Later ones show which
  // reason wins: a side of 0 or a side too large is reported even where the pixel count is wrong
  // too. A 2 x 2 picture needs 12 bytes and 1 x 2 needs 6. For the last case width * height * 3
  // doesn't fit in 64 bits.
  const Case cases[] = {
      {(folder.path / "missing" / "shot.png").string(), 2, 2, two_by_two, "No such file or directory"},
      {plain_file + "/shot.png", 2, 2, two_by_two, "Not a directory"},
      {a_folder.string(), 2, 2, two_by_two, "Is a directory"},  // the name is taken by a folder
      {in_folder, 0, 2, {}, "the picture has a width or height of 0"},
      {in_folder, 2, 0, {}, "the picture has a width or height of 0"},
      {in_folder, 0, 0, two_by_two, "the picture has a width or height of 0"},
      {in_folder, 2, 2, std::span(two_by_two).first(11), "11 bytes of pixels don't match a picture of 2 × 2"},
      {in_folder, 1, 2, two_by_two, "12 bytes of pixels don't match a picture of 1 × 2"},
      {in_folder, 1000001, 1, {}, "the picture of 1000001 × 1 is too large (at most 1000000 × 1000000)"},
      {in_folder, 1, 1000001, {}, "the picture of 1 × 1000001 is too large (at most 1000000 × 1000000)"},
      {in_folder, 0xFFFFFFFFu, 0xFFFFFFFFu, {},
       "the picture of 4294967295 × 4294967295 is too large (at most 1000000 × 1000000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    ::testing::internal::CaptureStdout();
    write_png_file(c.path, c.width, c.height, c.pixels);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "couldn't write " + c.path + ": " + c.reason + "\n");
    // Checked after each case, so a leftover is blamed on the case that made it.
    EXPECT_EQ(folder_names(folder.path), (std::vector<std::string>{"plain", "taken"}));
    EXPECT_TRUE(fs::is_empty(a_folder));
  }
}

}  // namespace
}  // namespace recomp
