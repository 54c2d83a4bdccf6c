// The test program's tour of the Windows release's paths (scenario 8): the
// game's kind of window with its menu, a DirectDraw picture with a palette,
// the menu's dialog, Glide's triangles and linear frame buffer, and a
// DirectSound buffer, driven by a script as a player would drive it. Run
// headless, its screens and its sound are compared with what they must be;
// in the game window on the SDL3 stand-in, the menu bar and the dialog are
// drawn over the picture, and when the stand-in can make an OpenGL context
// their pictures are compared with the ones kept in runtime/tests/pictures
// (KOLV_UPDATE_PICTURES=1 writes those anew).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "child_process.h"
#include "png_test_decoder.h"
#include "test_program_executable.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ChildResult;
using testing::EnvironmentChanges;
using testing::read_file;
using testing::TempFolder;

constexpr const char* dialog_text =
    "dialog \"Start a campaign\":\n  Ready to march?\n  Music [ ]\n  OK (button)\n  Cancel (button)\n"
    "dialog \"Start a campaign\":\n  Ready to march?\n  Music [x]\n  OK (button)\n  Cancel (button)\n"
    "dialog 0x65 closed with 42\ndialog result 42\n";

test_png::DecodedPng read_png(const fs::path& path) {
  const std::string file = fs::exists(path) ? read_file(path) : "";
  return test_png::decode_png(std::vector<u8>(file.begin(), file.end()));
}

// The share of pixels of two pictures of one size with a component more than
// `tolerance` apart.
double differing_share(const test_png::DecodedPng& a, const test_png::DecodedPng& b, int tolerance) {
  std::size_t differing = 0;
  const std::size_t pixels = a.pixels.size() / 3;
  for (std::size_t i = 0; i < pixels; ++i)
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(int{a.pixels[3 * i + k]} - int{b.pixels[3 * i + k]}) > tolerance) {
        ++differing;
        break;
      }
  return pixels == 0 ? 1.0 : static_cast<double>(differing) / static_cast<double>(pixels);
}

// Compares a saved picture with the one kept under `kept_name`, written anew
// first when KOLV_UPDATE_PICTURES is set: at most `share` of the pixels may
// have a component more than `tolerance` apart.
void expect_kept_picture(const test_png::DecodedPng& png, const std::string& kept_name, int tolerance = 0,
                         double share = 0.0) {
  ASSERT_EQ(png.error, "");
  const fs::path kept = fs::path(KOLV_TEST_PICTURES) / kept_name;
  if (std::getenv("KOLV_UPDATE_PICTURES")) {
    const std::vector<u8> bytes = test_png::encode_compressed_png(png.width, png.height, png.pixels);
    testing::write_file(kept, std::string(bytes.begin(), bytes.end()));
  }
  const test_png::DecodedPng expected = read_png(kept);
  ASSERT_EQ(expected.error, "") << kept;
  ASSERT_EQ(expected.width, png.width) << kept;
  ASSERT_EQ(expected.height, png.height) << kept;
  if (tolerance == 0) {
    EXPECT_TRUE(png.pixels == expected.pixels) << "the picture differs from " << kept;
  } else {
    EXPECT_LE(differing_share(png, expected, tolerance), share) << "the picture differs from " << kept;
  }
}

std::vector<u8> rgb_at(const test_png::DecodedPng& png, u32 x, u32 y) {
  const auto at = png.pixels.begin() + static_cast<std::ptrdiff_t>((y * png.width + x) * 3);
  return std::vector<u8>(at, at + 3);
}

class WindowsTour : public ::testing::Test {
 protected:
  TempFolder work;  // the working folder, with the game in "game"
  TempFolder home;  // HOME, the XDG folders and the program's folder
  fs::path out = work.path / "out";

  fs::path program_folder() const { return home.path / "program"; }

  WindowsTour() {
    fs::create_directories(out);
    fs::create_directories(work.path / "game/Kolv");
    fs::create_directories(program_folder());
    const std::vector<u8> exe = testing::test_program::windows_tour_executable();
    testing::write_file(work.path / "game/Kolv/WINKOLV.EXE", std::string(exe.begin(), exe.end()));
  }

