// Loading a level's data: the level table and the level's file names, the
// level's files with a checksum of each block, the event log's set-up, the
// session's start values and the start state of the step tables.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The level record: 240 bytes per level, at level_table + level * 240.
namespace LevelRecord {
inline constexpr u32 size = 240;
inline constexpr u32 map_file = 20;
inline constexpr u32 type_data_file = 33;
inline constexpr u32 region_file = 46;
inline constexpr u32 session_file_1 = 59;
inline constexpr u32 session_file_2 = 72;
inline constexpr u32 start_list = 85;
inline constexpr u32 placement_file = 97;
inline constexpr u32 world_type = 110;
inline constexpr u32 block628_file = 111;
inline constexpr u32 start_amount_1 = 124;
inline constexpr u32 start_amount_2 = 128;
inline constexpr u32 structure_file = 132;
inline constexpr u32 map_area_file = 145;
inline constexpr u32 playable = 158;
inline constexpr u32 structure_value = 160;
inline constexpr u32 file_name_length = 13;
}  // namespace LevelRecord

// The eight checksum dwords of the level's data, by offset.
namespace LevelChecksum {
inline constexpr u32 tile_map = 0;
inline constexpr u32 structures = 4;
inline constexpr u32 placements = 8;
inline constexpr u32 level_records = 12;
inline constexpr u32 map_areas = 24;
inline constexpr u32 block_628 = 28;
}  // namespace LevelChecksum

// The level's blocks, and the size of each read.
inline constexpr u32 level_placement_list_size = 1500;
inline constexpr u32 level_block_628_size = 628;
inline constexpr u32 level_structure_table_size = 2800;
template <class L>
inline constexpr u32 level_map_area_table_size = L::is_dos ? 312 : 520;
inline constexpr u32 level_side_table_size = 1280;
inline constexpr u32 level_side_table_count = 4;
inline constexpr u32 level_tile_layer_size = 0x4000;
inline constexpr u32 world_type_entry_size = 26;
// Windows: the level slots of the table and the add-on levels.
inline constexpr u32 level_slots_win = 160;

// The record of the current level.
template <class L>
u32 current_level_record_address(CpuState& c) {
  return L::level_table + u32{get(c, L::current_level)} * LevelRecord::size;
}

template <class L> void load_level(CpuState& c);
template <class L> void load_region_file(CpuState& c);
template <class L> void checksum_tile_map(CpuState& c);
template <class L> void checksum_placement_list(CpuState& c);
template <class L> void checksum_level_block_628(CpuState& c);
template <class L> void checksum_structure_table(CpuState& c);
template <class L> void checksum_map_area_table(CpuState& c);
template <class L> void load_side_tables(CpuState& c);
template <class L> void load_level_block_628(CpuState& c);
template <class L> void load_structure_table(CpuState& c);
template <class L> void load_map_area_table(CpuState& c);
template <class L> void load_placement_list(CpuState& c);

template <class L> void load_level_data(CpuState& c);
template <class L> void copy_level_texts(CpuState& c);
template <class L> void copy_level_text_field(CpuState& c);
template <class L> void copy_world_type_files(CpuState& c);
void fix_level_file_names(CpuState& c);  // Windows only

// DOS only: the event log's set-up for recording or playback.
void reset_event_log(CpuState& c);
void write_event_log_header(CpuState& c);
void check_event_log_header(CpuState& c);

template <class L> void reset_session_state(CpuState& c);

template <class L> void prepare_sequence_steps(CpuState& c);
template <class L> void reset_sequence_steps(CpuState& c);

}  // namespace kolv
