/*
 * Builds linear executable files in memory with the writer from le_writer.h, runs them through
 * parse_le_image and checks the LoadedImage or the refusal. An LeFile describes objects, pages and
 * fixups; write_le_file turns it into bytes, and the helpers below read the result back by guest
 * address instead of by offset. The accepting tests cover placement, page copying, fixups,
 * selectors and the size limit. The refusing tests start from a description that loads and damage
 * one thing, either before writing or by patching the written bytes, so they depend on the
 * undamaged form staying loadable.
 */
#include "le/le_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "le_writer.h"

namespace recomp {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using testing::le_big;
using testing::le_executable;
using testing::LeFile;
using testing::LeFixup;
using testing::LeObject;
using testing::LePage;
using testing::LeTarget;
namespace le_field = testing::le_field;

// Callers often pass a temporary vector that is gone by the next statement, so the tests rely on
// the returned image not pointing back into these bytes.
std::optional<LoadedImage> parse(const std::vector<u8>& bytes) { return parse_le_image(bytes); }

std::vector<u8> filled(std::size_t n, u8 value) { return std::vector<u8>(n, value); }

// Reads a little-endian word at a guest address. An address below the base wraps to a huge offset,
// so at() throws for it just as it does past the end.
u32 word_at(const LoadedImage& image, u32 address) {
  const std::size_t o = address - image.base;
  // The bytes promote to int, so the top one is cast to u32 first; shifting a byte of 0x80 or more
  // by 24 would not fit in an int.
  return image.data.at(o) | image.data.at(o + 1) << 8 | image.data.at(o + 2) << 16 |
         static_cast<u32>(image.data.at(o + 3)) << 24;
}

u32 half_at(const LoadedImage& image, u32 address) {
  const std::size_t o = address - image.base;
  return image.data.at(o) | image.data.at(o + 1) << 8;
}

// Whether every byte of [from, to) holds `value`.
bool all_bytes(const LoadedImage& image, u32 from, u32 to, u8 value) {
  // An empty range passes, so `from` and `to` have to be given in ascending order for the check to
  // mean something.
  for (u32 a = from; a < to; ++a)
    if (image.data.at(a - image.base) != value) return false;
  return true;
}

// Flattens the sections to tuples so that one ElementsAre can compare bounds, flag and order
// together.
std::vector<std::tuple<u32, u32, bool>> sections_of(const LoadedImage& image) {
  std::vector<std::tuple<u32, u32, bool>> out;
  for (const ImageSection& s : image.sections) out.emplace_back(s.start, s.end, s.executable);
  return out;
}

// Code at 0x10000 in two pages and data at 0x30000 with more memory than
// pages, the way a DOS-extender linker lays out a program.
LeFile two_objects() {
  LeFile f;
  f.objects = {
      {.virtual_size = 0x1800, .relocation_base = 0x10000, .flags = le_big | le_executable,
       .pages = {{.number = 1}, {.number = 2}}},
      {.virtual_size = 0x3000, .relocation_base = 0x30000, .flags = le_big, .pages = {{.number = 3}}},
  };
  // Each page has its own fill byte, so a page copied to the wrong place or from the wrong offset
  // shows up in the all_bytes checks.
  f.data_pages = {filled(0x1000, 0x11), filled(0x1000, 0x22), filled(0x1000, 0x33)};
  f.eip = 0x123;
  // The stack offset is relative to object 2: 0x2F00 there becomes 0x1020000 + 0x2F00 = 0x1022F00
  // once the image is placed. The entry offset 0x123 is likewise relative to its own object.
  f.esp_object = 2;
  f.esp = 0x2F00;
  return f;
}

TEST(LeLoader, PlacesTheLowestObjectAt0x1000000AndKeepsTheDistances) {
  const std::optional<LoadedImage> image = parse(write_le_file(two_objects()));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->base, 0x1000000u);
  // Object 1 spans its two pages (more than its virtual size), object 2 its
  // virtual size (more than its one page).
  EXPECT_EQ(image->data.size(), 0x23000u);
  // A section ends at the object's virtual size, not at its last page: object 1 ends at 0x1001800
  // although its page bytes run on to 0x1002000.
  EXPECT_THAT(sections_of(*image), ElementsAre(std::tuple{0x1000000u, 0x1001800u, true},
                                               std::tuple{0x1020000u, 0x1023000u, false}));
  EXPECT_EQ(image->entry, 0x1000123u);
  EXPECT_EQ(image->initial_esp, 0x1022F00u);
  EXPECT_TRUE(all_bytes(*image, 0x1000000, 0x1001000, 0x11));
  EXPECT_TRUE(all_bytes(*image, 0x1001000, 0x1002000, 0x22));
  // The gap between the objects is part of the image and reads as zero, which keeps the distance
  // of 0x20000 between their bases.
  EXPECT_TRUE(all_bytes(*image, 0x1002000, 0x1020000, 0x00));
  EXPECT_TRUE(all_bytes(*image, 0x1020000, 0x1021000, 0x33));
  EXPECT_TRUE(all_bytes(*image, 0x1021000, 0x1023000, 0x00));
  // The file has no fixups, so nothing needs relocating, and both objects carry le_big, so neither
  // gets a 16-bit selector.
  EXPECT_TRUE(image->relocations.empty());
  EXPECT_TRUE(image->selectors16.empty());
  EXPECT_TRUE(image->exports.empty());
  EXPECT_TRUE(image->imports.empty());
  EXPECT_FALSE(image->is_dll);

