/*
 * Resolves each import of the loaded modules to a 32-bit value in its slot. Exports of the loaded
 * modules are tried first; the name tables are asked only about what these don't supply. Such an
 * import gets a thunk address made from its entry's index in c.imports, so entries may be appended
 * but not reordered or removed once slots are written. An entry that found no handler stays in the
 * list, and the last two functions report it.
 */
#include "loader/import_binding.h"

#include <fstream>
#include <string_view>
#include <unordered_map>

#include "cpu/guest_memory.h"
#include "host/import_names.h"

namespace recomp {
namespace {

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

// The export of a loaded module that carries out the import, when the DLL is
// one of the loaded modules and exports it.
const ImageExport* find_linked_export(std::span<const LoadedModule> modules, std::string_view dll,
                                      const ImageImport& import) {
  for (const LoadedModule& module : modules) {
    if (module.name != dll || module.image.exports.empty()) continue;
    for (const ImageExport& e : module.image.exports) {
      // A nameless export never equals a function name, so it is reached by ordinal only, while an
      // import by ordinal also matches a named export. Names compare with case.
      const bool same = import.function ? e.name == import.function : e.ordinal == import.ordinal;
      if (same) return &e;
    }
    // The first module of that name with exports decides; a miss goes to the name tables, not to a
    // later namesake.
    return nullptr;
  }
  return nullptr;
}

}  // namespace

// The comparisons are exact, so the DLL name must already be lowercase. An unknown DLL and an
// unknown function both give nullptr.
HostFunction bind_import(std::string_view dll, std::string_view function) {
  if (dll == "kernel32.dll") return match_kernel32_name(function);
  if (dll == "user32.dll") return match_user32_name(function);
  if (dll == "gdi32.dll") return match_gdi32_name(function);
  if (dll == "advapi32.dll") return match_advapi32_name(function);
  if (dll == "comctl32.dll") return match_comctl32_name(function);
  if (dll == "winmm.dll") return match_winmm_name(function);
  if (dll == "audio.dll") return match_audio_dll_name(function);
  if (dll == "msvfw32.dll") return match_msvfw32_name(function);
  if (dll == "dplayx.dll") return match_dplayx_name(function);
  if (dll == "glide2x.dll") return match_glide_name(function);
  if (dll == "ddraw.dll") return match_ddraw_name(function);
  if (dll == "dinput.dll") return match_dinput_name(function);
  if (dll == "dsound.dll") return match_dsound_name(function);
  return nullptr;
}

void bind_imports(CpuState& c, std::span<const LoadedModule> modules) {
  // Display name -> entry index, over every module and over entries already
  // there, so that equal names share one thunk address.
  std::unordered_map<std::string, u32> entry_of;
  for (u32 i = 0; i < c.imports.size(); ++i) entry_of.emplace(c.imports[i].name, i);

  for (const LoadedModule& module : modules) {
    for (const ImageImport& import : module.image.imports) {
      const std::string dll = ascii_lowercase(import.dll.str());
      if (const ImageExport* e = find_linked_export(modules, dll, import)) {
        wr32(c, import.slot, e->address);
        continue;
      }
      const std::string function = import.function ? *import.function : "#" + std::to_string(import.ordinal);
      std::string name = dll + "!" + function;
      // The size before the push is the new entry's index. With 5 entries, a new name gets index 5
      // and the slot import_thunk_base + 5; a later import of that name finds 5 and adds nothing.
      auto [it, added] = entry_of.try_emplace(std::move(name), static_cast<u32>(c.imports.size()));
      if (added) c.imports.push_back({it->first, bind_import(dll, function)});
      wr32(c, import.slot, import_thunk_base + it->second);
    }
  }
}

std::vector<std::string> unbound_import_names(const CpuState& c) {
  std::vector<std::string> names;
  for (const ImportEntry& entry : c.imports)
    if (!entry.handler) names.push_back(entry.name);
  return names;
}

void write_unbound_imports_file(const CpuState& c, const std::filesystem::path& path) {
  std::string text;
  const std::vector<std::string> names = unbound_import_names(c);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += '\n';
    text += names[i];
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace recomp
