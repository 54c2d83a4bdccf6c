// The hit tests of a bullet after each move: stopping terrain under it, then
// the objects listed in the coarse cells around it, with the damage, sound
// and effects of a hit and the shooter's count of bullets lost to terrain.
#include "shots/bullet_hits.h"

#include "map/map_area.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr8;

// The list of cell n starts at n * 32 and holds one-byte object indexes.
inline constexpr u32 cell_list_size = 32;
// The map is 16 by 16 coarse cells, each 128 units on a side.
inline constexpr u32 coarse_cells = 256;
inline constexpr u32 around_cells = 9;
inline constexpr u8 stopping_terrain = 255;
inline constexpr u8 no_channel = 255;
inline constexpr u32 hit_sound = 10;
inline constexpr u32 below_row = 128;  // one tile row of the layer

// Object kinds and modes the hit roads test.
inline constexpr u8 wide_mode = 1;
inline constexpr u8 chance_mode = 2;

// Targets in these modes take the bullet's full damage on the ordinary road, and the hit visual
// after it is left out for them.
constexpr bool takes_no_reduction(u8 mode) { return mode == 0 || mode == 3 || mode == 15 || mode == 16; }

template <class L>
constexpr u16 hit_effect_image() {
  return L::is_dos ? 250 : 251;
}

// The layer-2 byte of the tile under (x, y), `extra` bytes on.
template <class L>
u8 terrain_under(CpuState& c, u32 x, u32 y, u32 extra) {
  // Masking y to a multiple of 16 and multiplying by 8 gives the tile row times 128. For x = 100
  // and y = 40 that is 32 * 8 = 256, plus column 6, so offset 262.
  return terrain_code(c, terrain_layer<L>() + (y & 0xFFF0u) * 8 + ((x >> 4) & 0xFFFu) + extra);
}

// The count lives in the shooter's object record, not in the bullet, so it carries on across all
// bullets of the same shooter.
template <class L>
u32 blocked_count_address(CpuState& c, u32 bullet) {
  const u16 offset = static_cast<u16>(rd8(c, bullet + Bullet::shooter_index) * OBJECT_RECORD_SIZE);
  return L::object_table + offset + Weapon::blocked_shot_count;
}

// The helpers below run as parts of hit_objects_in_cell and receive its routine as `self`, so
// these numbers must stay distinct among all of them.
enum Site : u32 { draw = 1, damage_direct, mark_target, reduce_draw, on_screen, play, pan, spawn, after_impact, visual, orders };

// The chance road: the shooter's skill against a draw of the generator
// decides between a direct hit and the ordinary one.
template <class L>
[[nodiscard]] bool takes_direct_road(CpuState& c, recomp::Routine self, u32 bullet, u32 target, unsigned halvings,
                                     bool& direct) {
  const u32 shooter = object_record<L>(rd8(c, bullet + Bullet::shooter_index));
  // The draw comes before the facing test, so a number is taken from the generator even when that
  // test already rules out a direct hit.
  GUEST_CALL_OR(c, L::random_next, recomp::return_point(self, draw), false);
  const u8 r = c.eax & 0x7F;
  u8 h = rd8(c, shooter + Weapon::skill);
  const u8 kind = rd8(c, target + ObjectRecord::kind);
  direct = false;
  // These two kinds halve the chance and allow a direct hit only head on. Flipping bit 2 gives the
  // opposite of eight directions: a target facing 1 needs a shooter facing 5.
  if (kind == 27 || kind == 24) {
    h >>= 1;
    if (((rd8(c, target + ObjectRecord::direction) & 7) ^ 4) != rd8(c, shooter + ObjectRecord::direction)) return true;
  }
  h >>= halvings;
  // The draw runs from 0 to 127. A skill of 64 with one halving leaves 32, so 32 of 128 draws are
  // direct hits, a quarter; the extra halving for kinds 27 and 24 makes it an eighth.
  direct = static_cast<i8>(r) < static_cast<i8>(h);
  return true;
}

