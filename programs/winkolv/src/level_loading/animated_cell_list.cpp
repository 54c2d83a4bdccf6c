// The list of the map's animated cells, built once at the start of a level:
// an index from tile graphic number to the animation record that lists it,
// then one 16-byte entry for each cell of the map whose graphic is animated.
#include "level_loading/level_map.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 map_cells = 128 * 128;
constexpr u32 animation_records = 20;
constexpr u32 animation_record_size = 34;
constexpr u32 tile_words_per_record = 16;
constexpr u16 end_of_tile_words = 0xFFFF;
constexpr u8 not_animated = 255;

// Fields of an animation record.
namespace TileAnimation {
constexpr u32 frame_base = 0;    // copied into +4 and +7
constexpr u32 random_start = 1;  // 255: a random even value in +5
constexpr u32 tile_words = 2;
constexpr u32 random_phase = 26;  // non-zero: a random value 0-15 in +12
constexpr u32 byte_28 = 28;
constexpr u32 byte_29 = 29;
}  // namespace TileAnimation

// Fields of an entry of the list.
namespace AnimatedCell {
constexpr u32 record = 0;
constexpr u32 frame = 4;
constexpr u32 start = 5;
constexpr u32 byte_6 = 6;
constexpr u32 frame_copy = 7;
constexpr u32 cell = 8;
constexpr u32 byte_10 = 10;
constexpr u32 byte_11 = 11;
constexpr u32 phase = 12;
constexpr u32 size = 16;
}  // namespace AnimatedCell

constexpr u32 cleared_list_dwords = 4000;
constexpr u32 cleared_index_dwords = 240;

// The 9-bit tile graphic of a tile word: the low byte and bit 15.
constexpr u32 graphic_of_word(u16 word) { return (word & 0xFFu) + ((word >> 15) << 8); }

}  // namespace

template <class L>
void build_animated_cell_list(CpuState& c) {
  constexpr recomp::Routine self = L::build_animated_cell_list;
  recomp::function_entry(c, self);
  const u32 kept_ebx = c.ebx;
  c.edi = L::animated_cell_table, c.ecx = cleared_list_dwords, c.eax = 0;
  recomp::store_string(c, 4, 1);
  c.edi = L::tile_animation_index, c.ecx = cleared_index_dwords, c.eax = 0xFFFFFFFFu;
  recomp::store_string(c, 4, 1);
  // No other routine clears the count: a new level's list starts from 0.
  put(c, L::animated_cell_count, 0);

  for (u32 n = 0; n < animation_records; ++n) {
    const u32 words = L::tile_animation_records + n * animation_record_size + TileAnimation::tile_words;
    for (u32 k = 0; k < tile_words_per_record; ++k) {
      const u16 word = rd16(c, words + 2 * k);
      if (word == end_of_tile_words) break;
      wr8(c, L::tile_animation_index + graphic_of_word(word), n);
    }
  }

  u32 entry = L::animated_cell_table;
  u32 listed = 0;
  for (u32 i = 0; i < map_cells; ++i, recomp::service_check(c)) {
    const u32 graphic = rd8(c, L::tile_map_layer_1 + i) + ((rd8(c, L::tile_map_layer_2 + i) >> 7) << 8);
    const u8 n = rd8(c, L::tile_animation_index + graphic);
    if (n == not_animated) continue;
    const u32 record = L::tile_animation_records + n * animation_record_size;
    put(c, L::animated_cell_count, get(c, L::animated_cell_count) + 1);
    wr32(c, entry + AnimatedCell::record, record);
    wr16(c, entry + AnimatedCell::cell, static_cast<u16>(i));
    wr8(c, entry + AnimatedCell::frame, rd8(c, record + TileAnimation::frame_base));
    wr8(c, entry + AnimatedCell::frame_copy, rd8(c, record + TileAnimation::frame_base));
    wr8(c, entry + AnimatedCell::byte_6, 0);
    wr8(c, entry + AnimatedCell::byte_10, rd8(c, record + TileAnimation::byte_28));
    wr8(c, entry + AnimatedCell::byte_11, rd8(c, record + TileAnimation::byte_29));
    u8 v = 0;
    if (rd8(c, record + TileAnimation::random_start) == 255) {
      GUEST_CALL(c, L::random_next, return_point(self, 1));
      v = static_cast<u8>(c.eax & 0xFE);
    }
    wr8(c, entry + AnimatedCell::start, v);
    if (rd8(c, record + TileAnimation::random_phase) != 0) {
      GUEST_CALL(c, L::random_next, return_point(self, 2));
      v = static_cast<u8>(c.eax & 0x0F);
    }
    wr8(c, entry + AnimatedCell::phase, v);
    entry += AnimatedCell::size;
    if (++listed == L::animated_cell_capacity) break;
  }
  c.ebx = kept_ebx;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_animated_cell_list)

}  // namespace kolv
