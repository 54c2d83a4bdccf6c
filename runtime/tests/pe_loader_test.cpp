/*
 * Feeds PE images built in memory by write_pe_image to parse_pe_image and compares the LoadedImage
 * that comes back with expected values. Most tests describe an image in a PeImageSpec, or take a
 * sample one, and some then overwrite header or table fields in the written bytes at offsets taken
 * from the PeLayout the writer fills in. The row helpers flatten sections, imports and exports
 * into tuples, so one comparison covers content and order together. Two kinds of outcome are kept
 * apart: damage to the headers must give no image, while damage to a directory or its tables must
 * still give an image, with shorter lists or missing names.
 */
#include "pe/pe_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "pe_writer.h"

namespace recomp {
namespace {

using testing::PeImageSpec;
using testing::PeLayout;
using testing::put16;
using testing::put32;

using SectionRow = std::tuple<u32, u32, bool>;
using ImportRow = std::tuple<std::string, std::optional<std::string>, u32, u32>;
using ExportRow = std::tuple<std::optional<std::string>, u32, u32>;

// Rows keep the order of image.sections, which the tests expect to be that of the section headers
// and not of the addresses. Start and end are absolute addresses, with the image base already
// added.
std::vector<SectionRow> sections_of(const LoadedImage& image) {
  std::vector<SectionRow> rows;
  for (const ImageSection& s : image.sections) rows.emplace_back(s.start, s.end, s.executable);
  return rows;
}
// An import by ordinal has no function name and carries its ordinal; an import by name has ordinal
// 0 in its row. The slot is the absolute address of the import's entry in the address table.
std::vector<ImportRow> imports_of(const LoadedImage& image) {
  std::vector<ImportRow> rows;
  for (const ImageImport& i : image.imports) rows.emplace_back(i.dll, i.function, i.slot, i.ordinal);
  return rows;
}
// A row without a name stands for a function exported by ordinal alone, or one whose name could
// not be read.
std::vector<ExportRow> exports_of(const LoadedImage& image) {
  std::vector<ExportRow> rows;
  for (const ImageExport& e : image.exports) rows.emplace_back(e.name, e.address, e.ordinal);
  return rows;
}

// Reads a little-endian word without a bounds check, so four bytes must exist from `at` on. The
// top byte is cast before the shift because a u8 is promoted to a signed int, where a value of
// 0x80 or more shifted by 24 would not fit.
u32 get32(std::span<const u8> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<u32>(bytes[at + 3]) << 24;
}

// Lets the tests pass a vector, even a temporary one; the image is examined after that vector is
// gone, so it must not refer to the file's bytes.
std::optional<LoadedImage> parse(const std::vector<u8>& bytes) { return parse_pe_image(bytes); }

// Compares a whole sample executable field by field: headers, section bytes, section ranges,
// imports and relocations.
TEST(PeLoader, ReadsAnExecutable) {
  PeLayout layout;
  const std::vector<u8> file = write_pe_image(testing::sample_pe_executable(), &layout);
  // The addresses below are written out as numbers, so the layout is pinned first. Nothing starts
  // at 0x4000 because the section at 0x3000 is 0x1800 bytes long and reaches 0x4800, which makes
  // 0x5000 the next free page.
  ASSERT_EQ(layout.section_rvas, (std::vector<u32>{0x1000, 0x2000, 0x3000, 0x5000, 0x6000, 0x7000}));
  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);

  EXPECT_EQ(image->base, 0x400000u);
  EXPECT_EQ(image->entry, 0x401010u);
  EXPECT_FALSE(image->is_dll);
  EXPECT_EQ(image->initial_esp, 0u);
  EXPECT_TRUE(image->selectors16.empty());
  // Data is indexed by RVA, so its length is SizeOfImage and not the size of the file: the last
  // section starts at 0x7000 and its page ends at 0x8000.
  ASSERT_EQ(image->data.size(), 0x8000u);

