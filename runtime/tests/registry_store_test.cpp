/*
 * Checks a registry store that is built from the defaults, then from the lines of
 * recomp-registry.txt laid over them, and written back as text through a temporary file beside it.
 * A store's values are keyed by lowercased path, so the expected maps here use lower case even
 * where the input has capitals. Tests that load or save work in a folder of their own and share
 * only the constants and helpers at the top. The later tests set up key tables and guest memory by
 * hand to check key lookup, path building, handles and the lowercasing itself.
 */
#include "host/registry/registry_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "guest_harness.h"
#include "host/registry/unicode_lowercase.h"
#include "cpu/guest_strings.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::GuestHarness;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The paths keep their capitals so that loading has to lower them. Two values are plain text and
// one uses the "dword:" form, which covers both ways a default is turned into bytes.
constexpr RegistryDefault game_defaults[] = {
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\Cuts", "D:\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
};

constexpr std::string_view paths_key = "software\\brenmoor\\kolv\\v1.0\\winkolvpaths";

std::vector<u8> bytes(std::string_view text) { return {text.begin(), text.end()}; }
// Text values hold their terminating zero as part of the data, so "D:\" is four bytes: 44 3a 5c
// 00.
std::vector<u8> text_value(std::string_view text) {
  std::vector<u8> data = bytes(text);
  data.push_back(0);
  return data;
}

// What game_defaults must turn into: type 1 for text, type 4 for a number held as four bytes, low
// byte first. It is written out by hand, so a change to game_defaults needs the same change here.
RegistryValues default_values() {
  const std::string key(paths_key);
  return {
      {key + "\\war", {1, text_value("C:\\GAME\\Kolv\\")}},
      {key + "\\cuts", {1, text_value("D:\\")}},
      {key + "\\seenintro", {4, {1, 0, 0, 0}}},
  };
}

TEST(RegistryStore, FreshGameFolderHoldsTheDefaultsAndWritesNothing) {
  TempFolder folder;
  const RegistryStore store = load_registry_store(folder.path, game_defaults);
  EXPECT_EQ(store.values, default_values());
  EXPECT_EQ(store.store_file, folder.path / "recomp-registry.txt");
  EXPECT_TRUE(store.created_keys.empty());
  EXPECT_TRUE(store.open_keys.empty());
  // Loading alone must not create the file; only a save does.
  EXPECT_TRUE(fs::is_empty(folder.path));
}

TEST(RegistryStore, DefaultTextsGiveDwordsOnlyForAPlainDecimalNumber) {
  struct Case {
    std::string_view text;
    RegistryValue value;
  };
  // A number has to fit 32 bits and be nothing but digits after an optional plus; otherwise the
  // entire text, prefix included, is kept as type 1. 305419896 is 0x12345678, so its bytes are 78
  // 56 34 12. 4294967295 is the largest number that fits, and one more falls back to text.
  const Case cases[] = {
      {"dword:1", {4, {1, 0, 0, 0}}},
      {"dword:+7", {4, {7, 0, 0, 0}}},
      {"dword:0004294967295", {4, {0xFF, 0xFF, 0xFF, 0xFF}}},
      {"dword:305419896", {4, {0x78, 0x56, 0x34, 0x12}}},
      {"dword:4294967296", {1, text_value("dword:4294967296")}},
      {"dword:", {1, text_value("dword:")}},
      {"dword:+", {1, text_value("dword:+")}},
      {"dword:-1", {1, text_value("dword:-1")}},
      {"dword: 1", {1, text_value("dword: 1")}},
      {"dword:1 ", {1, text_value("dword:1 ")}},
      {"DWORD:1", {1, text_value("DWORD:1")}},
      {"D:\\", {1, text_value("D:\\")}},
      {"", {1, {0}}},
  };
  for (const Case& c : cases) {
    RegistryValues values;
    put_registry_default(values, {"Key\\Name", c.text});
    // An assertion rather than an expectation, because the next lines dereference begin(), which
    // an empty map doesn't allow.
    ASSERT_EQ(values.size(), 1u) << c.text;
    EXPECT_EQ(values.begin()->first, "key\\name") << c.text;
    EXPECT_EQ(values.begin()->second, c.value) << c.text;
  }
}

// Both paths lower to the same key, so one entry is left. The later default replaces the type as
// well as the data: 4 becomes 1.
TEST(RegistryStore, LaterDefaultReplacesAnEarlierOneOfTheSamePathInAnyCase) {
  const RegistryDefault defaults[] = {{"A\\B", "dword:1"}, {"a\\b", "second"}};
  TempFolder folder;
  const RegistryStore store = load_registry_store(folder.path, defaults);
  EXPECT_EQ(store.values, (RegistryValues{{"a\\b", {1, text_value("second")}}}));
}

