/*
 * Checks list_disc_files, which walks the directory records of an ISO 9660 image and returns its
 * files with path, first sector and size. The fixture's list() writes an image from a spec, lets a
 * test damage its bytes, opens it and returns the listing. The tests cover how names are cleaned
 * up or refused, how deep and how far the walk goes, and what it does with records that loop,
 * point past the end or contradict themselves. A last test calls parse_directory_record directly
 * on 34 bytes.
 */
#include "disc_listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "disc_fixture.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> paths_of(const std::vector<DiscFileEntry>& entries) {
  std::vector<std::string> paths;
  for (const DiscFileEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

// Writes, opens and lists one image per call of list(). The layout and the opened image stay in
// the fixture, so a test can compare places and read files after the call.
class DiscListingTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;

  // The listing of an image written from `spec` (after `patch`, when given).
  std::vector<DiscFileEntry> list(const IsoImageSpec& spec, const std::function<void(std::vector<u8>&)>& patch = {}) {
    // Has to come before the patch: the patches look up the root's sector in `places` to find the
    // bytes to change.
    std::vector<u8> iso = write_iso_image(spec, &places);
    if (patch) patch(iso);
    write_test_file(folder / "disc.iso", iso);
    opening = open_disc_image(folder / "disc.iso");
    if (!opening.image) {
      // ASSERT macros return without a value and can't be used in a function that returns a list,
      // so the failure is recorded and an empty list given back.
      ADD_FAILURE() << opening.error;
      return {};
    }
    return list_disc_files(*opening.image);
  }

  // Describes the image of the latest list() call; keys are stored paths, with "" for the root.
  IsoLayout places;
  DiscImageOpening opening;
};

TEST_F(DiscListingTest, SampleDiscDepthFirstWithPlacesAndSizes) {
  const std::vector<DiscFileEntry> files = list(sample_disc());
  ASSERT_EQ(files.size(), 4u);
  const char* expected[] = {"README.TXT", "DATA/MAP.DAT", "DATA/SUB/EMPTY", "SETUP.EXE"};
  // The same files under the names in their records. "EMPTY.;1" shows both changes: the version
  // and then the trailing dot go.
  const char* stored[] = {"README.TXT;1", "DATA/MAP.DAT;1", "DATA/SUB/EMPTY.;1", "SETUP.EXE;1"};
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].path, expected[i]);
    EXPECT_EQ(files[i].extent, places.at(stored[i]).first) << expected[i];
    EXPECT_EQ(files[i].size, places.at(stored[i]).second) << expected[i];
  }
}

TEST_F(DiscListingTest, NamesLoseVersionAndTrailingDotsAndComeOutAsUtf8) {
  IsoImageSpec spec;
  // The version is cut from the first semicolon, so "A.B.C;1;2" leaves "A.B.C", and the dots go
  // after it, so "DOTS...;12" leaves "DOTS". Bytes above 0x7F are taken as Latin-1: 0xC4 comes out
  // as the two UTF-8 bytes C3 84.
  spec.root = {iso_file("NAME.;1", "a"),        iso_file("FILE.TXT;1", "b"),    iso_file("PLAIN", "c"),
               iso_file("DOTS...;12", "d"),     iso_file("\xC4RGER.TXT;1", "e"), iso_file("A.B.C;1;2", "f"),
               iso_file("SP ACE.TXT;1", "g"),   iso_file("\xFF", "h")};
  EXPECT_EQ(paths_of(list(spec)), (std::vector<std::string>{"NAME", "FILE.TXT", "PLAIN", "DOTS", "\xC3\x84RGER.TXT",
                                                             "A.B.C", "SP ACE.TXT", "\xC3\xBF"}));
}

TEST_F(DiscListingTest, UnusableNamesAreSkipped) {
  IsoImageSpec spec;
  // Refused are names with a separator, a colon or a control character, and names with nothing
  // left once version and dots are gone, such as "..;1". The directory ".." is dropped with its
  // contents. GOOD.TXT and LAST.TXT around them show that a refused record doesn't end the walk.
  spec.root = {iso_file("GOOD.TXT;1", "ok"),
               iso_file("A/B;1", "x"),
               iso_file("A\\B;1", "x"),
               iso_file("C:AUTORUN;1", "x"),
               iso_file(std::string("NU\0L;1", 6), "x"),
               iso_file("BELL\x07;1", "x"),
               iso_file("TAB\t;1", "x"),
               iso_file("DEL\x7F;1", "x"),
               iso_file("..;1", "x"),
               iso_file(";1", "x"),
               iso_file("...", "x"),
               iso_directory("..", {iso_file("ESCAPE.TXT;1", "x")}),
               iso_file("LAST.TXT;1", "ok")};
  EXPECT_EQ(paths_of(list(spec)), (std::vector<std::string>{"GOOD.TXT", "LAST.TXT"}));
}

