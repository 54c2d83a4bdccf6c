// Guest paths on the host: the Windows and DOS mappings, case-insensitive
// lookup, the CD fallback, and the property that no path leaves its folder.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "host/kernel32/files/dos_paths.h"
#include "host/kernel32/files/guest_paths.h"
#include "k32_files_fixture.h"
#include "cpu/guest_strings.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

using GuestPathsTest = FileFunctionsTest;

fs::path map_read(GuestHarness& h, std::string_view guest) { return map_guest_path(h.c, guest, GuestPathUse::read); }
fs::path map_change(GuestHarness& h, std::string_view guest) {
  return map_guest_path(h.c, guest, GuestPathUse::change);
}

TEST_F(GuestPathsTest, WindowsPathsLandUnderTheGameFolderInTheHostsCase) {
  write_host_file(game("save/game1.sav"), "1");
  write_host_file(game("Data/x.DAT"), "x");
  const struct {
    std::string_view guest;
    std::string_view host;
  } cases[] = {
      {"C:\\GAME\\SAVE\\GAME1.SAV", "save/game1.sav"},
      {"c:\\game", ""},
      {"C:\\GAME\\", ""},
      {"\\DATA\\X.DAT", "Data/x.DAT"},
      {"DATA\\X.DAT", "Data/x.DAT"},
      {".\\DATA\\X.DAT", "Data/x.DAT"},
      {"E:\\DATA\\X.DAT", "Data/x.DAT"},
      {"c:/game/data//./x.dat", "Data/x.DAT"},
      {"C:\\GAME\\NEW.TXT", "NEW.TXT"},              // a new file keeps the guest's spelling
      {"C:\\GAME\\NEWDIR\\Sub\\F", "NEWDIR/Sub/F"},  // below a missing folder, components go on as written
      {"C:\\GAMEDATA\\X.DAT", "Data/x.DAT"},         // "c:/game" is a plain prefix
  };
  for (const auto& test : cases) {
    const fs::path expected = test.host.empty() ? folder.game : folder.game / test.host;
    EXPECT_EQ(map_read(h, test.guest), expected) << test.guest;
    EXPECT_EQ(map_change(h, test.guest), expected) << test.guest;
  }
}

// ".." goes back one component and stops at the game folder; the two dots are
// never a host component.
TEST_F(GuestPathsTest, DotDotStaysInsideTheGameFolder) {
  write_host_file(game("a/f"), "");
  write_host_file(game("B/g"), "");
  const struct {
    std::string_view guest;
    std::string_view host;
  } cases[] = {
      {"A\\..\\B", "B"},
      {"A\\..\\..\\..\\B\\G", "B/g"},
      {"C:\\GAME\\..\\..\\x", "x"},
      {"C:\\GAME..\\x", "x"},
      {"..\\..\\etc\\passwd", "etc/passwd"},
      {"/etc/passwd", "etc/passwd"},
      {"NEW\\..\\A\\F", "a/f"},
      {"..", ""},
  };
  for (const auto& test : cases) {
    const fs::path expected = test.host.empty() ? folder.game : folder.game / test.host;
    EXPECT_EQ(map_change(h, test.guest), expected) << test.guest;
  }
}

