/*
 * Lays out an LE executable: a DOS header that points to the LE header, then the object table,
 * page map, fixup page table, fixup records and data pages. The fixups are encoded first, because
 * their sizes decide the offsets that go into the header. The parts are then appended in the same
 * order the offsets were added up in; changing one order without the other would make the header
 * point to the wrong bytes.
 */
#include "le_writer.h"

#include <algorithm>

namespace recomp::testing {
namespace {

constexpr u32 header_size = 0xB0;

void append8(std::vector<u8>& out, u32 value) { out.push_back(static_cast<u8>(value)); }
// Low byte first; bits above the width are dropped.
void append16(std::vector<u8>& out, u32 value) {
  append8(out, value);
  append8(out, value >> 8);
}
void append32(std::vector<u8>& out, u32 value) {
  append16(out, value);
  append16(out, value >> 16);
}

// Builds one record in the order a reader takes it: source type, flags, source, object, target
// offset, additive, source list. A fixup with `raw` bytes skips the encoding, which allows
// malformed records.
std::vector<u8> encode_fixup(const LeFixup& f) {
  if (!f.raw.empty()) return f.raw;
  std::vector<u8> out;
  append8(out, (f.source_type & 0x0F) | (f.source_list ? 0x20 : 0));
  // These bits tell a reader how wide the later fields are, so each has to come from the same
  // condition that picks the width below.
  append8(out, static_cast<u32>(f.target) | (f.additive ? 0x04 : 0) | (f.offset32 ? 0x10 : 0) |
                   (f.additive32 ? 0x20 : 0) | (f.object16 ? 0x40 : 0));
  // A list has its one-byte count here and its offsets at the end of the record; a single source
  // has its 16-bit offset here.
  if (f.source_list)
    append8(out, static_cast<u32>(f.sources.size()));
  else
    append16(out, static_cast<u16>(f.sources.empty() ? 0 : f.sources[0]));
  if (f.object16)
    append16(out, f.object);
  else
    append8(out, f.object);
  if (f.source_type != 2) {  // a selector fixup has no target offset
    if (f.offset32)
      append32(out, f.offset);
    else
      append16(out, f.offset);
  }
  if (f.additive) {
    if (f.additive32)
      append32(out, *f.additive);
    else
      append16(out, *f.additive);
  }
  if (f.source_list)
    for (i16 s : f.sources) append16(out, static_cast<u16>(s));
  return out;
}

}  // namespace

// at() throws when the field lies outside the vector, so the bytes must exist before they are
// patched.
void put_u16(std::vector<u8>& bytes, std::size_t offset, u16 value) {
  bytes.at(offset) = static_cast<u8>(value);
  bytes.at(offset + 1) = static_cast<u8>(value >> 8);
}

void put_u32(std::vector<u8>& bytes, std::size_t offset, u32 value) {
  put_u16(bytes, offset, static_cast<u16>(value));
  put_u16(bytes, offset + 2, static_cast<u16>(value >> 16));
}

u32 get_u32(const std::vector<u8>& bytes, std::size_t offset) {
  // The top byte is widened to u32 before the shift, so that a value of 0x80 or more stays out of
  // an int's sign bit.
  return bytes.at(offset) | bytes.at(offset + 1) << 8 | bytes.at(offset + 2) << 16 |
         static_cast<u32>(bytes.at(offset + 3)) << 24;
}

std::vector<u8> write_le_file(const LeFile& file) {
  // The page map lists every object's pages in object order.
  std::vector<const LePage*> pages;
  for (const LeObject& o : file.objects)
    for (const LePage& p : o.pages) pages.push_back(&p);

  std::vector<u8> records;
  std::vector<u32> fixup_page_table;
  for (const LePage* p : pages) {
    // Where this page's records start; they end where the next entry starts.
    fixup_page_table.push_back(static_cast<u32>(records.size()));
    for (const LeFixup& f : p->fixups) {
      const std::vector<u8> bytes = encode_fixup(f);
      records.insert(records.end(), bytes.begin(), bytes.end());
    }
  }
  // One entry more than there are pages, to close the last one. Two pages with 7 and 0 bytes of
  // records give 0, 7, 7.
  fixup_page_table.push_back(static_cast<u32>(records.size()));

  const u32 object_table = header_size;
  const u32 page_map = object_table + 24 * static_cast<u32>(file.objects.size());
  const u32 fixup_pages = page_map + 4 * static_cast<u32>(pages.size());
  const u32 fixup_records = fixup_pages + 4 * static_cast<u32>(fixup_page_table.size());
  // Counted from the start of the file, unlike the offsets above, which count from the LE header.
  // One object with one page and no fixups gives 176, 200, 204 and 212, and with e_lfanew 128 the
  // data begins at 340.
  const u32 data_pages = file.e_lfanew + fixup_records + static_cast<u32>(records.size());

  // At least 64 bytes, so that the e_lfanew field at 60 fits.
  std::vector<u8> out(std::max<std::size_t>(file.e_lfanew, 64), 0);
  out[0] = 'M';
  out[1] = 'Z';
  put_u32(out, 60, file.e_lfanew);
  out.resize(file.e_lfanew + header_size, 0);

  const std::size_t h = file.e_lfanew;
  out[h] = static_cast<u8>(file.signature[0]);
  out[h + 1] = static_cast<u8>(file.signature[1]);
  // Here and below, a value given by the test replaces the computed one, so the header can
  // disagree with the contents.
  put_u32(out, h + le_field::memory_pages, file.memory_pages.value_or(static_cast<u32>(pages.size())));
  put_u32(out, h + le_field::eip_object, file.eip_object);
  put_u32(out, h + le_field::eip, file.eip);
  put_u32(out, h + le_field::esp_object, file.esp_object);
  put_u32(out, h + le_field::esp, file.esp);
  put_u32(out, h + le_field::page_size, file.page_size);
  const u32 last_length = file.data_pages.empty() ? 0 : static_cast<u32>(file.data_pages.back().size());
  put_u32(out, h + le_field::last_page_bytes, file.last_page_bytes.value_or(last_length));
  put_u32(out, h + le_field::object_table, object_table);
  put_u32(out, h + le_field::object_count, file.object_count.value_or(static_cast<u32>(file.objects.size())));
  put_u32(out, h + le_field::page_map, page_map);
  put_u32(out, h + le_field::fixup_page_table, fixup_pages);
  put_u32(out, h + le_field::fixup_records, fixup_records);
  put_u32(out, h + le_field::data_pages, data_pages);

  // Page map indexes count from 1. Objects with 2 and 3 pages start at 1 and 3; the count moves on
  // by the real pages even when page_count claims otherwise.
  u32 next_index = 1;
  for (const LeObject& o : file.objects) {
    append32(out, o.virtual_size);
    append32(out, o.relocation_base);
    append32(out, o.flags);
    append32(out, o.page_table_index.value_or(next_index));
    append32(out, o.page_count.value_or(static_cast<u32>(o.pages.size())));
    append32(out, 0);
    next_index += static_cast<u32>(o.pages.size());
  }
  for (const LePage* p : pages) {
    // The page number is stored high byte first, unlike the other fields: page 1 is 00 00 01, then
    // a zero flags byte.
    append8(out, p->number >> 16);
    append8(out, p->number >> 8);
    append8(out, p->number);
    append8(out, 0);
  }
  for (u32 t : fixup_page_table) append32(out, t);
  out.insert(out.end(), records.begin(), records.end());

  // Pages before the last are filled with zeros to page_size, so that each starts at a multiple of
  // it; the last keeps its own length, the default for last_page_bytes.
  for (std::size_t i = 0; i < file.data_pages.size(); ++i) {
    const std::vector<u8>& page = file.data_pages[i];
    out.insert(out.end(), page.begin(), page.end());
    if (i + 1 < file.data_pages.size() && page.size() < file.page_size)
      out.resize(out.size() + (file.page_size - page.size()), 0);
  }
  return out;
}

// One object with one page that holds a single x86 return instruction, so last_page_bytes comes
// out as 1.
std::vector<u8> sample_dos_executable() {
  LeFile f;
  f.objects = {{.virtual_size = 0x1000, .relocation_base = 0x10000, .flags = le_big | le_executable,
                .pages = {{.number = 1}}}};
  f.data_pages = {{0xC3}};
  f.esp = 0xF00;
  return write_le_file(f);
}

}  // namespace recomp::testing
