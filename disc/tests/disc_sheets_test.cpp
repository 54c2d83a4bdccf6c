#include "disc_sheets.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "disc_fixture.h"
#include "disc_image.h"
#include "disc_listing.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

TEST(CueSheetTest, DataFileNameFromTheFirstFileLine) {
  struct Case {
    const char* sheet;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"FILE \"Kolv (Track 1).bin\" BINARY\n  TRACK 01 MODE1/2352\n", "Kolv (Track 1).bin"},
      {"REM made by hand\r\n\t  FILE \"game.img\" BINARY\r\n", "game.img"},
      {"file \"game.bin\" BINARY\n", std::nullopt},  // the keyword is in capitals
      {"File \"game.bin\" BINARY\n", std::nullopt},
      {"FILE \"open to the end  \n", "open to the end  "},
      {"FILE \"first.bin\" BINARY\nFILE \"second.bin\" BINARY\n", "first.bin"},
      {"FILE game.bin BINARY\n", "game.bin"},  // a name without spaces needs no quotes
      {"FILE\n  FILE \"later.bin\" BINARY\n", "later.bin"},
      {"FILEX\nTRACK 01 MODE1/2352\n", std::nullopt},
      {"  TRACK 01 MODE1/2352 FILE \"not.bin\"\n", std::nullopt},  // FILE must begin the line
      {"FILE \"\" BINARY\n", ""},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(cue_data_file_name(c.sheet), c.name) << c.sheet;
  // Bytes that aren't UTF-8 become U+FFFD; a NUL stays a byte of the name.
  EXPECT_EQ(cue_data_file_name("FILE \"d\xFFsc.bin\"\n"), "d\xEF\xBF\xBDsc.bin");
  EXPECT_EQ(cue_data_file_name(std::string_view("FILE \"a\0b.bin\"\n", 15)), std::string("a\0b.bin", 7));
}

class CueResolutionTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  std::vector<u8> raw = to_sector_layout(write_iso_image(sample_disc()), IsoSectorLayout::raw_mode1_2352);

  std::string open_error(const fs::path& path) { return open_disc_image(path).error; }
};

TEST_F(CueResolutionTest, QuotedNameWithSpacesBesideTheSheet) {
  write_test_file(folder / "Kolv (Track 1).bin", raw);
  write_test_file(folder / "Kolv.cue", cue_sheet_text("Kolv (Track 1).bin", IsoSectorLayout::raw_mode1_2352));
  EXPECT_EQ(disc_data_file(folder / "Kolv.cue"), folder / "Kolv (Track 1).bin");
  DiscImageOpening opening = open_disc_image(folder / "Kolv.cue");
  ASSERT_TRUE(opening.image) << opening.error;
  EXPECT_EQ(list_disc_files(*opening.image).size(), 4u);
}

TEST_F(CueResolutionTest, LowerCaseKeywordFallsBackToTheSheetsOwnName) {
  write_test_file(folder / "Kolv.bin", raw);
  write_test_file(folder / "other.bin", "not a disc");
  write_test_file(folder / "Kolv.cue", "file \"other.bin\" BINARY\n  TRACK 01 MODE1/2352\n");
  EXPECT_EQ(disc_data_file(folder / "Kolv.cue"), folder / "Kolv.bin");
  EXPECT_TRUE(open_disc_image(folder / "Kolv.cue").image);
}

TEST_F(CueResolutionTest, MissingDataFileIsNamedInTheError) {
  write_test_file(folder / "Kolv.cue", cue_sheet_text("Kolv.bin", IsoSectorLayout::raw_mode1_2352));
  EXPECT_EQ(open_error(folder / "Kolv.cue"), (folder / "Kolv.bin").string() + " can't be opened: No such file or directory");
  // A sheet without a FILE line points at its own name with "bin".
  write_test_file(folder / "Bare.cue", "TRACK 01 MODE1/2352\n");
  EXPECT_EQ(open_error(folder / "Bare.cue"), (folder / "Bare.bin").string() + " can't be opened: No such file or directory");
  // So does a sheet that can't be read.
  EXPECT_EQ(open_error(folder / "Gone.cue"), (folder / "Gone.bin").string() + " can't be opened: No such file or directory");
}