  // The table's order doesn't matter: the lowest base lands at 0x1000000.
  LeFile swapped = two_objects();
  swapped.objects[0].relocation_base = 0x50000;
  const std::optional<LoadedImage> moved = parse(write_le_file(swapped));
  ASSERT_TRUE(moved);
  // Sections keep the order of the object table even when the addresses don't ascend. Object 1 is
  // now 0x50000 - 0x30000 = 0x20000 above the lowest base and spans two pages, which gives the
  // image size of 0x22000.
  EXPECT_THAT(sections_of(*moved), ElementsAre(std::tuple{0x1020000u, 0x1021800u, true},
                                               std::tuple{0x1000000u, 0x1003000u, false}));
  EXPECT_EQ(moved->entry, 0x1020123u);
  EXPECT_EQ(moved->data.size(), 0x22000u);
}

TEST(LeLoader, ZeroPagesStayZeroAndTheLastPageHasTheHeadersLength) {
  LeFile f;
  // Page number 0 has no data in the file but still takes up a page of the object, so data page 2
  // lands at 0x1002000 and not at 0x1001000.
  f.objects = {{.virtual_size = 0x3000, .pages = {{.number = 1}, {.number = 0}, {.number = 2}}}};
  f.data_pages = {filled(0x1000, 0x11), filled(0x1000, 0x22)};
  f.last_page_bytes = 0x10;  // the file holds a whole page, the header says 16 bytes
  const std::vector<u8> bytes = write_le_file(f);
  std::optional<LoadedImage> image = parse(bytes);
  ASSERT_TRUE(image);
  EXPECT_TRUE(all_bytes(*image, 0x1000000, 0x1001000, 0x11));
  EXPECT_TRUE(all_bytes(*image, 0x1001000, 0x1002000, 0x00));
  EXPECT_TRUE(all_bytes(*image, 0x1002000, 0x1002010, 0x22));
  EXPECT_TRUE(all_bytes(*image, 0x1002010, 0x1003000, 0x00));

  // A page that the file cuts short is copied up to the file's end.
  image = parse(std::vector<u8>(bytes.begin(), bytes.end() - 0x1000 + 8));
  ASSERT_TRUE(image);
  EXPECT_TRUE(all_bytes(*image, 0x1002000, 0x1002008, 0x22));
  EXPECT_TRUE(all_bytes(*image, 0x1002008, 0x1003000, 0x00));

  // Only the page at the header's last index is short; the same page number
  // at an earlier index is copied whole.
  f.memory_pages = 1;
  image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  EXPECT_TRUE(all_bytes(*image, 0x1000000, 0x1000010, 0x11));
  EXPECT_TRUE(all_bytes(*image, 0x1000010, 0x1001000, 0x00));
  EXPECT_TRUE(all_bytes(*image, 0x1002000, 0x1003000, 0x22));
}

