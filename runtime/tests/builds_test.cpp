/*
 * Checks how a flat list of build descriptors is cut into builds and how the files in a folder
 * choose one of them. Grouping is checked through index pairs, which show both where a build
 * starts and where it ends. The choice is checked in a temporary folder that fills up during a
 * test, so each pick depends on the files put there by the steps before it.
 */
#include "start/builds.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "child_process.h"
#include "program.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The descriptor indices each build spans, as [first, end) pairs.
std::vector<std::pair<std::size_t, std::size_t>> spans_of(std::span<const BuildDescriptor> list) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const auto& build : group_build_files(list)) {
    // Each build is a view into `list` itself, so the distance between the data pointers is the
    // index of its first descriptor.
    const auto first = static_cast<std::size_t>(build.data() - list.data());
    out.emplace_back(first, first + build.size());
  }
  return out;
}

BuildDescriptor file(std::string_view path, bool first) { return {path, "", "", 0x400000, first}; }

TEST(Builds, EachBuildRunsFromAFirstFileToTheNext) {
  using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(spans_of({}), Spans{});

  const BuildDescriptor one[] = {file("A.EXE", true)};
  EXPECT_EQ(spans_of(one), (Spans{{0, 1}}));

  // The first descriptor starts a build even without its flag.
  const BuildDescriptor unflagged_start[] = {file("A.EXE", false), file("A.DLL", false), file("B.EXE", true)};
  EXPECT_EQ(spans_of(unflagged_start), (Spans{{0, 2}, {2, 3}}));
  const BuildDescriptor no_flags[] = {file("A.EXE", false), file("A.DLL", false)};
  EXPECT_EQ(spans_of(no_flags), (Spans{{0, 2}}));

  // The flags at 0, 1 and 4 start builds; each ends at the next flag, the last at the list's size,
  // 5.
  const BuildDescriptor mixed[] = {file("A.EXE", true), file("B.EXE", true), file("B1.DLL", false),
                                   file("B2.DLL", false), file("C.EXE", true)};
  EXPECT_EQ(spans_of(mixed), (Spans{{0, 1}, {1, 4}, {4, 5}}));
}

class PickBuild : public ::testing::Test {
 protected:
  TempFolder folder;
  // Only a view: a test that puts its own list here must keep the array alive while it picks.
  std::span<const BuildDescriptor> builds = kolv::program_description().builds;

  void put(const fs::path& relative) {
    fs::create_directories((folder.path / relative).parent_path());
    std::ofstream(folder.path / relative) << "x";
  }
  std::string_view picked() {
    const auto build = pick_build(builds, folder.path);
    return build.empty() ? "(none)" : build.front().path;
  }
};

TEST_F(PickBuild, TheProgramsTwoReleases) {
  ASSERT_EQ(builds.size(), 2u);
  EXPECT_EQ(picked(), "Kolv/WINKOLV.EXE") << "neither file: the first build";

  put("drav.exe");
  EXPECT_EQ(picked(), "DRAV.EXE");

  // Both: the Windows release, in whatever letter case its file is spelt.
  put("kOLV/WinKolv.Exe");
  EXPECT_EQ(picked(), "Kolv/WINKOLV.EXE");
}

TEST_F(PickBuild, OnlyAFirstFileChoosesItsBuild) {
  const BuildDescriptor list[] = {file("A/MAIN.EXE", false), file("A/LIB.DLL", false), file("B.EXE", true),
                                  file("B.DLL", false)};
  builds = list;
  put("b.dll");  // a library of the second build: no choice
  put("a/lib.dll");
  // Neither first file is there yet, so the pick falls back to the first build.
  EXPECT_EQ(picked(), "A/MAIN.EXE");
  put("B.exe");
  EXPECT_EQ(picked(), "B.EXE");
  EXPECT_EQ(pick_build(builds, folder.path).size(), 2u);
  // Where letter case matters to the file system, this makes a folder "A" beside "a", and the file
  // must be found there.
  put("A/Main.exe");
  EXPECT_EQ(picked(), "A/MAIN.EXE");
  EXPECT_EQ(pick_build(builds, folder.path).size(), 2u);

  builds = {};
  EXPECT_EQ(picked(), "(none)");
}

}  // namespace
}  // namespace recomp
