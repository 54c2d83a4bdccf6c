/*
 * Finds or makes the folder the game runs from: the search order, the unpacking of a disc image,
 * the copying of a read-only folder, and the disc an installed DOS copy still needs. New folders
 * go below the base folder, which the fixture sets through APPIMAGE and the last test moves to the
 * XDG data folder. Later calls recognize earlier results by what lies on the disk, so many tests
 * call the same function twice and compare the path. Failures come back as a text in the
 * FolderChoice.
 */
#include "host/launcher/game_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "game_files_fixture.h"
#include "base/program_paths.h"
#include "host/launcher/settings.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::put_file;
using testing::read_file;
using ::testing::StartsWith;
using testing::TempFolder;
using testing::TestGame;
using testing::write_disc;

// The base folder is the program's folder, which APPIMAGE points into.
class GameFolder : public ::testing::Test {
 protected:
  // Declared first because base and log are built from its path.
  TempFolder temp;
  TestGame game;
  testing::ScopedEnvironment environment;
  fs::path base = temp.path / "base";
  testing::TestRunLog log{temp.path / "log"};

  void SetUp() override {
    // The XDG mode outlives a single test. If one left it on, the base folder would be elsewhere
    // and the paths expected here would be wrong.
    ASSERT_EQ(settings_location(), std::nullopt);
    fs::create_directories(base);
    // No such file is made: only the folder part of the path matters.
    environment.set("APPIMAGE", (base / "kolv.AppImage").string());
    // A failed ASSERT in SetUp keeps the test body from running, so nothing gets unpacked into a
    // folder outside the temporary one.
    ASSERT_EQ(game_base_folder(), base);
  }

  // A Windows or DOS copy that checks out.
  void put_windows_game(const fs::path& folder) const { game.put_windows(folder); }
  // DRAV.EXE by itself is a complete DOS build as far as the check goes; the CD's other files
  // aren't needed.
  void put_dos_game(const fs::path& folder) const { put_file(folder / "DRAV.EXE", game.dos_exe); }
};

// The places the game is looked for in, as the search takes them, each
// once: beside an AppImage the base folder is a place of its own; run from
// the executable's folder without one, the places coincide. Run in a child
// for its working folder.
TEST_F(GameFolder, TheSearchedPlacesAreListedInOrderEachOnce) {
  // Canonical because the child reads its working folder back from the system, which gives it
  // without symbolic links.
  const fs::path work = fs::canonical(temp.path) / "work";
  fs::create_directories(work);
  // The folder of the test program itself, taken from Linux's /proc, since the search uses the
  // running executable.
  const fs::path executable = fs::read_symlink("/proc/self/exe").parent_path();
  struct Case {
    fs::path working;
    bool appimage;
    std::vector<fs::path> places;
  };
  // The "game" subfolders come before the folders themselves, and of the base folder only its
  // subfolder is searched. In the second case working, executable and base folder are one, so five
  // candidates shrink to two, each kept at its first position.
  const Case cases[] = {
      {work, true, {work / "game", executable / "game", base / "game", work, executable}},
      {executable, false, {executable / "game", executable}},
  };
  for (const Case& c : cases) {
    // The working folder and the removal of APPIMAGE affect only the child, so the cases and later
    // tests don't disturb each other.
    const testing::ChildResult result = testing::run_in_child(c.working, [&] {
      if (!c.appimage) ::unsetenv("APPIMAGE");
      for (const fs::path& place : game_search_folders()) std::printf("%s\n", place.c_str());
      return 0;
    });
    std::string expected;
    for (const fs::path& place : c.places) expected += place.string() + "\n";
    EXPECT_EQ(result.out, expected) << c.working;
  }
}

TEST_F(GameFolder, TheUnpackFolderIsNamedAfterTheDiscsBuild) {
  write_disc(temp.path / "windows.iso", game.windows_disc());
  write_disc(temp.path / "dos.iso", game.dos_disc());
  write_disc(temp.path / "other.iso", {});
  // The name follows from the result of the check, not from the image's file name.
  const auto name = [&](const char* image) {
    return disc_unpack_folder_name(game.description, check_disc_image(game.builds, temp.path / image));
  };
  EXPECT_EQ(name("windows.iso"), "game");
  EXPECT_EQ(name("dos.iso"), "game-drav");
  // An image that matches no build still gets a name, the plain one.
  EXPECT_EQ(name("other.iso"), "game");
}

