#include "host/launcher/folder_entry_filter.h"

#include <gtest/gtest.h>
#include <fnmatch.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace recomp {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::string pattern;
  std::string name;
  bool fits;
};

TEST(FolderEntryFilter, KeepsTheEntriesThatFitThePattern) {
  const Case cases[] = {
      {"", "", true},  // an empty pattern fits only the empty name
      {"", "a", false},
      {"*", "", true},
      {"*", "README", true},
      {"*", "no.extension.at.all", true},
      {"*.TXT", "README", false},  // still needs a "."
      {"*.TXT", "readme.txt", true},
      {"readme.txt", "README.TXT", true},
      {"R?ADME.T?T", "README.TXT", true},
      {"*.TxT", "README.TXT", true},
      {"README", "README.TXT", false},  // without a star the whole name must be covered
      {"README.TXT?", "README.TXT", false},  // "?" never fits the end of the name
      {"?", "", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcb", false},
      {"*a", "bbba", true},
      {"**", "x", true},
      {"a**b", "ab", true},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: only ASCII letters fold
      {"\xC3\xA9", "\xC3\xA9", true},
      {"??", "\xC3\xA9", true},  // "?" is one byte, not one character
      {"?", "\xC3\xA9", false},
      {"a???b", "a\xFF" "b", true},  // 61 FF 62 becomes a, U+FFFD (3 bytes), b
      {"a*b", "a\xFF" "b", true},
      {"a?b", "a\xFF" "b", false},
      {"[ab].txt", "[AB].TXT", true},  // brackets stand for themselves
      {"[ab].txt", "a.txt", false},
      {"@", "`", false},  // bytes next to the letters don't fold
      {"[", "{", false},
      {"*?", "", false},
      {"*?", "x", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(folder_entry_filter(c.pattern, c.name), c.fits) << "pattern \"" << c.pattern << "\", name \"" << c.name
                                                              << "\"";
}

// The matcher as the plain recursive search states it: at a star, the rest of
// the pattern against every rest of the name, longest first.
bool reference_match(std::string_view pattern, std::string_view name) {
  const auto fold = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
  if (pattern.empty()) return name.empty();
  if (pattern[0] == '*') {
    for (std::size_t skip = 0; skip <= name.size(); ++skip)
      if (reference_match(pattern.substr(1), name.substr(skip))) return true;
    return false;
  }
  if (name.empty()) return false;
  if (pattern[0] != '?' && fold(pattern[0]) != fold(name[0])) return false;
  return reference_match(pattern.substr(1), name.substr(1));
}

TEST(FolderEntryFilter, MatcherAnswersAsTheRecursiveSearch) {
  std::mt19937 rng(7);
  const std::string pattern_bytes = "aAbB*?*.\xC3";
  const std::string name_bytes = "aAbB.?*\xC3";
  for (int round = 0; round < 20000; ++round) {
    std::string pattern, name;
    for (int i = rng() % 8; i > 0; --i) pattern += pattern_bytes[rng() % pattern_bytes.size()];
    for (int i = rng() % 10; i > 0; --i) name += name_bytes[rng() % name_bytes.size()];
    ASSERT_EQ(match_wildcard_pattern(pattern, name), reference_match(pattern, name))
        << "pattern \"" << pattern << "\", name \"" << name << "\"";
  }
}

TEST(FolderEntryFilter, MatcherAnswersAsFnmatchWithCaseFolding) {
  // On patterns without brackets or escapes, the system's matcher with its
  // case folding must agree.
  std::mt19937 random(20261217);
  const std::string pattern_bytes = "aAbBz.*?", name_bytes = "aAbBzZ.";
  const auto draw = [&](const std::string& alphabet, std::size_t max_length) {
    std::string text(random() % (max_length + 1), ' ');
    for (char& ch : text) ch = alphabet[random() % alphabet.size()];
    return text;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string pattern = draw(pattern_bytes, 8), name = draw(name_bytes, 10);
    EXPECT_EQ(match_wildcard_pattern(pattern, name), fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
        << pattern << " / " << name;
  }
}

TEST(FolderEntryFilter, ManyStarsStayCheap) {
  // The recursive search tries an exponential number of splits here.
  const std::string name(4000, 'a');
  EXPECT_FALSE(match_wildcard_pattern("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", name));
  EXPECT_TRUE(match_wildcard_pattern("*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*", name));
}

TEST(FolderEntryFilter, ReadsTheNameOfAFolderEntry) {
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("kolv-entry-filter-" + std::to_string(random()));
  fs::create_directories(folder);
  std::ofstream(folder / "SAVE01.SAV") << "x";
  std::ofstream(folder / "a\xFF" "b") << "x";  // not UTF-8: the file system keeps the bytes
  fs::create_directory(folder / "Maps");

  std::vector<std::string> kept_by_sav, kept_by_star, kept_by_lossy;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (folder_entry_filter("*.sav", entry)) kept_by_sav.push_back(name);
    if (folder_entry_filter("*", entry)) kept_by_star.push_back(name);
    if (folder_entry_filter("a???b", entry)) kept_by_lossy.push_back(name);
  }
  fs::remove_all(folder);
  EXPECT_EQ(kept_by_sav, std::vector<std::string>{"SAVE01.SAV"});
  EXPECT_EQ(kept_by_star.size(), 3u);
  EXPECT_EQ(kept_by_lossy, std::vector<std::string>{"a\xFF" "b"});
}

}  // namespace
}  // namespace recomp
