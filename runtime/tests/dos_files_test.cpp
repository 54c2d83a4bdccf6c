// DOS's own functions over a temporary game folder: files and their
// handles, paths with drives, ".." and the CD drive, folders, find first and
// next, and the smaller services.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "child_process.h"
#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "dos_test_support.h"
#include "host/dos/find.h"
#include "host/machine_state.h"
#include "k32_files_fixture.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::read_host_file;
using testing::write_host_file;

// The helpers put a path at path_at and file bytes at data_at. The two are 0x10000 bytes apart, so
// the short texts used here can't run into each other.
constexpr u32 path_at = 0x20000;
constexpr u32 data_at = 0x30000;

// Each helper loads the guest registers, raises INT 21h through the harness and leaves the answer
// in them. A test must therefore look at CF, AX or EDX before its next DOS call overwrites them.
class DosFiles : public ::testing::Test {
 protected:
  DosFiles() { h.machine.game_folder = folder.game; }

  // INT 21h with the text (if any) at DS:EDX; "" when answered.
  std::string dos(u32 eax, std::string_view text = {}) {
    // Without a text EDX is left alone, because the calls that take a handle, buffer or drive
    // number set it themselves. Changing folder (AH=3B) always gets its string, so an empty path
    // is a real empty string and not the last one left in memory.
    if (!text.empty() || eax >> 8 == 0x3B) {
      for (std::size_t i = 0; i < text.size(); ++i) wr8(h.c, path_at + static_cast<u32>(i), static_cast<u8>(text[i]));
      // The zero ends the path. Without it the tail of a longer earlier path would be read as part
      // of this one.
      wr8(h.c, path_at + static_cast<u32>(text.size()), 0);
      h.c.edx = path_at;
    }
    return h.interrupt(0x21, eax);
  }
  u16 ax() const { return static_cast<u16>(h.c.eax); }
  // The handle of an open, or 0 with the error's code in the failure.
  u16 open(std::string_view path, u32 mode = 0) {
    // The mode goes in AL: 2 gives AX=3D02, open for reading and writing.
    dos(0x3D00 | mode, path);
    // 0 can stand for failure because opened files get handles from 5 up. AX still holds the error
    // code for the caller to check.
    return h.c.cf ? 0 : ax();
  }
  std::string read(u16 handle, u32 count) {
    h.c.ebx = handle, h.c.ecx = count, h.c.edx = data_at;
    dos(0x3F00);
    // Errors come back as text, so one comparison covers both the bytes and a failure.
    if (h.c.cf) return "error " + std::to_string(ax());
    // The length is the count DOS answered, not the one asked for: asking for 100 bytes with 5
    // left gives 5 characters.
    return std::string(reinterpret_cast<const char*>(h.c.memory + data_at), h.c.eax);
  }
  std::string contents(std::string_view path) {
    const u16 handle = open(path);
    // No call comes between the failed open and this line, so AX is still the open's error.
    if (handle == 0) return "error " + std::to_string(ax());
    std::string text = read(handle, 100);
    // The handle is closed so that repeated calls in a loop don't use up handles.
    h.c.ebx = handle;
    dos(0x3E00);
    return text;
  }
  // Nothing is returned: callers check CF and EAX, which holds the count written or the error. The
  // bytes go to the same buffer that read fills.
  void write(u16 handle, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) wr8(h.c, data_at + static_cast<u32>(i), static_cast<u8>(bytes[i]));
    h.c.ebx = handle, h.c.ecx = static_cast<u32>(bytes.size()), h.c.edx = data_at;
    dos(0x4000);
  }
  // Seeks from the origin; the new position, or -1 when it failed.
  i64 seek(u16 handle, u8 origin, i32 offset) {
    // The signed offset is split over CX:DX: -5 is 0xFFFFFFFB, so CX=FFFF and DX=FFFB.
    h.c.ebx = handle, h.c.ecx = static_cast<u32>(offset) >> 16, h.c.edx = static_cast<u32>(offset) & 0xFFFF;
    dos(0x4200 | origin);
    // The position comes back in DX:AX: 0x12345 is DX=1 and AX=2345. It is widened from unsigned,
    // so no position can be mistaken for -1.
    return h.c.cf ? -1 : i64{(h.c.edx & 0xFFFF) << 16 | ax()};
  }

  // Declared before the harness, so it is built first and destroyed last: the folder is still
  // there while the machine is taken down.
  testing::TempGameFolder folder;
  testing::DosHarness h;
};