TEST(RegistryStore, StoreFileLinesGoOverTheDefaults) {
  struct Case {
    const char* what;
    std::string file;
    RegistryValues added;  // values beside the defaults (a default's path replaces it)
  };
  const std::string war = std::string(paths_key) + "\\war";
  // A line is path=type:data, with a decimal type and hexadecimal data. A line that breaks the
  // form is dropped by itself and reading goes on. Data is paired by character, not by byte:
  // 0102abc gives 01 02 ab and drops the c, and a last é is dropped as one character although it
  // takes two bytes. A carriage return ends a line only together with a line feed; alone it
  // becomes part of the data and spoils the line.
  const Case cases[] = {
      {"a plain line", "k\\v=4:02000000\n", {{"k\\v", {4, {2, 0, 0, 0}}}}},
      {"capitals in the path", "K\\ÉTÉ\\V=1:41\n", {{"k\\été\\v", {1, {0x41}}}}},
      {"seven digits give three bytes", "k\\v=3:0102abc\n", {{"k\\v", {3, {1, 2, 0xab}}}}},
      {"capital hexadecimal digits", "k\\v=3:ABcd\n", {{"k\\v", {3, {0xab, 0xcd}}}}},
      {"a bad type is skipped, the next line read", "k\\a=x:00\nk\\b=1:00\n", {{"k\\b", {1, {0}}}}},
      {"a type past 32 bits", "k\\a=4294967296:00\nk\\b=4294967295:00\n", {{"k\\b", {0xFFFFFFFF, {0}}}}},
      {"a type with a plus", "k\\a=+4:00\n", {{"k\\a", {4, {0}}}}},
      {"a type with a space or a minus", "k\\a= 4:00\nk\\b=-4:00\nk\\c=:00\n", {}},
      {"a non-hexadecimal pair is skipped", "k\\a=3:0g\nk\\b=3:ff\n", {{"k\\b", {3, {0xff}}}}},
      {"a non-ASCII pair is skipped", "k\\a=3:00é0\n", {}},
      {"a last single character of any kind", "k\\a=3:00é\n", {{"k\\a", {3, {0}}}}},
      {"no equals sign", "k\\a:3:00\n", {}},
      {"no colon", "k\\a=300\n", {}},
      {"empty data", "k\\a=7:\n", {{"k\\a", {7, {}}}}},
      {"an equals sign in the data part", "k\\a=1:=0\n", {}},
      {"carriage returns before the line feeds", "k\\a=1:01\r\nk\\b=1:0203\r\n",
       {{"k\\a", {1, {1}}}, {"k\\b", {1, {2, 3}}}}},
      {"a last line without a line feed", "k\\a=1:01\nk\\b=1:02", {{"k\\a", {1, {1}}}, {"k\\b", {1, {2}}}}},
      {"a lone carriage return stays in the line", "k\\a=1:01\rk\\b=1:02\n", {}},
      {"blank lines", "\n\r\n\nk\\a=1:01\n\n", {{"k\\a", {1, {1}}}}},
      {"a later line replaces an earlier one", "k\\a=1:01\nK\\A=2:02\n", {{"k\\a", {2, {2}}}}},
      {"a line replaces a default", "SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War=1:4500\n",
       {{war, {1, {0x45, 0}}}}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_file(folder.path / "recomp-registry.txt", c.file);
    const RegistryStore store = load_registry_store(folder.path, game_defaults);
    RegistryValues expected = default_values();
    // Assigning over an existing path matters for the last case, where the file's value has to win
    // over the default for the same path.
    for (const auto& [path, value] : c.added) expected.insert_or_assign(path, value);
    EXPECT_EQ(store.values, expected) << c.what;
  }
}

TEST(RegistryStore, DamagedStoreFileGivesTheDefaultsWithAMessage) {
  struct Case {
    const char* what;
    std::string file;
    std::string message;
  };
  // Damage of this kind rejects the file whole: the first case begins with a good line, yet its
  // value must not appear. The second is seven bytes over the limit, from the six characters
  // before the zeros and the line feed after them.
  const Case cases[] = {
      {"not UTF-8", "k\\a=1:01\nk\\\xff=1:02\n", "isn't UTF-8 text"},
      {"larger than the limit", "k\\a=1:" + std::string(max_registry_store_bytes, '0') + "\n", "is larger than 4 MiB"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    write_file(folder.path / "recomp-registry.txt", c.file);
    ::testing::internal::CaptureStderr();
    const RegistryStore store = load_registry_store(folder.path, game_defaults);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(store.values, default_values()) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }

  TempFolder folder;
  // A folder under the store's name exists but can't be read as a file, which takes the path for a
  // failed read rather than for a missing file.
  fs::create_directory(folder.path / "recomp-registry.txt");
  ::testing::internal::CaptureStderr();
  const RegistryStore store = load_registry_store(folder.path, game_defaults);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(store.values, default_values());
  EXPECT_NE(err.find("couldn't read the registry store"), std::string::npos) << err;
}

TEST(RegistryStore, FileJustUnderTheLimitIsRead) {
  TempFolder folder;
  // Six characters before the zeros and one line feed after them make seven, so taking eight from
  // the limit leaves the file one byte short of it.
  const std::string line = "k\\a=1:" + std::string(max_registry_store_bytes - 8, '0') + "\n";
  ASSERT_EQ(line.size(), max_registry_store_bytes - 1);
  write_file(folder.path / "recomp-registry.txt", line);
  const RegistryStore store = load_registry_store(folder.path, {});
  ASSERT_EQ(store.values.size(), 1u);
  EXPECT_EQ(store.values.at("k\\a").data.size(), (max_registry_store_bytes - 8) / 2);
}

TEST(RegistryStore, SaveWritesEveryValueSortedByPathBytes) {
  TempFolder folder;
  // Capitals, unsorted lines and a value without data, so that the save has to write lowered paths
  // in order and keep the empty value.
  write_file(folder.path / "recomp-registry.txt", "Zeta\\V=3:00ff\nK\\É=1:\n");
  RegistryStore store = load_registry_store(folder.path, game_defaults);
  // A type with the top bit set shows that types are written as unsigned decimal numbers:
  // 0x80000000 becomes 2147483648.
  store.values.insert_or_assign("k\\z", RegistryValue{0x80000000u, {0xAB, 0x01}});
  ASSERT_TRUE(save_registry_store(store));
  const std::string key(paths_key);
  // "k\\z" before "k\\é": byte order, not letter order.
  EXPECT_EQ(read_file(store.store_file), "k\\z=2147483648:ab01\n"
                                         "k\\é=1:\n" +
                                             key + "\\cuts=1:443a5c00\n" + key +
                                             "\\seenintro=4:01000000\n" + key +
                                             "\\war=1:433a5c47414d455c4b6f6c765c00\n"
                                             "zeta\\v=3:00ff\n");
  EXPECT_FALSE(fs::exists(folder.path / "recomp-registry.txt.tmp"));
  // Loaded without defaults, so every value has to come from the file, those that began as
  // defaults included.
  EXPECT_EQ(load_registry_store(folder.path, {}).values, store.values);
}

TEST(RegistryStore, FailedSaveKeepsTheOldFileAndSaysSo) {
  TempFolder folder;
  const fs::path file = folder.path / "recomp-registry.txt";
  write_file(file, "k\\a=1:01\n");
  RegistryStore store = load_registry_store(folder.path, {});
  store.values.insert_or_assign("k\\b", RegistryValue{1, {2}});

  // The temporary file can't be made.
  fs::create_directory(folder.path / "recomp-registry.txt.tmp");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_registry_store(store));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("couldn't save the registry store " + file.string()), std::string::npos) << err;
  EXPECT_EQ(read_file(file), "k\\a=1:01\n");
  // The blocking folder has to go, or the next save would stop at the same place and not reach the
  // rename.
  fs::remove(folder.path / "recomp-registry.txt.tmp");

  // The rename can't replace what is there; the temporary file goes again.
  fs::remove(file);
  // A folder with something in it can't be replaced by renaming a file onto it, so this save fails
  // only after the temporary file has been written.
  fs::create_directories(file / "inside");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_registry_store(store));
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("couldn't save the registry store"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(folder.path / "recomp-registry.txt.tmp"));
  fs::remove_all(file);

  // The values stayed in memory: the next save writes them all.
  ASSERT_TRUE(save_registry_store(store));
  EXPECT_EQ(read_file(file), "k\\a=1:01\nk\\b=1:02\n");
}

