#include "host/kolvpac/kolvpac.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/text.h"
#include "disc_file_access.h"

namespace recomp {
namespace {

constexpr std::size_t header_size = 120;
constexpr std::size_t entry_size = 29;
constexpr u8 kind_audio = 1;
constexpr u8 flag_last_block = 0x01;
constexpr u8 flag_packed = 0x08;
constexpr u64 max_up_front_reservation = u64{64} << 20;

u32 read_u32(std::span<const u8> bytes, std::size_t at) {
  return u32{bytes[at]} | (u32{bytes[at + 1]} << 8) | (u32{bytes[at + 2]} << 16) | (u32{bytes[at + 3]} << 24);
}

bool is_latin1_white_space(u8 byte) { return (byte >= 0x09 && byte <= 0x0D) || byte == 0x20 || byte == 0x85 || byte == 0xA0; }

// A name or extension field as text: ISO 8859-1 to UTF-8 with trailing white
// space removed; nothing when it holds a character that can't be part of a
// plain file name here (".", "/", "\" or a control character).
std::optional<std::string> decode_name_field(std::span<const u8> field) {
  while (!field.empty() && is_latin1_white_space(field.back())) field = field.first(field.size() - 1);
  std::string text;
  for (u8 byte : field) {
    if (byte == '.' || byte == '/' || byte == '\\' || byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) return std::nullopt;
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

// The bit stream of a packed block: least significant bit first, byte after
// byte. Reading past the archive's end marks it damaged.
struct BitReader {
  std::span<const u8> bytes;
  u64 position = 0;  // in bits
  bool damaged = false;

  u32 bits(int count) {
    u32 value = 0;
    for (int i = 0; i < count; ++i) {
      const u64 at = position >> 3;
      if (at >= bytes.size()) {
        damaged = true;
        return 0;
      }
      value |= u32{static_cast<u8>(bytes[at] >> (position & 7)) & 1u} << i;
      ++position;
    }
    return value;
  }

  // k zero bits, a one bit, then k value bits: 2^k - 1 + value, k at most 24.
  u64 number() {
    int zeros = 0;
    while (bits(1) == 0) {
      if (damaged || ++zeros > 24) {
        damaged = true;
        return 0;
      }
    }
    if (damaged) return 0;
    const u64 value = bits(zeros);
    return (u64{1} << zeros) - 1 + value;
  }
};

// Decodes one packed block's codes onto the output until it reaches `limit`.
// False when the data is damaged. The output is grown to the limit up front
// (the caller never asks for more than the entry's size) and cut back to what
// was decoded.
bool unpack_packed_block(std::span<const u8> archive, u64 data_start, u64 limit, std::vector<u8>& out) {
  BitReader reader{archive, data_start * 8 + 3};
  u64 end = out.size();
  out.resize(limit);
  u8* const bytes = out.data();
  const auto damaged = [&] {
    out.resize(end);
    return false;
  };
  while (end < limit) {
    if (reader.bits(1) == 0) {
      const u32 literal = reader.bits(8);
      if (reader.damaged) return damaged();
      bytes[end++] = static_cast<u8>(literal);
      continue;
    }
    const u64 n = reader.number();
    u64 distance, length;
    if (n == 0) {
      distance = reader.bits(8);
      length = 2;
    } else {
      const u64 high = reader.number();
      distance = high * 256 + reader.bits(8);  // high < 2^25: no overflow in 64 bits
      length = n + 2;
    }
    if (reader.damaged || distance == 0 || distance > end) return damaged();
    // Clamped while copying: a reference may run past the block's limit. The
    // copy may overlap what it writes, byte after byte: what it writes
    // repeats the `distance` bytes before it, so each step copies from the
    // reference's start all that lies written between there and the end,
    // twice as much as the step before.
    u64 count = std::min<u64>(length, limit - end);
    const u64 from = end - distance;
    while (count > 0) {
      const u64 step = std::min(count, end - from);
      std::memcpy(bytes + end, bytes + from, step);
      end += step;
      count -= step;
    }
  }
  return true;
}

// The most that the block chain from `offset` can produce: every block takes
// at least 5 bytes and gives at most 65535 (stored) or 65000 (packed) bytes.
u64 expansion_bound(u64 archive_size, u64 offset) {
  if (offset + 4 > archive_size) return 0;
  const u64 blocks = (archive_size - offset - 4) / 5 + 1;
  return blocks * 65535;
}

std::string damaged_text(const KolvpacEntry& entry) { return "KOLV.PAC is damaged at " + entry.name; }

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

struct FileDescriptor {
  int fd = -1;
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Writes `bytes` as the file `relative` ("/" between components) under
// `folder`, creating the folders on the way. Each component is opened
// relative to the one before and never through a symbolic link, so nothing
// lands outside the folder; an existing file of that name is replaced, not
// written through (it may be a link to somewhere else).
std::error_code write_file_under(const std::filesystem::path& folder, std::string_view relative,
                                 std::span<const u8> bytes) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return error;
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) return last_error();

  for (;;) {
    const std::size_t slash = relative.find('/');
    const std::string component(relative.substr(0, slash));
    if (component.empty() || component == "." || component == ".." || component.find('\0') != std::string::npos)
      return std::make_error_code(std::errc::invalid_argument);
    if (slash == std::string_view::npos) {
      if (::unlinkat(dir.fd, component.c_str(), 0) != 0 && errno != ENOENT) return last_error();
      FileDescriptor file(
          ::openat(dir.fd, component.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
      if (file.fd < 0) return last_error();
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
          if (errno == EINTR) continue;
          return last_error();
        }
        done += static_cast<std::size_t>(written);
      }
      const int closed = ::close(file.fd);
      file.fd = -1;
      return closed == 0 ? std::error_code() : last_error();
    }
    if (::mkdirat(dir.fd, component.c_str(), 0777) != 0 && errno != EEXIST) return last_error();
    const int next = ::openat(dir.fd, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return last_error();
    ::close(dir.fd);
    dir.fd = next;
    relative.remove_prefix(slash + 1);
  }
}

std::error_code read_whole_file(const std::filesystem::path& path, std::vector<u8>& bytes) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return last_error();
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return last_error();
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<std::size_t>(info.st_size));
  u8 chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(file.fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (got == 0) return {};
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
}

}  // namespace

std::optional<std::vector<KolvpacEntry>> parse_kolvpac_directory(std::span<const u8> archive) {
  if (archive.size() < header_size + 5) return std::nullopt;
  const u64 directory_end = read_u32(archive, header_size + 1);
  if (directory_end < header_size + entry_size || directory_end > archive.size()) return std::nullopt;

  std::vector<KolvpacEntry> entries;
  for (u64 at = header_size; at + entry_size <= directory_end; at += entry_size) {
    const std::span<const u8> fields = archive.subspan(at, entry_size);
    const std::optional<std::string> name = decode_name_field(fields.subspan(9, 8));
    const std::optional<std::string> extension = decode_name_field(fields.subspan(17, 3));
    if (!name || name->empty() || !extension) return std::nullopt;
    KolvpacEntry entry;
    if (fields[8] == kind_audio) entry.name = "AUDIO/";
    entry.name += *name;
    if (!extension->empty()) entry.name += "." + *extension;
    entry.offset = read_u32(fields, 1);
    entry.size = read_u32(fields, 25);
    entries.push_back(std::move(entry));
  }
  return entries;
}

KolvpacEntryBytes unpack_kolvpac_entry(std::span<const u8> archive, const KolvpacEntry& entry) {
  const u64 n = archive.size();
  if (entry.size > max_kolvpac_entry_size) return damaged_text(entry);
  // Reserved up front only as far as the block chain could expand and to a
  // modest amount; a damaged size field grows nothing by itself.
  std::vector<u8> out;
  out.reserve(std::min({entry.size, expansion_bound(n, entry.offset), max_up_front_reservation}));

  u64 p = entry.offset;
  do {
    if (p + 4 > n) return damaged_text(entry);  // the flags and the length must be there
    const u8 flags = archive[p + 1];
    const u64 length = archive[p + 2] | (u64{archive[p + 3]} << 8);
    if (flags & flag_packed) {
      const u64 missing = entry.size > out.size() ? entry.size - out.size() : 0;
      const u64 limit = out.size() + std::min(kolvpac_packed_block_limit, missing);
      if (!unpack_packed_block(archive, p + 4, limit, out)) return damaged_text(entry);
    } else {
      if (p + 4 + length > n) return damaged_text(entry);
      out.insert(out.end(), archive.begin() + p + 4, archive.begin() + p + 4 + length);
    }
    if (flags & flag_last_block) break;
    p += length + 5;
  } while (out.size() < entry.size);

  if (out.size() != entry.size) return damaged_text(entry);
  return out;
}

std::optional<std::string> check_kolvpac_output(std::span<const KolvpacEntry> entries,
                                                const std::filesystem::path& folder, u64 free_bytes) {
  u64 total = 0;
  for (const KolvpacEntry& entry : entries) {
    total += entry.size;  // each below 2^32: no overflow
    if (total > max_kolvpac_total_size) return damaged_text(entry);
    if (total > free_bytes) return written_error_text(folder / entry.name, std::make_error_code(std::errc::no_space_on_device));
  }
  return std::nullopt;
}

std::optional<std::string> unpack_kolvpac_archive(std::span<const u8> archive, const std::filesystem::path& folder) {
  const std::optional<std::vector<KolvpacEntry>> entries = parse_kolvpac_directory(archive);
  if (!entries) return "KOLV.PAC isn't an archive this can read";
  if (auto message = check_kolvpac_output(*entries, folder, free_space_at(folder))) return message;
  for (const KolvpacEntry& entry : *entries) {
    KolvpacEntryBytes unpacked = unpack_kolvpac_entry(archive, entry);
    if (const std::string* error = std::get_if<std::string>(&unpacked)) return *error;
    const std::vector<u8>& bytes = std::get<std::vector<u8>>(unpacked);
    if (const std::error_code error = write_file_under(folder, entry.name, bytes))
      return written_error_text(folder / entry.name, error);
  }
  return std::nullopt;
}

std::optional<std::string> unpack_kolvpac_in_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) return std::nullopt;
  std::optional<std::filesystem::path> archive_path;
  // A listing that fails part-way ends there, like a listing that has no more entries.
  for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
    if (equals_ignore_ascii_case(it->path().filename().native(), "KOLV.PAC")) {
      archive_path = it->path();
      break;
    }
  }
  if (!archive_path) return std::nullopt;

  std::vector<u8> archive;
  if (const std::error_code read_error = read_whole_file(*archive_path, archive))
    return archive_path->string() + " can't be read: " + read_error.message();
  return unpack_kolvpac_archive(archive, folder);
}

std::string written_error_text(const std::filesystem::path& path, std::error_code error) {
  return path.string() + " couldn't be written: " + error.message();
}

}  // namespace recomp