TEST_F(DosFiles, HandlesAreTheSmallestFreeFromFiveUp) {
  write_host_file(folder.game / "A.DAT", "a");
  EXPECT_EQ(open("A.DAT"), 5);
  h.c.ebx = 5;
  dos(0x3E00);
  EXPECT_EQ(h.c.cf, 0);
  EXPECT_EQ(open("A.DAT"), 5);
  EXPECT_EQ(open("a.dat"), 6);
  h.c.ebx = 5;
  dos(0x3E00);
  // 6 is still open, so getting 5 shows that the lowest gap is filled and not the number after the
  // last one.
  EXPECT_EQ(open("A.DAT"), 5);
  EXPECT_EQ(open("B.DAT"), 0);
  EXPECT_EQ(ax(), 2);

  // Closing a standard handle succeeds, while 7, which was never opened, gives error 6.
  for (const u16 handle : {0, 4}) {
    h.c.ebx = handle;
    dos(0x3E00);
    EXPECT_EQ(h.c.cf, 0) << handle;
  }
  h.c.ebx = 7;
  dos(0x3E00);
  EXPECT_EQ(h.c.cf, 1);
  EXPECT_EQ(ax(), 6);
}

TEST_F(DosFiles, CreateWriteSeekAndReadBack) {
  dos(0x3C00, "NEW.DAT");
  ASSERT_EQ(h.c.cf, 0);
  const u16 handle = ax();
  write(handle, "hello world");
  EXPECT_EQ(h.c.cf, 0);
  EXPECT_EQ(h.c.eax, 11u);
  // The new file takes its name when it is closed.
  EXPECT_FALSE(fs::exists(folder.game / "NEW.DAT"));

  // The position moves with each call: reading "world" from 6 ends at 11, five back from the end
  // is 6, two back from there is 4, and three bytes from 4 are "o w".
  EXPECT_EQ(seek(handle, 0, 6), 6);
  EXPECT_EQ(read(handle, 100), "world");
  EXPECT_EQ(seek(handle, 2, -5), 6);
  EXPECT_EQ(seek(handle, 1, -2), 4);
  EXPECT_EQ(read(handle, 3), "o w");
  EXPECT_EQ(seek(handle, 7, 0), 11);  // any other origin is the end
  EXPECT_EQ(seek(handle, 0, -1), -1);
  EXPECT_EQ(ax(), 6);
  // Seeking past the end is allowed and doesn't lengthen the file: it still has its 11 bytes after
  // the close below.
  EXPECT_EQ(seek(handle, 0, 0x12345), 0x12345);

  h.c.ebx = handle;
  dos(0x3E00);
  EXPECT_EQ(h.c.cf, 0);
  EXPECT_EQ(read_host_file(folder.game / "NEW.DAT"), "hello world");

  // Creating again replaces the file with an empty one.
  dos(0x3C00, "new.dat");
  h.c.ebx = ax();
  dos(0x3E00);
  EXPECT_EQ(read_host_file(folder.game / "NEW.DAT"), "");
}

TEST_F(DosFiles, TheStandardDevicesAndUnknownHandles) {
  // Standard input answers no bytes and no error, as at the end of a file.
  EXPECT_EQ(read(0, 10), "");
  CaptureStdout();
  // Bytes written to a handle reach the output unchanged. The count is in bytes, so the three-byte
  // euro sign makes it 6.
  write(1, "hi \xE2\x82\xAC");
  EXPECT_EQ(GetCapturedStdout(), "hi \xE2\x82\xAC");
  EXPECT_EQ(h.c.eax, 6u);
  EXPECT_EQ(read(9, 10), "error 6");
  write(9, "x");
  EXPECT_EQ(ax(), 6);
  EXPECT_EQ(seek(1, 0, 0), -1);
  EXPECT_EQ(ax(), 6);

  // A file opened for reading can't be written.
  write_host_file(folder.game / "READ.ME", "kept");
  const u16 handle = open("READ.ME");
  write(handle, "x");
  EXPECT_EQ(h.c.cf, 1);
  EXPECT_EQ(ax(), 6);
  // A buffer that passes the end of the guest space.
  h.c.ebx = handle, h.c.ecx = 0x100, h.c.edx = 0xFFFFFFF0;
  // 0xFFFFFFF0 + 0x100 passes 2^32. The handle is also open for reading only, yet the answer is 5
  // and not 6, so the buffer's range decides first.
  dos(0x4000);
  EXPECT_EQ(ax(), 5);
  EXPECT_EQ(read_host_file(folder.game / "READ.ME"), "kept");
}