// Which road a hit on `target` takes: -1 the ordinary one, else the number
// of halvings of the direct chance.
template <class L>
int chance_halvings(CpuState& c, u32 target) {
  const u8 mode = rd8(c, target + ObjectRecord::mode);
  const u8 kind = rd8(c, target + ObjectRecord::kind);
  // This mode is tested before the kinds, so kinds 32, 36 and 38 also get the chance road while in
  // it.
  if (mode == chance_mode) return 1;
  if (kind == 32 || kind == 36 || kind == 38) return -1;
  if (mode != wide_mode) return -1;
  if (kind == 34 || kind == 27) return 0;
  // The remaining kinds in wide mode depend on their queued record: only hit rule 3 opens the
  // direct road, at the full chance.
  return rd8(c, object_queued_record<L>(c, target) + QueuedWeapon::hit_rule) == 3 ? 0 : -1;
}

// The sound and the effects of an ordinary hit on `target`.
template <class L>
[[nodiscard]] bool announce_hit(CpuState& c, recomp::Routine self, u32 target) {
  recomp::push_all_registers(c);
  c.ebp = target;
  recomp::set_ax(c, rd16(c, target + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, target + ObjectRecord::y));
  GUEST_CALL_OR(c, L::is_on_screen, recomp::return_point(self, on_screen), false);
  if (!c.cf) {
    // Set beforehand so that the pan call below receives 255 when sound effects are switched off.
    put(c, L::last_sound_result, no_channel);
    if (get(c, L::sound_effects_on) != 0) {
      // The DOS routine takes the sound number in EAX, the other one on the stack. Both results
      // are stored before the registers are restored, which would overwrite EAX.
      if constexpr (L::is_dos) {
        c.eax = hit_sound;
        GUEST_CALL_OR(c, L::play_sound_effect_dos, recomp::return_point(self, play), false);
        put(c, L::last_sound_result, c.eax & 0xFF);
      } else {
        recomp::push_all_registers(c);
        GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {hit_sound}, recomp::return_point(self, play)),
                       false);
        put(c, L::last_sound_result, c.eax & 0xFF);
        recomp::pop_all_registers(c);
      }
    }
    recomp::set_al(c, get(c, L::last_sound_result));
    GUEST_CALL_OR(c, L::set_sound_pan_from_view_x, recomp::return_point(self, pan), false);
  }
  put(c, L::effect_point_x, rd16(c, target + ObjectRecord::x) - 146);
  put(c, L::effect_point_y, rd16(c, target + ObjectRecord::y) - 82);
  put(c, L::effect_param_anim_delay, 128);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, hit_effect_image<L>());
  const u8 detail = get(c, L::effects_detail_level);
  u32 count;
  // In wide mode detail 0 to 3 gives 1 to 4 pieces and higher levels stay at 4. Other targets get
  // 1 piece below level 2 and 2 from there on.
  if (rd8(c, target + ObjectRecord::mode) == wide_mode)
    count = detail > 3 ? 4 : detail + 1u;
  else
    count = detail < 2 ? 1 : 2;
  recomp::set_cx(c, count);
  GUEST_CALL_OR(c, L::spawn_spread_pieces, recomp::return_point(self, spawn), false);
  recomp::pop_all_registers(c);
  return true;
}

// Applies the bullet's damage with no reduction and without the ordinary hit's sound and pieces.
template <class L>
[[nodiscard]] bool direct_hit(CpuState& c, recomp::Routine self, u32 bullet, u32 target) {
  recomp::set_ch(c, rd8(c, bullet + Bullet::damage));
  c.ebp = target;
  constexpr recomp::Routine damage = L::is_dos ? L::damage_object_by_shot : L::damage_object_by_shot_scaled;
  GUEST_CALL_OR(c, damage, recomp::return_point(self, damage_direct), false);
  // The damage call reports through SF. The kill flag is raised only for the duration of the
  // marking call and lowered right after it.
  if (c.sf) {
    put(c, L::bullet_kill_flag, 1);
    c.ebp = target;
    GUEST_CALL_OR(c, L::mark_impact_target, recomp::return_point(self, mark_target), false);
    put(c, L::bullet_kill_flag, 0);
  }
  return true;
}

