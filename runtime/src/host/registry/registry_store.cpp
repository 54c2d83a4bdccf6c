/*
 * Keeps the guest's registry as an ordered map from lowercased value paths to typed bytes, and
 * converts that map to and from a text file with one "path=type:hex" line per value. Loading puts
 * the defaults in first and lays the file's lines over them, so a file that can't be used leaves
 * the defaults standing. Saving writes the whole map out again through replace_file. The path
 * functions at the end turn a guest handle and name into a key of the map, using the handles that
 * open_registry_handle has given out. Paths are lowercased on their way in and on lookup, which
 * makes names case-insensitive.
 */
#include "host/registry/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "cpu/guest_memory.h"
#include "host/registry/unicode_lowercase.h"
#include "cpu/guest_strings.h"
#include "base/text.h"
#include "host/machine_state.h"
#include "base/file_replace.h"
#include "base/run_log.h"

namespace recomp {
namespace {

constexpr u32 reg_sz = 1;
constexpr u32 reg_dword = 4;

// An unsigned decimal number within 32 bits: an optional "+", then at least
// one digit and nothing else.
std::optional<u32> parse_decimal_u32(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<u64>(ch - '0');
    // Checking after each digit keeps the 64-bit value from ever overflowing, however long the
    // text is. "4294967295" passes, "4294967296" fails at its last digit.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<u32>(value);
}

int hex_digit_value(u32 ch) {
  if (ch >= '0' && ch <= '9') return static_cast<int>(ch - '0');
  if (ch >= 'a' && ch <= 'f') return static_cast<int>(ch - 'a' + 10);
  if (ch >= 'A' && ch <= 'F') return static_cast<int>(ch - 'A' + 10);
  return -1;
}

// The length of the UTF-8 character that starts with `lead` (the text is
// known to be valid).
std::size_t utf8_length(char lead) {
  const u8 b = static_cast<u8>(lead);
  return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
}

// Pairs of hexadecimal digits, one byte each; a last single character is
// ignored. Nothing when a pair holds a character that isn't a digit.
std::optional<std::vector<u8>> parse_hex_data(std::string_view text) {
  std::vector<u8> bytes;
  bytes.reserve(text.size() / 2);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t first = utf8_length(text[i]);
    // Pairs are counted in characters, not bytes, so a lone multi-byte character at the end is
    // ignored just like a lone digit: "4a6" gives the single byte 0x4A.
    if (i + first >= text.size()) break;  // a last single character
    const int high = first == 1 ? hex_digit_value(static_cast<u8>(text[i])) : -1;
    const int low = hex_digit_value(static_cast<u8>(text[i + first]));
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<u8>(high << 4 | low));
    // The second character is known to be a hexadecimal digit by now, so it is one byte long.
    i += first + 1;
  }
  return bytes;
}

// Takes one "path=type:hex" line, split at the first '=' and the first ':' after it. A line that
// doesn't parse is skipped without a report, so a default for that path stays in force. When a
// path occurs twice, the later line wins.
void read_line(std::string_view line, RegistryValues& values) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  const std::string_view path = line.substr(0, equals);
  const std::string_view rest = line.substr(equals + 1);
  const std::size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return;
  const std::optional<u32> type = parse_decimal_u32(rest.substr(0, colon));
  if (!type) return;
  std::optional<std::vector<u8>> data = parse_hex_data(rest.substr(colon + 1));
  if (!data) return;
  values.insert_or_assign(unicode_lowercase(path), RegistryValue{*type, std::move(*data)});
}

void report(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  write_run_log_line(line);
}

enum class ReadOutcome { read, missing, failed, too_big };

