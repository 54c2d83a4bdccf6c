#include "pe/pe_loader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/find_file.h"
#include "base/text.h"

namespace recomp {
namespace {

// Offsets are computed in 64 bits so that no sum of file values can wrap.
bool holds(std::span<const u8> bytes, u64 at, u64 size) { return at <= bytes.size() && size <= bytes.size() - at; }

u16 get16(std::span<const u8> bytes, u64 at) { return static_cast<u16>(bytes[at] | bytes[at + 1] << 8); }
u32 get32(std::span<const u8> bytes, u64 at) {
  return static_cast<u32>(bytes[at]) | static_cast<u32>(bytes[at + 1]) << 8 | static_cast<u32>(bytes[at + 2]) << 16 |
         static_cast<u32>(bytes[at + 3]) << 24;
}

// Reads of the image's directories: a value lying past the end of the image
// reads as `fallback`.
u32 image32(std::span<const u8> data, u64 at, u32 fallback = 0) {
  return holds(data, at, 4) ? get32(data, at) : fallback;
}

// How many whole entries of `entry_size` bytes of a table at `at` lie inside
// the image, at most `wanted`.
u64 entries_inside(std::span<const u8> data, u64 at, u64 entry_size, u64 wanted) {
  if (at >= data.size()) return 0;
  return std::min<u64>(wanted, (data.size() - at) / entry_size);
}

// The zero-terminated string at `at`, ending at the image's end or after
// max_pe_name_length bytes; nothing when it starts outside the image.
std::optional<std::string> image_string(std::span<const u8> data, u64 at) {
  if (at >= data.size()) return std::nullopt;
  const u64 limit = std::min<u64>(data.size() - at, max_pe_name_length);
  const u8* first = data.data() + at;
  const u8* last = std::find(first, first + limit, u8{0});
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(first), last - first));
}

std::string lowercase_ascii(std::string text) {
  for (char& ch : text)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return text;
}

struct Directory {
  u32 rva = 0;
  u32 size = 0;
};

void read_exports(LoadedImage& image, Directory directory) {
  if (directory.size == 0) return;
  const std::span<const u8> data = image.data;
  const u64 at = directory.rva;
  const u32 ordinal_base = image32(data, at + 16, 1);
  const u32 function_count = image32(data, at + 20);
  const u32 name_count = image32(data, at + 24);
  const u32 functions = image32(data, at + 28);
  const u32 names = image32(data, at + 32);
  const u32 name_ordinals = image32(data, at + 36);
  if (function_count == 0) return;

  const u64 listed = entries_inside(data, functions, 4, std::min<u64>(function_count, max_pe_exports));
  // For each function index, the first name-ordinal entry that names it: one
  // pass over the table instead of a scan per function.
  constexpr u32 unnamed = 0xFFFFFFFFu;
  std::vector<u32> name_index(listed, unnamed);
  const u64 ordinal_entries = entries_inside(data, name_ordinals, 2, name_count);
  for (u64 j = 0; j < ordinal_entries; ++j) {
    const u16 index = get16(data, name_ordinals + 2 * j);
    if (index < listed && name_index[index] == unnamed) name_index[index] = static_cast<u32>(j);
  }

  for (u64 i = 0; i < listed; ++i) {
    const u32 f = get32(data, functions + 4 * i);
    const bool forwarder = f >= directory.rva && f - directory.rva < directory.size;
    if (f == 0 || forwarder) continue;
    std::optional<std::string> name;
    if (name_index[i] != unnamed) {
      const u64 name_entry = names + 4 * u64{name_index[i]};
      if (holds(data, name_entry, 4)) name = image_string(data, get32(data, name_entry));
    }
    image.exports.push_back({std::move(name), image.base + f, static_cast<u32>(ordinal_base + i)});
  }
}

void read_imports(LoadedImage& image, Directory directory) {
  if (directory.size == 0) return;
  const std::span<const u8> data = image.data;
  for (u64 at = directory.rva; holds(data, at, 20); at += 20) {
    const u32 first_thunk = get32(data, at + 16);
    if (first_thunk == 0) return;
    const u32 original_first_thunk = get32(data, at);
    const u64 lookup = original_first_thunk != 0 ? original_first_thunk : first_thunk;
    std::optional<SharedText> dll;  // read once the library turns out to import something
    for (u64 i = 0;; ++i) {
      const u32 v = image32(data, lookup + 4 * i);
      if (v == 0) break;
      // The binding writes each slot: one outside the image would land in
      // whatever lies beyond it.
      const u64 slot = first_thunk + 4 * i;
      if (!holds(data, slot, 4)) break;
      if (image.imports.size() == max_pe_imports) return;
      if (!dll) dll = lowercase_ascii(image_string(data, get32(data, at + 12)).value_or(""));
      ImageImport entry{*dll, std::nullopt, static_cast<u32>(image.base + slot), 0};
      if (v & 0x80000000u)
        entry.ordinal = v & 0xFFFFu;
      else
        entry.function = image_string(data, u64{v} + 2).value_or("");
      image.imports.push_back(std::move(entry));
    }
  }
}

