/*
 * Turns an image's directory records into a flat list of files. The root's location comes from the
 * record embedded in sector 16; from there Walk::directory loads a directory whole and passes each
 * record to Walk::record, which appends a file or calls directory again for a subfolder. One Walk
 * serves the entire recursion, so its budget counters add up across all folders. A directory that
 * can't be read is dropped and its siblings are still walked, while a spent budget ends the walk
 * with what was found so far.
 */
#include "disc_listing.h"

#include <algorithm>

namespace recomp {

namespace {

// 33 fixed bytes and at least one byte of name. Checking this first keeps the fixed offsets read
// from a record (up to byte 32) in range.
constexpr std::size_t record_minimum = 34;
constexpr std::size_t root_record_offset = 156;
constexpr u64 descriptor_sector = 16;
constexpr std::size_t sector_bytes = 2048;

u32 read_u32(std::span<const u8> bytes, std::size_t at) {
  return u32{bytes[at]} | u32{bytes[at + 1]} << 8 | u32{bytes[at + 2]} << 16 | u32{bytes[at + 3]} << 24;
}

struct Walk {
  const DiscImage& image;
  std::vector<DiscFileEntry>& out;
  std::vector<u64> ancestors;  // first sectors of the directories being walked, the root first
  std::size_t records = 0;
  u64 directory_bytes = 0;
  std::size_t path_bytes = 0;

  // Tested on entry to a directory and after each record, so once a nested call runs out, every
  // outer loop stops too. The path budget can be overshot by the last path added.
  bool exhausted() const {
    return records >= max_disc_records || directory_bytes >= max_disc_directory_bytes_total ||
           path_bytes >= max_disc_listing_path_bytes;
  }

  void directory(u64 first, u64 size, const std::string& prefix, int depth) {
    if (exhausted()) return;
    // directory_bytes is below the total here, because exhausted() was tested first, so the
    // subtraction can't wrap.
    if (size > max_disc_directory_bytes || size > max_disc_directory_bytes_total - directory_bytes) return;
    DiscBytes read = read_disc_bytes(image, first, size);
    if (!read.ok()) return;
    directory_bytes += size;
    const std::vector<u8>& d = read.bytes;
    if (d.size() < record_minimum) return;

    std::size_t p = 0;
    for (;;) {
      const std::size_t length = d[p];
      std::size_t next;
      if (length != 0) {
        // The length byte may reach past the directory's end, so the span is cut to what was read
        // and record() judges whether enough is left. A nonzero length also means p moves forward
        // each round.
        record(std::span<const u8>(d).subspan(p, std::min(d.size(), p + length) - p), prefix, depth);
        if (exhausted()) return;
        next = p + length;
      } else {
        // Integer division finds the sector's start: p = 2000 goes on at 2048, p = 2048 at 4096.
        next = p / sector_bytes * sector_bytes + sector_bytes;  // the rest of this sector is padding
      }
      // The first test must come first, or the unsigned subtraction would wrap.
      if (next >= d.size() || d.size() - next < record_minimum) return;
      p = next;
    }
  }

  void record(std::span<const u8> r, const std::string& prefix, int depth) {
    if (r.size() < record_minimum) return;
    const std::size_t name_length = r[32];
    if (r.size() < name_length + 33) return;
    const std::span<const u8> identifier = r.subspan(33, name_length);
    if (name_length == 1 && (identifier[0] == 0 || identifier[0] == 1)) return;  // "." and ".."
    const std::string name = disc_name_component(identifier);
    if (name.empty()) return;
    ++records;
    const std::string path = prefix.empty() ? name : prefix + "/" + name;
    const auto [first, size] = parse_directory_record(r);
    if (r[25] & 2) {
      if (depth >= max_disc_directory_depth) return;  // directories down to depth 16 are listed
      // Only the chain above is compared, so a directory reached from two separate branches is
      // listed under both.
      if (std::find(ancestors.begin(), ancestors.end(), first) != ancestors.end()) return;  // a loop
      ancestors.push_back(first);
      directory(first, size, path, depth + 1);
      ancestors.pop_back();
      return;
    }
    path_bytes += path.size();
    out.push_back({path, first, size});
  }
};

bool unusable_byte(u8 c) { return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':'; }

}  // namespace

// The extent is widened to 64 bits before the attribute length is added, so the sum can't wrap at
// 32.
std::pair<u64, u64> parse_directory_record(std::span<const u8> record) {
  return {u64{read_u32(record, 2)} + record[1], read_u32(record, 10)};
}

std::string disc_name_component(std::span<const u8> identifier) {
  // The version goes before the dots: "EMPTY.;1" becomes "EMPTY." and then "EMPTY".
  std::size_t end = std::find(identifier.begin(), identifier.end(), u8{';'}) - identifier.begin();
  while (end > 0 && identifier[end - 1] == '.') --end;
  std::string name;
  for (std::size_t i = 0; i < end; ++i) {
    const u8 c = identifier[i];
    if (unusable_byte(c)) return {};
    if (c < 0x80) {
      name += static_cast<char>(c);
    } else {
      // Two-byte UTF-8: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
      name += static_cast<char>(0xC0 | c >> 6);
      name += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return name;  // a name of dots only has become empty, so "." and ".." never get through
}

std::vector<DiscFileEntry> list_disc_files(const DiscImage& image) {
  std::vector<DiscFileEntry> out;
  const DiscBytes descriptor = read_disc_bytes(image, descriptor_sector, sector_bytes);
  if (!descriptor.ok()) return out;
  const auto [first, size] =
      parse_directory_record(std::span<const u8>(descriptor.bytes).subspan(root_record_offset, record_minimum));
  // The root's sector seeds the ancestors, so a record that leads back to the root counts as a
  // loop.
  Walk walk{image, out, {first}};
  walk.directory(first, size, "", 0);
  return out;
}

DiscBytes read_disc_file(const DiscImage& image, const DiscFileEntry& entry) {
  return read_disc_bytes(image, entry.extent, entry.size);
}

}  // namespace recomp
