/*
 * Runs the host's advapi32 registry functions as guest code would and checks return codes, guest
 * memory, the store's maps and the store file. Guest pairs a temporary game folder with a guest
 * machine: its helpers copy names into guest memory, push the arguments and call through an import
 * thunk, and results come back in eax and in scratch words. Open and create turn a key and subkey
 * into a lower-case path without its root and hand out a handle for it; query and set use that
 * handle. A test that needs to know what survives the run calls new_run, which loads the store
 * from the folder again.
 */
#include "host/registry/advapi32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "cpu/calls.h"
#include "guest_harness.h"
#include "host/registry/registry_store.h"
#include "loader/import_binding.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::read_file;
using testing::TempFolder;

// Seeds each store that new_run loads. Plain text becomes type 1 with its closing zero byte, and
// "dword:1" becomes type 4 with the bytes 01 00 00 00, as the store file expected further down
// shows.
constexpr RegistryDefault game_defaults[] = {
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\Cuts", "D:\\"},
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
};

// The Windows values of the predefined root handles. The store doesn't tell the roots apart: a key
// created under one is found under the other.
constexpr u32 hkey_current_user = 0x80000001;
constexpr u32 hkey_local_machine = 0x80000002;
constexpr u32 return_address = 0x401234;
// Written to a result word before a call, so that a test can tell "not written" from any result it
// expects.
constexpr u32 untouched = 0xDEADBEEF;

// Scratch dwords the calls write their results to.
constexpr u32 result_word = 0x30000;
constexpr u32 disposition_word = 0x30004;
constexpr u32 type_word = 0x30008;
constexpr u32 size_word = 0x3000C;
// Sits above the words so that filling or reading 64 bytes here can't touch them.
constexpr u32 buffer = 0x30100;

// A game folder with a fresh registry store, and a guest that calls the
// advapi32 functions the way translated code does: through an import thunk.
struct Guest {
  TempFolder folder;
  GuestHarness t;
  // Where the next name goes. Names grow up from here and nothing stops them at the scratch words
  // at 0x30000, so one Guest has room for 64 KB of names, less where a test puts data of its own
  // in between.
  u32 next_text = 0x20000;

  // new_run replaces only the registry: guest memory, the import table and the handle counter
  // carry on, while handles opened before it shouldn't be used again.
  Guest() { new_run(); }

  // Builds the store again from the folder, as the next run of the game does.
  void new_run() { t.machine.registry = load_registry_store(folder.path, game_defaults); }

  // Puts a zero-terminated copy into guest memory and returns its address. The step of size + 16
  // leaves 15 unused bytes after the terminator, so neighbouring names never touch.
  u32 text(std::string_view s) {
    const u32 address = next_text;
    std::memcpy(t.c.memory + address, s.data(), s.size());
    t.c.memory[address + s.size()] = 0;
    next_text += static_cast<u32>(s.size()) + 16;
    return address;
  }

  u32 word(u32 address) { return rd32(t.c, address); }

  // Calls the function with stdcall arguments; checks that it removed them
  // and its return address, and came back to its caller.
  u32 call(std::string_view function, std::initializer_list<u32> arguments) {
    const HostFunction handler = match_advapi32_name(function);
    EXPECT_NE(handler, nullptr) << function;
    // A thunk's address is the base plus the index of its import, so it has to be worked out
    // before push_back adds the entry. Each call appends a new entry, even for a function called
    // before.
    const u32 thunk = import_thunk_base + static_cast<u32>(t.c.imports.size());
    t.c.imports.push_back({"advapi32.dll!" + std::string(function), handler});
    // stdcall pushes the last argument first, which leaves the first one on top of the stack.
    for (auto it = std::rbegin(arguments); it != std::rend(arguments); ++it) push32(t.c, *it);
    // Taken after the arguments and before the return address. The handler pops both, so with
    // RegCloseKey's single argument esp must end 4 higher than here.
    const u32 esp = t.c.esp;
    EXPECT_TRUE(call_guest_indirect(t.c, thunk, return_address)) << function;
    EXPECT_EQ(t.c.return_check, return_address) << function;
    EXPECT_EQ(t.c.esp, esp + 4 * arguments.size()) << function;
    return t.c.eax;
  }

