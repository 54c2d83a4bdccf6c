// Folder checks of the launcher and start-up: the image a folder holds, and
// whether the game could write into a folder.
#pragma once

#include <filesystem>
#include <optional>

namespace recomp {

// The CD image in a folder: of the entries that are images and open as one,
// in byte order of their names, the first CUE sheet, else the first CCD file,
// else the only one. Nothing when there are several plain images (which one
// is meant can't be told), none, or the folder can't be listed.
std::optional<std::filesystem::path> find_disc_image_in_folder(const std::filesystem::path& folder);

// Whether a file can be made in the folder: creates ".recomp-write-test"
// there (emptied when it exists, permission bits 666 before the mask), closes
// and removes it. An existing link or FIFO of that name is not followed or
// waited on: it fails the test.
bool passes_write_test(const std::filesystem::path& folder);

}  // namespace recomp
