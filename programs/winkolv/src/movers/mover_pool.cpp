// The mover pool's records: creation of a mover from its kind, the free-slot
// search, the spot adder and the list of tiles where movers may appear.
#include "movers/mover_pool.h"

#include "map/map_area.h"
#include "map/record_pools.h"
#include "movers/mover_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u32 no_draw_record = 0xFFFFFFFFu;
inline constexpr u8 no_event_routine = 0x80;
inline constexpr u32 SPAWN_TILE_LIST_BYTES = 32768;
// At two bytes per tile, 16383 tiles take 32766 of the list's 32768 bytes, so the last two bytes
// stay zero even when the list is full.
inline constexpr u16 spawn_tile_limit = 16383;
// Tiles where movers may appear.
inline constexpr u8 spawn_codes[] = {9, 39, 42};
// Words at the DOS copy's draw record that leave the translucency alone.
inline constexpr u16 opaque_words[] = {124, 125, 126};

// The map's size in tiles as the level gives it, kept to the tile map.
u32 map_extent(u16 tiles) { return tiles == 0 ? 1 : tiles > MAP_COLUMNS ? MAP_COLUMNS : tiles; }

}  // namespace

// Takes x in AX, y in BX, the kind in CL, byte_48 in CH, the step delay in DL, the event age in
// DH, the event routine in ESI and a draw record or 0xFFFFFFFF in EDI. The caller must also have
// set the working point: direction in x, delay in y, draw byte in z. Registers come back
// unchanged, and carry reports a full pool.
template <class L>
void create_mover(CpuState& c) {
  constexpr recomp::Routine self = L::create_mover;
  recomp::function_entry(c, self);
  const CpuState in = c;
  recomp::push_all_registers(c);
  // EDI gets a second stack slot because the search returns its result there; every exit must go
  // through `restore`, which drops these four bytes first.
  recomp::push32(c, in.edi);
  const auto restore = [&c](bool carry) {
    c.esp += 4;
    recomp::pop_all_registers(c);
    c.cf = carry;
    recomp::guest_return(c);
  };
  // With the option off no mover is made, yet carry is clear just as on success.
  if (get(c, L::mover_option) == 0) return restore(false);
  GUEST_CALL(c, L::find_free_mover_slot, recomp::return_point(self, 1));
  if (c.cf) return restore(true);
  const u32 m = c.edi;
  u16 x = static_cast<u16>(in.eax), y = static_cast<u16>(in.ebx);
  put(c, L::mover_y_was_negative, 0);
  // The sign of y is a request for a one-shot mover: -200 is stored as 200 and sets the flag
  // further down. A y of 0 cannot carry this request.
  if (static_cast<i16>(y) < 0) {
    y = static_cast<u16>(-y);
    put(c, L::mover_y_was_negative, 1);
  }
  // Negation also keeps -1, the free-record mark, out of the x field, so the slot counts as taken
  // from the next write on.
  if (static_cast<i16>(x) < 0) x = static_cast<u16>(-x);
  wr16(c, m + Mover::x, x);
  wr16(c, m + Mover::start_x, x);
  wr16(c, m + Mover::target_x, x);
  wr16(c, m + Mover::y, y);
  wr16(c, m + Mover::target_y, y);
  wr16(c, m + Mover::delay, get(c, L::working_point_y));
  const u8 direction = get(c, L::working_point_x) & 0xFF;
  wr8(c, m + Mover::direction, direction);
  wr8(c, m + Mover::next_direction, direction);
  wr8(c, m + Mover::draw_byte, get(c, L::working_point_z) & 0xFF);
  wr8(c, m + Mover::countdown, 0);
  wr16(c, m + Mover::step_counter, 0);
  wr8(c, m + Mover::flags, 0);
  wr8(c, m + Mover::state_flags, 0);
  wr8(c, m + Mover::byte_55, 0);
  // This overwrites the draw byte's source, so it must stay below the read of working_point_z.
  put(c, L::working_point_z, static_cast<u16>(in.ecx));
  const u32 kind = L::mover_kind_table + (in.ecx & 0xFF) * MoverKind::SIZE;
  wr16(c, m + Mover::kind_image_a, rd16(c, kind + MoverKind::image_a));
  wr16(c, m + Mover::kind_image_b, rd16(c, kind + MoverKind::image_b));
  wr16(c, m + Mover::kind_image_c, rd16(c, kind + MoverKind::image_c));
  if (rd16(c, kind + MoverKind::word_10) != 0) wr8(c, m + Mover::byte_55, 1);
  wr8(c, m + Mover::mode, rd8(c, kind + MoverKind::mode));
  wr16(c, m + Mover::kind_word_14, rd16(c, kind + MoverKind::word_14));
  wr8(c, m + Mover::kind_byte_3, rd8(c, kind + MoverKind::byte_3));
  const u8 frames = rd8(c, kind + MoverKind::frames);
  wr8(c, m + Mover::frames, frames);
  const u16 base = rd16(c, kind + MoverKind::base_image);
  wr16(c, m + Mover::base_image, base);
  // For base 100, direction 80 and 6 frames, 80 >> 5 is 2, so the run starts at image 112 and
  // image_end is 118, one past its last image.
  const u16 image = mover_direction_image(base, direction, frames);
  wr16(c, m + Mover::image, image);
  wr16(c, m + Mover::image_end, static_cast<u16>(image + frames));
  u8 flags = get(c, L::mover_y_was_negative) == 1 ? mover_flags::one_shot : 0;
  const u8 event_age = static_cast<u8>(in.edx >> 8);
  wr8(c, m + Mover::age, 0);
  wr8(c, m + Mover::event_age, event_age);
  // Bit 7 of the age means no routine; the slot's old event_routine value then remains, and only
  // the clear event_armed bit marks it as invalid.
  if (!(event_age & no_event_routine)) {
    flags |= mover_flags::event_armed;
    recomp::wr32(c, m + Mover::event_routine, in.esi);
  }
  wr8(c, m + Mover::frame, 0);
  wr8(c, m + Mover::byte_57, mover_cycle_length);
  wr8(c, m + Mover::step_timer, in.edx & 0xFF);
  wr8(c, m + Mover::step_delay, in.edx & 0xFF);
  wr8(c, m + Mover::byte_48, static_cast<u8>(in.ecx >> 8));
  wr8(c, m + Mover::byte_50, 0);
  wr8(c, m + Mover::byte_51, 0);
  const u32 draw_record = recomp::rd32(c, c.esp);
  if (draw_record != no_draw_record) {
    flags |= mover_flags::translucent | mover_flags::walks;
    // Other releases keep the zero written to byte_51 above; here a word of 0x0340 would give 3.
    if constexpr (L::is_dos) {
      const u16 word = rd16(c, draw_record);
      if (word != opaque_words[0] && word != opaque_words[1] && word != opaque_words[2])
        wr8(c, m + Mover::byte_51, static_cast<u8>(word >> 8));
    }
  }
  wr8(c, m + Mover::flags, flags);
  restore(false);
}