  // The headers are part of the image; every section sits at its RVA.
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + layout.size_of_headers, image->data.begin()));
  EXPECT_EQ(image->data[0], 'M');
  // The word at RVA 0x1004 is an absolute address, base 0x400000 plus 0x2000. Its place is also
  // the first entry in the relocation list checked at the end.
  EXPECT_EQ(get32(image->data, 0x1004), 0x402000u);
  EXPECT_EQ(image->data[0x103F], 0xC3);
  EXPECT_EQ(image->data[0x1040], 0);  // the file alignment's padding
  EXPECT_EQ(std::string(image->data.begin() + 0x2000, image->data.begin() + 0x2004), "Kolv");
  EXPECT_EQ(image->data[0x3000], 0xAA);
  EXPECT_EQ(get32(image->data, 0x3008), 0x401010u);
  // Covers the rest of the section at 0x3000 beyond its raw bytes, the hole between sections and
  // the section at 0x5000: whatever the file does not supply reads as zero.
  EXPECT_TRUE(std::all_of(image->data.begin() + 0x3200, image->data.begin() + 0x6000, [](u8 b) { return b == 0; }));

  EXPECT_EQ(sections_of(*image), (std::vector<SectionRow>{{0x401000, 0x401200, true},
                                                          {0x402000, 0x402200, false},
                                                          {0x403000, 0x404800, false},
                                                          {0x405000, 0x405400, false},
                                                          {0x406000, 0x406200, false},
                                                          {0x407000, 0x407200, false}}));

  // Slots are four bytes apart in each library's address table, so a library's second import sits
  // at the table's address plus 4.
  const u32 kernel32 = 0x400000 + layout.import_address_tables[0];
  const u32 wsock32 = 0x400000 + layout.import_address_tables[1];
  EXPECT_EQ(imports_of(*image), (std::vector<ImportRow>{{"kernel32.dll", "ExitProcess", kernel32, 0},
                                                        {"kernel32.dll", "GetModuleHandleA", kernel32 + 4, 0},
                                                        {"wsock32.dll", std::nullopt, wsock32, 0x73},
                                                        {"wsock32.dll", "htons", wsock32 + 4, 0}}));
  EXPECT_TRUE(image->exports.empty());
  // Only the HIGHLOW entries, in block order.
  EXPECT_EQ(image->relocations, (std::vector<u32>{0x401004, 0x401010, 0x403008}));
}

// The export table starts at ordinal 5 and has five entries. Entries 0, 3 and 4 give ordinals 5, 8
// and 9; the two left out still use up 6 and 7, so an ordinal comes from the table index and not
// from the count of exports kept.
TEST(PeLoader, ReadsALibraryAndItsExports) {
  const std::optional<LoadedImage> image = parse(write_pe_image(testing::sample_pe_library()));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->is_dll);
  EXPECT_EQ(image->entry, 0x10001000u);
  // The gap and the forwarder are left out; ordinals count from the base.
  EXPECT_EQ(exports_of(*image), (std::vector<ExportRow>{{"Alpha", 0x10001000, 5},
                                                        {std::nullopt, 0x10001020, 8},
                                                        {"Gamma", 0x10001030, 9}}));
  EXPECT_TRUE(image->imports.empty());
  EXPECT_EQ(image->relocations, (std::vector<u32>{0x10001030}));
}

// When two name entries lead to the same function, the earlier one must win, and the function that
// lost its entry must stay in the list without a name.
TEST(PeLoader, TheFirstNameOrdinalEntryNamesAFunction) {
  PeLayout layout;
  std::vector<u8> file = write_pe_image(testing::sample_pe_library(), &layout);
  // The names are sorted (Alpha, Beta, Gamma); point Gamma's ordinal entry
  // at Alpha's function too.
  const u32 edata = layout.section_file_offsets[1];
  // The word at offset 36 of the export directory is the RVA of the name-ordinal table.
  // Subtracting the directory's RVA and adding the section's file offset turns it into a file
  // position, which works because the directory stands at the start of its section.
  const u32 ordinals = get32(file, edata + 36) - layout.export_directory_rva + edata;
  // Entries are two bytes wide, so offset 4 is the third, Gamma's. The value is an index into the
  // function table and not an ordinal: 0 means Alpha's function, whose ordinal is 5.
  put16(file, ordinals + 4, 0);
  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(exports_of(*image), (std::vector<ExportRow>{{"Alpha", 0x10001000, 5},
                                                        {std::nullopt, 0x10001020, 8},
                                                        {std::nullopt, 0x10001030, 9}}));
}

// Without a lookup table the descriptor's first field is 0 and the names must come from the
// address table, which holds the same entries in the file. The slots reported are the same either
// way.
TEST(PeLoader, ImportsWithoutALookupTableAreReadFromTheAddressTable) {
  PeImageSpec spec = testing::sample_pe_executable();
  spec.imports[0].lookup_table = false;
  // An entry RVA of zero means there is no entry point, so it must stay 0 and not become the image
  // base, 0x400000.
  spec.entry_rva = 0;
  PeLayout layout;
  const std::optional<LoadedImage> image = parse(write_pe_image(spec, &layout));
  ASSERT_TRUE(image);
  ASSERT_EQ(layout.import_lookup_tables[0], 0u);
  EXPECT_EQ(image->entry, 0u);
  const u32 kernel32 = 0x400000 + layout.import_address_tables[0];
  ASSERT_EQ(image->imports.size(), 4u);
  EXPECT_EQ(imports_of(*image)[0], (ImportRow{"kernel32.dll", "ExitProcess", kernel32, 0}));
  EXPECT_EQ(imports_of(*image)[1], (ImportRow{"kernel32.dll", "GetModuleHandleA", kernel32 + 4, 0}));
}