TEST_F(GameFolder, ADosDiscIsUnpackedOnceAndFoundAgainLater) {
  write_disc(temp.path / "dos.iso", game.dos_disc());
  int calls = 0;
  // Counts the progress reports. A call that finds an existing unpack makes none, which is how the
  // reuse further down is proved.
  const UnpackProgress count{.report = [&](u64, u64) { ++calls; }};
  FolderChoice first = prepare_disc_folder(game.description, temp.path / "dos.iso", count);
  ASSERT_TRUE(first.ok()) << first.error;
  EXPECT_EQ(first.path, base / "game-drav");
  EXPECT_EQ(read_file(base / "game-drav/DRAV.EXE"), game.dos_exe);  // expanded from the archive
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(is_unpacked_copy_of_disc(game.description, base / "game-drav", temp.path / "dos.iso"));

  // A file that isn't on the disc must not stop the folder from counting as its copy, or each
  // saved game would lead to a new unpack.
  put_file(base / "game-drav/SAVE.DAT", "a saved game");
  const FolderChoice again = prepare_disc_folder(game.description, temp.path / "dos.iso", count);
  EXPECT_EQ(again.path, base / "game-drav");
  // Still the 3 reports of the first call: nothing was unpacked again.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(read_file(base / "game-drav/SAVE.DAT"), "a saved game");
}

TEST_F(GameFolder, AnUnpackFolderTakenByOtherFilesMakesWayForANumberedOne) {
  write_disc(temp.path / "windows.iso", game.windows_disc());
  put_windows_game(base / "game");  // a game, but not this disc's unpack: README.TXT is missing
  // A plain file takes a name just as a folder does. Numbering starts at 2, so with "game" and
  // "game-2" gone the next is "game-3".
  put_file(base / "game-2", "a file");
  const FolderChoice choice = prepare_disc_folder(game.description, temp.path / "windows.iso", {});
  ASSERT_TRUE(choice.ok()) << choice.error;
  EXPECT_EQ(choice.path, base / "game-3");
  EXPECT_EQ(read_file(base / "game-3/README.TXT"), "Read me.");
  // Looking up the folder later must skip the two taken names as well and arrive at the same one.
  EXPECT_EQ(find_disc_unpack_folder(game.description, temp.path / "windows.iso"), base / "game-3");
  // A copy of the disc with the names in other letters is as good.
  fs::rename(base / "game-3/README.TXT", base / "game-3/readme.txt");
  EXPECT_TRUE(is_unpacked_copy_of_disc(game.description, base / "game-3", temp.path / "windows.iso"));
  // Not once the files stop checking out.
  put_file(base / "game-3/Kolv/ONE.DLL", "patched");
  EXPECT_FALSE(is_unpacked_copy_of_disc(game.description, base / "game-3", temp.path / "windows.iso"));
}

