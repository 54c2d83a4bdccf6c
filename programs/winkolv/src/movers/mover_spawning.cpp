// Movers that appear by themselves. At a level's start: twenty roamers, a
// group of movers on every map item of a listed id and a follow-up mover in
// place of every item of one id. In a frame, now and then: the entry creator
// of the level's world on a random spawn tile with no mover close by.
#include "movers/mover_spawning.h"

#include "map/map_area.h"
#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u32 level_record_size = 240;
inline constexpr u32 level_world_type = 110;
inline constexpr u32 level_roamers = 20;
// Used as a bit mask on a random word, so roamer coordinates run from 0 to 1023.
inline constexpr u16 roamer_spread = 1023;
inline constexpr u32 spawn_item_ids = 16;
// The ids are words placed four bytes apart; only the word at the start of each slot is compared.
inline constexpr u32 spawn_item_stride = 4;
inline constexpr u32 group_tries = 6;
// A squared distance in pixels, which saves taking a root.
inline constexpr u32 near_limit = 32 * 32;
// Clears the low four bits of a coordinate, moving it to the corner of its 16-pixel tile.
inline constexpr u16 tile_mask = 0xFFF0;
inline constexpr u8 stamped_code = 17;
inline constexpr u32 none = 0xFFFFFFFFu;

// Image and item numbers of the game's data that differ by release.
template <class L>
constexpr u16 replaced_item_id = L::is_dos ? 2285 : 2296;
template <class L>
constexpr u16 world3_sprite_image = L::is_dos ? 2666 : 2677;

// Gives the address and not the value, because the per-frame spawner also leaves it in ESI. For
// level number 2 the offset is 2 * 240 + 110 = 590.
template <class L>
u32 current_world_type_address(CpuState& c) {
  return L::level_records + level_record_size * get(c, L::current_level_number) + level_world_type;
}

// A random value from lo to hi.
template <class L>
[[nodiscard]] bool draw_between(CpuState& c, recomp::Routine self, u32 site, u16 lo, u16 hi) {
  // The bounds travel in BX and CX and the result comes back in AX, so a caller must set its own
  // values in these registers after the draw. `site` numbers the call within the routine `self`;
  // the helpers here share that numbering with the routine they serve.
  recomp::set_bx(c, lo);
  recomp::set_cx(c, hi);
  return recomp::call_guest(c, L::random_between, recomp::return_point(self, site));
}
template <class L>
[[nodiscard]] bool draw(CpuState& c, recomp::Routine self, u32 site) {
  return recomp::call_guest(c, L::random_next, recomp::return_point(self, site));
}

// One try of a group at a listed item: the fifth and sixth tries need a
// draw that passes the growing mask.
template <class L>
[[nodiscard]] bool group_try(CpuState& c, recomp::Routine self, u32 n, u16 x, u16 y) {
  // `n` counts down from 6, so 2 and 1 are the last two tries. Any draw bit under the mask skips
  // the mover, and a skip still returns true because false is kept for a call that came back
  // elsewhere.
  if (n <= 2) {
    if (!draw<L>(c, self, 10)) return false;
    if (recomp::ax(c) & get(c, L::extra_spawn_mask)) return true;
  }
  // The mask grows only when a mover is made: 1, 3, 7, 15, then 31 after four. The fifth try thus
  // needs the low five bits of its draw to be 0. If it succeeds the mask is 63 and the sixth needs
  // six zero bits; if not, 31 stays.
  put(c, L::extra_spawn_mask, get(c, L::extra_spawn_mask) * 2 + 1);
  if (!draw_between<L>(c, self, 11, 32, 42)) return false;
  put(c, L::working_point_y, recomp::ax(c));
  if (!draw<L>(c, self, 12)) return false;
  // Two random bits choose one of four table entries two bytes apart, and the first byte of the
  // entry is used.
  recomp::set_cl(c, rd8(c, L::mover_variant_table + 2 * (recomp::ax(c) & 3)));
  recomp::set_ch(c, 0xFF);
  recomp::set_dx(c, 0xFF02);
  put(c, L::working_point_x, 128);
  put(c, L::working_point_z, 6);
  c.edi = L::mover_variant_table;
  // The item's position is loaded only now, since the draws above return their results in AX and
  // use BX for a bound.
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  // The terrain is stamped first. That routine restores EAX and EBX, so the position is still in
  // place for `create_mover`.
  return recomp::call_guest(c, L::set_cell_terrain_17, recomp::return_point(self, 13)) &&
         recomp::call_guest(c, L::create_mover, recomp::return_point(self, 14));
}

