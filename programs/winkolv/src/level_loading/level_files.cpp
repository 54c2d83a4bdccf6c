// The level's files. At the start of the game the level table is read (the
// Windows release also reads the add-on level files of level 0 and levels
// 100-159 and marks the levels that may be played); at the start of each
// level the loading screen is shown and the level's files are read into
// their fixed tables, each block followed by a 16-bit CRC of it into one of
// the eight level checksum dwords. The loaders open the names that
// copy_level_texts copied from the current level record.
//
// Every file is read whole by open_data_file, as the game reads it: the
// game's own files fit their tables (the region file, which runs past its
// table, is read as the game reads it).
#include "level_loading/level_data.h"

#include <span>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 data_category = 3;
constexpr u32 level_category = 4;
constexpr u8 region_unit_limit = 50;
constexpr u32 no_dos_file = 0xFFFF;
constexpr u32 side_digit_position = 7;
constexpr u32 first_add_on_level = 100;
constexpr u32 last_add_on_level = 159;
constexpr u32 plain_levels_end = 100;

// open_data_file with EDX = name, EBX = destination, ECX = expected size and
// the category in EBP, which is kept on the guest stack around the call.
template <class L>
[[nodiscard]] bool read_data_file(CpuState& c, u32 name, u32 destination, u32 size, u32 category, u32 ret) {
  c.edx = name;
  c.ebx = destination;
  c.ecx = size;
  push32(c, c.ebp);
  c.ebp = category;
  GUEST_CALL_OR(c, L::open_data_file, ret, false);
  c.ebp = pop32(c);
  return true;
}

// The level's folder for the file layer: the DOS routine keeps every
// register, the Windows one is called with all of them saved.
template <class L>
[[nodiscard]] bool compose_level_path(CpuState& c, u32 ret) {
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::compose_drive_path_dos, ret, false);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::compose_drive_path, ret, false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// The checksum family: the dword is cleared, then takes the block's CRC.
template <class L>
void checksum_block(CpuState& c, recomp::Routine self, u32 block, u32 length, u32 dword) {
  recomp::function_entry(c, self);
  wr32(c, L::level_checksums + dword, 0);
  c.esi = block;
  c.ecx = length;
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  c.edx &= 0xFFFF;
  wr32(c, L::level_checksums + dword, c.edx);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void load_level(CpuState& c) {
  constexpr recomp::Routine self = L::load_level;
  recomp::function_entry(c, self);
  u32 site = 1;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::compose_drive_path_dos, return_point(self, site++));
    GUEST_CALL(c, L::show_level_loading_screen, return_point(self, site++));
  } else {
    c.eax = 0;
    GUEST_CALL(c, L::show_level_loading_screen, return_point(self, site++));
    if (rd8(c, L::level_available + get(c, L::current_level)) == 0) return recomp::guest_return(c);
  }
  constexpr recomp::Routine steps[] = {
      L::load_region_file,      L::load_object_type_data,   L::load_level_map,          L::checksum_tile_map,
      L::load_placement_list,   L::checksum_placement_list, L::load_level_block_628,    L::checksum_level_block_628,
      L::load_structure_table,  L::checksum_structure_table, L::load_map_area_table,    L::checksum_map_area_table,
      L::load_side_tables,
  };
  for (const recomp::Routine step : steps) GUEST_CALL(c, step, return_point(self, site++));
  recomp::guest_return(c);
}

template <class L>
void load_region_file(CpuState& c) {
  constexpr recomp::Routine self = L::load_region_file;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::copy_level_texts, return_point(self, 1));
  if (!compose_level_path<L>(c, return_point(self, 2))) return;

  recomp::push_all_registers(c);
  bool exists = false;
  if constexpr (L::is_dos) {
    c.eax = L::region_file_name;
    c.edx = level_category;
    GUEST_CALL(c, L::data_file_exists_dos, return_point(self, 3));
    exists = recomp::ax(c) != no_dos_file;
  } else {
    GUEST_CALL_CDECL(c, L::data_file_exists_win, return_point(self, 3), L::region_file_name, level_category);
    exists = c.eax != 0;
  }
  recomp::pop_all_registers(c);
  if (!exists) {
    c.cf = 1;
    return recomp::guest_return(c);
  }

  put(c, L::side_unit_limit, region_unit_limit);
  c.edx = L::region_file_name;
  c.ebx = L::region_records;
  put(c, L::loose_file_flag, 1);
  push32(c, c.ebp);
  c.ebp = level_category;
  GUEST_CALL(c, L::open_data_file, return_point(self, 4));
  c.ebp = pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// The map's checksum: the CRCs of the two layers added (the Windows release
