/*
 * Checks how a game folder is made from a disc image or from another folder. The work takes a lock
 * beside the target, writes into a staging folder, runs the finishing step there, flushes and only
 * then renames the staging folder to the target's name. The tests build their sources in a
 * temporary folder, follow the work through the `UnpackProgress` callbacks and afterwards look at
 * what is left on disk. Signals and file size limits are tried in child processes, because they
 * would affect the test process itself.
 */
#include "host/launcher/unpack.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/stop_request.h"
#include "game_files_fixture.h"
#include "host/kolvpac/kolvpac.h"
#include "kolvpac_writer.h"
#include "start/stop_signals.h"
#include "held_lock.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::IsoSectorLayout;
using ::testing::Optional;
using ::testing::Pair;
using testing::put_file;
using testing::read_file;
using ::testing::StartsWith;
using testing::TempFolder;
using testing::write_disc;

using Calls = std::vector<std::pair<u64, u64>>;

// The result refers to `calls`, which must outlive it. Only `report` is set; a test that needs the
// other callbacks adds them to the returned object.
UnpackProgress recorder(Calls& calls) {
  return {.report = [&calls](u64 done, u64 total) { calls.emplace_back(done, total); }};
}

// Every regular file under the folder, relative, with its contents.
std::map<std::string, std::string> files_under(const fs::path& folder) {
  // The map holds files alone, so an empty folder doesn't show in a comparison. Linked folders
  // aren't entered by the iterator.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), folder).string()] = read_file(entry.path());
  return files;
}

// The letters repeat every 26 bytes, and a 2048-byte sector isn't a multiple of that (78 * 26 +
// 20). A sector written twice in a row or left out therefore changes the text.
std::string big_text(std::size_t size) {
  std::string text(size, 0);
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  return text;
}

testing::IsoImageSpec sample_disc() {
  testing::IsoImageSpec spec;
  spec.root = {testing::iso_file("README.TXT;1", "Read me first.\n"),
               testing::iso_directory("DATA", {testing::iso_file("MAP.DAT;1", big_text(5000)),
                                               testing::iso_directory("SUB", {testing::iso_file("EMPTY.;1", "")})}),
               testing::iso_file("SETUP.EXE;1", "MZ")};
  return spec;
}

// The names as they must come out: without the ";1" version, and without the dot that "EMPTY." has
// on the disc.
const std::map<std::string, std::string> sample_files = {
    {"README.TXT", "Read me first.\n"}, {"DATA/MAP.DAT", big_text(5000)}, {"DATA/SUB/EMPTY", ""}, {"SETUP.EXE", "MZ"}};

TEST(StagingFolder, TakesTheWordAsItsExtension) {
  EXPECT_EQ(staging_folder_path("/a/game", "unpacking"), "/a/game.unpacking");
  EXPECT_EQ(staging_folder_path("/a/game-drav", "copying"), "/a/game-drav.copying");
  // The word replaces an existing extension, so "game" and "game.v2" get the same staging folder.
  EXPECT_EQ(staging_folder_path("/a/game.v2", "unpacking"), "/a/game.unpacking");
  EXPECT_EQ(staging_folder_path("/a/game/", "unpacking"), "/a/game.unpacking");
  // Replacing the extension would give the target itself here, so the word is appended instead.
  EXPECT_EQ(staging_folder_path("/a/x.unpacking", "unpacking"), "/a/x.unpacking.unpacking");  // never the target
}

// Targets that differ only in their extension share a staging folder, so they must share a lock as
// well; otherwise two copies of the program could write into the same "game.unpacking".
TEST(PreparationLock, LiesBesideTheTargetAndIsSharedWithItsStagingFolder) {
  EXPECT_EQ(preparation_lock_path("/a/game"), "/a/game.lock");
  EXPECT_EQ(preparation_lock_path("/a/game-drav"), "/a/game-drav.lock");
  EXPECT_EQ(preparation_lock_path("/a/game.v2"), "/a/game.lock");  // game.unpacking is shared too
  EXPECT_EQ(preparation_lock_path("/a/game/"), "/a/game.lock");
}

TEST(SafeRelativePath, RefusesWhatCouldLeaveTheFolder) {
  for (const char* path : {"A", "DATA/MAP.DAT", "a b/c.d", "\xC3\xA9t\xC3\xA9"})
    EXPECT_TRUE(is_safe_relative_path(path)) << path;
  using namespace std::string_literals;
  // The strings carry the `s` suffix so that "A\0B" keeps its zero byte. As a plain C string it
  // would end after "A" and be accepted.
  for (const std::string& path :
       {""s, "/etc/passwd"s, "A//B"s, "A/"s, ".."s, "A/../.."s, "./A"s, "A\\B"s, "A\0B"s, "A\nB"s, "A\x1F"s, "A\x7F"s})
    EXPECT_FALSE(is_safe_relative_path(path)) << path;
}

TEST(Unpack, EverySectorLayoutGivesTheSameFilesWithProgressAndTheFinishingStep) {
  const std::pair<const char*, IsoSectorLayout> layouts[] = {
      {"plain.iso", IsoSectorLayout::plain_2048},
      {"mode1.bin", IsoSectorLayout::raw_mode1_2352},
      {"mode2.bin", IsoSectorLayout::raw_mode2_form1_2352},
      {"mode2-2336.img", IsoSectorLayout::mode2_form1_2336},
  };
  for (const auto& [name, layout] : layouts) {
    TempFolder temp;
    write_disc(temp.path / name, sample_disc(), layout);
    // "base" doesn't exist yet; the work has to create the target's parent folder too.
    const fs::path target = temp.path / "base/game";
    // One report follows each file, with the running sum: 15 for README.TXT, 5015 after MAP.DAT,
    // 5015 again for the empty file, 5017 at the end.
    Calls calls;
    std::map<std::string, std::string> seen_by_finish;
    // The finishing step gets the staging folder with all files in it, while the target doesn't
    // exist yet. Returning no text means it succeeded.
    const auto failure = unpack_disc_image(temp.path / name, target, recorder(calls), [&](const fs::path& staging) {
      EXPECT_EQ(staging, temp.path / "base/game.unpacking");
      EXPECT_FALSE(fs::exists(target));
      seen_by_finish = files_under(staging);
      return std::optional<std::string>();
    });
    EXPECT_EQ(failure, std::nullopt) << name;
    EXPECT_EQ(files_under(target), sample_files) << name;
    EXPECT_EQ(seen_by_finish, sample_files) << name;
    EXPECT_FALSE(fs::exists(temp.path / "base/game.unpacking")) << name;
    // In the disc's order: depth first, records as stored.
    EXPECT_THAT(calls, ElementsAre(Pair(15, 5017), Pair(5015, 5017), Pair(5015, 5017), Pair(5017, 5017))) << name;
  }
}