  // Returns the error code, 0 for success; the handle goes to the word at `result`. 0xF003F is
  // KEY_ALL_ACCESS.
  u32 open(u32 key, std::string_view subkey, u32 result = result_word) {
    return call("RegOpenKeyExA", {key, text(subkey), 0, 0xF003F, result});
  }
  // The extra zeros are the reserved word, class, options and security attributes. Passing 0 as
  // `disposition` asks for no disposition.
  u32 create(u32 key, std::string_view subkey, u32 result = result_word, u32 disposition = disposition_word) {
    return call("RegCreateKeyExA", {key, text(subkey), 0, 0, 0, 0xF003F, 0, result, disposition});
  }
  // `type`, `data` and `size` are guest addresses, each 0 when not wanted. The word at `size`
  // holds the buffer's size going in and the value's size coming out.
  u32 query(u32 key, std::string_view name, u32 type, u32 data, u32 size) {
    return call("RegQueryValueExA", {key, text(name), 0, type, data, size});
  }
  // Unlike in query, `type` and `size` are the values themselves; only `data` is a guest address.
  u32 set(u32 key, std::string_view name, u32 type, u32 data, u32 size) {
    return call("RegSetValueExA", {key, text(name), 0, type, data, size});
  }

  // The sum is done on host pointers, so a range that ends exactly at the top of the guest space
  // doesn't wrap to 0.
  std::vector<u8> guest_bytes(u32 address, u32 n) { return {t.c.memory + address, t.c.memory + address + n}; }
};

// A text as the registry stores it, with the closing zero counted: the 13 characters of the War
// path make 14 bytes.
std::vector<u8> text_bytes(std::string_view s) {
  std::vector<u8> out(s.begin(), s.end());
  out.push_back(0);
  return out;
}

TEST(Advapi32, EveryHandlerRemovesItsArgumentsAndReturnAddress) {
  struct Case {
    std::string_view name;
    u32 removed;  // bytes, the return address included
  };
  // 4 bytes for each argument and 4 for the return address: RegCreateKeyExA has 9 arguments, so 9
  // * 4 + 4 = 40.
  const Case cases[] = {
      {"RegOpenKeyExA", 24}, {"RegCreateKeyExA", 40}, {"RegQueryValueExA", 28},
      {"RegSetValueExA", 28}, {"RegCloseKey", 8},
  };
  for (const Case& c : cases) {
    Guest g;
    const HostFunction handler = match_advapi32_name(c.name);
    ASSERT_NE(handler, nullptr) << c.name;
    EXPECT_EQ(bind_import("advapi32.dll", c.name), handler);
    // Cleared so that the check below sees the value this handler stored.
    g.t.c.return_check = 0;
    g.t.c.esp = testing::initial_stack_pointer;
    for (u32 i = 0; i < 12; ++i) push32(g.t.c, 0);  // more arguments than any of them takes, all 0
    push32(g.t.c, return_address);
    const u32 esp = g.t.c.esp;
    // Called directly, without a thunk, so the return address had to be pushed by hand above.
    handler(g.t.c);
    EXPECT_EQ(g.t.c.esp, esp + c.removed) << c.name;
    EXPECT_EQ(g.t.c.return_check, return_address) << c.name;
  }
  // Names match exactly: other case, the W forms, names without Ex and a trailing space all find
  // nothing.
  for (std::string_view other : {"RegOpenKeyA", "regopenkeyexa", "RegOpenKeyExW", "RegQueryValueExW",
                                 "RegDeleteValueA", "RegCloseKey ", ""})
    EXPECT_EQ(match_advapi32_name(other), nullptr) << other;
}

