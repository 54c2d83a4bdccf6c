// Finding a game file whatever the letter case of its names on the disk.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

// The host path of `relative_path` ("/" between components) under `folder`,
// each component matched against the folder's listing with the 26 ASCII
// letters folded to small letters and nothing else folded. The first entry in
// listing order that matches wins, even over an exact match. Nothing when a
// component matches no entry, a folder can't be listed, or a component is
// empty (an empty path, "//" or a trailing "/").
std::optional<std::filesystem::path> find_file_case_insensitive(const std::filesystem::path& folder,
                                                                std::string_view relative_path);

}  // namespace recomp