TEST(Unpack, AnEmptyDiscGivesAnEmptyFolder) {
  TempFolder temp;
  write_disc(temp.path / "empty.iso", {});
  int finished = 0;
  Calls calls;
  EXPECT_EQ(unpack_disc_image(temp.path / "empty.iso", temp.path / "game", recorder(calls),
                              [&](const fs::path&) {
                                ++finished;
                                return std::optional<std::string>();
                              }),
            std::nullopt);
  // Without files there is nothing to report, yet the finishing step still runs once and the
  // target is still made.
  EXPECT_EQ(finished, 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(fs::is_directory(temp.path / "game"));
  EXPECT_TRUE(fs::is_empty(temp.path / "game"));
}

TEST(Unpack, FilesSharingTheirBytesPastTheImagesLengthAreRefused) {
  // Sixteen files all claiming one 40 KB file's extent: more than the image.
  TempFolder temp;
  testing::IsoImageSpec spec;
  spec.root = {testing::iso_file("BIG.DAT;1", big_text(40000))};
  testing::IsoLayout layout;
  // Written once only to learn where BIG.DAT lies, so that the copies can point at the same
  // extent.
  const std::vector<u8> plain = testing::write_iso_image(spec, &layout);
  for (int i = 0; i < 16; ++i) {
    // The copies are given no contents, so they add directory records but no data of their own to
    // the image.
    testing::IsoEntry copy = testing::iso_file("COPY" + std::to_string(i) + ".DAT;1", "");
    copy.extent = layout.at("BIG.DAT;1").first;
    copy.size = 40000;
    spec.root.push_back(copy);
  }
  const std::vector<u8> image = testing::write_iso_image(spec);
  // Confirms the premise: the 17 files claim 680,000 bytes together, more than the whole image
  // has.
  ASSERT_LT(image.size(), 17u * 40000);
  testing::write_test_file(temp.path / "shared.iso", image);
  EXPECT_EQ(unpack_disc_image(temp.path / "shared.iso", temp.path / "game", {}, {}),
            "The disc couldn't be unpacked into " + (temp.path / "game").string() +
                ": its files share more bytes than the image holds");
  EXPECT_FALSE(fs::exists(temp.path / "game.unpacking"));
  EXPECT_FALSE(fs::exists(temp.path / "game"));

  // A few sharing ones within the image's length still unpack.
  spec.root.resize(2);
  // Only BIG.DAT and COPY0.DAT remain in the directory, claiming 80,000 bytes between them.
  testing::write_test_file(temp.path / "two.iso", testing::write_iso_image(spec));
  EXPECT_EQ(unpack_disc_image(temp.path / "two.iso", temp.path / "game", {}, {}), std::nullopt);
  // Compared inside EXPECT_TRUE so that a failure doesn't print 40,000 characters twice.
  EXPECT_TRUE(read_file(temp.path / "game/COPY0.DAT") == big_text(40000));
}

TEST(Unpack, AnArchiveThatWouldUnpackPastItsBoundLeavesNothing) {
  TempFolder temp;
  const std::vector<u8> bomb = testing::write_kolvpac_shared_chain(1000, 20);
  testing::IsoImageSpec spec;
  spec.root = {testing::iso_file("DRAV.EXE;1", "MZ"), testing::iso_file("KOLV.PAC;1", std::string(bomb.begin(), bomb.end()))};
  write_disc(temp.path / "bomb.iso", spec);
  // The damage is found in the finishing step, when the disc's own files are already in the
  // staging folder. They must go with it, and the message is the step's own.
  EXPECT_EQ(unpack_disc_image(temp.path / "bomb.iso", temp.path / "game", {}, unpack_kolvpac_in_folder),
            "KOLV.PAC is damaged at E825.DAT");
  EXPECT_FALSE(fs::exists(temp.path / "game"));
  EXPECT_FALSE(fs::exists(temp.path / "game.unpacking"));
}

TEST(Unpack, TheArchiveIsExpandedByTheFinishingStep) {
  TempFolder temp;
  testing::TestGame game;
  write_disc(temp.path / "dos.iso", game.dos_disc());
  EXPECT_EQ(unpack_disc_image(temp.path / "dos.iso", temp.path / "game-drav", {}, unpack_kolvpac_in_folder),
            std::nullopt);
  EXPECT_EQ(read_file(temp.path / "game-drav/DRAV.EXE"), game.dos_exe);
  EXPECT_EQ(read_file(temp.path / "game-drav/SETUP.CFG"), "cfg");
  // Expanding the archive doesn't delete it; it stays beside the files that came out of it.
  EXPECT_TRUE(fs::exists(temp.path / "game-drav/KOLV.PAC"));
}

TEST(Unpack, AFileRunningPastTheImageEndStopsItAndNothingHalfMadeStays) {
  TempFolder temp;
  testing::IsoImageSpec spec = sample_disc();
  // The directory record now claims 100,000 bytes where 5000 were written. README.TXT comes before
  // it, so the staging folder already holds a file when the work fails.
  spec.root[1].children[0].size = 100'000;  // DATA/MAP.DAT
  write_disc(temp.path / "short.iso", spec);
  const auto failure = unpack_disc_image(temp.path / "short.iso", temp.path / "game", {}, {});
  ASSERT_TRUE(failure);
  EXPECT_THAT(*failure, StartsWith("The image ends early or can't be read at DATA/MAP.DAT: "));
  EXPECT_FALSE(fs::exists(temp.path / "game"));
  EXPECT_FALSE(fs::exists(temp.path / "game.unpacking"));
}

// Cancelling is asked before each file and before the last steps; a cancelled
// run leaves neither the target nor its staging folder, and the next run
// starts afresh.
TEST(Unpack, ACancelledRunLeavesNothingBehind) {
  // The disc's four files give five questions, numbered 0 to 4, the last one before the final
  // steps. The folder's two files give three, 0 to 2.
  TempFolder temp;
  write_disc(temp.path / "disc.iso", sample_disc());
  put_file(temp.path / "cd/A.DAT", "a");
  put_file(temp.path / "cd/B.DAT", "b");
  for (int asked_before_stop : {0, 1, 4}) {
    int asked = 0, finished = 0;
    Calls calls;
    UnpackProgress progress = recorder(calls);
    // Answers true to exactly one question, the one numbered `asked_before_stop`. For example, 1
    // lets the first file through and stops before the second.
    progress.cancelled = [&] { return asked++ == asked_before_stop; };
    const FinishingStep finish = [&](const fs::path&) {
      ++finished;
      return std::optional<std::string>();
    };
    EXPECT_EQ(unpack_disc_image(temp.path / "disc.iso", temp.path / "game", progress, finish), "Unpacking cancelled");
    // Checked before the copying below, which adds its own reports to the same list.
    EXPECT_EQ(calls.size(), static_cast<std::size_t>(asked_before_stop)) << asked_before_stop;
    // The copying counts its questions from zero again.
    asked = 0;
    // With 4 the copying never gets that far, since it asks only three times. It then finishes,
    // runs its finishing step once and leaves "copy" behind, which is harmless as this is the
    // loop's last round.
    EXPECT_EQ(copy_game_folder(temp.path / "cd", temp.path / "copy", progress, finish),
              asked_before_stop <= 2 ? std::optional<std::string>("Copying cancelled") : std::nullopt);
    EXPECT_EQ(finished, asked_before_stop <= 2 ? 0 : 1);
    for (const char* left : {"game", "game.unpacking", "copy.copying"}) EXPECT_FALSE(fs::exists(temp.path / left));
    EXPECT_EQ(fs::exists(temp.path / "copy"), asked_before_stop > 2);
  }
  EXPECT_EQ(unpack_disc_image(temp.path / "disc.iso", temp.path / "game", {.cancelled = [] { return false; }}, {}),
            std::nullopt);
  EXPECT_EQ(files_under(temp.path / "game"), sample_files);
}

// One file of three chunks and a bit, as a disc image in two sector layouts
// and as a folder: each way of making the game folder from it.
constexpr u64 big_file_bytes = 3 * unpack_chunk_bytes + 1000;

// One way of making "game" under a temporary folder. `make` writes its own source first, so it can
// be called again after the target has been removed.
struct LargeFileSource {
  const char* name;
  fs::path staging;  // relative to the temporary folder
  std::function<std::optional<std::string>(const fs::path& temp, const UnpackProgress&)> make;
};

std::vector<LargeFileSource> large_file_sources(const std::string& contents) {
  // The contents are captured by value, because the functions returned from here outlive this
  // call.
  const auto unpacking = [contents](IsoSectorLayout layout) {
    return [contents, layout](const fs::path& temp, const UnpackProgress& progress) {
      testing::IsoImageSpec spec;
      spec.root = {testing::iso_file("BIG.DAT;1", contents)};
      write_disc(temp / "disc.img", spec, layout);
      return unpack_disc_image(temp / "disc.img", temp / "game", progress, {});
    };
  };
  return {{"plain image", "game.unpacking", unpacking(IsoSectorLayout::plain_2048)},
          {"raw image", "game.unpacking", unpacking(IsoSectorLayout::raw_mode1_2352)},
          {"folder", "game.copying", [contents](const fs::path& temp, const UnpackProgress& progress) {
             put_file(temp / "cd/BIG.DAT", contents);
             return copy_game_folder(temp / "cd", temp / "game", progress, {});
           }}};
}

// Progress comes after each chunk, once its bytes are written, and a cancel
// asked for after the first chunk stops before the next one.
TEST(Unpack, ALargeFileReportsEachChunkAndIsCancelledBetweenThem) {
  const std::string contents = big_text(big_file_bytes);
  for (const LargeFileSource& source : large_file_sources(contents)) {
    SCOPED_TRACE(source.name);
    TempFolder temp;
    Calls calls;
    std::vector<u64> written;
    const UnpackProgress watching{.report = [&](u64 done, u64 total) {
      calls.emplace_back(done, total);
      // The size is read from disk while the report runs, which shows that the chunk has reached
      // the file and isn't still held in a buffer of the process.
      written.push_back(fs::file_size(temp.path / source.staging / "BIG.DAT"));
    }};
    EXPECT_EQ(source.make(temp.path, watching), std::nullopt);
    constexpr u64 chunk = unpack_chunk_bytes;
    EXPECT_THAT(calls, ElementsAre(Pair(chunk, big_file_bytes), Pair(2 * chunk, big_file_bytes),
                                   Pair(3 * chunk, big_file_bytes), Pair(big_file_bytes, big_file_bytes)));
    EXPECT_THAT(written, ElementsAre(chunk, 2 * chunk, 3 * chunk, big_file_bytes));
    EXPECT_TRUE(read_file(temp.path / "game/BIG.DAT") == contents);

    // The second run needs the target's name free: renaming onto a folder with files in it would
    // fail.
    fs::remove_all(temp.path / "game");
    calls.clear();
    int asked_after_a_report = 0;
    const UnpackProgress cancelling{.report = recorder(calls).report, .cancelled = [&] {
                                      // Answers no until the first chunk has been reported, then
                                      // yes to the very next question.
                                      if (calls.empty()) return false;
                                      ++asked_after_a_report;
                                      return true;
                                    }};
    // The message begins with what was being done, unpacking or copying, so only its ending is the
    // same for every source.
    EXPECT_THAT(source.make(temp.path, cancelling), Optional(EndsWith("cancelled")));
    EXPECT_THAT(calls, ElementsAre(Pair(chunk, big_file_bytes)));
    // After a yes the work asks no further question.
    EXPECT_EQ(asked_after_a_report, 1);
    EXPECT_FALSE(fs::exists(temp.path / "game"));
    EXPECT_FALSE(fs::exists(temp.path / source.staging));
  }
}

// SIGTERM or SIGINT while the game folder is being made: the work stops
// after its chunk, removes the staging folder, and the program ends as the
// stop by that signal means. The child pauses after the first chunk until
// the stop has been passed on to it, so that it is always mid-file then.
TEST(Unpack, AStopBySignalMidFileRemovesTheHalfMadeFolderAndEndsTheProgram) {
  const std::string contents = big_text(big_file_bytes);
  for (const LargeFileSource& source : large_file_sources(contents)) {
    for (const int signal : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(source.name) + (signal == SIGTERM ? ", SIGTERM" : ", SIGINT"));
      TempFolder temp;
      const testing::ChildResult result = testing::run_in_child_and_signal(
          temp.path,
          [&] {
            end_on_stop_signals();
            const UnpackProgress pausing{.report = [](u64 done, u64) {
              // Pauses only after the first chunk; later reports return at once.
              if (done != unpack_chunk_bytes) return;
              // The parent waits for this line before it sends the signal. It has to be flushed,
              // since output that doesn't go to a terminal is held back in a buffer.
              std::printf("first chunk written\n");
              std::fflush(stdout);
              // Waits at most 1000 * 10 ms, ten seconds, so the child goes on even if no signal
              // arrives.
              for (int waited = 0; requested_stop_signal() == 0 && waited < 1000; ++waited) usleep(10'000);
            }};
            const auto failure = source.make(temp.path, pausing);
            // Never printed when the stop works, because the program ends inside `make`. The
            // expected output below is the first line alone.
            std::printf("returned: %s\n", failure.value_or("done").c_str());
            return 0;
          },
          "first chunk written", signal);
      // The child exits by itself rather than being killed by the signal, with 128 plus the
      // signal's number: 143 for SIGTERM and 130 for SIGINT.
      EXPECT_EQ(result.signal, 0);
      EXPECT_EQ(result.exit_code, 128 + signal) << result.out << result.err;
      EXPECT_EQ(result.out, "first chunk written\n");
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(temp.path)) left.push_back(entry.path().filename().string());
      // Only the source may remain, an image or a folder. The staging folder, the target and the
      // lock file must all be gone.
      EXPECT_THAT(left, ::testing::IsSubsetOf({"disc.img", "cd"}));
    }
  }
}