// first adds the map block's own checksum to the second, in 16 bits).
template <class L>
void checksum_tile_map(CpuState& c) {
  constexpr recomp::Routine self = L::checksum_tile_map;
  recomp::function_entry(c, self);
  const u32 sum = L::level_checksums + LevelChecksum::tile_map;
  wr32(c, sum, 0);
  c.esi = L::tile_map;
  c.ecx = level_tile_layer_size;
  GUEST_CALL(c, L::crc16_block, return_point(self, 1));
  wr32(c, sum, c.edx & 0xFFFF);
  c.esi = L::tile_map + level_tile_layer_size;
  c.ecx = level_tile_layer_size;
  GUEST_CALL(c, L::crc16_block, return_point(self, 2));
  if constexpr (L::is_dos)
    c.edx &= 0xFFFF;
  else
    c.edx = (c.edx + get(c, L::level_block_checksum)) & 0xFFFF;
  wr32(c, sum, recomp::rd32(c, sum) + c.edx);
  recomp::guest_return(c);
}

template <class L>
void checksum_placement_list(CpuState& c) {
  checksum_block<L>(c, L::checksum_placement_list, L::placement_list, level_placement_list_size,
                    LevelChecksum::placements);
}

template <class L>
void checksum_level_block_628(CpuState& c) {
  checksum_block<L>(c, L::checksum_level_block_628, L::level_block_628, level_block_628_size,
                    LevelChecksum::block_628);
}

template <class L>
void checksum_structure_table(CpuState& c) {
  checksum_block<L>(c, L::checksum_structure_table, L::structure_records, level_structure_table_size,
                    LevelChecksum::structures);
}

template <class L>
void checksum_map_area_table(CpuState& c) {
  checksum_block<L>(c, L::checksum_map_area_table, L::map_area_table, level_map_area_table_size<L>,
                    LevelChecksum::map_areas);
}

// The side tables: four files of each name pattern, the side digit '0' to
// '3' at the name's eighth character, which holds '3' afterwards.
template <class L>
void load_side_tables(CpuState& c) {
  constexpr recomp::Routine self = L::load_side_tables;
  recomp::function_entry(c, self);
  struct Pattern {
    u32 name, tables;
  };
  constexpr Pattern patterns[] = {{L::side_table_name_a, L::side_tables_a}, {L::side_table_name_b, L::side_tables_b}};
  u32 site = 1;
  for (const Pattern& p : patterns) {
    const u32 digit = p.name + side_digit_position;
    wr8(c, digit, '0');
    for (u32 k = 0; k < level_side_table_count; ++k) {
      if (k != 0) wr8(c, digit, rd8(c, digit) + 1u);
      if (!read_data_file<L>(c, p.name, p.tables + k * level_side_table_size, level_side_table_size, data_category,
                             return_point(self, site++)))
        return;
    }
  }
  recomp::guest_return(c);
}

template <class L>
void load_level_block_628(CpuState& c) {
  constexpr recomp::Routine self = L::load_level_block_628;
  recomp::function_entry(c, self);
  if (!read_data_file<L>(c, L::block628_file_name, L::level_block_628, level_block_628_size, data_category,
                         return_point(self, 1)))
    return;
  recomp::guest_return(c);
}

template <class L>
void load_structure_table(CpuState& c) {
  constexpr recomp::Routine self = L::load_structure_table;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::clear_structure_records, return_point(self, 1));
  if (!compose_level_path<L>(c, return_point(self, 2))) return;
  if (!read_data_file<L>(c, L::structure_file_name, L::structure_records, level_structure_table_size, level_category,
                         return_point(self, 3)))
    return;
  recomp::guest_return(c);
}

