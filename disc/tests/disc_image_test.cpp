/*
 * Checks how a disc image is recognised, opened and read. A test writes a small ISO image,
 * converts it to a sector layout where needed, saves it and gives the path to open_disc_image; the
 * opened image then goes to list_disc_files, read_disc_file and read_disc_bytes. Places are
 * counted in sectors and lengths in bytes of file data, so the same numbers hold in each layout,
 * whatever the sectors look like on disk. The remaining tests pin down the error texts and the
 * answers of is_disc_image_path, which looks at type, name and content.
 */
#include "disc_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "disc_fixture.h"
#include "disc_listing.h"
#include "disc_sheets.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

// Keeps the order of the listing, so comparing the result checks the order of the walk as well as
// the names.
std::vector<std::string> paths_of(const std::vector<DiscFileEntry>& entries) {
  std::vector<std::string> paths;
  for (const DiscFileEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

// One sector layout and what opening it must detect. Each stored sector takes sector_size bytes,
// and its 2048 bytes of file data begin at data_offset: 16 in raw mode 1, after 12 sync and 4
// header bytes, and 24 in raw mode 2 form 1, where an 8-byte subheader follows those.
struct LayoutCase {
  IsoSectorLayout layout;
  const char* file_name;
  std::size_t sector_size;
  std::size_t data_offset;
};

// GoogleTest finds this by the argument's namespace and prints the file name for a failing
// parameter instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.file_name; }

class DiscLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DiscLayoutTest, EveryLayoutOpensListsAndReadsTheSameDisc) {
  const LayoutCase& c = GetParam();
  TemporaryFolder folder;
  // Filled by write_iso_image: for each stored path, the first sector and the size in bytes. The
  // keys keep the version, as in "DATA/MAP.DAT;1", while listed paths drop it.
  IsoLayout places;
  const std::vector<u8> iso = write_iso_image(sample_disc(), &places);
  write_test_file(folder / c.file_name, to_sector_layout(iso, c.layout));

  DiscImageOpening opening = open_disc_image(folder / c.file_name);
  // ASSERT and not EXPECT, because the lines below dereference the image.
  ASSERT_TRUE(opening.image) << opening.error;
  EXPECT_EQ(opening.image->sector_size, c.sector_size);
  EXPECT_EQ(opening.image->data_offset, c.data_offset);

  const std::vector<DiscFileEntry> files = list_disc_files(*opening.image);
  EXPECT_EQ(paths_of(files),
            (std::vector<std::string>{"README.TXT", "DATA/MAP.DAT", "DATA/SUB/EMPTY", "SETUP.EXE"}));
  // The reads below index the list up to files[2], so a wrong count has to end the test here.
  ASSERT_EQ(files.size(), 4u);
  // The file over three sectors comes back whole, none of the filler between sectors in it.
  const DiscBytes map = read_disc_file(*opening.image, files[1]);
  ASSERT_TRUE(map.ok()) << map.error;
  EXPECT_EQ(map.bytes, sample_disc().root[1].children[0].data);
  // The extent is a sector number of the disc, not a byte position in the file, so it is the same
  // for each layout.
  EXPECT_EQ(files[1].extent, places.at("DATA/MAP.DAT;1").first);
  const DiscBytes readme = read_disc_file(*opening.image, files[0]);
  EXPECT_EQ(std::string(readme.bytes.begin(), readme.bytes.end()), "Read me first.\n");
  // A file of no bytes is a successful read with nothing in it, not an error.
  const DiscBytes empty = read_disc_file(*opening.image, files[2]);
  EXPECT_TRUE(empty.ok());
  EXPECT_TRUE(empty.bytes.empty());
}

TEST_P(DiscLayoutTest, FilesOverManyBatchesOfSectorsComeBackWhole) {
  // 200 sectors and a part: more than one batch of raw sectors, read at any
  // starting sector and length.
  const LayoutCase& c = GetParam();
  TemporaryFolder folder;
  std::vector<u8> data(200 * 2048 + 100);
  // 131 is odd, so i * 131 repeats every 256 bytes and alone would make all sectors alike. Adding
  // the sector number i / 2048 makes the 201 sectors differ, so a skipped, repeated or swapped
  // sector shows up.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 131 + i / 2048);
  IsoImageSpec spec;
  spec.root = {iso_file("BIG.DAT;1", data)};
  IsoLayout places;
  const std::vector<u8> iso = write_iso_image(spec, &places);
  write_test_file(folder / c.file_name, to_sector_layout(iso, c.layout));
  DiscImageOpening opening = open_disc_image(folder / c.file_name);
  ASSERT_TRUE(opening.image) << opening.error;

  // The file lies in consecutive sectors, so its sector n is the disc's sector first + n.
  const u32 first = places.at("BIG.DAT;1").first;
  struct Part {
    u64 sector, count;
  };
  // The parts are the whole file, exactly 64 sectors, one byte more than that, a length ending 5
  // bytes short of a sector's end, and the tail: 199 * 2048 + 2148 = 409700, the last byte of the
  // data.
  for (const Part& part : {Part{0, data.size()}, Part{1, 64 * 2048}, Part{3, 64 * 2048 + 1}, Part{63, 3 * 2048 - 5},
                           Part{199, 2048 + 100}}) {
    const DiscBytes read = read_disc_bytes(*opening.image, first + part.sector, part.count);
    ASSERT_TRUE(read.ok()) << read.error;
    const auto from = data.begin() + static_cast<std::ptrdiff_t>(part.sector * 2048);
    EXPECT_TRUE(read.bytes == std::vector<u8>(from, from + static_cast<std::ptrdiff_t>(part.count)))
        << part.sector << " " << part.count;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DiscLayoutTest,
                         ::testing::Values(LayoutCase{IsoSectorLayout::plain_2048, "disc.iso", 2048, 0},
                                           LayoutCase{IsoSectorLayout::raw_mode1_2352, "disc.bin", 2352, 16},
                                           LayoutCase{IsoSectorLayout::raw_mode2_form1_2352, "disc.img", 2352, 24},
                                           LayoutCase{IsoSectorLayout::mode2_form1_2336, "disc.mdf", 2336, 8}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                           // Test names must be unique, and two layouts share the size 2352; the
                           // offset tells them apart as 2352_16 and 2352_24.
                           return std::to_string(info.param.sector_size) + "_" + std::to_string(info.param.data_offset);
                         });

TEST(DiscImageTest, ReadsPartsOfSectorsAndStopsAtTheImagesEnd) {
  TemporaryFolder folder;
  const std::vector<u8> iso = write_iso_image(sample_disc());
  write_test_file(folder / "disc.bin", to_sector_layout(iso, IsoSectorLayout::raw_mode1_2352));
  DiscImageOpening opening = open_disc_image(folder / "disc.bin");
  ASSERT_TRUE(opening.image);
  const DiscImage& image = *opening.image;
  // Counted on the plain image, where each sector is 2048 bytes; the raw file has the same number
  // of sectors.
  const u64 sectors = iso.size() / 2048;

  // Asking for no bytes succeeds.
  const DiscBytes none = read_disc_bytes(image, 16, 0);
  EXPECT_TRUE(none.ok());
  EXPECT_TRUE(none.bytes.empty());

  // Across a sector boundary, ending inside the second sector.
  const DiscBytes spanning = read_disc_bytes(image, 16, 2048 + 6);
  ASSERT_TRUE(spanning.ok()) << spanning.error;
  EXPECT_EQ(spanning.bytes, std::vector<u8>(iso.begin() + 16 * 2048, iso.begin() + 17 * 2048 + 6));

  // A range that ends exactly at the image's end is still inside it.
  const DiscBytes last = read_disc_bytes(image, sectors - 1, 2048);
  EXPECT_TRUE(last.ok()) << last.error;

  // Ranges past the end fail before anything is read or set aside, however
  // large; so do sector numbers whose byte positions overflow.
  struct Past {
    u64 first;
    u64 count;
  };
  // The first two miss the end by one byte. The others are meant to catch sums that wrap at 64
  // bits: ~0 / 2048 is 2^53 - 1, whose byte position 2^64 - 2048 plus 4096 would wrap to 2048 and
  // look like a place near the start.
  for (const Past& past : {Past{sectors, 1}, Past{sectors - 1, 2049}, Past{0, u64{1} << 62},
                           Past{~u64{0}, 1}, Past{~u64{0} / 2048, 4096}, Past{1, ~u64{0}}}) {
    const DiscBytes read = read_disc_bytes(image, past.first, past.count);
    EXPECT_FALSE(read.ok()) << past.first << " " << past.count;
    EXPECT_TRUE(read.bytes.empty());
  }
  EXPECT_EQ(read_disc_bytes(image, sectors, 1).error, "the image ends before sector " + std::to_string(sectors));
}

TEST(DiscImageTest, FileShorterThanItsEntryFailsAtItsLastSector) {
  TemporaryFolder folder;
  IsoLayout places;
  std::vector<u8> iso = write_iso_image(sample_disc(), &places);
  // Cut the image inside MAP.DAT's last sector.
  const u32 map = places.at("DATA/MAP.DAT;1").first;
  // MAP.DAT takes three sectors, map to map + 2. Two stay whole and 100 bytes of the third are
  // left, so map + 2 is the first sector that can't be read in full.
  iso.resize((map + 2) * 2048 + 100);
  write_test_file(folder / "cut.iso", iso);
  DiscImageOpening opening = open_disc_image(folder / "cut.iso");
  ASSERT_TRUE(opening.image);
  const std::vector<DiscFileEntry> files = list_disc_files(*opening.image);
  ASSERT_EQ(files.size(), 4u);  // the listing itself still stands
  const DiscBytes read = read_disc_file(*opening.image, files[1]);
  // Two whole sectors don't make a partial success: the read reports an error that names the
  // sector it lacks.
  EXPECT_EQ(read.error, "the image ends before sector " + std::to_string(map + 2));
}

TEST(DiscImageTest, OpeningErrorsNameTheDataFile) {
  TemporaryFolder folder;
  const fs::path missing = folder / "missing.iso";
  // The end of the message is the system's own text for the failed open.
  EXPECT_EQ(open_disc_image(missing).error, missing.string() + " can't be opened: No such file or directory");

  // Not an image: no "CD001" in any layout, too short, empty, a folder, a device.
  std::vector<u8> junk(40 * 2352, 0x41);
  write_test_file(folder / "junk.iso", junk);
  write_test_file(folder / "short.iso", std::vector<u8>(16 * 2048 + 100, 0));
  write_test_file(folder / "empty.iso", std::string_view());
  fs::create_directory(folder / "folder.iso");
  for (const fs::path& path :
       {folder / "junk.iso", folder / "short.iso", folder / "empty.iso", folder / "folder.iso", fs::path("/dev/null")}) {
    const DiscImageOpening opening = open_disc_image(path);
    EXPECT_FALSE(opening.image);
    EXPECT_EQ(opening.error, path.string() + " isn't a CD image this can read");
  }
}

TEST(DiscImageTest, FifoIsRefusedWithoutWaitingForAWriter) {
  TemporaryFolder folder;
  const fs::path fifo = folder / "pipe.iso";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  // Blocking here would hang the test.
  EXPECT_EQ(open_disc_image(fifo).error, fifo.string() + " isn't a CD image this can read");
  EXPECT_FALSE(is_disc_image_path(fifo));
}

TEST(DiscImageTest, IsDiscImagePathByTypeAndExtension) {
  TemporaryFolder folder;
  // With "x" as content none of these is a real image, so a true answer below comes from the
  // name's extension, in any letter case. The name ".iso" has no extension: std::filesystem takes
  // a leading dot as part of the stem.
  for (const char* name : {"a.iso", "b.BIN", "c.Img", "d.mdf", "e.cue", "f.CCD", "g.txt", "noextension", ".iso"})
    write_test_file(folder / name, "x");  // contents don't matter here
  fs::create_directory(folder / "folder.iso");
  // A link is judged by its own name and its target's type: link.iso counts,
  // link-without-extension doesn't although a.iso does, and a link to nothing is no image.
  fs::create_symlink(folder / "a.iso", folder / "link.iso");
  fs::create_symlink(folder / "a.iso", folder / "link-without-extension");
  fs::create_symlink(folder / "gone.iso", folder / "dangling.iso");

  struct Case {
    const char* name;
    bool image;
  };
  for (const Case& c : {Case{"a.iso", true}, Case{"b.BIN", true}, Case{"c.Img", true}, Case{"d.mdf", true},
                        Case{"e.cue", true}, Case{"f.CCD", true}, Case{"g.txt", false}, Case{"noextension", false},
                        Case{".iso", false}, Case{"folder.iso", false}, Case{"link.iso", true},
                        Case{"link-without-extension", false}, Case{"dangling.iso", false}, Case{"nothing.iso", false}})
    EXPECT_EQ(is_disc_image_path(folder / c.name), c.image) << c.name;
  EXPECT_FALSE(is_disc_image_path("/dev/null"));

  // Any block device counts, whatever its name.
  std::error_code error;
  // With the error code given, a /dev that can't be opened yields an empty loop and not an
  // exception. On a machine without block devices this part checks nothing.
  for (const fs::directory_entry& entry : fs::directory_iterator("/dev", error)) {
    struct stat info {};
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
      EXPECT_TRUE(is_disc_image_path(entry.path())) << entry.path();
      break;
    }
  }
}

TEST(DiscImageTest, AnImageIsToldByItsContentWhateverItsName) {
  TemporaryFolder folder;
  const std::vector<u8> iso = write_iso_image(sample_disc());
  const std::vector<u8> raw = to_sector_layout(iso, IsoSectorLayout::raw_mode2_form1_2352);
  write_test_file(folder / "kolvdisc", iso);
  write_test_file(folder / "backup.txt", raw);
  write_test_file(folder / "track.data", to_sector_layout(iso, IsoSectorLayout::raw_mode1_2352));
  write_test_file(folder / "sheet", cue_sheet_text("track.data", IsoSectorLayout::raw_mode1_2352));
  // Starts like a cue sheet but has no TRACK line, so the FILE line alone must not make it one.
  write_test_file(folder / "notes.txt", "FILE \"track.data\" BINARY\nshopping list, no tracks\n");
  std::string binary = cue_sheet_text("track.data", IsoSectorLayout::raw_mode1_2352);
  // The same text as "sheet" with one NUL byte at its end, which is enough for it not to count as
  // a sheet.
  binary += '\0';
  write_test_file(folder / "binary", binary);
  write_test_file(folder / "empty", std::string_view());
  std::vector<u8> almost = iso;  // "CD001" one byte off
  // The descriptor in sector 16 begins with a type byte, so "CD001" starts at byte 1 and this
  // changes its "C".
  almost[16 * 2048 + 1] = 'X';
  write_test_file(folder / "almost", almost);

  struct Case {
    const char* name;
    bool image;
    // For the sheet this is the sector size of track.data, the file it names; 0 stands in the rows
    // that don't open and is not compared.
    std::size_t sector_size;  // of the opened image
  };
  const Case cases[] = {
      {"kolvdisc", true, 2048},  {"backup.txt", true, 2352}, {"sheet", true, 2352}, {"notes.txt", false, 0},
      {"binary", false, 0},      {"empty", false, 0},        {"almost", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_disc_image_path(folder / c.name), c.image);
    DiscImageOpening opening = open_disc_image(folder / c.name);
    ASSERT_EQ(opening.image.has_value(), c.image) << opening.error;
    if (!c.image) continue;
    EXPECT_EQ(opening.image->sector_size, c.sector_size);
    EXPECT_EQ(list_disc_files(*opening.image).size(), 4u);
  }
  // A sheet by another name names its data file as one named ".cue" does.
  EXPECT_EQ(disc_data_file(folder / "sheet"), folder / "track.data");
  // A path that is no sheet is its own data file.
  EXPECT_EQ(disc_data_file(folder / "notes.txt"), folder / "notes.txt");
}

}  // namespace
}  // namespace recomp::testing