// The whole file, read only up to `limit` bytes. `reason` says why it
// failed.
ReadOutcome read_store_file(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                            std::string& reason) {
  // Not blocking: a FIFO in its place must not hold the game up.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Copied at once, since building the reason string may change errno before the test for
    // ENOENT.
    const int error = errno;
    reason = std::strerror(error);
    return error == ENOENT ? ReadOutcome::missing : ReadOutcome::failed;
  }
  struct stat info {};
  const bool stated = ::fstat(fd, &info) == 0;
  // Testing the open descriptor rather than the path makes sure that the file checked is the file
  // read. A folder gets this far because opening one for reading succeeds.
  if (!stated || !S_ISREG(info.st_mode)) {
    reason = !stated ? std::strerror(errno) : S_ISDIR(info.st_mode) ? "it is a folder" : "it isn't a regular file";
    ::close(fd);
    return ReadOutcome::failed;
  }
  bytes.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ::close(fd);
      return ReadOutcome::failed;
    }
    if (n == 0) break;
    // The limit is tested before appending, so `bytes` never grows past it; a file of exactly
    // `limit` bytes is still accepted. Counting what is read also covers a file that grows
    // meanwhile.
    if (bytes.size() + static_cast<std::size_t>(n) > limit) {
      ::close(fd);
      return ReadOutcome::too_big;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::read;
}

std::string trim_backslashes(std::string_view text) {
  while (!text.empty() && text.front() == '\\') text.remove_prefix(1);
  while (!text.empty() && text.back() == '\\') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// "dword:300" becomes type 4 with the bytes 2C 01 00 00, lowest first as the guest's memory holds
// them. Text whose number doesn't parse, such as "dword:abc", is kept whole as a string, prefix
// included. A string's data includes its terminating zero, which therefore counts in the length
// the guest is told.
void put_registry_default(RegistryValues& values, const RegistryDefault& entry) {
  constexpr std::string_view dword_prefix = "dword:";
  RegistryValue value;
  const std::string_view text = entry.value_text;
  std::optional<u32> number;
  if (text.starts_with(dword_prefix)) number = parse_decimal_u32(text.substr(dword_prefix.size()));
  if (number) {
    value.type = reg_dword;
    for (int i = 0; i < 4; ++i) value.data.push_back(static_cast<u8>(*number >> (8 * i)));
  } else {
    value.type = reg_sz;
    value.data.assign(text.begin(), text.end());
    value.data.push_back(0);
  }
  values.insert_or_assign(unicode_lowercase(entry.value_path), std::move(value));
}

bool read_registry_store_text(std::string_view bytes, RegistryValues& values) {
  // The whole text is validated before the first line is stored, so a false result means that
  // `values` is unchanged. parse_hex_data relies on this check too when it steps by character
  // length.
  if (!is_valid_utf8(bytes)) return false;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    // A last line without a newline keeps its '\r'; parse_hex_data then drops it as a lone last
    // character.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    read_line(line, values);
  }
  return true;
}

RegistryStore load_registry_store(const std::filesystem::path& game_folder, std::span<const RegistryDefault> defaults,
                                  std::size_t size_limit) {
  RegistryStore store;
  store.store_file = game_folder / registry_store_file_name;
  store.size_limit = size_limit;
  // The defaults must go in before the file is read: its lines replace them, and values the file
  // doesn't mention keep their default.
  for (const RegistryDefault& entry : defaults) put_registry_default(store.values, entry);

  std::string bytes;
  std::string reason;
  const std::string shown = store.store_file.string();
  switch (read_store_file(store.store_file, size_limit, bytes, reason)) {
    // Having no file yet is normal, so nothing is reported.
    case ReadOutcome::missing:
      break;
    case ReadOutcome::failed:
      report("couldn't read the registry store " + shown + " (" + reason +
             "); the game starts from its default settings");
      break;
    case ReadOutcome::too_big:
      report("the registry store " + shown + " is larger than " + byte_size_text(size_limit) +
             ", so it is taken as damaged; the game starts from its default settings");
      break;
    case ReadOutcome::read:
      if (!read_registry_store_text(bytes, store.values))
        report("the registry store " + shown +
               " isn't UTF-8 text, so it is taken as damaged; the game starts from its default settings");
      break;
  }
  return store;
}

// The map's order makes the text depend on the contents alone. A dword of 300 at "game\speed" is
// written as "game\speed=4:2c010000". Only values are written, so a key that was created but holds
// none isn't in the file.
std::string format_registry_store(const RegistryValues& values) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (const auto& [path, value] : values) {
    text += path;
    text += '=';
    text += std::to_string(value.type);
    text += ':';
    for (u8 b : value.data) {
      text += digits[b >> 4];
      text += digits[b & 15];
    }
    text += '\n';
  }
  return text;
}

