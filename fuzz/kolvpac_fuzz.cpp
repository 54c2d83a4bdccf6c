// Feeds arbitrary bytes to the KOLV.PAC reader as the player's disc brings
// it: as KOLV.PAC in a folder that the finishing step of unpacking expands,
// and in memory as the disc check reads a build's file from it. Checks what
// it promises: every name stays a plain relative path inside the folder,
// nothing but the entries' files is written there, a file written has its
// entry's size, and any failure is reported by its text. The real limits
// apply: an archive that would unpack past them must stop at once.
//
// The first input byte chooses, by its bits 0-3, what the folder holds; the
// rest is the archive:
//   0  KOLV.PAC alone, as kolv.pac (and 9 to 15 the same)
//   1  KOLV.PAC, so spelled, beside a file and a folder of other names
//   2  the archive under another name, kolv.bak: there is nothing to unpack
//   3  nothing: the folder is missing, and stays so
//   4  a folder named kolv.pac, which can't be read as the archive
//   5  kolv.pac as a link to a file whose reads fail: the process's own
//      memory, read from address 0, where nothing lies
//   6  kolv.pac as a link to nothing
//   7  kolv.pac alone, unpacked into a folder that can't be made, as it
//      would lie under a file
//   8  kolv.pac alone, unpacked into a folder where nothing can be made and
//      no space is free, one of the process's own in /proc
//
// Parser file: runtime/src/host/kolvpac/kolvpac.cpp
#include <algorithm>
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

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  static const fuzzing::FuzzFolder folder("kolv-pac-fuzz");
  if (size == 0) return 0;
  const unsigned holds = (data[0] & 15) <= 8 ? data[0] & 15 : 0;
  const std::span<const u8> archive(data + 1, size - 1);
  const auto entries = parse_kolvpac_directory(archive);
  if (entries) {
    if (entries->size() > archive.size() / 29) std::abort();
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

  // What lies in the folder before: the archive (or what stands in its
  // place) and the other entries, with their sizes.
  const std::string archive_name = holds == 1 ? "KOLV.PAC" : holds == 2 ? "kolv.bak" : "kolv.pac";
  const std::filesystem::path path = folder.path() / archive_name;
  std::map<std::string, u64> sizes;
  switch (holds) {
    case 3: break;
    case 4: std::filesystem::create_directory(path); break;
    case 5: std::filesystem::create_symlink("/proc/self/mem", path); break;
    case 6: std::filesystem::create_symlink("missing", path); break;
    case 1:
      write_file(folder.path() / "readme.txt", archive.first(std::min<std::size_t>(archive.size(), 7)));
      sizes["readme.txt"] = std::min<std::size_t>(archive.size(), 7);
      std::filesystem::create_directory(folder.path() / "data");
      [[fallthrough]];
    default:
      write_file(path, archive);
      sizes[archive_name] = archive.size();
      break;
  }

  const bool elsewhere = holds == 7 || holds == 8;
  const std::filesystem::path target = holds == 7 ? path / "target" : "/proc/self/fdinfo";
  const std::optional<std::string> failure = holds == 3   ? unpack_kolvpac_in_folder(folder.path() / "missing")
                                             : elsewhere ? unpack_kolvpac_archive(archive, target)
                                                         : unpack_kolvpac_in_folder(folder.path());
  if (holds == 2 || holds == 3) {
    if (failure || std::filesystem::exists(folder.path() / "missing")) std::abort();  // nothing to unpack
  } else if (holds >= 4 && holds <= 6) {
    if (!failure || !failure->starts_with(path.string() + " can't be read: ")) std::abort();
  } else if (!entries) {
    if (failure != "KOLV.PAC isn't an archive this can read") std::abort();
  } else if (failure) {
    const bool damaged = failure->starts_with("KOLV.PAC is damaged at ");
    const bool unwritable = failure->find(" couldn't be written: ") != std::string::npos;
    if (!damaged && !unwritable) std::abort();
  } else if (elsewhere) {
    std::abort();  // an entry can't be written there
  }

  // What lies in the folder: what lay there and the entries' files, each of
  // its last entry's size once the whole archive went through, but for a
  // folder that isn't unpacked into.
  if (entries && holds < 2)
    for (const KolvpacEntry& entry : *entries) sizes[entry.name] = entry.size;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(folder.path(), error), end; !error && it != end;
       it.increment(error)) {
    const std::string relative = it->path().lexically_relative(folder.path()).generic_string();
    if (it->is_symlink()) {
      if (relative != archive_name || (holds != 5 && holds != 6)) std::abort();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const auto found = sizes.find(relative);
    if (found == sizes.end()) std::abort();
    if (!failure && relative != archive_name && it->file_size() != found->second) std::abort();
  }
  folder.empty();
  return 0;
}
