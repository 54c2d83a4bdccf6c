#include "host/launcher/game_folder.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <vector>

#include "disc_folder.h"
#include "disc_image.h"
#include "disc_listing.h"
#include "disc_mounts.h"
#include "host/kolvpac/kolvpac.h"
#include "base/program_paths.h"
#include "host/launcher/settings.h"
#include "host/registry/unicode_lowercase.h"
#include "base/find_file.h"
#include "start/builds.h"
#include "base/text.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

constexpr int last_numbered_folder = 99;

// Anything at all at the path: a file, a folder, a link (even a dangling
// one). A path that can't be examined counts as taken.
bool something_is_at(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return false;
  return true;
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

// The DOS release's build: the one whose first file is "DRAV.EXE".
bool is_dos_build(std::span<const BuildDescriptor> build) {
  return !build.empty() && equals_ignore_ascii_case(build.front().path, "DRAV.EXE");
}

// A disc image of the DOS release: an installed copy can use no other.
bool is_dos_disc_image(const ProgramDescription& description, const fs::path& image) {
  const DiscCheck check = check_disc_image(description.builds, image);
  return check.matched() && is_dos_build(check.build);
}

// Where earlier runs made their folders when the base folder has moved
// since: beside the program, for a program run from its build folder, which
// now keeps its files in the XDG folders. What they made there is still
// used; nothing new is made there.
std::optional<fs::path> earlier_base_folder() {
  if (!files_kept_from_build_folder()) return std::nullopt;
  return program_folder();
}

// base/<name>, then <name>-2 ... <name>-99.
fs::path numbered_folder(const fs::path& base, const std::string& name, int number) {
  return base / (number == 1 ? name : name + "-" + std::to_string(number));
}

// The folder, or one of its numbered alternatives, that holds this disc
// unpacked; the search ends at the first name that is free.
std::optional<fs::path> unpacked_copy_in(const ProgramDescription& description, const fs::path& base,
                                         const std::string& name, const fs::path& image) {
  for (int number = 1; number <= last_numbered_folder; ++number) {
    const fs::path candidate = numbered_folder(base, name, number);
    if (!something_is_at(candidate)) return std::nullopt;
    if (is_unpacked_copy_of_disc(description, candidate, image)) return candidate;
  }
  return std::nullopt;
}

// The first of the numbered names that is free; base/<name> when none is.
fs::path first_free_folder(const fs::path& base, const std::string& name) {
  for (int number = 1; number <= last_numbered_folder; ++number)
    if (fs::path candidate = numbered_folder(base, name, number); !something_is_at(candidate)) return candidate;
  return base / name;
}

// The folders named "game..." in the base folder that hold the main archive,
// as an earlier unpack of the DOS disc leaves them; the first in path order.
std::optional<fs::path> earlier_dos_disc_in(const fs::path& base) {
  std::vector<fs::path> found;
  std::error_code error;
  fs::directory_iterator entries(base, error);
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    const fs::path& path = entries->path();
    if (path.filename().string().starts_with("game") && is_folder(path) && folder_or_parent_holds_main_archive(path))
      found.push_back(path);
  }
  if (found.empty()) return std::nullopt;
  return *std::min_element(found.begin(), found.end());
}

}  // namespace

std::optional<fs::path> parent_folder(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  if (error) return std::nullopt;
  absolute = absolute.lexically_normal();
  if (!absolute.has_filename()) absolute = absolute.parent_path();  // a trailing separator
  const fs::path parent = absolute.parent_path();
  if (parent.empty() || parent == absolute) return std::nullopt;
  return parent;
}

fs::path game_base_folder() {
  if (auto location = settings_location()) return location->data_folder;
  if (auto folder = program_folder()) return *folder;
  std::error_code error;
  fs::path current = fs::current_path(error);
  return error ? fs::path(".") : current;
}

std::vector<fs::path> game_search_folders() {
  std::error_code error;
  const fs::path working = fs::current_path(error);
  std::optional<fs::path> executable_folder;
  if (const fs::path executable = fs::read_symlink("/proc/self/exe", error); !error && executable.has_parent_path())
    executable_folder = executable.parent_path();
  std::optional<fs::path> base;
  if (auto location = settings_location()) base = location->data_folder;
  else base = program_folder();

  std::vector<fs::path> candidates{working / "game"};
  if (executable_folder) candidates.push_back(*executable_folder / "game");
  if (base) candidates.push_back(*base / "game");
  candidates.push_back(working);
  if (executable_folder) candidates.push_back(*executable_folder);

  std::vector<fs::path> places;
  for (const fs::path& candidate : candidates) {
    fs::path place = fs::absolute(candidate, error).lexically_normal();
    if (error) continue;
    if (!place.has_filename() && place.has_parent_path() && place != place.root_path()) place = place.parent_path();
    if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
  }
  return places;
}

std::string disc_unpack_folder_name(const ProgramDescription& description, const DiscCheck& check) {
  if (!check.matched() || check.build.empty() || description.builds.empty()) return "game";
  const std::string_view first = check.build.front().path;
  if (first == description.builds.front().path) return "game";
  std::string_view stem = first.substr(first.rfind('/') == std::string_view::npos ? 0 : first.rfind('/') + 1);
  stem = stem.substr(0, stem.find('.'));
  return "game-" + unicode_lowercase(stem);
}

