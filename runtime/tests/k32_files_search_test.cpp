// File searches: the wildcard rule, the order of entries and the search
// handles.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "host/kernel32/files/file_search.h"
#include "host/launcher/folder_entry_filter.h"
#include "host/kernel32/files/guest_paths.h"
#include "k32_files_fixture.h"
#include "cpu/guest_strings.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

// The value FindFirstFileA answers with when it hands out no search (INVALID_HANDLE_VALUE).
constexpr u32 invalid = 0xFFFFFFFFu;

// Runs the search handlers as the guest would call them. The helpers share one record at `buffer`,
// so each entry found overwrites the one before, and a test has to look at a record before it asks
// for the next.
class FileSearchTest : public FileFunctionsTest {
 protected:
  u32 find_first(std::string_view pattern) { return call("FindFirstFileA", {text(pattern), buffer}); }
  bool find_next(u32 search) { return call("FindNextFileA", {search, buffer}) == 1; }
  // The name starts 44 bytes into the record: 4 bytes of attributes, 24 of file times, 8 of size
  // and 8 reserved come before it.
  std::string found_name() { return read_guest_string(h.c, buffer + 44); }
  // Every name a search hands out, the first one included.
  std::vector<std::string> all_names(std::string_view pattern) {
    std::vector<std::string> names;
    const u32 search = find_first(pattern);
    if (search == invalid) return names;
    // The first entry is already in the record when FindFirstFileA returns, so the name is taken
    // before FindNextFileA is asked. A plain while loop would lose it.
    do names.push_back(found_name());
    while (find_next(search));
    call("FindClose", {search});
    return names;
  }
};

// The pattern has to cover the whole name, and a star may stand for nothing: "G*1.SAV" fits
// "G1.SAV". In "a*b*c" against "aXbYbZc" the second star takes "YbZ", while "aXbYbZ" fails for
// want of a final "c".
TEST(MatchWildcardTest, Cases) {
  const struct {
    std::string_view pattern, name;
    bool fits;
  } cases[] = {
      {"*", "README", true},
      {"*", "", true},
      {"*.", "README", false},
      {"*.*", "README", false},  // the handler turns "*.*" into "*" before asking
      {"*.TXT", "readme.txt", true},
      {"*.TXT", "README", false},
      {"GAME?.SAV", "GAME1.SAV", true},
      {"GAME?.SAV", "GAME10.SAV", false},
      {"G*1.SAV", "GAME1.SAV", true},
      {"G*1.SAV", "G1.SAV", true},
      {"readme.txt", "README.TXT", true},
      {"R?ADME.T?T", "README.TXT", true},
      {"README.TXT?", "README.TXT", false},
      {"", "", true},
      {"", "a", false},
      {"[ab].txt", "[AB].TXT", true},
      {"[ab].txt", "a.txt", false},
      {"??", "\xC3\xA9", true},  // "?" is one byte of UTF-8
      {"?", "\xC3\xA9", false},
      {"\xC3\x89", "\xC3\xA9", false},  // only ASCII letters fold
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
      {"**a**", "bab", true},
  };
  for (const auto& test : cases)
    EXPECT_EQ(match_wildcard_pattern(test.pattern, test.name), test.fits) << test.pattern << " / " << test.name;
}

