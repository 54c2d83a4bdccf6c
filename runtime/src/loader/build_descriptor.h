// One game file of one supported build, as the program description lists it.
#pragma once

#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct BuildDescriptor {
  std::string_view path;    // relative to the game folder, "/" between components, any letter case on disk
  std::string_view sha256;  // expected digest: 64 lowercase hexadecimal digits
  std::string_view label;   // the build's name as the player sees it
  u32 guest_base = 0;       // guest address at which the file's image is placed
  bool first_file = false;  // the first file (the main program) of a build
};

}  // namespace recomp
