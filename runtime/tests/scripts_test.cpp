// The scripts that the README gives (scripts/run.sh, scripts/test.sh,
// scripts/tours.sh) share build/release: each works after any other, since
// each configures the folder with every option it relies on. They run in a
// copy of the scripts folder against a stand-in cmake that keeps a cache the
// way CMake does (an option not named keeps the value it had) and knows the
// test program's targets only with the tests on, as the project's build does.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

void put_tool(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

// Configuring writes the named options into "<folder>/cache"; building makes
// a stand-in of each target that logs its arguments (and, in "<log>.folders",
// the folder it runs in).
const char* const standin_cmake = R"sh(echo "cmake $*" >> "$LOG"
if [ "$1" = "-S" ]; then
  folder=$4
  mkdir -p "$folder"
  touch "$folder/cache"
  for a in "$@"; do
    case "$a" in
      -D*=*)
        setting=${a#-D}
        grep -v "^${setting%%=*}=" "$folder/cache" > "$folder/cache.new" || true
        echo "$setting" >> "$folder/cache.new"
        mv "$folder/cache.new" "$folder/cache" ;;
    esac
  done
  exit 0
fi
[ "$1" = "--build" ] || exit 0
folder=$2
shift 2
targets=""
while [ $# -gt 0 ]; do
  if [ "$1" = "--target" ]; then
    shift
    while [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; do targets="$targets $1"; shift; done
  else
    shift
  fi
done
tests=ON
grep -q '^KOLV_TESTS=OFF$' "$folder/cache" && tests=OFF
if [ -z "$targets" ]; then
  targets=winkolv
  [ $tests = ON ] && targets="$targets kolv_test_program kolv_test_games"
fi
for target in $targets; do
  case $target in
    winkolv) path=programs/winkolv/winkolv ;;
    kolv_test_program | kolv_test_games)
      if [ $tests = OFF ]; then echo "ninja: error: unknown target '$target'" >&2; exit 1; fi
      path=tests/e2e/$target ;;
    *) echo "ninja: error: unknown target '$target'" >&2; exit 1 ;;
  esac
  mkdir -p "$folder/$(dirname "$path")"
  printf '#!/bin/sh\necho "%s $*" >> "$LOG"\npwd >> "$LOG.folders"\n' "$target" > "$folder/$path"
  chmod +x "$folder/$path"
done
)sh";

// A copy of the scripts in a folder of its own, with stand-ins for the build tools.
struct ScriptsCopy {
  TempFolder root;
  fs::path tools = root.path / "tools";
  fs::path log = root.path / "log.txt";

  ScriptsCopy() {
    fs::create_directories(root.path / "scripts");
    for (const char* script : {"run.sh", "test.sh", "tours.sh"})
      fs::copy_file(fs::path(KOLV_SOURCE_FOLDER) / "scripts" / script, root.path / "scripts" / script);
    fs::create_directories(tools);
    put_tool(tools / "cmake", standin_cmake);
    put_tool(tools / "ctest", "echo \"ctest $*\" >> \"$LOG\"\n");
    put_tool(tools / "clang++", "exit 1\n");  // no libFuzzer
  }

