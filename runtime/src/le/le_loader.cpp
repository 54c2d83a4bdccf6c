#include "le/le_loader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace recomp {
namespace {

constexpr u32 le_image_base = 0x1000000u;

// Far above the game's image of about 1 MiB, and small enough that the image
// ends (at 0x11000000 at most) well below the guest heap at 0x20000000. The
// header's sizes would otherwise let a damaged file ask for gigabytes.
constexpr u64 max_le_image_size = u64{256} << 20;

// 16-bit objects get the selectors 0x1000 + 8 x object number; a larger object
// number would not fit in a selector.
constexpr u32 max_selector_object = (0x10000u - 0x1000u) / 8 - 1;

// Bounds-checked little-endian reads from the file. Offsets are 64-bit so that
// sums of 32-bit header fields cannot wrap.
struct FileView {
  std::span<const u8> bytes;

  bool has(u64 offset, u64 length) const { return offset <= bytes.size() && length <= bytes.size() - offset; }
  u8 u8_at(u64 offset) const { return bytes[offset]; }
  u16 u16_at(u64 offset) const { return static_cast<u16>(bytes[offset] | bytes[offset + 1] << 8); }
  u32 u32_at(u64 offset) const { return u16_at(offset) | static_cast<u32>(u16_at(offset + 2)) << 16; }
};

// Reads the fixup records of one page; every read stays before `end`.
struct RecordCursor {
  const FileView& file;
  u64 position;
  u64 end;
  bool ok = true;

  bool take(u64 length) {
    if (!ok || length > end - position) return ok = false;
    position += length;
    return true;
  }
  u32 next8() { return take(1) ? file.u8_at(position - 1) : 0; }
  u32 next16() { return take(2) ? file.u16_at(position - 2) : 0; }
  u32 next32() { return take(4) ? file.u32_at(position - 4) : 0; }
};

struct LeObject {
  u32 virtual_size = 0;
  u32 relocation_base = 0;
  u32 flags = 0;
  u32 page_table_index = 0;
  u32 page_count = 0;
  u32 base = 0;  // guest address after placement
  u16 selector = 0;

  bool big() const { return (flags & 0x2000u) != 0; }
};

void put16(ImageBytes& data, u64 offset, u32 value) {
  data[offset] = static_cast<u8>(value);
  data[offset + 1] = static_cast<u8>(value >> 8);
}

void put32(ImageBytes& data, u64 offset, u32 value) {
  put16(data, offset, value);
  put16(data, offset + 2, value >> 16);
}

}  // namespace