  ChildResult run(const std::string& script, EnvironmentChanges changes = {}) {
    EnvironmentChanges environment = {
        {"RECOMP_HEADLESS", "1"},
        {"HOME", home.path.string()},
        {"XDG_CONFIG_HOME", (home.path / "config").string()},
        {"XDG_DATA_HOME", (home.path / "data").string()},
        {"APPIMAGE", (program_folder() / "kolv_test_program.AppImage").string()},
        {"RECOMP_SCRIPT", script},
        {"RECOMP_OUT", out.string()},
        {"RECOMP_SCALE", "1"},
    };
    for (const char* name : {"RECOMP_TRACE", "RECOMP_IMPORTS", "RECOMP_FULLSCREEN", "RECOMP_GLIDE", "RECOMP_THREADS",
                             "SDL_STANDIN_FAIL", "SDL_STANDIN_EVENTS"})
      environment.emplace_back(name, std::nullopt);
    environment.insert(environment.end(), changes.begin(), changes.end());
    return testing::run_program(KOLV_TEST_PROGRAM, {"game"}, work.path, std::move(environment), 40);
  }
};

// The whole tour headless: the DirectDraw picture through the palette, the
// dialog that the menu's command opens, answered; the Glide picture, and the
// sound buffer's recording.
TEST_F(WindowsTour, AScriptedRunShowsEveryPathAndPlaysTheSound) {
  const ChildResult result = run(
      "wait:0.2 shot:directdraw pick:0,0 wait:0.05 press:3 wait:0.05 press:1 wait:0.05 key:32 wait:0.2 shot:glide "
      "record:tour,0.5 key:83 wait:3.5 key:27");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(result.out,
              HasSubstr("1 modules loaded, 6 functions, 21 imports for the runtime\n"
                        "the game window is open: Alt opens its menu\n"
                        "DirectDraw shows its picture: space draws with Glide, S plays a sound, Escape ends\n"
                        "frame 1 saved as directdraw.png, 12 colours\n"
                        "picked Campaign... (9c41)\n" +
                        std::string(dialog_text) +
                        "Glide at 640x480, drawn by the processor\n"
                        "Glide shows its picture\n"));
  EXPECT_THAT(result.out, HasSubstr("playing S\n"));
  EXPECT_THAT(result.out, HasSubstr("the tour ended\nthe game's entry point returned"));

  // DirectDraw: twelve bands of 40 rows in the palette's colours 0 to 11,
  // and colour 5 filled at (100, 100)-(200, 150).
  const test_png::DecodedPng directdraw = read_png(out / "directdraw.png");
  ASSERT_EQ(directdraw.error, "");
  ASSERT_EQ(directdraw.width, 640u);
  ASSERT_EQ(directdraw.height, 480u);
  int wrong = 0;
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) {
      const u32 i = x >= 100 && x < 200 && y >= 100 && y < 150 ? 5 : y / 40;
      wrong += rgb_at(directdraw, x, y) !=
               std::vector<u8>{static_cast<u8>(16 * i), static_cast<u8>(255 - 16 * i), static_cast<u8>(64 * (i & 3))};
    }
  EXPECT_EQ(wrong, 0);

  // Glide: the cleared buffer, the three triangles (the second over the
  // first), and the frame buffer's frame and blocks over them.
  const test_png::DecodedPng glide = read_png(out / "glide.png");
  ASSERT_EQ(glide.error, "");
  ASSERT_EQ(glide.width, 640u);
  ASSERT_EQ(glide.height, 480u);
  struct Point {
    const char* what;
    u32 x, y;
    std::vector<u8> rgb;
  };
  const Point points[] = {
      {"the cleared buffer", 620, 200, {0x20, 0x30, 0x40}},
      {"the first triangle", 150, 380, {255, 64, 32}},
      {"the second triangle over the first", 300, 360, {48, 224, 96}},
      {"the third triangle", 560, 400, {64, 96, 255}},
      {"the frame", 2, 300, {255, 255, 255}},
      {"the frame's bottom", 320, 478, {255, 255, 255}},
      {"the first block", 45, 25, {255, 0, 0}},
      {"the sixth block", 345, 35, {0, 0, 255}},
      {"between the blocks", 90, 30, {0x20, 0x30, 0x40}},
  };
  for (const Point& p : points) EXPECT_EQ(rgb_at(glide, p.x, p.y), p.rgb) << p.what;
  expect_kept_picture(glide, "windows-tour-glide.png");

  // The sound: the buffer of the sound scenario, so its recording.
  const fs::path wav = out / "tour.wav";
  ASSERT_TRUE(fs::exists(wav)) << result.out;
  const std::vector<i16> all = testing::wav_samples(read_file(wav));
  std::size_t first = 0;
  while (first < all.size() && std::abs(all[first]) <= 16) ++first;
  first &= ~std::size_t{1};
  const std::vector<i16> expected =
      testing::wav_samples(read_file(fs::path(KOLV_SOURCE_FOLDER) / "runtime/tests/data/sound/directsound.wav"));
  ASSERT_GE(all.size() - first, expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_LE(std::abs(all[first + i] - expected[i]), 1) << i;
}