// Gives each section a different fill byte, so that a look at the image shows which section's
// bytes landed where and where copying stopped.
TEST(PeLoader, SectionsCopyWhatTheFileAndTheImageHold) {
  PeImageSpec spec;
  spec.size_of_image = 0x6000;
  std::vector<u8> text(0x200, 0x11), tail(0x200, 0x22), clipped(0x400, 0x33), stray(0x10, 0x44);
  spec.sections.push_back({.name = ".text", .raw = text});
  // Uninitialised data that claims raw bytes but points nowhere.
  spec.sections.push_back({.name = ".bss",
                           .virtual_address = 0x2000,
                           .virtual_size = 0x300,
                           .characteristics = testing::section_uninitialised,
                           .size_of_raw_data = 0x200,
                           .pointer_to_raw_data = 0});
  // Raw data longer than the image has room for after its address.
  spec.sections.push_back({.name = ".clip", .virtual_address = 0x5E00, .raw = clipped});
  // An address past the end of the image: nothing is copied.
  spec.sections.push_back({.name = ".stray", .virtual_address = 0x9000, .raw = stray});
  // Raw data that runs past the end of the file: copied up to the end.
  spec.sections.push_back({.name = ".tail", .virtual_address = 0x3000, .raw = tail, .size_of_raw_data = 0x1000});
  PeLayout layout;
  const std::vector<u8> file = write_pe_image(spec, &layout);
  // Confirms that .tail's 0x200 bytes are the last in the file, so the 0x1000 its header claims
  // really do run past the end.
  ASSERT_EQ(file.size(), layout.section_file_offsets[4] + 0x200);

  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);
  // Checks the half-open range [from, to) of RVAs, so neighbouring ranges can share a bound.
  const auto all = [&](u32 from, u32 to, u8 value) {
    return std::all_of(image->data.begin() + from, image->data.begin() + to, [&](u8 b) { return b == value; });
  };
  EXPECT_TRUE(all(0x1000, 0x1200, 0x11));
  // This range includes .bss at 0x2000. Were its raw pointer of 0 taken as a file offset, the
  // file's headers would show up there.
  EXPECT_TRUE(all(0x1200, 0x3000, 0x00));
  EXPECT_TRUE(all(0x3000, 0x3200, 0x22));
  EXPECT_TRUE(all(0x3200, 0x5E00, 0x00));
  // Only 0x200 of .clip's 0x400 bytes fit between 0x5E00 and the image's end at 0x6000.
  EXPECT_TRUE(all(0x5E00, 0x6000, 0x33));
  // Sections end at the image's end, executable by their own flag.
  EXPECT_EQ(sections_of(*image), (std::vector<SectionRow>{{0x401000, 0x401200, true},
                                                          {0x402000, 0x402300, false},
                                                          {0x405E00, 0x406000, true},
                                                          {0x406000, 0x406000, true},
                                                          {0x403000, 0x404000, true}}));
}

// The sum of the bytes copied is limited by SizeOfImage, even where sections cover one another.
// Four sections of 0x1000 bytes come to exactly 0x4000 and pass; the fifth makes 0x5000 and the
// file is refused. The limit keeps a long table of overlapping sections from causing unbounded
// copying.
TEST(PeLoader, OverlappingSectionsMayNotCopyMoreThanTheImageHolds) {
  PeImageSpec spec;
  spec.size_of_image = 0x4000;
  for (int i = 0; i < 4; ++i) spec.sections.push_back({.virtual_address = 0x1000, .raw = std::vector<u8>(0x1000, 1)});
  EXPECT_TRUE(parse(write_pe_image(spec)));
  spec.sections.push_back({.virtual_address = 0x1000, .raw = std::vector<u8>(0x1000, 1)});
  EXPECT_FALSE(parse(write_pe_image(spec)));
}

