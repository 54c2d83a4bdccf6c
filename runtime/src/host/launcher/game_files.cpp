/*
 * Decides whether a folder or a disc image holds the game in an accepted version, and words the
 * answer as a full report or as one line for the launcher. Files in a folder are read whole from
 * the host, files on an image through its listing or else out of the archive at its root; both are
 * hashed and held against the digest in their build's descriptor. detect_game_files runs the steps
 * in order: unusable paths, the edition told from file names, then the disc check or the folder
 * check. A folder is held to the build that pick_build chooses, while an image is tried against
 * one build after another. The state kept between calls is the set of checks already logged,
 * behind a mutex.
 */
#include "host/launcher/game_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <variant>
#include <vector>

#include "disc_file_access.h"
#include "disc_folder.h"
#include "disc_image.h"
#include "disc_listing.h"
#include "host/kolvpac/kolvpac.h"
#include "host/launcher/settings.h"
#include "host/launcher/sha256.h"
#include "host/registry/unicode_lowercase.h"
#include "base/find_file.h"
#include "loader/load_module.h"
#include "start/builds.h"
#include "start/executable_check.h"
#include "base/run_log.h"
#include "base/text.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// A game file read whole. Only regular files are opened, without blocking,
// so a FIFO or a device in a build file's place is refused, not waited on.
struct GameFileBytes {
  // Empty after an error and when too_large is set, but also for a file that is really empty, so
  // test the other two fields before hashing this.
  std::vector<u8> bytes;
  std::string error;       // the system's reason when it couldn't be read
  bool too_large = false;  // larger than any game file: not read
  // After a full read this is the count of bytes taken, which differs from the first measurement
  // if the file changed meanwhile.
  u64 size = 0;            // the file's size as the system gives it
};

GameFileBytes read_game_file(const fs::path& path) {
  GameFileBytes result;
  DiscFileHandle file = open_disc_file(path, false);
  if (!file.is_open()) {
    result.error = file.wrong_type ? "not a regular file" : system_error_text(file.error);
    return result;
  }
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) {
    result.error = system_error_text(errno);
    return result;
  }
  result.size = static_cast<u64>(info.st_size);
  // Tested before the buffer is sized, so a huge file costs no memory.
  if (result.size > max_game_file_size) {
    result.too_large = true;
    return result;
  }
  result.bytes.resize(static_cast<std::size_t>(result.size));
  std::size_t taken = 0;
  for (;;) {
    // A full buffer doesn't prove the end of the file; a read that returns 0 does, and it needs
    // room to be asked for. A file of 10,000 bytes may fill the buffer at once; it then grows to
    // 14,096 and the next read returns 0.
    if (taken == result.bytes.size()) {
      // The file may have grown since it was measured: read on to its end,
      // within the bound.
      if (result.bytes.size() > max_game_file_size) {
        // Reached once more than max_game_file_size bytes have come in. A file of exactly that
        // size gets past the test, is given one more block and ends at a read of 0.
        result.too_large = true;
        result.bytes.clear();
        return result;
      }
      result.bytes.resize(taken + 4096);
    }
    const ssize_t got = ::read(file.fd, result.bytes.data() + taken, result.bytes.size() - taken);
    // A signal came before any byte was read, so asking again loses nothing.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = system_error_text(errno);
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    taken += static_cast<std::size_t>(got);
  }
  // Cuts off the spare room; otherwise the digest would also cover the zero bytes behind the
  // file's end.
  result.bytes.resize(taken);
  result.size = taken;
  return result;
}

// The process's list of checks already in the run log, by key.
std::mutex logged_checks_mutex;
// Read and change it with logged_checks_mutex held. Nothing here empties it, so a check stays
// logged until the process ends.
std::set<std::string> logged_checks;

// The key decides what counts as the same check; the line is what gets written. The lock spans the
// look-up, the write and the insertion, so two threads with one key write one line. The mutex
// isn't recursive: write_run_log_line must not lead back here.
void log_once(const std::string& key, const std::string& line) {
  std::lock_guard lock(logged_checks_mutex);
  if (logged_checks.contains(key)) return;
  write_run_log_line(line);
  logged_checks.insert(key);
}