TEST(Advapi32, OpenFindsTheKeyOfTheDefaultsUnderEveryRoot) {
  Guest g;
  EXPECT_EQ(g.open(hkey_local_machine, "SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths"), 0u);
  // Handles come from kernel32's counter, which starts at 0x100 and goes up by 4 before each use.
  EXPECT_EQ(g.word(result_word), 0x104u);
  EXPECT_EQ(g.open(hkey_current_user, "\\software\\BRENMOOR\\kolv\\V1.0\\winkolvpaths\\"), 0u);
  EXPECT_EQ(g.word(result_word), 0x108u);
  const std::string key = "software\\brenmoor\\kolv\\v1.0\\winkolvpaths";
  EXPECT_EQ(g.t.machine.registry.open_keys.at(0x104), key);
  EXPECT_EQ(g.t.machine.registry.open_keys.at(0x108), key);

  // A key part of the way down, and a subkey of an open key.
  EXPECT_EQ(g.open(hkey_local_machine, "Software\\Brenmoor"), 0u);
  // The word is read as an argument before the call overwrites it with the new handle.
  EXPECT_EQ(g.open(g.word(result_word), "Kolv\\v1.0\\WinKolvPaths"), 0u);
  EXPECT_EQ(g.t.machine.registry.open_keys.at(g.word(result_word)), key);

  // Missing keys, a key name cut inside a component, a value taken as a key.
  for (std::string_view missing :
       {"Software\\Other", "Software\\Bren", "Software\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", ""}) {
    wr32(g.t.c, result_word, untouched);
    // A failed open must neither write a handle nor use up a number. The code 2 is
    // ERROR_FILE_NOT_FOUND.
    const u32 counter = g.t.machine.kernel32.next_handle;
    EXPECT_EQ(g.open(hkey_local_machine, missing), 2u) << missing;
    EXPECT_EQ(g.word(result_word), untouched) << missing;
    EXPECT_EQ(g.t.machine.kernel32.next_handle, counter) << missing;
  }
}

TEST(Advapi32, KeyCreatedWithoutValuesIsGoneInTheNextRun) {
  Guest g;
  EXPECT_EQ(g.create(hkey_current_user, "Software\\Brenmoor\\Extra"), 0u);
  // 1 is REG_CREATED_NEW_KEY; 2, in the tests below, is REG_OPENED_EXISTING_KEY.
  EXPECT_EQ(g.word(disposition_word), 1u);
  EXPECT_EQ(g.open(hkey_local_machine, "software\\brenmoor\\extra"), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(g.folder.path));  // creating a key writes nothing

  g.new_run();
  EXPECT_EQ(g.open(hkey_local_machine, "Software\\Brenmoor\\Extra"), 2u);

  // With a value below it, it stays.
  EXPECT_EQ(g.create(hkey_current_user, "Software\\Brenmoor\\Extra\\Deeper"), 0u);
  const u32 one = g.text("1");
  // Type 1 with 2 bytes, the digit and its closing zero. The value's path lies below Extra, which
  // is what makes Extra exist after the reload.
  EXPECT_EQ(g.set(g.word(result_word), "Flag", 1, one, 2), 0u);
  g.new_run();
  EXPECT_EQ(g.open(hkey_local_machine, "Software\\Brenmoor\\Extra"), 0u);
}

TEST(Advapi32, CreateOnAnExistingKeyOpensItWithANewHandle) {
  Guest g;
  EXPECT_EQ(g.create(hkey_local_machine, "Software\\Brenmoor\\Kolv"), 0u);
  EXPECT_EQ(g.word(disposition_word), 2u);
  const u32 first = g.word(result_word);
  EXPECT_EQ(g.create(hkey_local_machine, "SOFTWARE\\BRENMOOR\\KOLV"), 0u);
  EXPECT_EQ(g.word(disposition_word), 2u);
  const u32 second = g.word(result_word);
  EXPECT_NE(first, second);
  EXPECT_EQ(g.t.machine.registry.open_keys.at(first), g.t.machine.registry.open_keys.at(second));
  // Keys that exist through the defaults' paths aren't recorded as created.
  EXPECT_TRUE(g.t.machine.registry.created_keys.empty());

  // A new key, twice: made once, then found. No disposition asked: none written.
  wr32(g.t.c, disposition_word, untouched);
  EXPECT_EQ(g.create(hkey_local_machine, "Software\\New", result_word, 0), 0u);
  EXPECT_EQ(g.word(disposition_word), untouched);
  // `first` is the handle of Software\Brenmoor\Kolv, so the new key's path keeps the dots:
  // software\brenmoor\kolv\..\new.
  EXPECT_EQ(g.create(first, "..\\New"), 0u);  // no parent lookup: a plain subkey name
  EXPECT_EQ(g.word(disposition_word), 1u);
  EXPECT_EQ(g.create(hkey_current_user, "software\\new"), 0u);
  EXPECT_EQ(g.word(disposition_word), 2u);
  EXPECT_EQ(g.t.machine.registry.created_keys,
            (std::set<std::string, std::less<>>{"software\\brenmoor\\kolv\\..\\new", "software\\new"}));
}

