// The suite on a machine with an SDL3 of its own and perhaps a display: the
// tests that don't test the attended path keep their children off it. The
// test program runs those tests again with the stand-in in the system's place
// (on the library path), recording every call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "child_process.h"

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

}  // namespace
}  // namespace recomp