// The reason is part of the key, so a file refused first for its permissions and later for a read
// error gets a line for each.
void log_unreadable(const BuildDescriptor& descriptor, std::string_view host_path, std::string_view reason) {
  const std::string prefix = "checked " + std::string(descriptor.path) + " (" + std::string(host_path) + "): ";
  log_once(std::string(descriptor.path) + " " + std::string(host_path) + " unreadable " + std::string(reason),
           prefix + "can't be read: " + std::string(reason));
}

// Keyed by size where log_file_check uses the digest, since a file this large isn't hashed. For a
// file on a disc, host_path is the path of the image.
void log_too_large(const BuildDescriptor& descriptor, std::string_view host_path, u64 size) {
  const std::string prefix = "checked " + std::string(descriptor.path) + " (" + std::string(host_path) + "): ";
  log_once(std::string(descriptor.path) + " " + std::string(host_path) + " too large " + std::to_string(size),
           prefix + std::to_string(size) + " bytes, too large for a game file, different version");
}

// Two items give "A, B". verdict_line_of_report counts these separators, so the two must change
// together.
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string shown_folder(const fs::path& folder) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  return path_text(error ? folder : canonical);
}

// The KOLV.PAC at a disc's root, read the first time a build needs it.
struct DiscArchive {
  // Set before the search, so a disc without the archive isn't searched again for each further
  // descriptor.
  bool looked = false;
  bool present = false;
  // Kept for the whole check, because entries are unpacked out of it one at a time as descriptors
  // ask for them.
  std::vector<u8> bytes;
  std::optional<std::vector<KolvpacEntry>> directory;
};

constexpr std::string_view archive_name = "KOLV.PAC";

// Whether a listed path equals the wanted one with ASCII capitals folded.
bool same_disc_path(std::string_view listed, std::string_view wanted) {
  return equals_ignore_ascii_case(listed, wanted);
}

// The outcome of looking one descriptor up on a disc.
enum class DiscLookup { bytes, no_match, damaged };

// Looks in the listing first and in the archive only when the path isn't listed, so a loose file
// wins over a packed one of the same name. The result "bytes" means found, which includes a listed
// file over the bound: its size is set but its bytes stay empty, so the caller has to test the
// size before using them.
DiscLookup find_on_disc(const DiscImage& image, const std::vector<DiscFileEntry>& listing,
                        const BuildDescriptor& descriptor, DiscArchive& archive, std::vector<u8>& bytes, u64& size) {
  for (const DiscFileEntry& entry : listing) {
    if (!same_disc_path(entry.path, descriptor.path)) continue;
    size = entry.size;
    if (entry.size > max_game_file_size) return DiscLookup::bytes;  // too large: left unread
    DiscBytes read = read_disc_file(image, entry);
    if (!read.ok()) return DiscLookup::damaged;
    bytes = std::move(read.bytes);
    return DiscLookup::bytes;
  }
  if (!archive.looked) {
    archive.looked = true;
    for (const DiscFileEntry& entry : listing) {
      if (!same_disc_path(entry.path, archive_name)) continue;
      DiscBytes read = read_disc_file(image, entry);
      if (!read.ok()) return DiscLookup::damaged;
      archive.present = true;
      archive.bytes = std::move(read.bytes);
      archive.directory = parse_kolvpac_directory(archive.bytes);
      break;
    }
  }
  if (!archive.present || !archive.directory) return DiscLookup::no_match;
  for (const KolvpacEntry& entry : *archive.directory) {
    if (!same_disc_path(entry.name, descriptor.path)) continue;
    auto unpacked = unpack_kolvpac_entry(archive.bytes, entry);
    if (auto* data = std::get_if<std::vector<u8>>(&unpacked)) {
      bytes = std::move(*data);
      // The unpacked length, not the packed one, is what the caller logs and holds against the
      // bound.
      size = bytes.size();
      return DiscLookup::bytes;
    }
    return DiscLookup::no_match;
  }
  return DiscLookup::no_match;
}

// Answers whether a relative path is there, a file or a folder, in a folder
// (ASCII letters in any case, as the game finds its files) or on a disc image
// (both sides in lower case).
struct FileProbe {
  // Set for a folder and empty for an image; this alone decides where has() looks.
  std::optional<fs::path> folder;
  std::vector<std::string> disc_paths;  // folded

