// Feeds arbitrary bytes to the registry store as its file in a game folder
// and checks what it promises: nothing but UTF-8 text is read, every path it
// keeps is in small letters, the values take no more room than the text they
// came from, and saving them writes a file that loads back to the same
// values.
//
// Parser file: runtime/src/host/registry/registry_store.cpp
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "fuzz_folder.h"
#include "host/registry/registry_store.h"
#include "host/registry/unicode_lowercase.h"
#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  static const fuzzing::FuzzFolder folder("kolv-registry-fuzz");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const RegistryDefault defaults[] = {
      {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"},
      {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
  };
  RegistryValues default_values;
  for (const RegistryDefault& entry : defaults) put_registry_default(default_values, entry);

  const std::filesystem::path file = folder.path() / registry_store_file_name;
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  RegistryStore store = load_registry_store(folder.path(), defaults);

  RegistryValues values = default_values;
  if (!read_registry_store_text(bytes, values)) {
    if (is_valid_utf8(bytes) || values != default_values || store.values != default_values) std::abort();
  } else if (store.values != values) {
    std::abort();
  }

  // Lowercasing can turn two bytes into three; data takes two digits a byte.
  std::size_t kept = 0, allowed = 2 * size;
  for (const auto& [path, value] : default_values) allowed += path.size() + value.data.size();
  for (const auto& [path, value] : store.values) {
    if (unicode_lowercase(path) != path || !is_valid_utf8(path)) std::abort();
    kept += path.size() + value.data.size();
  }
  if (kept > allowed) std::abort();

  const std::string text = format_registry_store(store.values);
  if (text.size() != registry_store_text_size(store.values)) std::abort();
  const bool saved = save_registry_store(store);
  if (saved != (text.size() <= max_registry_store_bytes)) std::abort();
  if (saved) {
    const RegistryStore again = load_registry_store(folder.path(), defaults);
    if (again.values != store.values) std::abort();
  }
  folder.empty();
  return 0;
}