TEST(Advapi32, QueryAnswersWithTypeSizeAndData) {
  struct Case {
    const char* what;
    std::string_view name;
    bool type, size, data;  // which pointers are given
    u32 buffer_size;
    u32 eax;
    u32 type_out, size_out;  // `untouched` when not written
    std::vector<u8> data_out;  // the buffer's first bytes afterwards
  };
  const std::vector<u8> war = text_bytes("C:\\GAME\\Kolv\\");
  const std::vector<u8> clean(4, 0xEE);
  // A buffer that is too small gives 234 (ERROR_MORE_DATA), writes the type and the size needed,
  // and leaves the buffer alone. Asking without a buffer succeeds. WinKolvPaths is the open key's
  // own name, not a value in it, so it gives 2.
  const Case cases[] = {
      {"a text in a small buffer", "War", true, true, true, 4, 234, 1, 14, clean},
      {"a text in a buffer one short", "War", true, true, true, 13, 234, 1, 14, clean},
      {"a text in a buffer just big enough", "War", true, true, true, 14, 0, 1, 14, war},
      {"a text in a large buffer", "war", true, true, true, 64, 0, 1, 14, war},
      {"a dword", "SeenIntro", true, true, true, 4, 0, 4, 4, {1, 0, 0, 0}},
      {"only the type and size", "SEENINTRO", true, true, false, 0, 0, 4, 4, clean},
      {"only the size", "Cuts", false, true, false, 0, 0, untouched, 4, clean},
      {"data without a size", "Cuts", true, false, true, 0, 234, 1, untouched, clean},
      {"nothing but the name", "Cuts", false, false, false, 0, 0, untouched, untouched, clean},
      {"a missing value", "Missing", true, true, true, 64, 2, untouched, untouched, clean},
      {"a name in another key", "WinKolvPaths", true, true, true, 64, 2, untouched, untouched, clean},
  };
  for (const Case& c : cases) {
    Guest g;
    ASSERT_EQ(g.open(hkey_local_machine, "Software\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths"), 0u);
    const u32 key = g.word(result_word);
    wr32(g.t.c, type_word, untouched);
    // Set even when the call gets no size pointer; the check below then expects this number
    // unchanged.
    wr32(g.t.c, size_word, c.buffer_size);
    std::memset(g.t.c.memory + buffer, 0xEE, 64);
    const u32 eax = g.query(key, c.name, c.type ? type_word : 0, c.data ? buffer : 0, c.size ? size_word : 0);
    EXPECT_EQ(eax, c.eax) << c.what;
    EXPECT_EQ(g.word(type_word), c.type_out) << c.what;
    EXPECT_EQ(g.word(size_word), c.size_out == untouched ? c.buffer_size : c.size_out) << c.what;
    EXPECT_EQ(g.guest_bytes(buffer, static_cast<u32>(c.data_out.size())), c.data_out) << c.what;
    // For the War text this is byte 14, the first after the closing zero.
    EXPECT_EQ(g.t.c.memory[buffer + c.data_out.size()], 0xEE) << c.what;  // nothing past the value
  }
}

