// The game thread: from a chosen game folder to the game's entry point.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "start/program_description.h"

namespace recomp {

struct GameThreadInputs {
  const ProgramDescription* description = nullptr;
  std::filesystem::path game_folder;
  std::optional<std::filesystem::path> disc_folder;  // a DOS copy installed to a hard disk
  std::vector<bool> switches;                        // one flag per GuestSwitch
  std::vector<bool> mods;                            // one flag per ModDescriptor
  std::string command_line;                          // the Windows release's
};

// Loads the build the folder holds, builds the machine, binds the imports and
// runs the game's entry point; returns when it returns. Every failure stops
// the game through the panic path (a `Panic` leaves this function).
void game_thread_main(const GameThreadInputs& inputs);

}  // namespace recomp
