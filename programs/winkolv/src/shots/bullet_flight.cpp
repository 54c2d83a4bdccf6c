// The bullet pass of every frame: each live bullet steps along its line,
// is tested against movers, its range, terrain and objects, is drawn as a
// point or a two-frame sprite, and at the end of its flight leaves a ground
// mark and a few particles.
#include "shots/bullet_flight.h"

#include "map/map_area.h"
#include "shots/bullet_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// This value in a record's x field marks it as free. Ending a flight writes x alone, so the other
// fields keep their old values until the record is set up again.
inline constexpr u16 free_bullet = 0xFFFF;
inline constexpr u32 driver_begin_direct = 32;  // the drawing table's slots
inline constexpr u32 driver_plot_point = 35;
// Added to the remaining count once the target point is reached, before the line is stepped one
// more time.
inline constexpr u16 overshoot_steps = 16;
inline constexpr u8 no_particles = 255;
inline constexpr u32 particle_count = 4;

// The frame bit, 0 or 1, is added to this number, so the DOS release draws image 1364 or 1365 and
// the other one 1375 or 1376.
template <class L>
constexpr u16 sprite_bullet_image() {
  return L::is_dos ? 1364 : 1375;
}

// Each value numbers one guest call made on behalf of update_bullet. Numbering starts at 1 and
// follows the order here, so an entry inserted in the middle renumbers all that come after it.
enum Site : u32 {
  step = 1,
  check_at_target,
  step_past,
  check_past,
  mover,
  clear_blocked,
  check,
  cell,
  plot,
  sprite,
  mark,
  end_cell,
  particles,
};

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::update_bullet, site);
}

// Runs the bullet's line step; ZF set when it reached its target point.
template <class L>
[[nodiscard]] bool step_line(CpuState& c, u32 bullet, Site site) {
  // The step kind is doubled to index 32-bit entries, so it counts in twos: kind 2 reads 4 bytes
  // into the table, which is the second pointer.
  c.ebx = rd8(c, bullet + Bullet::step_kind);
  recomp::push32(c, c.ebx);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::line_shot_step_table + 2 * c.ebx), at<L>(site)), false);
  // The caller reads ZF after this function returns, so nothing that changes the flags may come
  // between the call and the return. The returned bool only says whether the guest call ran
  // through.
  c.ebx = recomp::pop32(c);
  return true;
}

// Until this runs the record still holds the position before the step, and the new one exists only
// in the shared step point.
template <class L>
void commit_step_point(CpuState& c, u32 bullet) {
  wr16(c, bullet + Bullet::x, get(c, L::step_point_x));
  wr16(c, bullet + Bullet::y, get(c, L::step_point_y));
}

// Restoring all registers keeps EBP on the bullet for the calls that follow. Both callers ignore
// the hit result, because the flight ends there in any case.
template <class L>
[[nodiscard]] bool check_keeping_registers(CpuState& c, Site site) {
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::check_bullet_hits, at<L>(site), false);
  recomp::pop_all_registers(c);
  return true;
}

// The terrain code under (AX, BX) through the tile look-up.
template <class L>
[[nodiscard]] bool terrain_at(CpuState& c, u16 x, u16 y, Site site, u8& code) {
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  GUEST_CALL_OR(c, L::tile_cell_address, at<L>(site), false);
  // The look-up leaves the cell's address in ESI. Adding one layer size moves to the same cell in
  // the next map layer.
  code = terrain_code(c, c.esi + MAP_LAYER_SIZE);
  return true;
}