TEST(LeLoader, ALastPageLongerThanAPageIsClampedToThePage) {
  LeFile f;
  f.objects = {{.virtual_size = 0x1000, .pages = {{.number = 1}}}};
  f.data_pages = {filled(0x1000, 0x11), filled(0x1000, 0x22)};  // the file goes on after the page
  f.last_page_bytes = 0x2000;
  const std::optional<LoadedImage> image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  // Checked with ASSERT before the bytes are read: the object has room for one page only, so
  // copying the 0x2000 bytes the header asks for would run past the image.
  ASSERT_EQ(image->data.size(), 0x1000u);
  EXPECT_TRUE(all_bytes(*image, 0x1000000, 0x1001000, 0x11));
}

// The pages are filled with 0xCC, so bytes that a fixup must leave alone can be told from bytes it
// wrote as zero. The sources sit far enough apart that each result can be read separately, and the
// expected values follow from the objects landing at 0x1000000, 0x1020000 and 0x1040000.
TEST(LeLoader, AppliesEveryKindOfInternalFixup) {
  LeFile f;
  std::vector<LeFixup> page1 = {
      {.source_type = 7, .sources = {0x20}, .object = 2, .offset = 0x10},
      {.source_type = 6, .sources = {0x30}, .object = 2, .offset = 0x44},
      {.source_type = 2, .sources = {0x40}, .object = 3},
      {.source_type = 2, .sources = {0x44}, .object = 2},
      {.source_type = 3, .sources = {0x50}, .object = 3, .offset = 0x1234},
      {.source_type = 3, .sources = {0x58}, .object = 2, .offset = 0x10},
      {.source_type = 5, .sources = {0x60}, .object = 2, .offset = 0x5678},
      {.source_type = 8, .sources = {0x70}, .object = 1, .offset = 0x200},
      // Types that write nothing, in every record layout: a misread length
      // would put the records after them out of step.
      {.source_type = 0, .sources = {0x80}, .object = 2, .offset = 0x10},
      {.source_type = 1, .sources = {0x84}, .object = 2, .offset = 0x10, .offset32 = true},
      {.source_type = 4, .sources = {0x88}, .source_list = true, .object = 2, .object16 = true},
      {.source_type = 9, .sources = {0x8C}, .object = 2, .additive = 4, .additive32 = true},
      {.source_type = 15, .sources = {0x90, 0x94}, .source_list = true, .object = 2, .additive = 4},
      // A source list with a 16-bit object number and a 32-bit offset.
      {.source_type = 7, .sources = {0x100, 0x108, 0x110}, .source_list = true, .object = 2, .object16 = true,
       .offset = 0x20, .offset32 = true},
      // Additive values, 16 and 32 bits.
      {.source_type = 7, .sources = {0x120}, .object = 2, .offset = 0x10, .additive = 5},
      {.source_type = 7, .sources = {0x124}, .object = 2, .offset = 0x10000, .offset32 = true,
       .additive = 0xFFFFFFF0u, .additive32 = true},
  };
  // Sources are signed offsets from the start of the page that lists them. Page 2 starts at
  // 0x1001000, so -2 gives 0x1000FFE, a word lying across both pages, and -0xFE0 gives 0x1000020.
  std::vector<LeFixup> page2 = {
      // Starts in the page before.
      {.source_type = 7, .sources = {-2}, .object = 2, .offset = 0x8},
      // The same source as the first fixup above, again: one relocation.
      {.source_type = 7, .sources = {-0xFE0}, .object = 2, .offset = 0x10},
  };
  // Objects 2 and 3 have no pages; they serve only as targets. Object 3 lacks le_big, which makes
  // it 16-bit and gives it the selector 0x1000 + 3 * 8 = 0x1018.
  f.objects = {
      {.virtual_size = 0x2000, .relocation_base = 0x10000, .flags = le_big | le_executable,
       .pages = {{.number = 1, .fixups = page1}, {.number = 2, .fixups = page2}}},
      {.virtual_size = 0x1000, .relocation_base = 0x30000, .flags = le_big},
      {.virtual_size = 0x100, .relocation_base = 0x50000, .flags = 0},
  };
  f.data_pages = {filled(0x1000, 0xCC), filled(0x1000, 0xCC)};
  const std::optional<LoadedImage> image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  const LoadedImage& m = *image;

  EXPECT_EQ(word_at(m, 0x1000020), 0x1020010u);
  EXPECT_EQ(word_at(m, 0x1000030), 0x1020044u);  // 16:32: the offset only
  EXPECT_EQ(half_at(m, 0x1000034), 0xCCCCu);
  EXPECT_EQ(half_at(m, 0x1000040), 0x1018u);  // object 3 is 16-bit
  EXPECT_EQ(half_at(m, 0x1000042), 0xCCCCu);
  EXPECT_EQ(half_at(m, 0x1000044), 0x0000u);  // a 32-bit object's selector
  EXPECT_EQ(half_at(m, 0x1000050), 0x1234u);
  EXPECT_EQ(half_at(m, 0x1000052), 0x1018u);
  EXPECT_EQ(word_at(m, 0x1000058), 0xCCCCCCCCu);  // 16:16 to a 32-bit object
  EXPECT_EQ(half_at(m, 0x1000060), 0x5678u);
  EXPECT_EQ(half_at(m, 0x1000062), 0xCCCCu);
  // Type 8 is relative to the end of the four-byte field: the target 0x1000200 minus 0x1000074
  // gives 0x18C.
  EXPECT_EQ(word_at(m, 0x1000070), 0x1000200u - 0x1000074u);
  // Covers the sources of the five types that write nothing, up to the end of the last one at
  // 0x94.
  EXPECT_TRUE(all_bytes(m, 0x1000080, 0x1000098, 0xCC));
  EXPECT_EQ(word_at(m, 0x1000100), 0x1020020u);
  EXPECT_EQ(word_at(m, 0x1000108), 0x1020020u);
  EXPECT_EQ(word_at(m, 0x1000110), 0x1020020u);
  EXPECT_EQ(word_at(m, 0x1000120), 0x1020015u);
  // The 32-bit additive acts as -0x10 through wraparound: 0x1020000 + 0x10000 + 0xFFFFFFF0 gives
  // 0x102FFF0.
  EXPECT_EQ(word_at(m, 0x1000124), 0x102FFF0u);
  EXPECT_EQ(word_at(m, 0x1000FFE), 0x1020008u);

  // Only fields holding an absolute 32-bit address are listed, in ascending order and without
  // repeats. The relative one at 0x1000070 is absent because its value stays right when the whole
  // image moves, and the selectors and 16-bit offsets are absent too.
  EXPECT_THAT(m.relocations, ElementsAre(0x1000020u, 0x1000030u, 0x1000100u, 0x1000108u, 0x1000110u, 0x1000120u,
                                         0x1000124u, 0x1000FFEu));
  EXPECT_THAT(m.selectors16, ElementsAre(Pair(0x1018, 0x1040000u)));
}

