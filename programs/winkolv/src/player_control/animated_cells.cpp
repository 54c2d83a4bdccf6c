// Animated map cells. Level loading lists the level's animated cells; each
// frame the records whose cell lies between two rows above the view and two
// rows below it count down their hold, then step: a frame step writes the
// animation's next frame word into both layers of the tile map (a block of
// two by two, two by one or one by two cells from the tile sheet, 20 tiles a
// row), a finished cycle pauses, and the first frame of a cycle over terrain
// code 9 on screen starts a sound chosen by the level's world type.
#include "player_control/animated_cells.h"

#include <algorithm>

#include "cpu/instructions.h"
#include "data_files/common.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
using namespace animated_cell;

namespace {

constexpr u32 view_margin = 32;  // two rows of cells above and below the view
constexpr u32 row_mask = 0xFFF0;
constexpr u32 cells_per_row = 128;
constexpr u32 map_cells = 16384;
constexpr u32 terrain_layer = 0x4000;  // layer 2, above layer 1
constexpr u8 terrain_code_mask = 0x7F;
constexpr u8 cell_flag_cleared = 0x7F;
constexpr u32 sheet_tiles_per_row = 20;
constexpr u8 two_cells = 32;
constexpr u32 frames_per_cycle = 16;
constexpr u16 end_of_frames = 0xFFFF;
constexpr u8 random_pause = 255;
constexpr u8 sounding_terrain = 9;
constexpr u32 silent_world = 3;
constexpr u32 random_sound_world = 4;
constexpr u32 cell_sound = 118;
constexpr u32 random_cell_sounds[] = {118, 117, 105};  // by the draw AND 3; 3 plays nothing
constexpr u8 no_channel = 255;

// Writes one cell of a frame into both layers; a cell past the map's last
// one (a block at the map's right or bottom edge) is not written, the
// record's other cells and its counters go on as usual.
template <class L>
void write_cell(CpuState& c, u32 index, u8 tile, u8 layer_2_bits) {
  if (index >= map_cells) return;
  const u32 address = L::tile_map + index;
  wr8(c, address, tile);
  wr8(c, address + terrain_layer, (rd8(c, address + terrain_layer) & cell_flag_cleared) | layer_2_bits);
}

// Shows frame word `frame` of the record: the top-left cell, the sound test,
// then the block's other cells. False when a call came back elsewhere.
template <class L>
[[nodiscard]] bool show_frame(CpuState& c, recomp::Routine self, u32 record, u16 frame) {
  const u32 k = rd16(c, record + cell);
  const u8 tile = static_cast<u8>(frame);
  const u8 layer_2_bits = static_cast<u8>(frame >> 8);
  write_cell<L>(c, k, tile, layer_2_bits);

  c.esi = k;
  GUEST_CALL_OR(c, L::tile_index_to_map_point, return_point(self, 2), false);
  GUEST_CALL_OR(c, L::is_on_screen, return_point(self, 3), false);
  if (!c.cf) {
    const u32 world = current_world_type<L>(c);
    // The DOS copy keeps the world type in the scratch dword for the tests
    // below; the Windows copy keeps it only past the silent-world test.
    if (L::is_dos || world != silent_world) put(c, L::scratch_dword_1, world);
    if (world != silent_world && (rd8(c, L::tile_map + k + terrain_layer) & terrain_code_mask) == sounding_terrain &&
        rd8(c, record + frame_index) == 0) {
      if (world == random_sound_world) {
        GUEST_CALL_OR(c, L::play_random_cell_sound, return_point(self, 4), false);
      } else {
        put(c, L::last_effect_channel, no_channel);
        if (get(c, L::effect_sounds_enabled) != 0) {
          if constexpr (L::is_dos) {
            c.eax = cell_sound;
            GUEST_CALL_OR(c, L::play_sound_effect_dos, return_point(self, 5), false);
            put(c, L::last_effect_channel, recomp::al(c));
          } else {
            recomp::push_all_registers(c);
            GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {cell_sound}, return_point(self, 5)),
                           false);
            put(c, L::last_effect_channel, recomp::al(c));
            recomp::pop_all_registers(c);
          }
        }
        recomp::set_al(c, get(c, L::last_effect_channel));
        GUEST_CALL_OR(c, L::set_channel_sound_level, return_point(self, 6), false);
      }
    }
  }

  const bool wide = rd8(c, record + block_width) == two_cells;
  const bool high = rd8(c, record + block_height) == two_cells;
  const auto sheet_tile = [tile](u32 step) { return static_cast<u8>(tile + step); };
  if (wide) write_cell<L>(c, k + 1, sheet_tile(1), layer_2_bits);
  if (high) write_cell<L>(c, k + cells_per_row, sheet_tile(sheet_tiles_per_row), layer_2_bits);
  if (wide && high) write_cell<L>(c, k + cells_per_row + 1, sheet_tile(sheet_tiles_per_row + 1), layer_2_bits);
  return true;
}

}  // namespace