// A file of the disc shorter than its listing says (cut short or emptied, as
// by a power cut during an unpack that wasn't flushed) makes the folder no
// copy of the disc: the next start unpacks the disc afresh beside it, and
// leaves it as it is. A file the game made longer keeps the folder its own.
TEST_F(GameFolder, AnUnpackedFileCutShortIsNoCopyOfTheDisc) {
  write_disc(temp.path / "windows.iso", game.windows_disc());
  write_disc(temp.path / "dos.iso", game.dos_disc());
  struct Case {
    const char* image;
    const char* folder;
    const char* file;
    std::string contents;
  };
  // README.TXT and the logo aren't among the files with a digest, so only their length can show
  // the damage. "Read" is 4 of the 8 bytes of "Read me.", and an empty file is the extreme case.
  const Case cases[] = {
      {"windows.iso", "game", "README.TXT", "Read"},
      {"windows.iso", "game", "README.TXT", ""},
      {"dos.iso", "game-drav", "CUTS/G_LOGO.JV", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " holding \"" + c.contents + "\"");
    const fs::path image = temp.path / c.image;
    const FolderChoice first = prepare_disc_folder(game.description, image, {});
    // Expects the name without a number, so each case needs the base folder free of unpacks; the
    // two remove_all calls at the end of the loop see to that.
    ASSERT_EQ(first.path, base / c.folder) << first.error;
    put_file(first.path / c.file, c.contents);
    EXPECT_FALSE(is_unpacked_copy_of_disc(game.description, first.path, image));
    const FolderChoice again = prepare_disc_folder(game.description, image, {});
    ASSERT_TRUE(again.ok()) << again.error;
    EXPECT_EQ(again.path, base / (std::string(c.folder) + "-2"));
    EXPECT_TRUE(is_unpacked_copy_of_disc(game.description, again.path, image));
    // The damaged folder keeps its content: it may hold saved games, so it is neither repaired nor
    // overwritten.
    EXPECT_EQ(read_file(first.path / c.file), c.contents);
    fs::remove_all(first.path);
    fs::remove_all(again.path);
  }

  const fs::path image = temp.path / "windows.iso";
  const FolderChoice first = prepare_disc_folder(game.description, image, {});
  ASSERT_EQ(first.path, base / "game") << first.error;
  // 35 bytes where the disc lists 8. The length is a lower limit, not an exact match.
  put_file(first.path / "README.TXT", read_file(first.path / "README.TXT") + " And a line the game added.");
  EXPECT_TRUE(is_unpacked_copy_of_disc(game.description, first.path, image));
}

TEST_F(GameFolder, WhenEveryNameIsTakenThePlainOneIsInTheWay) {
  write_disc(temp.path / "windows.iso", game.windows_disc());
  put_file(base / "game", "");
  // Even empty folders count as taken. With "game" itself that makes 99 names, the last being
  // "game-99".
  for (int n = 2; n <= 99; ++n) fs::create_directories(base / ("game-" + std::to_string(n)));
  // When no name is free the lookup gives the plain one, and preparing the disc turns that into
  // the error below.
  EXPECT_EQ(find_disc_unpack_folder(game.description, temp.path / "windows.iso"), base / "game");
  EXPECT_EQ(prepare_disc_folder(game.description, temp.path / "windows.iso", {}).error,
            (base / "game").string() + " is in the way: it holds other files. Move or delete it.");
  // Frees the last name, which shows that the search really goes as far as 99 before it gives up.
  fs::remove(base / "game-99");
  EXPECT_EQ(prepare_disc_folder(game.description, temp.path / "windows.iso", {}).path, base / "game-99");
}

TEST_F(GameFolder, OtherPathsAndFailedUnpacks) {
  // Nothing exists at this path. What is no image file is handed back unchanged and without
  // unpacking.
  EXPECT_EQ(prepare_disc_folder(game.description, temp.path / "a folder", {}).path, temp.path / "a folder");
  testing::IsoImageSpec spec = game.windows_disc();
  // README.TXT has no digest to check, so the disc still matches its build and the fault shows up
  // only while unpacking. A wrong size on a checked file would end in the disc check instead.
  spec.root[0].size = 1'000'000;  // README.TXT runs past the end
  write_disc(temp.path / "short.iso", spec);
  EXPECT_THAT(prepare_disc_folder(game.description, temp.path / "short.iso", {}).error,
              StartsWith("The image ends early or can't be read at README.TXT: "));
}

TEST_F(GameFolder, AReadOnlyFolderIsCopiedOnceAndTheCopyReused) {
  const fs::path cd = temp.path / "cd";
  put_windows_game(cd);
  put_file(cd / "Kolv/SAVE/README.TXT", "saves go here");
  // Files from a CD are often without write permission; the copy must not take that over, as the
  // game has to write to its files.
  fs::permissions(cd / "Kolv/WINKOLV.EXE", fs::perms(0444));
  testing::make_write_test_fail(cd);

  FolderChoice copy = copy_read_only_game_folder(game.description, cd, {});
  ASSERT_TRUE(copy.ok()) << copy.error;
  EXPECT_EQ(copy.path, base / "game");
  EXPECT_EQ(read_file(base / "game/Kolv/SAVE/README.TXT"), "saves go here");
  // Exactly 0666: with a usual umask of 022 a new file would get 0644, so the permissions have to
  // be set on purpose.
  EXPECT_EQ(fs::status(base / "game/Kolv/WINKOLV.EXE").permissions(), fs::perms(0666));
  EXPECT_EQ(check_game_files(game.description, base / "game"), std::nullopt);

  // The copy is reused as it is, without comparing it with the source.
  fs::remove(base / "game/Kolv/SAVE/README.TXT");
  copy = copy_read_only_game_folder(game.description, cd, {});
  EXPECT_EQ(copy.path, base / "game");
  // Still gone after the second call, so the copy was accepted because its game files check out
  // and not refreshed from the source.
  EXPECT_FALSE(fs::exists(base / "game/Kolv/SAVE/README.TXT"));
}

