// Feeds arbitrary bytes to the KOLV.PAC reader as the player's disc brings
// it: as KOLV.PAC in a folder that the finishing step of unpacking expands,
// and in memory as the disc check reads a build's file from it. Checks what
// it promises: every name stays a plain relative path inside the folder,
// nothing but the entries' files is written there, a file written has its
// entry's size, and any failure is reported by its text. The real limits
// apply: an archive that would unpack past them must stop at once.
//
// Parser file: runtime/src/host/kolvpac/kolvpac.cpp
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_folder.h"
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
  static const fuzzing::FuzzFolder folder("kolv-pac-fuzz");
  const std::span<const u8> archive(data, size);
  const auto entries = parse_kolvpac_directory(archive);
  if (entries) {
    if (entries->size() > size / 29) std::abort();
    for (const KolvpacEntry& entry : *entries)
      if (!is_safe_name(entry.name)) std::abort();
    // The disc check reads one entry in memory.
    if (!entries->empty()) {
      const KolvpacEntry& first = entries->front();
      const KolvpacEntryBytes unpacked = unpack_kolvpac_entry(archive, first);
      if (const auto* bytes = std::get_if<std::vector<u8>>(&unpacked)) {
        if (bytes->size() != first.size) std::abort();
      } else if (std::get<std::string>(unpacked) != "KOLV.PAC is damaged at " + first.name) {
        std::abort();
      }
    }
  }

  const std::filesystem::path path = folder.path() / "kolv.pac";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::optional<std::string> failure = unpack_kolvpac_in_folder(folder.path());
  if (!entries) {
    if (failure != "KOLV.PAC isn't an archive this can read") std::abort();
  } else if (failure) {
    const bool damaged = failure->starts_with("KOLV.PAC is damaged at ");
    const bool unwritable = failure->find(" couldn't be written: ") != std::string::npos;
    if (!damaged && !unwritable) std::abort();
  }

  // What lies in the folder: the archive (or an entry of its name) and the
  // entries' files, each of its last entry's size once the whole archive
  // went through.
  std::map<std::string, u64> sizes{{"kolv.pac", size}};
  if (entries)
    for (const KolvpacEntry& entry : *entries) sizes[entry.name] = entry.size;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder.path(), error), end; !error && it != end;
       it.increment(error)) {
    if (it->is_symlink()) std::abort();
    if (!it->is_regular_file()) continue;
    const std::string relative = it->path().lexically_relative(folder.path()).generic_string();
    const auto found = sizes.find(relative);
    if (found == sizes.end()) std::abort();
    if (!failure && relative != "kolv.pac" && it->file_size() != found->second) std::abort();
  }
  folder.empty();
  return 0;
}