  testing::ChildResult run(const std::string& script, const std::vector<std::string>& arguments = {},
                           const fs::path& working_folder = {}) {
    std::vector<std::string> command{(root.path / "scripts" / script).string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return testing::run_program("/bin/bash", command, working_folder.empty() ? root.path : working_folder,
                                {{"PATH", tools.string() + ":/usr/bin:/bin"},
                                 {"SKIP_INSTALL", "1"},
                                 {"LOG", log.string()}});
  }
};

TEST(Scripts, EachWorksAfterAnyOtherInTheSharedBuildFolder) {
  std::vector<std::string> scripts = {"run.sh", "test.sh", "tours.sh"};
  std::sort(scripts.begin(), scripts.end());
  do {
    const std::string order = ::testing::PrintToString(scripts);
    ScriptsCopy copy;
    for (const std::string& script : scripts) {
      const testing::ChildResult result = copy.run(script);
      EXPECT_EQ(result.exit_code, 0) << script << " in the order " << order << ":\n" << result.out << result.err;
    }
  } while (std::next_permutation(scripts.begin(), scripts.end()));
}

// The test command's three builds stop at a compiler's warning; the build of
// the program for playing (and of the tours) never does, whichever script
// configured the shared folder before.
TEST(Scripts, OnlyTheTestCommandsBuildsStopAtAWarning) {
  ScriptsCopy copy;
  const auto setting = [&](const char* build) {
    const std::string cache = "\n" + read_file(copy.root.path / "build" / build / "cache");
    for (const char* value : {"ON", "OFF"})
      if (cache.find(std::string("\nKOLV_WERROR=") + value + "\n") != std::string::npos) return std::string(value);
    return std::string("(not named)");
  };
  for (const char* script : {"test.sh", "run.sh", "test.sh", "tours.sh"}) {
    SCOPED_TRACE(script);
    const testing::ChildResult result = copy.run(script);
    ASSERT_EQ(result.exit_code, 0) << result.out << result.err;
    if (std::string(script) == "test.sh") {
      for (const char* build : {"release", "sanitize", "tsan"}) EXPECT_EQ(setting(build), "ON") << build;
    } else {
      EXPECT_EQ(setting("release"), "OFF");
    }
  }
}

TEST(Scripts, ToursBuildTheTestProgramAndStartTheChosenTour) {
  ScriptsCopy copy;
  const fs::path folder = copy.root.path / "tours";
  testing::ChildResult result = copy.run("tours.sh", {"dos", folder.string()});
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  const std::string log = read_file(copy.log);
  EXPECT_THAT(log, HasSubstr("-DKOLV_TESTS=ON"));
  EXPECT_THAT(log, HasSubstr("cmake --build build/release -j "));
  EXPECT_THAT(log, HasSubstr(" --target kolv_test_program kolv_test_games\nkolv_test_games " + folder.string() +
                             "\nkolv_test_program --play --window " + folder.string() + "/dos\n"));

  // Windows by default, in /tmp/kolv-tours; another name is refused.
  fs::remove(copy.log);
  result = copy.run("tours.sh");
  EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
  EXPECT_THAT(read_file(copy.log), HasSubstr("\nkolv_test_program --play --window /tmp/kolv-tours/windows\n"));
  result = copy.run("tours.sh", {"linux"});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "usage: scripts/tours.sh [windows|dos] [folder]\n");
}

// The program runs where the player started the script, so the paths given
// relative to that folder reach it as they were typed, and so does one that
// isn't there (in "scripts"), for the program to say so.
TEST(Scripts, RunStartsTheProgramInTheCallersFolder) {
  ScriptsCopy copy;
  const fs::path here = copy.root.path / "Games";
  fs::create_directories(here);
  write_file(here / "Kolv CD.iso", "");
  const std::vector<std::string> arguments = {"Kolv CD.iso", "--disc=../discs/Kolv CD.iso", "--window"};
  for (const fs::path& folder : {here, copy.root.path / "scripts"}) {
    fs::remove(copy.log);
    fs::remove(copy.log.string() + ".folders");
    const testing::ChildResult result = copy.run("run.sh", arguments, folder);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::string log = read_file(copy.log);
    EXPECT_THAT(log, HasSubstr("cmake -S " + copy.root.path.string() + " -B " + copy.root.path.string() +
                               "/build/release -G Ninja"));
    EXPECT_THAT(log, HasSubstr("\nwinkolv Kolv CD.iso --disc=../discs/Kolv CD.iso --window\n"));
    EXPECT_EQ(read_file(copy.log.string() + ".folders"), folder.string() + "\n");
  }
}

}  // namespace
}  // namespace recomp
