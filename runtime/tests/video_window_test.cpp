// The game window's set-up on the SDL3 stand-in: OpenGL with the presenter or
// the processor with SDL's 2D renderer, as the environment and the driver
// decide, and the failures that fall back or give no window.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video/error_box.h"
#include "host/video/host_video.h"
#include "panic_message.h"
#include "scoped_environment.h"
#include "video_test_support.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::internal::CaptureStderr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStderr;
using ::testing::internal::GetCapturedStdout;
using testing::ScopedEnvironment;
using testing::StandinSdl;

// An icon whose first pixel is 01 02 03 04.
std::vector<u8> icon(std::size_t size = 64 * 64 * 4) {
  // The default is 64 x 64 pixels of 4 bytes, 16384 in all, the size the set-up accepts. Sizes
  // below 4, zero included, are handled by the min in the loop.
  std::vector<u8> bytes(size, 0);
  for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i) bytes[i] = static_cast<u8>(i + 1);
  return bytes;
}

// The environment every case starts from: nothing of the runtime's set.
struct WindowTest : ::testing::Test {
  ScopedEnvironment environment;
  StandinSdl sdl;

  WindowTest() {
    // A value left in the shell that starts the tests would otherwise steer the set-up down
    // another path.
    for (const char* name : {"RECOMP_HEADLESS", "RECOMP_GLIDE", "RECOMP_NO_VSYNC", "RECOMP_FULLSCREEN"})
      environment.unset(name);
  }

  // An empty span stands for no icon. The bytes are only borrowed, so the caller keeps them alive
  // during the call.
  std::optional<HostVideo> open(std::span<const u8> icon_bytes = {}) {
    return create_game_window_on(sdl.library, "Kolv", icon_bytes);
  }

