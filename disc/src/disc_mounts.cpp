/*
 * Goes from a folder to the block device mounted there. The folder is made canonical, its
 * components are compared with each mount point in the table's text, and the device found is
 * accepted only after it has been opened as a disc image. Table lookup and field decoding work on
 * text alone, so a caller can supply the table instead of having it read from the running system.
 * Each step that fails ends the search with nothing.
 */
#include "disc_mounts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "disc_file_access.h"
#include "disc_image.h"

namespace recomp {

namespace {

// The mount table is small; a longer one is read no further.
constexpr std::size_t max_mount_table_bytes = 16 << 20;

bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// The path's components, empty ones and "." left out, with a mark for a root.
std::vector<std::string_view> components(std::string_view path) {
  // The parts are views into `path`, so the text behind it must outlive the result.
  std::vector<std::string_view> parts;
  // The mark keeps "/mnt" apart from "mnt", while "/mnt//cd/" and "/mnt/cd" both give "/", "mnt",
  // "cd".
  parts.push_back(path.starts_with('/') ? "/" : "");
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

std::optional<std::string> read_mount_table() {
  DiscFileHandle file = open_disc_file("/proc/self/mounts", false);
  if (!file.is_open()) return std::nullopt;
  std::string text;
  char buffer[65536];
  // The limit is tested before each read, so the text can end up to one buffer, less a byte,
  // beyond it.
  while (text.size() < max_mount_table_bytes) {
    const ssize_t got = ::read(file.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text;
}

}  // namespace

std::string decode_mount_field(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal_digit(field[i + 1]) && is_octal_digit(field[i + 2]) &&
        is_octal_digit(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      const int value = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
      // Three octal digits reach 511; "\400" is 256, too large for a byte, and stays as written.
      if (value < 256) {
        out += static_cast<char>(value);
        // With the loop's own step this passes all four characters of the escape.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

std::optional<std::string> mount_table_device(std::string_view table, const std::filesystem::path& folder) {
  const std::vector<std::string_view> wanted = components(folder.native());
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    std::string_view line = table.substr(0, end);
    table = end == std::string_view::npos ? std::string_view() : table.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // Fields are split before decoding, because a space inside a path is written as an escape and
    // would otherwise look like a separator. A line without a space keeps an empty mount point,
    // which can't equal an absolute folder.
    const std::size_t first_space = line.find(' ');
    const std::string_view device = line.substr(0, first_space);
    std::string_view mount_point;
    if (first_space != std::string_view::npos) {
      mount_point = line.substr(first_space + 1);
      mount_point = mount_point.substr(0, mount_point.find(' '));
    }
    // Needs a name of its own: components() returns views into it that must last through the
    // comparison.
    const std::string decoded = decode_mount_field(mount_point);
    if (components(decoded) != wanted) continue;
    if (!device.starts_with("/dev/")) continue;
    return std::string(device);
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_mounted_disc_device(const std::filesystem::path& folder,
                                                              std::string_view mount_table) {
  std::error_code error;
  // Links and ".." are resolved first, since the table is matched by spelling and components()
  // leaves ".." in place.
  const std::filesystem::path canonical = std::filesystem::canonical(folder, error);
  if (error) return std::nullopt;
  const std::optional<std::string> device = mount_table_device(mount_table, canonical);
  if (!device) return std::nullopt;
  struct stat info {};
  if (::stat(device->c_str(), &info) != 0 || !S_ISBLK(info.st_mode)) return std::nullopt;
  // The image is opened only as a test; the temporary closes its descriptor at the end of this
  // condition.
  if (!open_disc_image(*device).image) return std::nullopt;
  return std::filesystem::path(*device);
}

std::optional<std::filesystem::path> find_mounted_disc_device(const std::filesystem::path& folder) {
  const std::optional<std::string> table = read_mount_table();
  if (!table) return std::nullopt;
  return find_mounted_disc_device(folder, *table);
}

}  // namespace recomp
