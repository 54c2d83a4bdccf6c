// Creates that empty a file, in both releases: the new bytes go beside the
// old file and take its place only when the handle is closed whole, so a
// full disk, a size limit or a kill on the way leaves the old file; what a
// killed write leaves beside it is removed when the folder is next used and
// never listed by the game's searches.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "child_process.h"
#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "dos_test_support.h"
#include "guest_harness.h"
#include "host/kernel32/files/file_names.h"
#include "host/machine_state.h"
#include "temp_game_folder.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

constexpr u32 name_at = 0x20000;
constexpr u32 data_at = 0x30000;
constexpr u32 count_at = 0x2F000;
constexpr u32 record_at = 0x40000;

void put_bytes(CpuState& c, u32 address, std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) wr8(c, address + static_cast<u32>(i), static_cast<u8>(bytes[i]));
}

void put_name(CpuState& c, std::string_view name) {
  put_bytes(c, name_at, name);
  wr8(c, name_at + static_cast<u32>(name.size()), 0);
}

// The Windows release: kernel32's file functions, called as the game calls
// them. A handle of 0 is a failed open.
struct WindowsRelease {
  static constexpr std::string_view records = "LEVELS.DAT";
  static constexpr std::size_t records_size = 1200;

  explicit WindowsRelease(const fs::path& game) { h.machine.game_folder = game; }

  u32 call(std::string_view name, std::initializer_list<u32> arguments) {
    const u32 esp = h.c.esp;
    for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) push32(h.c, *it);
    push32(h.c, 0x401234);
    match_kernel32_file_name(name)(h.c);
    h.c.esp = esp;
    return h.c.eax;
  }
  u32 open(std::string_view name, u32 access, u32 disposition) {
    put_name(h.c, name);
    const u32 handle = call("CreateFileA", {name_at, access, 0, 0, disposition, 0x80, 0});
    return handle == 0xFFFFFFFFu ? 0 : handle;
  }
  u32 create(std::string_view name) { return open(name, 0xC0000000u, 2); }
  u32 open_for_reading(std::string_view name) { return open(name, 0x80000000u, 3); }
  // "written N" or "failed after N, error E".
  std::string write(u32 handle, std::string_view bytes) {
    put_bytes(h.c, data_at, bytes);
    const bool done = call("WriteFile", {handle, data_at, static_cast<u32>(bytes.size()), count_at, 0}) == 1;
    const std::string count = std::to_string(rd32(h.c, count_at));
    return done ? "written " + count : "failed after " + count + ", error " + std::to_string(h.machine.kernel32.last_error);
  }
  std::string read(u32 handle, u32 count) {
    call("ReadFile", {handle, data_at, count, count_at, 0});
    return std::string(reinterpret_cast<const char*>(h.c.memory + data_at), rd32(h.c, count_at));
  }
  bool close(u32 handle) { return call("CloseHandle", {handle}) == 1; }
  std::vector<std::string> search(std::string_view pattern) {
    std::vector<std::string> names;
    put_name(h.c, pattern);
    const u32 search = call("FindFirstFileA", {name_at, record_at});
    if (search == 0xFFFFFFFFu) return names;
    do names.push_back(read_guest_string(h.c, record_at + 44));
    while (call("FindNextFileA", {search, record_at}) == 1);
    call("FindClose", {search});
    return names;
  }

  GuestHarness h;
};

// The DOS release: int 21h. A handle of 0 is a failed open.
struct DosRelease {
  static constexpr std::string_view records = "LEVELS.DAT";
  static constexpr std::size_t records_size = 360;

  explicit DosRelease(const fs::path& game) { h.machine.game_folder = game; }

