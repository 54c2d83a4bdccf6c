/*
 * Exercises the linking of imported functions, which writes an address into each import's slot in
 * guest memory. Where a loaded module exports the function, the slot gets the export's address.
 * Otherwise it gets 0xF0000000 plus the index of an entry in the CPU state's import table, which
 * pairs a name such as "kernel32.dll!Sleep" with a host handler or null. Modules are made up in
 * memory, slots are read back after binding, and the last test covers the file that lists entries
 * without a handler.
 */
#include "loader/import_binding.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "guest_harness.h"
#include "base/panic.h"

namespace recomp {
namespace {

using testing::GuestHarness;

// The last two fields are slot and ordinal. A present function name marks an import by name, so
// its ordinal of 0 is only a filler.
ImageImport by_name(std::string dll, std::string function, u32 slot) { return {std::move(dll), std::move(function), slot, 0}; }
// Without a name the ordinal identifies the function. The parameters put the ordinal before the
// slot, the reverse of the fields.
ImageImport by_ordinal(std::string dll, u32 ordinal, u32 slot) { return {std::move(dll), std::nullopt, slot, ordinal}; }

LoadedModule module(std::string name, std::vector<ImageImport> imports, std::vector<ImageExport> exports = {}) {
  LoadedModule m;
  m.name = std::move(name);
  m.image.imports = std::move(imports);
  m.image.exports = std::move(exports);
  return m;
}

std::vector<std::string> entry_names(const CpuState& c) {
  std::vector<std::string> names;
  for (const ImportEntry& e : c.imports) names.push_back(e.name);
  return names;
}

// A file that can't be opened also reads as "", so a test for an empty file must check separately
// that it exists. Binary mode keeps line ends as they were written.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ImportBinding, EqualNamesShareOneEntryAcrossModulesAndDescriptors) {
  GuestHarness t;
  const std::vector<LoadedModule> modules = {
      module("game.exe", {by_name("kernel32.dll", "Sleep", 0x500000), by_name("user32.dll", "GetDC", 0x500004),
                          by_name("kernel32.dll", "Sleep", 0x500010)}),
      module("extra.dll", {by_name("user32.dll", "ReleaseDC", 0x10000000), by_name("kernel32.dll", "Sleep", 0x10000004)}),
  };
  // Entries are numbered by first appearance: Sleep 0, GetDC 1, ReleaseDC 2. The later Sleep
  // imports, one in the same module and one in another, reuse entry 0, so three entries serve five
  // slots.
  bind_imports(t.c, modules);
  EXPECT_EQ(entry_names(t.c),
            (std::vector<std::string>{"kernel32.dll!Sleep", "user32.dll!GetDC", "user32.dll!ReleaseDC"}));
  EXPECT_EQ(rd32(t.c, 0x500000), 0xF0000000u);
  EXPECT_EQ(rd32(t.c, 0x500004), 0xF0000001u);
  EXPECT_EQ(rd32(t.c, 0x500010), 0xF0000000u);
  EXPECT_EQ(rd32(t.c, 0x10000000), 0xF0000002u);
  EXPECT_EQ(rd32(t.c, 0x10000004), 0xF0000000u);
}

TEST(ImportBinding, ImportByOrdinalIsNamedWithTheOrdinal) {
  GuestHarness t;
  const std::vector<LoadedModule> modules = {
      module("game.exe", {by_ordinal("dplayx.dll", 2, 0x500000), by_name("dplayx.dll", "2", 0x500004),
                          by_ordinal("dplayx.dll", 2, 0x500008)}),
  };
  // The "#" keeps ordinal 2 apart from a function whose name is "2"; without it both would share
  // an entry and a handler.
  bind_imports(t.c, modules);
  EXPECT_EQ(entry_names(t.c), (std::vector<std::string>{"dplayx.dll!#2", "dplayx.dll!2"}));
  EXPECT_EQ(t.c.imports[0].handler, bind_import("dplayx.dll", "#2"));
  EXPECT_EQ(rd32(t.c, 0x500000), 0xF0000000u);
  EXPECT_EQ(rd32(t.c, 0x500004), 0xF0000001u);
  EXPECT_EQ(rd32(t.c, 0x500008), 0xF0000000u);
}

TEST(ImportBinding, ImportOfALoadedModuleLinksToItsExport) {
  GuestHarness t;
  const std::vector<LoadedModule> modules = {
      module("game.exe",
             {
                 by_name("helper.dll", "Mix", 0x500000),
                 by_ordinal("helper.dll", 7, 0x500004),
                 by_name("helper.dll", "mix", 0x500008),     // names compare exactly
                 by_ordinal("helper.dll", 9, 0x50000C),      // no such ordinal
                 by_name("plain.dll", "Work", 0x500010),     // a loaded module without exports
             }),
      module("helper.dll", {},
             {{std::string("Mix"), 0x10001000, 1}, {std::nullopt, 0x10002000, 7}, {std::string("Mix"), 0x10003000, 8}}),
      module("plain.dll", {}),
  };
  // Exports are given as name, address and ordinal; ordinal 7 is found although it has no name.
  // Linked imports take no table entry, so the first one left over, "mix", gets index 0.
  bind_imports(t.c, modules);
  EXPECT_EQ(rd32(t.c, 0x500000), 0x10001000u);  // the first export of that name
  EXPECT_EQ(rd32(t.c, 0x500004), 0x10002000u);
  EXPECT_EQ(entry_names(t.c), (std::vector<std::string>{"helper.dll!mix", "helper.dll!#9", "plain.dll!Work"}));
  EXPECT_EQ(rd32(t.c, 0x500008), 0xF0000000u);
  EXPECT_EQ(rd32(t.c, 0x50000C), 0xF0000001u);
  EXPECT_EQ(rd32(t.c, 0x500010), 0xF0000002u);
}

TEST(ImportBinding, MissingHandlerStopsTheGameOnlyWhenCalled) {
  GuestHarness t;
  const std::vector<LoadedModule> modules = {module("game.exe", {by_name("extras.dll", "OpenArchive", 0x500000)})};
  ASSERT_NO_THROW(bind_imports(t.c, modules));
  ASSERT_EQ(t.c.imports.size(), 1u);
  // Binding accepts a missing handler and still fills the slot, so a game that imports a function
  // but never calls it can run.
  EXPECT_EQ(t.c.imports[0].handler, nullptr);
  // The slot holds 0xF0000000, which leads the indirect call to entry 0; its null handler raises
  // the panic that names the function.
  try {
    (void)call_guest_indirect(t.c, rd32(t.c, 0x500000), 0x401005);
    ADD_FAILURE() << "the call went through";
  } catch (const Panic& p) {
    EXPECT_STREQ(p.what(), "the runtime doesn't have extras.dll!OpenArchive yet");
  }
}

// Only its non-null address matters here; the table entries that hold it aren't called.
void some_handler(CpuState& c) { guest_return(c); }

TEST(ImportBinding, UnboundImportsFileListsEntriesWithoutHandler) {
  GuestHarness t;
  const auto folder = std::filesystem::path(::testing::TempDir()) / "import_binding_test";
  std::filesystem::create_directories(folder);
  const auto file = folder / "imports.txt";
  // The temporary stream closes at the end of the statement, so the old text is on disk before the
  // file is rewritten.
  std::ofstream(file) << "old content that must go\n";

  t.c.imports = {{"kernel32.dll!Sleep", &some_handler}, {"extras.dll!OpenArchive", nullptr},
                 {"IDirectDraw method 0x1c", nullptr}, {"user32.dll!GetDC", &some_handler}};
  EXPECT_EQ(unbound_import_names(t.c), (std::vector<std::string>{"extras.dll!OpenArchive", "IDirectDraw method 0x1c"}));
  write_unbound_imports_file(t.c, file);
  // Names keep table order and are separated by line breaks, with none after the last.
  EXPECT_EQ(read_file(file), "extras.dll!OpenArchive\nIDirectDraw method 0x1c");

  t.c.imports = {{"kernel32.dll!Sleep", &some_handler}};
  // With nothing unbound the file is emptied, not removed or left with the earlier names.
  write_unbound_imports_file(t.c, file);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(read_file(file), "");

  // A file that can't be written is passed over.
  EXPECT_NO_THROW(write_unbound_imports_file(t.c, folder / "missing" / "imports.txt"));
  // The missing parent folder isn't created either.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace recomp
