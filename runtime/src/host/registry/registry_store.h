// The Windows release's registry, kept per game folder in the text file
// "recomp-registry.txt": one value per line, "<value path>=<type>:<data>",
// the path in small letters, the Win32 type code in decimal and the data as
// two lowercase hexadecimal digits per byte, lines sorted by path.
//
// A key path is the path below the predefined roots, whose root is not kept
// (the same path under HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER is one key); a
// value path is the key path, "\" and the value name. Every path is in small
// letters (full Unicode lowercasing), so lookups ignore case. The store is
// loaded once when the machine is built, starting from the program's default
// values, and the file is rewritten whole after every value the game sets.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// A registry value present before the registry store file is read.
struct RegistryDefault {
  std::string_view value_path;  // key path and value name joined by "\", without a root key
  std::string_view value_text;  // "dword:<decimal>" gives a DWORD, anything else a string
};

inline constexpr std::string_view registry_store_file_name = "recomp-registry.txt";

// The store file is a few lines of settings. A bigger one is damaged: it is
// not read (so it can't take memory without bound), and a store that would
// grow past this is not written.
inline constexpr std::size_t max_registry_store_bytes = std::size_t{4} << 20;

struct RegistryValue {
  u32 type = 0;  // the Win32 type code, as the game gave it
  std::vector<u8> data;
  bool operator==(const RegistryValue&) const = default;
};

// Value path -> value, ordered by the bytes of the path (the file's order).
using RegistryValues = std::map<std::string, RegistryValue, std::less<>>;

struct RegistryStore {
  std::set<std::string, std::less<>> created_keys;  // made by RegCreateKeyExA this run; never saved
  std::filesystem::path store_file;                 // empty: nothing is saved
  std::unordered_map<u32, std::string> open_keys;   // guest key handle -> key path
  RegistryValues values;
  // The largest store file that is read or written, and so the most the
  // values may take: max_registry_store_bytes for the game, less where a
  // test wants to reach it quickly.
  std::size_t size_limit = max_registry_store_bytes;
};

// Builds the store of a game folder: the defaults, in order, then the lines
// of its store file over them. A missing file gives the defaults alone; an
// unreadable, non-UTF-8 or oversized file (one past `size_limit`) too, with
// a line on standard error and in the run log, since the next save will
// replace it.
RegistryStore load_registry_store(const std::filesystem::path& game_folder, std::span<const RegistryDefault> defaults,
                                  std::size_t size_limit = max_registry_store_bytes);

// Puts one default in: "dword:<decimal>" gives a DWORD (type 4), any other
// text a string (type 1) with its zero byte.
void put_registry_default(RegistryValues& values, const RegistryDefault& entry);

// Reads the text of a store file over `values`, line by line; lines that
// don't parse are skipped. False, with `values` untouched, when the bytes
// aren't UTF-8 text.
bool read_registry_store_text(std::string_view bytes, RegistryValues& values);

// The store file's text for the values.
std::string format_registry_store(const RegistryValues& values);

// The length of the line a value takes in the store file, and of the whole
// file for the values.
std::size_t registry_line_size(std::string_view path, u32 type, std::size_t data_size);
std::size_t registry_store_text_size(const RegistryValues& values);

// Rewrites the store file from the values, unless their text would be larger
// than the store's size limit. The new text goes to a temporary
// file beside it, which is flushed to disk and then renamed over the store,
// so the file on disk is always a whole store. A failure leaves the old file
// in place and is reported on standard error and in the run log; the values
// stay in memory and the next save tries again. Returns whether it was saved.
bool save_registry_store(const RegistryStore& store);

// Whether a key exists: it was created this run, or some value lies below it
// at any depth. The empty path (a root itself) exists only when some value
// path begins with "\".
bool registry_key_exists(const RegistryStore& store, std::string_view key_path);

// The key path of the subkey named at `subkey_address` (8-bit text) of an
// open key; a handle that isn't open (a predefined root, a stale handle)
// counts as a root. "\" at the name's ends is dropped.
std::string key_path_for(CpuState& c, u32 handle, u32 subkey_address);

// The value path of the value named at `name_address` of an open key (or of
// a root, for a handle that isn't open).
std::string value_path_for(CpuState& c, u32 handle, u32 name_address);

// Takes a new guest handle for the key path, records it as open and writes
// it as a dword at `result_address`. Returns the handle.
u32 open_registry_handle(CpuState& c, std::string key_path, u32 result_address);

}  // namespace recomp