// Each 16-bit entry has its type in the top four bits and an offset into the page in the low
// twelve. 0x300C on page 0x1000 is type 3 at offset 0x00C, which gives 0x400000 + 0x1000 + 0x00C =
// 0x40100C.
TEST(PeLoader, RelocationsKeepOnlyHighLowEntriesOfWholeBlocks) {
  struct Case {
    const char* what;
    std::vector<testing::PeRelocationBlock> blocks;
    // When set, overwrites the directory's size after the image is written; when empty, the
    // writer's own size stands.
    std::optional<u32> directory_size;
    std::vector<u32> expected;
  };
  // A block is an 8-byte header and 2-byte entries. Size 13 leaves 5 bytes, rounded up to three
  // entries; size 12 leaves 4, which is two. A size below 8 cannot even cover the header, and
  // following it could leave the walk stuck, so later blocks are dropped too. In the 10 + 7 case
  // the first block takes 10 bytes and the 7 left are too few for another header. The last case
  // adds up to 0x400000 + 0x7FFFF000 + 0xFFF = 0x803FFFFF, with no check against the image's size.
  const Case cases[] = {
      {"every type but 3 is ignored",
       {{.page_rva = 0x1000, .entries = {0x0000, 0x1004, 0x2008, 0x300C, 0x4010, 0x5014, 0x9018, 0xA01C, 0xF020}}},
       {},
       {0x40100C}},
      {"an odd block size rounds the entry count up",
       {{.page_rva = 0x1000, .entries = {0x3001, 0x3002, 0x3003}, .block_size = 13}},
       {},
       {0x401001, 0x401002, 0x401003}},
      {"an even block size counts whole entries",
       {{.page_rva = 0x1000, .entries = {0x3001, 0x3002, 0x3003}, .block_size = 12}},
       {},
       {0x401001, 0x401002}},
      {"a block size below 8 ends the walk",
       {{.page_rva = 0x1000, .entries = {0x3001}},
        {.page_rva = 0x2000, .entries = {0x3002}, .block_size = 4},
        {.page_rva = 0x3000, .entries = {0x3003}}},
       {},
       {0x401001}},
      {"a header cut by the directory's size ends the walk",
       {{.page_rva = 0x1000, .entries = {0x3001}}, {.page_rva = 0x2000, .entries = {0x3002}}},
       10 + 7,
       {0x401001}},
      {"a page past the image still gives addresses",
       {{.page_rva = 0x7FFFF000, .entries = {0x3FFF}}},
       {},
       {0x803FFFFF}},
  };
  for (const Case& c : cases) {
    PeImageSpec spec;
    spec.sections.push_back({.raw = {0xC3}});
    spec.relocations = c.blocks;
    PeLayout layout;
    std::vector<u8> file = write_pe_image(spec, &layout);
    // The data directories start 120 bytes after e_lfanew, 8 bytes each. Base relocation has index
    // 5, so its RVA is at 160 and its size at 164.
    if (c.directory_size) put32(file, layout.e_lfanew + 164, *c.directory_size);
    const std::optional<LoadedImage> image = parse(file);
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(image->relocations, c.expected) << c.what;
  }
}

// Library names are folded to lower case, while function names keep their case because exports are
// looked up by exact spelling.
TEST(PeLoader, NamesAreLowercasedLibrariesAndUtf8TextOfBoundedLength) {
  PeImageSpec spec;
  spec.sections.push_back({.raw = {0xC3}});
  const std::string long_name(max_pe_name_length + 100, 'n');
  // The library's name holds a valid two-byte UTF-8 letter, which must pass unchanged. The lone
  // 0xE9 in the function's name is not valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD.
  spec.imports = {{.dll = "MiXeD\xC3\x89.DLL", .functions = {{.name = "Caf\xE9"}, {.name = long_name}}}};
  const std::optional<LoadedImage> image = parse(write_pe_image(spec));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->imports.size(), 2u);
  EXPECT_EQ(image->imports[0].dll, "mixed\xC3\x89.dll");  // only ASCII letters are folded
  EXPECT_EQ(image->imports[0].function, "Caf\xEF\xBF\xBD");
  EXPECT_EQ(image->imports[1].function, std::string(max_pe_name_length, 'n'));
}

// A string that meets the image's end before its zero byte is cut there, and one that starts
// outside is empty. Neither drops the import, whose slot is still reported.
TEST(PeLoader, StringsEndAtTheEndOfTheImage) {
  PeImageSpec spec;
  spec.sections.push_back({.raw = {0xC3}});
  spec.imports = {{.dll = "KERNEL32.dll", .functions = {{.name = "ExitProcess"}}}};
  PeLayout layout;
  std::vector<u8> file = write_pe_image(spec, &layout);
  // Cut the image two bytes into the function's name: the library's name,
  // written after it, now lies outside.
  const u32 idata = layout.section_file_offsets[1];
  // The first lookup entry holds the RVA of a two-byte hint followed by the function's name.
  const u32 hint_rva = get32(file, idata + layout.import_lookup_tables[0] - layout.import_directory_rva);
  // Offset 80 is SizeOfImage. The new size takes in the hint's 2 bytes and 4 characters of the
  // name, which is why "Exit" is what remains.
  put32(file, layout.e_lfanew + 80, hint_rva + 2 + 4);
  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(imports_of(*image),
            (std::vector<ImportRow>{{"", "Exit", 0x400000 + layout.import_address_tables[0], 0}}));
}

// The loader accepts a file on its signature and machine, so these fields may hold other values
// without effect. With NumberOfRvaAndSizes at 0 the import directory is still read, and all four
// imports appear.
TEST(PeLoader, HeaderFieldsBeyondTheSignatureAndMachineAreNotChecked) {
  PeLayout layout;
  std::vector<u8> file = write_pe_image(testing::sample_pe_executable(), &layout);
  file[0] = file[1] = 0;                        // no "MZ"
  put16(file, layout.e_lfanew + 24, 0x20B);     // the 64-bit optional header's magic
  put16(file, layout.e_lfanew + 24 + 68, 0x7);  // another subsystem
  put32(file, layout.e_lfanew + 24 + 92, 0);    // NumberOfRvaAndSizes
  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->imports.size(), 4u);
}