// Patterns full of stars don't make the match take long.
TEST(MatchWildcardTest, ManyStarsStayFast) {
  // Replacing zero characters at position 0 inserts the "a", so the pattern is "a", 30 stars, then
  // "a*a*" and so on up to a final "b". The name holds no "b", so a matcher that went back to
  // every earlier star would try a huge number of splits before giving up.
  const std::string pattern = std::string(30, '*').replace(0, 0, "a") + std::string("a*a*a*a*a*a*a*a*a*a*a*b");
  const std::string name(4000, 'a');
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(match_wildcard_pattern(pattern, name));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// "game2.sav" is written first but comes out second, because "G" (0x47) sorts before "g" (0x67).
// The order of creation plays no part, and the pattern still fits both spellings.
TEST_F(FileSearchTest, EntriesComeInByteOrderThenTheSearchEnds) {
  write_host_file(game("save/game2.sav"), "22");
  write_host_file(game("save/GAME1.SAV"), "1");
  write_host_file(game("save/notes.txt"), "n");
  const u32 search = find_first("C:\\GAME\\SAVE\\*.SAV");
  ASSERT_NE(search, invalid);
  // The handle counter starts at 0x100 and moves on by 4 before it is used, so the first handle is
  // 0x104.
  EXPECT_EQ(search, 0x104u);
  EXPECT_EQ(found_name(), "GAME1.SAV");
  // 0x20 is FILE_ATTRIBUTE_ARCHIVE, the mark of a plain file; offset 32 holds the low word of the
  // size.
  EXPECT_EQ(rd32(h.c, buffer + 0), 0x20u);
  EXPECT_EQ(rd32(h.c, buffer + 32), 1u);
  EXPECT_TRUE(find_next(search));
  EXPECT_EQ(found_name(), "game2.sav");
  EXPECT_EQ(rd32(h.c, buffer + 32), 2u);
  // Cleared so that the 18 read next (ERROR_NO_MORE_FILES) must come from this call.
  h.machine.kernel32.last_error = 0;
  EXPECT_FALSE(find_next(search));
  EXPECT_EQ(last_error(), 18u);
  EXPECT_FALSE(find_next(search));
  EXPECT_EQ(call("FindClose", {search}), 1u);
  h.machine.kernel32.last_error = 0;
  // A closed search answers just like one that has run out, with 18 and not with an invalid handle
  // error, and closing it again still succeeds.
  EXPECT_FALSE(find_next(search));
  EXPECT_EQ(last_error(), 18u);
  EXPECT_EQ(call("FindClose", {search}), 1u);
}

TEST_F(FileSearchTest, TheRecordIsClearedAndFilled) {
  write_host_file(game("one.dat"), "12345");
  // The record is 320 bytes long. Filling 330 leaves a margin that shows whether the handler
  // writes past its end.
  std::memset(h.c.memory + buffer, 0xAA, 330);
  const u32 search = find_first("*.DAT");
  ASSERT_NE(search, invalid);
  // Bytes 4 to 31 are the three file times and the high word of the size, which stay zero.
  for (u32 offset = 4; offset < 32; ++offset) EXPECT_EQ(h.c.memory[buffer + offset], 0) << offset;
  EXPECT_EQ(rd32(h.c, buffer + 32), 5u);
  EXPECT_EQ(guest_bytes(buffer + 44, 8), std::string("one.dat\0", 8));
  // The seven letters and their terminator fill bytes 44 to 51, so the rest of the record from 52
  // on has to be cleared.
  for (u32 offset = 52; offset < 320; ++offset) EXPECT_EQ(h.c.memory[buffer + offset], 0) << offset;
  EXPECT_EQ(h.c.memory[buffer + 320], 0xAA);
}

// "*.*" lists everything because the handler rewrites it, but "*." is matched as written and needs
// a name that ends in a dot. "README" comes before "data" since capitals sort first in byte order.
TEST_F(FileSearchTest, StarDotStarFitsNamesWithoutADot) {
  write_host_file(game("README"), "");
  EXPECT_EQ(all_names("*.*"), std::vector<std::string>{"README"});
  EXPECT_TRUE(all_names("*.").empty());
  write_host_file(game("data/x.dat"), "");
  EXPECT_EQ(all_names("C:\\GAME\\*"), (std::vector<std::string>{"README", "data"}));
  EXPECT_EQ(all_names("data/*.dat"), std::vector<std::string>{"x.dat"});
}

TEST_F(FileSearchTest, FoldersAreMarkedWithTheirOwnSize) {
  fs::create_directories(game("maps/sub"));
  const u32 search = find_first("MAPS\\*");
  ASSERT_NE(search, invalid);
  // "sub" is the very first entry, so no "." or ".." comes ahead of it.
  EXPECT_EQ(found_name(), "sub");
  EXPECT_EQ(rd32(h.c, buffer + 0), 0x10u);
  struct stat info;
  // How large a folder is depends on the host's file system, so the expected size is read from the
  // host instead of being written here.
  ASSERT_EQ(::lstat(game("maps/sub").c_str(), &info), 0);
  EXPECT_EQ(rd32(h.c, buffer + 32), static_cast<u32>(info.st_size));
}

TEST_F(FileSearchTest, ABigFileReportsTheLowBitsOfItsSize) {
  const fs::path big = game("big.dat");
  write_host_file(big, "");
  std::error_code error;
  // 5 GiB is 4 GiB plus 1 GiB. The low 32 bits of 5 GiB + 7 are therefore (1 << 30) + 7, and the
  // high word at offset 28 stays 0 even though the size needs it.
  fs::resize_file(big, (u64{5} << 30) + 7, error);
  if (error) GTEST_SKIP() << "no room for a sparse 5 GiB file: " << error.message();
  ASSERT_NE(find_first("BIG.DAT"), invalid);
  EXPECT_EQ(rd32(h.c, buffer + 28), 0u);
  EXPECT_EQ(rd32(h.c, buffer + 32), (1u << 30) + 7);
}

TEST_F(FileSearchTest, NothingToFindTakesNoHandle) {
  write_host_file(game("a.txt"), "");
  // In turn: a folder that doesn't exist, a pattern nothing fits, a file used as a folder, and no
  // name after the last separator. They share error 2, ERROR_FILE_NOT_FOUND.
  for (std::string_view pattern : {"NOWHERE\\*.*", "*.SAV", "A.TXT\\*", "C:\\GAME\\"}) {
    h.machine.kernel32.last_error = 0;
    EXPECT_EQ(find_first(pattern), invalid) << pattern;
    EXPECT_EQ(last_error(), 2u) << pattern;
  }
  // A failed search must not use up a number, or the handles the game sees later would shift.
  EXPECT_EQ(h.machine.kernel32.next_handle, 0x100u);
  EXPECT_TRUE(h.machine.search_table.empty());
}

TEST_F(FileSearchTest, ASearchIsTakenWholeAtItsStart) {
  write_host_file(game("a.dat"), "");
  const u32 search = find_first("*.DAT");
  ASSERT_NE(search, invalid);
  // "b.dat" sorts after "a.dat", so a search that read the folder as it went along would still
  // come across it.
  write_host_file(game("b.dat"), "");
  EXPECT_FALSE(find_next(search));
}

// CloseHandle reports success for a search handle but doesn't end the search; that takes
// FindClose.
TEST_F(FileSearchTest, CloseHandleLeavesASearchAlone) {
  write_host_file(game("a.dat"), "");
  write_host_file(game("b.dat"), "");
  const u32 search = find_first("*.DAT");
  EXPECT_EQ(call("CloseHandle", {search}), 1u);
  EXPECT_TRUE(find_next(search));
  EXPECT_EQ(found_name(), "b.dat");
}

TEST_F(FileSearchTest, ARecordPastTheSpaceIsRefused) {
  write_host_file(game("a.dat"), "");
  write_host_file(game("b.dat"), "");
  // From 0xFFFFFF00 only 256 of the record's 320 bytes fit, so the call fails with 998
  // (ERROR_NOACCESS) and takes no handle.
  EXPECT_EQ(call("FindFirstFileA", {text("*.DAT"), 0xFFFFFF00u}), invalid);
  EXPECT_EQ(last_error(), 998u);
  EXPECT_EQ(h.machine.kernel32.next_handle, 0x100u);
  const u32 search = find_first("*.DAT");
  EXPECT_EQ(call("FindNextFileA", {search, 0xFFFFFF00u}), 0u);
  EXPECT_EQ(last_error(), 998u);
  // These are the 64 bytes behind the guest space that the rest of the record would have landed
  // on.
  for (u64 i = 0; i < 64; ++i) ASSERT_EQ(h.c.memory[guest_space_size + i], 0);
  // The entry that couldn't be written is still there.
  EXPECT_TRUE(find_next(search));
  EXPECT_EQ(found_name(), "b.dat");
}

TEST_F(FileSearchTest, NamesThatAreNotUtf8ComeBackReplaced) {
  // The literal is split because "b" is a hex digit and would otherwise become part of the \xFF
  // escape.
  write_host_file(game("a\xFF"
                       "b.dat"),
                  "");
  const u32 search = find_first("A*B.DAT");
  ASSERT_NE(search, invalid);
  // U+FFFD written as 8-bit text keeps its low byte.
  EXPECT_EQ(guest_bytes(buffer + 44, 4),
            "a\xFD"
            "b.");
}

}  // namespace
}  // namespace recomp::testing
