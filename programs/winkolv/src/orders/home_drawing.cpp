// The homes on the battle map: a frame of six pictures around each home
// (another set once the side is out), the gate pictures, an animated sprite
// at the homes of sides 0 and 2, and the test whether a point is one of the
// home-zone corners.
#include "orders/sides.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Draws the homes from the points in L::side_home_points, turning map positions into view
// positions by subtracting the camera. draw_home_frames chooses a picture set for a side and hands
// it to draw_home_frame, which places six pictures through draw_picture_in_view and so through the
// render driver. add_home_point_sprites is a separate path that queues sprites on the draw list.
// match_home_zone_corner draws nothing and answers in CF. Arguments travel in AX, BX, CX and DX,
// so values needed after a call are reloaded or saved around it.
constexpr u32 FRAME_RIGHT = 120;
constexpr u32 FRAME_TOP = 16;
constexpr u32 FRAME_BOTTOM = 112;
constexpr u32 SPRITE_X = 48;
constexpr u32 SPRITE_Y = 16;
constexpr u32 CORNER_TABLE_ENTRIES = 4;

// The first picture of a side's frame: in play or out of play.
template <class L>
u16 frame_pictures(CpuState& c, u32 side) {
  return rd8(c, L::side_state + side) != 0 ? get(c, L::home_frame_picture_base)
                                            : get(c, L::absent_home_frame_picture_base);
}

// Puts a home point into AX (x) and BX (y). An entry is two 16-bit words, so entry 2 is read at
// offsets 8 and 10. The index is an entry of the point table, not a side number: entry 0 belongs
// to side 1 and entry 1 to side 0.
template <class L>
void load_home(CpuState& c, u32 entry) {
  recomp::set_ax(c, rd16(c, L::side_home_points + 4 * entry));
  recomp::set_bx(c, rd16(c, L::side_home_points + 4 * entry + 2));
}

// Adds the sprite of the home of `side` (entry `entry`). Returns whether the
// routine goes on.
template <class L>
[[nodiscard]] bool add_home_sprite(CpuState& c, u32 side, u32 site) {
  load_home<L>(c, home_point_entry(side));
  recomp::set_ax(c, recomp::ax(c) + SPRITE_X);
  recomp::set_bx(c, recomp::bx(c) + SPRITE_Y);
  // The picture number moves on by one every four ticks: tick 9 gives 9 >> 2 = 2, the base picture
  // plus 2. A side out of play gets one still picture.
  recomp::set_cx(c, rd8(c, L::side_state + side) == 0 ? L::home_still_picture
                                                       : L::home_sprite_picture + (get(c, L::animation_tick) >> 2));
  recomp::set_ax(c, recomp::ax(c) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) - get(c, L::camera_y));
  recomp::set_dx(c, 0);
  GUEST_CALL_OR(c, L::add_sprite_to_draw_list, return_point(L::add_home_point_sprites, site), false);
  return true;
}

}  // namespace

// Saves the four registers so that the caller gets its map coordinates back, not the
// camera-relative ones. The subtraction is 16 bits wide, so a point left of or above the view
// becomes a negative word.
template <class L>
void draw_picture_in_view(CpuState& c) {
  constexpr recomp::Routine self = L::draw_picture_in_view;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.edx);
  recomp::set_ax(c, recomp::ax(c) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) - get(c, L::camera_y));
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table), return_point(self, 1));
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void draw_home_frame(CpuState& c) {
  constexpr recomp::Routine self = L::draw_home_frame;
  recomp::function_entry(c, self);
  const u16 x = recomp::ax(c), y = recomp::bx(c), p = recomp::cx(c), q = recomp::dx(c);
  struct Piece {
    u16 dx, dy, picture;
  };
  // The first two pictures are common to both variants; q shifts only the last four. With q = 0
  // the frame uses p to p + 5, with q = 4 it uses p, p + 1 and p + 6 to p + 9.
  const Piece pieces[] = {{0, FRAME_TOP, p},
                          {FRAME_RIGHT, FRAME_TOP, static_cast<u16>(p + 1)},
                          {0, 0, static_cast<u16>(p + 2 + q)},
                          {FRAME_RIGHT, 0, static_cast<u16>(p + 3 + q)},
                          {0, FRAME_BOTTOM, static_cast<u16>(p + 4 + q)},
                          {FRAME_RIGHT, FRAME_BOTTOM, static_cast<u16>(p + 5 + q)}};
  u32 site = 1;
  for (const Piece& piece : pieces) {
    recomp::set_ax(c, x + piece.dx);
    recomp::set_bx(c, y + piece.dy);
    recomp::set_cx(c, piece.picture);
    GUEST_CALL(c, L::draw_picture_in_view, return_point(self, site++));
  }
  recomp::guest_return(c);
}

