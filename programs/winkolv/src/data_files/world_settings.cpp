// The world tile set and the per-world settings. A level's world type (0-4)
// picks one entry of each of the game's parameter tables; the two routines
// copy those entries into the globals that the raised areas, impacts,
// shots, effects, the mover pool, the map and object drawing read.
#include "data_files/common.h"
#include "data_files/raised_areas.h"

#include <algorithm>

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Loads the tile words and parameters of the current world type into the globals that other
// routines read. set_up_world_tile_words copies the world's tile block, picks further words out of
// it through offset tables, and then calls apply_world_type_settings for the rest. The DOS border
// fill takes its tiles from the same words, so it has to run after they are set up.
constexpr u32 tile_block_size = 190;
constexpr u32 colour_row_size = 67;

void copy_bytes(CpuState& c, u32 to, u32 from, u32 count) {
  for (u32 i = 0; i < count; ++i) wr8(c, to + i, rd8(c, from + i));
}

// Words of `world_tile_words` at the byte offsets of a table of dwords.
template <class L>
void gather_words(CpuState& c, u32 to, u32 offsets, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    // The table holds byte offsets, not indices: an entry of 6 fetches the fourth word.
    wr16(c, to + 2 * i, rd16(c, L::world_tile_words + rd32(c, offsets + 4 * i)));
    recomp::service_check(c);
  }
}

// The shot and impact words: the i-th source word goes to this offset of
// `shot_and_impact_words`.
constexpr u32 shot_word_offsets[11] = {4, 8, 6, 10, 0, 14, 2, 18, 12, 16, 24};
// The ten resolution bytes of the colour rows: bytes 48 and 54 of rows 5-9.
constexpr u8 low_resolution_colours[10] = {0xc5, 0xc5, 0x5f, 0x5f, 0xea, 0xea, 0xf9, 0xf9, 0xd4, 0xd4};
constexpr u8 high_resolution_colours[10] = {0x8c, 0x8c, 0xfe, 0xfe, 0xdf, 0xdf, 0x54, 0x54, 0x02, 0x02};

}  // namespace

template <class L>
void set_up_world_tile_words(CpuState& c) {
  recomp::function_entry(c, L::set_up_world_tile_words);
  const u32 world = current_world_type<L>(c);
  // Must come first, since the gathers below read from this copy. Its 190 bytes end at 0xbe, where
  // the 16 gathered words start; those end at 0xde, where the 64 begin.
  copy_bytes(c, L::world_tile_words, rd32(c, L::world_tile_block_pointers + 4 * world), tile_block_size);
  gather_words<L>(c, L::world_tile_words + 0xbe, L::world_tile_offsets_16, 16);
  gather_words<L>(c, L::world_tile_words + 0xde, L::world_tile_offsets_64, 64);
  gather_words<L>(c, L::rubble_tile_words, L::world_tile_offsets_8, 8);
  GUEST_CALL(c, L::apply_world_type_settings, recomp::return_point(L::set_up_world_tile_words, 1));
  recomp::guest_return(c);
}