  void dos(u32 eax) {
    h.c.eax = eax;
    EXPECT_EQ(h.interrupt(0x21), "");
  }
  u16 open(std::string_view name, u32 eax) {
    put_name(h.c, name);
    h.c.edx = name_at, h.c.ecx = 0;
    dos(eax);
    return h.c.cf ? 0 : static_cast<u16>(h.c.eax);
  }
  u16 create(std::string_view name) { return open(name, 0x3C00); }
  u16 open_for_reading(std::string_view name) { return open(name, 0x3D00); }
  // "written N" or "failed, error E"; a full disk is no error to DOS, the
  // count falls short.
  std::string write(u16 handle, std::string_view bytes) {
    put_bytes(h.c, data_at, bytes);
    h.c.ebx = handle, h.c.ecx = static_cast<u32>(bytes.size()), h.c.edx = data_at;
    dos(0x4000);
    const std::string count = std::to_string(h.c.eax & 0xFFFF);
    return h.c.cf ? "failed, error " + count : "written " + count;
  }
  std::string read(u16 handle, u32 count) {
    h.c.ebx = handle, h.c.ecx = count, h.c.edx = data_at;
    dos(0x3F00);
    return h.c.cf ? "error" : std::string(reinterpret_cast<const char*>(h.c.memory + data_at), h.c.eax);
  }
  bool close(u16 handle) {
    h.c.ebx = handle;
    dos(0x3E00);
    return h.c.cf == 0;
  }
  std::vector<std::string> search(std::string_view pattern) {
    std::vector<std::string> names;
    h.c.edx = record_at;
    dos(0x1A00);
    put_name(h.c, pattern);
    h.c.edx = name_at, h.c.ecx = 0;
    dos(0x4E00);
    while (!h.c.cf) {
      names.push_back(read_guest_string(h.c, record_at + 0x1E));
      dos(0x4F00);
    }
    return names;
  }

  DosHarness h;
};

template <class R>
class ReplacingCreatesTest : public ::testing::Test {
 protected:
  ReplacingCreatesTest() : old_records(R::records_size, 'o'), new_records(R::records_size, 'n') {}

  // A fresh machine over the game folder, as the next run of the game has
  // (a test's machines don't live side by side).
  void next_run() {
    game.reset();
    game = std::make_unique<R>(folder.game);
  }
  fs::path host(std::string_view name) const { return folder.game / name; }
  std::vector<std::string> folder_names(const fs::path& path) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempGameFolder folder;
  std::unique_ptr<R> game = std::make_unique<R>(folder.game);
  const std::string old_records, new_records;
};

using Releases = ::testing::Types<WindowsRelease, DosRelease>;
TYPED_TEST_SUITE(ReplacingCreatesTest, Releases);

// The new bytes wait beside the old file, unlisted, until the close puts them
// in its place; the folder holds nothing else afterwards.
TYPED_TEST(ReplacingCreatesTest, TheOldFileStandsUntilTheNewOneIsClosed) {
  using R = TypeParam;
  write_host_file(this->host(R::records), this->old_records);
  const auto handle = this->game->create("levels.dat");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(this->game->write(handle, this->new_records), "written " + std::to_string(R::records_size));
  EXPECT_EQ(read_host_file(this->host(R::records)), this->old_records);
  EXPECT_EQ(this->game->search("*.*"), std::vector<std::string>{"LEVELS.DAT"});
  // Another copy of the program that looks into the folder leaves the file
  // being written alone.
  const ChildResult other = run_in_child(this->folder.outer, [&] {
    [[maybe_unused]] R* const parents = this->game.release();  // its files stay open, as in the parent
    R copy(this->folder.game);
    for (const std::string& name : copy.search("*.*")) std::printf("%s ", name.c_str());
    return 0;
  });
  EXPECT_EQ(other.out, "LEVELS.DAT ");
  EXPECT_EQ(this->folder_names(this->folder.game), (std::vector<std::string>{"LEVELS.DAT", "LEVELS.DAT.replacing"}));

  EXPECT_TRUE(this->game->close(handle));
  EXPECT_EQ(read_host_file(this->host(R::records)), this->new_records);
  EXPECT_EQ(this->folder_names(this->folder.game), std::vector<std::string>{"LEVELS.DAT"});

  // A file made where none was appears at its close too.
  const auto fresh = this->game->create("NEW.DAT");
  this->game->write(fresh, "new");
  EXPECT_FALSE(fs::exists(this->host("NEW.DAT")));
  EXPECT_TRUE(this->game->close(fresh));
  EXPECT_EQ(read_host_file(this->host("NEW.DAT")), "new");
}