template <class L>
[[nodiscard]] bool ordinary_hit(CpuState& c, recomp::Routine self, u32 bullet, u32 target) {
  const u8 mode = rd8(c, target + ObjectRecord::mode);
  u8 damage = rd8(c, bullet + Bullet::damage);
  if (!takes_no_reduction(mode)) {
    // The result is read as a signed byte. Damage 5 less 3 leaves 2, while 5 less 7 wraps to 254,
    // read as -2, and is replaced by a random 0 or 1.
    damage = static_cast<u8>(damage - get(c, L::damage_reduction));
    if (static_cast<i8>(damage) <= 0) {
      GUEST_CALL_OR(c, L::random_next, recomp::return_point(self, reduce_draw), false);
      damage = (c.eax >> 9) & 1;
    }
  }
  // CH and EBP are arguments of the damage call further down. They can be set this early because
  // announce_hit restores all registers.
  recomp::set_ch(c, damage);
  c.ebp = target;
  if (!announce_hit<L>(c, self, target)) return false;
  constexpr recomp::Routine after = L::is_dos ? L::set_object_after_impact : L::damage_object_scaled;
  GUEST_CALL_OR(c, after, recomp::return_point(self, after_impact), false);
  // SF has to be read straight after the damage call. If it is clear, the visual and the order
  // step are both skipped.
  if (!c.sf) return true;
  if (!takes_no_reduction(mode)) {
    c.ebp = target;
    GUEST_CALL_OR(c, L::play_object_hit_visual, recomp::return_point(self, visual), false);
  }
  c.ebp = target;
  GUEST_CALL_OR(c, L::step_object_orders_saving_registers, recomp::return_point(self, orders), false);
  return true;
}

// The object of the cell's list that the bullet strikes, or 0.
template <class L>
u32 struck_object(CpuState& c, u32 bullet, u32 cell) {
  const u8 count = rd8(c, L::cell_object_counts + cell);
  const u8 side = rd8(c, bullet + Bullet::side_colour) & side_mask;
  // The bullet is moved by 8 before it is compared with object positions. At x = 120 it counts as
  // 112, so an object at 100 is 12 away: within the 16 of wide mode, outside the 8 of the others.
  const u16 left = rd16(c, bullet + Bullet::x) - 8;
  const u16 top = rd16(c, bullet + Bullet::y) - 8;
  // The service check sits in the loop's step so that it also runs for entries passed over by
  // `continue`. The first match in list order wins.
  for (u32 i = 0; i < count; ++i, recomp::service_check(c)) {
    const u32 target = object_record<L>(rd8(c, L::cell_object_lists + cell * cell_list_size + i));
    const u8 flags = rd8(c, target + ObjectRecord::side_flags);
    if ((flags & present_on_map) == 0 || (flags & side_mask) == side) continue;
    const auto distance = [](u16 a, u16 b) {
      const i16 d = static_cast<i16>(a - b);
      return static_cast<i16>(d < 0 ? -d : d);
    };
    const i16 ex = distance(rd16(c, target + ObjectRecord::x), left);
    const i16 ey = distance(rd16(c, target + ObjectRecord::y), top);
    const i16 reach = rd8(c, target + ObjectRecord::mode) == wide_mode ? 16 : 8;
    if (ex <= reach && ey <= reach) return target;
  }
  return 0;
}

}  // namespace

