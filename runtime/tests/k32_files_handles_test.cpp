// kernel32's functions on file handles, on a temporary game folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "host/kernel32/files/guest_paths.h"
#include "k32_files_fixture.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

// The values follow Win32: read_write is generic_read with the write bit 0x40000000 added.
constexpr u32 generic_read = 0x80000000u;
constexpr u32 read_write = 0xC0000000u;
constexpr u32 create_new = 1, create_always = 2, open_existing = 3, open_always = 4, truncate_existing = 5;
// One value stands for failure in several functions: CreateFile and OpenFile give it for no
// handle, SetFilePointer for a refused seek and GetFileSize for an unknown handle.
constexpr u32 invalid = 0xFFFFFFFFu;

// The helpers turn a host-side call into the guest's 32-bit argument list and hand back the raw
// result. create and seek check nothing themselves, so the tests can use them for expected
// failures too; read insists that ReadFile reports success.
class FileHandlesTest : public FileFunctionsTest {
 protected:
  // Sharing, security and template arguments are zero, and 0x80 is FILE_ATTRIBUTE_NORMAL. The
  // result is a handle or `invalid`.
  u32 create(std::string_view guest_path, u32 access, u32 disposition) {
    return call("CreateFileA", {text(guest_path), access, 0, 0, disposition, 0x80, 0});
  }
  // The cast keeps the bits of a negative distance, so -10 is passed as 0xFFFFFFF6. The high-half
  // pointer is null, which makes the distance a signed 32-bit value. Methods 0, 1 and 2 are start,
  // current position and end.
  u32 seek(u32 handle, i32 distance, u32 method) {
    return call("SetFilePointer", {handle, static_cast<u32>(distance), 0, method});
  }
  // ReadFile into `buffer`; gives the count stored.
  u32 read(u32 handle, u32 count) {
    // The pattern makes a count that was never stored visible; otherwise a value left by an
    // earlier call could pass for the new one.
    wr32(h.c, count_at, 0xAAAAAAAA);
    // Success is expected even at the end of the file or for an unknown handle; those cases show
    // up as a count of 0.
    EXPECT_EQ(call("ReadFile", {handle, buffer, count, count_at, 0}), 1u);
    return rd32(h.c, count_at);
  }
  // Guest address of the count cell. Tests that call ReadFile or WriteFile directly share it, so a
  // count must be checked before the next such call.
  static constexpr u32 count_at = 0x2F000;
};

TEST_F(FileHandlesTest, OpeningAMissingFileFailsWithErrorTwo) {
  // Cleared first, so that the 2 checked below must come from this call.
  h.machine.kernel32.last_error = 0;
  EXPECT_EQ(create("C:\\GAME\\MISSING.DAT", generic_read, open_existing), invalid);
  EXPECT_EQ(last_error(), 2u);
  // A folder on the way that is missing fails also for the creating dispositions.
  for (u32 disposition : {create_new, create_always, open_always}) {
    h.machine.kernel32.last_error = 0;
    EXPECT_EQ(create("NOFOLDER\\NEW.DAT", read_write, disposition), invalid);
    EXPECT_EQ(last_error(), 2u);
  }
  // Opens step this counter by 4 and the first handle is 0x104, so a value still at 0x100 shows
  // that the four failed opens took no number.
  EXPECT_EQ(h.machine.kernel32.next_handle, 0x100u);  // no handle used up
  EXPECT_FALSE(fs::exists(game("NOFOLDER")));
}

TEST_F(FileHandlesTest, DispositionsKeepCreateOrEmptyTheFile) {
  // Each row gives the file's state before the call and the expected outcome. content_after is
  // compared only if the file exists afterwards, so it has no effect in the rows where a missing
  // file stays missing.
  const struct {
    u32 access, disposition;
    bool exists_before;
    bool opens;
    std::string_view content_after;
  } cases[] = {
      {read_write, create_new, true, true, "keep"},  // an existing file is opened, not refused
      {read_write, create_always, true, true, ""},
      {generic_read, create_always, true, true, ""},
      {read_write, open_always, true, true, "keep"},
      {read_write, truncate_existing, true, true, ""},
      {generic_read, truncate_existing, true, false, "keep"},  // truncating needs write access
      {0, truncate_existing, true, false, "keep"},
      {generic_read, open_existing, true, true, "keep"},
      {read_write, create_new, false, true, ""},
      {generic_read, open_always, false, true, ""},
      {read_write, open_existing, false, false, ""},
      {read_write, truncate_existing, false, false, ""},
      {read_write, 0, true, true, "keep"},  // unknown dispositions open what exists
  };
  for (const auto& test : cases) {
    const fs::path file = game("f.dat");
    // Each case starts from a fresh file, so a row can't depend on what the row before it left
    // behind.
    fs::remove(file);
    if (test.exists_before) write_host_file(file, "keep");
    const u32 handle = create("C:\\GAME\\f.dat", test.access, test.disposition);
    const std::string label = std::to_string(test.access) + "/" + std::to_string(test.disposition);
    EXPECT_EQ(handle != invalid, test.opens) << label;
    // Refused opens pass `invalid` here too; the result is deliberately left out of the checks.
    call("CloseHandle", {handle});
    // A refused open must neither create a missing file nor remove an existing one.
    EXPECT_EQ(fs::exists(file), test.exists_before || test.opens) << label;
    if (fs::exists(file)) {
      EXPECT_EQ(read_host_file(file), test.content_after) << label;
    }
  }
}