TEST_F(DiscListingTest, DirectoryOverSeveralSectorsIsReadToTheEnd) {
  IsoImageSpec spec;
  std::vector<IsoEntry> many;
  std::vector<std::string> expected;
  // Each record is 33 bytes plus a 14-byte identifier, padded to 48, so 150 of them take at least
  // 7200 bytes, more than three sectors. ISO 9660 records don't cross a sector boundary, so the
  // walk must get past the unused end of each sector.
  for (int i = 0; i < 150; ++i) {
    const std::string name = "FILE" + std::to_string(1000 + i) + ".DAT";
    many.push_back(iso_file(name + ";1", name));
    expected.push_back("BIG/" + name);
  }
  // AFTER.TXT follows the directory and shows that the walk returns to the parent when BIG is
  // done.
  spec.root = {iso_directory("BIG", many), iso_file("AFTER.TXT;1", "x")};
  expected.push_back("AFTER.TXT");
  const std::vector<DiscFileEntry> files = list(spec);
  EXPECT_GE(places.at("BIG").second, 3u * 2048);  // the records really do span sectors
  EXPECT_EQ(paths_of(files), expected);
}

TEST_F(DiscListingTest, DirectoriesAreListedDownToDepthSixteen) {
  // D1/D2/.../D18, each holding F.TXT.
  IsoEntry chain = iso_directory("D18", {iso_file("F.TXT;1", "x")});
  for (int depth = 17; depth >= 1; --depth)
    chain = iso_directory("D" + std::to_string(depth), {iso_file("F.TXT;1", "x"), chain});
  IsoImageSpec spec;
  spec.root = {chain};
  const std::vector<DiscFileEntry> files = list(spec);
  // One F.TXT for each depth from 1 to 16; D17 and D18 are left out without an error. Since F.TXT
  // comes before the subdirectory in each, the deepest one listed is last.
  ASSERT_EQ(files.size(), 16u);
  EXPECT_EQ(files.back().path, "D1/D2/D3/D4/D5/D6/D7/D8/D9/D10/D11/D12/D13/D14/D15/D16/F.TXT");
}

TEST_F(DiscListingTest, LoopsBackToAnAncestorAreCut) {
  IsoEntry to_root = iso_directory("ROOT", {});
  // same_as makes a record point to the directory stored at another path; "" is the root. The
  // three records lead from A/B to the root, to its parent and to itself, and following them would
  // list the same files again and again.
  to_root.same_as = "";
  IsoEntry to_parent = iso_directory("UP", {});
  to_parent.same_as = "A";
  IsoEntry to_self = iso_directory("SELF", {});
  to_self.same_as = "A/B";
  IsoImageSpec spec;
  spec.root = {iso_directory("A", {iso_file("IN_A.TXT;1", "a"),
                                   iso_directory("B", {to_root, to_parent, to_self, iso_file("IN_B.TXT;1", "b")})}),
               iso_file("TOP.TXT;1", "t")};
  EXPECT_EQ(paths_of(list(spec)), (std::vector<std::string>{"A/IN_A.TXT", "A/B/IN_B.TXT", "TOP.TXT"}));
}

TEST_F(DiscListingTest, SharedDirectoriesCannotMultiplyTheWalkBeyondItsBounds) {
  // Sixteen levels, each directory holding 60 records of the next level: a
  // walk without bounds would visit 60^15 directories.
  IsoImageSpec spec;
  // No directory here is its own ancestor, so cutting loops doesn't help, and sixteen levels are
  // within the depth limit. What must stop the walk is a bound on its total work.
  for (int level = 1; level <= 16; ++level) {
    std::vector<IsoEntry> children;
    if (level < 16) {
      for (int i = 0; i < 60; ++i) {
        IsoEntry next = iso_directory("N" + std::to_string(i), {});
        // All 60 names lead to the one directory of the next level, so a small image describes a
        // huge tree.
        next.same_as = "L" + std::to_string(level + 1);
        children.push_back(next);
      }
    } else {
      children.push_back(iso_file("LEAF.TXT;1", "x"));
    }
    spec.root.push_back(iso_directory("L" + std::to_string(level), children));
  }
  const auto start = std::chrono::steady_clock::now();
  const std::vector<DiscFileEntry> files = list(spec);
  // The time also includes writing and opening the image; the limit is wide because it has to tell
  // seconds from a walk that never ends in practice.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(files.empty());
  EXPECT_LE(files.size(), max_disc_records);
}

TEST_F(DiscListingTest, ExtentsAndSizesPastTheEnd) {
  IsoEntry far_file = iso_file("FAR.DAT;1", "x");
  // Sector 0xFFFFFF00 times 2048 is about 8.8 * 10^12, far beyond 32 bits, so byte positions need
  // 64.
  far_file.extent = 0xFFFFFF00;
  IsoEntry huge_file = iso_file("HUGE.DAT;1", "x");
  huge_file.size = 0xFFFFFFFF;
  IsoEntry far_directory = iso_directory("FARDIR", {iso_file("LOST.TXT;1", "x")});
  far_directory.extent = 0x7FFFFFFF;
  IsoEntry huge_directory = iso_directory("HUGEDIR", {iso_file("LOST.TXT;1", "x")});
  // A whole number of sectors just below 4 GiB. A directory that claims more than the image holds
  // is dropped as a whole, not read as far as it goes.
  huge_directory.size = 0xFFFFF800;
  IsoImageSpec spec;
  spec.root = {far_file, huge_file, far_directory, huge_directory, iso_file("OK.TXT;1", "fine")};
  const std::vector<DiscFileEntry> files = list(spec);
  // Files are listed as the disc claims them (reading them fails); the
  // directories that can't be read add nothing.
  ASSERT_EQ(paths_of(files), (std::vector<std::string>{"FAR.DAT", "HUGE.DAT", "OK.TXT"}));
  EXPECT_FALSE(read_disc_file(*opening.image, files[0]).ok());
  EXPECT_FALSE(read_disc_file(*opening.image, files[1]).ok());
  EXPECT_EQ(files[1].size, 0xFFFFFFFFu);
  const DiscBytes fine = read_disc_file(*opening.image, files[2]);
  EXPECT_EQ(std::string(fine.bytes.begin(), fine.bytes.end()), "fine");
}

