// The folder "beside the program" and the name the program's own files take.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace recomp {

// The parent folder of `APPIMAGE` when that is set, else of the running
// executable; none when neither can be found.
std::optional<std::filesystem::path> program_folder();

// The running executable's file stem; "recomp" when it can't be found.
std::string log_name_stem();

}  // namespace recomp
