// Feeds arbitrary bytes to the registry store's loader as the text of a store
// file and checks what it promises: nothing but UTF-8 text is read, every
// path it keeps is in small letters, the values take no more room than the
// text they came from, and saving them gives a text that loads back to the
// same values.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/registry/registry_store.h"
#include "host/registry/unicode_lowercase.h"
#include "base/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  RegistryValues values;
  put_registry_default(values, {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"});
  put_registry_default(values, {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"});
  const RegistryValues defaults = values;

  if (!read_registry_store_text(bytes, values)) {
    if (is_valid_utf8(bytes) || values != defaults) std::abort();
    return 0;
  }

  // Lowercasing can turn two bytes into three; data takes two digits a byte.
  std::size_t kept = 0, allowed = 2 * size;
  for (const auto& [path, value] : defaults) allowed += path.size() + value.data.size();
  for (const auto& [path, value] : values) {
    if (unicode_lowercase(path) != path || !is_valid_utf8(path)) std::abort();
    kept += path.size() + value.data.size();
  }
  if (kept > allowed) std::abort();

  const std::string text = format_registry_store(values);
  if (text.size() != registry_store_text_size(values)) std::abort();
  RegistryValues again;
  if (!read_registry_store_text(text, again) || again != values) std::abort();
  return 0;
}