// A rewrite of the level records stopped by the file-size limit: the write
// says so, the close fails, and the old records are whole with nothing
// beside them.
TYPED_TEST(ReplacingCreatesTest, ARewriteStoppedByTheSizeLimitLeavesTheOldFile) {
  using R = TypeParam;
  write_host_file(this->host(R::records), this->old_records);
  const ChildResult result = run_in_child(this->folder.outer, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{R::records_size / 2, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 2;
    const auto handle = this->game->create(R::records);
    std::printf("%s; ", this->game->write(handle, this->new_records).c_str());
    std::printf("%s\n", this->game->close(handle) ? "closed" : "close failed");
    return 0;
  });
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string half = std::to_string(R::records_size / 2);
  if constexpr (std::is_same_v<R, WindowsRelease>)
    EXPECT_EQ(result.out, "failed after " + half + ", error 112; close failed\n");  // ERROR_DISK_FULL
  else
    EXPECT_EQ(result.out, "written " + half + "; close failed\n");
  EXPECT_EQ(read_host_file(this->host(R::records)), this->old_records);
  EXPECT_EQ(this->folder_names(this->folder.game), std::vector<std::string>{"LEVELS.DAT"});
}

// A rewrite killed half way leaves the old records whole; what it left
// beside them goes when the next run first looks into the folder, by a
// search or by an open there, and no search ever lists it.
TYPED_TEST(ReplacingCreatesTest, ARewriteKilledOnTheWayLeavesTheOldFileAndItsLeftoverGoes) {
  using R = TypeParam;
  write_host_file(this->host(R::records), this->old_records);
  write_host_file(this->host("SAVE/SLOT1.SAV"), "saved");
  const auto kill_during_rewrite = [&](std::string_view name, std::string_view bytes) {
    return run_in_child_and_signal(
        this->folder.outer,
        [&] {
          const auto handle = this->game->create(name);
          this->game->write(handle, bytes.substr(0, bytes.size() / 2));
          std::printf("half written\n");
          std::fflush(stdout);
          for (;;) pause();
          return 0;
        },
        "half written", SIGKILL);
  };
  EXPECT_EQ(kill_during_rewrite(R::records, this->new_records).signal, SIGKILL);
  EXPECT_EQ(kill_during_rewrite("SAVE\\SLOT1.SAV", "a new saved game").signal, SIGKILL);
  EXPECT_EQ(read_host_file(this->host(R::records)), this->old_records);
  EXPECT_EQ(read_host_file(this->host("SAVE/SLOT1.SAV")), "saved");
  ASSERT_TRUE(fs::exists(this->host("LEVELS.DAT.replacing")));
  ASSERT_TRUE(fs::exists(this->host("SAVE/SLOT1.SAV.replacing")));
  // One beside the game folder is not the game's to remove.
  write_host_file(this->folder.outer / "OTHER.replacing", "not the game's");

  this->next_run();
  R* next = this->game.get();
  EXPECT_EQ(next->search("SAVE\\*.*"), std::vector<std::string>{"SLOT1.SAV"});
  EXPECT_EQ(this->folder_names(this->host("SAVE")), std::vector<std::string>{"SLOT1.SAV"});
  const auto reading = next->open_for_reading(R::records);
  EXPECT_EQ(next->read(reading, static_cast<u32>(R::records_size)), this->old_records);
  EXPECT_TRUE(next->close(reading));
  EXPECT_EQ(this->folder_names(this->folder.game), (std::vector<std::string>{"LEVELS.DAT", "SAVE"}));
  EXPECT_TRUE(fs::exists(this->folder.outer / "OTHER.replacing"));

  // A killed write's leftover that a search meets before it is swept (one
  // made after the folder's first use in this run) is not listed either.
  write_host_file(this->host("SAVE/SLOT2.SAV.replacing"), "left");
  write_host_file(this->host("SAVE/X.replacing"), "left");
  EXPECT_EQ(next->search("SAVE\\*.*"), std::vector<std::string>{"SLOT1.SAV"});

  // The rewrite done whole.
  const auto handle = next->create(R::records);
  next->write(handle, this->new_records);
  EXPECT_TRUE(next->close(handle));
  EXPECT_EQ(read_host_file(this->host(R::records)), this->new_records);
}