  bool has(std::string_view relative) const {
    if (folder) return find_file_case_insensitive(*folder, relative).has_value();
    const std::string wanted = unicode_lowercase(relative);
    // A folder counts as there when a listed path continues it with a slash: "handbuch" fits
    // "handbuch/a.txt" but not "handbuch2/a.txt".
    for (const std::string& path : disc_paths)
      if (path == wanted || (path.size() > wanted.size() && path.starts_with(wanted) && path[wanted.size()] == '/'))
        return true;
    return false;
  }
};

// An image is opened and listed once here, and later probes search that list. A folder is looked
// up on the host at each probe.
FileProbe probe_for(const fs::path& path) {
  FileProbe probe;
  if (!is_disc_image_path(path)) {
    probe.folder = path;
    return probe;
  }
  DiscImageOpening opening = open_disc_image(path);
  if (!opening.image) return probe;  // nothing is there
  for (const DiscFileEntry& entry : list_disc_files(*opening.image))
    probe.disc_paths.push_back(unicode_lowercase(entry.path));
  return probe;
}

// Goes by which files are there, without reading them, so an edition says nothing about whether
// the game is complete or accepted. The order counts: the Windows file settles it at once, and the
// German logo wins where both are there. DRAV.EXE with CUTS/E_LOGO.JV and HANDBUCH gives "DOS
// version (English), Velloran".
std::optional<std::string> edition_of(const FileProbe& probe) {
  if (probe.has("Kolv/WINKOLV.EXE")) return "Windows 95 version";
  if (!probe.has("DRAV.EXE") && !probe.has("KOLV.PAC")) return std::nullopt;
  std::string edition = "DOS version";
  if (probe.has("CUTS/G_LOGO.JV"))
    edition += " (German)";
  else if (probe.has("CUTS/E_LOGO.JV"))
    edition += " (English)";
  if (probe.has("HANDBUCH")) edition += ", Velloran";
  return edition;
}

// The first descriptor speaks for its whole build, so a label set only on a later one isn't shown.
std::optional<std::string> label_of(std::span<const BuildDescriptor> build) {
  if (build.empty() || build.front().label.empty()) return std::nullopt;
  return std::string(build.front().label);
}

// The report's line that names the trouble, as the launcher shows it.
std::string verdict_line_of_report(std::string_view report) {
  std::string line;
  bool found = false;
  while (!report.empty() && !found) {
    const std::size_t end = report.find('\n');
    std::string_view candidate = report.substr(0, end);
    if (candidate.ends_with('\r')) candidate.remove_suffix(1);
    // Without a line break the rest is the last line. There, end + 1 would wrap round to 0,
    // nothing would be removed and the loop would not end.
    report.remove_prefix(end == std::string_view::npos ? report.size() : end + 1);
    // These openings have to match the headings check_game_files writes. The first line that fits
    // wins, so a folder with both missing and different files is described by the missing ones.
    if (candidate.starts_with("Missing") || candidate.starts_with("From a different") ||
        candidate.starts_with("Can't be read")) {
      line = candidate;
      found = true;
    }
  }
  if (!found) return "Game files not found";
  const std::size_t colon = line.find(": ");
  if (colon == std::string::npos) return line;
  // Up to two names stay spelled out: "Missing: A, B" has one separator. Three names have two, and
  // the line gives way to a general sentence.
  std::size_t separators = 0;
  for (std::size_t at = line.find(", ", colon + 2); at != std::string::npos; at = line.find(", ", at + 2)) ++separators;
  if (separators < 2) return line;
  if (line.starts_with("Missing")) return "Game files are missing";
  if (line.starts_with("Can't be read")) return "Game files can't be read";
  return "Game files are from a different version";
}

// The path as the player can find it again: absolute, resolved where it can be.
std::string shown_path(const fs::path& path) {
  // canonical needs the path to exist. For one that doesn't, the absolute path is tidied as text
  // only: "../games" seen from /a/b becomes "/a/games".
  std::error_code error;
  const fs::path canonical = fs::canonical(path, error);
  if (!error) return path_text(canonical);
  const fs::path absolute = fs::absolute(path, error);
  return path_text(error ? path : absolute.lexically_normal());
}

