// This program's description: the game, its two releases and their tables
// of translated functions.
#pragma once

#include "start/program_description.h"

namespace kolv {

const recomp::ProgramDescription& program_description();

}  // namespace kolv