// With another handle open on the file, the create empties it in place: the
// other handle reads what the new one writes.
TYPED_TEST(ReplacingCreatesTest, AnotherHandleOnTheFileKeepsTheCreateInPlace) {
  using R = TypeParam;
  write_host_file(this->host(R::records), this->old_records);
  const auto reading = this->game->open_for_reading("Levels.Dat");
  const auto writing = this->game->create(R::records);
  ASSERT_NE(writing, 0u);
  EXPECT_EQ(read_host_file(this->host(R::records)), "");
  this->game->write(writing, "new");
  EXPECT_EQ(this->game->read(reading, 10), "new");
  EXPECT_TRUE(this->game->close(writing));
  EXPECT_TRUE(this->game->close(reading));
  EXPECT_EQ(read_host_file(this->host(R::records)), "new");
  EXPECT_EQ(this->folder_names(this->folder.game), std::vector<std::string>{"LEVELS.DAT"});

  // Once the other handle is closed the create replaces again.
  const auto again = this->game->create(R::records);
  this->game->write(again, "newer");
  EXPECT_EQ(read_host_file(this->host(R::records)), "new");
  EXPECT_TRUE(this->game->close(again));
  EXPECT_EQ(read_host_file(this->host(R::records)), "newer");
}

// What the replaced file was besides its bytes: a link stays a link to the
// file that gets the new bytes, the permissions stay, and a file the player
// made read-only is refused as the host's create refuses it.
TEST(ReplacingCreates, TheLinkAndPermissionsOfTheOldFileStay) {
  TempGameFolder folder;
  WindowsRelease game(folder.game);
  write_host_file(folder.outer / "kept.dat", "old");
  fs::create_symlink(folder.outer / "kept.dat", folder.game / "LINK.DAT");
  write_host_file(folder.game / "PRIVATE.DAT", "old");
  fs::permissions(folder.game / "PRIVATE.DAT", fs::perms::owner_read | fs::perms::owner_write);
  write_host_file(folder.game / "LOCKED.DAT", "old");
  fs::permissions(folder.game / "LOCKED.DAT", fs::perms::owner_read);

  for (const char* name : {"LINK.DAT", "PRIVATE.DAT"}) {
    const u32 handle = game.create(name);
    ASSERT_NE(handle, 0u) << name;
    game.write(handle, "new");
    EXPECT_TRUE(game.close(handle)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(folder.game / "LINK.DAT"));
  EXPECT_EQ(read_host_file(folder.outer / "kept.dat"), "new");
  EXPECT_EQ(fs::status(folder.game / "PRIVATE.DAT").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(read_host_file(folder.game / "PRIVATE.DAT"), "new");

  if (::geteuid() != 0) {
    EXPECT_EQ(game.create("LOCKED.DAT"), 0u);
    EXPECT_EQ(read_host_file(folder.game / "LOCKED.DAT"), "old");
  }
  // TRUNCATE_EXISTING replaces as CREATE_ALWAYS does, and creates nothing.
  const u32 truncating = game.open("PRIVATE.DAT", 0x40000000u, 5);
  game.write(truncating, "newest");
  EXPECT_EQ(read_host_file(folder.game / "PRIVATE.DAT"), "new");
  EXPECT_TRUE(game.close(truncating));
  EXPECT_EQ(read_host_file(folder.game / "PRIVATE.DAT"), "newest");
  EXPECT_EQ(game.open("MISSING.DAT", 0x40000000u, 5), 0u);
  EXPECT_FALSE(fs::exists(folder.game / "MISSING.DAT.replacing"));
}

}  // namespace
}  // namespace recomp::testing