// A source that doesn't fit is passed over without refusing the file, and the records after it are
// still applied. The image is exactly 0x1000 bytes, so 0xFFC is the last offset with room for four
// bytes.
TEST(LeLoader, SkipsSourcesOutsideTheImage) {
  LeFile f;
  f.objects = {{.virtual_size = 0x1000,
                .pages = {{.number = 1,
                           .fixups = {
                               {.source_type = 7, .sources = {-4}},     // below 0x1000000
                               {.source_type = 7, .sources = {0xFFD}},  // its last byte past the image
                               {.source_type = 5, .sources = {0xFFE}},  // writes 2 bytes but needs 4
                               {.source_type = 7, .sources = {0xFFC}, .offset = 0x44},
                           }}}}};
  f.data_pages = {filled(0x1000, 0xCC)};
  const std::optional<LoadedImage> image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->data.size(), 0x1000u);
  EXPECT_TRUE(all_bytes(*image, 0x1000000, 0x1000FFC, 0xCC));
  EXPECT_EQ(word_at(*image, 0x1000FFC), 0x1000044u);
  EXPECT_THAT(image->relocations, ElementsAre(0x1000FFCu));
}

// The selector is 0x1000 + 8 * the object's number in the table, counted from 1, whatever its
// address. Object 2 is 32-bit and gets none, but its number stays used up, so object 3 has 0x1018
// and not 0x1010.
TEST(LeLoader, GivesSelectorsToSixteenBitObjectsByTheirNumber) {
  LeFile f;
  f.objects = {
      {.virtual_size = 0x100, .relocation_base = 0x20000, .flags = 0},
      {.virtual_size = 0x100, .relocation_base = 0x10000, .flags = le_big | le_executable},
      {.virtual_size = 0x100, .relocation_base = 0x30000, .flags = le_executable},
  };
  std::optional<LoadedImage> image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  EXPECT_THAT(image->selectors16, ElementsAre(Pair(0x1008, 0x1010000u), Pair(0x1018, 0x1020000u)));

  // The last object number whose selector fits in 16 bits, and the first that doesn't.
  f.objects.assign(7679, LeObject{.virtual_size = 0x10, .flags = 0});
  image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  // Object 7679 gets 0x1000 + 7679 * 8 = 0xFFF8. The next one would need 0x10000, which no longer
  // fits in a u16, so the file with one more 16-bit object is refused.
  EXPECT_EQ(image->selectors16.back(), std::pair(u16{0xFFF8}, 0x1000000u));
  f.objects.push_back(LeObject{.virtual_size = 0x10, .flags = 0});
  EXPECT_FALSE(parse(write_le_file(f)));
  f.objects.back().flags = le_big;  // a 32-bit object needs no selector
  EXPECT_TRUE(parse(write_le_file(f)));
}