template <class L>
void draw_home_frames(CpuState& c) {
  constexpr recomp::Routine self = L::draw_home_frames;
  recomp::function_entry(c, self);
  // Side 1 with the first gate copy, then side 0.
  load_home<L>(c, 0);
  recomp::set_cx(c, frame_pictures<L>(c, 1));
  recomp::set_dx(c, 0);
  // draw_home_frame leaves AX and BX at its last piece, (x + 120, y + 112), so the home point is
  // saved for the gate picture call.
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::draw_home_frame, return_point(self, 1));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  GUEST_CALL(c, L::draw_gate_picture, return_point(self, 2));
  load_home<L>(c, 1);
  recomp::set_cx(c, frame_pictures<L>(c, 0));
  recomp::set_dx(c, 4);
  GUEST_CALL(c, L::draw_home_frame, return_point(self, 3));

  const i16 players = static_cast<i16>(get(c, L::player_count));
  const u8 homes = get(c, L::home_point_count);
  // Further homes are drawn only in link play with more than two players, and only when there is a
  // third home point.
  if (get(c, L::link_play_flag) == 0 || players <= 2 || homes < 3) return recomp::guest_return(c);
  load_home<L>(c, 2);
  recomp::set_cx(c, frame_pictures<L>(c, 2));
  recomp::set_dx(c, 4);
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::draw_home_frame, return_point(self, 4));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (homes < 4) return recomp::guest_return(c);
  // Side 3: out of play in a game of three.
  load_home<L>(c, 3);
  // With three players the side 3 frame takes the absent set whatever its state byte says, and the
  // gate copy below is skipped.
  recomp::set_cx(c, players == 3 ? get(c, L::absent_home_frame_picture_base) : frame_pictures<L>(c, 3));
  recomp::set_dx(c, 0);
  push32(c, c.eax);
  push32(c, c.ebx);
  GUEST_CALL(c, L::draw_home_frame, return_point(self, 5));
  c.ebx = pop32(c);
  c.eax = pop32(c);
  if (players == 3) return recomp::guest_return(c);
  GUEST_CALL(c, L::draw_gate_picture_copy, return_point(self, 6));
  recomp::guest_return(c);
}

template <class L>
void add_home_point_sprites(CpuState& c) {
  recomp::function_entry(c, L::add_home_point_sprites);
  if (!add_home_sprite<L>(c, 0, 1)) return;
  if (get(c, L::link_play_flag) == 0 || static_cast<i16>(get(c, L::player_count)) < 3) return recomp::guest_return(c);
  if (!add_home_sprite<L>(c, 2, 2)) return;
  recomp::guest_return(c);
}

// Answers CF = 0 when (AX, BX - 16) equals one of the four table entries and CF = 1 otherwise. The
// point is also left in own_zone_centre_x and own_zone_centre_y, which select_battle_music writes
// too. BX is saved after the subtraction, so the caller gets it back 16 lower.
template <class L>
void match_home_zone_corner(CpuState& c) {
  recomp::function_entry(c, L::match_home_zone_corner);
  put(c, L::own_zone_centre_x, recomp::ax(c));
  recomp::set_bx(c, recomp::bx(c) - 16u);
  put(c, L::own_zone_centre_y, recomp::bx(c));
  push32(c, c.eax);
  push32(c, c.ebx);
  c.esi = L::home_zone_corner_refs;
  for (c.ecx = 0; c.ecx < CORNER_TABLE_ENTRIES; c.esi += 8, ++c.ecx) {
    c.eax = 0;
    c.ebx = 0;
    c.edi = rd32(c, c.esi);
    recomp::set_ax(c, rd16(c, c.edi));
    c.edi = rd32(c, c.esi + 4);
    recomp::set_bx(c, rd16(c, c.edi));
    if (recomp::ax(c) == get(c, L::own_zone_centre_x) && recomp::bx(c) == get(c, L::own_zone_centre_y)) {
      c.ebx = pop32(c);
      c.eax = pop32(c);
      c.cf = 0;
      return recomp::guest_return(c);
    }
  }
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_picture_in_view)
KOLV_FOR_BOTH_RELEASES(draw_home_frame)
KOLV_FOR_BOTH_RELEASES(draw_home_frames)
KOLV_FOR_BOTH_RELEASES(add_home_point_sprites)
KOLV_FOR_BOTH_RELEASES(match_home_zone_corner)

}  // namespace kolv