// A group of four to six movers and a spot at a listed item.
template <class L>
[[nodiscard]] bool make_group(CpuState& c, recomp::Routine self, u32 item, u32 index) {
  recomp::push_all_registers(c);
  // Clears the top bit of the item's flags and keeps the other seven. The item itself stays on the
  // map.
  wr8(c, item + MapItem::flags, rd8(c, item + MapItem::flags) & 0x7F);
  const u16 x = rd16(c, item + MapItem::x), y = rd16(c, item + MapItem::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  recomp::set_cl(c, index);
  recomp::set_ch(c, 0);
  if (!recomp::call_guest(c, L::add_mover_spot, recomp::return_point(self, 9))) return false;
  // Restarted for each item, so one group's size does not affect the odds of the next.
  put(c, L::extra_spawn_mask, 1);
  for (u32 n = group_tries; n >= 1; --n) {
    // Each try is wrapped in its own save and restore, so what it leaves in the registers does not
    // reach the next one.
    recomp::push_all_registers(c);
    if (!group_try<L>(c, self, n, x, y)) return false;
    recomp::pop_all_registers(c);
  }
  recomp::pop_all_registers(c);
  return true;
}

// The creator that the world type picks for a tile corner in AX, BX.
template <class L>
[[nodiscard]] bool spawn_on_tile(CpuState& c, recomp::Routine self) {
  const u8 world = rd8(c, L::world_type_copy.address);
  // This world takes the tile position straight from AX and BX and makes no draw here.
  if (world == 3) return recomp::call_guest(c, L::spawn_world3_sprite, recomp::return_point(self, 20));
  // The draws answer in AX, which holds the tile's x, so EAX is put aside until they are done.
  recomp::push32(c, c.eax);
  if (!draw<L>(c, self, 21)) return false;
  const u16 r1 = recomp::ax(c);
  u16 r2 = 0;
  // World 0 uses one random number and the others that reach this point use two. Adding or
  // dropping a draw would shift every later result of the shared sequence.
  if (world != 0) {
    if (!draw<L>(c, self, 22)) return false;
    r2 = recomp::ax(c);
  }
  c.eax = recomp::pop32(c);
  recomp::Routine creator = L::start_chain_c;
  // Bits 1 and 2 of the first draw become a number from 0 to 3 for the creator: a draw of 6 gives
  // 3.
  u16 cx = (r1 >> 1) & 3;
  if (world == 4) {
    creator = r2 & 2 ? L::place_mover_pair : L::start_chain_b;
    // A pair is placed only if no mover is close to the point. Carry set means one is, and the
    // routine then ends normally without creating anything.
    if (r2 & 2) {
      recomp::push32(c, c.ecx);
      recomp::set_cx(c, 64);
      if (!recomp::call_guest(c, L::mover_near_point, recomp::return_point(self, 23))) return false;
      c.ecx = recomp::pop32(c);
      if (c.cf) return true;
    }
  } else if (world == 1) {
    creator = r2 & 8 ? L::place_quadrant_mover_a : L::start_chain_a;
  } else if (world == 0) {
    // World 0 takes the lowest two bits instead: 3 selects `place_kind1_mover`, and 0 to 2 go to
    // the other creator with the number still in CX.
    cx = r1 & 3;
    creator = cx == 3 ? L::place_kind1_mover : L::place_kind38_or_40_mover;
  } else {
    // Catches world 2 and every value not tested above.
    creator = r2 & 8 ? L::place_quadrant_mover_c : L::start_chain_c;
  }
  recomp::set_cx(c, cx);
  return recomp::call_guest(c, creator, recomp::return_point(self, 24));
}

}  // namespace

