// Loading the game's files into images for guest memory, and running the
// entry routines of loaded libraries.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "cpu/cpu_state.h"
#include "loader/build_descriptor.h"
#include "loader/loaded_image.h"

namespace recomp {

// Game files larger than this are refused unread: the game's are about 2 MB.
inline constexpr u64 max_game_file_size = u64{1} << 30;

// Finds the descriptor's file under the game folder (any letter case), reads
// it, parses it as a PE image or else as an LE image and moves it to the
// descriptor's guest base. Stops the game through the panic path when the
// file is missing, can't be read, or is neither kind of program.
LoadedModule load_guest_module(const std::filesystem::path& game_folder, const BuildDescriptor& descriptor);

// Copies the image to its base in guest memory that is still as freshly
// mapped (zero): the parts of the image that are zero are not written, so
// they cost no memory.
void copy_image_to_fresh_memory(u8* memory, const LoadedImage& image);

// Runs the entry routine of module `module_index` of the machine's module
// list (DllMain with DLL_PROCESS_ATTACH) unless it has run or must not run.
void run_module_entry(CpuState& c, std::size_t module_index);

}  // namespace recomp