TEST_F(DosFiles, PathsWithDrivesDotsAndTheCdDrive) {
  // The files hold different words, so the contents tell which folder a path led to.
  write_host_file(folder.game / "A.DAT", "top");
  write_host_file(folder.game / "data/a.dat", "data");
  write_host_file(folder.outer / "CDONLY.DAT", "beside");
  h.machine.dos_drives.cd_drive = 4;  // E:
  struct Case {
    const char* current_folder;  // of C:
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"", "DATA\\A.DAT", "data"},
      {"", "c:/data/../A.DAT", "top"},
      {"", "..\\..\\A.DAT", "top"},  // ".." stops at the root
      {"", "D:\\DATA\\.\\A.DAT", "data"},
      {"DATA", "A.DAT", "data"},
      {"DATA", "\\A.DAT", "top"},
      {"DATA", "..\\A.DAT", "top"},
      {"DATA", "C:A.DAT", "data"},
      {"", "E:\\CDONLY.DAT", "beside"},  // the CD drive falls back to the folder above
      {"", "CDONLY.DAT", "error 2"},
      {"", "E:\\NONE.DAT", "error 2"},
  };
  for (const Case& k : cases) {
    // Drives count from 0 for A:, so 2 is C: and the CD drive's 4 is E:.
    h.machine.dos_drives.current_folders[2] = k.current_folder;
    EXPECT_EQ(contents(k.path), k.expected) << k.current_folder << " " << k.path;
  }
  h.machine.dos_drives.current_folders[2].clear();

  // Only reading falls back: writing, creating and deleting stay inside.
  EXPECT_EQ(open("E:\\CDONLY.DAT", 2), 0);
  // Mode 2 also asks for writing, so the file beside the game folder isn't found, though reading
  // it worked above.
  EXPECT_EQ(ax(), 2);
  dos(0x4100, "E:\\CDONLY.DAT");
  EXPECT_EQ(ax(), 2);
  EXPECT_TRUE(fs::exists(folder.outer / "CDONLY.DAT"));
  // Creating on the CD drive puts the new file in the game folder and leaves the one above it as
  // it was.
  dos(0x3C00, "E:\\CDONLY.DAT");
  EXPECT_EQ(h.c.cf, 0);
  h.c.ebx = ax();
  dos(0x3E00);
  EXPECT_TRUE(fs::exists(folder.game / "CDONLY.DAT"));
  EXPECT_EQ(read_host_file(folder.outer / "CDONLY.DAT"), "beside");

  // With a disc folder the CD drive is that folder alone.
  const fs::path disc = folder.outer / "disc";
  write_host_file(disc / "ON.CD", "disc");
  h.machine.disc_folder = disc;
  EXPECT_EQ(contents("e:\\on.cd"), "disc");
  // A.DAT is in the game folder, but with a disc folder set E: no longer looks there.
  EXPECT_EQ(contents("E:\\A.DAT"), "error 2");

  dos(0x4100, "A.DAT");
  EXPECT_EQ(h.c.cf, 0);
  EXPECT_FALSE(fs::exists(folder.game / "A.DAT"));
}