TEST_F(FileHandlesTest, NewFilesAndHandlesAreNumberedFromTheSharedCounter) {
  write_host_file(game("data/a.dat"), "0123456789");
  // An absolute upper-case path and a relative lower-case one reach the same host file, yet each
  // open gets its own handle.
  const u32 first = create("C:\\GAME\\DATA\\A.DAT", generic_read, open_existing);
  const u32 second = create("data\\a.dat", generic_read, open_existing);
  EXPECT_EQ(first, 0x104u);
  EXPECT_EQ(second, 0x108u);
  // Each handle has its own position.
  EXPECT_EQ(read(first, 4), 4u);
  EXPECT_EQ(guest_bytes(buffer, 4), "0123");
  EXPECT_EQ(read(second, 2), 2u);
  EXPECT_EQ(guest_bytes(buffer, 2), "01");
  EXPECT_EQ(read(first, 2), 2u);
  EXPECT_EQ(guest_bytes(buffer, 2), "45");

  // A closed handle is unknown from then on and its number never comes back.
  EXPECT_EQ(call("CloseHandle", {first}), 1u);
  EXPECT_EQ(read(first, 4), 0u);
  // _lclose reports success as 0, where CloseHandle reports it as 1.
  EXPECT_EQ(call("_lclose", {second}), 0u);
  // Two handles are closed by now, but the number goes on from 0x108 to 0x10C instead of going
  // back to 0x104.
  EXPECT_EQ(create("DATA\\A.DAT", generic_read, open_existing), 0x10Cu);
}

TEST_F(FileHandlesTest, WideNamesOpenToo) {
  write_host_file(game("wide.dat"), "w");
  const u32 name = 0x28000;
  const std::u16string wide = u"C:\\GAME\\WIDE.DAT";
  // The loop runs one step past the text to store the terminator: 16 characters take 17 writes,
  // the last a zero at 0x28020.
  for (std::size_t i = 0; i <= wide.size(); ++i)
    wr16(h.c, name + 2 * static_cast<u32>(i), i < wide.size() ? wide[i] : 0);
  const u32 handle = call("CreateFileW", {name, generic_read, 0, 0, open_existing, 0, 0});
  EXPECT_NE(handle, invalid);
  EXPECT_EQ(read(handle, 10), 1u);
}

TEST_F(FileHandlesTest, AFolderIsNotAFile) {
  fs::create_directories(game("SAVE"));
  EXPECT_EQ(create("SAVE", generic_read, open_existing), invalid);
  // open_always may create what is missing, but it must not treat an existing folder as a file to
  // open or create.
  EXPECT_EQ(create("C:\\GAME", read_write, open_always), invalid);
  EXPECT_EQ(last_error(), 2u);
}

TEST_F(FileHandlesTest, OpenFileTestsOrOpensButNeverCreates) {
  write_host_file(game("x.dat"), "x");
  // The 1 means the file was found and is not a handle, which is why the file table must still be
  // empty.
  EXPECT_EQ(call("OpenFile", {text("X.DAT"), buffer, 0x4000}), 1u);  // OF_EXIST
  EXPECT_TRUE(h.machine.file_table.empty());
  EXPECT_EQ(call("OpenFile", {text("MISSING.DAT"), buffer, 0x4000}), invalid);
  EXPECT_EQ(call("OpenFile", {text("NEW.DAT"), buffer, 0x1000}), invalid);  // OF_CREATE
  EXPECT_FALSE(fs::exists(game("NEW.DAT")));
  const u32 handle = call("OpenFile", {text("X.DAT"), buffer, 0x0002});  // OF_READWRITE: opened for reading
  ASSERT_NE(handle, invalid);
  // The handle came from a read-write request, yet writing through it fails and the file keeps its
  // content.
  EXPECT_EQ(call("WriteFile", {handle, text("y"), 1, count_at, 0}), 0u);
  EXPECT_EQ(read_host_file(game("x.dat")), "x");
}

