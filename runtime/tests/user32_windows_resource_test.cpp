#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "guest_harness.h"
#include "host/user32/windows/resources.h"
#include "resource_writer.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::language_english_us;
using testing::language_german;
using testing::load_resource_executable;
using testing::ResourceImage;
using testing::ResourceSpec;

std::vector<u8> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The data found for (type, name) as text, or none.
std::optional<std::string> found_text(GuestHarness& t, u32 type, u32 name) {
  const std::optional<FoundResource> found = find_resource(t.c, type, name);
  if (!found) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(t.c.memory + found->address), found->size);
}

// The resources of a small game: a named menu to skip, menus and dialogs by
// id, a string type, and languages in different orders.
std::vector<ResourceSpec> sample_resources() {
  return {
      {.type = 4u, .name = u"MAINMENU", .data = bytes("named menu")},
      {.type = 4u, .name = 101u, .language = language_german, .data = bytes("menu 101 de")},
      {.type = 4u, .name = 101u, .language = 0x809, .data = bytes("menu 101 en-gb")},
      {.type = 4u, .name = 102u, .language = language_german, .data = bytes("menu 102 de")},
      {.type = 5u, .name = 101u, .data = bytes("dialog 101")},
      {.type = u"CUSTOM", .name = 101u, .data = bytes("custom")},
      {.type = 9u, .name = 103u, .language = language_english_us, .data = bytes("accelerators")},
  };
}

TEST(FindResource, ByTypeAndNameAsNumbers) {
  GuestHarness t;
  const ResourceImage image = load_resource_executable(t, sample_resources());
  EXPECT_EQ(found_text(t, 5, 101), "dialog 101");
  EXPECT_EQ(found_text(t, 9, 103), "accelerators");
  // The address is the image base plus the data entry's address.
  const std::optional<FoundResource> found = find_resource(t.c, 5, 101);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->address, image.section + image.layout.data[4]);
  EXPECT_EQ(found->size, 10u);
  // Missing types and names.
  EXPECT_EQ(found_text(t, 5, 102), std::nullopt);
  EXPECT_EQ(found_text(t, 6, 101), std::nullopt);
  EXPECT_EQ(found_text(t, 0, 0), std::nullopt);
}

TEST(FindResource, EnglishFirstThenTheFirstLanguage) {
  GuestHarness t;
  load_resource_executable(t, sample_resources());
  EXPECT_EQ(found_text(t, 4, 101), "menu 101 en-gb");  // any English sublanguage, though German comes first
  EXPECT_EQ(found_text(t, 4, 102), "menu 102 de");     // only German: still found
}

TEST(FindResource, NamedEntriesAreNeverMatched) {
  GuestHarness t;
  const ResourceImage image = load_resource_executable(t, sample_resources());
  // The named menu's entry word: bit 31 and the offset of its name. Asking for
  // that number (a string address passed as a name) finds nothing.
  const u32 type_directory = image.section + image.layout.directories[1];
  ASSERT_EQ(rd16(t.c, type_directory + 12), 1u);
  const u32 named_word = rd32(t.c, type_directory + 16);
  EXPECT_NE(named_word & 0x80000000u, 0u);
  EXPECT_EQ(found_text(t, 4, named_word), std::nullopt);
  const u32 root = image.section;
  EXPECT_EQ(found_text(t, rd32(t.c, root + 16), 101), std::nullopt);  // the named type "CUSTOM"
}

TEST(FindResource, NothingWithoutAModuleOrAResourceDirectory) {
  GuestHarness t;
  EXPECT_EQ(found_text(t, 4, 101), std::nullopt);
  const ResourceImage image = load_resource_executable(t, sample_resources());
  const u32 pe = image.base + rd32(t.c, image.base + 60);
  wr32(t.c, pe + 136, 0);
  EXPECT_EQ(found_text(t, 5, 101), std::nullopt);
}

