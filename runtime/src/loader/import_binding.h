// Binding the imports of the loaded game files: each import slot receives
// either the address of another loaded module's export or the thunk address
// of an import entry whose handler the runtime's name tables choose.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/cpu_state.h"
#include "loader/loaded_image.h"

namespace recomp {

// The runtime's handler for a function of a DLL (the DLL name in lowercase;
// the function's name, or "#" and the ordinal in decimal), or nullptr when it
// has none.
HostFunction bind_import(std::string_view dll, std::string_view function);

// Binds every import of every module, modules in load order and imports in
// each module's order, and writes the slots. An import of a loaded module
// that exports it is linked to that export; every other distinct
// "<dll>!<function>" (or "<dll>!#<ordinal>") gets one import entry, with a
// handler or without. The images must already lie in guest memory.
void bind_imports(CpuState& c, std::span<const LoadedModule> modules);

// The names of the import entries without a handler, in entry order.
std::vector<std::string> unbound_import_names(const CpuState& c);

// Writes those names, joined by line feeds, to `path` (replacing the file; an
// empty file when every entry has a handler). A failed write is ignored.
void write_unbound_imports_file(const CpuState& c, const std::filesystem::path& path);

}  // namespace recomp