TEST(Unpack, ALeftoverStagingFolderIsRemovedFirstAndItsLinksNeverFollowed) {
  TempFolder temp;
  write_disc(temp.path / "disc.iso", sample_disc());
  put_file(temp.path / "game.unpacking/STALE.TXT", "from an interrupted run");
  fs::create_directories(temp.path / "elsewhere");
  // The link has the name of a folder on the disc. If it were kept or followed, MAP.DAT would be
  // written into "elsewhere".
  fs::create_directory_symlink(temp.path / "elsewhere", temp.path / "game.unpacking/DATA");
  EXPECT_EQ(unpack_disc_image(temp.path / "disc.iso", temp.path / "game", {}, {}), std::nullopt);
  EXPECT_EQ(files_under(temp.path / "game"), sample_files);
  EXPECT_TRUE(fs::is_empty(temp.path / "elsewhere"));
}

TEST(Unpack, FailuresAndTheirMessages) {
  TempFolder temp;
  write_disc(temp.path / "disc.iso", sample_disc());
  // Longer than the 32,768 bytes that precede an ISO image's first volume descriptor, so there are
  // bytes to read at that place, just not a descriptor.
  put_file(temp.path / "noise.iso", std::string(40000, 'x'));
  // A plain file used as a parent folder below, once for the image and once for the target; both
  // give "Not a directory".
  put_file(temp.path / "a-file", "");
  put_file(temp.path / "taken/OTHER.TXT", "someone else's");

  EXPECT_EQ(unpack_disc_image(temp.path / "noise.iso", temp.path / "game", {}, {}),
            (temp.path / "noise.iso").string() + " isn't a CD image this can read");
  EXPECT_EQ(unpack_disc_image(temp.path / "a-file/game", temp.path / "game", {}, {}),
            (temp.path / "a-file/game").string() + " can't be opened: Not a directory");
  EXPECT_EQ(unpack_disc_image(temp.path / "disc.iso", temp.path / "a-file/game", {}, {}),
            "The disc couldn't be unpacked into " + (temp.path / "a-file/game").string() + ": Not a directory");

  // A target holding files makes the rename fail; the target is left alone
  // and the staging folder removed.
  EXPECT_EQ(unpack_disc_image(temp.path / "disc.iso", temp.path / "taken", {}, {}),
            "The disc couldn't be unpacked into " + (temp.path / "taken").string() + ": Directory not empty");
  EXPECT_FALSE(fs::exists(temp.path / "taken.unpacking"));
  EXPECT_EQ(files_under(temp.path / "taken"), (std::map<std::string, std::string>{{"OTHER.TXT", "someone else's"}}));

  // A file larger than the process may write (SIGXFSZ ignored, as the
  // program does): the write fails and says why, and nothing is left.
  const auto limited = testing::run_in_child(temp.path, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    // README.TXT with its 15 bytes still fits; MAP.DAT with 5000 doesn't. This runs in a child
    // because an ordinary process can't raise its hard limit again.
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto failure = unpack_disc_image(temp.path / "disc.iso", temp.path / "game", {}, {});
    std::printf("%s", failure.value_or("unpacked").c_str());
    return 0;
  });
  // The message names the target, although the file that failed lay in the staging folder.
  EXPECT_EQ(limited.out, "The disc couldn't be unpacked into " + (temp.path / "game").string() + ": File too large");
  EXPECT_FALSE(fs::exists(temp.path / "game"));
  EXPECT_FALSE(fs::exists(temp.path / "game.unpacking"));

  // The finishing step's text is passed on unchanged, and the target isn't made.
  EXPECT_EQ(unpack_disc_image(temp.path / "disc.iso", temp.path / "game", {},
                              [](const fs::path&) { return std::optional<std::string>("KOLV.PAC is damaged at X"); }),
            "KOLV.PAC is damaged at X");
  EXPECT_FALSE(fs::exists(temp.path / "game"));
  EXPECT_FALSE(fs::exists(temp.path / "game.unpacking"));  // what it left is removed
}