  // The window set-up with OpenGL kept on a software driver; skips when the
  // stand-in can make no OpenGL context here.
  std::optional<HostVideo> open_gl(std::string& out) {
    // With this value a software driver such as llvmpipe is kept, where the default would fall
    // back to the processor.
    environment.set("RECOMP_GLIDE", "gpu");
    CaptureStdout();
    std::optional<HostVideo> video = open();
    // The capture ends before returning, since GoogleTest allows one stdout capture at a time. The
    // text goes to the caller, whose SKIP_WITHOUT_OPENGL does the actual skipping.
    out = GetCapturedStdout();
    return video;
  }
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave the helper and the test would go on.
#define SKIP_WITHOUT_OPENGL(out)                                              \
  if ((out).find("no OpenGL 3.3 here") != std::string::npos)                  \
  GTEST_SKIP() << "no OpenGL context can be made here (Mesa's EGL is needed)"

TEST_F(WindowTest, HeadlessRunsHaveNoWindowEvenWithAnEmptyValue) {
  environment.set("RECOMP_HEADLESS", "");
  EXPECT_FALSE(create_game_window("Kolv", {}));
}

TEST_F(WindowTest, TheProcessorDrawsWhenAsked) {
  environment.set("RECOMP_GLIDE", "cpu");
  const std::vector<u8> picture = icon();
  const std::optional<HostVideo> video = open(picture);
  ASSERT_TRUE(video);
  // ElementsAre pins the whole sequence, so an added, missing or reordered call fails. The icon's
  // pitch of 256 is 64 pixels of 4 bytes, and its first pixel is the 1, 2, 3, 4 written by icon().
  EXPECT_THAT(sdl.calls(), ElementsAre("SDL_SetHint SDL_MOUSE_RELATIVE_SYSTEM_SCALE 1", "SDL_Init 0x20",
                                       "SDL_Init 0x2000", "SDL_CreateWindow Kolv 1280x960 0x20",
                                       "SDL_CreateSurfaceFrom 64x64 0x16762004 pitch 256",
                                       "SDL_SetWindowIcon 64x64 first pixel 01020304", "SDL_CreateRenderer (default)",
                                       "SDL_SetRenderVSync 1", "SDL_SetRenderLogicalPresentation 640x480 2",
                                       "SDL_CreateTexture 0x15151002 1 640x480", "SDL_HideCursor"));
  EXPECT_EQ(video->mode, PresentMode::processor);
  EXPECT_TRUE(video->vsync);
  EXPECT_FALSE(video->fullscreen);
  EXPECT_EQ(video->last_kind, shown_nothing_yet);
  EXPECT_NE(video->texture, nullptr);
  EXPECT_NE(video->sdl.poll_event, nullptr);
  EXPECT_EQ(video->sdl.flush_renderer, nullptr);  // OpenGL modes only
}

// What the environment and the icon change in processor drawing.
TEST_F(WindowTest, SettingsOfTheProcessorWindow) {
  // A null setting stands for a variable that isn't set, as opposed to an empty one. vsync_called
  // is whether SDL was asked at all, vsync what the window records.
  struct Case {
    const char* name;
    const char* no_vsync;
    const char* fullscreen;
    std::size_t icon_size;
    bool vsync_called, vsync, fullscreen_called, icon_set;
  };
  // The two variables are read differently: an empty RECOMP_NO_VSYNC already turns vsync off,
  // while RECOMP_FULLSCREEN needs exactly "1". The size 16383 is one byte short of a 64 x 64 icon,
  // and the window still opens without it.
  const Case cases[] = {
      {"defaults", nullptr, nullptr, 16384, true, true, false, true},
      {"no vsync, not even asked for", "", nullptr, 16384, false, false, false, true},
      {"full screen", nullptr, "1", 16384, true, true, true, true},
      {"full screen only for 1", nullptr, "true", 16384, true, true, false, true},
      {"yes isn't 1", nullptr, "yes", 16384, true, true, false, true},
      {"01 isn't 1", nullptr, "01", 16384, true, true, false, true},
      {"an icon of another size is ignored", nullptr, nullptr, 16383, true, true, false, false},
      {"no icon", nullptr, nullptr, 0, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the calls of the row before, which called() would otherwise find again.
    sdl.reset();
    environment.set("RECOMP_GLIDE", "cpu");
    environment.put("RECOMP_NO_VSYNC", c.no_vsync);
    environment.put("RECOMP_FULLSCREEN", c.fullscreen);
    const std::vector<u8> picture = icon(c.icon_size);
    const std::optional<HostVideo> video = open(picture);
    ASSERT_TRUE(video);
    EXPECT_EQ(sdl.called("SDL_SetRenderVSync"), c.vsync_called);
    EXPECT_EQ(video->vsync, c.vsync);
    EXPECT_EQ(sdl.called("SDL_SetWindowFullscreen 1"), c.fullscreen_called);
    EXPECT_EQ(video->fullscreen, c.fullscreen_called);
    EXPECT_EQ(sdl.called("SDL_SetWindowIcon"), c.icon_set);
  }
}

TEST_F(WindowTest, FailuresThatLeaveNoWindow) {
  // With processor drawing asked for there is nothing left to fall back to, so each of these
  // failures ends in no window.
  for (const char* failing : {"SDL_Init", "SDL_CreateWindow", "SDL_CreateRenderer"}) {
    SCOPED_TRACE(failing);
    sdl.reset();
    sdl.fail(failing);
    environment.set("RECOMP_GLIDE", "cpu");
    EXPECT_FALSE(open());
  }
  // Without processor drawing asked for, a window that fails for OpenGL fails
  // again for the processor.
  sdl.reset();
  environment.unset("RECOMP_GLIDE");
  sdl.fail("SDL_CreateWindow");
  EXPECT_FALSE(open());
  // The hint and both SDL_Init calls appear once, so the second attempt builds on the first one's
  // initialisation. The OpenGL attributes come before the window, as SDL requires, and only the
  // first window has the extra flag bit 0x2.
  EXPECT_THAT(sdl.calls(), ElementsAre("SDL_SetHint SDL_MOUSE_RELATIVE_SYSTEM_SCALE 1", "SDL_Init 0x20",
                                       "SDL_Init 0x2000", "SDL_GL_SetAttribute 17 3", "SDL_GL_SetAttribute 18 3",
                                       "SDL_GL_SetAttribute 20 1", "SDL_CreateWindow Kolv 1280x960 0x22",
                                       "SDL_CreateWindow Kolv 1280x960 0x20"));
}

TEST_F(WindowTest, AnSdl3WithoutTheSetUpsFunctionsStops) {
  void* foreign = dlopen(KOLV_FOREIGN_SDL3, RTLD_NOW);
  // The library itself must load, so that the panic below comes from the missing function and not
  // from a failed dlopen.
  ASSERT_NE(foreign, nullptr) << dlerror();
  EXPECT_EQ(testing::panic_message([&] { create_game_window_on(Sdl3Library{foreign}, "Kolv", {}); }),
            "this SDL3 has no SDL_Init");
}

TEST_F(WindowTest, ATitleWithAZeroByteStops) {
  using namespace std::string_view_literals;
  // The sv suffix keeps all 5 characters. As a plain C string the title would end after "Ko".
  EXPECT_EQ(testing::panic_message([&] { create_game_window_on(sdl.library, "Ko\0lv"sv, {}); }),
            "the window title holds a zero byte");
}

TEST_F(WindowTest, NoOpenGLContextMeansTheProcessorDraws) {
  // Fails after the OpenGL window has been made, so that window has to be destroyed before the
  // processor gets its own.
  sdl.fail("SDL_GL_CreateContext");
  CaptureStdout();
  const std::optional<HostVideo> video = open();
  EXPECT_EQ(GetCapturedStdout(), "no OpenGL 3.3 here, so the processor draws\n");
  ASSERT_TRUE(video);
  EXPECT_EQ(video->mode, PresentMode::processor);
  EXPECT_TRUE(sdl.called("SDL_DestroyWindow"));
}

TEST_F(WindowTest, ASoftwareOpenGLFallsBackUnlessGpuIsAsked) {
  CaptureStdout();
  // The fixture left RECOMP_GLIDE unset, so the driver's name alone decides here.
  const std::optional<HostVideo> video = open();
  const std::string out = GetCapturedStdout();
  SKIP_WITHOUT_OPENGL(out);
  // Mesa's surfaceless platform draws with llvmpipe, quoted as the driver
  // names itself.
  EXPECT_THAT(out, StartsWith("OpenGL here is software (llvmpipe"));
  EXPECT_THAT(out, HasSubstr("), so the processor draws\n"));
  ASSERT_TRUE(video);
  EXPECT_EQ(video->mode, PresentMode::processor);
  EXPECT_TRUE(sdl.called("SDL_GL_DestroyContext"));

  sdl.reset();
  std::string gpu_out;
  // The same driver again, now with "gpu" asked for: the context is kept and the message names the
  // renderer.
  const std::optional<HostVideo> kept = open_gl(gpu_out);
  EXPECT_THAT(gpu_out, StartsWith("OpenGL "));
  EXPECT_THAT(gpu_out, HasSubstr(" on llvmpipe"));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->mode, PresentMode::gl);
  EXPECT_TRUE(kept->vsync);
  EXPECT_EQ(kept->texture, nullptr);
  ASSERT_NE(kept->overlay_surface, nullptr);
  // The overlay is 640 x 480 times 3, which goes with the render scale of 3 checked below: drawing
  // in picture coordinates fills the whole surface.
  EXPECT_EQ(kept->overlay_surface->w, 1920);
  EXPECT_EQ(kept->overlay_surface->h, 1440);
  EXPECT_NE(kept->program, 0u);
  EXPECT_NE(kept->picture_texture, kept->overlay_texture);
  EXPECT_NE(kept->sdl.flush_renderer, nullptr);
  EXPECT_TRUE(sdl.called("SDL_SetRenderScale 3 3"));
  EXPECT_TRUE(sdl.called("SDL_GL_SetSwapInterval 1"));
  // The overlay's renderer comes from SDL_CreateSoftwareRenderer, which this prefix doesn't match.
  EXPECT_FALSE(sdl.called("SDL_CreateRenderer"));
}

TEST_F(WindowTest, WithoutVsyncTheSwapIntervalIsZero) {
  environment.set("RECOMP_NO_VSYNC", "1");
  std::string out;
  const std::optional<HostVideo> video = open_gl(out);
  SKIP_WITHOUT_OPENGL(out);
  ASSERT_TRUE(video);
  EXPECT_FALSE(video->vsync);
  EXPECT_TRUE(sdl.called("SDL_GL_SetSwapInterval 0"));
}

TEST_F(WindowTest, OpenGLProblemsFallBackQuietly) {
  struct Case {
    const char* failing;
    const char* error;
  };
  // Each row breaks a step that follows a working context. The "gl:" prefix names an OpenGL
  // function instead of an SDL one, and only that row leaves a line on stderr.
  const Case cases[] = {
      {"gl:glBlitFramebuffer", "this OpenGL has no glBlitFramebuffer\n"},
      {"SDL_CreateSurface", ""},
      {"SDL_CreateSoftwareRenderer", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    sdl.reset();
    sdl.fail(c.failing);
    CaptureStderr();
    std::string out;
    const std::optional<HostVideo> video = open_gl(out);
    // Read before the skip below, which would otherwise return with the capture still running.
    const std::string err = GetCapturedStderr();
    SKIP_WITHOUT_OPENGL(out);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->mode, PresentMode::processor);
    EXPECT_EQ(err, c.error);
    EXPECT_TRUE(sdl.called("SDL_GL_DestroyContext"));
    // The fallback isn't announced on stdout here, unlike a missing context or a software driver.
    EXPECT_THAT(out, ::testing::Not(HasSubstr("processor draws")));
  }
}

// The names are matched on a part of the text, whatever its case. "Mesa" alone doesn't count, as
// the Intel name shows, and an empty name isn't software.
TEST(OpenGLRenderer, SoftwareDriversAreFoundInAnyCase) {
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa SWRAST", "Some Software Renderer"})
    EXPECT_TRUE(opengl_renderer_is_software(name)) << name;
  for (const char* name : {"AMD Radeon RX 6600", "Mesa Intel(R) UHD Graphics 620", ""})
    EXPECT_FALSE(opengl_renderer_is_software(name)) << name;
}

}  // namespace
}  // namespace recomp

namespace recomp {
namespace {

TEST(ErrorBoxText, AZeroByteInsideStops) {
  testing::StandinSdl sdl;
  EXPECT_TRUE(show_message_box_on(sdl.library, "Kolv", "The disc can't be read."));
  EXPECT_THAT(sdl.calls(), ::testing::ElementsAre("SDL_ShowSimpleMessageBox flags=0x10 window=none title=Kolv "
                                                  "message=The disc can't be read."));
  using namespace std::string_literals;
  // The s suffix keeps the zero byte inside the string, giving a length of 3.
  EXPECT_EQ(testing::panic_message([&] { show_message_box_on(sdl.library, "Kolv", "a\0b"s); }),
            "the message box's text holds a zero byte");
  // A zero byte at the very end counts too, though as a C string the title would look like a plain
  // "K". The title's panic has the same wording as the message's.
  EXPECT_EQ(testing::panic_message([&] { show_message_box_on(sdl.library, "K\0"s, "text"); }),
            "the message box's text holds a zero byte");
  // Still the one call from the valid box, so both bad texts were stopped before reaching SDL.
  EXPECT_EQ(sdl.calls().size(), 1u);
}

}  // namespace
}  // namespace recomp