TEST_F(GameFolder, AReadOnlyFolderWithOtherFilesInTheWay) {
  const fs::path cd = temp.path / "cd";
  put_windows_game(cd);
  testing::make_write_test_fail(cd);
  // Unlike an unpack, a copy doesn't move on to a numbered name: a "game" folder holding something
  // else ends in an error that names both folders.
  put_file(base / "game/NOTES.TXT", "mine");
  EXPECT_EQ(copy_read_only_game_folder(game.description, cd, {}).error,
            cd.string() + " can't be written to, and " + (base / "game").string() +
                " is in the way of a copy: it holds other files. Move or delete it.");
  EXPECT_EQ(read_file(base / "game/NOTES.TXT"), "mine");
}

TEST_F(GameFolder, WritableFoldersAndOtherPathsStayAsTheyAre) {
  // A writable folder, a file and a path that doesn't exist are each returned as given, and the
  // last check makes sure no copy was started.
  put_windows_game(temp.path / "writable");
  put_file(temp.path / "file.iso", "");
  for (const fs::path& path : {temp.path / "writable", temp.path / "file.iso", temp.path / "absent"})
    EXPECT_EQ(copy_read_only_game_folder(game.description, path, {}).path, path);
  EXPECT_FALSE(fs::exists(base / "game"));
}

TEST_F(GameFolder, AnInstalledCopyLacksTheMainArchiveInItsFolderAndItsParent) {
  // Only DRAV.EXE, without Kolv/MAIN.PAC here or one level up: this is what marks an installed
  // copy that needs its disc.
  put_dos_game(temp.path / "installed");
  put_dos_game(temp.path / "complete");
  // Written in lower case here and in capitals for the parent below, because the archive is found
  // in any letter case.
  put_file(temp.path / "complete/kolv/main.pac", "");
  put_dos_game(temp.path / "parent/game");
  put_file(temp.path / "parent/KOLV/MAIN.PAC", "");
  put_windows_game(temp.path / "windows");
  // Has no archive either, but its DRAV.EXE doesn't match the build, so it isn't taken for an
  // installed copy.
  put_file(temp.path / "patched/DRAV.EXE", "another version");
  write_disc(temp.path / "dos.iso", game.dos_disc());

  EXPECT_TRUE(needs_installed_copy_disc(game.description, temp.path / "installed"));
  // For a path ending in a slash, parent_path() gives the folder itself and not the one above, so
  // this spelling needs care; the answer must be the same.
  EXPECT_TRUE(needs_installed_copy_disc(game.description, temp.path / "installed/"));
  for (const char* name : {"complete", "parent/game", "windows", "patched", "dos.iso", "absent"})
    EXPECT_FALSE(needs_installed_copy_disc(game.description, temp.path / name)) << name;

  EXPECT_TRUE(folder_holds_main_archive(temp.path / "complete"));
  EXPECT_FALSE(folder_holds_main_archive(temp.path / "parent/game"));
  EXPECT_TRUE(folder_or_parent_holds_main_archive(temp.path / "parent/game"));
  // A file isn't a folder to search, even though its own folder holds the archive.
  EXPECT_FALSE(folder_or_parent_holds_main_archive(temp.path / "complete/DRAV.EXE"));
  // The root is its own parent, so the step upwards has to end here.
  EXPECT_FALSE(folder_or_parent_holds_main_archive("/"));
}