template <class L>
void find_free_mover_slot(CpuState& c) {
  recomp::function_entry(c, L::find_free_mover_slot);
  find_free_record(c, L::mover_pool, MOVER_COUNT, MOVER_RECORD_SIZE);
  recomp::guest_return(c);
}

// Carry alone tells the caller whether the spot was stored, since the restored EDI no longer holds
// the slot's address.
template <class L>
void add_mover_spot(CpuState& c) {
  constexpr recomp::Routine self = L::add_mover_spot;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  const u8 item = recomp::cl(c);
  GUEST_CALL(c, L::find_free_ten_byte_slot, recomp::return_point(self, 1));
  const bool full = c.cf;
  if (!full) {
    wr16(c, c.edi + MoverSpot::x, x);
    wr16(c, c.edi + MoverSpot::y, y);
    wr8(c, c.edi + MoverSpot::item_index, item);
  }
  recomp::pop_all_registers(c);
  c.cf = full;
  recomp::guest_return(c);
}

// Lists matching tiles as column and row byte pairs, from the last row and column back to tile
// 0,0. It overwrites working_point_x and working_point_y, which create_mover reads as direction
// and delay, so set those afterwards.
template <class L>
void collect_spawn_tiles(CpuState& c) {
  recomp::function_entry(c, L::collect_spawn_tiles);
  for (u32 k = 0; k < SPAWN_TILE_LIST_BYTES; k += 4) recomp::wr32(c, L::spawn_tile_list + k, 0);
  put(c, L::spawn_tile_count, 0);
  c.edi = L::spawn_tile_list;
  const u32 rows = map_extent(get(c, L::map_rows)), columns = map_extent(get(c, L::map_columns));
  for (u32 row = rows; row-- > 0;) {
    for (u32 column = columns; column-- > 0;) {
      recomp::service_check(c);
      put(c, L::working_point_x, static_cast<u16>(column));
      put(c, L::working_point_y, static_cast<u16>(row));
      // Rows lie MAP_COLUMNS apart even when the level is narrower.
      const u8 code = terrain_code(c, terrain_layer<L>() + row * MAP_COLUMNS + column);
      if (code != spawn_codes[0] && code != spawn_codes[1] && code != spawn_codes[2]) continue;
      wr8(c, c.edi, static_cast<u8>(column));
      wr8(c, c.edi + 1, static_cast<u8>(row));
      c.edi += 2;
      put(c, L::spawn_tile_count, get(c, L::spawn_tile_count) + 1);
      // A full list ends the scan early, leaving out the tiles with the lowest rows.
      if (get(c, L::spawn_tile_count) >= spawn_tile_limit) return recomp::guest_return(c);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(create_mover)
KOLV_FOR_BOTH_RELEASES(find_free_mover_slot)
KOLV_FOR_BOTH_RELEASES(add_mover_spot)
KOLV_FOR_BOTH_RELEASES(collect_spawn_tiles)

}  // namespace kolv
