// Whether a folder or disc image holds a build of the game that this program
// can run, byte for byte, and the one-line verdict the launcher shows for it.
//
// A build's files are found without regard to the letter case of their names,
// hashed with SHA-256 and compared with the program description's digests.
// Every checked file gets one run-log line per run ("checked ..."). A
// descriptor without a digest (a build setting left empty) accepts any file:
// its line says the digest is not pinned.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cpu/types.h"
#include "start/program_description.h"

namespace recomp {

// Why a folder can't start: which files are missing, can't be read, or come
// from another version, for the player.
using GameFileReport = std::string;

// Nothing when every file of the build the folder holds (`pick_build`) is
// there with the expected digest; otherwise the report:
//
//   <title> can't start, because of the files in this folder:
//   <folder, canonical when it resolves>
//
//   Missing: <paths>
//   Can't be read: <path> (<system's reason>), ...
//   From a different version: <paths>
//
//   <title> needs <the description's supported releases>.
//
//   Put this program in the game's folder, ...
//
// (the folder named game is to be made beside the program, or in the XDG
// data folder for a program run from its build folder;
// each list only when it has a path; paths as the description spells them).
std::optional<GameFileReport> check_game_files(const ProgramDescription& description,
                                               const std::filesystem::path& folder);

// The digest of the bytes as 64 lowercase hexadecimal digits.
std::string sha256_digest_text(std::span<const u8> bytes);

// Whether the digest text is what the descriptor expects: equal, or anything
// when the descriptor pins no digest.
bool digest_accepted(const BuildDescriptor& descriptor, std::string_view digest_text);

// Writes "checked <build path> (<host path>): <size> bytes, sha256 <digest>,
// <verdict>" to the run log, the verdict "supported", "different version" or
// "digest not pinned"; once per build path, host path and digest in a run.
void log_file_check(const BuildDescriptor& descriptor, std::string_view host_path, u64 size,
                    std::string_view digest_text);

// The build whose files a disc image holds, or the message for the player:
// "Not a disc image this can read", "The disc image is damaged", "This disc
// is a different version", or "Not this game's disc (<n> files)". A build's
// file is looked for at its path on the disc (ASCII case ignored), else in the
// KOLV.PAC archive at the disc's root.
struct DiscCheck {
  std::span<const BuildDescriptor> build;  // the matched build's descriptors
  std::string error;                       // empty when a build matched
  bool matched() const { return error.empty(); }
};
DiscCheck check_disc_image(std::span<const BuildDescriptor> descriptors, const std::filesystem::path& image);

// The label of the build a folder or disc image holds: for an image, the
// build it checks out as (nothing when it doesn't); for a folder, the build
// `pick_build` names. Nothing when that label is empty.
std::optional<std::string> label_of_found_build(const ProgramDescription& description,
                                                const std::filesystem::path& path);

// What the launcher says about a folder or image, in one line.
struct GameFileVerdict {
  std::string text;
  bool found = false;  // it can be started, perhaps after copying or unpacking
};

// A path that is there as a folder or a disc image gets the verdict on the
// game files it holds; one that is neither gets `unusable_game_path`'s text.
GameFileVerdict detect_game_files(const ProgramDescription& description, const std::filesystem::path& path);

// Why a path given for the game can't be one, before any file is looked for:
// "There is no file or folder <path>", or "<path> is neither a game folder
// nor a disc image this program can read" for a file (or anything else that
// isn't a folder) that holds no image. Nothing for a folder, a disc image,
// an empty path, and a path the system won't say anything about (no
// permission to look): the game-file checks then have their say.
std::optional<std::string> unusable_game_path(const std::filesystem::path& path);

// The game folder that a file given in its place stands for: the file's own
// folder when that holds a build's first file, else the folder above it (the
// Windows release's executable lies in "Kolv"). Nothing for a folder, a disc
// image, a path that isn't there, and a file in no game folder.
std::optional<std::filesystem::path> game_folder_of_file(const ProgramDescription& description,
                                                         const std::filesystem::path& path);

// The edition that the file names tell: "Windows 95 version", "DOS version"
// with " (German)" or " (English)" and ", Velloran"; nothing when neither
// executable nor KOLV.PAC is there.
std::optional<std::string> detect_edition(const std::filesystem::path& path);

// A warning for names in one folder that differ only in letter case, which
// leaves it open which of them the game reads.
struct CaseDuplicates {
  std::string headline;  // "Warning: 1 file is there twice", "Warning: <n> files are there twice"
  std::string hint;      // "Patch not copied over the old one?" or "... old ones?"
};

// Walks the tree (links not followed); each folder with such names is named
// on standard error. Nothing when there are none.
std::optional<CaseDuplicates> find_case_duplicates(const std::filesystem::path& folder);

}  // namespace recomp
