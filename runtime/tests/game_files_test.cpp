/*
 * Judges whether a folder or a disc image holds a usable build of the game, and how the outcome is
 * put to the player. Each test writes small made-up game files or ISO images below a temporary
 * folder, hands the path to the launcher's functions and compares the returned text. The file and
 * disc checks compare SHA-256 digests with a list of builds and write what they found to the run
 * log; the verdict functions turn such an outcome into one short text and a flag. Edition names
 * come from file names, so a copy that fails its check can still be named.
 */
#include "host/launcher/game_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "game_files_fixture.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using ::testing::HasSubstr;
using testing::IsoSectorLayout;
using ::testing::Not;
using testing::put_file;
using testing::TempFolder;
using testing::TestGame;
using testing::TestRunLog;
using testing::write_disc;

class GameFiles : public ::testing::Test {
 protected:
  // The log and the folder take their paths from temp.path, and members are initialized in the
  // order of declaration, so temp has to stay above them.
  TempFolder temp;
  TestGame game;
  TestRunLog log{temp.path / "log"};
  // Just a path at first: the fixture doesn't create it, so a test fills it with put_windows or
  // makes it empty itself.
  fs::path folder = temp.path / "game";

  // Builds the complete log line expected for one checked file. Size and digest come from the
  // content the test wrote, so "abc" gives "3 bytes, sha256 ba7816bf...". The closing newline lets
  // several lines be joined and compared with the log as a whole.
  std::string checked(std::string_view build_path, const fs::path& host, std::string_view content,
                      std::string_view verdict) const {
    return "checked " + std::string(build_path) + " (" + host.string() + "): " + std::to_string(content.size()) +
           " bytes, sha256 " + sha256_digest_text(bytes_of(content)) + ", " + std::string(verdict) + "\n";
  }
};