void read_relocations(LoadedImage& image, Directory directory) {
  const std::span<const u8> data = image.data;
  // A block header past the end of the image reads as size 0 and ends the
  // walk, so the walk never goes further than the image.
  for (u64 offset = 0; offset + 8 <= directory.size;) {
    const u64 block = u64{directory.rva} + offset;
    const u32 page = image32(data, block);
    const u32 block_size = image32(data, block + 4);
    if (block_size < 8) return;
    // Entries past the end of the image read as 0, type 0, ignored.
    const u64 count = entries_inside(data, block + 8, 2, (u64{block_size} - 8 + 1) / 2);
    for (u64 k = 0; k < count; ++k) {
      const u16 entry = get16(data, block + 8 + 2 * k);
      if (entry >> 12 == 3) image.relocations.push_back(image.base + page + (entry & 0xFFFu));
    }
    offset += block_size;
  }
}

}  // namespace

std::optional<LoadedImage> parse_pe_image(std::span<const u8> file) {
  if (file.size() < 64) return std::nullopt;
  const u64 pe = get32(file, 60);
  // The headers as far as the base-relocation directory entry must be there.
  if (!holds(file, pe, 168)) return std::nullopt;
  if (get32(file, pe) != 0x00004550u || get16(file, pe + 4) != 0x014C) return std::nullopt;

  const u16 section_count = get16(file, pe + 6);
  const u16 optional_header_size = get16(file, pe + 20);
  const u16 characteristics = get16(file, pe + 22);
  const u32 entry_rva = get32(file, pe + 40);
  const u32 image_base = get32(file, pe + 52);
  const u32 image_size = get32(file, pe + 80);
  const u32 headers_size = get32(file, pe + 84);

  // Every guest address of the image, its end included, must be a 32-bit
  // value.
  if (image_size > max_pe_image_size || u64{image_base} + image_size >= u64{1} << 32) return std::nullopt;
  if (headers_size > image_size || headers_size > file.size()) return std::nullopt;
  const u64 section_table = pe + 24 + optional_header_size;
  if (section_count != 0 && !holds(file, section_table, u64{section_count} * 40)) return std::nullopt;

  LoadedImage image;
  image.base = image_base;
  image.data = ImageBytes(image_size);
  if (headers_size != 0) std::memcpy(image.data.data(), file.data(), headers_size);

  // Sections may overlap only as far as their copies together still fit in
  // the image: that bounds the copying work by the image size.
  u64 bytes_copied = 0;
  for (u32 s = 0; s < section_count; ++s) {
    const u64 header = section_table + 40 * u64{s};
    const u32 virtual_size = get32(file, header + 8);
    const u32 virtual_address = get32(file, header + 12);
    const u32 raw_size = get32(file, header + 16);
    const u32 raw_pointer = get32(file, header + 20);
    const u32 section_flags = get32(file, header + 36);

    const u64 room = virtual_address <= image_size ? image_size - virtual_address : 0;
    const u64 n = std::min<u64>(raw_size, room);
    if (n != 0 && raw_pointer != 0) {
      const u64 m = raw_pointer <= file.size() ? std::min<u64>(n, file.size() - raw_pointer) : 0;
      bytes_copied += m;
      if (bytes_copied > image_size) return std::nullopt;
      if (m != 0) std::memcpy(image.data.data() + virtual_address, file.data() + raw_pointer, m);
    }
    // A section reaching past the image is cut at its end: guest memory holds
    // nothing of it there.
    const u64 start = std::min<u64>(virtual_address, image_size);
    const u64 end = std::min<u64>(start + std::max(virtual_size, raw_size), image_size);
    image.sections.push_back({static_cast<u32>(image_base + start), static_cast<u32>(image_base + end),
                              (section_flags & 0x20000000u) != 0});
  }

  image.entry = entry_rva != 0 ? image_base + entry_rva : 0;
  image.is_dll = (characteristics & 0x2000) != 0;

  const auto directory = [&](u64 at) { return Directory{get32(file, at), get32(file, at + 4)}; };
  read_exports(image, directory(pe + 120));
  read_imports(image, directory(pe + 128));
  read_relocations(image, directory(pe + 160));
  return image;
}

}  // namespace recomp
