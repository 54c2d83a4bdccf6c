// Crater tiles. A cell's tile word is its layer-1 byte with the layer-2
// flag (bit 7) as bit 15; its crater class comes from a table indexed by the
// layer-1 byte (240 further on for flagged cells). An impact replaces the
// tile by a random crater word of its class and sets the terrain code, then
// tries the four 2 x 2 blocks around the cell: the first whose other three
// cells show mergeable craters becomes a random block pattern. Cells
// outside the terrain layer are never written (the probes of an impact at
// the map's edge can reach them).
#include "impacts/craters.h"

#include "map/map_area.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 no_crater = 255;
constexpr u8 highest_class = 2;
constexpr u8 flag_bit = 0x80;
constexpr u8 code_bits = 0x7F;
constexpr u32 flagged_classes = 240;
constexpr u32 words_per_class = 8;
constexpr u32 block_bytes_per_class = 16;
constexpr u8 block_terrain_bits = 0x16;
constexpr u8 hook_code = 65;
constexpr i32 row = MAP_COLUMNS;

template <class L>
bool in_terrain_layer(u32 cell) {
  return cell - terrain_layer<L>() < MAP_LAYER_SIZE;
}

template <class L>
u16 tile_word(CpuState& c, u32 cell) {
  return static_cast<u16>(rd8(c, cell - MAP_LAYER_SIZE) | (rd8(c, cell) & flag_bit) << 8);
}

template <class L>
u8 crater_class(CpuState& c, u32 cell) {
  const u32 flagged = (rd8(c, cell) & flag_bit) ? flagged_classes : 0;
  return rd8(c, L::tile_crater_class + rd8(c, cell - MAP_LAYER_SIZE) + flagged);
}

// The shared scan: CF = 1 when the word is among `count` crater words from `first`.
template <class L>
void scan_crater_words(CpuState& c, u16 word, u32 first, u32 count) {
  recomp::set_ax(c, word);
  c.cf = false;
  for (u32 i = 0; i < count; ++i)
    if (rd16(c, L::crater_tiles + 2 * (first + i)) == word) {
      c.cf = true;
      break;
    }
}

// The new tile word W and terrain code on the cell; the debris from it.
template <class L>
[[nodiscard]] bool apply_crater_word(CpuState& c, recomp::Routine self, u32 site, u32 cell, u16 word) {
  const u8 code = rd8(c, L::working_point_x.address);
  if (in_terrain_layer<L>(cell)) {
    wr8(c, cell - MAP_LAYER_SIZE, word & 0xFF);
    const u8 with_flag = static_cast<u8>((rd8(c, cell) & code_bits) | word >> 8);
    wr8(c, cell, (with_flag & flag_bit) | code);
  }
  c.esi = cell;
  GUEST_CALL_OR(c, L::spawn_tile_debris, return_point(self, site), false);
  return true;
}

