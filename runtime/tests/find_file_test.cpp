/*
 * Runs find_file_case_insensitive on real files and utf8_lossy on raw byte strings. The FindFile
 * tests each fill a TempFolder of their own, ask for paths in altered spellings and expect either
 * the path as spelt on disk or nullopt. Both subjects share one rule: a byte that isn't valid
 * UTF-8 is seen as U+FFFD. The file system must therefore keep letter case and accept arbitrary
 * bytes in names.
 */
#include "base/find_file.h"
#include "base/text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace recomp {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
  fs::path path;
  TempFolder() {
    std::random_device random;
    // create_directories accepts a folder that already exists, so only the two random numbers keep
    // parallel runs out of each other's files.
    path = fs::temp_directory_path() / ("kolv-find-file-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(path);
  }
  ~TempFolder() {
    // With an error code remove_all reports file system failures without throwing; an exception
    // leaving a destructor would end the test program.
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  void file(const fs::path& relative) const {
    fs::create_directories((path / relative).parent_path());
    std::ofstream(path / relative) << "x";
  }
};

TEST(FindFile, MatchesEveryComponentWhateverItsLetterCase) {
  TempFolder t;
  t.file("Kolv/WINKOLV.EXE");
  t.file("DRAV.EXE");
  EXPECT_EQ(find_file_case_insensitive(t.path, "kolv/winkolv.exe"), t.path / "Kolv" / "WINKOLV.EXE");
  EXPECT_EQ(find_file_case_insensitive(t.path, "KOLV/WinKolv.Exe"), t.path / "Kolv" / "WINKOLV.EXE");
  EXPECT_EQ(find_file_case_insensitive(t.path, "Kolv/WINKOLV.EXE"), t.path / "Kolv" / "WINKOLV.EXE");
  EXPECT_EQ(find_file_case_insensitive(t.path, "drav.exe"), t.path / "DRAV.EXE");
  // A folder is found as well as a file.
  EXPECT_EQ(find_file_case_insensitive(t.path, "KOLV"), t.path / "Kolv");
}

TEST(FindFile, GivesNothingForMissingOrEmptyComponents) {
  TempFolder t;
  t.file("Kolv/WINKOLV.EXE");
  // "Kolv//WINKOLV.EXE" and "Kolv/./WINKOLV.EXE" would open the file if handed to the system, but
  // here an empty or "." component matches no entry.
  for (const char* path : {"", "/", "Kolv/", "Kolv//WINKOLV.EXE", "/Kolv/WINKOLV.EXE", "Kolv/WINKOLV.EX",
                           "Kolv/WINKOLV.EXE/more", "Other/WINKOLV.EXE", "WINKOLV.EXE", "Kolv/./WINKOLV.EXE"})
    EXPECT_EQ(find_file_case_insensitive(t.path, path), std::nullopt) << "path \"" << path << "\"";
  EXPECT_EQ(find_file_case_insensitive(t.path / "absent", "Kolv"), std::nullopt);
}

TEST(FindFile, FoldsOnlyTheAsciiLetters) {
  TempFolder t;
  t.file("\xC3\x89T\xC3\x89.TXT");  // "ÉTÉ.TXT"
  t.file("a_b");
  EXPECT_EQ(find_file_case_insensitive(t.path, "\xC3\x89t\xC3\x89.txt"), t.path / "\xC3\x89T\xC3\x89.TXT");
  // C3 89 and C3 A9 differ by 0x20 in the last byte, just as "A" (41) and "a" (61) do, yet they
  // must stay distinct.
  EXPECT_EQ(find_file_case_insensitive(t.path, "\xC3\xA9t\xC3\xA9.txt"), std::nullopt);  // "été.txt"
  EXPECT_EQ(find_file_case_insensitive(t.path, "A_B"), t.path / "a_b");
  EXPECT_EQ(find_file_case_insensitive(t.path, "a?b"), std::nullopt);
}

TEST(FindFile, NamesThatAreNotUtf8MatchWithReplacementCharacters) {
  TempFolder t;
  t.file("DATA\xFF.BIN");
  const std::string replaced = "data\xEF\xBF\xBD.bin";
  EXPECT_EQ(find_file_case_insensitive(t.path, replaced), t.path / "DATA\xFF.BIN");
  // The sought text is compared as given: its raw FF doesn't equal the EF BF BD that stands for
  // the entry's FF.
  EXPECT_EQ(find_file_case_insensitive(t.path, "DATA\xFF.BIN"), std::nullopt);
}

TEST(Utf8, InvalidSequencesBecomeOneReplacementCharacterEach) {
  struct Case {
    std::string bytes, text;
  };
  const std::string r = "\xEF\xBF\xBD";
  // E2 82 only lacks its third byte, so it gives one replacement. In ED A0 80 the A0 may not
  // follow ED, so all three bytes fail separately. Literals are split before "b" and "A" because a
  // hex escape would swallow those letters as digits.
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes
      {"a\xFF" "b", "a" + r + "b"},
      {"\xC3", r},                               // cut short at the end
      {"\xE2\x82", r},                           // a valid prefix counts once
      {"\xE2\x82" "A", r + "A"},
      {"\xC0\xAF", r + r},                       // overlong lead
      {"\xED\xA0\x80", r + r + r},               // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},       // past U+10FFFF
      {"\x80\x80", r + r},                       // lone continuation bytes
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text);
}

}  // namespace
}  // namespace recomp