// The end of a flight at its target point or range: a ground mark, the
// particles of the terrain there, and the record freed.
template <class L>
[[nodiscard]] bool end_flight(CpuState& c, u32 bullet) {
  const u16 px = get(c, L::step_point_x), py = get(c, L::step_point_y);
  recomp::push32(c, c.ebp);
  recomp::set_ax(c, px - 4);
  recomp::set_bx(c, py - 4);
  GUEST_CALL_OR(c, L::add_ground_mark, at<L>(mark), false);
  c.ebp = recomp::pop32(c);
  put(c, L::effect_point_x, px - 156);
  put(c, L::effect_point_y, py - 96);
  u8 code = 0;
  if (!terrain_at<L>(c, px + 4, py - 4, end_cell, code)) return false;
  const i16 world = static_cast<i16>(get(c, L::world_type_word));
  // The signed world number picks one of several table pointers. Each terrain code owns four bytes
  // in that table and the last one is the particle colour, so code 5 reads byte 23.
  const u32 colours = rd32(c, L::world_terrain_colour_tables + static_cast<u32>(4 * static_cast<i32>(world)));
  const u8 colour = rd8(c, colours + 4u * code + 3);
  if (colour != no_particles) {
    put(c, L::effect_param_colour, colour);
    put(c, L::effect_param_flags, 0);
    put(c, L::effect_param_draw_flags, 0);
    put(c, L::effect_param_image, 0);
    put(c, L::effect_param_anim_delay, particle_count);
    c.ecx = particle_count;
    GUEST_CALL_OR(c, L::spawn_terrain_dots, at<L>(particles), false);
  }
  wr16(c, bullet + Bullet::x, free_bullet);
  return true;
}

// Flag bit 0 chooses between a plotted point and a sprite. A bullet out of view returns true
// without drawing, since only an unfinished guest call yields false.
template <class L>
[[nodiscard]] bool draw_bullet(CpuState& c, u32 bullet) {
  i16 vx = static_cast<i16>(rd16(c, bullet + Bullet::x) - get(c, L::camera_x));
  i16 vy = static_cast<i16>(rd16(c, bullet + Bullet::y) - get(c, L::camera_y));
  const i16 left = static_cast<i16>(get(c, L::view_clip_left));
  const i16 top = static_cast<i16>(get(c, L::clip_top));
  const i16 width = static_cast<i16>(get(c, L::view_width));
  const i16 height = static_cast<i16>(get(c, L::view_height));
  if ((rd8(c, bullet + Bullet::flags) & 1) == 0) {
    if (vx < left || vx > width || vy < top || static_cast<i16>(vy + 2) > height) return true;
    recomp::set_ax(c, static_cast<u16>(vx));
    recomp::set_bx(c, static_cast<u16>(vy));
    // The high four bits of the side colour select the colour group: 0x20 gives 32 + 23 = 55.
    recomp::set_dl(c, (rd8(c, bullet + Bullet::side_colour) & 0xF0) + 23);
    GUEST_GO_ON_OR(recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * driver_plot_point), at<L>(plot)),
                   false);
    return true;
  }
  // The sprite is drawn from its top left corner, so 8 is taken off to centre it on the bullet.
  // The limits 16 lower at the left and top keep a partly visible sprite drawn.
  vx = static_cast<i16>(vx - 8);
  vy = static_cast<i16>(vy - 8);
  if (vx < left - 16 || vx > width || vy < top - 16 || vy > height) return true;
  // The frame flips after the view test, so a sprite out of view keeps its frame.
  const u8 frame = rd8(c, bullet + Bullet::frame) ^ 1;
  wr8(c, bullet + Bullet::frame, frame);
  recomp::set_cx(c, sprite_bullet_image<L>() + frame);
  put(c, L::sprite_draw_size, 1);
  const u8 direction = rd8(c, bullet + Bullet::direction);
  c.edx = direction;
  put(c, L::sprite_draw_shade, direction ^ 0xFFu);
  recomp::set_ax(c, static_cast<u16>(vx));
  recomp::set_bx(c, static_cast<u16>(vy));
  recomp::push32(c, c.ebp);
  GUEST_CALL_OR(c, L::draw_sprite_at_view_point, at<L>(sprite), false);
  c.ebp = recomp::pop32(c);
  return true;
}

