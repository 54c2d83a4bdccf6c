// The Windows release's registry, kept in "recomp-registry.txt" in the game
// folder.
#pragma once

#include <filesystem>
#include <span>

#include "sys/program_description.h"

namespace recomp {

struct RegistryStore {};

// Loads the store of the game folder over the description's default values.
// The store file itself comes with the registry functions; until then the
// game runs with no registry (no advapi32 function is bound yet either).
RegistryStore load_registry_store(const std::filesystem::path& game_folder, std::span<const RegistryDefault> defaults);

}  // namespace recomp