// Takes the cell number in AL and the bullet in EBP, and returns CF set if an object was struck.
// EBP comes back unchanged on both completed exits.
template <class L>
void hit_objects_in_cell(CpuState& c) {
  constexpr recomp::Routine self = L::hit_objects_in_cell;
  recomp::function_entry(c, self);
  const u32 bullet = c.ebp;
  recomp::push32(c, bullet);
  const u32 target = struck_object<L>(c, bullet, c.eax & 0xFF);
  if (target == 0) {
    c.ebp = recomp::pop32(c);
    c.cf = false;
    return recomp::guest_return(c);
  }
  put(c, L::scratch_object_pointer, target);
  bool direct = false;
  const int halvings = chance_halvings<L>(c, target);
  // When a guest call does not run through, the function leaves at once, without the pop or the
  // guest return.
  if (halvings >= 0 && !takes_direct_road<L>(c, self, bullet, target, static_cast<unsigned>(halvings), direct)) return;
  if (direct ? !direct_hit<L>(c, self, bullet, target) : !ordinary_hit<L>(c, self, bullet, target)) return;
  c.ebp = recomp::pop32(c);
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void test_bullet_terrain_stop(CpuState& c) {
  constexpr recomp::Routine self = L::test_bullet_terrain_stop;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 x = c.eax, y = c.ebx;
  const auto stops = [&c](u8 code) { return rd8(c, L::terrain_stop_table + code) == stopping_terrain; };
  // Cleared first so that both early exits report that nothing stopped the bullet.
  c.cf = false;
  // In the lower half of a tile the tile below must stop the bullet as well. At y = 40 rows 2 and
  // 3 are both tested, at y = 36 only row 2.
  if ((y & 8) != 0 && !stops(terrain_under<L>(c, x, y, below_row))) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  if (!stops(terrain_under<L>(c, x, y, 0))) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  put(c, L::effect_point_x, rd16(c, c.ebp + Bullet::x) - 160);
  put(c, L::effect_point_y, rd16(c, c.ebp + Bullet::y) - 92);
  put(c, L::effect_param_anim_delay, 0);
  put(c, L::effect_param_flags, 4);
  put(c, L::effect_param_draw_flags, 0);
  put(c, L::effect_param_image, hit_effect_image<L>());
  c.ecx = 1;
  GUEST_CALL(c, L::spawn_small_pieces, recomp::return_point(self, 1));
  recomp::pop_all_registers(c);
  // CF is set last, after the spawn call, because it is the result the caller reads.
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void count_blocked_bullet(CpuState& c) {
  recomp::function_entry(c, L::count_blocked_bullet);
  const u32 count = blocked_count_address<L>(c, c.ebp);
  wr8(c, count, rd8(c, count) + 1);
  recomp::guest_return(c);
}

// Called once a bullet strikes something, so the count covers only bullets lost to terrain since
// the shooter's last hit.
template <class L>
void clear_blocked_bullets(CpuState& c) {
  recomp::function_entry(c, L::clear_blocked_bullets);
  wr8(c, blocked_count_address<L>(c, c.ebp), 0);
  recomp::guest_return(c);
}

template <class L>
void check_bullet_hits(CpuState& c) {
  constexpr recomp::Routine self = L::check_bullet_hits;
  recomp::function_entry(c, self);
  const u32 x = rd16(c, c.ebp + Bullet::x), y = rd16(c, c.ebp + Bullet::y);
  c.eax = x, c.ebx = y;
  // Terrain comes first: a bullet it stops is counted as blocked and is not tested against
  // objects.
  GUEST_CALL(c, L::test_bullet_terrain_stop, recomp::return_point(self, 1));
  if (c.cf) {
    GUEST_CALL(c, L::count_blocked_bullet, recomp::return_point(self, 2));
    // Set again because the counting call lies between the terrain result and the return.
    c.cf = true;
    return recomp::guest_return(c);
  }
  // For x = 300 and y = 200 this is 292 >> 7 = 2 plus (192 >> 7) << 4 = 16, so cell 18.
  const u32 cell = ((x - 8) >> 7) + (((y - 8) >> 7) << 4);
  for (u32 i = 0; i < around_cells; ++i) {
    const u32 n = cell + static_cast<u32>(static_cast<i32>(static_cast<i16>(rd16(c, L::around_cell_offsets + 2 * i))));
    // The offsets are signed, but the sum is compared unsigned, so one test drops cells on both
    // ends: cell 0 with offset -1 becomes a huge number.
    if (n >= coarse_cells) continue;
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ecx);
    // EAX carries the cell number into the call, so it is saved with ECX. The pops must leave CF
    // alone, since it is tested after them.
    c.eax = n;
    GUEST_CALL(c, L::hit_objects_in_cell, recomp::return_point(self, 3));
    c.ecx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    if (c.cf) {
      // The first struck object ends the search, so one check hits at most one object, and the
      // shooter's blocked count starts over.
      GUEST_CALL(c, L::clear_blocked_bullets, recomp::return_point(self, 4));
      c.cf = true;
      return recomp::guest_return(c);
    }
  }
  c.cf = false;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(hit_objects_in_cell)
KOLV_FOR_BOTH_RELEASES(test_bullet_terrain_stop)
KOLV_FOR_BOTH_RELEASES(count_blocked_bullet)
KOLV_FOR_BOTH_RELEASES(clear_blocked_bullets)
KOLV_FOR_BOTH_RELEASES(check_bullet_hits)

}  // namespace kolv