// One file per build is enough to recognise a likely folder, not to accept it; check_game_files
// looks at the rest.
bool holds_first_file_of_a_build(std::span<const BuildDescriptor> descriptors, const fs::path& folder) {
  for (const auto& build : group_build_files(descriptors))
    if (!build.empty() && find_file_case_insensitive(folder, build.front().path)) return true;
  return false;
}

}  // namespace

// An empty result means the path is worth checking, not that the game is there. A path with a zero
// byte inside is passed over too, because c_str() would end at that byte and stat would look at a
// different path.
std::optional<std::string> unusable_game_path(const fs::path& path) {
  if (path.empty() || path.native().find('\0') != std::string::npos) return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // ENOTDIR comes when a file stands where the path needs a folder, so the path isn't there
    // either. Other failures, such as a denied permission, don't prove it absent and give no
    // message here.
    if (errno == ENOENT || errno == ENOTDIR) return "There is no file or folder " + shown_path(path);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode) || is_disc_image_path(path)) return std::nullopt;
  return shown_path(path) + " is neither a game folder nor a disc image this program can read";
}

// Finds the game folder from a file in it: the file's own folder is tried first, then the one
// above. If a build's first path is "Kolv/WINKOLV.EXE", choosing that file in "/games/Kolv" fails
// for "/games/Kolv" and succeeds for "/games".
std::optional<fs::path> game_folder_of_file(const ProgramDescription& description, const fs::path& path) {
  struct stat info {};
  if (path.empty() || path.native().find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0 ||
      S_ISDIR(info.st_mode) || is_disc_image_path(path))
    return std::nullopt;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if (holds_first_file_of_a_build(description.builds, folder)) return folder;
  std::error_code error;
  const fs::path above = fs::absolute(folder, error).lexically_normal().parent_path();
  if (!error && holds_first_file_of_a_build(description.builds, above)) return above;
  return std::nullopt;
}

// Two lower-case hex digits a byte, high half first, so 0x4f gives "4f". The comparison in
// digest_accepted is exact, so descriptors must hold their digests in lower case.
std::string sha256_digest_text(std::span<const u8> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const u8 byte : sha256_digest(bytes)) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

// A descriptor without a digest accepts any content, so true alone doesn't prove the version. For
// a file in a folder, check_game_files then asks executable_mismatch.
bool digest_accepted(const BuildDescriptor& descriptor, std::string_view digest_text) {
  return descriptor.sha256.empty() || descriptor.sha256 == digest_text;
}

void log_file_check(const BuildDescriptor& descriptor, std::string_view host_path, u64 size,
                    std::string_view digest_text) {
  const char* verdict = descriptor.sha256.empty()          ? "digest not pinned"
                        : descriptor.sha256 == digest_text ? "supported"
                                                           : "different version";
  // With the digest in the key, a file replaced while the program runs is logged anew, while the
  // same content at the same path is logged once.
  const std::string key = std::string(descriptor.path) + " " + std::string(host_path) + " " + std::string(digest_text);
  log_once(key, "checked " + std::string(descriptor.path) + " (" + std::string(host_path) +
                    "): " + std::to_string(size) + " bytes, sha256 " + std::string(digest_text) + ", " + verdict);
}