fs::path find_disc_unpack_folder(const ProgramDescription& description, const fs::path& image) {
  const fs::path base = game_base_folder();
  const std::string name = disc_unpack_folder_name(description, check_disc_image(description.builds, image));
  if (auto unpacked = unpacked_copy_in(description, base, name, image)) return *unpacked;
  if (const auto earlier = earlier_base_folder())
    if (auto unpacked = unpacked_copy_in(description, *earlier, name, image)) return *unpacked;
  return first_free_folder(base, name);
}

bool is_unpacked_copy_of_disc(const ProgramDescription& description, const fs::path& folder, const fs::path& image) {
  if (check_game_files(description, folder)) return false;
  const DiscCheck check = check_disc_image(description.builds, image);
  if (!check.matched() || check.build.empty()) return false;
  const auto folder_build = pick_build(description.builds, folder);
  if (folder_build.empty() || check.build.front().path != folder_build.front().path) return false;
  DiscImageOpening opening = open_disc_image(image);
  if (!opening.image) return false;
  // A file shorter than the disc's (cut short or left empty by a power cut
  // during an unpack that wasn't flushed) makes the folder no copy of the
  // disc. A longer one is taken as the game's own: the game may add to a
  // file of its folder (a log), and a later start must find its folder.
  for (const DiscFileEntry& entry : list_disc_files(*opening.image)) {
    const std::optional<fs::path> file = find_file_case_insensitive(folder, entry.path);
    if (!file) return false;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(*file, error);
    if (error || size < entry.size) return false;
  }
  return true;
}

FolderChoice prepare_disc_folder(const ProgramDescription& description, const fs::path& disc,
                                 const UnpackProgress& progress) {
  if (!is_disc_image_path(disc)) return {disc, ""};
  const fs::path folder = find_disc_unpack_folder(description, disc);
  if (is_unpacked_copy_of_disc(description, folder, disc)) return {folder, ""};
  if (something_is_at(folder))
    return {{}, path_text(folder) + " is in the way: it holds other files. Move or delete it."};
  // Another copy of the program may have unpacked it meanwhile.
  const AlreadyMade unpacked = [&](const fs::path& target) { return is_unpacked_copy_of_disc(description, target, disc); };
  if (auto message = unpack_disc_image(disc, folder, progress, unpack_kolvpac_in_folder, unpacked))
    return {{}, *message};
  return {folder, ""};
}

FolderChoice copy_read_only_game_folder(const ProgramDescription& description, const fs::path& folder,
                                        const UnpackProgress& progress) {
  if (!is_folder(folder) || passes_write_test(folder)) return {folder, ""};
  const fs::path copy = game_base_folder() / "game";
  if (!check_game_files(description, copy)) return {copy, ""};
  if (const auto earlier = earlier_base_folder())
    if (!check_game_files(description, *earlier / "game")) return {*earlier / "game", ""};
  if (something_is_at(copy))
    return {{},
            path_text(folder) + " can't be written to, and " + path_text(copy) +
                " is in the way of a copy: it holds other files. Move or delete it."};
  // Another copy of the program may have copied it meanwhile.
  const AlreadyMade copied = [&](const fs::path& target) { return !check_game_files(description, target); };
  if (auto message = copy_game_folder(folder, copy, progress, unpack_kolvpac_in_folder, copied)) return {{}, *message};
  return {copy, ""};
}

bool needs_installed_copy_disc(const ProgramDescription& description, const fs::path& folder) {
  if (!is_folder(folder) || is_disc_image_path(folder) || check_game_files(description, folder)) return false;
  const auto build = pick_build(description.builds, folder);
  if (!is_dos_build(build)) return false;
  return !folder_or_parent_holds_main_archive(folder);
}

FolderChoice find_installed_copy_disc(const ProgramDescription& description, const fs::path& disc_option) {
  const std::string option_text = path_text(disc_option);
  if (disc_option.empty()) {
    if (auto found = earlier_dos_disc_in(game_base_folder())) return {*found, ""};
    if (const auto earlier = earlier_base_folder())
      if (auto found = earlier_dos_disc_in(*earlier)) return {*found, ""};
    return {{}, "No disc chosen for this installed copy"};
  }

  const std::string not_this_disc = "Not " + std::string(description.title) + "'s DOS disc: " + option_text;
  if (is_disc_image_path(disc_option)) {
    const DiscCheck check = check_disc_image(description.builds, disc_option);
    if (!check.matched()) return {{}, check.error + ": " + option_text};
    if (!is_dos_build(check.build)) return {{}, not_this_disc};
    return {disc_option, ""};
  }

  fs::path folder;
  if (is_folder(disc_option))
    folder = disc_option;
  else if (disc_option.has_parent_path())
    folder = disc_option.parent_path();
  if (is_folder(folder)) {
    if (!passes_write_test(folder))
      if (auto device = find_mounted_disc_device(folder)) return {*device, ""};
    // The CD is the folder that holds the main archive: a file or folder
    // picked inside it, as its "Kolv" folder, stands for it.
    if (folder_holds_main_archive(folder)) return {folder, ""};
    if (const auto parent = parent_folder(folder); parent && folder_holds_main_archive(*parent)) return {*parent, ""};
    if (auto image = find_disc_image_in_folder(folder))
      if (is_dos_disc_image(description, *image)) return {*image, ""};
  }
  return {{}, not_this_disc};
}

bool folder_holds_main_archive(const fs::path& folder) {
  return find_file_case_insensitive(folder, main_archive_marker).has_value();
}

bool folder_or_parent_holds_main_archive(const fs::path& folder) {
  if (!is_folder(folder)) return false;
  if (folder_holds_main_archive(folder)) return true;
  const auto parent = parent_folder(folder);
  return parent && folder_holds_main_archive(*parent);
}

}  // namespace recomp