TEST(Advapi32, SetValueIsOnDiskWhenTheCallReturns) {
  Guest g;
  ASSERT_EQ(g.create(hkey_current_user, "Software\\Brenmoor\\Kolv\\v1.0\\Settings"), 0u);
  const u32 key = g.word(result_word);
  // Lies inside the range that names grow through, so this test's names must stay below it.
  const u32 volume = 0x28000;
  wr32(g.t.c, volume, 64);
  EXPECT_EQ(g.set(key, "Volume", 4, volume, 4), 0u);
  const std::string paths = "software\\brenmoor\\kolv\\v1.0\\winkolvpaths";
  // One line a value, sorted by path: path, type, then the data as two hex digits a byte. The
  // dword 64 is little-endian in guest memory and so reads 40000000. The first set also writes out
  // the defaults.
  EXPECT_EQ(read_file(g.folder.path / "recomp-registry.txt"),
            "software\\brenmoor\\kolv\\v1.0\\settings\\volume=4:40000000\n" + paths + "\\cuts=1:443a5c00\n" + paths +
                "\\seenintro=4:01000000\n" + paths + "\\war=1:433a5c47414d455c4b6f6c765c00\n");

  // Replaced whole, in any case, with the type as given; empty data too.
  EXPECT_EQ(g.set(key, "VOLUME", 0x1234, volume, 2), 0u);
  EXPECT_EQ(g.set(hkey_local_machine, "", 3, 0, 0), 0u);
  // From here on the values come from the file, not from what the calls left in memory.
  g.new_run();
  const RegistryValues& values = g.t.machine.registry.values;
  EXPECT_EQ(values.at("software\\brenmoor\\kolv\\v1.0\\settings\\volume"), (RegistryValue{0x1234, {0x40, 0}}));
  EXPECT_EQ(values.at("\\"), (RegistryValue{3, {}}));
  EXPECT_EQ(g.open(hkey_local_machine, "Software\\Brenmoor\\Kolv\\v1.0\\Settings"), 0u);
  wr32(g.t.c, size_word, 64);
  EXPECT_EQ(g.query(g.word(result_word), "volume", type_word, buffer, size_word), 0u);
  EXPECT_EQ(g.word(type_word), 0x1234u);
  EXPECT_EQ(g.word(size_word), 2u);
  EXPECT_EQ(g.guest_bytes(buffer, 2), (std::vector<u8>{0x40, 0}));
}

TEST(Advapi32, ValueTheStoreFileCouldNotHoldIsRefused) {
  constexpr u32 not_enough_memory = 8;
  constexpr u32 data = 0x1000000;
  Guest g;
  // The file spends two digits on a byte, so half + 1 bytes need more digits than the whole limit,
  // before any path is counted.
  const u32 half = static_cast<u32>(max_registry_store_bytes / 2);
  EXPECT_EQ(g.set(hkey_local_machine, "Big", 3, data, half + 1), not_enough_memory);
  EXPECT_FALSE(g.t.machine.registry.values.contains("\\big"));
  EXPECT_TRUE(std::filesystem::is_empty(g.folder.path));

  // Each fits alone; together they would pass the limit.
  EXPECT_EQ(g.set(hkey_local_machine, "A", 3, data, half - 1024), 0u);
  EXPECT_EQ(g.set(hkey_local_machine, "B", 3, data, 1024), not_enough_memory);
  EXPECT_FALSE(g.t.machine.registry.values.contains("\\b"));
  // Replacing a value counts its old line out; small values still fit.
  EXPECT_EQ(g.set(hkey_local_machine, "A", 3, data, half - 1024), 0u);
  EXPECT_EQ(g.set(hkey_local_machine, "C", 4, data, 4), 0u);
  // The computed size must equal the real file's, because the refusals are decided without writing
  // the file.
  EXPECT_EQ(std::filesystem::file_size(g.folder.path / "recomp-registry.txt"),
            registry_store_text_size(g.t.machine.registry.values));
  EXPECT_LE(registry_store_text_size(g.t.machine.registry.values), max_registry_store_bytes);
}

// The room a value may take is the store's own limit.
TEST(Advapi32, ValuesAreRefusedAtTheStoresOwnLimit) {
  constexpr u32 not_enough_memory = 8;
  constexpr u32 data = 0x1000000;
  Guest g;
  // The defaults are already counted in the current size, so exactly 64 characters remain.
  g.t.machine.registry.size_limit = registry_store_text_size(g.t.machine.registry.values) + 64;
  // 46 bytes of the 64: the path "\a", "=3:", 40 digits and the line's end.
  EXPECT_EQ(g.set(hkey_local_machine, "A", 3, data, 20), 0u);
  // 20 bytes of the 18 left, then 18.
  EXPECT_EQ(g.set(hkey_local_machine, "B", 3, data, 7), not_enough_memory);
  EXPECT_FALSE(g.t.machine.registry.values.contains("\\b"));
  EXPECT_EQ(g.set(hkey_local_machine, "B", 3, data, 6), 0u);
  // A store of exactly the limit is accepted: 46 + 18 = 64.
  EXPECT_EQ(registry_store_text_size(g.t.machine.registry.values), g.t.machine.registry.size_limit);
}