// Empty when no file of the picked build raised trouble, else the report for the player. The loop
// doesn't stop at the first trouble: each file goes into at most one of the three lists, so one
// report names them all.
std::optional<GameFileReport> check_game_files(const ProgramDescription& description, const fs::path& folder) {
  std::vector<std::string> missing, unreadable, different;
  for (const BuildDescriptor& descriptor : pick_build(description.builds, folder)) {
    const auto host = find_file_case_insensitive(folder, descriptor.path);
    if (!host) {
      missing.emplace_back(descriptor.path);
      continue;
    }
    const std::string host_path = path_text(*host);
    const GameFileBytes file = read_game_file(*host);
    // The error and the size are tested before hashing, since the bytes are empty in both cases
    // and would pass for an empty file.
    if (!file.error.empty()) {
      log_unreadable(descriptor, host_path, file.error);
      unreadable.push_back(std::string(descriptor.path) + " (" + file.error + ")");
      continue;
    }
    if (file.too_large) {
      log_too_large(descriptor, host_path, file.size);
      different.emplace_back(descriptor.path);
      continue;
    }
    const std::string digest = sha256_digest_text(file.bytes);
    log_file_check(descriptor, host_path, file.bytes.size(), digest);
    if (!digest_accepted(descriptor, digest)) {
      different.emplace_back(descriptor.path);
    } else if (descriptor.sha256.empty()) {
      // Without a digest, what is known of the executable decides.
      if (auto mismatch = executable_mismatch(description, descriptor, file.bytes)) {
        // The ending keeps this key apart from the one log_file_check has just stored for the same
        // path and digest; without it log_once would drop this line.
        log_once(std::string(descriptor.path) + " " + host_path + " " + digest + " mismatch",
                 "checked " + std::string(descriptor.path) + " (" + host_path + "): " + *mismatch +
                     ", different version");
        different.emplace_back(descriptor.path);
      }
    }
  }
  if (missing.empty() && unreadable.empty() && different.empty()) return std::nullopt;

  const std::string title(description.title);
  std::string report = title + " can't start, because of the files in this folder:\n" + shown_folder(folder) + "\n";
  // verdict_line_of_report reads these lines back: each heading must start its line, end in ": "
  // and have all its names on that line.
  if (!missing.empty()) report += "\nMissing: " + joined(missing) + "\n";
  if (!unreadable.empty()) report += "\nCan't be read: " + joined(unreadable) + "\n";
  if (!different.empty()) report += "\nFrom a different version: " + joined(different) + "\n";
  // A game put beside a program run from its build folder would go with the
  // next rebuild; the search looks in the XDG data folder too.
  std::string game_place = "beside it";
  if (const auto location = settings_location(); location && files_kept_from_build_folder())
    game_place = "in " + path_text(location->data_folder);
  report += "\n" + title + " needs " + std::string(description.description) +
            ".\n\nPut this program in the game's folder, or put the game's files in a folder named game " + game_place +
            ", or start it with the folder as its argument.";
  return report;
}

// Gives the first build whose files are all found and accepted. A file that isn't found rules out
// only its own build, and the next is tried. A damaged, too large or different file ends the whole
// check with its message.
DiscCheck check_disc_image(std::span<const BuildDescriptor> descriptors, const fs::path& image_path) {
  DiscCheck result;
  DiscImageOpening opening = open_disc_image(image_path);
  if (!opening.image) {
    result.error = "Not a disc image this can read";
    return result;
  }
  const DiscImage& image = *opening.image;
  const std::vector<DiscFileEntry> listing = list_disc_files(image);
  const std::string host_path = path_text(image_path);
  // Shared by the descriptors of all builds, so the archive is read at most once per check.
  DiscArchive archive;
  for (const auto& build : group_build_files(descriptors)) {
    bool matched = true;
    for (const BuildDescriptor& descriptor : build) {
      std::vector<u8> bytes;
      u64 size = 0;
      const DiscLookup lookup = find_on_disc(image, listing, descriptor, archive, bytes, size);
      if (lookup == DiscLookup::damaged) {
        result.error = "The disc image is damaged";
        return result;
      }
      if (lookup == DiscLookup::no_match) {
        matched = false;
        break;
      }
      // Has to come before hashing: the bytes of such a file were left unread, and a descriptor
      // without a digest would accept the digest of nothing.
      if (size > max_game_file_size) {
        log_too_large(descriptor, host_path, size);
        result.error = "This disc is a different version";
        return result;
      }
      const std::string digest = sha256_digest_text(bytes);
      log_file_check(descriptor, host_path, bytes.size(), digest);
      if (!digest_accepted(descriptor, digest)) {
        result.error = "This disc is a different version";
        return result;
      }
    }
    if (matched) {
      result.build = build;
      return result;
    }
  }
  // Reached when each build lacked at least one file; an image with nothing listed ends here with
  // "(0 files)".
  result.error = "Not this game's disc (" + std::to_string(listing.size()) + " files)";
  return result;
}

