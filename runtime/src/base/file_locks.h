// Advisory whole-file locks between copies of the program, and whether an
// open file is still the one its path names (a lock taken on a file that
// another copy has since moved aside or removed guards nothing).
#pragma once

#include <filesystem>

namespace recomp {

// Whether the open file is the one the path names now.
bool is_file_at(int descriptor, const std::filesystem::path& path);

// An exclusive lock on the whole open file, tried without waiting (a try
// that a signal interrupts is made again): taken, held by another open file
// description (another copy of the program), or failed, with errno telling
// why (a file system without such locks, say).
enum class LockTry { taken, held_elsewhere, failed };
LockTry try_lock_file(int descriptor);

}  // namespace recomp