// With both sizes zero there is nothing to copy, yet the result is an image with empty data and
// not a refusal. The entry is still base plus RVA, although it lies outside the image.
TEST(PeLoader, AnImageOfNoBytesIsStillAnImage) {
  PeImageSpec spec;
  spec.size_of_headers = 0;
  spec.size_of_image = 0;
  spec.entry_rva = 0x1000;
  const std::optional<LoadedImage> image = parse(write_pe_image(spec));
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->data.empty());
  EXPECT_EQ(image->entry, 0x401000u);
}

// The undamaged file is parsed first, so each refusal below can be put down to the one field its
// case changes.
TEST(PeLoader, RefusesFilesThatAreNotAcceptablePeImages) {
  PeLayout layout;
  const std::vector<u8> good = write_pe_image(testing::sample_pe_executable(), &layout);
  ASSERT_TRUE(parse(good));
  const u32 pe = layout.e_lfanew;
  struct Case {
    const char* what;
    // Changes a fresh copy of the good file in place; it may also shorten it.
    std::function<void(std::vector<u8>&)> damage;
  };
  // The bounds are tried on both sides. The DOS header is 64 bytes with e_lfanew at offset 60, so
  // 63 bytes are too few. An e_lfanew of 0xFFFFFFF0 would wrap round if offsets were added in 32
  // bits. The image is 0x8000 bytes long, so a base of 0xFFFF8000 ends at exactly 4 GiB, which a
  // 32-bit end address cannot hold, and is refused.
  const Case cases[] = {
      {"empty", [](std::vector<u8>& b) { b.clear(); }},
      {"shorter than the DOS header", [](std::vector<u8>& b) { b.resize(63); }},
      {"e_lfanew past the end", [](std::vector<u8>& b) { put32(b, 60, static_cast<u32>(b.size())); }},
      {"e_lfanew at the top of the address range", [](std::vector<u8>& b) { put32(b, 60, 0xFFFFFFF0u); }},
      {"signature NE", [&](std::vector<u8>& b) { put32(b, pe, 0x0000454E); }},
      {"signature PE without its zero bytes", [&](std::vector<u8>& b) { put32(b, pe, 0x01004550); }},
      {"machine x64", [&](std::vector<u8>& b) { put16(b, pe + 4, 0x8664); }},
      {"machine unknown", [&](std::vector<u8>& b) { put16(b, pe + 4, 0); }},
      {"SizeOfImage above the limit", [&](std::vector<u8>& b) { put32(b, pe + 80, max_pe_image_size + 0x1000); }},
      {"SizeOfImage all ones", [&](std::vector<u8>& b) { put32(b, pe + 80, 0xFFFFFFFFu); }},
      {"ImageBase + SizeOfImage past 4 GiB", [&](std::vector<u8>& b) { put32(b, pe + 52, 0xFFFFF000u); }},
      {"ImageBase + SizeOfImage at exactly 4 GiB", [&](std::vector<u8>& b) { put32(b, pe + 52, 0xFFFF8000u); }},
      {"SizeOfHeaders past the image", [&](std::vector<u8>& b) { put32(b, pe + 84, 0x8001); }},
      {"SizeOfHeaders past the file", [&](std::vector<u8>& b) { put32(b, pe + 84, static_cast<u32>(b.size()) + 1); }},
      {"more sections than the file holds", [&](std::vector<u8>& b) { put16(b, pe + 6, 0xFFFF); }},
      {"section table moved past the file", [&](std::vector<u8>& b) { put16(b, pe + 20, 0xFFFF); }},
  };
  for (const Case& c : cases) {
    std::vector<u8> file = good;
    c.damage(file);
    EXPECT_FALSE(parse(file)) << c.what;
  }
  // The highest image that still fits below 4 GiB is fine.
  std::vector<u8> high = good;
  // 0xFFFF7000 + 0x8000 = 0xFFFFF000, one page below the limit.
  put32(high, pe + 52, 0xFFFF7000u);
  EXPECT_TRUE(parse(high));
}

// The directories up to base relocation are read at fixed places whatever the optional header's
// size says, so the file must hold them even when that header claims to stop at 96 bytes, just
// before the first one.
TEST(PeLoader, TheFileMustHoldTheDirectoryEntriesUpToBaseRelocation) {
  // No sections and a short optional header: only the data-directory entries
  // decide.
  PeImageSpec spec;
  spec.size_of_optional_header = 96;
  spec.size_of_headers = 0x100;
  spec.size_of_image = 0x1000;
  std::vector<u8> file = write_pe_image(spec);
  // 24 bytes of signature and file header, 96 of optional header and six directory entries of 8
  // bytes make 168. The last byte of the sixth entry is the one that decides.
  const u32 end = spec.e_lfanew + 168;
  ASSERT_GE(file.size(), end);
  file.resize(end);
  EXPECT_TRUE(parse(file));
  file.resize(end - 1);
  EXPECT_FALSE(parse(file));
}