TEST_F(FileHandlesTest, ReadsStopAtTheEndAndAtUnknownHandles) {
  write_host_file(game("hundred.dat"), std::string(100, 'h'));
  const u32 handle = create("HUNDRED.DAT", generic_read, open_existing);
  EXPECT_EQ(seek(handle, 90, 0), 90u);
  // From position 90 of 100 only 10 bytes remain, whatever count is asked for.
  EXPECT_EQ(read(handle, 100), 10u);
  EXPECT_EQ(read(handle, 100), 0u);
  EXPECT_EQ(read(0x12345, 100), 0u);
  // ReadFile with no count pointer still reads.
  seek(handle, 0, 0);
  // This moves the position to 5 although no count is stored. The next 50 bytes end at 55, which
  // leaves the 45 that _hread gives.
  EXPECT_EQ(call("ReadFile", {handle, buffer, 5, 0, 0}), 1u);
  // _lread and _hread give the count in EAX.
  EXPECT_EQ(call("_lread", {handle, buffer, 50}), 50u);
  EXPECT_EQ(call("_hread", {handle, buffer, 50}), 45u);
  EXPECT_EQ(call("_lread", {0x12345, buffer, 50}), 0u);
}

// A read at the top of the guest space stops where the space ends.
TEST_F(FileHandlesTest, ReadIntoTheTopOfTheSpaceStaysInside) {
  write_host_file(game("big.dat"), std::string(0x2000, 'b'));
  const u32 handle = create("BIG.DAT", generic_read, open_existing);
  wr32(h.c, count_at, 0);
  // The address plus the count would wrap around in 32 bits. The file holds 0x2000 bytes, so the
  // limit that applies is the 16 bytes left from 0xFFFFFFF0 to the end of the space.
  EXPECT_EQ(call("ReadFile", {handle, 0xFFFFFFF0u, 0x10000000u, count_at, 0}), 1u);
  EXPECT_EQ(rd32(h.c, count_at), 16u);
  EXPECT_EQ(h.c.memory[0xFFFFFFFFu], 'b');
  // The bytes just past the guest space must still be zero. ASSERT stops at the first changed one
  // instead of reporting each.
  for (u64 i = 0; i < guest_space_guard; ++i) ASSERT_EQ(h.c.memory[guest_space_size + i], 0) << i;
  EXPECT_EQ(call("_lread", {handle, 0xFFFFFFFFu, 0xFFFFFFFFu}), 1u);
  EXPECT_EQ(h.c.memory[guest_space_size], 0);
}

TEST_F(FileHandlesTest, SeeksFromEachOrigin) {
  write_host_file(game("hundred.dat"), std::string(100, 'h'));
  const u32 handle = create("HUNDRED.DAT", read_write, open_existing);
  EXPECT_EQ(seek(handle, -10, 2), 90u);
  EXPECT_EQ(seek(handle, 5, 1), 95u);
  EXPECT_EQ(seek(handle, -1, 0), invalid);  // refused, the position stays
  EXPECT_EQ(seek(handle, 0, 1), 95u);
  // 95 - 200 would be negative, so the seek is refused.
  EXPECT_EQ(seek(handle, -200, 1), invalid);
  EXPECT_EQ(seek(handle, 0, 7), 100u);  // past 2 counts as from the end
  EXPECT_EQ(call("_llseek", {handle, 3, 0}), 3u);
  // The distance is signed here too: 0xFFFFFFFF is -1, and 100 - 1 gives 99.
  EXPECT_EQ(call("_llseek", {handle, 0xFFFFFFFFu, 2}), 99u);
  EXPECT_EQ(seek(0x12345, 0, 0), invalid);

  // Past the end is allowed, and SetEndOfFile extends the file with zeros.
  EXPECT_EQ(seek(handle, 200, 0), 200u);
  // The position sets the new size: at 200 the 100-byte file gains 100 zeros, and at 40 below it
  // is cut short.
  EXPECT_EQ(call("SetEndOfFile", {handle}), 1u);
  EXPECT_EQ(read_host_file(game("hundred.dat")), std::string(100, 'h') + std::string(100, '\0'));
  EXPECT_EQ(seek(handle, 40, 0), 40u);
  EXPECT_EQ(call("SetEndOfFile", {handle}), 1u);
  EXPECT_EQ(fs::file_size(game("hundred.dat")), 40u);
  // An unknown handle is still answered with success.
  EXPECT_EQ(call("SetEndOfFile", {0x12345}), 1u);
}