// The lock of a folder's making as another copy holds it (let go without
// removing the file, as one that crashed).
fs::path made_lock_path(const fs::path& target) {
  // The lock lies in the target's parent folder, which must exist before the lock file can be made
  // there.
  fs::create_directories(target.parent_path());
  return preparation_lock_path(target);
}
struct LockHeldElsewhere : recomp::testing::HeldLock {
  // The argument is evaluated before the base class is constructed, so the folder is there by the
  // time the lock is taken.
  explicit LockHeldElsewhere(const fs::path& target) : HeldLock(made_lock_path(target)) {}
};

// Each way of making a game folder from the sample files, into temp/base/game.
struct MakingWay {
  // Shown by SCOPED_TRACE, and compared where the expected message depends on the way.
  const char* name;
  std::function<std::optional<std::string>(const fs::path& temp, const UnpackProgress&, const AlreadyMade&)> make;
};

// Both ways run without a finishing step and take the judge `made`, which may be empty, from the
// test.
std::vector<MakingWay> making_ways() {
  return {{"unpacking",
           [](const fs::path& temp, const UnpackProgress& progress, const AlreadyMade& made) {
             write_disc(temp / "disc.iso", sample_disc());
             return unpack_disc_image(temp / "disc.iso", temp / "base/game", progress, {}, made);
           }},
          {"copying",
           [](const fs::path& temp, const UnpackProgress& progress, const AlreadyMade& made) {
             for (const auto& [path, contents] : sample_files) put_file(temp / "cd" / path, contents);
             return copy_game_folder(temp / "cd", temp / "base/game", progress, {}, made);
           }}};
}