// Takes one bullet through a frame: step, mover test, range test, hit test, terrain height,
// drawing. False means a guest call did not run through, and the caller must then leave without a
// guest return.
template <class L>
[[nodiscard]] bool fly(CpuState& c, u32 bullet) {
  const u16 x = rd16(c, bullet + Bullet::x), y = rd16(c, bullet + Bullet::y);
  put(c, L::step_point_x, x);
  put(c, L::step_point_y, y);
  put(c, L::shot_prev_x, x);
  put(c, L::shot_prev_y, y);
  if (!step_line<L>(c, bullet, step)) return false;
  // At the target point the bullet is tested there and again one step further, and then ends with
  // a ground mark whatever the tests found. It is not drawn in this frame.
  if (c.zf) {
    commit_step_point<L>(c, bullet);
    if (!check_keeping_registers<L>(c, check_at_target)) return false;
    wr16(c, bullet + Bullet::remaining, rd16(c, bullet + Bullet::remaining) + overshoot_steps);
    if (!step_line<L>(c, bullet, step_past)) return false;
    commit_step_point<L>(c, bullet);
    if (!check_keeping_registers<L>(c, check_past)) return false;
    return end_flight<L>(c, bullet);
  }
  // The mover test uses the position before the step, one less on both axes.
  recomp::set_ax(c, x - 1);
  recomp::set_bx(c, y - 1);
  GUEST_CALL_OR(c, L::hit_one_mover_near_point, at<L>(mover), false);
  if (c.cf) {
    GUEST_CALL_OR(c, L::clear_blocked_bullets, at<L>(clear_blocked), false);
    wr16(c, bullet + Bullet::x, free_bullet);
    return true;
  }
  const i32 dx = static_cast<i16>(get(c, L::step_point_x) - rd16(c, bullet + Bullet::origin_x));
  const i32 dy = static_cast<i16>(get(c, L::step_point_y) - rd16(c, bullet + Bullet::origin_y));
  const u32 d2 = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
  // Range counts in units of 8 and squares are compared, which needs no root. Range 10 reaches 80,
  // so a distance of 48 by 64 gives 2304 + 4096 = 6400 and ends the flight.
  const u32 reach = 8u * rd8(c, bullet + Bullet::range);
  if (d2 >= reach * reach) return end_flight<L>(c, bullet);
  commit_step_point<L>(c, bullet);
  GUEST_CALL_OR(c, L::check_bullet_hits, at<L>(check), false);
  // Stopping terrain and a struck object both free the bullet without a ground mark. The check has
  // already updated the shooter's blocked count.
  if (c.cf) {
    wr16(c, bullet + Bullet::x, free_bullet);
    return true;
  }
  u8 code = 0;
  if (!terrain_at<L>(c, get(c, L::step_point_x), get(c, L::step_point_y), cell, code)) return false;
  // Below the height of the terrain the bullet is only left undrawn; its record stays live and
  // flies on next frame.
  if (rd8(c, bullet + Bullet::flight_level) < rd8(c, L::terrain_height_table + code)) return true;
  return draw_bullet<L>(c, bullet);
}

}  // namespace

template <class L>
void update_bullet(CpuState& c) {
  recomp::function_entry(c, L::update_bullet);
  // EBP holds the bullet's record on entry. The guest return is made only if every call inside ran
  // through.
  if (fly<L>(c, c.ebp)) recomp::guest_return(c);
}

template <class L>
void update_all_bullets(CpuState& c) {
  constexpr recomp::Routine self = L::update_all_bullets;
  recomp::function_entry(c, self);
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * driver_begin_direct), recomp::return_point(self, 1));
  for (u32 i = 0; i < BULLET_COUNT; ++i) {
    const u32 bullet = bullet_record<L>(i);
    if (rd16(c, bullet + Bullet::x) == free_bullet) continue;
    // EBP becomes the argument of the call, so its old value and ECX are saved and come back in
    // reverse order.
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.ecx);
    c.ebp = bullet;
    GUEST_CALL(c, L::update_bullet, recomp::return_point(self, 2));
    c.ecx = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_bullet)
KOLV_FOR_BOTH_RELEASES(update_all_bullets)

}  // namespace kolv
