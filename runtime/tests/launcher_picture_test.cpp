// The launcher's picture for scripted runs on the SDL3 stand-in: which script
// word asks for it, where it goes, and what happens without a window or when
// the read-back fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "host/launcher/launcher_picture.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/launcher_screen.h"
#include "launcher_test_support.h"
#include "png_test_decoder.h"
#include "scoped_environment.h"
#include "system_fonts_test_support.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::TempFolder;

// A script without the word gives nullopt, while a bare "launcher:" gives an empty name, which
// still counts as asking. The prefix must match in full and in case, so "launch:x" and
// "Launcher:y" are passed over.
TEST(LauncherPictureName, TheFirstLauncherWordCounts) {
  EXPECT_EQ(launcher_picture_name(""), std::nullopt);
  EXPECT_EQ(launcher_picture_name("wait:10 shot:a launch:x Launcher:y"), std::nullopt);
  EXPECT_EQ(launcher_picture_name("wait:10 launcher:first launcher:second"), "first");
  // The em space in front is skipped and the no-break space ends the first word right after its
  // colon, so the name is empty and "launcher:b" comes too late.
  EXPECT_EQ(launcher_picture_name("\xE2\x80\x83launcher:\xC2\xA0launcher:b"), "");  // Unicode spaces split words
  EXPECT_EQ(launcher_picture_name("launcher:a:b"), "a:b");
}

struct LauncherPicture : testing::LauncherOnStandin {
  TempFolder out;
  testing::ScopedEnvironment environment;
  LaunchOptions options;

  LauncherPicture() {
    environment.set("RECOMP_OUT", out.path.string());
    options.folder = "/nowhere";
  }
  // Returns only what went to standard output; nullopt as the library plays a machine without
  // SDL3. googletest allows one capture of stdout at a time, so each one must be fetched before
  // the next begins.
  std::string render(const std::string& script, const std::optional<Sdl3Library>& library) {
    environment.set("RECOMP_SCRIPT", script);
    CaptureStdout();
    render_launcher_picture_on(library, description, options);
    return GetCapturedStdout();
  }
};

TEST_F(LauncherPicture, ItIsSavedOnlyWhenTheScriptAsks) {
  EXPECT_EQ(render("wait:1 shot:a", sdl.library), "");
  // Without the word the library isn't touched at all, so no window flashes up in ordinary
  // scripted runs.
  EXPECT_THAT(sdl.calls(), ::testing::IsEmpty());

  sdl.set_usable_bounds(1366, 728);  // scale 2
  EXPECT_EQ(render("launcher:", sdl.library), "launcher saved as .png\n");
  const std::string file = testing::read_file(out.path / ".png");
  const test_png::DecodedPng png = test_png::decode_png(std::vector<u8>(file.begin(), file.end()));
  EXPECT_EQ(png.error, "");
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  // Drawn without presenting, read back, converted, everything released.
  const auto calls = sdl.calls();
  EXPECT_THAT(calls, Not(Contains("SDL_RenderPresent")));
  EXPECT_THAT(calls, Contains(::testing::EndsWith("Start game")));
  // Two surfaces are released because the conversion makes a second one beside the surface read
  // back. The renderer goes before its window.
  const std::vector<std::string> tail(calls.end() - 6, calls.end());
  EXPECT_THAT(tail, ElementsAre("SDL_RenderReadPixels whole", "SDL_ConvertSurface 0x17101803",
                                "SDL_DestroySurface", "SDL_DestroySurface", "SDL_DestroyRenderer",
                                "SDL_DestroyWindow"));
}