// With a page size of zero the pages add no length, so the objects' virtual sizes alone give the
// 0x23000 bytes. Fixups still run: the one at 0x10 writes the address of object 2 into an
// otherwise zero image.
TEST(LeLoader, APageSizeOfZeroCopiesNothingAndEnds) {
  LeFile f = two_objects();
  f.page_size = 0;
  f.objects[0].pages[0].fixups = {{.source_type = 7, .sources = {0x10}, .object = 2}};
  const std::optional<LoadedImage> image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data.size(), 0x23000u);
  EXPECT_EQ(word_at(*image, 0x1000010), 0x1020000u);
  EXPECT_TRUE(all_bytes(*image, 0x1000014, 0x1023000, 0x00));
}

TEST(LeLoader, TakesAnImageUpTo256MiB) {
  LeFile f;
  // The second object starts where the first ends and brings the end to exactly 0x10000000. The
  // limit applies to the whole span, so a single extra byte in the small second object is enough
  // for a refusal.
  f.objects = {{.virtual_size = 0x10000000u - 0x10000u}, {.virtual_size = 0x10000, .relocation_base = 0x0FFF0000u}};
  const std::optional<LoadedImage> image = parse(write_le_file(f));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->data.size(), 0x10000000u);
  f.objects[1].virtual_size += 1;
  EXPECT_FALSE(parse(write_le_file(f)));
}

// One damaged file; `what` names the damage in the trace of a failing check.
struct Broken {
  std::string what;
  std::vector<u8> bytes;
};

