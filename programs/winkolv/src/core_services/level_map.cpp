// Loading a level's map file. The whole file is read into the shared memory
// block; its format byte F (signed) selects the sections that follow it:
//
//   F <= -6        block of 6656 bytes
//   F = -5, -6     table B, 20 packed records of 136 bytes
//   F <= -7        table B, 2760 bytes
//   F = -3         table A, 20 records of 44 bytes, stored 34 bytes apart
//   F <= -4        table A, 680 bytes
//   always         the map: 32-byte header and the two tile layers
//   always         480 bytes skipped
//   F <= -9        the last section (13056 bytes; Windows 54825)
//
// Neither the open nor the read is checked: the sections are taken from the
// block as the format byte says, whatever the file's length, so the parts of
// a short file's sections that the file didn't give hold what the block
// held. The Windows release reads its own maps (98202 bytes) and the DOS
// layout's (56433 bytes, whose last section is the DOS path-zone table that
// the release then rebuilds) with format F7 alike. Every layout lies inside
// the block the loader allocates, so no copy reads past it.
#include "core_services/level_map.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 block_6656_size = 6656;
constexpr u32 table_b_records = 20, packed_b_record_size = 136, table_b_record_size = 138;
constexpr u32 table_b_size = table_b_records * table_b_record_size;
constexpr u32 table_a_records = 20, long_a_record_size = 44, table_a_stride = 34;
constexpr u32 table_a_size = table_a_records * table_a_stride;
constexpr u32 map_size = 32800;
constexpr u32 skipped_after_map = 480;
constexpr u32 special_level = 56433;

// The format byte at the start of the block (EBX).
i8 map_format(CpuState& c) { return static_cast<i8>(rd8(c, c.ebx)); }

// The bytes that the sections of format `f` take from the block.
template <class L>
constexpr u32 map_layout_size(i8 f) {
  u32 size = 1 + map_size + skipped_after_map;
  if (f <= -6) size += block_6656_size;
  if (f == -5 || f == -6) size += table_b_records * packed_b_record_size;
  if (f <= -7) size += table_b_size;
  if (f == -3) size += table_a_records * long_a_record_size;
  if (f <= -4) size += table_a_size;
  if (f <= -9) size += L::last_map_section_size;
  return size;
}
template <class L>
constexpr bool every_layout_fits_the_block() {
  for (int f = -128; f < 128; ++f)
    if (map_layout_size<L>(static_cast<i8>(f)) > 16 * L::map_file_paragraphs) return false;
  return true;
}
static_assert(every_layout_fits_the_block<Dos>() && every_layout_fits_the_block<Win>());

// Copies `size` bytes from ESI on to `destination`; ESI advances, EDI is kept.
void copy_section(CpuState& c, u32 destination, u32 size) {
  recomp::move_within_guest(c, destination, c.esi, size);
  c.esi += size;
}

}  // namespace

template <class L>
void load_level_map(CpuState& c) {
  recomp::function_entry(c, L::load_level_map);
  const auto at = [](u32 site) { return return_point(L::load_level_map, site); };
  if constexpr (L::is_dos) {
    c.ebx = L::map_file_paragraphs;
    GUEST_CALL(c, L::allocate_memory_block, at(1));
  } else {
    GUEST_CALL(c, L::allocate_large_file_buffer, at(1));
  }
  c.edx = L::map_file_name;
  c.ebx = get(c, L::memory_block_address);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::compose_drive_path_dos, at(2));
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::compose_drive_path, at(2));
    recomp::pop_all_registers(c);
  }
  push32(c, c.ebp);
  c.ebp = 4;
  GUEST_CALL(c, L::open_data_file, at(3));
  c.ebp = pop32(c);

  const u32 block = get(c, L::memory_block_address);
  c.esi = block + 1;
  c.edi = L::map_header;
  c.ebx = block;
  const i8 format = map_format(c);
  if (format <= -3) {
    push32(c, c.edi);
    GUEST_CALL(c, L::fill_map_table_a, at(4));
    c.edi = pop32(c);
    if (format == -3) {
      // Each 44-byte record lands 34 bytes after the one before it.
      for (u32 k = 0; k < table_a_records; ++k, recomp::service_check(c))
        copy_section(c, L::map_table_a + k * table_a_stride, long_a_record_size);
    } else {
      if (format <= -5) GUEST_CALL(c, L::load_map_extra_tables, at(5));
      copy_section(c, L::map_table_a, table_a_size);
    }
  }
  GUEST_CALL(c, L::copy_map_layers, at(6));
  c.esi += skipped_after_map;
  GUEST_CALL(c, L::empty_map_step, at(7));
  GUEST_CALL(c, L::load_level_extra, at(8));
  GUEST_CALL(c, L::release_memory_block, at(9));
  GUEST_CALL(c, L::set_up_level_map, at(10));
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * 8), at(11));
  guest_return(c);
}

