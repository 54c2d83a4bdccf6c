// From what the player gave to a writable folder the game can run from: a CD
// image is unpacked (once: a later start finds the unpacked folder), a
// read-only folder is copied (once: a later start reuses the copy), and a DOS
// copy installed to a hard disk, which reads the rest of the game from its CD,
// gets its disc.
//
// The folders made here lie in the base folder: the XDG data folder when
// settings live in the XDG folders, else the folder beside the program, else
// the working folder. They stay after the run and are never updated from
// their source; nothing that is in their way is ever removed. A program run
// from its build folder makes them in the XDG data folder, and still uses
// those that it made beside itself before.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/launcher/game_files.h"
#include "host/launcher/unpack.h"
#include "start/program_description.h"

namespace recomp {

// A folder (or disc) to use, or the message for the player.
struct FolderChoice {
  std::filesystem::path path;
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

// Where an installed copy is told apart from a complete one: the DOS release
// installed to a hard disk leaves this archive on the CD.
inline constexpr std::string_view main_archive_marker = "Kolv/MAIN.PAC";

std::filesystem::path game_base_folder();

// The folders the game is looked for in when none is given, in the order of
// the search and each once, made absolute: "game" in the working folder,
// "game" beside the executable, "game" in the base folder when the settings
// are kept in the XDG folders or the program is an AppImage (else that is
// the one beside the executable), the working folder, the executable's folder.
std::vector<std::filesystem::path> game_search_folders();

// "game" for a disc of the first build (and for a disc that doesn't check
// out); "game-" and the lower-case stem of its first file for another build's
// ("game-drav").
std::string disc_unpack_folder_name(const ProgramDescription& description, const DiscCheck& check);

// The folder the image is, or was, unpacked into: base/<name> when nothing is
// there or it already holds this disc, else the first of <name>-2 ...
// <name>-99 that is free or holds it, else base/<name> (which is then in the way).
// One beside a program run from its build folder that already holds it
// comes before a free name.
std::filesystem::path find_disc_unpack_folder(const ProgramDescription& description,
                                              const std::filesystem::path& image);

// Whether the folder passes the game-file checks as the same build the image
// holds, and holds every file of the image's listing at its listed size.
bool is_unpacked_copy_of_disc(const ProgramDescription& description, const std::filesystem::path& folder,
                              const std::filesystem::path& image);

// A disc image's unpacked folder, unpacking it when needed (the KOLV.PAC
// archive expanded as the last step); any other path as it is. While another
// copy of the program unpacks into the same folder, this waits for it
// (`progress.waiting` is told) and then takes the folder it made.
FolderChoice prepare_disc_folder(const ProgramDescription& description, const std::filesystem::path& disc,
                                 const UnpackProgress& progress);

// A folder the game can write into: the folder itself when it passes the
// write test (or isn't a folder), else base/game, copied there unless an
// earlier copy passes the checks (or another copy of the program, waited
// for, has made one that does); an earlier copy beside a program run from
// its build folder counts too.
FolderChoice copy_read_only_game_folder(const ProgramDescription& description, const std::filesystem::path& folder,
                                        const UnpackProgress& progress);

// A checked-out DOS release whose folder, and the folder's parent, lack the
// main archive: an installed copy that needs its CD.
bool needs_installed_copy_disc(const ProgramDescription& description, const std::filesystem::path& folder);

// The disc for an installed copy from the player's choice (empty: a folder
// "game..." of the base folder that holds the main archive, as an earlier
// unpack leaves it, else one beside a program run from its build folder): a
// disc image that checks out as the DOS release's, the device of a CD mounted
// at the chosen folder, the folder with the main archive (the chosen one, or
// its parent when that has it), or a DOS release's disc image in the chosen
// folder. A file chosen stands for its folder.
FolderChoice find_installed_copy_disc(const ProgramDescription& description, const std::filesystem::path& disc_option);

bool folder_holds_main_archive(const std::filesystem::path& folder);

// The folder's parent, resolved against the working folder; none for the root.
std::optional<std::filesystem::path> parent_folder(const std::filesystem::path& folder);
bool folder_or_parent_holds_main_archive(const std::filesystem::path& folder);

}  // namespace recomp
