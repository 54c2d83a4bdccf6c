// Whether a build's main executable is the one its translated code was made
// for, as far as the program can tell without a pinned digest: it is a PE or
// LE program, a PE one wants the build's guest base as its image base, its
// entry point is a translated routine, and the routines and the globals that
// the declarations name lie in it (the routines in its code, where it names
// its sections). A build without translated routines is known too little to
// be checked.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cpu/types.h"
#include "start/program_description.h"

namespace recomp {

// Nothing when the bytes fit what the description knows of the descriptor's
// build, else why not, for the run log ("the entry point 0x401000 isn't a
// translated routine"). Only the first file of a build is checked.
std::optional<std::string> executable_mismatch(const ProgramDescription& description,
                                               const BuildDescriptor& descriptor, std::span<const u8> bytes);

}  // namespace recomp