TEST_F(DiscListingTest, DamagedRecordsAreSkippedAndTheWalkEnds) {
  IsoImageSpec spec;
  spec.root = {iso_file("FIRST.TXT;1", "1"), iso_file("SECOND.TXT;1", "2"), iso_file("THIRD.TXT;1", "3")};
  // The records of the root: "." and ".." of 34 bytes, then FIRST.TXT;1 (33 +
  // 11 = 44 bytes), SECOND.TXT;1 (46), THIRD.TXT;1 (44).
  const std::size_t second = 34 + 34 + 44;
  // An identifier longer than its record: that record is skipped, the next one read.
  EXPECT_EQ(paths_of(list(spec,
                          [&](std::vector<u8>& iso) {
                            const std::size_t root = std::size_t{places.at("").first} * 2048;
                            // Byte 32 of a record is the length of its identifier. 200 can't fit
                            // in a record of 46 bytes, but the record's own length is intact, so
                            // the walk still finds THIRD.TXT.
                            iso[root + second + 32] = 200;
                          })),
            (std::vector<std::string>{"FIRST.TXT", "THIRD.TXT"}));
  // A record shorter than 34 bytes is skipped; the walk goes on from where it
  // claims to end, in the middle of the next record, and finds nothing more there.
  EXPECT_EQ(paths_of(list(spec,
                          [&](std::vector<u8>& iso) {
                            const std::size_t root = std::size_t{places.at("").first} * 2048;
                            // Byte 0 of a record is its length, which is also the step to the next
                            // record.
                            iso[root + second] = 20;
                          })),
            (std::vector<std::string>{"FIRST.TXT"}));
  // A record running past the directory's end is cut to it, and then too
  // short for its identifier: skipped, and the walk ends.
  EXPECT_EQ(paths_of(list(spec,
                          [&](std::vector<u8>& iso) {
                            const std::size_t root = std::size_t{places.at("").first} * 2048;
                            const std::size_t third = second + 46;
                            iso[root + third] = 255;
                            // The root record in the volume descriptor gives the size that is read.
                            const u32 cut = static_cast<u32>(third + 40);
                            for (int i = 0; i < 4; ++i) iso[16 * 2048 + 156 + 10 + i] = static_cast<u8>(cut >> (8 * i));
                          })),
            (std::vector<std::string>{"FIRST.TXT", "SECOND.TXT"}));
}

TEST_F(DiscListingTest, EmptyOrUnreadableRootGivesNothing) {
  IsoImageSpec spec = sample_disc();
  auto set_root_size = [](u32 size) {
    return [size](std::vector<u8>& iso) {
      // The root's record is at byte 156 of the volume descriptor in sector 16, and its size at
      // byte 10 of that record, low byte first.
      for (int i = 0; i < 4; ++i) iso[16 * 2048 + 156 + 10 + i] = static_cast<u8>(size >> (8 * i));
    };
  };
  EXPECT_TRUE(list(spec, set_root_size(0)).empty());
  // One byte less than the smallest record of 34, so there is no room for even one.
  EXPECT_TRUE(list(spec, set_root_size(33)).empty());
  EXPECT_TRUE(list(spec, set_root_size(0xFFFFFFFF)).empty());
}

TEST(DirectoryRecordTest, FirstSectorCountsTheExtendedAttributeRecord) {
  std::vector<u8> record(34, 0);
  record[1] = 2;
  // Low byte first, this is 0x01020304; the 2 in byte 1 is added to skip the attribute record in
  // front of the data, which gives 0x01020306.
  record[2] = 0x04, record[3] = 0x03, record[4] = 0x02, record[5] = 0x01;
  record[6] = 0xAA;  // the big-endian half is not read
  record[10] = 0x00, record[11] = 0x10, record[12] = 0x00, record[13] = 0x00;
  EXPECT_EQ(parse_directory_record(record), (std::pair<u64, u64>{0x01020306, 0x1000}));
  record[1] = 0xFF;
  record[2] = record[3] = record[4] = record[5] = 0xFF;
  EXPECT_EQ(parse_directory_record(record).first, u64{0xFFFFFFFF} + 0xFF);  // no wrap at 32 bits
}

}  // namespace
}  // namespace recomp::testing
