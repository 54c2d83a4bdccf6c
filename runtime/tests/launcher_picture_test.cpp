// The launcher's picture for scripted runs on the SDL3 stand-in: which script
// word asks for it, where it goes, and what happens without a window or when
// the read-back fails.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "child_process.h"
#include "host/launcher/launcher_picture.h"
#include "launcher_test_support.h"
#include "png_test_decoder.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::TempFolder;

TEST(LauncherPictureName, TheFirstLauncherWordCounts) {
  EXPECT_EQ(launcher_picture_name(""), std::nullopt);
  EXPECT_EQ(launcher_picture_name("wait:10 shot:a launch:x Launcher:y"), std::nullopt);
  EXPECT_EQ(launcher_picture_name("wait:10 launcher:first launcher:second"), "first");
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
  std::string render(const std::string& script, const std::optional<Sdl3Library>& library) {
    environment.set("RECOMP_SCRIPT", script);
    CaptureStdout();
    render_launcher_picture_on(library, description, options);
    return GetCapturedStdout();
  }
};

TEST_F(LauncherPicture, ItIsSavedOnlyWhenTheScriptAsks) {
  EXPECT_EQ(render("wait:1 shot:a", sdl.library), "");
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
  EXPECT_EQ(render("launcher:a", sdl.library), "");
  sdl.reset();
  sdl.fail("SDL_ConvertSurface");
  EXPECT_EQ(render("launcher:a", sdl.library), "");
  EXPECT_THAT(calls_starting("SDL_Destroy"),
              ElementsAre("SDL_DestroySurface", "SDL_DestroyRenderer", "SDL_DestroyWindow"));
  EXPECT_FALSE(fs::exists(out.path / "a.png"));
}

TEST_F(LauncherPicture, WithoutAnOutputFolderItGoesToTheWorkingFolder) {
  TempFolder work;
  environment.unset("RECOMP_OUT");
  environment.set("RECOMP_SCRIPT", "launcher:here");
  const testing::ChildResult result = testing::run_in_child(work.path, [&] {
    render_launcher_picture_on(sdl.library, description, options);
    return 0;
  });
  EXPECT_EQ(result.out, "launcher saved as here.png\n");
  EXPECT_TRUE(fs::exists(work.path / "here.png"));
}

}  // namespace
}  // namespace recomp