TEST(RegistryStore, StoreThatWouldPassTheLimitIsNotWritten) {
  TempFolder folder;
  const fs::path file = folder.path / "recomp-registry.txt";
  write_file(file, "k\\a=1:01\n");
  RegistryStore store = load_registry_store(folder.path, {});
  // The limit applies to the text, where each byte takes two digits. Half the limit in bytes
  // already fills it with digits, and the path, type and line feed push it over.
  store.values.insert_or_assign("k\\big", RegistryValue{3, std::vector<u8>(max_registry_store_bytes / 2)});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_registry_store(store));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("would be larger than 4 MiB"), std::string::npos) << err;
  // The refusal leaves the earlier file as it was.
  EXPECT_EQ(read_file(file), "k\\a=1:01\n");
}

// A store made with a smaller limit (as the fuzz target makes one) reads,
// refuses and saves at its own limit as the game's does at 4 MiB, and says
// the limit in bytes.
TEST(RegistryStore, AStoreKeepsToTheLimitItWasMadeWith) {
  constexpr std::size_t limit = 100;
  // Seven is the length of everything but the zeros, line feed included. The size must be at least
  // 7, since the subtraction is unsigned and would wrap.
  const auto file_of = [](std::size_t size) { return "k\\a=1:" + std::string(size - 7, '0') + "\n"; };
  ASSERT_EQ(file_of(limit).size(), limit);
  TempFolder folder;
  const fs::path file = folder.path / "recomp-registry.txt";

  write_file(file, file_of(limit));
  RegistryStore store = load_registry_store(folder.path, {}, limit);
  EXPECT_EQ(store.size_limit, limit);
  ASSERT_EQ(store.values.size(), 1u);
  // 93 zeros make 46 pairs, and the odd last digit is dropped.
  EXPECT_EQ(store.values.at("k\\a").data.size(), (limit - 7) / 2);
  EXPECT_TRUE(save_registry_store(store));  // its text is back at the limit

  // One byte over the limit is enough for the file to be rejected, so the reloaded store starts
  // empty.
  write_file(file, file_of(limit + 1));
  ::testing::internal::CaptureStderr();
  store = load_registry_store(folder.path, {}, limit);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(store.values.empty());
  EXPECT_NE(err.find("is larger than 100 bytes, so it is taken as damaged"), std::string::npos) << err;

  // The smallest data that no longer fits: 47 bytes give 94 digits, and with the other seven
  // characters the text is 101 bytes.
  store.values.insert_or_assign("k\\a", RegistryValue{1, std::vector<u8>((limit - 7) / 2 + 1)});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_registry_store(store));
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("would be larger than 100 bytes; the file keeps its earlier settings"), std::string::npos) << err;
  EXPECT_EQ(read_file(file), file_of(limit + 1));
}