// While another copy of the program makes the same folder, the work waits
// for it, says so once, and asks whether to stop waiting as it waits; a
// cancel then ends only this wait, leaves the other copy's lock and makes
// nothing.
TEST(Unpack, WhileAnotherCopyMakesTheFolderTheWorkWaitsAndCanBeCancelled) {
  for (const MakingWay& way : making_ways()) {
    SCOPED_TRACE(way.name);
    TempFolder temp;
    const fs::path target = temp.path / "base/game";
    // Held until the end of this round, so the work never gets the lock.
    LockHeldElsewhere other(target);
    std::vector<std::pair<fs::path, bool>> told;
    int asked = 0;
    Calls calls;
    UnpackProgress progress = recorder(calls);
    progress.waiting = [&](const fs::path& folder, bool waiting) { told.emplace_back(folder, waiting); };
    // Says yes only to the third question. Reaching it shows that the wait goes on asking instead
    // of asking once and then blocking.
    progress.cancelled = [&] { return ++asked == 3; };
    // Goes into the same list as the waiting notices, so the single entry expected below also
    // shows that the making never began.
    progress.making = [&](const fs::path& folder) { told.emplace_back(folder, false); };
    EXPECT_EQ(way.make(temp.path, progress, {}), "Stopped waiting; the other copy goes on preparing the game");
    EXPECT_THAT(told, ElementsAre(Pair(target, true)));
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(fs::exists(target));
    // Both staging names are checked, whichever way is being tried.
    for (const char* staging : {"base/game.unpacking", "base/game.copying"})
      EXPECT_FALSE(fs::exists(temp.path / staging));
    EXPECT_TRUE(fs::exists(temp.path / "base/game.lock")) << "the other copy's";
  }
}

// When the copy waited for has made the folder, the work asks whether it is
// what it would make, and then makes nothing; when that copy gave up, the
// work makes the folder itself, saying so. Either way its lock file is gone
// afterwards.
TEST(Unpack, OnceTheOtherCopyIsDoneItsFolderIsUsedOrTheWorkGoesOn) {
  for (const MakingWay& way : making_ways()) {
    for (const bool other_finished : {true, false}) {
      SCOPED_TRACE(std::string(way.name) + (other_finished ? ", the other copy finished" : ", it gave up"));
      TempFolder temp;
      const fs::path target = temp.path / "base/game";
      LockHeldElsewhere other(target);
      // Receives true when the wait begins and false when it ends.
      std::vector<bool> told;
      std::vector<fs::path> judged;
      Calls calls;
      UnpackProgress progress = recorder(calls);
      progress.waiting = [&](const fs::path&, bool waiting) { told.push_back(waiting); };
      std::vector<fs::path> making;
      progress.making = [&](const fs::path& folder) { making.push_back(folder); };
      int asked = 0;
      progress.cancelled = [&] {
        // The wait's second question is the moment the other copy ends. Its file is put in place
        // before the lock is let go, so the work finds the folder finished as soon as it has the
        // lock.
        if (++asked == 2) {  // the other copy ends meanwhile
          if (other_finished) put_file(target / "MADE.TXT", "by the other copy");
          other.let_go();
        }
        return false;
      };
      // Stands for the caller's check of a folder made by someone else: true means that it can be
      // used as it is.
      const AlreadyMade made = [&](const fs::path& folder) {
        judged.push_back(folder);
        return fs::exists(folder / "MADE.TXT");
      };
      EXPECT_EQ(way.make(temp.path, progress, made), std::nullopt);
      EXPECT_THAT(told, ElementsAre(true, false));
      // The judge is asked once and about the target itself, even when the other copy made nothing
      // there.
      EXPECT_THAT(judged, ElementsAre(target));
      if (other_finished) {
        // Using the other copy's folder counts as success, but there is no progress and no notice
        // of making.
        EXPECT_TRUE(calls.empty());
        EXPECT_THAT(making, IsEmpty());
        EXPECT_EQ(files_under(target), (std::map<std::string, std::string>{{"MADE.TXT", "by the other copy"}}));
      } else {
        EXPECT_FALSE(calls.empty());
        EXPECT_THAT(making, ElementsAre(target));
        EXPECT_EQ(files_under(target), sample_files);
      }
      EXPECT_FALSE(fs::exists(temp.path / "base/game.lock"));
    }
  }
}