TEST_F(FileHandlesTest, WritesReachTheFileAtOnce) {
  const u32 handle = create("C:\\GAME\\OUT.TXT", read_write, open_always);
  EXPECT_EQ(call("WriteFile", {handle, text("hello"), 5, count_at, 0}), 1u);
  EXPECT_EQ(rd32(h.c, count_at), 5u);
  // Still open, and already on the host: nothing waits in a buffer.
  EXPECT_EQ(read_host_file(game("OUT.TXT")), "hello");
  // An empty write succeeds and stores its count, replacing the 5 left by the write before it.
  EXPECT_EQ(call("WriteFile", {handle, text(""), 0, count_at, 0}), 1u);
  EXPECT_EQ(rd32(h.c, count_at), 0u);

  // This also empties the file table, so the guest's handle is no longer open afterwards.
  flush_guest_files(h.machine);
  EXPECT_TRUE(h.machine.file_table.empty());
  EXPECT_EQ(read_host_file(game("OUT.TXT")), "hello");
}

TEST_F(FileHandlesTest, AFailedWriteIsReportedWithTheCountWritten) {
  write_host_file(game("ro.dat"), "ro");
  const u32 read_only = create("RO.DAT", generic_read, open_existing);
  wr32(h.c, count_at, 0xAAAAAAAA);
  EXPECT_EQ(call("WriteFile", {read_only, text("xyz"), 3, count_at, 0}), 0u);
  EXPECT_EQ(rd32(h.c, count_at), 0u);
  EXPECT_EQ(last_error(), 5u);  // ERROR_ACCESS_DENIED
  EXPECT_EQ(read_host_file(game("ro.dat")), "ro");

  // A full disk.
  if (fs::exists("/dev/full")) {
    // The link gives the device a name inside the game folder, where a guest path can reach it. It
    // opens normally, but writes to it fail for lack of space.
    fs::create_symlink("/dev/full", game("full"));
    const u32 full = create("FULL", read_write, open_existing);
    ASSERT_NE(full, invalid);
    EXPECT_EQ(call("WriteFile", {full, text("xyz"), 3, count_at, 0}), 0u);
    EXPECT_EQ(rd32(h.c, count_at), 0u);
    EXPECT_EQ(last_error(), 112u);  // ERROR_DISK_FULL
  }
}

TEST_F(FileHandlesTest, AWriteWhoseSourcePassesTheSpaceIsRefused) {
  const u32 handle = create("OUT.DAT", read_write, open_always);
  wr32(h.c, count_at, 0xAAAAAAAA);
  // Only 16 of the 32 source bytes lie inside the space. The write is refused whole rather than
  // shortened, so the file stays empty.
  EXPECT_EQ(call("WriteFile", {handle, 0xFFFFFFF0u, 0x20, count_at, 0}), 0u);
  EXPECT_EQ(last_error(), 998u);  // ERROR_NOACCESS
  EXPECT_EQ(rd32(h.c, count_at), 0u);
  EXPECT_EQ(fs::file_size(game("OUT.DAT")), 0u);
  // The last 16 bytes exactly are fine.
  EXPECT_EQ(call("WriteFile", {handle, 0xFFFFFFF0u, 0x10, count_at, 0}), 1u);
  EXPECT_EQ(fs::file_size(game("OUT.DAT")), 16u);
}

TEST_F(FileHandlesTest, WritesToOtherHandlesGoToStandardOutput) {
  const u32 stdout_handle = 0xFFFFFFF5u;  // what GetStdHandle(STD_OUTPUT_HANDLE) gives
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call("WriteFile", {stdout_handle, text("hi there\n"), 9, count_at, 0}), 1u);
  // The byte 0xFF is not valid UTF-8 and is printed as the three bytes of U+FFFD. The count still
  // tells the guest's 10 bytes, not the 12 printed.
  EXPECT_EQ(call("WriteFile", {stdout_handle, text("bad \xFF byte"), 10, count_at, 0}), 1u);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hi there\nbad \xEF\xBF\xBD byte");
  EXPECT_EQ(rd32(h.c, count_at), 10u);
}