TEST_F(DosFiles, FoldersAndTheCurrentFolder) {
  dos(0x3900, "SAVE");
  EXPECT_EQ(h.c.cf, 0);
  EXPECT_TRUE(fs::is_directory(folder.game / "SAVE"));
  // The name is taken whatever its case, which gives error 5. A missing parent gives error 3
  // instead.
  dos(0x3900, "save");
  EXPECT_EQ(ax(), 5);  // its parent is there
  dos(0x3900, "NO\\SUB");
  EXPECT_EQ(ax(), 3);

  // Each change of folder prints a line with the host path it leads to, the failing one too.
  CaptureStdout();
  dos(0x3B00, "save");
  EXPECT_EQ(h.c.cf, 0);
  dos(0x3B00, "C:\\NOWHERE");
  EXPECT_EQ(ax(), 3);
  EXPECT_EQ(GetCapturedStdout(), "  changing folder to save (" + (folder.game / "SAVE").string() +
                                     ")\n  changing folder to C:\\NOWHERE (" + (folder.game / "NOWHERE").string() +
                                     ")\n");
  // The folder is stored as typed and put in upper case only when it is asked for. The failed
  // change left it alone.
  EXPECT_EQ(h.machine.dos_drives.current_folders[2], "save");
  EXPECT_EQ(h.machine.dos_drives.current_drive, 2);

  // The current folder in upper case, relative paths under it.
  h.c.esi = data_at;
  // This call counts drives from 1, with 0 for the current one, so D: is 4 here but 3 in
  // current_folders.
  h.c.edx = 0;
  dos(0x4700);
  EXPECT_EQ(read_guest_string(h.c, data_at), "SAVE");
  h.c.edx = 4;  // D: has none
  dos(0x4700);
  EXPECT_EQ(read_guest_string(h.c, data_at), "");
  dos(0x3C00, "GAME1.SAV");
  h.c.ebx = ax();
  dos(0x3E00);
  EXPECT_TRUE(fs::exists(folder.game / "SAVE/GAME1.SAV"));

  // The leading backslash matters: C: is still in SAVE, so a plain SAVE would mean SAVE\SAVE.
  dos(0x3A00, "\\SAVE");
  EXPECT_EQ(ax(), 5);  // not empty
  dos(0x4100, "GAME1.SAV");
  dos(0x3A00, "\\SAVE");
  EXPECT_EQ(h.c.cf, 0);
  EXPECT_FALSE(fs::exists(folder.game / "SAVE"));
}

TEST_F(DosFiles, AttributesAndDeviceInformation) {
  write_host_file(folder.game / "F.DAT", "x");
  fs::create_directory(folder.game / "DIR");
  dos(0x4300, "f.dat");
  // 0x20 is the archive attribute, given for a plain file; 0x10 marks a folder.
  EXPECT_EQ(h.c.ecx & 0xFFFF, 0x20u);
  dos(0x4301, "DIR");  // a set request changes nothing
  EXPECT_EQ(h.c.ecx & 0xFFFF, 0x10u);
  dos(0x4300, "NONE");
  EXPECT_EQ(h.c.cf, 1);
  EXPECT_EQ(ax(), 2);

  const u16 handle = open("F.DAT");
  struct Case {
    u16 handle;
    u32 dx;
    u8 cf;
  };
  // Handles 0 and 4 answer as devices. A file answers 2, the number of C:, with the device bit
  // 0x80 clear.
  for (const Case k : {Case{0, 0x80D3, 0}, Case{4, 0x80D3, 0}, Case{handle, 0x0002, 0}, Case{9, 0xFFFF, 1}}) {
    // DX is filled beforehand, so the last case shows that a failed call leaves it as it was.
    h.c.ebx = k.handle, h.c.edx = 0xFFFF;
    EXPECT_EQ(dos(0x4400), "");
    EXPECT_EQ(h.c.edx & 0xFFFF, k.dx) << k.handle;
    EXPECT_EQ(h.c.cf, k.cf) << k.handle;
  }
  EXPECT_EQ(dos(0x4401), "the runtime doesn't have int 21h with ah=44 (ax=4401) yet");
}