// For an image the label follows a full check. For a folder it is that of the build pick_build
// chooses, with no file verified here, so it doesn't show that the game can start.
std::optional<std::string> label_of_found_build(const ProgramDescription& description, const fs::path& path) {
  if (is_disc_image_path(path)) {
    const DiscCheck check = check_disc_image(description.builds, path);
    if (!check.matched()) return std::nullopt;
    return label_of(check.build);
  }
  return label_of(pick_build(description.builds, path));
}

std::optional<std::string> detect_edition(const fs::path& path) { return edition_of(probe_for(path)); }

GameFileVerdict detect_game_files(const ProgramDescription& description, const fs::path& path) {
  // Done first, so a path that doesn't exist is reported as such and not as a folder with missing
  // files.
  if (auto problem = unusable_game_path(path)) return {*problem, false};
  const std::optional<std::string> edition = detect_edition(path);
  // Goes before a trouble only, as in "DOS version: Missing: DRAV.EXE"; the lines for a found game
  // work the name in themselves.
  const std::string prefix = edition ? *edition + ": " : "";
  GameFileVerdict verdict;

  if (is_disc_image_path(path)) {
    const DiscCheck check = check_disc_image(description.builds, path);
    if (!check.matched()) {
      verdict.text = prefix + check.error;
      return verdict;
    }
    // The label of the matched build goes before the edition told from file names; with neither,
    // the line names no edition.
    const std::optional<std::string> name = label_of(check.build) ? label_of(check.build) : edition;
    verdict.text = name ? "Found: " + *name + ", disc image" : "Disc image found, unpacked at start";
    verdict.found = true;
    return verdict;
  }

  const std::optional<GameFileReport> report = check_game_files(description, path);
  if (report) {
    verdict.text = prefix + verdict_line_of_report(*report);
    return verdict;
  }
  // The write test alone decides the wording "on disc", and it is run only for a folder that has
  // passed the check.
  const bool on_disc = !passes_write_test(path);
  const std::optional<std::string> label = label_of(pick_build(description.builds, path));
  const std::optional<std::string> name = label ? label : edition;
  if (name)
    verdict.text = "Found: " + *name + (on_disc ? ", on disc" : "");
  else
    verdict.text = on_disc ? "Game found on disc, copied at start" : "Game files found";
  verdict.found = true;
  return verdict;
}

// Walks the folder and those below it with a list of folders still to visit; one that can't be
// opened is passed over. Names are compared within their own folder, and each copy beyond the
// first counts: README, Readme and readme side by side add 2.
std::optional<CaseDuplicates> find_case_duplicates(const fs::path& folder) {
  std::size_t total = 0;
  std::vector<fs::path> pending{folder};
  while (!pending.empty()) {
    const fs::path current = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator entries(current, error);
    if (error) continue;
    std::vector<std::string> names;
    for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
      if (error) break;
      std::error_code type_error;
      // symlink_status doesn't follow links, so a link to a folder adds its name but isn't
      // entered; a link pointing back up could otherwise send the walk round in circles.
      if (entries->symlink_status(type_error).type() == fs::file_type::directory && !type_error)
        pending.push_back(entries->path());
      names.push_back(unicode_lowercase(utf8_lossy(entries->path().filename().string())));
    }
    // unique drops only equal neighbours, so the names must be sorted first. From a, a, a, b it
    // leaves two, and 4 - 2 gives 2 repeats.
    std::sort(names.begin(), names.end());
    const std::size_t repeats =
        names.size() - static_cast<std::size_t>(std::unique(names.begin(), names.end()) - names.begin());
    if (repeats > 0) {
      const std::string line = "launcher: " + path_text(current) + " has names that differ only in case\n";
      std::fwrite(line.data(), 1, line.size(), stderr);
      total += repeats;
    }
  }
  // Nothing was counted, which is also the answer for a folder that couldn't be listed.
  if (total == 0) return std::nullopt;
  if (total == 1) return CaseDuplicates{"Warning: 1 file is there twice", "Patch not copied over the old one?"};
  return CaseDuplicates{"Warning: " + std::to_string(total) + " files are there twice",
                        "Patch not copied over the old ones?"};
}

}  // namespace recomp