// A damaged directory finds nothing rather than reading outside the resource
// area or the image.
TEST(FindResource, DamagedDirectoriesFindNothing) {
  struct Case {
    const char* what;
    void (*damage)(GuestHarness&, const ResourceImage&);
  };
  const Case cases[] = {
      {"type entry without the directory bit",
       [](GuestHarness& t, const ResourceImage& image) {
         const u32 root = image.section;
         // Entries: the named type first, then 4, 5, 9.
         wr32(t.c, root + 16 + 8 * 2 + 4, rd32(t.c, root + 16 + 8 * 2 + 4) & 0x7FFFFFFF);
       }},
      {"language entry pointing at a directory",
       [](GuestHarness& t, const ResourceImage& image) {
         const u32 entry = image.section + image.layout.directories.back() + 16;
         wr32(t.c, entry + 4, rd32(t.c, entry + 4) | 0x80000000u);
       }},
      {"language directory without id entries",
       [](GuestHarness& t, const ResourceImage& image) {
         wr16(t.c, image.section + image.layout.directories.back() + 14, 0);
       }},
      {"id entries counted past the resource area",
       [](GuestHarness& t, const ResourceImage& image) {
         // The type's directory claims more names than fit, and the one asked
         // for lies past the area's end.
         const u32 directory = image.section + image.layout.directories[3];  // type 9's names
         wr16(t.c, directory + 14, 0xFFFF);
         wr32(t.c, image.base + rd32(t.c, image.base + 60) + 140, image.layout.directories[3] + 16);
       }},
      {"subdirectory past the resource area",
       [](GuestHarness& t, const ResourceImage& image) {
         const u32 root = image.section;
         wr32(t.c, root + 16 + 8 * 2 + 4, 0x80000000u | image.section_size);
       }},
      {"data entry past the resource area",
       [](GuestHarness& t, const ResourceImage& image) {
         const u32 entry = image.section + image.layout.directories.back() + 16;
         wr32(t.c, entry + 4, image.section_size - 4);
       }},
      {"data running past the image",
       [](GuestHarness& t, const ResourceImage& image) {
         wr32(t.c, image.section + image.layout.data_entries.back() + 4, 0x10000);
       }},
      {"data wrapping around the address space",
       [](GuestHarness& t, const ResourceImage& image) {
         wr32(t.c, image.section + image.layout.data_entries.back(), 0xFFFFFFF0u);
       }},
      {"resource area past the image",
       [](GuestHarness& t, const ResourceImage& image) {
         wr32(t.c, image.base + rd32(t.c, image.base + 60) + 140, 0x7FFFFFFF);
       }},
      {"PE header past the image",
       [](GuestHarness& t, const ResourceImage& image) { wr32(t.c, image.base + 60, 0x00100000); }},
      {"PE header past the address space",
       [](GuestHarness& t, const ResourceImage& image) { wr32(t.c, image.base + 60, 0xFFFFFF00u); }},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // One resource only, so the last directory and data entry are its own.
    const ResourceImage image = load_resource_executable(
        t, {{.type = 2u, .name = 1u, .data = bytes("x")}, {.type = 5u, .name = 1u, .data = bytes("x")},
            {.type = 9u, .name = 7u, .data = bytes("the one")}});
    ASSERT_EQ(found_text(t, 9, 7), "the one") << test.what;
    test.damage(t, image);
    EXPECT_EQ(found_text(t, 9, 7), std::nullopt) << test.what;
  }
}

TEST(FindResource, DirectoryEntryLookupReadsOnlyIdEntriesInsideTheArea) {
  GuestHarness t;
  constexpr u32 directory = 0x00500000u;
  wr16(t.c, directory + 12, 1);  // one named entry
  wr16(t.c, directory + 14, 2);
  wr32(t.c, directory + 16, 7), wr32(t.c, directory + 20, 0x111);  // the named entry's word equals 7
  wr32(t.c, directory + 24, 8), wr32(t.c, directory + 28, 0x222);
  wr32(t.c, directory + 32, 7), wr32(t.c, directory + 36, 0x333);
  const GuestArea whole{directory, directory + 40};
  EXPECT_EQ(find_resource_directory_entry(t.c, whole, directory, 7), 0x333u);
  EXPECT_EQ(find_resource_directory_entry(t.c, whole, directory, 8), 0x222u);
  EXPECT_EQ(find_resource_directory_entry(t.c, whole, directory, 9), std::nullopt);
  const GuestArea cut{directory, directory + 39};
  EXPECT_EQ(find_resource_directory_entry(t.c, cut, directory, 7), std::nullopt);
  EXPECT_EQ(find_resource_directory_entry(t.c, cut, directory, 8), 0x222u);
  const GuestArea header_cut{directory, directory + 15};
  EXPECT_EQ(find_resource_directory_entry(t.c, header_cut, directory, 8), std::nullopt);
}

}  // namespace
}  // namespace recomp