TEST_F(GameFolder, WithoutAChoiceTheDiscIsAnEarlierUnpackInTheBaseFolder) {
  // An empty path means that no disc was chosen, which sends the search to the base folder.
  EXPECT_EQ(find_installed_copy_disc(game.description, "").error, "No disc chosen for this installed copy");
  // Three near misses: the archive is there but the folder has a capital G, the folder's name
  // doesn't begin with "game", and the name fits but belongs to a file.
  put_file(base / "Game-drav/Kolv/MAIN.PAC", "");  // not "game" as written
  put_file(base / "other/Kolv/MAIN.PAC", "");
  put_file(base / "gamefile", "");
  EXPECT_EQ(find_installed_copy_disc(game.description, "").error, "No disc chosen for this installed copy");

  write_disc(temp.path / "dos.iso", game.dos_disc());
  ASSERT_TRUE(prepare_disc_folder(game.description, temp.path / "dos.iso", {}).ok());
  // Now two folders qualify, and the one without a number must win, whatever order the system
  // lists them in.
  put_file(base / "game-drav-2/Kolv/MAIN.PAC", "");
  EXPECT_EQ(find_installed_copy_disc(game.description, "").path, base / "game-drav");
}

TEST_F(GameFolder, AChosenDiscIsAnImageADeviceOrAFolder) {
  write_disc(temp.path / "dos.iso", game.dos_disc());
  write_disc(temp.path / "other.iso", {});
  put_file(temp.path / "cd/KOLV/MAIN.PAC", "");
  put_file(temp.path / "cd/KOLV/OTHER.DAT", "");
  // A folder may also hold an image instead of the CD's files; this one has another ending and raw
  // sectors.
  write_disc(temp.path / "images/dos.bin", game.dos_disc(), testing::IsoSectorLayout::raw_mode1_2352);
  fs::create_directories(temp.path / "empty");
  write_disc(temp.path / "windows.iso", game.windows_disc());  // a good disc, of the other release
  write_disc(temp.path / "windows/kolv.iso", game.windows_disc());

  // Each expected choice has either a path or an error. An image that fails the disc check keeps
  // the reason from that check, while one that matches the Windows build is refused with the
  // general sentence, as are an empty folder and a missing path. For a folder of images the error
  // names the folder, not the image in it.
  const std::pair<fs::path, FolderChoice> cases[] = {
      {temp.path / "dos.iso", {temp.path / "dos.iso", ""}},
      {temp.path / "other.iso", {{}, "Not this game's disc (0 files): " + (temp.path / "other.iso").string()}},
      {temp.path / "cd", {temp.path / "cd", ""}},
      // Inside the CD: the folder that holds the marker, where the game
      // looks for its files.
      {temp.path / "cd/KOLV", {temp.path / "cd", ""}},
      {temp.path / "cd/KOLV/OTHER.DAT", {temp.path / "cd", ""}},
      {temp.path / "cd/KOLV/MAIN.PAC", {temp.path / "cd", ""}},
      {temp.path / "images", {temp.path / "images/dos.bin", ""}},
      {temp.path / "empty", {{}, "Not Kolv's DOS disc: " + (temp.path / "empty").string()}},
      {temp.path / "absent/x", {{}, "Not Kolv's DOS disc: " + (temp.path / "absent/x").string()}},
      {temp.path / "windows.iso", {{}, "Not Kolv's DOS disc: " + (temp.path / "windows.iso").string()}},
      {temp.path / "windows", {{}, "Not Kolv's DOS disc: " + (temp.path / "windows").string()}},
  };
  for (const auto& [option, expected] : cases) {
    const FolderChoice choice = find_installed_copy_disc(game.description, option);
    EXPECT_EQ(choice.path, expected.path) << option;
    EXPECT_EQ(choice.error, expected.error) << option;
  }
}

