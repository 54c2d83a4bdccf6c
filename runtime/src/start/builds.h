// Which descriptors form one build, and which build a game folder holds.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "start/program_description.h"

namespace recomp {

// The builds as sub-ranges of the descriptor list, in list order: each begins
// at index 0 or at a descriptor whose `first_file` is set.
std::vector<std::span<const BuildDescriptor>> group_build_files(std::span<const BuildDescriptor> descriptors);

// The first build whose first file exists in the folder (found without regard
// to ASCII case); the first build when none does; empty for no descriptors.
std::span<const BuildDescriptor> pick_build(std::span<const BuildDescriptor> descriptors,
                                            const std::filesystem::path& folder);

}  // namespace recomp