template <class L>
void update_animated_cells(CpuState& c) {
  constexpr recomp::Routine self = L::update_animated_cells;
  recomp::function_entry(c, self);
  put(c, L::animated_cell_pass_byte, u8{0});
  const u32 camera = get(c, L::camera_y);
  const u32 top = camera < view_margin ? 0 : camera - view_margin;
  const u16 top_cell = static_cast<u16>((top & row_mask) * 8);
  u16 bottom = static_cast<u16>(camera + get(c, L::view_height) + view_margin);
  const u16 map_height = get(c, L::map_pixel_height);
  if (static_cast<i16>(bottom) > static_cast<i16>(map_height)) bottom = map_height;
  const u16 bottom_cell = static_cast<u16>((bottom & row_mask) * 8);
  c.eax = top_cell;
  c.ebx = bottom_cell;

  const u32 count = std::min(get(c, L::animated_cell_count), table_capacity<L>);
  for (u32 i = 0; i < count; ++i) {
    if (i != 0) recomp::service_check(c);
    const u32 record = L::cell_animation_records + i * record_size;
    if (rd32(c, record + animation) == 0) break;
    const i16 k = static_cast<i16>(rd16(c, record + cell));
    if (k < static_cast<i16>(top_cell) || k > static_cast<i16>(bottom_cell)) continue;
    const u8 hold = rd8(c, record + hold_counter);
    if (hold != 0) {
      wr8(c, record + hold_counter, hold - 1u);
      continue;
    }
    c.ecx = count - i;
    c.ebp = record;
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    GUEST_CALL(c, L::step_animated_cell, return_point(self, 1));
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
  }
  recomp::guest_return(c);
}

template <class L>
void step_animated_cell(CpuState& c) {
  constexpr recomp::Routine self = L::step_animated_cell;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  const u32 a = rd32(c, record + animation);

  const u8 pause = rd8(c, record + pause_counter);
  if (pause != 0) {
    if (get(c, L::frame_toggle) != 0) return recomp::guest_return(c);
    wr8(c, record + pause_counter, pause - 1u);
    if (pause != 1) return recomp::guest_return(c);
    wr8(c, record + step_timer, rd8(c, record + step_time));
    if (!show_frame<L>(c, self, record, rd16(c, a + animation_frames))) return;
    return recomp::guest_return(c);
  }

  const u8 timer = static_cast<u8>(rd8(c, record + step_timer) - 1u);
  wr8(c, record + step_timer, timer);
  if ((timer & 0x80) == 0) return recomp::guest_return(c);
  wr8(c, record + step_timer, rd8(c, record + step_time));
  const u8 index = static_cast<u8>(rd8(c, record + frame_index) + 1u);
  wr8(c, record + frame_index, index);
  if (index < frames_per_cycle) {
    const u16 frame = rd16(c, a + animation_frames + 2u * index);
    if (frame != end_of_frames) {
      if (!show_frame<L>(c, self, record, frame)) return;
      return recomp::guest_return(c);
    }
    if (index == 0) return recomp::guest_return(c);
  }

  // The cycle has ended: pause, or start the next one at once.
  u8 next_pause = rd8(c, a + animation_pause);
  if (next_pause == random_pause) {
    GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
    next_pause = recomp::al(c);
  }
  wr8(c, record + pause_counter, next_pause);
  wr8(c, record + frame_index, 0);
  if (next_pause != 0) return recomp::guest_return(c);
  const u16 first = rd16(c, a + animation_frames);
  if (first == end_of_frames) return recomp::guest_return(c);
  if (!show_frame<L>(c, self, record, first)) return;
  recomp::guest_return(c);
}

template <class L>
void play_random_cell_sound(CpuState& c) {
  constexpr recomp::Routine self = L::play_random_cell_sound;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::random_second_stream, return_point(self, 1));
  const u32 choice = c.eax & 3;
  if (choice < std::size(random_cell_sounds)) {
    const u32 sound = random_cell_sounds[choice];
    if constexpr (L::is_dos) {
      c.eax = sound;
      GUEST_CALL(c, L::play_sound_effect_dos, return_point(self, 2));
    } else {
      GUEST_CALL_CDECL(c, L::play_sound_effect_win, return_point(self, 2), sound);
    }
    const u8 channel = recomp::al(c);
    if (channel != no_channel) {
      put(c, L::looping_sound_2_channel, channel);
      put(c, L::looping_sound_2_playing, u8{1});
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_animated_cells)
KOLV_FOR_BOTH_RELEASES(step_animated_cell)
KOLV_FOR_BOTH_RELEASES(play_random_cell_sound)

}  // namespace kolv