// Tries every length from nothing to the whole file. A file shorter than its headers is refused;
// from there on the image keeps its full size, and the tables can lose entries but not gain any.
TEST(PeLoader, EveryTruncationGivesNothingOrAnImageWithoutOverruns) {
  PeLayout layout;
  const std::vector<u8> file = write_pe_image(testing::sample_pe_executable(), &layout);
  const std::optional<LoadedImage> whole = parse(file);
  ASSERT_TRUE(whole);
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    // Calls the parser directly with a span, which shortens the file without copying it for each
    // length.
    const std::optional<LoadedImage> image = parse_pe_image(std::span(file.data(), cut));
    if (cut < layout.size_of_headers) {
      EXPECT_FALSE(image) << "cut at " << cut;
      continue;
    }
    ASSERT_TRUE(image) << "cut at " << cut;
    EXPECT_EQ(image->data.size(), whole->data.size());
    EXPECT_LE(image->imports.size(), whole->imports.size());
    EXPECT_LE(image->relocations.size(), whole->relocations.size());
  }
}

// An image whose last section, at RVA 0x2000, holds a hand-made import
// directory and ends the image; `text` is the section at RVA 0x1000.
PeImageSpec image_with_import_section(std::vector<u8> text, std::vector<u8> idata) {
  PeImageSpec spec;
  spec.sections.push_back({.virtual_size = 0x1000, .raw = std::move(text)});
  // Taken before idata is moved into the section, since the moved-from vector no longer has a
  // dependable size. SizeOfImage is built from it so that the image ends with the section's last
  // byte.
  const u32 size = static_cast<u32>(idata.size());
  spec.sections.push_back(
      {.name = ".idata", .virtual_address = 0x2000, .raw = std::move(idata), .characteristics = testing::section_data});
  spec.size_of_image = 0x2000 + size;
  spec.directories[testing::directory_import] = {0x2000, 20};
  return spec;
}

// Covers three walks that have no closing zero to stop them: over the descriptors, over a lookup
// table and over the address slots.
TEST(PeLoader, ImportWalksStopAtTheEndOfTheImage) {
  // At 0x1100 a lookup table of two ordinals, at 0x1200 the name "x", the
  // address tables at 0x1300.
  std::vector<u8> text(0x400, 0);
  // Bit 31 marks an import by ordinal and the low bits hold the number, so these two words are
  // ordinals 1 and 2. The zero bytes after them close the table.
  put32(text, 0x100, 0x80000001u);
  put32(text, 0x104, 0x80000002u);
  text[0x200] = 'x';

  // Descriptors up to the image's end with no closing zero descriptor; the
  // last one is cut by the end.
  std::vector<u8> descriptors(20 * 50 + 10, 0xFF);
  // In a descriptor, offset 0 is the lookup table, 12 the library's name and 16 the address table.
  // Each one gets its own 8 bytes of slots, so the last import has slot 0x401300 + 8 * 49 + 4. The
  // 10 bytes left over are half a descriptor and must add nothing to the 50 * 2 = 100 imports.
  for (u32 d = 0; d < 50; ++d) {
    put32(descriptors, 20 * d + 0, 0x1100);
    put32(descriptors, 20 * d + 12, 0x1200);
    put32(descriptors, 20 * d + 16, 0x1300 + 8 * d);
  }
  std::optional<LoadedImage> image = parse(write_pe_image(image_with_import_section(text, descriptors)));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->imports.size(), 100u);
  EXPECT_EQ(imports_of(*image).back(), (ImportRow{"x", std::nullopt, 0x401300 + 8 * 49 + 4, 2}));

  // A lookup table that runs to the end of the image without a closing zero.
  std::vector<u8> tail(0x40, 0);
  // The table takes the section's last 8 bytes, so its second entry ends exactly at the image's
  // end. The zero bytes after the first descriptor close the descriptor list, which leaves the
  // lookup walk as the only one under test.
  put32(tail, 0, 0x2000 + 0x40 - 8);
  put32(tail, 12, 0x1200);
  put32(tail, 16, 0x1300);
  put32(tail, 0x40 - 8, 0x80000007u);
  put32(tail, 0x40 - 4, 0x80000008u);
  image = parse(write_pe_image(image_with_import_section(text, tail)));
  ASSERT_TRUE(image);
  EXPECT_EQ(imports_of(*image), (std::vector<ImportRow>{{"x", std::nullopt, 0x401300, 7},
                                                        {"x", std::nullopt, 0x401304, 8}}));

  // Slots that would lie past the end of the image end the library's list.
  put32(tail, 16, 0x2000 + 0x40 - 4);
  // The address table now has room for one slot, at 0x40203C. The second would be at 0x402040, the
  // image's end, so ordinal 8 is left out although its lookup entry can be read.
  image = parse(write_pe_image(image_with_import_section(text, tail)));
  ASSERT_TRUE(image);
  EXPECT_EQ(imports_of(*image), (std::vector<ImportRow>{{"x", std::nullopt, 0x402000 + 0x40 - 4, 7}}));
}