TEST(RegistryStore, KeyExistsWhenCreatedOrWhenAValueLiesBelowIt) {
  RegistryStore store;
  // The path "x\" is a value with an empty name in the key "x", so it makes that key exist.
  store.values = {{"a\\b\\c\\v", {}}, {"x\\", {}}};
  store.created_keys = {"made\\here"};
  struct Case {
    std::string_view path;
    bool exists;
  };
  // A key exists when some value path starts with the key and a backslash, so "a\b" does but
  // "a\bx" and the value path "a\b\c\v" itself don't. A created key counts only for its exact
  // path: "made\here" doesn't make "made" exist.
  const Case cases[] = {
      {"a", true},       {"a\\b", true},   {"a\\b\\c", true}, {"a\\b\\c\\v", false}, {"a\\b\\", false},
      {"a\\bx", false},  {"a\\", false},   {"x", true},       {"", false},           {"made\\here", true},
      {"made", false},   {"made\\here\\deeper", false},
  };
  for (const Case& c : cases) EXPECT_EQ(registry_key_exists(store, c.path), c.exists) << c.path;

  // For the empty path the prefix is a single backslash, which only a value directly at the root
  // has.
  store.values.emplace("\\rootvalue", RegistryValue{});
  EXPECT_TRUE(registry_key_exists(store, ""));
}

