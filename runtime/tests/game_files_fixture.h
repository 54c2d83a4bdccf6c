// A small game for the tests of the game-file checks and the folder
// preparation: a Windows build of three files and a DOS build of one, with
// their digests pinned, as folders and as disc images.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "host/launcher/game_files.h"
#include "base/program_paths.h"
#include "iso_writer.h"
#include "kolvpac_writer.h"
#include "start/program_description.h"
#include "base/run_log.h"

namespace recomp::testing {

inline std::vector<u8> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Writes the file, making its folders first.
inline void put_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  write_test_file(path, text);
}

struct TestGame {
  // The files' contents; a file of another version holds anything else.
  std::string windows_exe = "MZ the Windows release";
  std::string one_dll = "the first library";
  std::string two_dll = "the second library";
  std::string dos_exe = "MZ the DOS release";
  std::string windows_digest, one_digest, two_digest, dos_digest;
  std::vector<BuildDescriptor> builds;
  ProgramDescription description;

  // Unpinned: the descriptors carry no digests. Unlabelled: no build has a label.
  explicit TestGame(bool pinned = true, bool labelled = true) {
    if (pinned) {
      windows_digest = sha256_digest_text(bytes_of(windows_exe));
      one_digest = sha256_digest_text(bytes_of(one_dll));
      two_digest = sha256_digest_text(bytes_of(two_dll));
      dos_digest = sha256_digest_text(bytes_of(dos_exe));
    }
    builds = {
        {"Kolv/WINKOLV.EXE", windows_digest, labelled ? "Windows 95 release" : "", 0x400000, true},
        {"Kolv/ONE.DLL", one_digest, "", 0x10000000, false},
        {"Kolv/TWO.DLL", two_digest, "", 0x10100000, false},
        {"DRAV.EXE", dos_digest, labelled ? "DOS release" : "", 0x1000000, true},
    };
    description.title = "Kolv";
    description.description = "the Windows or the DOS release";
    description.builds = builds;
  }
  TestGame(const TestGame&) = delete;
  TestGame& operator=(const TestGame&) = delete;

  // The Windows build's files under `folder`, names spelt as given.
  void put_windows(const std::filesystem::path& folder, std::string_view exe = "Kolv/WINKOLV.EXE",
                   std::string_view one = "Kolv/ONE.DLL", std::string_view two = "Kolv/TWO.DLL") const {
    put_file(folder / exe, windows_exe);
    put_file(folder / one, one_dll);
    put_file(folder / two, two_dll);
  }

  // The Windows release's disc.
  IsoImageSpec windows_disc() const {
    IsoImageSpec spec;
    spec.root = {iso_file("README.TXT;1", "Read me."),
                 iso_directory("KOLV", {iso_file("WINKOLV.EXE;1", windows_exe), iso_file("ONE.DLL;1", one_dll),
                                        iso_file("TWO.DLL;1", two_dll)})};
    return spec;
  }

  // The DOS release's disc: its program inside KOLV.PAC at the root, beside
  // the main archive and the German logo movie.
  IsoImageSpec dos_disc() const {
    const std::vector<u8> archive = write_kolvpac_archive(
        {kolvpac_stored_file("DRAV", "EXE", bytes_of(dos_exe)), kolvpac_packed_file("SETUP", "CFG", bytes_of("cfg"))});
    IsoImageSpec spec;
    spec.root = {iso_file("KOLV.PAC;1", archive), iso_directory("KOLV", {iso_file("MAIN.PAC;1", "main archive")}),
                 iso_directory("CUTS", {iso_file("G_LOGO.JV;1", "logo")})};
    return spec;
  }
};

inline void write_disc(const std::filesystem::path& path, const IsoImageSpec& spec,
                       IsoSectorLayout layout = IsoSectorLayout::plain_2048) {
  std::filesystem::create_directories(path.parent_path());
  write_test_file(path, to_sector_layout(write_iso_image(spec), layout));
}

// A fresh run log in the folder; its lines so far with `lines()`.
struct TestRunLog {
  std::filesystem::path folder;
  explicit TestRunLog(const std::filesystem::path& in) : folder(in) {
    std::filesystem::create_directories(folder);
    open_run_log("Kolv", "test", folder, nullptr);
  }
  std::string lines() const {
    const std::string text = read_file(folder / (log_name_stem() + ".log"));
    return text.substr(std::min(text.size(), text.find('\n') + 1));  // without the header
  }
};

// Makes the folder fail the write test, as a read-only folder does (the tests
// may run as root, whom permission bits don't stop): a folder takes the
// place of the test file.
inline void make_write_test_fail(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / ".recomp-write-test");
}

}  // namespace recomp::testing