TEST(PeLoader, ImportsAreBoundedWhenDescriptorsShareOneTable) {
  // Thousands of descriptors naming the same long lookup table would list
  // millions of imports; the list stops at the limit.
  constexpr u32 descriptors = 4000, entries = 40;
  // Holds the descriptors, one table with its closing zero and 16 bytes for the name. No zero
  // descriptor separates the descriptors from the table, so the walk has to stop at the limit
  // before it reaches that point.
  std::vector<u8> idata(20 * descriptors + 4 * (entries + 1) + 16, 0);
  const u32 table = 20 * descriptors;
  const u32 name = table + 4 * (entries + 1);
  for (u32 d = 0; d < descriptors; ++d) {
    put32(idata, 20 * d + 0, 0x2000 + table);
    put32(idata, 20 * d + 12, 0x2000 + name);
    put32(idata, 20 * d + 16, 0x2000 + table);
  }
  for (u32 i = 0; i < entries; ++i) put32(idata, table + 4 * i, 0x80000000u | i);
  std::copy_n("lib.dll", 7, idata.begin() + name);
  // 4000 * 40 = 160,000 possible imports. If the limit is ever raised to that or beyond, this
  // stops the test instead of letting it pass without reaching the limit.
  ASSERT_GT(descriptors * entries, max_pe_imports);
  const std::optional<LoadedImage> image = parse(write_pe_image(image_with_import_section({0xC3}, idata)));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->imports.size(), max_pe_imports);
  EXPECT_EQ(image->imports.back().dll, "lib.dll");
}

TEST(PeLoader, ALibrarysNameIsKeptOnceForAllItsImports) {
  // A long library name and many imports: one copy of the name, not one per
  // import.
  PeImageSpec spec;
  spec.sections.push_back({.raw = {0xC3}});
  // One character below the length limit, so the name is kept whole and can be compared with what
  // was written.
  const std::string long_name(max_pe_name_length - 1, 'q');
  testing::PeImportLibrary library{.dll = long_name};
  for (u16 i = 1; i <= 2000; ++i) library.functions.push_back({.ordinal = i});
  spec.imports = {library, {.dll = "OTHER.DLL", .functions = {{.name = "A"}, {.name = "B"}}}};
  const std::optional<LoadedImage> image = parse(write_pe_image(spec));
  ASSERT_TRUE(image);
  ASSERT_EQ(image->imports.size(), 2002u);
  for (std::size_t i = 0; i < 2000; ++i) {
    EXPECT_EQ(image->imports[i].dll, long_name);
    // Equal text would not show sharing; equal data pointers show that both imports use the same
    // stored characters.
    EXPECT_EQ(image->imports[i].dll.str().data(), image->imports[0].dll.str().data()) << i;
  }
  EXPECT_EQ(image->imports[2000].dll, "other.dll");
  EXPECT_EQ(image->imports[2001].dll.str().data(), image->imports[2000].dll.str().data());
}

