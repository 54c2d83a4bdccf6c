// Feeds arbitrary bytes to the registry store as its file in a game folder
// and checks what it promises: nothing but UTF-8 text is read, every path it
// keeps is in small letters, the values take no more room than the text they
// came from, and saving them writes a file that loads back to the same
// values; a save that fails leaves what lay at the store's path as it was
// and no temporary file beside it.
//
// The store here has a size limit of 4096 bytes (the game's is 4 MiB): the
// paths at and past the limit are the same, and an input reaches them in
// the time of any other instead of in seconds.
//
// The first input byte chooses, by its bits 0-3, what lies at the store's
// path; the rest is the bytes:
//   0  a file of the bytes (and 9 to 15 the same); past the size limit, too
//      big to be read
//   1  nothing: the file is missing
//   2  a folder
//   3  a FIFO (the read must not wait for a writer; the save replaces it)
//   4  nothing, as the game folder is a file of the bytes: the store can't
//      be read, nor its temporary made
//   5  a file of the size limit: the first half of the bytes over and over,
//      then the second half (as much of it as the limit holds); read, and
//      saved only while its values' text stays within the limit
//   6  a file of the bytes, then zeros to a byte past the size limit: too
//      big to be read
//   7  a file of the bytes, and the store has no file to save to (as before
//      a game folder is known): nothing is saved
//   8  a link to a file whose reads fail: the process's own memory, read
//      from address 0, where nothing lies (the save replaces the link)
//
// Parser file: runtime/src/host/registry/registry_store.cpp
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_folder.h"
#include "host/registry/registry_store.h"
#include "host/registry/unicode_lowercase.h"
#include "base/text.h"

namespace {

constexpr std::size_t limit = 4096;

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a regular file, or nothing.
std::optional<std::string> file_bytes(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  static const fuzzing::FuzzFolder folder("kolv-registry-fuzz");
  if (size == 0) return 0;
  const unsigned lies = (data[0] & 15) <= 8 ? data[0] & 15 : 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const RegistryDefault defaults[] = {
      {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\War", "C:\\GAME\\Kolv\\"},
      {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
  };
  RegistryValues default_values;
  for (const RegistryDefault& entry : defaults) put_registry_default(default_values, entry);

  // The file's bytes, where the store is a file.
  std::string text_read(bytes);
  if (const std::string_view repeated = bytes.substr(0, bytes.size() / 2); lies == 5 && !repeated.empty()) {
    const std::string_view rest = bytes.substr(repeated.size(), limit);
    text_read.clear();
    while (text_read.size() + rest.size() < limit) text_read += repeated;
    text_read.resize(limit - rest.size());
    text_read += rest;
  }
  const bool read = (lies == 0 || lies == 5 || lies == 7) && text_read.size() <= limit;
  const std::filesystem::path game_folder = lies == 4 ? folder.path() / "game" : folder.path();
  const std::filesystem::path file = game_folder / registry_store_file_name;
  switch (lies) {
    case 1: break;
    case 2: std::filesystem::create_directory(file); break;
    case 3:
      if (::mkfifo(file.c_str(), 0600) != 0) std::abort();
      break;
    case 4: write_file(game_folder, bytes); break;
    case 8:
      std::filesystem::create_symlink("/proc/self/mem", file);
      break;
    case 6:
      write_file(file, bytes);
      if (::truncate(file.c_str(), static_cast<off_t>(std::max(bytes.size(), limit + 1))) != 0)
        std::abort();
      break;
    default: write_file(file, text_read); break;
  }
  RegistryStore store = load_registry_store(game_folder, defaults, limit);

  RegistryValues values = default_values;
  if (!read) {
    if (store.values != default_values) std::abort();
  } else if (!read_registry_store_text(text_read, values)) {
    if (is_valid_utf8(text_read) || values != default_values || store.values != default_values) std::abort();
  } else if (store.values != values) {
    std::abort();
  }

  // Lowercasing can turn two bytes into three; data takes two digits a byte.
  std::size_t kept = 0, allowed = 2 * (read ? text_read.size() : 0);
  for (const auto& [path, value] : default_values) allowed += path.size() + value.data.size();
  for (const auto& [path, value] : store.values) {
    if (unicode_lowercase(path) != path || !is_valid_utf8(path)) std::abort();
    kept += path.size() + value.data.size();
  }
  if (kept > allowed) std::abort();

  // What lies at the store's path (and in place of the game folder) before
  // the save.
  const std::optional<std::string> before = file_bytes(file);
  const std::optional<std::string> folder_before = file_bytes(game_folder);
  if (lies == 7) store.store_file.clear();
  const std::string text = format_registry_store(store.values);
  if (text.size() != registry_store_text_size(store.values)) std::abort();
  const bool saved = save_registry_store(store);
  const bool can_save = lies != 2 && lies != 4 && lies != 7;
  if (saved != (can_save && text.size() <= limit)) std::abort();
  if (saved) {
    const RegistryStore again = load_registry_store(game_folder, defaults, limit);
    if (again.values != store.values) std::abort();
  } else {
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(temporary, error))) std::abort();
    if (file_bytes(file) != before || file_bytes(game_folder) != folder_before) std::abort();
    if (lies == 2 && !std::filesystem::is_directory(file)) std::abort();
    if (lies == 3 && !std::filesystem::is_fifo(file)) std::abort();
  }
  folder.empty();
  return 0;
}