// Run from its build folder, the program makes its folders in the XDG data
// folder, where a rebuild doesn't reach them; the unpacked discs and the copy
// that earlier runs made beside it are still used, after those of the XDG
// data folder, and nothing is unpacked or copied again.
TEST_F(GameFolder, FromABuildFolderNewFoldersGoToTheXdgDataFolder) {
  write_disc(temp.path / "windows.iso", game.windows_disc());
  write_disc(temp.path / "dos.iso", game.dos_disc());
  // Still matches the Windows build, since the added file isn't one that is checked. But base /
  // "game" lacks PATCH.TXT and so can't pass for an unpack of this disc.
  testing::IsoImageSpec patched = game.windows_disc();
  patched.root.push_back(testing::iso_file("PATCH.TXT;1", "a later pressing"));
  write_disc(temp.path / "patched.iso", patched);
  put_windows_game(temp.path / "cd");
  testing::make_write_test_fail(temp.path / "cd");
  // An earlier run, beside the program.
  ASSERT_EQ(prepare_disc_folder(game.description, temp.path / "windows.iso", {}).path, base / "game");
  // Both earlier unpacks have to happen before the marker is written; afterwards the base folder
  // is no longer the program's.
  ASSERT_EQ(prepare_disc_folder(game.description, temp.path / "dos.iso", {}).path, base / "game-drav");
  put_file(base / "game/SAVE0.SAV", "a saved game");

  // The build writes its marker beside the program; files go to the XDG folders.
  struct BesideAgain {
    // Runs on each way out, also when an ASSERT below returns early, and so keeps the XDG mode
    // from reaching the next test's SetUp.
    ~BesideAgain() { set_xdg_mode("Kolv", false); }
  } beside_again;
  // A home of its own keeps the test out of the real one. With both XDG variables unset, the data
  // folder follows from HOME as .local/share.
  environment.set("HOME", (temp.path / "home").string());
  environment.unset("XDG_CONFIG_HOME");
  environment.unset("XDG_DATA_HOME");
  put_file(base / build_folder_marker, "");
  // The call that reads the marker and switches the mode; the changed base folder below proves
  // that it did.
  ASSERT_EQ(load_settings_location(game.description, false), std::nullopt);
  const fs::path data = temp.path / "home/.local/share/kolv-nimbel";
  ASSERT_EQ(game_base_folder(), data);

  int reports = 0;
  const UnpackProgress count{.report = [&](u64, u64) { ++reports; }};
  EXPECT_EQ(prepare_disc_folder(game.description, temp.path / "windows.iso", count).path, base / "game");
  EXPECT_EQ(prepare_disc_folder(game.description, temp.path / "dos.iso", count).path, base / "game-drav");
  // The folder came from a disc and not from this source. Any "game" folder whose files check out
  // serves as the copy.
  EXPECT_EQ(copy_read_only_game_folder(game.description, temp.path / "cd", count).path, base / "game");
  EXPECT_EQ(find_installed_copy_disc(game.description, "").path, base / "game-drav");
  // None of the calls above made a progress report, so all of them settled for what was already
  // there.
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(read_file(base / "game/SAVE0.SAV"), "a saved game");

  // A disc no earlier run unpacked, and then what is in the XDG data folder, comes first.
  const FolderChoice unpacked = prepare_disc_folder(game.description, temp.path / "patched.iso", count);
  // Plain "game" again: names are counted for the new base folder, where nothing is taken yet.
  EXPECT_EQ(unpacked.path, data / "game");
  EXPECT_EQ(read_file(data / "game/PATCH.TXT"), "a later pressing");
  // The same call gave the folder beside the program a moment ago. Now the XDG data folder has one
  // too, and it is looked at first.
  EXPECT_EQ(copy_read_only_game_folder(game.description, temp.path / "cd", count).path, data / "game");
  fs::remove_all(base / "game-drav");
  // The Windows unpack in the data folder doesn't count as a disc for the DOS copy, because it has
  // no main archive.
  EXPECT_EQ(find_installed_copy_disc(game.description, "").error, "No disc chosen for this installed copy");
  EXPECT_EQ(prepare_disc_folder(game.description, temp.path / "dos.iso", count).path, data / "game-drav");
  EXPECT_EQ(find_installed_copy_disc(game.description, "").path, data / "game-drav");
  // Neither a numbered folder nor a fresh DOS unpack may appear beside the program once the data
  // folder is in use.
  EXPECT_FALSE(fs::exists(base / "game-2"));
  EXPECT_FALSE(fs::exists(base / "game-drav"));
}

}  // namespace
}  // namespace recomp
