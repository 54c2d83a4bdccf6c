// scripts/install-deps.sh and SDL3: installed from the distribution where
// apt-cache shows a candidate; where there is none, a plain note unless the
// library the program loads is there all the same (built from its source).
// A copy of the script runs against stand-ins for id, apt-get, apt-cache and
// ldconfig.
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

const std::string no_package_note = "note: this distribution has no SDL3 package (libsdl3-0)";

// An SDL3 built from its source and installed on this machine, in the
// folders that no stand-in covers: the script rightly finds it there.
bool machine_has_local_sdl3() {
  for (const char* folder : {"/usr/local/lib", "/usr/local/lib64"}) {
    std::error_code error;
    if (fs::exists(fs::path(folder) / "libSDL3.so.0", error)) return true;
  }
  return false;
}

// A copy of the script in a folder of its own (so that "beside the program"
// lies there too), with the stand-ins.
struct InstallDepsCopy {
  TempFolder root;
  fs::path tools = root.path / "tools";
  fs::path apt_log = root.path / "apt.log";

  InstallDepsCopy(const std::string& policy, const std::string& loader_cache) {
    fs::create_directories(root.path / "scripts");
    fs::copy_file(fs::path(KOLV_SOURCE_FOLDER) / "scripts/install-deps.sh", root.path / "scripts/install-deps.sh");
    fs::create_directories(tools);
    put_tool(tools / "id", "echo 0\n");
    put_tool(tools / "apt-get", "echo \"apt-get $*\" >> '" + apt_log.string() + "'\n");
    write_file(root.path / "policy.txt", policy);
    put_tool(tools / "apt-cache",
             "if [ \"$1 $2\" = \"policy libsdl3-0\" ]; then cat '" + (root.path / "policy.txt").string() + "'; fi\n");
    write_file(root.path / "cache.txt", loader_cache);
    put_tool(tools / "ldconfig", "[ \"$1\" = -p ] && cat '" + (root.path / "cache.txt").string() + "'\n");
  }

  testing::ChildResult run(const std::string& library_path = "") {
    return testing::run_program("/bin/bash", {(root.path / "scripts/install-deps.sh").string()}, root.path,
                                {{"PATH", tools.string() + ":/usr/bin:/bin"}, {"LD_LIBRARY_PATH", library_path}});
  }
};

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
    InstallDepsCopy copy(c.policy, "");
    const testing::ChildResult result = copy.run();
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    const std::string apt = read_file(copy.apt_log);
    if (c.installed) {
      EXPECT_THAT(apt, HasSubstr("apt-get install -y -qq --no-install-recommends libsdl3-0\n"));
      EXPECT_THAT(result.out, Not(HasSubstr("SDL3")));
    } else {
      EXPECT_THAT(apt, Not(HasSubstr("libsdl3-0")));
      if (!machine_has_local_sdl3()) {
        EXPECT_THAT(result.out, HasSubstr(no_package_note));
      }
    }
  }
}

// The library the program would load, wherever the loader finds it, or
// beside the program: then there is no note that the window can't open.
TEST(InstallDeps, AnSdl3WithoutItsPackageIsFoundWhereTheProgramLoadsIt) {
  const std::string no_package = "libsdl3-0:\n  Installed: (none)\n  Candidate: (none)\n";
  const bool machine_has_one = machine_has_local_sdl3();
  enum class Place { nowhere, library_path, loader_cache, beside_the_program };
  struct Case {
    const char* name;
    Place place;
  };
  const Case cases[] = {
      {"nowhere", Place::nowhere},
      {"in LD_LIBRARY_PATH", Place::library_path},
      {"in the loader's cache", Place::loader_cache},
      {"beside the program", Place::beside_the_program},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cache =
        c.place == Place::loader_cache
            ? "2 libs found in cache `/etc/ld.so.cache'\n"
              "\tlibSDL3.so.0 (libc6,x86-64) => /opt/sdl3/lib/libSDL3.so.0\n\tlibz.so.1 (libc6,x86-64) => /lib/libz.so.1\n"
            : "1 libs found in cache `/etc/ld.so.cache'\n\tlibSDL3.so.0.x (libc6,x86-64) => /lib/libSDL3.so.0.x\n";
    InstallDepsCopy copy(no_package, cache);
    const fs::path own = copy.root.path / "sdl3/lib", beside = copy.root.path / "build/release/programs/winkolv";
    fs::create_directories(own);
    if (c.place == Place::library_path) write_file(own / "libSDL3.so.0", "");
    if (c.place == Place::beside_the_program) {
      fs::create_directories(beside);
      write_file(beside / "libSDL3.so.0", "");
    }
    const testing::ChildResult result = copy.run("/nowhere::" + own.string());
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_THAT(read_file(copy.apt_log), Not(HasSubstr("libsdl3-0")));
    if (c.place != Place::nowhere)
      EXPECT_THAT(result.out, Not(HasSubstr(no_package_note)));
    else if (!machine_has_one)
      EXPECT_THAT(result.out, HasSubstr(no_package_note + ", and no libSDL3.so.0 is installed"));
    else
      EXPECT_THAT(result.out, HasSubstr("sudo ldconfig"));
  }
}

}  // namespace
}  // namespace recomp
