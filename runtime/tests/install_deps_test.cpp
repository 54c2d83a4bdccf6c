// scripts/install-deps.sh and SDL3: installed from the distribution where
// apt-cache shows a candidate, and a plain note where there is none. The
// script runs against stand-ins for id, apt-get and apt-cache.
#include <sys/stat.h>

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
using testing::write_file;

void put_tool(const fs::path& path, const std::string& body) {
  write_file(path, "#!/bin/sh\n" + body);
  chmod(path.c_str(), 0755);
}

TEST(InstallDeps, InstallsTheDistributionsSdl3WhereThereIsOne) {
  struct Case {
    const char* name;
    const char* policy;  // what "apt-cache policy libsdl3-0" prints
    bool installed;
  };
  const Case cases[] = {
      {"a candidate", "libsdl3-0:\n  Installed: (none)\n  Candidate: 3.2.10+ds-1\n  Version table:\n", true},
      {"no candidate", "libsdl3-0:\n  Installed: (none)\n  Candidate: (none)\n", false},
      {"an unknown package", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path tools = folder.path / "tools", log = folder.path / "apt.log";
    fs::create_directories(tools);
    put_tool(tools / "id", "echo 0\n");
    put_tool(tools / "apt-get", "echo \"apt-get $*\" >> '" + log.string() + "'\n");
    write_file(folder.path / "policy.txt", c.policy);
    put_tool(tools / "apt-cache",
             "if [ \"$1 $2\" = \"policy libsdl3-0\" ]; then cat '" + (folder.path / "policy.txt").string() +
                 "'; fi\n");
    const testing::ChildResult result = testing::run_program(
        "/bin/bash", {std::string(KOLV_SOURCE_FOLDER) + "/scripts/install-deps.sh"}, folder.path,
        {{"PATH", tools.string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::string apt = read_file(log);
    if (c.installed) {
      EXPECT_THAT(apt, HasSubstr("apt-get install -y -qq --no-install-recommends libsdl3-0\n"));
      EXPECT_THAT(result.out, Not(HasSubstr("SDL3")));
    } else {
      EXPECT_THAT(apt, Not(HasSubstr("libsdl3-0")));
      EXPECT_THAT(result.out, HasSubstr("note: this distribution has no SDL3 package (libsdl3-0)"));
    }
  }
}

}  // namespace
}  // namespace recomp