// A "?" may stand for no character at the end of a name, so DATA? fits DATA. A pattern without a
// dot takes any extension, while "*." takes only names that have none.
TEST(DosFind, WildcardsOfEightThreeNames) {
  struct Case {
    const char* pattern;
    const char* name;
    bool fits;
  };
  const Case cases[] = {
      {"DATA?.DAT", "DATA.DAT", true},   {"DATA?.DAT", "DATA1.DAT", true}, {"DATA?.DAT", "DATA12.DAT", false},
      {"ABC", "ABC", true},              {"ABC", "ABC.TXT", true},         {"abc", "ABC.DOC", true},
      {"ABC", "ABCD", false},            {"A*", "AXE.BIN", true},          {"A*", "BA", false},
      {"A*.D*", "AB.DOC", true},         {"A*.D*", "AB.TXT", false},       {"A*.D*", "AB", false},
      {"*.*", "README", true},           {"*.", "README", true},           {"*.", "README.TXT", false},
      {"?", "", true},                   {"", "", true},                   {"", "X", false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(match_find_entry(k.pattern, k.name, false, 0), k.fits) << k.pattern << " " << k.name;
  // Attribute 0x10 adds folders to the search. Plain files are still found with it.
  EXPECT_FALSE(match_find_entry("*.*", "DIR", true, 0x00));
  EXPECT_TRUE(match_find_entry("*.*", "DIR", true, 0x10));
  EXPECT_TRUE(match_find_entry("*.*", "FILE", false, 0x10));
}

TEST_F(DosFiles, FindFirstAndNextListInNameOrder) {
  // LONGNAME1 has nine letters and LONG is a four-letter extension, so neither name fits
  // eight-three.
  for (const char* name : {"b.dat", "A.TXT", "c", "LONGNAME1.TXT", "X.LONG"}) write_host_file(folder.game / name, "12");
  fs::create_directory(folder.game / "SUB");
  write_host_file(folder.game / "SUB/IN.SUB", "12345");
  const u32 dta = 0x40000;
  // The filler shows which bytes the search writes: the record is 43 bytes long, and byte 43 must
  // keep its 0xEE.
  for (u32 i = 0; i < 48; ++i) wr8(h.c, dta + i, 0xEE);
  h.c.edx = dta;
  dos(0x1A00);

  // Joins the names found, with "/" after a folder, and ends with the error that stopped the
  // search: 18 when matches ran out, 2 when there was no first match.
  const auto list = [&](const char* pattern, u16 attributes) {
    std::string names;
    h.c.ecx = attributes;
    dos(0x4E00, pattern);
    while (!h.c.cf) {
      names += read_guest_string(h.c, dta + 0x1E) + (rd8(h.c, dta + 0x15) == 0x10 ? "/" : "") + " ";
      dos(0x4F00);
    }
    return names + std::to_string(ax());
  };
  EXPECT_EQ(list("*.*", 0), "A.TXT B.DAT C 18");  // long names are passed over
  EXPECT_EQ(list("*.*", 0x10), "A.TXT B.DAT C SUB/ 18");
  EXPECT_EQ(list("sub\\*.sub", 0), "IN.SUB 18");
  EXPECT_EQ(list("C:/SUB/*.*", 0), "IN.SUB 18");
  EXPECT_EQ(list("Z*.*", 0), "2");
  EXPECT_EQ(list("NOFOLDER\\*.*", 0), "2");

  dos(0x4E00, "SUB\\IN.SUB");
  EXPECT_EQ(rd32(h.c, dta + 0x1A), 5u);
  EXPECT_EQ(rd8(h.c, dta + 0x14), 0u);  // the reserved part is cleared
  EXPECT_EQ(rd8(h.c, dta + 43), 0xEEu);  // nothing past the record
  dos(0x4F00);
  EXPECT_EQ(ax(), 0x12);
}

TEST_F(DosFiles, TheSmallerServices) {
  CaptureStdout();
  // The text ends at "$". Here the single byte E9 is turned into UTF-8, C3 A9, unlike bytes
  // written to handle 1.
  dos(0x0900, "caf\xE9 $ not this");
  EXPECT_EQ(GetCapturedStdout(), "caf\xC3\xA9 ");
  EXPECT_EQ(h.c.eax & 0xFF, 0x24u);

  dos(0x0B00);
  EXPECT_EQ(h.c.eax & 0xFF, 0u);
  // Selecting a drive counts from 0, so 3 is D:. The answer in AL is the number of drives, 26.
  h.c.edx = 3;
  dos(0x0E00);
  EXPECT_EQ(h.c.eax & 0xFF, 26u);
  dos(0x1900);
  EXPECT_EQ(h.c.eax & 0xFF, 3u);
  h.c.edx = 40;  // no such drive: kept
  dos(0x0E00);
  dos(0x1900);
  EXPECT_EQ(h.c.eax & 0xFF, 3u);

  struct DiskCase {
    u8 dl;
    u32 ax, bx, cx;
  };
  h.machine.dos_drives.cd_drive = 4;
  // DL counts from 1 here, so 5 is the CD drive, which has no free clusters. The others answer
  // 65535 free clusters of 64 x 512 bytes, 2,147,450,880 bytes, just under 2 GiB.
  for (const DiskCase k : {DiskCase{0, 64, 0xFFFF, 512}, DiskCase{5, 1, 0, 2048}, DiskCase{3, 64, 0xFFFF, 512}}) {
    h.c.edx = k.dl;
    dos(0x3600);
    EXPECT_EQ(h.c.eax & 0xFFFF, k.ax) << int{k.dl};
    EXPECT_EQ(h.c.ebx & 0xFFFF, k.bx);
    EXPECT_EQ(h.c.ecx & 0xFFFF, k.cx);
    EXPECT_EQ(h.c.edx & 0xFFFF, 0xFFFFu);
  }
  // Drive 26 is Z, the last; a number past it is no drive.
  h.c.edx = 26;
  dos(0x3600);
  EXPECT_EQ(h.c.eax & 0xFFFF, 64u);
  for (const u8 none : {u8{27}, u8{0xC0}}) {
    // BX is set to a known value to show that a failed call changes only AX.
    h.c.ebx = 0x1234;
    h.c.edx = none;
    dos(0x3600);
    EXPECT_EQ(h.c.eax & 0xFFFF, 0xFFFFu) << int{none};
    EXPECT_EQ(h.c.ebx, 0x1234u);
  }

  const std::time_t before = std::time(nullptr);
  dos(0x2A00);
  // The date and hour are compared in UTC, not in the host's local time.
  std::tm utc{};
  gmtime_r(&before, &utc);
  EXPECT_EQ(h.c.ecx & 0xFFFF, static_cast<u32>(utc.tm_year + 1900));
  EXPECT_EQ((h.c.edx >> 8) & 0xFF, static_cast<u32>(utc.tm_mon + 1));
  EXPECT_EQ(h.c.eax & 0xFF, static_cast<u32>(utc.tm_wday));
  dos(0x2C00);
  EXPECT_EQ((h.c.ecx >> 8) & 0xFF, static_cast<u32>(utc.tm_hour));
  EXPECT_EQ(h.c.edx & 0xFF, 0u);

  CaptureStdout();
  // Starting a program is answered and doesn't stop the game: it prints a line and fails with
  // error 2.
  EXPECT_EQ(dos(0x4B00, "C:\\COMMAND.COM"), "");
  EXPECT_EQ(GetCapturedStdout(), "  not running C:\\COMMAND.COM\n");
  EXPECT_EQ(ax(), 2);
  EXPECT_EQ(h.c.cf, 1);
}

TEST_F(DosFiles, ExitEndsTheProcessWithItsCodeAndTheFilesWritten) {
  // The exit call ends the whole process, so it runs in a child. The 99 would show up only if the
  // call came back.
  const testing::ChildResult result = testing::run_in_child(folder.outer, [&] {
    dos(0x3C00, "LAST.DAT");
    write(ax(), "written");  // and never closed
    // AL is the exit code: 0x2A is 42. A new file gets its name at its close, so the exit has to
    // finish the open ones for LAST.DAT to appear.
    dos(0x4C2A);
    return 99;
  });
  EXPECT_EQ(result.exit_code, 42);
  EXPECT_EQ(result.out, "the game exited with code 42\n");
  EXPECT_EQ(read_host_file(folder.game / "LAST.DAT"), "written");
}

}  // namespace
}  // namespace recomp