// Passes several gates in turn: a non-empty tile list, the option, a random chance, and no mover
// near the chosen tile. EAX, EBX, ECX and EDX are restored on each normal exit after they are
// saved, whereas ESI is left changed.
template <class L>
void spawn_mover_each_frame(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_mover_each_frame;
  recomp::function_entry(c, self);
  const u16 count = get(c, L::spawn_tile_count);
  // Leaves before anything is pushed, so this exit must not go through `restore`.
  if (count == 0) return recomp::guest_return(c);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  // Pops in the reverse order of the pushes above; the two sequences have to be changed together.
  const auto restore = [&c] {
    c.edx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    recomp::guest_return(c);
  };
  if (get(c, L::frame_spawn_option) == 0) return restore();
  c.esi = current_world_type_address<L>(c);
  wr8(c, L::world_type_copy.address, rd8(c, c.esi));
  // The draw runs from 1 to 100 and only values up to 10 go on. The bare return on false skips
  // `restore` because control has already gone elsewhere.
  if (!draw_between<L>(c, self, 1, 1, 100)) return;
  if (static_cast<i16>(recomp::ax(c)) > 10) return restore();
  // Draws until one falls inside the list: as many as it takes.
  do {
    recomp::service_check(c);
    if (!draw_between<L>(c, self, 2, 0, static_cast<u16>(2 * count))) return;
  } while (static_cast<i16>(recomp::ax(c)) >= static_cast<i16>(count));
  const u32 entry = L::spawn_tile_list + 2 * recomp::ax(c);
  // An entry is two bytes, tile column and row, scaled to pixels: (12, 5) becomes (192, 80).
  recomp::set_ax(c, rd8(c, entry) * 16);
  recomp::set_bx(c, rd8(c, entry + 1) * 16);
  recomp::set_cx(c, 32);
  GUEST_CALL(c, L::mover_near_point, recomp::return_point(self, 3));
  // A mover nearby skips the creation and falls through to the restore. Otherwise the creator
  // runs, and only a call that came back elsewhere leaves without restoring.
  if (!c.cf && !spawn_on_tile<L>(c, self)) return;
  restore();
}

template <class L>
void spawn_movers_at_level_start(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_movers_at_level_start;
  recomp::function_entry(c, self);
  // The result is not used, but the call moves the random sequence on by one before the roamers
  // draw from it.
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  for (u32 k = 0; k < level_roamers; ++k) {
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
    put(c, L::working_point_x, recomp::ax(c) & 63);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
    // CL, and BX below, are filled between draws, so this relies on `random_next` leaving ECX and
    // EBX alone. The x coordinate is drawn last because the result arrives in AX, where it is
    // needed.
    recomp::set_cl(c, recomp::ax(c) & 1);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
    recomp::set_bx(c, recomp::ax(c) & roamer_spread);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 5));
    recomp::set_ax(c, recomp::ax(c) & roamer_spread);
    const u8 world = rd8(c, current_world_type_address<L>(c));
    recomp::set_dl(c, world == 2 ? 1 : 2);
    c.esi = world;
    recomp::set_ch(c, 0xFF);
    GUEST_CALL(c, L::create_roamer, recomp::return_point(self, 6));
  }
  for (u32 index = 0; index < MAP_ITEM_COUNT; ++index) {
    const u32 item = map_item_record<L>(index);
    if (rd16(c, item + MapItem::x) == free_map_item) continue;
    // The id is the first word of the descriptor that the item's record points to.
    const u16 id = rd16(c, recomp::rd32(c, item + MapItem::descriptor));
    recomp::set_ax(c, id);
    GUEST_CALL(c, L::find_spawn_item_id, recomp::return_point(self, 7));
    // Carry set means the id is in the list. Such an item gets its group and is not tested against
    // the replaced id.
    if (c.cf) {
      if (!make_group<L>(c, self, item, index)) return;
      continue;
    }
    if (id != replaced_item_id<L>) continue;
    recomp::push_all_registers(c);
    // The value from 20 to 80 is moved to CX, from where `spawn_follow_up_mover` stores it for the
    // new mover.
    if (!draw_between<L>(c, self, 8, 20, 80)) return;
    recomp::set_cx(c, recomp::ax(c));
    recomp::set_ax(c, rd16(c, item + MapItem::x));
    recomp::set_bx(c, rd16(c, item + MapItem::y));
    // Frees the item's record only after its position has been read, since the free mark
    // overwrites x. The item is gone even if the terrain test in `spawn_follow_up_mover` then
    // prevents the mover.
    wr16(c, item + MapItem::x, free_map_item);
    GUEST_CALL(c, L::spawn_follow_up_mover, recomp::return_point(self, 15));
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Takes a point in AX and BX and sets carry if a mover in use is near it. Both registers keep the
// point, so the caller can go straight on to create something there.
template <class L>
void mover_near_point(CpuState& c) {
  recomp::function_entry(c, L::mover_near_point);
  put(c, L::mover_near_radius, recomp::cx(c));
  c.cf = false;
  for (u32 i = 0; i < MOVER_COUNT && !c.cf; ++i) {
    const u32 m = mover_record<L>(i);
    const u16 x = rd16(c, m + Mover::x);
    if (x == free_record) continue;
    const i32 dx = static_cast<i16>(recomp::ax(c) - x), dy = static_cast<i16>(recomp::bx(c) - rd16(c, m + Mover::y));
    // The limit of 1024 is included: offsets (32, 0) and (22, 22), which gives 968, are near,
    // while (23, 23) gives 1058 and is not.
    c.cf = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) <= near_limit;
  }
  recomp::guest_return(c);
}