// A small sound file with a fixup, damaged in one way each.
std::vector<Broken> broken_files() {
  // Returns a fresh description each time, so the change made for one case can't leak into the
  // next.
  const auto base = [] {
    LeFile f = two_objects();
    f.objects[0].pages[0].fixups = {{.source_type = 7, .sources = {0x10}, .object = 2}};
    return f;
  };
  const auto written = [](LeFile f) { return write_le_file(f); };
  // Overwrites one header field after the file has been laid out, leaving the tables where the
  // writer put them. The written files have their LE header at 0x40, so fields are addressed from
  // there.
  const auto patched = [&](u32 field, u32 value) {
    std::vector<u8> bytes = write_le_file(base());
    testing::put_u32(bytes, 0x40 + field, value);
    return bytes;
  };
  // Changes the description before writing, so the writer lays out the rest of the file around the
  // change.
  const auto with = [&](auto change) {
    LeFile f = base();
    change(f);
    return write_le_file(f);
  };
  const auto with_fixup = [&](LeFixup fixup) {
    return with([&](LeFile& f) { f.objects[0].pages[0].fixups = {fixup}; });
  };
  // Several values sit just past a limit or would pass a careless check. Two pages of 0x08000001
  // bytes come to 0x10000002, barely over 256 MiB; object 0x102 has the low byte 2, a valid number
  // if only eight bits were read; and the cut source list promises three sources but holds one.
  // The type that writes nothing shows that a target is checked even when it isn't used.
  std::vector<Broken> cases = {
      {"LX signature", with([](LeFile& f) { f.signature[1] = 'X'; })},
      {"no objects", with([](LeFile& f) { f.object_count = 0; })},
      {"object table past the file", patched(le_field::object_table, 0xFFFFFFF0u)},
      {"object count past the file", patched(le_field::object_count, 0xFFFFFFFFu)},
      {"page map past the file", patched(le_field::page_map, 0xFFFFFF00u)},
      {"fixup page table past the file", patched(le_field::fixup_page_table, 0xFFFFFF00u)},
      {"fixup records past the file", patched(le_field::fixup_records, 0xFFFFFF00u)},
      {"data pages past the file", patched(le_field::data_pages, 0xFFFFFF00u)},
      {"page number past the file", with([](LeFile& f) { f.objects[1].pages[0].number = 5; })},
      {"page table index past the page map", with([](LeFile& f) { f.objects[1].page_table_index = 0x7FFFFFFF; })},
      {"page table index 0", with([](LeFile& f) { f.objects[1].page_table_index = 0; })},
      {"page count past the file", with([](LeFile& f) { f.objects[1].page_count = 0xFFD0; })},
      {"virtual size past 256 MiB", with([](LeFile& f) { f.objects[1].virtual_size = 0x10000000; })},
      {"page size x pages past 256 MiB", patched(le_field::page_size, 0x08000001u)},
      {"page size 2^32 - 1", patched(le_field::page_size, 0xFFFFFFFFu)},
      {"objects 4 GiB apart", with([](LeFile& f) {
         // Placed from 0x1000000, the second object would start at 0x100FF0000. In 32 bits that
         // wraps to 0xFF0000, which looks like a harmless address.
         f.objects[0].relocation_base = 0;
         f.objects[1].relocation_base = 0xFFFF0000u;
       })},
      {"entry object 0", with([](LeFile& f) { f.eip_object = 0; })},
      {"entry object past the table", with([](LeFile& f) { f.eip_object = 3; })},
      {"stack object 0", with([](LeFile& f) { f.esp_object = 0; })},
      {"stack object past the table", with([](LeFile& f) { f.esp_object = 3; })},
      {"fixup to an imported ordinal", with_fixup({.target = LeTarget::imported_ordinal})},
      {"fixup to an imported name", with_fixup({.target = LeTarget::imported_name})},
      {"fixup to an entry point", with_fixup({.target = LeTarget::entry})},
      {"fixup to object 0", with_fixup({.object = 0})},
      {"fixup to object 3 of 2", with_fixup({.object = 3})},
      {"fixup to 16-bit object 0x102", with_fixup({.object = 0x102, .object16 = true})},
      {"ignored type to object 3 of 2", with_fixup({.source_type = 0, .object = 3})},
      {"record cut by its page's end", with_fixup({.raw = {0x07, 0x00, 0x10}})},
      {"source list cut by its page's end", with_fixup({.raw = {0x27, 0x00, 3, 0x02, 0x00, 0x00, 0x10, 0x00}})},
      {"fixup page table going back",
       with([](LeFile& f) {
         // Moves the only record to page 2, so page 1's slice is empty and page 2's is the seven
         // bytes from 0 to 7. The patch below can then turn page 1's slice around while page 2's
         // stays valid.
         f.objects[0].pages[1].fixups = {{.source_type = 7, .sources = {0x10}}};
         f.objects[0].pages[0].fixups.clear();
       })},
  };
  // The fixup page table going back: page 1's slice ends before it starts.
  {
    // This reference into the vector holds only until the next push_back, so the patching is
    // finished inside this block.
    std::vector<u8>& bytes = cases.back().bytes;
    // The header gives this table's position relative to the LE header, hence the added 0x40.
    const u32 table = 0x40 + testing::get_u32(bytes, 0x40 + le_field::fixup_page_table);
    testing::put_u32(bytes, table + 4, 0);
    testing::put_u32(bytes, table, 7);
  }
  // Two objects on the same pages: more copied than the image holds.
  cases.push_back({"objects sharing their pages", with([](LeFile& f) {
                     // Both objects use the same page map entry and the same base, so the image
                     // holds 0x1000 bytes while the two copies come to 0x2000.
                     f.objects = {{.virtual_size = 0x1000, .pages = {{.number = 1}}},
                                  {.virtual_size = 0x1000, .page_table_index = 1, .page_count = 1}};
                   })});
  // Objects sharing a page whose fixups fill most of the file: walked again
  // and again, they would run longer than the file.
  {
    LeFile f;
    std::vector<LeFixup> many(100, LeFixup{.source_type = 7, .sources = {0x10}});
    // Page number 0 copies no data, so the copy total can't be what refuses this file. The 100
    // records take seven bytes each; three objects walking them make 2100 bytes, more than the 700
    // bytes of records plus the headers and tables.
    f.objects = {{.virtual_size = 0x1000, .pages = {{.number = 0, .fixups = many}}},
                 {.virtual_size = 0x1000, .page_table_index = 1, .page_count = 1},
                 {.virtual_size = 0x1000, .page_table_index = 1, .page_count = 1}};
    cases.push_back({"objects sharing their fixups", written(f)});
  }
  std::vector<u8> no_mz = written(base());
  no_mz[0] = 'Z';
  cases.push_back({"no MZ", no_mz});
  std::vector<u8> short_header = written(base());
  // Bytes 60 to 63 hold the offset of the LE header; this value leaves only 131 bytes between that
  // offset and the end of the file.
  testing::put_u32(short_header, 60, static_cast<u32>(short_header.size() - 131));
  cases.push_back({"LE header cut by the file's end", short_header});
  std::vector<u8> far_header = written(base());
  // The largest possible offset: adding a header length to it in 32 bits would wrap to a small
  // number and seem to lie inside the file.
  testing::put_u32(far_header, 60, 0xFFFFFFFFu);
  cases.push_back({"e_lfanew 2^32 - 1", far_header});
  // One byte short of the 64 that the DOS header takes, so the offset field at 60 is itself
  // incomplete.
  cases.push_back({"63 bytes", std::vector<u8>(far_header.begin(), far_header.begin() + 63)});
  cases.push_back({"empty", {}});
  return cases;
}