// Without another copy nothing waits and nothing is told; the lock's file
// is removed when the work ends, whether it made the folder or failed.
TEST(Unpack, WithoutAnotherCopyNothingWaitsAndTheLockLeavesNoFile) {
  for (const MakingWay& way : making_ways()) {
    SCOPED_TRACE(way.name);
    TempFolder temp;
    // Counts the waiting notices and the makings; the first must still be zero after both runs.
    int told = 0, making = 0;
    const UnpackProgress progress{.waiting = [&](const fs::path&, bool) { ++told; },
                                  .making = [&](const fs::path&) { ++making; }};
    EXPECT_EQ(way.make(temp.path, progress, {}), std::nullopt);
    // Checked between the two runs, so the count is that of the first run alone.
    EXPECT_EQ(making, 1);
    EXPECT_EQ(files_under(temp.path / "base/game"), sample_files);
    // Made already, and nobody judges it: the rename into it fails.
    EXPECT_THAT(way.make(temp.path, progress, {}), Optional(EndsWith(": Directory not empty")));
    EXPECT_EQ(told, 0);
    // The second run failed at its rename, and its lock file is gone all the same.
    EXPECT_FALSE(fs::exists(temp.path / "base/game.lock"));
  }
}

// A stop by signal during the wait ends the program as a stop during the
// work does, and leaves nothing of this copy's behind.
TEST(Unpack, AStopBySignalEndsTheWait) {
  for (const MakingWay& way : making_ways()) {
    SCOPED_TRACE(way.name);
    TempFolder temp;
    // Taken before the child starts, so the child meets a held lock from the beginning.
    LockHeldElsewhere other(temp.path / "base/game");
    const testing::ChildResult result = testing::run_in_child_and_signal(
        temp.path,
        [&] {
          end_on_stop_signals();
          const UnpackProgress progress{.waiting = [](const fs::path&, bool) {
            // The notice of waiting doubles as the parent's cue to send the signal, so the child
            // is surely in the wait by then.
            std::printf("waiting\n");
            std::fflush(stdout);
          }};
          const auto failure = way.make(temp.path, progress, {});
          std::printf("returned: %s\n", failure.value_or("done").c_str());
          return 0;
        },
        "waiting", SIGTERM);
    EXPECT_EQ(result.exit_code, 128 + SIGTERM) << result.out << result.err;
    // No "returned:" line follows, so the program ended inside the wait and not after it.
    EXPECT_EQ(result.out, "waiting\n");
    EXPECT_FALSE(fs::exists(temp.path / "base/game"));
  }
}

// The flush calls the work makes, recorded with the paths they act on, in
// place of the system's for one test; each then does what the system's
// does, unless told to fail with an error number.
struct RecordedFlushes {
  // These members are static because the functions put in place of the system's have no object to
  // work with. Only one `RecordedFlushes` may therefore exist at a time.
  static inline std::vector<std::string> calls;
  static inline int file_system_error = 0;
  static inline int folder_error = 0;

  RecordedFlushes() {
    // The statics outlive each object, so what an earlier one recorded and the errors it was told
    // to give are cleared first.
    calls.clear();
    file_system_error = folder_error = 0;
    folder_flush_calls() = {flush_file_system, flush, rename};
  }
  // Puts the system's calls back even when a test leaves early through a failed assertion.
  ~RecordedFlushes() { folder_flush_calls() = system_folder_flush_calls(); }
  RecordedFlushes(const RecordedFlushes&) = delete;
  RecordedFlushes& operator=(const RecordedFlushes&) = delete;

  // Linux shows an open descriptor as a link to its file. The path read from it is resolved,
  // without any symbolic links of its own.
  static std::string path_of(int fd) { return fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string(); }
  // Fails the way a system call does: the reason in `errno`, -1 as the result.
  static int fail_with(int error) {
    errno = error;
    return -1;
  }
  static int flush_file_system(int fd) {
    // Recorded before the failure is decided, so a call that is told to fail appears in the list
    // too.
    calls.push_back("flush the file system of " + path_of(fd));
    return file_system_error ? fail_with(file_system_error) : ::syncfs(fd);
  }
  static int flush(int fd) {
    calls.push_back("flush " + path_of(fd));
    return folder_error ? fail_with(folder_error) : ::fsync(fd);
  }
  static int rename(const char* from, const char* to) {
    calls.push_back("rename " + std::string(from) + " to " + std::string(to));
    return ::rename(from, to);
  }
};

// Each way of making a game folder from the sample files with a finishing
// step, into temp/base/game; its staging folder's last word.
struct FinishedMakingWay {
  // Used as the staging folder's extension: "unpacking" gives "base/game.unpacking".
  const char* word;
  std::function<std::optional<std::string>(const fs::path& temp, const FinishingStep&)> make;
};

std::vector<FinishedMakingWay> finished_making_ways() {
  return {{"unpacking",
           [](const fs::path& temp, const FinishingStep& finish) {
             write_disc(temp / "disc.iso", sample_disc());
             return unpack_disc_image(temp / "disc.iso", temp / "base/game", {}, finish);
           }},
          {"copying", [](const fs::path& temp, const FinishingStep& finish) {
             for (const auto& [path, contents] : sample_files) put_file(temp / "cd" / path, contents);
             return copy_game_folder(temp / "cd", temp / "base/game", {}, finish);
           }}};
}