template <class L>
void load_map_area_table(CpuState& c) {
  constexpr recomp::Routine self = L::load_map_area_table;
  recomp::function_entry(c, self);
  if (!compose_level_path<L>(c, return_point(self, 1))) return;
  if constexpr (!L::is_dos) {
    recomp::fill_guest(c, L::map_area_table, 0, level_map_area_table_size<L>);
    c.eax = 0;
    c.edi = L::map_area_table + level_map_area_table_size<L>;
  }
  if (!read_data_file<L>(c, L::map_area_file_name, L::map_area_table, level_map_area_table_size<L>, level_category,
                         return_point(self, 2)))
    return;
  recomp::guest_return(c);
}

template <class L>
void load_placement_list(CpuState& c) {
  constexpr recomp::Routine self = L::load_placement_list;
  recomp::function_entry(c, self);
  if (!compose_level_path<L>(c, return_point(self, 1))) return;
  if (!read_data_file<L>(c, L::placement_file_name, L::placement_list, level_placement_list_size, level_category,
                         return_point(self, 2)))
    return;
  recomp::guest_return(c);
}

// The level table, then (Windows) the add-on level files, the current
// level's names, the table's checksum and the sides' set-up.
template <class L>
void load_level_data(CpuState& c) {
  constexpr recomp::Routine self = L::load_level_data;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    put(c, L::level_record_size, LevelRecord::size);
    for (u32 n = 0; n < level_slots_win; ++n) wr8(c, L::level_available + n, n < plain_levels_end ? 1 : 0);
    wr8(c, L::level_available, 0);
  }
  if (!read_data_file<L>(c, L::level_table_file_name, L::level_table, c.ecx, data_category, return_point(self, 1)))
    return;

  if constexpr (!L::is_dos) {
    recomp::push_all_registers(c);
    const u8 level = get(c, L::current_level);
    constexpr u32 at = 2;  // the loop's call sites: 2 to 7
    for (u32 n = 0; n <= last_add_on_level; n = n == 0 ? first_add_on_level : n + 1) {
      put(c, L::current_level, n);
      GUEST_CALL(c, L::compose_drive_path, return_point(self, at));
      GUEST_CALL(c, L::format_drive_path, return_point(self, at + 1));

      recomp::push_all_registers(c);
      GUEST_CALL_CDECL(c, L::data_file_exists_win, return_point(self, at + 2), L::level_name_text, level_category);
      const u32 exists = c.eax;
      recomp::pop_all_registers(c);
      if (exists == 0) continue;

      recomp::push_all_registers(c);
      GUEST_CALL_CDECL(c, L::open_data_file_win, return_point(self, at + 3), L::level_name_text, level_category);
      const u32 stream = c.eax;
      recomp::pop_all_registers(c);
      put(c, L::current_data_file, stream);
      if (stream == 0) continue;

      const u32 slot = L::level_table + n * LevelRecord::size;
      c.ecx = LevelRecord::size;
      c.edx = slot;
      GUEST_CALL(c, L::read_from_data_file, return_point(self, at + 4));
      GUEST_CALL(c, L::close_current_data_file, return_point(self, at + 5));
      if (rd8(c, slot + LevelRecord::playable) != 0) {
        wr8(c, L::level_available + n, 1);
        wr16(c, L::structure_value_table + 2 * n, rd8(c, slot + LevelRecord::structure_value));
      }
    }
    put(c, L::current_level, level);
    put(c, L::cd_redraw_byte, 1);
    GUEST_CALL(c, L::compose_drive_path, return_point(self, at + 6));
    put(c, L::cd_redraw_byte, 0);
    recomp::pop_all_registers(c);
  }

  constexpr u32 last = L::is_dos ? 2 : 9;
  GUEST_CALL(c, L::copy_level_texts, return_point(self, last));
  GUEST_CALL(c, L::checksum_level_table, return_point(self, last + 1));
  GUEST_CALL(c, L::set_up_level_sides, return_point(self, last + 2));
  recomp::guest_return(c);
}

