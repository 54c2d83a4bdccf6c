// Feeds arbitrary bytes to the KOLV.PAC reader and checks what it promises:
// every name stays a plain relative path inside the unpack folder, and every
// entry either unpacks to exactly its size or is reported damaged by name.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "host/kolvpac/kolvpac.h"

namespace {

bool is_safe_name(std::string_view name) {
  if (name.starts_with("AUDIO/")) name.remove_prefix(6);
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || byte == '/' || byte == '\\') return false;
    // C1 control characters, U+0080 to U+009F.
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0xA0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  const std::span<const u8> archive(data, size);
  const auto entries = parse_kolvpac_directory(archive);
  if (!entries) return 0;
  if (entries->size() > size / 29) std::abort();
  // Sizes are bounded per entry, but a short input may list many entries that
  // share one long chain: a budget keeps each input quick.
  u64 budget = u64{64} << 20;
  for (const KolvpacEntry& entry : *entries) {
    if (!is_safe_name(entry.name)) std::abort();
    if (entry.size > budget) continue;
    budget -= entry.size;
    const KolvpacEntryBytes unpacked = unpack_kolvpac_entry(archive, entry);
    if (const auto* bytes = std::get_if<std::vector<u8>>(&unpacked)) {
      if (bytes->size() != entry.size) std::abort();
    } else if (std::get<std::string>(unpacked) != "KOLV.PAC is damaged at " + entry.name) {
      std::abort();
    }
  }
  return 0;
}