TEST_F(GameFiles, DigestTextIsSha256InLowercaseHex) {
  // The published test value for "abc". The helper checked() calls the same digest function, so a
  // wrong digest would cancel out in the log comparisons; this fixed text is what ties it to real
  // SHA-256.
  EXPECT_EQ(sha256_digest_text(bytes_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(GameFiles, NamesInAnyLetterCasePassAndAreLoggedOnceAsSpeltOnTheDisk) {
  // The build lists these as Kolv/WINKOLV.EXE, Kolv/ONE.DLL and Kolv/TWO.DLL, so folder and file
  // names both differ from it in case.
  game.put_windows(folder, "kolv/winkolv.exe", "kolv/one.dll", "kolv/Two.Dll");
  EXPECT_EQ(check_game_files(game.description, folder), std::nullopt);
  // The repeated call must pass again without adding to the log. The comparison below takes the
  // whole log, so a second set of lines would fail it.
  EXPECT_EQ(check_game_files(game.description, folder), std::nullopt);
  // Each line carries both spellings: the build's name first, then the host path with the letters
  // found on the disk.
  EXPECT_EQ(log.lines(), checked("Kolv/WINKOLV.EXE", folder / "kolv/winkolv.exe", game.windows_exe, "supported") +
                             checked("Kolv/ONE.DLL", folder / "kolv/one.dll", game.one_dll, "supported") +
                             checked("Kolv/TWO.DLL", folder / "kolv/Two.Dll", game.two_dll, "supported"));
  EXPECT_EQ(label_of_found_build(game.description, folder), "Windows 95 release");
}

TEST_F(GameFiles, AFileOfAnotherVersionIsReportedAndLoggedAgainWhenItChanges) {
  game.put_windows(folder);
  // Takes the place of the good executable, while both DLLs stay correct, so the report has one
  // name to give.
  put_file(folder / "Kolv/WINKOLV.EXE", "MZ a patched release");
  const auto report = check_game_files(game.description, folder);
  ASSERT_TRUE(report);
  // Compared in full, since this is the text a player reads. The folder is shown in canonical
  // form, with symbolic links resolved, hence the canonical() call.
  EXPECT_EQ(*report,
            "Kolv can't start, because of the files in this folder:\n" + fs::canonical(folder).string() +
                "\n\nFrom a different version: Kolv/WINKOLV.EXE\n\nKolv needs the Windows or the DOS release.\n\n"
                "Put this program in the game's folder, or put the game's files in a folder named game beside it, "
                "or start it with the folder as its argument.");
  EXPECT_THAT(log.lines(), HasSubstr(checked("Kolv/WINKOLV.EXE", folder / "Kolv/WINKOLV.EXE", "MZ a patched release",
                                             "different version")));
  // The path was logged before with another result. Putting the right content back has to give a
  // new line, so the once-only logging can't go by the path alone.
  put_file(folder / "Kolv/WINKOLV.EXE", game.windows_exe);
  EXPECT_EQ(check_game_files(game.description, folder), std::nullopt);
  EXPECT_THAT(log.lines(),
              HasSubstr(checked("Kolv/WINKOLV.EXE", folder / "Kolv/WINKOLV.EXE", game.windows_exe, "supported")));
}

TEST_F(GameFiles, WithoutEitherExecutableTheFirstBuildIsMissing) {
  // The folder exists but is empty, which is a different case from the absent folder at the end of
  // this test.
  fs::create_directories(folder);
  const auto report = check_game_files(game.description, folder);
  ASSERT_TRUE(report);
  // The blank lines around the list are part of the match, so it proves that exactly these three
  // names are given and that DRAV.EXE of the DOS build isn't among them.
  EXPECT_THAT(*report, HasSubstr("\n\nMissing: Kolv/WINKOLV.EXE, Kolv/ONE.DLL, Kolv/TWO.DLL\n\nKolv needs"));
  EXPECT_THAT(*report, Not(HasSubstr("From a different version")));
  // A folder that isn't there is shown as given.
  EXPECT_THAT(*check_game_files(game.description, temp.path / "absent"),
              HasSubstr("this folder:\n" + (temp.path / "absent").string() + "\n"));
}

TEST_F(GameFiles, AFileThatCantBeReadIsReportedWithTheReasonNotAsAnotherVersion) {
  game.put_windows(folder);
  // The regular file has to go first: a folder can't be created under a name that a file holds.
  fs::remove(folder / "Kolv/ONE.DLL");
  fs::create_directories(folder / "Kolv/ONE.DLL");  // a folder where the file should be
  fs::remove(folder / "Kolv/TWO.DLL");
  // Opening a FIFO for reading normally blocks until a writer opens it, so a check that opened the
  // file before looking at its type could hang here. mkfifo also fails on an existing name, which
  // is why TWO.DLL is removed first.
  ASSERT_EQ(mkfifo((folder / "Kolv/TWO.DLL").c_str(), 0666), 0);  // never waited on
  const auto report = check_game_files(game.description, folder);
  ASSERT_TRUE(report);
  // The line breaks on both sides pin the whole list: the executable is fine and must not appear
  // in it.
  EXPECT_THAT(*report,
              HasSubstr("\nCan't be read: Kolv/ONE.DLL (not a regular file), Kolv/TWO.DLL (not a regular file)\n"));
  EXPECT_THAT(*report, Not(HasSubstr("From a different version")));
  // Without content there is no size and no digest, so this line has a form of its own that
  // checked() can't build.
  EXPECT_THAT(log.lines(), HasSubstr("checked Kolv/ONE.DLL (" + (folder / "Kolv/ONE.DLL").string() +
                                     "): can't be read: not a regular file\n"));
}

TEST_F(GameFiles, AnUnpinnedDigestAcceptsAnyFileAndSaysSo) {
  // With false the build carries no digests to compare with, so the content of a file can't make
  // it a different version.
  TestGame unpinned(false);
  unpinned.put_windows(folder);
  put_file(folder / "Kolv/WINKOLV.EXE", "anything at all");
  EXPECT_EQ(check_game_files(unpinned.description, folder), std::nullopt);
  // The digest of the accepted file is still written out, with a verdict that tells it apart from
  // a file that was really compared.
  EXPECT_THAT(log.lines(), HasSubstr(checked("Kolv/WINKOLV.EXE", folder / "Kolv/WINKOLV.EXE", "anything at all",
                                             "digest not pinned")));
}

// The same disc in every stored sector layout, and through its sheets.
TEST_F(GameFiles, TheWindowsDiscMatchesItsBuildInEverySectorLayout) {
  // One image is made once and only wrapped differently below, so a failure for one name points at
  // the reading of that layout. The 2048 data bytes of a sector start at byte 0 in the plain
  // layout, 16 in raw mode 1, 24 in raw mode 2 and 8 in the 2336-byte form.
  const std::vector<u8> iso = testing::write_iso_image(game.windows_disc());
  const std::pair<const char*, IsoSectorLayout> layouts[] = {
      {"plain.iso", IsoSectorLayout::plain_2048},
      {"mode1.bin", IsoSectorLayout::raw_mode1_2352},
      {"mode2.bin", IsoSectorLayout::raw_mode2_form1_2352},
      {"mode2-2336.img", IsoSectorLayout::mode2_form1_2336},
  };
  for (const auto& [name, layout] : layouts) {
    testing::write_test_file(temp.path / name, testing::to_sector_layout(iso, layout));
    const DiscCheck check = check_disc_image(game.builds, temp.path / name);
    ASSERT_TRUE(check.matched()) << name << ": " << check.error;
    // The matched build is a view into game.builds, so its address and length identify it: the
    // Windows build is the first three entries. The list has to outlive the result.
    EXPECT_EQ(check.build.data(), game.builds.data()) << name;
    EXPECT_EQ(check.build.size(), 3u) << name;
  }
  // The sheet refers to mode1.bin by name, so it needs the file which the loop above left in the
  // same folder.
  put_file(temp.path / "sheet.cue", testing::cue_sheet_text("mode1.bin", IsoSectorLayout::raw_mode1_2352));
  EXPECT_TRUE(check_disc_image(game.builds, temp.path / "sheet.cue").matched());
  // For a file inside an image, the host path in the log is that of the image; size and digest are
  // still those of the file.
  EXPECT_THAT(log.lines(),
              HasSubstr(checked("Kolv/WINKOLV.EXE", temp.path / "mode2-2336.img", game.windows_exe, "supported")));
}

TEST_F(GameFiles, TheDosDiscMatchesThroughItsArchiveAndTheLogNamesTheImage) {
  write_disc(temp.path / "dos.iso", game.dos_disc());
  const DiscCheck check = check_disc_image(game.builds, temp.path / "dos.iso");
  ASSERT_TRUE(check.matched()) << check.error;
  // The DOS build starts at index 3, right after the three Windows files.
  EXPECT_EQ(check.build.data(), &game.builds[3]);
  // The size and digest are those of the expanded DRAV.EXE, not of the archive that holds it.
  EXPECT_THAT(log.lines(), HasSubstr(checked("DRAV.EXE", temp.path / "dos.iso", game.dos_exe, "supported")));
  EXPECT_EQ(label_of_found_build(game.description, temp.path / "dos.iso"), "DOS release");
}

TEST_F(GameFiles, DiscCheckMessages) {
  // A wrong file on the disc ends the check, although a later build matches.
  testing::IsoImageSpec patched = game.dos_disc();
  // This puts a file of the Windows build, the first one tried, on a DOS disc. The ";1" is the
  // version suffix of ISO 9660 names and plays no part in the comparison.
  patched.root[1].children.push_back(testing::iso_file("WINKOLV.EXE;1", "MZ another release"));
  write_disc(temp.path / "patched.iso", patched);
  // The archive only in a folder, not at the root.
  testing::IsoImageSpec nested;
  // The message below counts 4 files: the three of the DOS disc, now under DATA, and A.TXT.
  // Folders aren't counted.
  nested.root = {testing::iso_directory("DATA", game.dos_disc().root), testing::iso_file("A.TXT;1", "a")};
  write_disc(temp.path / "nested.iso", nested);
  write_disc(temp.path / "empty.iso", {});
  // The volume descriptors of an ISO image start at byte 32768, so 40000 bytes are enough to reach
  // them and find only noise there.
  put_file(temp.path / "noise.iso", std::string(40000, 'x'));
  // A file that claims more than the image holds.
  testing::IsoImageSpec damaged = game.windows_disc();
  damaged.root[1].children[0].size = 10'000'000;
  write_disc(temp.path / "damaged.iso", damaged);

  // No missing.iso is written: a file that isn't there gets the same message as one that is no
  // image.
  const std::pair<const char*, std::string> cases[] = {
      {"patched.iso", "This disc is a different version"}, {"nested.iso", "Not this game's disc (4 files)"},
      {"empty.iso", "Not this game's disc (0 files)"},     {"noise.iso", "Not a disc image this can read"},
      {"missing.iso", "Not a disc image this can read"},   {"damaged.iso", "The disc image is damaged"},
  };
  for (const auto& [name, message] : cases) {
    const DiscCheck check = check_disc_image(game.builds, temp.path / name);
    EXPECT_FALSE(check.matched()) << name;
    EXPECT_EQ(check.error, message) << name;
  }
  // A failed check leaves no build to take a label from, even though the DOS files on this disc
  // are intact.
  EXPECT_EQ(label_of_found_build(game.description, temp.path / "patched.iso"), std::nullopt);
}

TEST_F(GameFiles, TheEditionComesFromTheFileNames) {
  // The cases fix the order of precedence. WINKOLV.EXE outranks DRAV.EXE, and then neither logo
  // nor HANDBUCH adds anything. DRAV.EXE or KOLV.PAC makes it the DOS version. G_LOGO.JV wins over
  // E_LOGO.JV when both are there. Without a program or archive, a logo alone gives no edition.
  const std::pair<std::vector<const char*>, std::optional<std::string>> cases[] = {
      {{"kolv/winkolv.exe"}, "Windows 95 version"},
      {{"KOLV/WINKOLV.EXE", "DRAV.EXE", "HANDBUCH/A.TXT"}, "Windows 95 version"},
      {{"drav.exe"}, "DOS version"},
      {{"KOLV.PAC", "cuts/e_logo.jv"}, "DOS version (English)"},
      {{"DRAV.EXE", "CUTS/G_LOGO.JV", "CUTS/E_LOGO.JV"}, "DOS version (German)"},
      {{"DRAV.EXE", "CUTS/E_LOGO.JV", "Handbuch/SEITE1.TXT"}, "DOS version (English), Velloran"},
      {{"CUTS/G_LOGO.JV", "HANDBUCH"}, std::nullopt},
  };
  int n = 0;
  for (const auto& [files, edition] : cases) {
    // A folder for each case, numbered from 0, because files left by an earlier case would change
    // the answer of the next.
    const fs::path where = temp.path / ("edition-" + std::to_string(n++));
    fs::create_directories(where);
    // The content is a single "x", which shows that the edition rests on names and not on digests.
    for (const char* file : files) put_file(where / file, "x");
    EXPECT_EQ(detect_edition(where), edition) << where;
  }
  // On an image, folders are found through what they hold.
  write_disc(temp.path / "dos.iso", game.dos_disc());
  EXPECT_EQ(detect_edition(temp.path / "dos.iso"), "DOS version (German)");
}

TEST_F(GameFiles, VerdictsOfFolders) {
  // Joins text and flag into one string, so each expectation below covers both and a failure shows
  // both.
  const auto verdict_of = [&](const fs::path& path, const ProgramDescription& description) {
    const GameFileVerdict v = detect_game_files(description, path);
    return v.text + (v.found ? " [found]" : " [not found]");
  };
  game.put_windows(temp.path / "writable");
  game.put_windows(temp.path / "read-only");
  testing::make_write_test_fail(temp.path / "read-only");
  // The last two arguments are the names on the disk, so the DLLs are there as "x" and "y" and
  // count as missing.
  game.put_windows(temp.path / "two-missing", "Kolv/WINKOLV.EXE", "x", "y");
  // Two problem files are named one by one, as in the folder above; with three the verdict drops
  // the names for a general sentence.
  game.put_windows(temp.path / "three-different", "Kolv/WINKOLV.EXE", "Kolv/ONE.DLL", "Kolv/TWO.DLL");
  for (const char* name : {"Kolv/WINKOLV.EXE", "Kolv/ONE.DLL", "Kolv/TWO.DLL"})
    put_file(temp.path / "three-different" / name, "another version");
  put_file(temp.path / "dos-different/DRAV.EXE", "another version");
  // An empty file is enough: its name makes the copy German, although DRAV.EXE doesn't match.
  put_file(temp.path / "dos-different/CUTS/G_LOGO.JV", "");
  fs::create_directories(temp.path / "empty");

  EXPECT_EQ(verdict_of(temp.path / "writable", game.description), "Found: Windows 95 release [found]");
  // The same files as in "writable"; just the failing write test adds ", on disc".
  EXPECT_EQ(verdict_of(temp.path / "read-only", game.description), "Found: Windows 95 release, on disc [found]");
  EXPECT_EQ(verdict_of(temp.path / "two-missing", game.description),
            "Windows 95 version: Missing: Kolv/ONE.DLL, Kolv/TWO.DLL [not found]");
  EXPECT_EQ(verdict_of(temp.path / "three-different", game.description),
            "Windows 95 version: Game files are from a different version [not found]");
  EXPECT_EQ(verdict_of(temp.path / "dos-different", game.description),
            "DOS version (German): From a different version: DRAV.EXE [not found]");
  // The three Windows files are missing here too, but no file name gives an edition, so neither
  // edition nor names are shown.
  EXPECT_EQ(verdict_of(temp.path / "empty", game.description), "Game files are missing [not found]");

  // The digests are still compared, but the builds carry no label. The verdict then falls back on
  // the edition from the file names, "version" instead of "release".
  TestGame unlabelled(true, false);
  EXPECT_EQ(verdict_of(temp.path / "writable", unlabelled.description), "Found: Windows 95 version [found]");
  // With no builds listed there is nothing a folder could fail, so even an empty one is accepted.
  ProgramDescription nothing_to_check;
  nothing_to_check.title = "Kolv";
  EXPECT_EQ(verdict_of(temp.path / "empty", nothing_to_check), "Game files found [found]");
  // Comes last because it changes the folder which the expectations above need writable.
  testing::make_write_test_fail(temp.path / "empty");
  EXPECT_EQ(verdict_of(temp.path / "empty", nothing_to_check), "Game found on disc, copied at start [found]");
}

TEST_F(GameFiles, VerdictsOfDiscImages) {
  write_disc(temp.path / "windows.iso", game.windows_disc());
  write_disc(temp.path / "dos.iso", game.dos_disc());
  testing::IsoImageSpec patched = game.dos_disc();
  // The archive with the right DRAV.EXE is still on the disc, yet the loose file at the root is
  // the one that gets judged.
  patched.root.push_back(testing::iso_file("DRAV.EXE;1", "another version"));
  write_disc(temp.path / "patched.iso", patched);
  put_file(temp.path / "noise.iso", std::string(40000, 'x'));

  const std::pair<const char*, std::string> cases[] = {
      {"windows.iso", "Found: Windows 95 release, disc image"},
      {"dos.iso", "Found: DOS release, disc image"},
      {"patched.iso", "DOS version (German): This disc is a different version"},
      {"noise.iso", "Not a disc image this can read"},
  };
  for (const auto& [name, text] : cases) {
    const GameFileVerdict v = detect_game_files(game.description, temp.path / name);
    EXPECT_EQ(v.text, text) << name;
    EXPECT_EQ(v.found, std::string(name) == "windows.iso" || std::string(name) == "dos.iso") << name;
  }
  TestGame unlabelled(true, false);
  EXPECT_EQ(detect_game_files(unlabelled.description, temp.path / "dos.iso").text,
            "Found: DOS version (German), disc image");
  ProgramDescription nothing_to_check;
  nothing_to_check.title = "Kolv";
  write_disc(temp.path / "other.iso", {});
  // Unlike an empty folder, an image isn't accepted when the description lists no builds.
  EXPECT_EQ(detect_game_files(nothing_to_check, temp.path / "other.iso").text, "Not this game's disc (0 files)");
}

// What was given is told before the files in it: a path that isn't there, a
// file that is neither a game file in a game folder nor an image (whatever
// its name says), and an image without an image's name.
TEST_F(GameFiles, APathThatIsNoGameFolderOrImageIsSaidToBeSo) {
  game.put_windows(folder);
  put_file(temp.path / "dos/DRAV.EXE", game.dos_exe);
  put_file(temp.path / "dos/README.TXT", "read me");
  put_file(temp.path / "notes.txt", "shopping list");
  write_disc(temp.path / "kolvdisc", game.windows_disc());
  // The verdicts quote the full path, so the expected texts are put together from this prefix.
  const std::string there = temp.path.string() + "/";
  struct Case {
    std::string path;
    std::string verdict;                     // "[found]" after a verdict that can start
    std::optional<std::string> game_folder;  // the folder a file stands for
  };
  // The path below WINKOLV.EXE runs through a regular file, which the system reports differently
  // from a missing name; the message is the same. The folder for WINKOLV.EXE lies two levels up,
  // since the build lists it as Kolv/WINKOLV.EXE, and README.TXT leads to its folder because that
  // one holds the DOS game. The folder of notes.txt holds no game itself, so there is none to
  // give.
  const Case cases[] = {
      {"missing.iso", "There is no file or folder " + there + "missing.iso", std::nullopt},
      {"game/Kolv/WINKOLV.EXE/x", "There is no file or folder " + there + "game/Kolv/WINKOLV.EXE/x", std::nullopt},
      {"notes.txt", there + "notes.txt is neither a game folder nor a disc image this program can read",
       std::nullopt},
      {"kolvdisc", "Found: Windows 95 release, disc image [found]", std::nullopt},
      {"game/Kolv/WINKOLV.EXE", there + "game/Kolv/WINKOLV.EXE is neither a game folder nor a disc image this "
                                        "program can read", there + "game"},
      {"dos/DRAV.EXE", there + "dos/DRAV.EXE is neither a game folder nor a disc image this program can read",
       there + "dos"},
      {"dos/README.TXT", there + "dos/README.TXT is neither a game folder nor a disc image this program can read",
       there + "dos"},
      {"game", "Found: Windows 95 release [found]", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const GameFileVerdict v = detect_game_files(game.description, temp.path / c.path);
    EXPECT_EQ(v.text + (v.found ? " [found]" : ""), c.verdict);
    const std::optional<fs::path> resolved = game_folder_of_file(game.description, temp.path / c.path);
    // Normalized so that only the place counts and not how the path to it is spelt.
    EXPECT_EQ(resolved ? std::optional<std::string>(resolved->lexically_normal().string()) : std::nullopt,
              c.game_folder);
  }
  // Relative to the working folder, and shown from the root.
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole process and is put back at the end. The checks in
  // between are EXPECT, because a failing ASSERT would return early and leave it changed for later
  // tests.
  fs::current_path(temp.path);
  EXPECT_EQ(unusable_game_path("missing"), "There is no file or folder " + there + "missing");
  // A relative path gives a relative folder; only the message above is written out from the root.
  EXPECT_EQ(game_folder_of_file(game.description, "dos/DRAV.EXE"), fs::path("dos"));
  EXPECT_EQ(unusable_game_path(""), std::nullopt);  // nothing chosen yet
  fs::current_path(before);
}

TEST_F(GameFiles, NamesThatDifferOnlyInCase) {
  // The name "a" turns up in several folders in both cases, but names are compared within one
  // folder, so this is no duplicate.
  for (const char* file : {"a", "one/A", "two/a", "three/B/a"}) put_file(folder / file, "");
  EXPECT_EQ(find_case_duplicates(folder), std::nullopt);

  put_file(folder / "one/DATA", "");
  put_file(folder / "one/data", "");
  ::testing::internal::CaptureStderr();
  // The warning itself carries only a count; the folder concerned is named on stderr, which is why
  // that is captured around the call.
  auto warning = find_case_duplicates(folder);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "launcher: " + (folder / "one").string() + " has names that differ only in case\n");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->headline, "Warning: 1 file is there twice");
  EXPECT_EQ(warning->hint, "Patch not copied over the old one?");

  // The third spelling of one name in this folder, which counts as two files too many.
  put_file(folder / "one/Data", "");  // a folder and a file count alike
  fs::create_directories(folder / "three/b");
  // The bytes are UTF-8, so the comparison has to fold letters beyond ASCII. The T also ends the
  // hex escape before it; a letter from A to F there would be read as part of the number.
  put_file(folder / "four/\xC3\x89T\xC3\x89", "");  // "ÉTÉ" and "été"
  put_file(folder / "four/\xC3\xA9t\xC3\xA9", "");
  ::testing::internal::CaptureStderr();
  warning = find_case_duplicates(folder);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(warning);
  // Two extra in "one" (DATA, data, Data), one in "three" (B, b) and one in "four" make 4.
  EXPECT_EQ(warning->headline, "Warning: 4 files are there twice");
  EXPECT_EQ(warning->hint, "Patch not copied over the old ones?");
}

}  // namespace
}  // namespace recomp