TEST_F(LauncherPicture, WithoutAWindowOrAReadBackNothingIsSaved) {
  EXPECT_EQ(render("launcher:a", std::nullopt), "no window for the launcher's picture\n");
  sdl.fail("SDL_CreateWindow");
  EXPECT_EQ(render("launcher:a", sdl.library), "no window for the launcher's picture\n");

  sdl.reset();
  sdl.fail("SDL_RenderReadPixels");
  // The window did open, so the "no window" message must not appear, nor may a file be reported as
  // saved.
  EXPECT_EQ(render("launcher:a", sdl.library), "");
  sdl.reset();
  sdl.fail("SDL_ConvertSurface");
  EXPECT_EQ(render("launcher:a", sdl.library), "");
  // The failed conversion made no second surface, so one release is expected here instead of two;
  // the renderer and window must still go. The reset above keeps the earlier renders' calls out of
  // this list.
  EXPECT_THAT(calls_starting("SDL_Destroy"),
              ElementsAre("SDL_DestroySurface", "SDL_DestroyRenderer", "SDL_DestroyWindow"));
  EXPECT_FALSE(fs::exists(out.path / "a.png"));
}

TEST_F(LauncherPicture, WithoutAnOutputFolderItGoesToTheWorkingFolder) {
  TempFolder work;
  environment.unset("RECOMP_OUT");
  environment.set("RECOMP_SCRIPT", "launcher:here");
  // The working folder belongs to the whole process, so a child runs in the temporary one and the
  // test process keeps its own.
  const testing::ChildResult result = testing::run_in_child(work.path, [&] {
    render_launcher_picture_on(sdl.library, description, options);
    return 0;
  });
  EXPECT_EQ(result.out, "launcher saved as here.png\n");
  EXPECT_TRUE(fs::exists(work.path / "here.png"));
}

// Letters beyond ASCII in the launcher, compared with
// tests/pictures/launcher-letters.png (KOLV_UPDATE_PICTURES=1 writes it
// anew): the folder's path with umlauts, and a status line with letters of
// Latin Extended-A and an arrow, which has no glyph and is drawn as the box
// (no installed font is asked for it here).
TEST_F(LauncherPicture, LettersBeyondAsciiAreDrawn) {
  testing::ScopedSystemFonts no_fonts(SystemFonts::none());
  sdl.set_usable_bounds(800, 560);  // scale 2
  LauncherWindow window = open();
  options.folder = "/Spiele Ordner \xC3\xB6/k\xC3\xB6lv disc.iso";
  const auto rows = build_launcher_rows(description, options.folder, false);
  // The literal is split before "d" and "e" because both are hex digits: "\xB3d" would be read as
  // one escape too large for a char.
  const LauncherNotice notice{.text = "\xC5\x81\xC3\xB3" "d\xC5\xBA \xE2\x86\x92 Stra\xC3\x9F" "e, \xC5\x92uvre"};
  draw_launcher_screen(window, description, options, rows, {"", false}, std::nullopt, 0, false, notice);
  int w = 0, h = 0;
  const std::vector<std::uint32_t> shown = sdl.shown(w, h);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  std::vector<u8> rgb;
  // Each pixel holds red, green and blue in its low 24 bits, and the top byte is dropped:
  // 0xFF102030 becomes 10 20 30, the byte order compared below.
  for (const std::uint32_t p : shown) rgb.insert(rgb.end(), {u8(p >> 16), u8(p >> 8), u8(p)});
  close_launcher_window(window);

  const fs::path expected_file = fs::path(KOLV_TEST_PICTURES) / "launcher-letters.png";
  // Being set is enough, even to an empty value. The new file is then read back and compared like
  // any other.
  if (std::getenv("KOLV_UPDATE_PICTURES")) {
    const std::vector<u8> bytes = test_png::encode_compressed_png(640, 480, rgb);
    testing::write_file(expected_file, std::string(bytes.begin(), bytes.end()));
  }
  const std::string expected_bytes = testing::read_file(expected_file);
  const test_png::DecodedPng expected =
      test_png::decode_png(std::vector<u8>(expected_bytes.begin(), expected_bytes.end()));
  ASSERT_EQ(expected.error, "") << expected_file;
  ASSERT_EQ(expected.width, 640u);
  // The height needs no check of its own: at equal width, another height changes the number of
  // bytes and the comparison fails.
  EXPECT_TRUE(rgb == expected.pixels) << "the picture differs from " << expected_file;
}

}  // namespace
}  // namespace recomp
