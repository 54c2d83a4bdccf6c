// The saved-game file: a 43-byte header, then copies of the game's records
// and globals from their own addresses in one fixed order, then the pointer
// tables, each written between its two rebasing routines. Saving and loading
// walk the same lists, so the two cannot drift apart.
#pragma once

#include <array>
#include <span>

#include "layout/layout.h"
#include "saved_games/pointer_rebasing.h"

namespace kolv {

// What a plain block asks of the writer and the reader beyond its copy.
enum class BlockRole : u8 {
  plain,
  code_text,       // loaded into the scratch bytes, not into the game's code
  display_flag,    // loaded into the copy; the live flag keeps the running mode
  camera,          // three u32 at +32, +48, +52 stored as distances from the data base
  level_extra,     // at the address its u32 holds at that moment
  side_bytes,      // the writer rebases blocks 41 and 42 before this one
  pointers_41,     // four u32, stored rebased
  pointers_42,     // four u32, stored rebased; put back after this one
};

struct SavedBlock {
  u32 address;  // for level_extra and the tile change list: the u32 that holds it
  u32 size;
  BlockRole role = BlockRole::plain;
  bool indirect = false;
};

inline constexpr u32 SAVED_GAME_HEADER_SIZE = 43;
inline constexpr u32 CAMERA_POINTER_FIELDS[] = {32, 48, 52};
inline constexpr u32 SAVED_POINTER_BLOCK_SIZE = 16;

template <class L>
constexpr std::array<SavedBlock, 54> common_plain_blocks = {{
    {L::saved_code_text, L::saved_code_text_size, BlockRole::code_text},
    {L::mouse_x.address, L::core_globals_block_size},
    {L::camera_view_block, L::camera_view_block_size, BlockRole::camera},
    {L::tile_rows_left.address, 65},
    {L::high_resolution_flag.address, 4, BlockRole::display_flag},
    {L::map_globals_block, 32801},
    {L::border_post_pool, 24576},
    {L::formation_offsets, 200},
    {L::shot_trail_table, 4000},
    {L::impact_spot_table, 500},
    {L::base_damage_marks, 33300},
    {L::ground_mark_table, 160},
    {L::queued_record_table, 10560},
    {L::crush_mark_table, 300},
    {L::map_marks, 120},
    {L::particle_table, 3000},
    {L::region_markers, 384},
    {L::group_detail_table, 58560},
    {L::map_item_mark_table, 500},
    {L::line_shot_table, 5600},
    {L::group_type_copies, 19680},
    {L::order_point_table, 80},
    {L::save_block_23, 80},
    {L::home_frame_picture_base.address, 16},
    {L::tile_crater_class, 512},
    {L::impact_tile_words, 72},
    {L::saved_byte_list, 40},
    {L::world_tile_words, 190},
    {L::save_block_29, 32},
    {L::save_block_30, 128},
    {L::map_table_a, 680},
    {L::rubble_tile_words, 16},
    {L::fighting_group_count.address, 2},
    {L::level_music_section.address, 4},
    {L::level_word_4b94c0.address, 12},
    {L::save_block_36, 2},
    {L::play_time_seconds.address, 4},
    {L::save_block_38, 4},
    {L::level_extra_buffer.address, L::level_extra_block_size, BlockRole::level_extra, true},
    {L::side_reference_bytes, 4, BlockRole::side_bytes},
    {L::saved_pointer_block_41, SAVED_POINTER_BLOCK_SIZE, BlockRole::pointers_41},
    {L::side_pending_region, SAVED_POINTER_BLOCK_SIZE, BlockRole::pointers_42},
    {L::object_draw_list_1, 10240},
    {L::object_draw_list_2, 10240},
    {L::object_draw_list_3, 10240},
    {L::object_draw_list_4, 10240},
    {L::save_block_47, 4},
    {L::save_block_48, 4},
    {L::save_block_49, 4},
    {L::save_block_50, 4},
    {L::save_block_51, 4},
    {L::save_block_52, 4},
    {L::save_block_53, 4},
    {L::save_block_54, 4},
}};

// The Windows release saves one more word.
template <class L>
struct ExtraPlainBlocks {
  static constexpr std::array<SavedBlock, 0> list{};
};
template <>
struct ExtraPlainBlocks<Win> {
  static constexpr std::array<SavedBlock, 1> list{{{Win::control_word_4d680e.address, 2}}};
};

// A pointer table: its routine pair and the blocks written between them.
struct SavedTable {
  recomp::Routine to_offsets;
  recomp::Routine to_pointers;
  std::array<SavedBlock, 2> blocks;
  u32 block_count;
};

template <class L>
constexpr std::array<SavedTable, 15> saved_tables = {{
    {L::ai_group_pointers_to_offsets, L::ai_group_offsets_to_pointers,
     {{{L::level_extra_area, 2217}, {L::ai_group_records, AI_GROUP_RECORD_COUNT * AI_GROUP_RECORD_SIZE}}}, 2},
    {L::reference_entry_pointers_to_offsets, L::reference_entry_offsets_to_pointers,
     {{{L::reference_entries, REFERENCE_ENTRY_COUNT * REFERENCE_ENTRY_SIZE},
       {L::second_reference_entries, REFERENCE_ENTRY_COUNT * REFERENCE_ENTRY_SIZE}}},
     2},
    {L::structure_pointers_to_offsets, L::structure_offsets_to_pointers,
     {{{L::structure_records, STRUCTURE_RECORD_COUNT * STRUCTURE_RECORD_SIZE}}}, 1},
    {L::tile_change_pointers_to_offsets, L::tile_change_offsets_to_pointers,
     {{{L::map_table_b, 2760},
       {L::work_buffer_2.address, TILE_CHANGE_ENTRY_COUNT * TILE_CHANGE_ENTRY_SIZE, BlockRole::plain, true}}},
     2},
    {L::effect_pointers_to_offsets, L::effect_offsets_to_pointers,
     {{{L::effect_table, EFFECT_RECORD_COUNT * EFFECT_RECORD_SIZE}}}, 1},
    {L::cell_animation_pointers_to_offsets, L::cell_animation_offsets_to_pointers,
     {{{L::cell_animation_records, CELL_ANIMATION_RECORD_COUNT * CELL_ANIMATION_RECORD_SIZE}}}, 1},
    {L::object_pointers_to_offsets, L::object_offsets_to_pointers,
     {{{L::object_table, SAVED_OBJECT_RECORD_COUNT * SAVED_OBJECT_RECORD_SIZE}}}, 1},
    {L::shot_pointers_to_offsets, L::shot_offsets_to_pointers,
     {{{L::shot_table, SHOT_RECORD_COUNT * SHOT_RECORD_SIZE}}}, 1},
    // Both node tables and the u32 behind them.
    {L::path_node_pointers_to_offsets, L::path_node_offsets_to_pointers,
     {{{L::path_nodes, 2 * PATH_NODE_COUNT * PATH_NODE_SIZE + 4}}}, 1},
    {L::mover_pointers_to_offsets, L::mover_offsets_to_pointers,
     {{{L::mover_records, MOVER_RECORD_COUNT * MOVER_RECORD_SIZE}}}, 1},
    {L::second_pool_pointers_to_offsets, L::second_pool_offsets_to_pointers,
     {{{L::roamer_table, SECOND_POOL_RECORD_COUNT * SECOND_POOL_RECORD_SIZE}}}, 1},
    {L::map_sprite_pointers_to_offsets, L::map_sprite_offsets_to_pointers,
     {{{L::map_sprite_table, MAP_SPRITE_RECORD_COUNT * MAP_SPRITE_RECORD_SIZE}}}, 1},
    {L::group_pointers_to_offsets, L::group_offsets_to_pointers,
     {{{L::group_table, GROUP_RECORD_COUNT * SAVED_GROUP_RECORD_SIZE}}}, 1},
    {L::map_item_pointers_to_offsets, L::map_item_offsets_to_pointers,
     {{{L::map_item_records, MAP_ITEM_RECORD_COUNT * MAP_ITEM_RECORD_SIZE}}}, 1},
    {L::map_area_pointers_to_offsets, L::map_area_offsets_to_pointers,
     {{{L::level_area_list, L::map_area_block_size}}}, 1},
}};

template <class L>
constexpr u32 saved_bytes_after_header() {
  u32 total = 0;
  for (const SavedBlock& b : common_plain_blocks<L>) total += b.size;
  for (const SavedBlock& b : ExtraPlainBlocks<L>::list) total += b.size;
  for (const SavedTable& t : saved_tables<L>)
    for (u32 i = 0; i < t.block_count; ++i) total += t.blocks[i].size;
  return total;
}
static_assert(saved_bytes_after_header<Dos>() == Dos::saved_game_size_after_header);
static_assert(saved_bytes_after_header<Win>() == Win::saved_game_size_after_header);
static_assert(Dos::saved_game_size == SAVED_GAME_HEADER_SIZE + Dos::saved_game_size_after_header);
static_assert(Win::saved_game_size == SAVED_GAME_HEADER_SIZE + Win::saved_game_size_after_header);

template <class L>
void save_game(CpuState& c);
template <class L>
void load_game(CpuState& c);
// The DOS saver's label behind the write of plain block 2.
void save_game_after_core_globals(CpuState& c);
// The Windows loader's further entries on its own path.
void load_game_at_marker_push(CpuState& c);
void load_game_at_marker_pop(CpuState& c);
void load_game_at_palette_read(CpuState& c);
void load_game_at_palette_source(CpuState& c);
void load_game_at_palette_destination(CpuState& c);
void load_game_at_word_pair_store(CpuState& c);

}  // namespace kolv
