// The block device behind a mounted CD, found in the system's mount table.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

// A mount-table field with its octal escapes undone: a backslash and three
// characters that read as an octal number of one byte become that byte ("\040"
// is a space); any other backslash stays.
std::string decode_mount_field(std::string_view field);

// The device of the first line of a mount table (as "/proc/self/mounts"
// writes it) whose mount point is `folder`, compared component by component,
// and whose device begins with "/dev/"; lines of other devices mounted there
// are passed over.
std::optional<std::string> mount_table_device(std::string_view table, const std::filesystem::path& folder);

// The device of the CD mounted at `folder`: found in the table for the
// folder's canonical path, and only when it is a block device that opens as a
// CD image. Nothing when the folder can't be resolved or the table read.
std::optional<std::filesystem::path> find_mounted_disc_device(const std::filesystem::path& folder);

// The same with the mount table's text given.
std::optional<std::filesystem::path> find_mounted_disc_device(const std::filesystem::path& folder,
                                                              std::string_view mount_table);

}  // namespace recomp