// Once every file is written and the finishing step has run, the staging
// folder's file system is flushed and the staging folder itself, then it is
// renamed, then the folder that holds it is flushed: a power cut leaves
// either the staging name or the whole folder under the target's.
TEST(Unpack, TheFilesAndFoldersAreFlushedAroundTheRename) {
  for (const FinishedMakingWay& way : finished_making_ways()) {
    SCOPED_TRACE(way.word);
    TempFolder temp;
    const RecordedFlushes flushes;
    // Resolved, because the flushes are recorded by the paths of their descriptors. The rename is
    // recorded with the path as it was passed, so its expected text uses `temp.path` instead.
    const fs::path base = fs::canonical(temp.path) / "base";
    const fs::path staging = base / ("game." + std::string(way.word));
    std::map<std::string, std::string> finished_with;
    const FinishingStep finish = [&](const fs::path& folder) {
      // A file the finishing step adds must reach the target and be written before the flush, like
      // the ones from the source.
      put_file(folder / "UNPACKED.DAT", "from the archive");
      finished_with = files_under(folder);
      // Goes into the same list as the flushes, which fixes the step's place before the first of
      // them.
      RecordedFlushes::calls.push_back("finish");
      return std::optional<std::string>();
    };
    ASSERT_EQ(way.make(temp.path, finish), std::nullopt);
    auto with_archive = sample_files;
    with_archive["UNPACKED.DAT"] = "from the archive";
    EXPECT_EQ(finished_with, with_archive);
    EXPECT_EQ(files_under(base / "game"), with_archive);
    EXPECT_THAT(RecordedFlushes::calls,
                ElementsAre("finish", "flush the file system of " + staging.string(), "flush " + staging.string(),
                            "rename " + (temp.path / "base").string() + "/game." + way.word + " to " +
                                (temp.path / "base/game").string(),
                            "flush " + base.string()));
  }
}

// A flush that fails before the rename ends the work with its reason, and
// nothing takes the target's name; a folder the file system can't flush on
// its own (EINVAL) is flushed with the rest.
TEST(Unpack, AFailedFlushLeavesNoTarget) {
  for (const FinishedMakingWay& way : finished_making_ways()) {
    SCOPED_TRACE(way.word);
    // One side is made a `std::string` so that the text is compared and not two pointers.
    const std::string failed = way.word == std::string("unpacking") ? "The disc couldn't be unpacked into "
                                                                     : "The game couldn't be copied into ";
    struct Case {
      int file_system_error, folder_error;
      bool made;
      const char* reason;
    };
    // The first two cases fail the file system's flush, the third the flush of the staging folder;
    // both come before the rename. In the last, each folder flush gives EINVAL, and the folder is
    // still made.
    for (const Case& c : {Case{EIO, 0, false, "Input/output error"}, Case{ENOSPC, 0, false, "No space left on device"},
                          Case{0, EIO, false, "Input/output error"}, Case{0, EINVAL, true, ""}}) {
      TempFolder temp;
      const RecordedFlushes flushes;
      RecordedFlushes::file_system_error = c.file_system_error;
      RecordedFlushes::folder_error = c.folder_error;
      const auto failure = way.make(temp.path, {});
      if (c.made) {
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_EQ(files_under(temp.path / "base/game"), sample_files);
      } else {
        EXPECT_EQ(failure, failed + (temp.path / "base/game").string() + ": " + c.reason);
        EXPECT_FALSE(fs::exists(temp.path / "base/game"));
      }
      // Gone in every case: renamed to the target when the work succeeds, removed when it fails.
      EXPECT_FALSE(fs::exists(temp.path / ("base/game." + std::string(way.word))));
      EXPECT_FALSE(fs::exists(temp.path / "base/game.lock"));
    }
  }
}

// Something other than a file where the lock file goes is named in the
// message as what is in the way, not the target; nothing is made.
TEST(Unpack, ALockFileThatCantBeMadeIsNamed) {
  for (const MakingWay& way : making_ways()) {
    SCOPED_TRACE(way.name);
    const std::string failed = way.name == std::string("unpacking") ? "The disc couldn't be unpacked into "
                                                                      : "The game couldn't be copied into ";
    struct Case {
      // The words that the message must use for what is in the way.
      const char* what;
      std::function<void(const fs::path& lock)> put;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directories(lock / "inside"); }},
        {"a link", [](const fs::path& lock) { fs::create_symlink("elsewhere", lock); }},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      TempFolder temp;
      const fs::path target = temp.path / "base/game";
      const fs::path lock = made_lock_path(target);
      // Put there before the work starts, at the very path where it would make its lock file.
      c.put(lock);
      EXPECT_EQ(way.make(temp.path, {}, {}), failed + target.string() + ": its lock file " + lock.string() +
                                                 " can't be made: " + c.what +
                                                 " is in its place. Move or delete it.");
      EXPECT_FALSE(fs::exists(target));
      // Looks at the link itself. It points to nothing, so a check that followed it would say it
      // doesn't exist.
      EXPECT_TRUE(fs::exists(fs::symlink_status(lock))) << "left as it was";
    }
  }
}

class Copy : public ::testing::Test {
 protected:
  // Must stay the first member: the two paths below are built from it, and members are initialised
  // in the order of their declaration.
  TempFolder temp;
  fs::path source = temp.path / "cd";
  fs::path target = temp.path / "base/game";
};

TEST_F(Copy, CopiesTheTreeWithProgressAndMakesEveryFileWritable) {
  put_file(source / "Kolv/WINKOLV.EXE", "program");
  put_file(source / "Kolv/DATA/MAP.DAT", big_text(3000));
  put_file(source / "README.TXT", "read me");
  // Read-only files, as a mounted CD would have them. The copy adds the write bits and keeps the
  // others: 0555 becomes 0777 and 0444 becomes 0666.
  fs::permissions(source / "Kolv/WINKOLV.EXE", fs::perms(0555));
  fs::permissions(source / "README.TXT", fs::perms(0444));
  Calls calls;
  fs::path finished_in;
  EXPECT_EQ(copy_game_folder(source, target, recorder(calls),
                             [&](const fs::path& staging) {
                               finished_in = staging;
                               return std::optional<std::string>();
                             }),
            std::nullopt);
  EXPECT_EQ(finished_in, temp.path / "base/game.copying");
  EXPECT_EQ(files_under(target),
            (std::map<std::string, std::string>{
                {"Kolv/WINKOLV.EXE", "program"}, {"Kolv/DATA/MAP.DAT", big_text(3000)}, {"README.TXT", "read me"}}));
  EXPECT_EQ(fs::status(target / "Kolv/WINKOLV.EXE").permissions(), fs::perms(0777));
  EXPECT_EQ(fs::status(target / "README.TXT").permissions(), fs::perms(0666));
  ASSERT_EQ(calls.size(), 3u);
  // The total is 7 + 3000 + 7 bytes.
  EXPECT_EQ(calls.back(), std::make_pair(u64{3014}, u64{3014}));
  // The order in which a folder's files are listed isn't fixed, so the sums in between can't be
  // named, only that they rise.
  EXPECT_LT(calls[0].first, calls[1].first);
}