TEST_F(CueResolutionTest, LetterCaseOfExtensionsAndNames) {
  // Upper-case extensions are sheets too, and a name spelled in another case
  // than the file on disk still finds it.
  write_test_file(folder / "KOLV.BIN", raw);
  write_test_file(folder / "KOLV.CUE", cue_sheet_text("kolv.bin", IsoSectorLayout::raw_mode1_2352));
  EXPECT_EQ(disc_data_file(folder / "KOLV.CUE"), folder / "KOLV.BIN");
  EXPECT_TRUE(open_disc_image(folder / "KOLV.CUE").image);

  // An exact match wins over one in another case.
  write_test_file(folder / "kolv.bin", "exact");
  EXPECT_EQ(disc_data_file(folder / "KOLV.CUE"), folder / "kolv.bin");
}

TEST_F(CueResolutionTest, NamesStayInTheSheetsFolder) {
  fs::create_directory(folder / "sheets");
  write_test_file(folder / "sheets" / "disc.bin", raw);
  write_test_file(folder / "sheets" / "abs.cue", "FILE \"/disc.bin\" BINARY\n");
  EXPECT_EQ(disc_data_file(folder / "sheets" / "abs.cue"), folder / "sheets" / "disc.bin");
  EXPECT_TRUE(open_disc_image(folder / "sheets" / "abs.cue").image);

  // A sheet given by a relative path in the current folder.
  write_test_file(folder / "sheets" / "sub.cue", "FILE \"disc.bin\" BINARY\n");
  const fs::path saved = fs::current_path();
  fs::current_path(folder / "sheets");
  EXPECT_EQ(disc_data_file("sub.cue"), fs::path("disc.bin"));
  EXPECT_EQ(disc_data_file("other.cue"), fs::path("other.bin"));
  EXPECT_TRUE(open_disc_image("sub.cue").image);
  fs::current_path(saved);
}

TEST_F(CueResolutionTest, DataFileThatIsNoFileIsNotOpened) {
  // A FIFO would block the open; a folder or a NUL in the name are no data file.
  ASSERT_EQ(::mkfifo((folder / "pipe.bin").c_str(), 0666), 0);
  write_test_file(folder / "pipe.cue", "FILE \"pipe.bin\" BINARY\n");
  EXPECT_EQ(open_error(folder / "pipe.cue"), (folder / "pipe.bin").string() + " isn't a CD image this can read");
  write_test_file(folder / "here.cue", "FILE \"\" BINARY\n");
  EXPECT_FALSE(open_disc_image(folder / "here.cue").image);
  write_test_file(folder / "disc.bin", raw);
  write_test_file(folder / "nul.cue", std::string("FILE \"disc.bin") + '\0' + "x\" BINARY\n");
  EXPECT_NE(open_error(folder / "nul.cue").find("can't be opened: Invalid argument"), std::string::npos);
  // A sheet that is a FIFO is not read: it counts as empty.
  ASSERT_EQ(::mkfifo((folder / "piped.cue").c_str(), 0666), 0);
  EXPECT_EQ(disc_data_file(folder / "piped.cue"), folder / "piped.bin");
}

TEST_F(CueResolutionTest, CloneCdFileOpensTheImgBesideIt) {
  write_test_file(folder / "kolv.img", raw);
  write_test_file(folder / "kolv.ccd", ccd_sheet_text(static_cast<u32>(raw.size() / 2352)));
  EXPECT_EQ(disc_data_file(folder / "kolv.ccd"), folder / "kolv.img");
  DiscImageOpening opening = open_disc_image(folder / "kolv.ccd");
  ASSERT_TRUE(opening.image) << opening.error;
  EXPECT_EQ(opening.image->sector_size, 2352u);

  // Upper-case sets as old tools wrote them.
  write_test_file(folder / "OLD.IMG", raw);
  write_test_file(folder / "OLD.CCD", ccd_sheet_text(0));
  EXPECT_EQ(disc_data_file(folder / "OLD.CCD"), folder / "OLD.IMG");

  write_test_file(folder / "lone.ccd", ccd_sheet_text(0));
  EXPECT_EQ(open_error(folder / "lone.ccd"), (folder / "lone.img").string() + " can't be opened: No such file or directory");
}

}  // namespace
}  // namespace recomp::testing