// Damage to the function table or the directory leaves no exports, while damage to the name tables
// only costs the names. The image itself is accepted in each case.
TEST(PeLoader, ExportTablesOutsideTheImageGiveFewerExports) {
  PeLayout layout;
  const std::vector<u8> good = write_pe_image(testing::sample_pe_library(), &layout);
  const u32 pe = layout.e_lfanew;
  const u32 edata = layout.section_file_offsets[1];
  struct Case {
    const char* what;
    std::function<void(std::vector<u8>&)> damage;
    std::vector<ExportRow> expected;
  };
  const std::vector<ExportRow> named = {
      {"Alpha", 0x10001000, 5}, {std::nullopt, 0x10001020, 8}, {"Gamma", 0x10001030, 9}};
  const std::vector<ExportRow> unnamed = {
      {std::nullopt, 0x10001000, 5}, {std::nullopt, 0x10001020, 8}, {std::nullopt, 0x10001030, 9}};
  // The export directory's RVA is at 120 past e_lfanew and its size at 124. Inside the directory,
  // 20 is the function count, 24 the name count, 28 the function table, 32 the name table and 36
  // the name-ordinal table. The image ends at 0x4000, so a function table at 0x3FFE has 2 bytes
  // left, less than one 4-byte entry.
  const Case cases[] = {
      {"directory past the image", [&](std::vector<u8>& b) { put32(b, pe + 120, 0x7FFFFFF0); }, {}},
      {"directory at the image's last byte", [&](std::vector<u8>& b) { put32(b, pe + 120, 0x3FFF); }, {}},
      {"directory size zero", [&](std::vector<u8>& b) { put32(b, pe + 124, 0); }, {}},
      {"function count zero", [&](std::vector<u8>& b) { put32(b, edata + 20, 0); }, {}},
      {"function table past the image", [&](std::vector<u8>& b) { put32(b, edata + 28, 0xFFFFFFF0u); }, {}},
      {"function table at the image's end", [&](std::vector<u8>& b) { put32(b, edata + 28, 0x3FFE); }, {}},
      {"name table past the image", [&](std::vector<u8>& b) { put32(b, edata + 32, 0x7FFFFFF0); }, unnamed},
      {"name-ordinal table past the image", [&](std::vector<u8>& b) { put32(b, edata + 36, 0x7FFFFFF0); }, unnamed},
      {"name count all ones", [&](std::vector<u8>& b) { put32(b, edata + 24, 0xFFFFFFFFu); }, named},
  };
  for (const Case& c : cases) {
    std::vector<u8> file = good;
    c.damage(file);
    const std::optional<LoadedImage> image = parse(file);
    ASSERT_TRUE(image) << c.what;
    EXPECT_EQ(exports_of(*image), c.expected) << c.what;
  }

  // A huge function count walks the function table only as far as the image
  // goes: the words after it read as further functions.
  std::vector<u8> file = good;
  put32(file, edata + 20, 0xFFFFFFFFu);
  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);
  // The directory at 0x2000 is 40 bytes long, so a function table behind it starts at 0x2028 or
  // later. From there to 0x4000 there is room for 0x1FD8 / 4 = 2038 entries at most.
  EXPECT_LE(image->exports.size(), (0x4000u - 0x2028u) / 4);
  std::vector<ExportRow> rows = exports_of(*image);
  ASSERT_GE(rows.size(), 3u);
  // What follows the real table depends on how the writer lays out the section, so only the three
  // genuine exports at the front are compared.
  rows.resize(3);
  EXPECT_EQ(rows, named);
}

TEST(PeLoader, ANamePointerOutsideTheImageGivesNoName) {
  PeLayout layout;
  std::vector<u8> file = write_pe_image(testing::sample_pe_library(), &layout);
  const u32 edata = layout.section_file_offsets[1];
  const u32 names = get32(file, edata + 32) - layout.export_directory_rva + edata;
  // Name pointers are four bytes wide, so offset 8 is the third. The function keeps its address
  // and ordinal, and the other names are not affected.
  put32(file, names + 8, 0x7FFFFFF0);  // Gamma's name
  const std::optional<LoadedImage> image = parse(file);
  ASSERT_TRUE(image);
  EXPECT_EQ(exports_of(*image), (std::vector<ExportRow>{{"Alpha", 0x10001000, 5},
                                                        {std::nullopt, 0x10001020, 8},
                                                        {std::nullopt, 0x10001030, 9}}));
}

// The fuzz target's seed files: small real images of every shape the loader
// reads. With KOLV_WRITE_PE_CORPUS set to a folder they are written there.
TEST(PeLoader, FuzzSeedsParse) {
  // Each seed takes a different path: lookup tables, exports, imports read from the address table,
  // relocation blocks of odd and too small sizes, and an image with one section of a single byte.
  std::vector<std::pair<std::string, std::vector<u8>>> seeds;
  seeds.emplace_back("executable", write_pe_image(testing::sample_pe_executable()));
  seeds.emplace_back("library", write_pe_image(testing::sample_pe_library()));
  PeImageSpec no_lookup = testing::sample_pe_executable();
  no_lookup.imports[1].lookup_table = false;
  no_lookup.file_alignment = 0x40;
  seeds.emplace_back("address-table-imports", write_pe_image(no_lookup));
  PeImageSpec odd = testing::sample_pe_library();
  odd.relocations = {{.page_rva = 0x1000, .entries = {0x3001, 0xA002, 0x3003}, .block_size = 13},
                     {.page_rva = 0x2000, .entries = {0x3000}, .block_size = 4}};
  odd.sections.push_back({.name = ".rsrc", .raw = {1, 2, 3, 4}, .characteristics = testing::section_data});
  odd.directories[testing::directory_resource] = {0x2000, 4};
  seeds.emplace_back("odd-relocations", write_pe_image(odd));
  PeImageSpec bare;
  bare.file_alignment = 0x10;
  bare.sections.push_back({.raw = {0xC3}});
  seeds.emplace_back("bare", write_pe_image(bare));

  const char* folder = std::getenv("KOLV_WRITE_PE_CORPUS");
  for (const auto& [name, bytes] : seeds) {
    EXPECT_TRUE(parse(bytes)) << name;
    // Keeps the seeds small, since a fuzzer changes and runs them many times over.
    EXPECT_LE(bytes.size(), 8192u) << name;
    // Without the variable nothing is written. The folder must exist already, because ofstream
    // creates files but not folders.
    if (folder) std::ofstream(std::filesystem::path(folder) / ("seed-" + name), std::ios::binary)
                    .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace
}  // namespace recomp