template <class L>
void apply_world_type_settings(CpuState& c) {
  recomp::function_entry(c, L::apply_world_type_settings);
  const u32 t = current_world_type<L>(c);
  put(c, L::world_type, t);
  put(c, L::world_type_word, t);
  // One 72-byte run per world: 40 bytes of tile words, then 32 of rubble words.
  const u32 impact_words = rd32(c, L::world_impact_word_pointers + 4 * t);
  copy_bytes(c, L::impact_tile_words, impact_words, 40);
  copy_bytes(c, L::impact_rubble_words, impact_words + 40, 32);
  put(c, L::world_link_dword, rd32(c, L::world_link_dwords + 4 * t));
  // Repeats bytes 32-39 right behind themselves, so it needs the 40-byte copy above to be done.
  copy_bytes(c, L::impact_tile_words + 40, L::impact_tile_words + 32, 8);
  // The image pairs of waves 1, 2 and 3.
  const u32 images = L::world_image_words + 16 * t;
  // The pairs are stored in reverse order: source words 0 and 1 go to bytes 8 and 10, words 4 and
  // 5 to bytes 0 and 2.
  const u32 image_destinations[6] = {8, 10, 4, 6, 0, 2};
  for (u32 i = 0; i < 6; ++i) wr16(c, L::collapse_effect_images + image_destinations[i], rd16(c, images + 2 * i));
  const u32 shots = L::world_shot_words + 32 * t;
  // Source word 3 lands at byte 10, for example. Bytes 20-23 of the destination are not written.
  for (u32 i = 0; i < 11; ++i) wr16(c, L::shot_and_impact_words + shot_word_offsets[i], rd16(c, shots + 2 * i));
  copy_bytes(c, L::mover_world_bytes, L::world_mover_bytes + 8 * t, 8);
  put(c, L::effect_world_word_a, rd16(c, L::world_effect_words_a + 2 * t));
  put(c, L::effect_world_word_b, rd16(c, L::world_effect_words_b + 2 * t));
  put(c, L::subject_style_byte, rd8(c, L::world_subject_styles + t));
  put(c, L::item_world_word_a, rd16(c, L::world_item_word_pairs + 4 * t));
  put(c, L::item_world_word_b, rd16(c, L::world_item_word_pairs + 4 * t + 2));
  put(c, L::map_world_word, rd16(c, L::world_map_words + 2 * t));
  put(c, L::effect_world_word_c, rd16(c, L::world_effect_word_pairs + 4 * t));
  put(c, L::effect_world_word_d, rd16(c, L::world_effect_word_pairs + 4 * t + 2));
  put(c, L::state_world_word_a, rd16(c, L::world_state_words_a + 2 * t));
  put(c, L::state_world_word_b, rd16(c, L::world_state_words_b + 2 * t));
  put(c, L::map_world_word_a, rd16(c, L::world_map_word_pairs + 4 * t));
  put(c, L::map_world_word_b, rd16(c, L::world_map_word_pairs + 4 * t + 2));
  copy_bytes(c, L::mover_world_block, L::world_mover_blocks + 32 * t, 32);
  for (u32 i = 0; i < 4; ++i) wr16(c, L::drawing_world_words + 2 * i, rd16(c, L::world_drawing_words + 8 * t + 2 * i));
  const bool high = get(c, L::high_resolution_flag) != 0;
  for (u32 i = 0; i < 10; ++i) {
    // For i = 3 this is byte 54 of row 6, at 6 * 67 + 54 = 456.
    const u32 at = L::world_colour_rows + (5 + i / 2) * colour_row_size + (i % 2 ? 54 : 48);
    // Written in both modes, so that values left from an earlier high-resolution pass don't
    // survive.
    wr8(c, at, low_resolution_colours[i]);
    if (high) wr8(c, at, high_resolution_colours[i]);
  }
  // Fills row 0. If the world's pointer leads to one of rows 5-9, the copy takes along the bytes
  // just written, so it has to follow the loop.
  copy_bytes(c, L::world_colour_rows, rd32(c, L::world_colour_row_pointers + 4 * t), colour_row_size);
  recomp::guest_return(c);
}

void fill_map_border_frame(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::fill_map_border_frame);
  const recomp::i16 w = static_cast<recomp::i16>(get(c, L::map_width_cells));
  const recomp::i16 h = static_cast<recomp::i16>(get(c, L::map_height_cells));
  const u16 limits[10] = {static_cast<u16>(w - 2), static_cast<u16>(w - 3), 2, 3, 1,
                          static_cast<u16>(h - 2), 2, static_cast<u16>(h - 3), 3, 4};
  for (u32 i = 0; i < 10; ++i) wr16(c, L::frame_limits + 2 * i, limits[i]);
  // The map holds 128 x 128 cells: larger sizes are cut to it.
  const int rows = std::min<int>(h, 128), columns = std::min<int>(w, 128);
  for (int r = 0; r < rows; ++r) {
    for (int column = 0; column < columns; ++column) {
      // b counts from the right edge, so b <= 2 is the last two columns and b >= w - 2 the first
      // three. With w = 64, columns 0-2 and 62-63 get offset 24, column 61 gets 18 and column 3
      // gets 56. The order of the tests settles the corners: rows 2 and h - 3 win over columns 3
      // and w - 3.
      const int b = w - column;
      int offset = -1;
      if (r <= 1 || r >= h - 2 || b <= 2 || b >= w - 2)
        offset = 24;
      else if (r == 2)
        offset = 68;
      else if (r == h - 3)
        offset = 6;
      else if (b == 3)
        offset = 18;
      else if (b == w - 3)
        offset = 56;
      else if (r == 3)
        offset = 136;
      else if (r == 4)
        offset = 154;
      const u32 cell = L::tile_map + static_cast<u32>(r) * 128 + static_cast<u32>(column);
      if (offset < 0) {
        wr8(c, cell, 120);
        // 0x4000 is 128 * 128, so each cell's second byte lies in a plane directly behind the
        // first.
        wr8(c, cell + 0x4000, 0);
      } else {
        const u16 word = rd16(c, L::world_tile_words + static_cast<u32>(offset));
        wr8(c, cell, word & 0xFF);
        // The mask clears bits 0, 1 and 4 and the OR sets them, so a high byte of 0x20 becomes
        // 0x33.
        wr8(c, cell + 0x4000, ((word >> 8) & 0xEC) | 0x13);
      }
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

// Both layouts are instantiated here because the template bodies are visible only in this source.
template void set_up_world_tile_words<Dos>(CpuState&);
template void set_up_world_tile_words<Win>(CpuState&);
template void apply_world_type_settings<Dos>(CpuState&);
template void apply_world_type_settings<Win>(CpuState&);

}  // namespace kolv