// Long text goes out in pieces; no character is split between them.
TEST_F(FileHandlesTest, LongStandardOutputKeepsItsCharacters) {
  std::string long_text;
  while (long_text.size() < 200000) long_text += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80x";  // 2, 3, 4 and 1 bytes
  // Five continuation bytes with no lead byte test invalid input at the very end of the text.
  long_text += "\x80\x80\x80\x80\x80";
  std::memcpy(h.c.memory + 0x100000, long_text.data(), long_text.size());
  ::testing::internal::CaptureStdout();
  // 0x9999 was never opened; a handle without a file is enough to send the text to standard
  // output.
  call("WriteFile", {0x9999, 0x100000, static_cast<u32>(long_text.size()), count_at, 0});
  const std::string printed = ::testing::internal::GetCapturedStdout();
  std::string expected = long_text.substr(0, long_text.size() - 5);
  for (int i = 0; i < 5; ++i) expected += "\xEF\xBF\xBD";  // each stray byte on its own
  EXPECT_EQ(printed, expected);
}

TEST_F(FileHandlesTest, SizesTypesAndInformation) {
  write_host_file(game("hundred.dat"), std::string(100, 'h'));
  const u32 handle = create("HUNDRED.DAT", generic_read, open_existing);
  const u32 high_at = 0x2F100;
  wr32(h.c, high_at, 0xAAAAAAAA);
  EXPECT_EQ(call("GetFileSize", {handle, high_at}), 100u);
  EXPECT_EQ(rd32(h.c, high_at), 0u);
  wr32(h.c, high_at, 0xAAAAAAAA);
  // Even on failure the high half is stored as 0, which the refilled pattern makes visible.
  EXPECT_EQ(call("GetFileSize", {0x12345, high_at}), invalid);
  EXPECT_EQ(rd32(h.c, high_at), 0u);
  EXPECT_EQ(call("GetFileSize", {handle, 0}), 100u);

  // 1 is FILE_TYPE_DISK and 2, given for the standard output handle, is FILE_TYPE_CHAR.
  EXPECT_EQ(call("GetFileType", {handle}), 1u);
  EXPECT_EQ(call("GetFileType", {0xFFFFFFF5u}), 2u);

  // The record takes 52 bytes and the fill covers 60, so the check at offset 52 shows that nothing
  // is written behind it.
  std::memset(h.c.memory + buffer, 0xAA, 60);
  EXPECT_EQ(call("GetFileInformationByHandle", {handle, buffer}), 1u);
  // Offset 0 holds the attributes, 0x20 being FILE_ATTRIBUTE_ARCHIVE; offsets 32 and 36 hold the
  // high and low halves of the size. The times, volume serial, link count and file index are
  // stored as zeros.
  EXPECT_EQ(rd32(h.c, buffer + 0), 0x20u);
  EXPECT_EQ(rd32(h.c, buffer + 32), 0u);
  EXPECT_EQ(rd32(h.c, buffer + 36), 100u);
  for (u32 offset : {4u, 8u, 12u, 16u, 20u, 24u, 28u, 40u, 44u, 48u}) EXPECT_EQ(rd32(h.c, buffer + offset), 0u);
  EXPECT_EQ(rd32(h.c, buffer + 52), 0xAAAAAAAAu);

  EXPECT_EQ(call("GetFileInformationByHandle", {0x12345, buffer}), 1u);
  // An unknown handle also succeeds, but its size of 0 must replace the 100 from the call before.
  EXPECT_EQ(rd32(h.c, buffer + 36), 0u);
  // A record that would run past the guest space is refused.
  EXPECT_EQ(call("GetFileInformationByHandle", {handle, 0xFFFFFFE0u}), 0u);
  EXPECT_EQ(last_error(), 998u);
  EXPECT_EQ(h.c.memory[guest_space_size], 0);
}

TEST_F(FileHandlesTest, OpensAreTracedWhenAsked) {
  write_host_file(game("there.dat"), "");
  h.c.import_trace = true;
  ::testing::internal::CaptureStdout();
  create("THERE.DAT", generic_read, open_existing);
  create("NEW.DAT", read_write, create_new);
  // The last word tells whether the host file existed before the open, not whether the open
  // worked: create_new makes NEW.DAT and is still traced as false.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  opening THERE.DAT as " + game("there.dat").string() +
                                                          " true\n" + "  opening NEW.DAT as " +
                                                          game("NEW.DAT").string() + " false\n");
}

}  // namespace
}  // namespace recomp::testing