TEST(RegistryStore, PathsForOpenKeysAndRoots) {
  GuestHarness t;
  t.machine.registry.open_keys = {{0x104, "software\\brenmoor"}};
  struct Case {
    u32 handle;
    const char* name;  // guest text (Latin-1); nullptr for address 0
    std::string key_path;
    std::string value_path;
  };
  // Both predefined roots and the unknown handle 0x108 stand for an empty base path, so they lead
  // to the same tree. A key path loses the backslashes at its ends, while a value path is the
  // base, one backslash and the name as given: "\" under 0x104 therefore ends in two. Guest text
  // is Latin-1 and comes out as lowered UTF-8, so C9 becomes C3 A9. A null address counts as an
  // empty name.
  const Case cases[] = {
      {0x80000002, "SOFTWARE\\Brenmoor", "software\\brenmoor", "\\software\\brenmoor"},
      {0x80000001, "\\\\Software\\Brenmoor\\\\", "software\\brenmoor", "\\\\\\software\\brenmoor\\\\"},
      {0x104, "Kolv\\V1.0", "software\\brenmoor\\kolv\\v1.0", "software\\brenmoor\\kolv\\v1.0"},
      {0x104, "\\", "software\\brenmoor", "software\\brenmoor\\\\"},
      {0x104, "", "software\\brenmoor", "software\\brenmoor\\"},
      {0x104, nullptr, "software\\brenmoor", "software\\brenmoor\\"},
      {0x108, "Stale", "stale", "\\stale"},
      {0x104, "\xC9T\xC9 \xD7 \xDE", "software\\brenmoor\\\xC3\xA9t\xC3\xA9 \xC3\x97 \xC3\xBE",
       "software\\brenmoor\\\xC3\xA9t\xC3\xA9 \xC3\x97 \xC3\xBE"},
  };
  for (const Case& c : cases) {
    u32 address = 0;
    if (c.name) {
      address = 0x10000;
      const std::string text = c.name;
      // The terminator is copied too, because each case reuses the address and the tail of a
      // longer earlier name would otherwise be read along.
      std::memcpy(t.c.memory + address, text.c_str(), text.size() + 1);
    }
    const char* shown = c.name ? c.name : "(address 0)";
    EXPECT_EQ(key_path_for(t.c, c.handle, address), c.key_path) << shown;
    EXPECT_EQ(value_path_for(t.c, c.handle, address), c.value_path) << shown;
  }
}

TEST(RegistryStore, HandlesComeFromTheSharedCounter) {
  GuestHarness t;
  // The counter holds the last handle given and moves on by 4 before each new one, so 0x200 leads
  // to 0x204 first. Opening the same path twice gives two handles, each with its own entry, and
  // each is both returned and written to the guest address.
  t.machine.kernel32.next_handle = 0x200;
  EXPECT_EQ(open_registry_handle(t.c, "a", 0x10000), 0x204u);
  EXPECT_EQ(open_registry_handle(t.c, "a", 0x10004), 0x208u);
  EXPECT_EQ(rd32(t.c, 0x10000), 0x204u);
  EXPECT_EQ(rd32(t.c, 0x10004), 0x208u);
  EXPECT_EQ(t.machine.kernel32.next_handle, 0x208u);
  EXPECT_EQ(t.machine.registry.open_keys.at(0x204), "a");
  EXPECT_EQ(t.machine.registry.open_keys.at(0x208), "a");
}

TEST(UnicodeLowercase, LowersEveryScriptAndLeavesBadBytes) {
  struct Case {
    std::string_view text, lower;
  };
  // Lowering can change the length: C8 BA grows from two bytes to three and the Kelvin sign
  // shrinks from three to one, so the output can't be assumed to fit the input's size. In the last
  // case the literals are split because a hexadecimal escape would otherwise swallow the letter
  // after it.
  const Case cases[] = {
      {"ABC xyz 09\\=", "abc xyz 09\\="},
      {"\xC3\x80\xC3\x89\xC3\x9E \xC3\x97 \xC3\x9F \xC2\xB5", "\xC3\xA0\xC3\xA9\xC3\xBE \xC3\x97 \xC3\x9F \xC2\xB5"},
      {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1"},                    // Greek: no final-sigma rule
      {"\xD0\x96\xD0\x81", "\xD0\xB6\xD1\x91"},                    // Cyrillic
      {"\xC4\xB0", "i\xCC\x87"},                                    // capital I with dot above
      {"\xC8\xBA", "\xE2\xB1\xA5"},                                 // two bytes to three
      {"\xE2\x84\xAA", "k"},                                        // the Kelvin sign
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                     // Deseret, four bytes
      {"A\xFF" "B\xC3" "C\xED\xA0\x80", "a\xFF" "b\xC3" "c\xED\xA0\x80"},  // not UTF-8: passed through
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicode_lowercase(c.text), c.lower) << c.text;
    // Lowering a second time must change nothing, so a path that is already lowered still finds
    // the same key.
    EXPECT_EQ(unicode_lowercase(c.lower), c.lower) << c.text;
  }
}

}  // namespace
}  // namespace recomp
