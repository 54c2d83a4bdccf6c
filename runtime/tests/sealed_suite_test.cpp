// The suite on a machine with an SDL3 of its own and perhaps a display: the
// tests that don't test the attended path keep their children off it. The
// test program runs those tests again with the stand-in in the system's place
// (on the library path), recording every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

#include "child_process.h"
#include "host/sdl/sdl3.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::read_file;
using testing::TempFolder;

TEST(SealedSuite, ChildrenOfTestsOfOtherPathsLeaveTheMachinesSdl3Alone) {
  TempFolder folder;
  const fs::path system = folder.path / "system";
  fs::create_directories(system);
  fs::copy_file(KOLV_SDL3_STANDIN, system / "libSDL3.so.0");
  const fs::path calls = folder.path / "calls.txt";
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const testing::ChildResult result = testing::run_program(
      self, {"--gtest_filter=SettleGameFolder.*:GameThread.*", "--gtest_brief=1"}, folder.path,
      {{"LD_LIBRARY_PATH", system.string()}, {"SDL_STANDIN_CALLS", calls.string()}}, 240);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  const std::string recorded = fs::exists(calls) ? read_file(calls) : "";
  EXPECT_THAT(recorded, Not(HasSubstr("SDL_ShowSimpleMessageBox")));
  EXPECT_THAT(recorded, Not(HasSubstr("SDL_CreateWindow")));
  EXPECT_THAT(recorded, Not(HasSubstr("SDL_Init")));
}

// Whatever the machine has, the test program's SDL3 is the stand-in: the one
// the tests load by path answers the runtime's load by SDL3's name.
TEST(SealedSuite, TheRuntimesSdl3IsTheStandIn) {
  const auto library = open_sdl3_library();
  ASSERT_TRUE(library) << sdl3_load_error();
  EXPECT_NE(find_sdl3_function(*library, "standin_reset"), nullptr);
  void* standin = dlopen(KOLV_SDL3_STANDIN, RTLD_NOW);
  EXPECT_EQ(library->handle, standin);
  dlclose(standin);
}

// Tests that reach SDL3 by the runtime's own load (sound output, the DOS
// window, the menu loop, DirectInput's service of the host) run again with
// an SDL3 of the machine's first on the library path, one that marks every
// process that loads it and keeps an allocation the leak checker reports:
// none of them, and none of their children, loads it.
TEST(SealedSuite, TestsReachingSdl3NeverLoadTheMachinesOwn) {
  TempFolder folder;
  const fs::path system = folder.path / "system";
  fs::create_directories(system);
  fs::copy_file(KOLV_MARKING_SDL3, system / "libSDL3.so.0");
  const fs::path marks = folder.path / "marks.txt";
  const fs::path self = fs::read_symlink("/proc/self/exe");
  const testing::ChildResult result = testing::run_program(
      self,
      {"--gtest_filter=SealedSuite.TheRuntimesSdl3IsTheStandIn:DirectInputTest.*:DosMouse.*:DosWindowTest.*:"
       "MenuLoopTest.*:User32Gdi32Names.*:AudioOutput.*:AudioPump.*",
       "--gtest_brief=1"},
      folder.path, {{"LD_LIBRARY_PATH", system.string()}, {"SDL3_MARKS", marks.string()}}, 240);
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_FALSE(fs::exists(marks)) << read_file(marks);

  // A program that asks for SDL3 by its name gets the marking one.
  const testing::ChildResult probe = testing::run_program(
      KOLV_SDL3_PROBE, {}, folder.path, {{"LD_LIBRARY_PATH", system.string()}, {"SDL3_MARKS", marks.string()}});
  EXPECT_EQ(probe.exit_code, 0);
  EXPECT_TRUE(fs::exists(marks));
}

// A program that a test starts finds no SDL3 of the machine's, neither where
// the system's loader keeps one (its cache, its default folders) nor on the
// library path the test program was given (here the marking one), only on a
// library path the test gives it.
TEST(SealedSuite, AProgramATestStartsFindsOnlyTheSdl3TheTestGivesIt) {
  TempFolder folder;
  const fs::path system = folder.path / "system";
  fs::create_directories(system);
  fs::copy_file(KOLV_MARKING_SDL3, system / "libSDL3.so.0");
  fs::create_symlink("libSDL3.so.0", system / "libSDL3.so");
  const fs::path marks = folder.path / "marks.txt";
  testing::ScopedEnvironment inherited;
  inherited.set("LD_LIBRARY_PATH", system.string());
  inherited.set("SDL3_MARKS", marks.string());

  testing::ChildResult probe = testing::run_program(KOLV_SDL3_PROBE, {}, folder.path);
  EXPECT_EQ(probe.exit_code, 1) << "an SDL3 loads by its name";
  EXPECT_FALSE(fs::exists(marks)) << read_file(marks);

  probe = testing::run_program(KOLV_SDL3_PROBE, {}, folder.path, {{"LD_LIBRARY_PATH", system.string()}});
  EXPECT_EQ(probe.exit_code, 0);
  EXPECT_TRUE(fs::exists(marks));
}

}  // namespace
}  // namespace recomp