std::optional<LoadedImage> parse_le_image(std::span<const u8> bytes) {
  const FileView file{bytes};
  if (bytes.size() < 64 || file.u16_at(0) != 0x5A4D) return std::nullopt;
  const u64 header = file.u32_at(60);
  if (!file.has(header, 132) || file.u16_at(header) != 0x454C) return std::nullopt;

  const u32 memory_pages = file.u32_at(header + 0x14);
  const u32 eip_object = file.u32_at(header + 0x18);
  const u32 eip = file.u32_at(header + 0x1C);
  const u32 esp_object = file.u32_at(header + 0x20);
  const u32 esp = file.u32_at(header + 0x24);
  const u64 page_size = file.u32_at(header + 0x28);
  const u64 last_page_bytes = file.u32_at(header + 0x2C);
  const u64 object_table = header + file.u32_at(header + 0x40);
  const u64 object_count = file.u32_at(header + 0x44);
  const u64 page_map = header + file.u32_at(header + 0x48);
  const u64 fixup_page_table = header + file.u32_at(header + 0x68);
  const u64 fixup_records = header + file.u32_at(header + 0x6C);
  const u64 data_pages = file.u32_at(header + 0x80);

  // Object table: the last entry's first 20 bytes must be in the file, which
  // also bounds the count by the file's length.
  if (object_count == 0 || !file.has(object_table + 24 * (object_count - 1), 20)) return std::nullopt;
  std::vector<LeObject> objects(object_count);
  for (u64 i = 0; i < object_count; ++i) {
    const u64 entry = object_table + 24 * i;
    LeObject& o = objects[i];
    o.virtual_size = file.u32_at(entry);
    o.relocation_base = file.u32_at(entry + 4);
    o.flags = file.u32_at(entry + 8);
    o.page_table_index = file.u32_at(entry + 12);
    o.page_count = file.u32_at(entry + 16);
  }

  // Placement: the lowest object at 0x1000000, the others at their distances.
  u32 lowest = objects[0].relocation_base;
  for (const LeObject& o : objects) lowest = std::min(lowest, o.relocation_base);
  u64 image_end = le_image_base;
  u64 total_pages = 0;
  for (u64 i = 0; i < object_count; ++i) {
    LeObject& o = objects[i];
    const u64 base = u64{le_image_base} + (o.relocation_base - lowest);
    const u64 extent = std::max<u64>(o.virtual_size, page_size * o.page_count);
    if (base + extent > le_image_base + max_le_image_size) return std::nullopt;
    image_end = std::max(image_end, base + extent);
    o.base = static_cast<u32>(base);
    if (!o.big()) {
      if (i + 1 > max_selector_object) return std::nullopt;
      o.selector = static_cast<u16>(0x1000u + 8 * (i + 1));
    }
    // Page-map indices are 1-based; every entry of the object must be in the
    // file. All the objects' pages together can't outnumber the 4-byte
    // page-map entries the file could hold, which bounds the page loops.
    if (o.page_count != 0) {
      if (o.page_table_index == 0) return std::nullopt;
      if (!file.has(page_map + 4 * (u64{o.page_table_index} - 1), 4 * u64{o.page_count})) return std::nullopt;
    }
    total_pages += o.page_count;
    if (total_pages > bytes.size() / 4) return std::nullopt;
  }
  if (eip_object < 1 || eip_object > object_count || esp_object < 1 || esp_object > object_count)
    return std::nullopt;

  LoadedImage image;
  image.base = le_image_base;
  image.data = ImageBytes(image_end - le_image_base);
  ImageBytes& data = image.data;

  // Pages. In a sound file the pages land in distinct parts of the image, so
  // together they copy no more than its size; that bounds the copying work of
  // a file whose page map points many entries at the same large page.
  u64 copied = 0;
  for (const LeObject& o : objects) {
    for (u64 k = 0; k < o.page_count; ++k) {
      const u64 index = u64{o.page_table_index} + k;
      const u64 entry = page_map + 4 * (index - 1);
      const u64 number = u64{file.u8_at(entry)} << 16 | u64{file.u8_at(entry + 1)} << 8 | file.u8_at(entry + 2);
      if (number == 0) continue;
      const u64 position = data_pages + page_size * (number - 1);
      if (position > bytes.size()) return std::nullopt;
      // A last-page length beyond the page size is clamped: a page never holds
      // more than one page.
      u64 length = index == memory_pages ? std::min(last_page_bytes, page_size) : page_size;
      length = std::min(length, bytes.size() - position);
      const u64 target = (o.base - u64{le_image_base}) + page_size * k;
      if (target >= data.size()) continue;
      length = std::min(length, data.size() - target);
      copied += length;
      if (copied > data.size()) return std::nullopt;
      std::memcpy(data.data() + target, bytes.data() + position, length);
    }
  }

  // Fixups. In a sound file each page's records are a slice of the record
  // table of its own, so the slices walked together are no longer than the
  // file; a page table that makes pages share slices can't run longer.
  u64 walked = 0;
  for (const LeObject& o : objects) {
    for (u64 k = 0; k < o.page_count; ++k) {
      const u64 i = u64{o.page_table_index} + k - 1;
      const u64 slot = fixup_page_table + 4 * i;
      if (!file.has(slot, 8)) return std::nullopt;
      const u64 start = fixup_records + file.u32_at(slot);
      const u64 end = fixup_records + file.u32_at(slot + 4);
      if (end < start) return std::nullopt;
      if (end == start) continue;
      if (!file.has(start, end - start)) return std::nullopt;
      walked += end - start;
      if (walked > bytes.size()) return std::nullopt;

      const u64 page_address = o.base + page_size * k;
      RecordCursor r{file, start, end};
      while (r.position < end) {
        const u32 source_byte = r.next8();
        const u32 flags = r.next8();
        if (!r.ok) return std::nullopt;
        // Only internal references: fixups to imported modules or entry
        // points have nothing to bind to here.
        if ((flags & 0x03) != 0) return std::nullopt;
        const u32 source_type = source_byte & 0x0F;
        const bool has_list = (source_byte & 0x20) != 0;
        const u32 count_or_source = has_list ? r.next8() : r.next16();
        const u32 object_number = (flags & 0x40) ? r.next16() : r.next8();
        u32 offset = 0;
        if (source_type != 2) offset = (flags & 0x10) ? r.next32() : r.next16();
        if (flags & 0x04) offset += (flags & 0x20) ? r.next32() : r.next16();
        if (!r.ok || object_number < 1 || object_number > object_count) return std::nullopt;
        const LeObject& t = objects[object_number - 1];
        const u32 target = t.base + offset;

        const u32 source_count = has_list ? count_or_source : 1;
        for (u32 n = 0; n < source_count; ++n) {
          const u32 raw = has_list ? r.next16() : count_or_source;
          if (!r.ok) return std::nullopt;
          const i64 source = static_cast<i64>(page_address) + static_cast<i16>(raw);
          if (source < le_image_base) continue;
          const u64 at = static_cast<u64>(source) - le_image_base;
          if (at > data.size() || data.size() - at < 4) continue;
          const u32 source_address = static_cast<u32>(source);
          switch (source_type) {
            case 2:
              put16(data, at, t.selector);
              break;
            case 3:
              if (!t.big()) {
                put16(data, at, target - t.base);
                put16(data, at + 2, t.selector);
              }
              break;
            case 5:
              put16(data, at, target);
              break;
            case 6:
            case 7:
              put32(data, at, target);
              image.relocations.push_back(source_address);
              break;
            case 8:
              put32(data, at, target - (source_address + 4));
              break;
            default:
              break;
          }
        }
      }
    }
  }

  std::sort(image.relocations.begin(), image.relocations.end());
  image.relocations.erase(std::unique(image.relocations.begin(), image.relocations.end()), image.relocations.end());

  image.entry = eip + objects[eip_object - 1].base;
  image.initial_esp = esp + objects[esp_object - 1].base;
  for (const LeObject& o : objects) {
    image.sections.push_back({o.base, o.base + o.virtual_size, (o.flags & 0x0004u) != 0});
    if (!o.big()) image.selectors16.emplace_back(o.selector, o.base);
  }
  image.is_dll = false;
  return image;
}

}  // namespace recomp