TEST_F(GuestPathsTest, NamesThatDifferOnlyInCaseWarnOnceAndPickAFixedOne) {
  fs::create_directories(game("dup/Data"));
  fs::create_directories(game("dup/DATA"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(map_read(h, "DUP\\data"), game("dup/DATA"));  // upper case sorts first
  EXPECT_EQ(map_read(h, "DUP\\Data"), game("dup/Data"));  // an exact match wins
  EXPECT_EQ(map_read(h, "DUP\\data\\x"), game("dup/DATA/x"));
  const std::string warnings = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(warnings,
            "warning: " + game("dup").string() + " has files that differ only in case: DATA, Data; keep one of them\n");
}

TEST_F(GuestPathsTest, OnlyAsciiLettersAreComparedWithoutCase) {
  write_host_file(game("\xC3\x89t\xC3\xA9"), "");  // "Été" in UTF-8
  EXPECT_EQ(map_read(h, "\xC3\x89T\xC3\xA9"), game("\xC3\x89t\xC3\xA9"));
  EXPECT_EQ(map_read(h, "\xC3\xA9T\xC3\xA9"), game("\xC3\xA9T\xC3\xA9"));
}

TEST_F(GuestPathsTest, TheCdDriveFallsBackToTheParentOnlyForReading) {
  h.machine.cd_volume_label = "KOLV";
  write_host_file(folder.outer / "CUTS/INTRO.JV", "beside");
  EXPECT_EQ(map_read(h, "D:\\CUTS\\INTRO.JV"), folder.outer / "CUTS/INTRO.JV");
  EXPECT_EQ(map_change(h, "D:\\CUTS\\INTRO.JV"), game("CUTS/INTRO.JV"));
  EXPECT_EQ(map_read(h, "D:\\CUTS\\MISSING.JV"), game("CUTS/MISSING.JV"));

  write_host_file(game("cuts/intro.jv"), "inside");
  EXPECT_EQ(map_read(h, "d:\\CUTS\\INTRO.JV"), game("cuts/intro.jv"));

  // Without a CD there is no fallback.
  h.machine.cd_volume_label.clear();
  EXPECT_EQ(map_read(h, "D:\\CUTS\\OTHER"), game("cuts/OTHER"));
}

TEST(DosPathsTest, DrivesCurrentFoldersAndDots) {
  DosDriveState drives;
  drives.current_folders[2] = "KOLV\\DATA";
  drives.current_folders[3] = "..\\CD";
  const struct {
    std::string_view guest;
    u8 drive;
    std::string_view path;
  } cases[] = {
      {"X.DAT", 2, "KOLV\\DATA\\X.DAT"},
      {"\\X.DAT", 2, "X.DAT"},
      {"c:..\\SAVE/./G.SAV", 2, "KOLV\\SAVE\\G.SAV"},
      {"D:INTRO", 3, "CD\\INTRO"},
      {"a:\\..\\..\\x", 0, "x"},
      {"..\\..\\..\\..", 2, ""},
      {"Z:", 25, ""},
      {"", 2, "KOLV\\DATA"},
      {"1:X", 2, "KOLV\\DATA\\1:X"},
  };
  for (const auto& test : cases) {
    const DosPath mapped = map_dos_path(drives, test.guest);
    EXPECT_EQ(mapped.drive, test.drive) << test.guest;
    EXPECT_EQ(mapped.path, test.path) << test.guest;
  }
}

TEST_F(GuestPathsTest, DosReleasePathsUseTheDiscFolderForTheCdDrive) {
  h.machine.dos_drives.program_running = true;
  h.machine.dos_drives.cd_drive = 4;  // E
  const fs::path disc = folder.outer / "disc";
  write_host_file(disc / "Movies/a.flc", "");
  h.machine.disc_folder = disc;
  EXPECT_EQ(map_read(h, "E:\\MOVIES\\A.FLC"), disc / "Movies/a.flc");
  EXPECT_EQ(map_read(h, "E:\\MOVIES\\ABSENT.FLC"), disc / "Movies/ABSENT.FLC");
  EXPECT_EQ(map_read(h, "C:\\KOLV\\X"), game("KOLV/X"));
  EXPECT_EQ(map_read(h, "D:\\X"), game("X"));

  // Without a disc folder the CD drive reads beside the game folder.
  h.machine.disc_folder.reset();
  write_host_file(folder.outer / "Movies/b.flc", "");
  EXPECT_EQ(map_read(h, "E:\\MOVIES\\B.FLC"), folder.outer / "Movies/b.flc");
  EXPECT_EQ(map_change(h, "E:\\MOVIES\\B.FLC"), game("MOVIES/B.FLC"));
}

// Whether `path` lies inside `root` (or is it) once both are canonical.
bool lies_inside(const fs::path& path, const fs::path& root) {
  for (const auto& part : path)
    if (part == "..") return false;
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  if (error) canonical = fs::absolute(path).lexically_normal();
  const fs::path relative = canonical.lexically_relative(fs::canonical(root));
  return !relative.empty() && *relative.begin() != "..";
}

// Random guest paths: components of every awkward kind, mixed separators.
std::string random_guest_path(std::mt19937& random) {
  static const char* const heads[] = {
      "", "C:\\GAME", "C:\\GAME\\", "c:/game/", "C:\\GAME..\\", "D:\\", "d:", "E:", "\\", "/", ".\\", "..\\", "C:"};
  static const char* const components[] = {"..",     ".",       "",           "C:",   "d:",   "GAME",
                                           "GAME..", "game..",  "...",        "SAVE", "save", "sub",
                                           "x.dat",  "outside", "beside.txt", "game", "a b",  ":"};
  std::string path = heads[random() % std::size(heads)];
  const int count = static_cast<int>(random() % 9);
  for (int i = 0; i < count; ++i) {
    const unsigned pick = random() % 20;
    if (pick == 19)
      path += std::string(300, 'L');
    else if (pick == 18)
      path += "\xE9\xFF";
    else
      path += components[pick % std::size(components)];
    const unsigned separator = random() % 5;
    path += separator == 0 ? "\\\\" : separator == 1 ? "/" : "\\";
  }
  if (random() % 2) path += components[random() % std::size(components)];
  return path;
}

// Every mapping stays in its served folder: the game folder, and for reads on
// the CD drive also the game folder's parent (or the disc folder of the DOS
// release).
TEST_F(GuestPathsTest, GeneratedPathsNeverLeaveTheirFolder) {
  write_host_file(game("SAVE/x.dat"), "");
  write_host_file(game("sub/GAME/x.dat"), "");
  write_host_file(folder.outer / "beside.txt", "");
  write_host_file(folder.outer / "outside/x.dat", "");
  const fs::path disc = folder.outer / "disc";
  fs::create_directories(disc / "sub");
  h.machine.cd_volume_label = "KOLV";

  std::mt19937 random(20240611);
  for (int round = 0; round < 4000; ++round) {
    const std::string guest = random_guest_path(random);
    const bool dos = round % 2 == 1;
    h.machine.dos_drives.program_running = dos;
    if (dos) {
      h.machine.dos_drives.cd_drive = static_cast<u8>(random() % 27);
      if (*h.machine.dos_drives.cd_drive == 26) h.machine.dos_drives.cd_drive.reset();
      h.machine.dos_drives.current_drive = static_cast<u8>(random() % 26);
      h.machine.dos_drives.current_folders[h.machine.dos_drives.current_drive] = random() % 2 ? "..\\..\\SUB" : "SAVE";
      if (random() % 2)
        h.machine.disc_folder = disc;
      else
        h.machine.disc_folder.reset();
    }
    const fs::path changed = map_change(h, guest);
    const bool in_disc = dos && h.machine.disc_folder && lies_inside(changed, disc);
    EXPECT_TRUE(lies_inside(changed, folder.game) || in_disc) << guest << " -> " << changed;
    const fs::path read = map_read(h, guest);
    EXPECT_TRUE(lies_inside(read, folder.game) || lies_inside(read, folder.outer)) << guest << " -> " << read;
  }
}

// Paths that would name what lies beside the game folder, or above its
// parent, if ".." or the CD drive's fallback let them.
std::string path_toward_outside(std::mt19937& random) {
  static const char* const heads[] = {"D:\\",   "d:",       "C:\\GAME\\..\\", "C:\\GAME..\\", "..\\",
                                      "\\..\\", "D:\\..\\", "D:\\..\\..\\",   "..\\..\\",     "C:\\GAME\\..\\..\\"};
  static const char* const tails[] = {"beside.txt",      "outside\\x.dat", "outside\\sub", "outside",     "SAVE",
                                      "outside\\new",    "BESIDE.TXT",     "outside\\*",   "SAVE\\x.dat", "*",
                                      "outside\\sub\\*", "game\\SAVE\\*"};
  return std::string(heads[random() % std::size(heads)]) + tails[random() % std::size(tails)];
}

// Every entry under `top` but the game folder's own tree, with each file's
// content.
std::map<std::string, std::string> outside_snapshot(const fs::path& top, const fs::path& game) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(top).string();
    if (it->path() == game) {
      it.disable_recursion_pending();
      entries[name] = it->is_directory() ? "<folder>" : "<not a folder>";
      continue;
    }
    entries[name] = it->is_directory() ? "<folder>" : read_host_file(it->path());
  }
  return entries;
}

