/*
 * Checks two functions that judge a whole folder: find_disc_image_in_folder, which picks the one
 * path to open as a disc, and passes_write_test, which tells whether files can be made there. Each
 * test fills its own TemporaryFolder on the real file system, calls the function and compares the
 * answer. Some of the write tests also look at the disk afterwards, because leaving the folder as
 * it was is part of the result.
 */
#include "disc_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "disc_fixture.h"

namespace recomp::testing {
namespace {

namespace fs = std::filesystem;

TEST(DiscImageInFolderTest, CueThenCcdThenTheOnlyImage) {
  const std::vector<u8> iso = write_iso_image(sample_disc());
  const std::vector<u8> raw = to_sector_layout(iso, IsoSectorLayout::raw_mode1_2352);
  // The text names b.bin whatever the sheet itself is called, so a sheet counts only in the cases
  // that also make b.bin.
  const std::string cue = cue_sheet_text("b.bin", IsoSectorLayout::raw_mode1_2352);

  // Files to make: a name and its contents; "/" at the end makes a folder.
  struct File {
    const char* name;
    // A kind that matches no branch below, such as "empty", makes an empty file; for a folder the
    // kind is not looked at.
    std::string_view kind;  // "iso", "raw", "cue", "ccd", "junk"
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    // Without a value the search must find nothing.
    std::optional<const char*> chosen;
  };
  const std::vector<Case> cases = {
      {"empty folder", {}, std::nullopt},
      {"one ISO", {{"game.iso", "iso"}}, "game.iso"},
      {"one raw BIN", {{"b.bin", "raw"}}, "b.bin"},
      {"two ISOs are ambiguous", {{"a.iso", "iso"}, {"c.iso", "iso"}}, std::nullopt},
      {"a sheet settles it", {{"a.iso", "iso"}, {"c.iso", "iso"}, {"b.bin", "raw"}, {"z.cue", "cue"}}, "z.cue"},
      {"a sheet whose data is missing doesn't count", {{"a.iso", "iso"}, {"c.iso", "iso"}, {"z.cue", "cue"}},
       std::nullopt},
      {"the first sheet in byte order", {{"b.bin", "raw"}, {"b.cue", "cue"}, {"B.CUE", "cue"}, {"a.CUE", "cue"}},
       "B.CUE"},
      {"CCD when there is no CUE", {{"a.iso", "iso"}, {"k.img", "raw"}, {"k.ccd", "ccd"}}, "k.ccd"},
      {"CUE before CCD", {{"k.img", "raw"}, {"k.ccd", "ccd"}, {"b.bin", "raw"}, {"z.cue", "cue"}}, "z.cue"},
      {"a folder named .iso is no image", {{"folder.iso/", ""}, {"game.iso", "iso"}}, "game.iso"},
      {"files that don't open as images are left out",
       {{"game.iso", "iso"}, {"junk.bin", "junk"}, {"notes.txt", "iso"}, {"empty.img", "empty"}}, "game.iso"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so that files of an earlier case can't make a later one
    // ambiguous.
    TemporaryFolder folder;
    for (const File& file : c.files) {
      const std::string name = file.name;
      if (name.ends_with('/')) {
        fs::create_directory(folder / name.substr(0, name.size() - 1));
      } else if (file.kind == "iso") {
        write_test_file(folder / name, iso);
      } else if (file.kind == "raw") {
        write_test_file(folder / name, raw);
      } else if (file.kind == "cue") {
        write_test_file(folder / name, cue);
      } else if (file.kind == "ccd") {
        write_test_file(folder / name, ccd_sheet_text(0));
      } else if (file.kind == "junk") {
        // 40000 bytes reach past sector 16 even with raw sectors (17 * 2352 = 39984), so the
        // content and not the length rules this file out.
        write_test_file(folder / name, std::vector<u8>(40000, 0x5A));
      } else {
        write_test_file(folder / name, std::string_view());
      }
    }
    const std::optional<fs::path> found = find_disc_image_in_folder(folder.path);
    if (c.chosen) {
      EXPECT_EQ(found, folder / *c.chosen) << c.what;
    } else {
      EXPECT_EQ(found, std::nullopt) << c.what;
    }
  }
  EXPECT_EQ(find_disc_image_in_folder("/no/such/folder"), std::nullopt);
}

TEST(DiscImageInFolderTest, FifoInTheFolderIsPassedOver) {
  TemporaryFolder folder;
  // Opening a FIFO for reading normally waits for a writer, which would hang the test; counting it
  // as an image would leave two candidates and no answer.
  ASSERT_EQ(::mkfifo((folder / "a.iso").c_str(), 0666), 0);
  write_test_file(folder / "b.iso", write_iso_image(sample_disc()));
  EXPECT_EQ(find_disc_image_in_folder(folder.path), folder / "b.iso");
}

TEST(WriteTestTest, WritableFolderPassesAndIsLeftAsItWas) {
  TemporaryFolder folder;
  EXPECT_TRUE(passes_write_test(folder.path));
  EXPECT_FALSE(fs::exists(folder / ".recomp-write-test"));
  // A leftover test file is emptied and removed.
  write_test_file(folder / ".recomp-write-test", "left over");
  EXPECT_TRUE(passes_write_test(folder.path));
  EXPECT_FALSE(fs::exists(folder / ".recomp-write-test"));
}

TEST(WriteTestTest, NoFolderOrAFileInItsPlaceFails) {
  TemporaryFolder folder;
  write_test_file(folder / "file", "x");
  EXPECT_FALSE(passes_write_test(folder / "file"));
  EXPECT_FALSE(passes_write_test(folder / "missing"));
  // Asking about a folder must not create it.
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(WriteTestTest, ReadOnlyFolderFails) {
  if (::geteuid() == 0) GTEST_SKIP() << "permission bits don't bind root";
  TemporaryFolder folder;
  fs::create_directory(folder / "cd");
  // Listing and entering stay allowed; what is gone is write permission, which making a file in
  // the folder needs.
  fs::permissions(folder / "cd", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(passes_write_test(folder / "cd"));
  // Deleting entries of a folder needs write permission on it, so it comes back before the
  // temporary folder goes out of scope.
  fs::permissions(folder / "cd", fs::perms::owner_all);
}

TEST(WriteTestTest, LinkOrFifoOfTheTestNameIsNotFollowedOrWaitedOn) {
  TemporaryFolder folder;
  fs::create_directory(folder / "game");
  write_test_file(folder / "precious.txt", "keep me");
  // Emptying the test file through this link would cut precious.txt from 7 bytes to 0, which the
  // size check below would show.
  fs::create_symlink(folder / "precious.txt", folder / "game" / ".recomp-write-test");
  EXPECT_FALSE(passes_write_test(folder / "game"));
  EXPECT_EQ(fs::file_size(folder / "precious.txt"), 7u);

  fs::create_directory(folder / "piped");
  // Opening a FIFO for writing normally waits for a reader, and this one has none.
  ASSERT_EQ(::mkfifo((folder / "piped" / ".recomp-write-test").c_str(), 0666), 0);
  EXPECT_FALSE(passes_write_test(folder / "piped"));
}

}  // namespace
}  // namespace recomp::testing