// Must agree byte for byte with format_registry_store, because RegSetValueExA uses it to predict
// whether the store will fit. A 10-character path of type 4 with 4 data bytes takes 10 + 1 + 1 + 1
// + 8 + 1 = 22.
std::size_t registry_line_size(std::string_view path, u32 type, std::size_t data_size) {
  return path.size() + 1 + std::to_string(type).size() + 1 + 2 * data_size + 1;
}

std::size_t registry_store_text_size(const RegistryValues& values) {
  std::size_t size = 0;
  for (const auto& [path, value] : values) size += registry_line_size(path, value.type, value.data.size());
  return size;
}

bool save_registry_store(const RegistryStore& store) {
  if (store.store_file.empty()) return false;
  const std::string shown = store.store_file.string();
  const std::string text = format_registry_store(store.values);
  // Loading applies the same limit, so a larger file would be taken as damaged at the next start.
  // The defaults enter the map without a size check, which is why the total is tested here as
  // well.
  if (text.size() > store.size_limit) {
    report("couldn't save the registry store " + shown + ": it would be larger than " +
           byte_size_text(store.size_limit) + "; the file keeps its earlier settings");
    return false;
  }

  std::filesystem::path temporary = store.store_file;
  // `+=` extends the file name, where `/=` would add a path component; the temporary file thus
  // lies beside the store.
  temporary += ".tmp";
  if (const int error = replace_file(store.store_file, temporary, text)) {
    report("couldn't save the registry store " + shown + " (" + std::strerror(error) +
           "); the file keeps its earlier settings");
    return false;
  }
  return true;
}

bool registry_key_exists(const RegistryStore& store, std::string_view key_path) {
  if (store.created_keys.contains(key_path)) return true;
  std::string prefix(key_path);
  // A key exists when it was created or when a value lies below it. The added backslash keeps
  // "software\game" from matching "software\game2\speed". In the ordered map, the first path not
  // less than the prefix starts with it if any path does.
  prefix += '\\';
  const auto below = store.values.lower_bound(prefix);
  return below != store.values.end() && below->first.starts_with(prefix);
}

std::string key_path_for(CpuState& c, u32 handle, u32 subkey_address) {
  const std::string subkey = unicode_lowercase(trim_backslashes(read_guest_string(c, subkey_address)));
  const auto& open_keys = c.machine->registry.open_keys;
  const auto open = open_keys.find(handle);
  // A handle that isn't in open_keys adds no prefix, so all such handles share one tree. With a
  // handle open on "software\game", the subkey "\Options\" gives "software\game\options".
  if (open == open_keys.end()) return subkey;
  // Returning the key's own path avoids a trailing backslash, which registry_key_exists would
  // double.
  if (subkey.empty()) return open->second;
  return open->second + "\\" + subkey;
}

// Joins key and name with one backslash in every case, which is what the prefix search in
// registry_key_exists depends on. Names are lowercased but, unlike subkeys, not trimmed.
std::string value_path_for(CpuState& c, u32 handle, u32 name_address) {
  const auto& open_keys = c.machine->registry.open_keys;
  const auto open = open_keys.find(handle);
  std::string path = open == open_keys.end() ? std::string() : open->second;
  path += '\\';
  path += unicode_lowercase(read_guest_string(c, name_address));
  return path;
}

u32 open_registry_handle(CpuState& c, std::string key_path, u32 result_address) {
  MachineState& machine = *c.machine;
  // The counter is shared with kernel32, so a key's handle differs from the handles already drawn
  // from it. Callers check that the result address is writable beforehand; otherwise an entry
  // would be left in open_keys that the guest never learns of.
  machine.kernel32.next_handle += 4;
  const u32 handle = machine.kernel32.next_handle;
  machine.registry.open_keys.insert_or_assign(handle, std::move(key_path));
  wr32(c, result_address, handle);
  return handle;
}

}  // namespace recomp
