// kernel32's functions on paths, folders, drives and file times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

#include "k32_files_fixture.h"
#include "cpu/guest_strings.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

// Tests that drive the file functions from the game's side: each puts files on the host or sets
// machine fields, then passes guest addresses and plain numbers through the fixture's `call`.
// Results are read from three places: EAX, guest memory at `buffer`, and the host folder itself.
// googletest builds a new fixture for each test, so files, the CD label, modules and the last
// error don't carry over between tests, but within one test the order of steps matters. The last
// test needs no guest machine and looks only at the table from names to handlers.
constexpr u32 invalid = 0xFFFFFFFFu;

using FolderFunctionsTest = FileFunctionsTest;

// The files hold one letter each, so the content found under a name afterwards tells which file
// ended up there. Guest names differ in case from the host's, which checks that an existing file
// is found whatever its case.
TEST_F(FolderFunctionsTest, DeleteMoveAndCopyFiles) {
  write_host_file(game("a.dat"), "a");
  write_host_file(game("b.dat"), "b");
  EXPECT_EQ(call("MoveFileA", {text("A.DAT"), text("C:\\GAME\\B.DAT")}), 1u);  // replaces b.dat
  EXPECT_FALSE(fs::exists(game("a.dat")));
  EXPECT_EQ(read_host_file(game("b.dat")), "a");
  EXPECT_EQ(call("MoveFileA", {text("MISSING"), text("X")}), 0u);

  write_host_file(game("c.dat"), "c");
  // Under the common umask of 022 a new file would get 0644, so 0640 on the copy shows that the
  // mode came from the source.
  fs::permissions(game("b.dat"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(call("CopyFileA", {text("b.dat"), text("C.DAT"), 1}), 1u);  // bFailIfExists is not looked at
  EXPECT_EQ(read_host_file(game("c.dat")), "a");
  EXPECT_EQ(call("CopyFileA", {text("B.DAT"), text("NEW.DAT"), 0}), 1u);
  EXPECT_EQ(fs::status(game("NEW.DAT")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(call("CopyFileA", {text("MISSING"), text("X"), 0}), 0u);

  EXPECT_EQ(call("DeleteFileA", {text("c.dat")}), 1u);
  EXPECT_FALSE(fs::exists(game("c.dat")));
  EXPECT_EQ(call("DeleteFileA", {text("c.dat")}), 0u);
  fs::create_directory(game("dir"));
  EXPECT_EQ(call("DeleteFileA", {text("DIR")}), 0u);  // files only
  EXPECT_TRUE(fs::exists(game("dir")));
}

TEST_F(FolderFunctionsTest, MakeAndRemoveFolders) {
  EXPECT_EQ(call("CreateDirectoryA", {text("C:\\GAME\\SAVE"), 0}), 1u);
  EXPECT_TRUE(fs::is_directory(game("SAVE")));
  EXPECT_EQ(call("CreateDirectoryA", {text("save"), 0}), 0u);  // already there
  EXPECT_EQ(call("CreateDirectoryA", {text("NO\\PARENT"), 0}), 0u);
  // Even an empty file keeps the folder from being removed. It is deleted on the host below, so
  // the second removal differs only in the folder being empty.
  write_host_file(game("SAVE/g.sav"), "");
  EXPECT_EQ(call("RemoveDirectoryA", {text("SAVE")}), 0u);  // not empty
  fs::remove(game("SAVE/g.sav"));
  EXPECT_EQ(call("RemoveDirectoryA", {text("save")}), 1u);
  EXPECT_FALSE(fs::exists(game("SAVE")));
}

// The game folder itself is where paths are served from; the game can't
// remove it or move it away.
TEST_F(FolderFunctionsTest, TheGameFolderItselfStaysPut) {
  EXPECT_EQ(call("RemoveDirectoryA", {text("C:\\GAME")}), 0u);
  // Read as text, the path climbs from C:\GAME\SUB to C:\GAME and then to C:\, above the game
  // folder. SUB is never created.
  EXPECT_EQ(call("RemoveDirectoryA", {text("C:\\GAME\\SUB\\..\\..")}), 0u);
  EXPECT_EQ(call("MoveFileA", {text("C:\\GAME"), text("C:\\GAME\\ELSEWHERE")}), 0u);
  fs::create_directory(game("empty"));
  EXPECT_EQ(call("MoveFileA", {text("EMPTY"), text("C:\\GAME")}), 0u);
  EXPECT_TRUE(fs::is_directory(folder.game));
  EXPECT_TRUE(fs::is_directory(game("empty")));
}

// Reading may find a file beside the game folder through the CD drive;
// changing never reaches it.
TEST_F(FolderFunctionsTest, TheCdFallbackOnlyReads) {
  // A label that isn't empty is what makes drive D: exist.
  h.machine.cd_volume_label = "KOLV";
  write_host_file(folder.outer / "cuts/intro.jv", "intro");
  // 0x20 is the archive attribute, given for an ordinary file; 0x10 marks a folder.
  EXPECT_EQ(call("GetFileAttributesA", {text("D:\\CUTS\\INTRO.JV")}), 0x20u);
  EXPECT_EQ(call("DeleteFileA", {text("D:\\CUTS\\INTRO.JV")}), 0u);
  EXPECT_EQ(call("MoveFileA", {text("D:\\CUTS\\INTRO.JV"), text("C:\\GAME\\I.JV")}), 0u);
  EXPECT_EQ(call("RemoveDirectoryA", {text("D:\\CUTS")}), 0u);
  // The source is read from beside the game folder, but the new file on D: lands inside it.
  EXPECT_EQ(call("CopyFileA", {text("D:\\CUTS\\INTRO.JV"), text("D:\\COPY.JV"), 0}), 1u);
  EXPECT_EQ(read_host_file(game("COPY.JV")), "intro");
  // The copy made above exists, so the source can't be the reason for this failure.
  EXPECT_EQ(call("CopyFileA", {text("C:\\GAME\\COPY.JV"), text("D:\\CUTS\\INTRO.JV"), 0}), 0u);  // no cuts/ inside
  // 0xC0000000 asks for reading and writing, and 4 is OPEN_ALWAYS, which creates a file that is
  // missing.
  const u32 handle = call("CreateFileA", {text("D:\\CUTS\\INTRO.JV"), 0xC0000000u, 0, 0, 4, 0, 0});
  EXPECT_EQ(handle, invalid);  // would create under the game folder, whose cuts/ is missing
  EXPECT_EQ(read_host_file(folder.outer / "cuts/intro.jv"), "intro");
  EXPECT_TRUE(fs::exists(folder.outer / "cuts"));
}

TEST_F(FolderFunctionsTest, Attributes) {
  write_host_file(game("file.dat"), "");
  EXPECT_EQ(call("GetFileAttributesA", {text("FILE.DAT")}), 0x20u);
  EXPECT_EQ(call("GetFileAttributesA", {text("C:\\GAME")}), 0x10u);
  // Cleared first, so that the 2 (file not found) below can only come from this call.
  h.machine.kernel32.last_error = 0;
  EXPECT_EQ(call("GetFileAttributesA", {text("MISSING.DAT")}), invalid);
  EXPECT_EQ(last_error(), 2u);
}

TEST_F(FolderFunctionsTest, FullPathNames) {
  // Lies between the fixture's texts, which grow upward from 0x20000, and `buffer` at 0x30000. The
  // texts of this test must stay below it.
  const u32 part_at = 0x2F000;
  // No such file exists; the name is only put together. "C:\GAME\" has 8 characters and
  // "SAVE\GAME1.SAV" 14, so the result is 22 without the zero, and the last part starts at 8 + 5 =
  // 13.
  EXPECT_EQ(call("GetFullPathNameA", {text("SAVE\\GAME1.SAV"), 260, buffer, part_at}), 22u);
  EXPECT_EQ(read_guest_string(h.c, buffer), "C:\\GAME\\SAVE\\GAME1.SAV");
  EXPECT_EQ(rd32(h.c, part_at), buffer + 13);
  EXPECT_EQ(read_guest_string(h.c, rd32(h.c, part_at)), "GAME1.SAV");

  EXPECT_EQ(call("GetFullPathNameA", {text("D:\\CUTS"), 260, buffer, 0}), 7u);
  EXPECT_EQ(read_guest_string(h.c, buffer), "D:\\CUTS");

  std::memset(h.c.memory + buffer, 0xAA, 32);
  wr32(h.c, part_at, 0);
  // With 10 bytes for 22 characters the buffer stays untouched, yet the pointer to the last part
  // is still written as if the name were there. The result is again 22, without the zero, unlike
  // GetCurrentDirectoryA, which counts it when the buffer is too small.
  EXPECT_EQ(call("GetFullPathNameA", {text("SAVE\\GAME1.SAV"), 10, buffer, part_at}), 22u);
  EXPECT_EQ(h.c.memory[buffer], 0xAA);
  EXPECT_EQ(rd32(h.c, part_at), buffer + 13);

  // There is no backslash, so the last part is the whole name.
  EXPECT_EQ(call("GetFullPathNameA", {text("x:"), 260, buffer, part_at}), 2u);
  EXPECT_EQ(rd32(h.c, part_at), buffer);
  // The dots and the forward slash are kept as given: 8 + 6 = 14.
  EXPECT_EQ(call("GetFullPathNameA", {text("..\\a/b"), 260, buffer, 0}), 14u);
  EXPECT_EQ(read_guest_string(h.c, buffer), "C:\\GAME\\..\\a/b");
  // Latin-1 names count one byte a character.
  EXPECT_EQ(call("GetFullPathNameA", {text("\xE9t\xE9"), 260, buffer, part_at}), 11u);
  EXPECT_EQ(guest_bytes(buffer, 12), std::string("C:\\GAME\\\xE9t\xE9\0", 12));
  EXPECT_EQ(rd32(h.c, part_at), buffer + 8);

  // A buffer at the top of the space that can't hold the name is refused.
  EXPECT_EQ(call("GetFullPathNameA", {text("SAVE\\GAME1.SAV"), 260, 0xFFFFFFF0u, 0}), 0u);
  // 998 is ERROR_NOACCESS. Only 16 bytes remain from 0xFFFFFFF0, while the name needs 23 with its
  // zero; the check below shows that no first part of it was written.
  EXPECT_EQ(last_error(), 998u);
  EXPECT_EQ(h.c.memory[0xFFFFFFF0u], 0);
}

TEST_F(FolderFunctionsTest, CurrentFolder) {
  EXPECT_EQ(call("GetCurrentDirectoryA", {260, buffer}), 7u);
  EXPECT_EQ(guest_bytes(buffer, 8), std::string("C:\\GAME\0", 8));
  std::memset(h.c.memory + buffer, 0xAA, 8);
  EXPECT_EQ(call("GetCurrentDirectoryA", {7, buffer}), 8u);  // too small: the size it needs
  EXPECT_EQ(call("GetCurrentDirectoryA", {0, 0}), 8u);
  EXPECT_EQ(h.c.memory[buffer], 0xAA);
  // The stated size of 8 is enough, so it is the address that fails: only 4 bytes remain there.
  EXPECT_EQ(call("GetCurrentDirectoryA", {8, 0xFFFFFFFCu}), 0u);
  EXPECT_EQ(last_error(), 998u);
}

TEST_F(FolderFunctionsTest, ModuleFileNames) {
  // The third value is the module's handle, which the calls below pass.
  h.machine.modules.push_back({"winkolv.exe", {}, 0x400000, 0x401000, true});
  h.machine.modules.push_back({"quillkitr.dll", {}, 0x10000000, 0, true});
  EXPECT_EQ(call("GetModuleFileNameA", {0x400000, buffer, 260}), 19u);
  EXPECT_EQ(read_guest_string(h.c, buffer), "C:\\GAME\\winkolv.exe");
  // Handle 0, and below it a handle that no module has, both give the program's own name.
  EXPECT_EQ(call("GetModuleFileNameA", {0, buffer, 260}), 19u);
  EXPECT_EQ(read_guest_string(h.c, buffer), "C:\\GAME\\winkolv.exe");
  EXPECT_EQ(call("GetModuleFileNameA", {0x12345, buffer, 260}), 19u);
  EXPECT_EQ(call("GetModuleFileNameA", {0x10000000, buffer, 260}), 21u);
  EXPECT_EQ(read_guest_string(h.c, buffer), "C:\\GAME\\quillkitr.dll");

  // A short buffer gets as much as fits with its zero.
  std::memset(h.c.memory + buffer, 0xAA, 32);
  EXPECT_EQ(call("GetModuleFileNameA", {0x400000, buffer, 8}), 7u);
  // The ninth byte is still the filler, so nothing was written past the stated size of 8.
  EXPECT_EQ(guest_bytes(buffer, 9), std::string("C:\\GAME\0\xAA", 9));
  EXPECT_EQ(call("GetModuleFileNameA", {0x400000, buffer, 0}), 0u);
  // Only 8 bytes remain at this address. The name isn't cut to fit them as it is for a short
  // stated size; the call fails and writes nothing.
  EXPECT_EQ(call("GetModuleFileNameA", {0x400000, 0xFFFFFFF8u, 260}), 0u);
  EXPECT_EQ(h.c.memory[0xFFFFFFF8u], 0);
}

TEST_F(FolderFunctionsTest, DrivesWithAndWithoutACd) {
  // The results are Win32 drive types: 3 is a fixed disk, 5 a CD drive and 1 a root that doesn't
  // exist.
  const struct {
    std::string_view root;
    u32 with_cd, without_cd;
  } cases[] = {
      {"C:\\", 3, 3}, {"c:", 3, 3}, {"d:\\", 5, 1}, {"D:\\", 5, 1}, {"A:\\", 1, 1}, {"E:\\", 1, 1}, {"", 1, 1},
  };
  for (const auto& test : cases) {
    h.machine.cd_volume_label = "KOLV";
    EXPECT_EQ(call("GetDriveTypeA", {text(test.root)}), test.with_cd) << test.root;
    h.machine.cd_volume_label.clear();
    EXPECT_EQ(call("GetDriveTypeA", {text(test.root)}), test.without_cd) << test.root;
  }
  EXPECT_EQ(call("GetDriveTypeA", {0}), 1u);
  // Bit 0 stands for A:, so 4 is C: alone. This relies on the loop having left the label cleared.
  EXPECT_EQ(call("GetLogicalDrives", {}), 4u);
  h.machine.cd_volume_label = "KOLV";
  // 13 is 1 + 4 + 8: with a CD the bits of A:, C: and D: are set.
  EXPECT_EQ(call("GetLogicalDrives", {}), 13u);

  // 8 sectors of 512 bytes make a 4096-byte cluster, so 0x40000 free clusters are 1 GiB and
  // 0x80000 in all are 2 GiB.
  EXPECT_EQ(call("GetDiskFreeSpaceA", {text("C:\\"), buffer, buffer + 4, buffer + 8, buffer + 12}), 1u);
  EXPECT_EQ(rd32(h.c, buffer), 8u);
  EXPECT_EQ(rd32(h.c, buffer + 4), 512u);
  EXPECT_EQ(rd32(h.c, buffer + 8), 0x40000u);
  EXPECT_EQ(rd32(h.c, buffer + 12), 0x80000u);
}

TEST_F(FolderFunctionsTest, Volumes) {
  h.machine.cd_volume_label = "KOLV_CD";
  const u32 label = buffer, serial = buffer + 0x40, component = buffer + 0x44, flags = buffer + 0x48,
            system = buffer + 0x50;
  std::memset(h.c.memory + buffer, 0xAA, 0x60);
  // The label's 7 characters and its zero fill the 8 bytes exactly.
  EXPECT_EQ(call("GetVolumeInformationA", {text("D:\\"), label, 8, serial, component, flags, system, 10}), 1u);
  EXPECT_EQ(read_guest_string(h.c, label), "KOLV_CD");
  EXPECT_EQ(read_guest_string(h.c, system), "CDFS");
  EXPECT_EQ(rd32(h.c, serial), 0x12345678u);
  EXPECT_EQ(rd32(h.c, component), 255u);
  EXPECT_EQ(rd32(h.c, flags), 0u);

  // A label buffer of the label's length gets nothing; the call still succeeds.
  std::memset(h.c.memory + buffer, 0xAA, 0x60);
  // The 4 bytes for "CDFS" lack room for its zero too, so that buffer is also left alone. The zero
  // addresses show that unwanted results may be left out.
  EXPECT_EQ(call("GetVolumeInformationA", {text("d:\\"), label, 7, serial, 0, 0, system, 4}), 1u);
  EXPECT_EQ(h.c.memory[label], 0xAA);
  EXPECT_EQ(h.c.memory[system], 0xAA);
  EXPECT_EQ(rd32(h.c, serial), 0x12345678u);

  EXPECT_EQ(call("GetVolumeInformationA", {text("C:\\"), label, 32, 0, 0, 0, system, 32}), 1u);
  // The buffer still held filler from above, so an empty string means that a zero was written.
  EXPECT_EQ(read_guest_string(h.c, label), "");
  EXPECT_EQ(read_guest_string(h.c, system), "FAT");

  EXPECT_EQ(call("GetVolumeInformationA", {text("E:\\"), label, 32, 0, 0, 0, system, 32}), 0u);
  h.machine.cd_volume_label.clear();
  EXPECT_EQ(call("GetVolumeInformationA", {text("D:\\"), label, 32, 0, 0, 0, system, 32}), 0u);
  EXPECT_EQ(call("GetVolumeInformationA", {0, label, 32, 0, 0, 0, system, 32}), 0u);

  // "FAT" and its zero need 4 bytes, but only 2 remain at this address.
  EXPECT_EQ(call("GetVolumeInformationA", {text("C:\\"), label, 32, 0, 0, 0, 0xFFFFFFFEu, 32}), 0u);
  EXPECT_EQ(last_error(), 998u);
}

TEST_F(FolderFunctionsTest, FileTimes) {
  // Stores the time as two dwords, low half first, and reads back eight 16-bit fields: year,
  // month, weekday (Sunday is 0), day, hour, minute, second and millisecond.
  const auto system_time = [&](u64 file_time) {
    wr32(h.c, buffer, static_cast<u32>(file_time));
    wr32(h.c, buffer + 4, static_cast<u32>(file_time >> 32));
    EXPECT_EQ(call("FileTimeToSystemTime", {buffer, buffer + 16}), 1u);
    std::vector<u32> fields;
    for (u32 i = 0; i < 8; ++i) fields.push_back(rd16(h.c, buffer + 16 + 2 * i));
    return fields;
  };
  // File times count 100 ns steps from 1601; this many lead to the start of 1970.
  constexpr u64 unix_epoch = 116444736000000000ull;
  // Zero would be a date in 1601, but gives the start of 1970, a Thursday.
  EXPECT_EQ(system_time(0), (std::vector<u32>{1970, 1, 4, 1, 0, 0, 0, 0}));
  EXPECT_EQ(system_time(unix_epoch), (std::vector<u32>{1970, 1, 4, 1, 0, 0, 0, 0}));
  // One day is 86400 seconds of 10,000,000 steps each.
  EXPECT_EQ(system_time(unix_epoch + 864000000000ull), (std::vector<u32>{1970, 1, 5, 2, 0, 0, 0, 0}));
  // 2000-02-29 12:34:56.789 UTC is 951827696.789 seconds after 1970.
  EXPECT_EQ(system_time(unix_epoch + 9518276967890000ull), (std::vector<u32>{2000, 2, 2, 29, 12, 34, 56, 789}));
  EXPECT_EQ(system_time(unix_epoch + 17197920000000000ull), (std::vector<u32>{2024, 7, 1, 1, 0, 0, 0, 0}));

  wr32(h.c, buffer, 0x89ABCDEF);
  wr32(h.c, buffer + 4, 0x01234567);
  // Local time equals UTC here, so both halves come through unchanged; their different values
  // would show a swap.
  EXPECT_EQ(call("FileTimeToLocalFileTime", {buffer, buffer + 8}), 1u);
  EXPECT_EQ(rd32(h.c, buffer + 8), 0x89ABCDEFu);
  EXPECT_EQ(rd32(h.c, buffer + 12), 0x01234567u);
}

TEST(FileNameTableTest, ServesExactlyTheFileFunctions) {
  const char* const names[] = {
      "CreateFileA", "CreateFileW", "OpenFile", "ReadFile", "_lread", "_hread", "WriteFile", "SetFilePointer",
      "_llseek", "SetEndOfFile", "GetFileSize", "GetFileType", "GetFileInformationByHandle", "CloseHandle", "_lclose",
      "FindFirstFileA", "FindNextFileA", "FindClose", "CreateDirectoryA", "RemoveDirectoryA", "DeleteFileA",
      "MoveFileA", "CopyFileA", "GetFileAttributesA", "GetFullPathNameA", "GetCurrentDirectoryA",
      "GetModuleFileNameA", "GetDriveTypeA", "GetLogicalDrives", "GetVolumeInformationA", "GetDiskFreeSpaceA",
      "FileTimeToLocalFileTime", "FileTimeToSystemTime",
  };
  // Collects distinct handlers: the 33 names must give 32, so a name wired to another's handler by
  // mistake lowers the count.
  std::set<HostFunction> handlers;
  for (const char* name : names) {
    const HostFunction handler = match_kernel32_file_name(name);
    EXPECT_NE(handler, nullptr) << name;
    handlers.insert(handler);
  }
  EXPECT_EQ(handlers.size(), 32u);  // _lread and _hread share one
  // Function names, unlike file names, must match in case and include the A or W ending.
  EXPECT_EQ(match_kernel32_file_name("createfilea"), nullptr);
  EXPECT_EQ(match_kernel32_file_name("CreateFile"), nullptr);
  EXPECT_EQ(match_kernel32_file_name("GetLastError"), nullptr);
}

}  // namespace
}  // namespace recomp::testing
