#include "host/registry/registry_store.h"

namespace recomp {

RegistryStore load_registry_store(const std::filesystem::path&, std::span<const RegistryDefault>) { return {}; }

}  // namespace recomp