// The name fields of the current record into the loaders' name buffers
// (the Windows release copies five of them, keeping its fixed names of the
// type data and the 628-byte block), then the world type's file names.
template <class L>
void copy_level_texts(CpuState& c) {
  constexpr recomp::Routine self = L::copy_level_texts;
  recomp::function_entry(c, self);
  struct Field {
    u32 offset, buffer;
  };
  constexpr Field dos_fields[] = {
      {LevelRecord::map_file, L::map_file_name},           {LevelRecord::type_data_file, L::object_type_file_name},
      {LevelRecord::region_file, L::region_file_name},     {LevelRecord::session_file_1, L::session_file_1_name},
      {LevelRecord::session_file_2, L::session_file_2_name}, {LevelRecord::placement_file, L::placement_file_name},
      {LevelRecord::block628_file, L::block628_file_name}, {LevelRecord::structure_file, L::structure_file_name},
      {LevelRecord::map_area_file, L::map_area_file_name},
  };
  constexpr Field windows_fields[] = {
      {LevelRecord::map_file, L::map_file_name},
      {LevelRecord::region_file, L::region_file_name},
      {LevelRecord::placement_file, L::placement_file_name},
      {LevelRecord::structure_file, L::structure_file_name},
      {LevelRecord::map_area_file, L::map_area_file_name},
  };
  c.esi = current_level_record_address<L>(c);
  c.ecx = LevelRecord::file_name_length;
  u32 site = 1;
  for (const Field& f : L::is_dos ? std::span<const Field>(dos_fields) : std::span<const Field>(windows_fields)) {
    c.eax = f.offset;
    c.edi = f.buffer;
    GUEST_CALL(c, L::copy_level_text_field, return_point(self, site++));
  }
  GUEST_CALL(c, L::copy_world_type_files, return_point(self, site));
  recomp::guest_return(c);
}

// ECX bytes from ESI + EAX to EDI, forward; ESI, EDI and ECX kept.
template <class L>
void copy_level_text_field(CpuState& c) {
  recomp::function_entry(c, L::copy_level_text_field);
  const u32 from = c.esi + c.eax;
  for (u32 i = 0; i < c.ecx; ++i) wr8(c, c.edi + i, rd8(c, from + i));
  recomp::guest_return(c);
}

template <class L>
void copy_world_type_files(CpuState& c) {
  recomp::function_entry(c, L::copy_world_type_files);
  const u8 world = rd8(c, current_level_record_address<L>(c) + LevelRecord::world_type);
  c.esi = L::world_type_files + u32{world} * world_type_entry_size;
  c.edi = L::tile_image_file_name;
  for (u32 i = 0; i < world_type_entry_size; ++i) wr8(c, c.edi + i, rd8(c, c.esi + i));
  c.esi += world_type_entry_size;
  c.edi += world_type_entry_size;
  c.ecx = 0;
  recomp::guest_return(c);
}

// Windows: the file names of an add-on level, edited in place from the
// level number by the file layer.
void fix_level_file_names(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::fix_level_file_names;
  recomp::function_entry(c, self);
  const u32 eax = c.eax, edx = c.edx;
  c.esi = current_level_record_address<L>(c);
  constexpr u32 offsets[] = {LevelRecord::map_file, LevelRecord::region_file, LevelRecord::placement_file,
                             LevelRecord::structure_file, LevelRecord::map_area_file};
  u32 site = 1;
  for (const u32 offset : offsets) {
    c.eax = c.edx = c.esi + offset;
    recomp::push_all_registers(c);
    GUEST_CALL_CDECL(c, L::fix_level_file_name, return_point(self, site++), c.eax);
    recomp::pop_all_registers(c);
  }
  c.eax = eax;
  c.edx = edx;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_level)
KOLV_FOR_BOTH_RELEASES(load_region_file)
KOLV_FOR_BOTH_RELEASES(checksum_tile_map)
KOLV_FOR_BOTH_RELEASES(checksum_placement_list)
KOLV_FOR_BOTH_RELEASES(checksum_level_block_628)
KOLV_FOR_BOTH_RELEASES(checksum_structure_table)
KOLV_FOR_BOTH_RELEASES(checksum_map_area_table)
KOLV_FOR_BOTH_RELEASES(load_side_tables)
KOLV_FOR_BOTH_RELEASES(load_level_block_628)
KOLV_FOR_BOTH_RELEASES(load_structure_table)
KOLV_FOR_BOTH_RELEASES(load_map_area_table)
KOLV_FOR_BOTH_RELEASES(load_placement_list)
KOLV_FOR_BOTH_RELEASES(load_level_data)
KOLV_FOR_BOTH_RELEASES(copy_level_texts)
KOLV_FOR_BOTH_RELEASES(copy_level_text_field)
KOLV_FOR_BOTH_RELEASES(copy_world_type_files)

}  // namespace kolv
