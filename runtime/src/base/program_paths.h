// The folder "beside the program" and the name the program's own files take.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

// The file the build writes beside the program it makes (the CMake function
// `recomp_mark_build_folder`). A program folder that holds it is part of a
// build, which a rebuild may remove whole; an installed or packaged copy of
// the program never carries it.
inline constexpr std::string_view build_folder_marker = "recomp-build-folder.txt";

// The parent folder of `APPIMAGE` when that is set, else of the running
// executable; none when neither can be found.
std::optional<std::filesystem::path> program_folder();

// Whether the program folder holds the build's marker file: the program runs
// from its build folder, and the player's files must not be kept beside it.
bool runs_from_build_folder();

// The running executable's file stem; "recomp" when it can't be found.
std::string log_name_stem();

}  // namespace recomp