// Every function that takes a path, called with generated paths: whatever it
// creates, writes, renames or removes lies in the game folder, so nothing
// beside it changes, even with the CD drive reading from there; and what it
// opens for reading or lists lies in the game folder or, through the CD
// drive, in its parent, never above.
TEST_F(GuestPathsTest, FunctionsOnGeneratedPathsStayInsideTheirFolder) {
  const fs::path served = folder.outer / "served";  // the game folder's parent
  h.machine.game_folder = served / "game";
  fs::create_directories(h.machine.game_folder);
  write_host_file(served / "beside.txt", "beside");
  write_host_file(served / "outside/x.dat", "outside");
  fs::create_directories(served / "outside/sub");
  fs::create_directories(served / "SAVE");
  write_host_file(h.machine.game_folder / "SAVE/x.dat", "save");
  // Above the parent nothing may even be read, by names no generated path
  // spells (so the game can't make them in its own folder).
  write_host_file(folder.outer / "zz-unnamed.dat", "SECRET");
  write_host_file(folder.outer / "zz-vault/zz-hidden.dat", "SECRET");
  h.machine.cd_volume_label = "KOLV";
  const auto before = outside_snapshot(folder.outer, h.machine.game_folder);

  const auto expect_nothing_secret = [&](u32 count, const std::string& guest) {
    const std::string seen = guest_bytes(buffer, count);
    EXPECT_EQ(seen.find("SECRET"), std::string::npos) << guest;
    EXPECT_EQ(seen.find("zz-"), std::string::npos) << guest;
  };

  std::mt19937 random(77);
  const u32 count_at = buffer - 16;
  for (int round = 0; round < 3000; ++round) {
    forget_texts();
    std::memset(h.c.memory + buffer, 0, 512);
    h.machine.dos_drives.program_running = round % 5 == 4;
    const std::string guest = random() % 2 ? random_guest_path(random) : path_toward_outside(random);
    const u32 path = text(guest);
    const u32 other = text(random() % 2 ? random_guest_path(random) : path_toward_outside(random));
    switch (random() % 10) {
      case 0: {
        static const u32 accesses[] = {0, 0x80000000u, 0x40000000u, 0xC0000000u};
        const u32 handle =
            call("CreateFileA", {path, accesses[random() % 4], 0, 0, static_cast<u32>(random() % 6), 0, 0});
        if (handle != invalid_handle_value) {
          call("ReadFile", {handle, buffer, 256, count_at, 0});
          expect_nothing_secret(256, guest);
          call("WriteFile", {handle, text("written"), 7, count_at, 0});
          call("SetEndOfFile", {handle});
          call("CloseHandle", {handle});
        }
        break;
      }
      case 1: {
        const u32 handle = call("OpenFile", {path, count_at, random() % 2 ? 0x4000u : 0x1000u});
        if (handle != invalid_handle_value && handle != 1) {
          call("_lread", {handle, buffer, 256});
          expect_nothing_secret(256, guest);
          call("_lclose", {handle});
        }
        break;
      }
      case 2:
        call("DeleteFileA", {path});
        break;
      case 3:
        call("MoveFileA", {path, other});
        break;
      case 4:
        call("CopyFileA", {path, other, 0});
        break;
      case 5:
        call("CreateDirectoryA", {path, 0});
        break;
      case 6:
        call("RemoveDirectoryA", {path});
        break;
      case 7:
        call("GetFileAttributesA", {path});
        break;
      case 8: {
        const u32 search = call("FindFirstFileA", {path, buffer});
        if (search != invalid_handle_value) {
          do expect_nothing_secret(320, guest);
          while (call("FindNextFileA", {search, buffer}) == 1);
          call("FindClose", {search});
        }
        break;
      }
      case 9:
        h.machine.dos_drives.program_running = true;
        h.machine.dos_drives.cd_drive = 3;
        {
          const u32 handle = open_guest_file(h.c, read_guest_string(h.c, path), 0xC0000000u, 2);
          h.machine.file_table.erase(handle);
          const u32 reading = open_guest_file(h.c, read_guest_string(h.c, path), 0x80000000u, 3);
          read_guest_file(h.c, reading, buffer, 256);
          expect_nothing_secret(256, guest);
          h.machine.file_table.erase(reading);
        }
        h.machine.dos_drives.cd_drive.reset();
        break;
    }
    ASSERT_EQ(outside_snapshot(folder.outer, h.machine.game_folder), before) << "round " << round << ": " << guest;
  }
}

}  // namespace
}  // namespace recomp::testing