template <class L>
void load_map_extra_tables(CpuState& c) {
  recomp::function_entry(c, L::load_map_extra_tables);
  const i8 format = map_format(c);
  if (format <= -6) GUEST_CALL(c, L::load_map_block_6656, return_point(L::load_map_extra_tables, 1));
  if (format > -7) {
    // Packed records: bytes 6 and 7 are dropped, four zero bytes come in
    // at +6.
    for (u32 k = 0; k < table_b_records; ++k, recomp::service_check(c)) {
      const u32 to = L::map_table_b + k * table_b_record_size;
      recomp::move_within_guest(c, to, c.esi, 6);
      recomp::wr32(c, to + 6, 0);
      recomp::move_within_guest(c, to + 10, c.esi + 8, packed_b_record_size - 8);
      c.esi += packed_b_record_size;
    }
  } else {
    copy_section(c, L::map_table_b, table_b_size);
  }
  guest_return(c);
}

template <class L>
void load_map_block_6656(CpuState& c) {
  recomp::function_entry(c, L::load_map_block_6656);
  if constexpr (L::is_dos) {
    copy_section(c, get(c, L::level_extra_buffer), block_6656_size);
  } else {
    put(c, L::level_block_byte, rd8(c, c.esi));
    copy_section(c, L::level_block_area, block_6656_size);
    recomp::push_all_registers(c);
    c.esi = L::level_block_area;
    c.ecx = block_6656_size;
    GUEST_CALL(c, L::checksum_block, return_point(L::load_map_block_6656, 1));
    put(c, L::level_block_checksum, c.edx);
    recomp::pop_all_registers(c);
  }
  guest_return(c);
}

template <class L>
void copy_map_layers(CpuState& c) {
  recomp::function_entry(c, L::copy_map_layers);
  // Never more than the map holds.
  for (u32 n = 0; n < map_size / 4; ++n, recomp::service_check(c)) {
    recomp::wr32(c, c.edi, rd32(c, c.esi));
    c.esi += 4;
    c.edi += 4;
    if (c.edi >= L::map_end) break;
  }
  guest_return(c);
}

template <class L>
void load_level_extra(CpuState& c) {
  recomp::function_entry(c, L::load_level_extra);
  if (map_format(c) <= -9) copy_section(c, get(c, L::level_extra_buffer), L::last_map_section_size);
  if constexpr (!L::is_dos) {
    const auto at = [](u32 site) { return return_point(L::load_level_extra, site); };
    recomp::push_all_registers(c);
    // The DOS layout's map data (the size of the read) asks for the rebuild.
    if (get(c, L::data_file_size) == special_level) {
      put(c, L::level_special_flag, 1);
      GUEST_CALL_CDECL(c, L::special_level_module, at(1), special_level);
      put(c, L::level_special_flag, 0);
      GUEST_CALL(c, L::special_level_follow_up, at(2));
      put(c, L::level_block_byte, rd8(c, get(c, L::level_extra_buffer)));
    }
    recomp::pop_all_registers(c);
  }
  guest_return(c);
}

void skip_map_block_560(CpuState& c) {
  recomp::function_entry(c, Dos::skip_map_block_560);
  if (map_format(c) <= -9) c.esi += 560;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_level_map)
KOLV_FOR_BOTH_RELEASES(load_map_extra_tables)
KOLV_FOR_BOTH_RELEASES(load_map_block_6656)
KOLV_FOR_BOTH_RELEASES(copy_map_layers)
KOLV_FOR_BOTH_RELEASES(load_level_extra)

}  // namespace kolv