TEST_F(Copy, FoldersDeeperThanSixteenLevelsAreLeftOut) {
  fs::path deep = source;
  // Each of the 18 levels gets one file, and the source folder itself none, so sixteen files in
  // the copy are exactly levels 1 to 16.
  for (int level = 1; level <= 18; ++level) {
    deep /= "L" + std::to_string(level);
    put_file(deep / "file", std::to_string(level));
  }
  // The two deepest levels are dropped without an error.
  EXPECT_EQ(copy_game_folder(source, target, {}, {}), std::nullopt);
  const auto files = files_under(target);
  EXPECT_EQ(files.size(), 16u);
  EXPECT_TRUE(files.contains("L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/L12/L13/L14/L15/L16/file"));
}

TEST_F(Copy, LinksAreFollowedOnlyInsideTheSourceAndNeverInCircles) {
  put_file(temp.path / "private/secret.txt", "not the game's");
  put_file(source / "DATA/MAP.DAT", "map");
  put_file(source / "Kolv/WINKOLV.EXE", "program");
  // The first two links lead out of the source. They are left out quietly and don't make the
  // copying fail.
  fs::create_symlink(temp.path / "private/secret.txt", source / "secret.txt");
  fs::create_directory_symlink(temp.path / "private", source / "private");
  // Relative to DATA, so this leads back to the source folder itself. Following it would enter
  // DATA again without end.
  fs::create_directory_symlink("..", source / "DATA/up");      // a circle
  fs::create_directory_symlink(source, source / "DATA/root");  // another
  // Links that stay inside the source are copied as what they lead to, under the link's own name.
  fs::create_symlink("../Kolv/WINKOLV.EXE", source / "DATA/PROGRAM.LNK");
  fs::create_directory_symlink("../Kolv", source / "DATA/KOLV2");
  EXPECT_EQ(copy_game_folder(source, target, {}, {}), std::nullopt);
  // The listing doesn't enter linked folders, so finding a file under DATA/KOLV2 shows that a real
  // folder was made there.
  EXPECT_EQ(files_under(target), (std::map<std::string, std::string>{{"DATA/MAP.DAT", "map"},
                                                                     {"DATA/PROGRAM.LNK", "program"},
                                                                     {"DATA/KOLV2/WINKOLV.EXE", "program"},
                                                                     {"Kolv/WINKOLV.EXE", "program"}}));
}

TEST_F(Copy, ReadingAndWritingFailuresAreToldApart) {
  put_file(source / "A.DAT", big_text(5000));
  put_file(source / "B.DAT", big_text(5000));
  // A link to nothing is an error, unlike one that leads to an existing file outside the source.
  // The message names the link and not its target.
  fs::create_symlink(temp.path / "nowhere", source / "dangling");
  EXPECT_EQ(copy_game_folder(source, target, {}, {}),
            (source / "dangling").string() + " can't be read: No such file or directory");
  fs::remove(source / "dangling");
  EXPECT_EQ(copy_game_folder(temp.path / "absent", target, {}, {}),
            (temp.path / "absent").string() + " can't be read: No such file or directory");

  // A source file that disappears once the copy is under way.
  const auto vanishing = copy_game_folder(source, target, {.report = [&](u64, u64) { fs::remove_all(source); }}, {});
  ASSERT_TRUE(vanishing);
  // Either file may be copied first, so the one found missing can be A.DAT or B.DAT.
  EXPECT_THAT(*vanishing, ::testing::MatchesRegex(".*/cd/[AB]\\.DAT can't be read: No such file or directory"));

  // Files larger than the process may write: the destination is at fault.
  put_file(source / "A.DAT", big_text(5000));
  const auto result = testing::run_in_child(temp.path, [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    // A.DAT with its 5000 bytes passes this limit. Reading it works, so the message must blame the
    // target and not the source.
    const rlimit limit{1000, 1000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto failure = copy_game_folder(source, target, {}, {});
    std::printf("%s", failure.value_or("copied").c_str());
    return 0;
  });
  EXPECT_EQ(result.out, "The game couldn't be copied into " + target.string() + ": File too large");

  put_file(temp.path / "a-file", "");
  EXPECT_EQ(copy_game_folder(source, temp.path / "a-file/game", {}, {}),
            "The game couldn't be copied into " + (temp.path / "a-file/game").string() + ": Not a directory");
}

TEST(ListFolderFiles, ListsRegularFilesOnly) {
  TempFolder temp;
  put_file(temp.path / "a", "1");
  put_file(temp.path / "sub/b", "22");
  // A pipe has no contents to copy, and opening it for reading would wait for a writer; the
  // listing leaves it out.
  ASSERT_EQ(mkfifo((temp.path / "fifo").c_str(), 0666), 0);
  std::vector<FolderFile> files;
  EXPECT_EQ(list_folder_files(temp.path, 0, files), std::nullopt);
  std::map<std::string, u64> sizes;
  // Collected in a map, so the order in which the files are listed doesn't matter. Each is
  // expected with its size in bytes.
  for (const FolderFile& file : files) sizes[fs::relative(file.path, temp.path).string()] = file.size;
  EXPECT_EQ(sizes, (std::map<std::string, u64>{{"a", 1}, {"sub/b", 2}}));
}

}  // namespace
}  // namespace recomp