// In the game window on the stand-in: the window is made as the game makes
// it, Alt brings up the menu bar with its popup over the DirectDraw picture,
// and the dialog opens over it; Glide shows through the same window.
TEST_F(WindowsTour, TheGameWindowShowsTheMenuBarAndTheDialog) {
  fs::copy_file(KOLV_SDL3_STANDIN, program_folder() / "libSDL3.so.0");
  const fs::path calls = home.path / "sdl-calls.txt";
  const ChildResult result = run("wait:0.2 alt pick:0,0 wait:0.05 press:3 wait:0.05 press:1 wait:0.05 key:32 wait:0.2 "
                                 "shot:glide key:27",
                                 {{"RECOMP_HEADLESS", std::nullopt},
                                  {"RECOMP_GLIDE", "gpu"},  // OpenGL even on a software rasteriser
                                  {"SDL_STANDIN_CALLS", calls.string()}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("the game window is open: Alt opens its menu\n"));
  EXPECT_THAT(result.out, HasSubstr("picked Campaign... (9c41)\n"));
  EXPECT_THAT(result.out, HasSubstr("dialog 0x65 closed with 42\ndialog result 42\n"));
  EXPECT_THAT(result.out, HasSubstr("Glide shows its picture\n"));
  EXPECT_THAT(result.out, HasSubstr("the tour ended\n"));
  const std::string recorded = fs::exists(calls) ? read_file(calls) : "";
  EXPECT_THAT(recorded, HasSubstr("SDL_CreateWindow Kolv 1280x960"));

  if (result.out.find("so the processor draws") != std::string::npos)
    GTEST_SKIP() << "no OpenGL context here (Mesa's EGL is needed), so no menu or dialog picture is saved";
  EXPECT_THAT(recorded, HasSubstr("SDL_GL_SwapWindow"));
  EXPECT_THAT(result.out, HasSubstr("menu saved as menu.png\n"));
  EXPECT_THAT(result.out, HasSubstr("dialog saved as dialog-65.png\n"));
  // Drawn through OpenGL with linear filtering, whose last bits may differ
  // from one driver to another.
  expect_kept_picture(read_png(out / "menu.png"), "windows-tour-menu.png", 16, 0.005);
  expect_kept_picture(read_png(out / "dialog-65.png"), "windows-tour-dialog.png", 16, 0.005);
}

// The game folders for a person to start the tours by hand hold what the
// tests run.
TEST(TestGames, TheFoldersHoldTheToursExecutables) {
  const TempFolder folder;
  const ChildResult result = testing::run_program(KOLV_TEST_GAMES, {(folder.path / "tours").string()}, folder.path);
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("tours/windows: the Windows tour"));
  const auto bytes = [](const std::vector<u8>& v) { return std::string(v.begin(), v.end()); };
  EXPECT_TRUE(read_file(folder.path / "tours/windows/Kolv/WINKOLV.EXE") ==
              bytes(testing::test_program::windows_tour_executable()));
  EXPECT_TRUE(read_file(folder.path / "tours/dos/DRAV.EXE") == bytes(testing::test_program::dos_tour_executable()));
  EXPECT_EQ(read_file(folder.path / "tours/dos/data/Input.dat"), "from the test");
  EXPECT_TRUE(fs::exists(folder.path / "tours/dos/Kolv/MAIN.PAC"));

  const ChildResult usage = testing::run_program(KOLV_TEST_GAMES, {}, folder.path);
  EXPECT_EQ(usage.exit_code, 2);
}

}  // namespace
}  // namespace recomp
