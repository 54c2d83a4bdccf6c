// Writes linear executable (LE) files for tests: an MZ stub, the LE header,
// the object table, the object page map, the fixup page table, the fixup
// records and the data pages, in that order.
//
//   LeFile f;
//   f.objects.push_back({.virtual_size = 0x1800, .relocation_base = 0x10000, .flags = le_big | le_executable,
//                        .pages = {{.number = 1, .fixups = {{.source_type = 7, .sources = {0x10}, .object = 2}}},
//                                  {.number = 2}}});
//   f.data_pages = {std::vector<u8>(0x1000, 0x90), {1, 2, 3}};
//   std::vector<u8> bytes = write_le_file(f);
//
// Every field can be set to a value a sound file would never hold, so the
// same writer makes the broken files.
#pragma once

#include <optional>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

inline constexpr u32 le_executable = 0x0004;  // object flags
inline constexpr u32 le_big = 0x2000;

// LE header field offsets, for tests that damage a written file.
namespace le_field {
enum : u32 {
  signature = 0x00,
  memory_pages = 0x14,
  eip_object = 0x18,
  eip = 0x1C,
  esp_object = 0x20,
  esp = 0x24,
  page_size = 0x28,
  last_page_bytes = 0x2C,
  object_table = 0x40,
  object_count = 0x44,
  page_map = 0x48,
  fixup_page_table = 0x68,
  fixup_records = 0x6C,
  data_pages = 0x80,
};
}

// Target flag bits 0-1.
enum class LeTarget : u8 { internal = 0, imported_ordinal = 1, imported_name = 2, entry = 3 };

// One fixup record.
struct LeFixup {
  u8 source_type = 7;         // bits 0-3 of the source byte
  std::vector<i16> sources{};   // one offset, or the list when `source_list`
  bool source_list = false;   // write a count and a list (source byte bit 0x20)
  LeTarget target = LeTarget::internal;
  u16 object = 1;
  bool object16 = false;      // 16-bit object number (flag 0x40)
  u32 offset = 0;             // not written for source type 2
  bool offset32 = false;      // 32-bit target offset (flag 0x10)
  std::optional<u32> additive{};  // flag 0x04
  bool additive32 = false;    // 32-bit additive value (flag 0x20)
  std::vector<u8> raw{};        // when not empty, written in place of the record above
};

// One entry of the object page map with the fixups of that page.
struct LePage {
  u32 number = 0;  // page number in the file (1-based); 0 = no data
  std::vector<LeFixup> fixups{};
};

struct LeObject {
  u32 virtual_size = 0;
  u32 relocation_base = 0;
  u32 flags = le_big;
  std::vector<LePage> pages{};  // their page-map entries follow those of the objects before
  std::optional<u32> page_table_index{};  // default: the object's first page-map entry (1-based), or the next
  std::optional<u32> page_count{};        // default: pages.size()
};

struct LeFile {
  char signature[2] = {'L', 'E'};
  u32 e_lfanew = 0x40;
  u32 page_size = 0x1000;
  u32 eip_object = 1;
  u32 eip = 0;
  u32 esp_object = 1;
  u32 esp = 0;
  std::vector<LeObject> objects{};
  // The file's pages, page number 1 first. Each but the last is padded to the
  // page size; the last is written with its own length.
  std::vector<std::vector<u8>> data_pages{};
  std::optional<u32> memory_pages{};     // default: the number of page-map entries
  std::optional<u32> last_page_bytes{};  // default: the length of the last data page
  std::optional<u32> object_count{};     // default: objects.size()
};

std::vector<u8> write_le_file(const LeFile& file);

// The smallest DOS executable: one object of code (a RET) at 0x1000000 with
// the stack at its end.
std::vector<u8> sample_dos_executable();

// Little-endian patches of written files.
void put_u16(std::vector<u8>& bytes, std::size_t offset, u16 value);
void put_u32(std::vector<u8>& bytes, std::size_t offset, u32 value);
u32 get_u32(const std::vector<u8>& bytes, std::size_t offset);

}  // namespace recomp::testing