// Takes a pixel position in AX and BX and restores EAX, EBX and ESI, which `group_try` depends on
// for the creation that follows.
template <class L>
void set_cell_terrain_17(CpuState& c) {
  constexpr recomp::Routine self = L::set_cell_terrain_17;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::tile_cell_address, recomp::return_point(self, 1));
  // The byte to change lies one layer beyond the address found, at the same cell position.
  const u32 cell = c.esi + MAP_LAYER_SIZE;
  // The top bit is kept and the low seven are replaced by 17: 0x85 becomes 0x91.
  wr8(c, cell, (rd8(c, cell) & 0x80) | stamped_code);
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// Looks up the word in AX and answers in carry; the scan stops at the first match.
template <class L>
void find_spawn_item_id(CpuState& c) {
  recomp::function_entry(c, L::find_spawn_item_id);
  c.cf = false;
  for (u32 k = 0; k < spawn_item_ids && !c.cf; ++k)
    c.cf = rd16(c, L::spawn_item_id_table + k * spawn_item_stride) == recomp::ax(c);
  recomp::guest_return(c);
}

template <class L>
void spawn_world3_sprite(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_world3_sprite;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::terrain_cross_test_at_point, recomp::return_point(self, 1));
  // Carry from the terrain test means no sprite at this point, and the routine ends without one.
  if (c.cf) return recomp::guest_return(c);
  recomp::set_cx(c, 0);
  recomp::set_dx(c, 2);
  put(c, L::working_point_x, world3_sprite_image<L>);
  put(c, L::working_point_y, 1);
  put(c, L::working_point_z, 7);
  put(c, L::working_point_w, 0);
  GUEST_CALL(c, L::spawn_map_sprite, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

// Expects the position in AX and BX and a value for the new mover in CX. If the terrain test sets
// carry, nothing is created.
template <class L>
void spawn_follow_up_mover(CpuState& c) {
  constexpr recomp::Routine self = L::spawn_follow_up_mover;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::terrain_code_zero_test, recomp::return_point(self, 1));
  if (c.cf) return recomp::guest_return(c);
  // Snaps the position to the tile corner: an x of 205 becomes 192.
  recomp::set_ax(c, recomp::ax(c) & tile_mask);
  recomp::set_bx(c, recomp::bx(c) & tile_mask);
  // CX has to be stored before CL and CH are given their new values below.
  put(c, L::working_point_y, recomp::cx(c));
  put(c, L::working_point_x, 0);
  wr8(c, L::working_point_z.address, 0);
  recomp::set_cl(c, 6);
  recomp::set_ch(c, 0);
  c.edi = none;
  recomp::set_dx(c, 0x7F02);
  // ESI hands `create_mover` the address of a routine, not a record.
  c.esi = L::create_kind5_and_kind12_event.address;
  GUEST_CALL(c, L::create_mover, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

// These lines make both layouts' versions available to registration.cpp, which cannot see the
// template bodies in this file.
KOLV_FOR_BOTH_RELEASES(spawn_movers_at_level_start)
KOLV_FOR_BOTH_RELEASES(spawn_mover_each_frame)
KOLV_FOR_BOTH_RELEASES(mover_near_point)
KOLV_FOR_BOTH_RELEASES(set_cell_terrain_17)
KOLV_FOR_BOTH_RELEASES(find_spawn_item_id)
KOLV_FOR_BOTH_RELEASES(spawn_world3_sprite)
KOLV_FOR_BOTH_RELEASES(spawn_follow_up_mover)

}  // namespace kolv