TEST(LeLoader, RefusesMalformedFiles) {
  // The undamaged file loads, so each refusal below is the damage's doing.
  LeFile sound = two_objects();
  sound.objects[0].pages[0].fixups = {{.source_type = 7, .sources = {0x10}, .object = 2}};
  ASSERT_TRUE(parse(write_le_file(sound)));
  for (const Broken& b : broken_files()) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(parse(b.bytes));
  }
}

// Cuts the file at every length from zero up. Everything before the data pages is needed to load,
// so those cuts must be refused; between there and the full length the parser only has to return,
// since a cut page can be acceptable.
TEST(LeLoader, EveryTruncationBeforeTheDataPagesIsRefused) {
  LeFile f = two_objects();
  // Small pages keep the file short, as it is parsed once for each length.
  f.page_size = 0x40;
  f.data_pages = {filled(0x40, 0x11), filled(0x40, 0x22), filled(0x20, 0x33)};
  // The two fixups use a source list, an additive value and a 16-bit object number, so the cuts
  // also fall inside the optional parts of a record.
  f.objects[0].pages[1].fixups = {
      {.source_type = 7, .sources = {0x10, -4}, .source_list = true, .object = 2, .offset = 0x10, .additive = 1}};
  f.objects[1].pages[0].fixups = {{.source_type = 8, .sources = {0x4}, .object = 1, .object16 = true}};
  const std::vector<u8> bytes = write_le_file(f);
  // Unlike the fixup page table, the data pages are located from the start of the file, so this
  // value is compared with the length directly.
  const u32 data_pages = testing::get_u32(bytes, 0x40 + le_field::data_pages);
  for (std::size_t n = 0; n <= bytes.size(); ++n) {
    const std::optional<LoadedImage> image = parse_le_image(std::span(bytes.data(), n));
    if (n < data_pages) {
      EXPECT_FALSE(image) << n << " bytes";
    }
    // The uncut file must load; otherwise the refusals above could come from a file that was never
    // valid.
    if (n == bytes.size()) {
      EXPECT_TRUE(image);
    }
  }
}

}  // namespace
}  // namespace recomp