// The shared tail of both entries: where the cell `changes`, a random
// crater word (from word `first`, the random number masked by `mask`) on it,
// then the merge with DL = the class the cell had; all registers back.
template <class L>
void crater_tail(CpuState& c, recomp::Routine self, u32 cell, u8 former_class, bool changes, u32 first, u32 mask) {
  if (changes) {
    GUEST_CALL(c, L::random_next, return_point(self, 2));
    const u16 word = rd16(c, L::crater_tiles + 2 * (first + (c.eax & mask)));
    if (!apply_crater_word<L>(c, self, 3, cell, word)) return;
  }
  c.esi = cell;
  recomp::set_dl(c, former_class);
  GUEST_CALL(c, L::merge_crater_block, return_point(self, 4));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void crater_tile_to_rubble(CpuState& c) {
  constexpr recomp::Routine self = L::crater_tile_to_rubble;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 cell = c.edi;
  put(c, L::crater_tile_flag, rd8(c, cell) & flag_bit);
  c.esi = cell;
  wr8(c, L::working_point_x.address, TERRAIN_RUBBLE);
  GUEST_CALL(c, L::is_crater_tile_16, return_point(self, 1));
  const u8 former_class = recomp::dl(c);
  const u8 n = !c.cf && in_terrain_layer<L>(cell) ? crater_class<L>(c, cell) : no_crater;
  crater_tail<L>(c, self, cell, former_class, n <= highest_class, words_per_class * n, 7);
}

template <class L>
void crater_terrain7_tile(CpuState& c) {
  constexpr recomp::Routine self = L::crater_terrain7_tile;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 cell = c.edi;
  recomp::set_dl(c, 7);
  wr8(c, L::working_point_x.address, 7);
  c.esi = cell;
  GUEST_CALL(c, L::is_class2_crater_tile, return_point(self, 1));
  const u8 former_class = recomp::dl(c);
  if (c.cf || crater_class<L>(c, cell) != highest_class) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  // One of the first four class-2 words.
  crater_tail<L>(c, self, cell, former_class, true, 2 * words_per_class, 3);
}

template <class L>
void is_crater_tile_16(CpuState& c) {
  recomp::function_entry(c, L::is_crater_tile_16);
  recomp::set_dl(c, crater_class<L>(c, c.edi));
  scan_crater_words<L>(c, tile_word<L>(c, c.edi), 0, 16);
  recomp::guest_return(c);
}

template <class L>
void is_class2_crater_tile(CpuState& c) {
  recomp::function_entry(c, L::is_class2_crater_tile);
  c.cf = false;
  if (rd8(c, c.edi) & flag_bit) {
    const u8 n = crater_class<L>(c, c.edi);
    recomp::set_dl(c, n);
    if (n == highest_class) scan_crater_words<L>(c, tile_word<L>(c, c.edi), 2 * words_per_class, 8);
  }
  recomp::guest_return(c);
}

template <class L>
void is_mergeable_crater_tile(CpuState& c) {
  recomp::function_entry(c, L::is_mergeable_crater_tile);
  scan_crater_words<L>(c, tile_word<L>(c, c.edi), 0, 12);
  recomp::guest_return(c);
}

template <class L>
void merge_crater_block(CpuState& c) {
  static constexpr recomp::Routine self = L::merge_crater_block;
  recomp::function_entry(c, self);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  const u32 p = c.esi;
  u32 site = 0;
  // T(cell): the mergeable test through its entry.
  const auto mergeable = [&c, &site](u32 cell) {
    c.edi = cell;
    return recomp::call_guest(c, L::is_mergeable_crater_tile, return_point(self, ++site));
  };
  if (!mergeable(p)) return;
  if (c.cf) {
    wr8(c, L::impact_strength.address, recomp::dl(c));
    struct Block {
      i32 others[3];
      i32 top_left;
    };
    // Above-right, below-right, below-left, above-left.
    static constexpr Block blocks[] = {{{1, 1 - row, -row}, -row},
                                       {{row, row + 1, 1}, 0},
                                       {{row, row - 1, -1}, -1},
                                       {{-1, -row, -row - 1}, -row - 1}};
    for (const Block& b : blocks) {
      bool all = true;
      for (const i32 other : b.others) {
        if (!mergeable(p + static_cast<u32>(other))) return;
        if (!c.cf) {
          all = false;
          break;
        }
      }
      if (!all) continue;
      c.edi = p + static_cast<u32>(b.top_left);
      GUEST_CALL(c, L::write_crater_block, return_point(self, 20));
      break;
    }
  }
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void write_crater_block(CpuState& c) {
  constexpr recomp::Routine self = L::write_crater_block;
  recomp::function_entry(c, self);
  recomp::push32(c, c.esi);
  const u8 n = rd8(c, L::impact_strength.address);
  if (n != highest_class) {
    const u32 top_left = c.edi;
    GUEST_CALL(c, L::random_next, return_point(self, 1));
    const u32 words = L::crater_block_tiles + block_bytes_per_class * n + 8 * (c.eax & 1);
    const u32 cells[] = {top_left, top_left + 1, top_left + MAP_COLUMNS, top_left + MAP_COLUMNS + 1};
    for (u32 i = 0; i < 4; ++i) {
      const u16 word = rd16(c, words + 2 * i);
      if (in_terrain_layer<L>(cells[i])) {
        wr8(c, cells[i] - MAP_LAYER_SIZE, word & 0xFF);
        wr8(c, cells[i], (rd8(c, cells[i]) & code_bits) | word >> 8 | block_terrain_bits);
      }
      c.esi = top_left;
      GUEST_CALL(c, L::spawn_tile_debris, return_point(self, 2 + 2 * i));
      if ((rd8(c, top_left) & code_bits) >= hook_code) GUEST_CALL(c, L::crater_block_hook, return_point(self, 3 + 2 * i));
    }
    c.edi = top_left;
  }
  c.esi = recomp::pop32(c);
  recomp::guest_return(c);
}

void find_byte_in_list(CpuState& c) {
  recomp::function_entry(c, Dos::find_byte_in_list);
  for (;;) {
    const u8 b = rd8(c, c.esi);
    recomp::set_al(c, b);
    c.esi += 1;
    if (b == 255) {
      c.cf = true;
      break;
    }
    if (b == static_cast<u8>(c.ebx)) {
      c.cf = false;
      break;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(crater_tile_to_rubble)
KOLV_FOR_BOTH_RELEASES(crater_terrain7_tile)
KOLV_FOR_BOTH_RELEASES(is_crater_tile_16)
KOLV_FOR_BOTH_RELEASES(is_class2_crater_tile)
KOLV_FOR_BOTH_RELEASES(is_mergeable_crater_tile)
KOLV_FOR_BOTH_RELEASES(merge_crater_block)
KOLV_FOR_BOTH_RELEASES(write_crater_block)

}  // namespace kolv