TEST(Advapi32, ClosedHandleActsAsARoot) {
  Guest g;
  ASSERT_EQ(g.open(hkey_local_machine, "Software\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths"), 0u);
  const u32 key = g.word(result_word);
  EXPECT_EQ(g.call("RegCloseKey", {key}), 0u);
  EXPECT_TRUE(g.t.machine.registry.open_keys.empty());
  wr32(g.t.c, size_word, 64);
  // The handle no longer names a key, so War is looked for directly under a root, where no such
  // value exists. Closing it again, or closing a real root, still succeeds.
  EXPECT_EQ(g.query(key, "War", type_word, buffer, size_word), 2u);
  EXPECT_EQ(g.call("RegCloseKey", {key}), 0u);
  EXPECT_EQ(g.call("RegCloseKey", {hkey_local_machine}), 0u);
  EXPECT_EQ(g.open(key, "Software\\Brenmoor"), 0u);  // a subkey of a root
}

TEST(Advapi32, RangesPastTheGuestSpaceAreRefused) {
  constexpr u32 no_access = 998;
  const std::string key = "Software\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths";
  {
    Guest g;
    ASSERT_EQ(g.open(hkey_local_machine, key), 0u);
    const u32 handle = g.word(result_word);
    struct Case {
      const char* what;
      u32 type, data, size;
      u32 eax;
    };
    // War takes 14 bytes: from 0xFFFFFFF2 they end exactly at 2^32, from 0xFFFFFFF3 one byte
    // beyond. The 64 bytes announced in the size word don't count, or the second case would fail
    // too. A result word needs 4 bytes, so 0xFFFFFFFD is one too high.
    const Case cases[] = {
        {"data past the end", type_word, 0xFFFFFFF3, size_word, no_access},
        {"data up to the end", type_word, 0xFFFFFFF2, size_word, 0},
        {"size word past the end", type_word, buffer, 0xFFFFFFFD, no_access},
        {"type word past the end", 0xFFFFFFFF, buffer, size_word, no_access},
    };
    for (const Case& c : cases) {
      wr32(g.t.c, type_word, untouched);
      wr32(g.t.c, size_word, 64);
      EXPECT_EQ(g.query(handle, "War", c.type, c.data, c.size), c.eax) << c.what;
      // A refused call must leave even the valid words alone, so the ranges have to be checked
      // before the first write.
      if (c.eax == no_access) {
        EXPECT_EQ(g.word(type_word), untouched) << c.what;
        EXPECT_EQ(g.word(size_word), 64u) << c.what;
      }
    }
    EXPECT_EQ(g.guest_bytes(0xFFFFFFF2, 14), text_bytes("C:\\GAME\\Kolv\\"));
  }
  {
    Guest g;
    EXPECT_EQ(g.set(hkey_local_machine, "Big", 3, 0xFFFFFFF0, 0x11), no_access);
    // 2 + 0xFFFFFFFF is 2^32 + 1, which wraps to 1 in 32 bits, so the end must be worked out in a
    // wider type.
    EXPECT_EQ(g.set(hkey_local_machine, "Huge", 3, 2, 0xFFFFFFFF), no_access);
    EXPECT_FALSE(g.t.machine.registry.values.contains("\\big"));
    EXPECT_FALSE(g.t.machine.registry.values.contains("\\huge"));
    EXPECT_TRUE(std::filesystem::is_empty(g.folder.path));
    EXPECT_EQ(g.set(hkey_local_machine, "Top", 3, 0xFFFFFFF0, 0x10), 0u);
    EXPECT_EQ(g.t.machine.registry.values.at("\\top").data.size(), 0x10u);
  }
  {
    Guest g;
    EXPECT_EQ(g.open(hkey_local_machine, key, 0xFFFFFFFD), no_access);
    EXPECT_EQ(g.create(hkey_local_machine, "Software\\New", 0xFFFFFFFE), no_access);
    // Here the result word is valid and only the disposition word isn't; still no key may be made
    // and no handle used, as the checks below confirm.
    EXPECT_EQ(g.create(hkey_local_machine, "Software\\New", result_word, 0xFFFFFFFF), no_access);
    EXPECT_EQ(g.t.machine.kernel32.next_handle, 0x100u);
    EXPECT_TRUE(g.t.machine.registry.open_keys.empty());
    EXPECT_TRUE(g.t.machine.registry.created_keys.empty());
  }
}

}  // namespace
}  // namespace recomp
