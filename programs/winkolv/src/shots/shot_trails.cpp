// The trail sprites of shots: laid behind a shot in flight, one or two a
// frame, then counted down, drawn and aged by the frame's pass until their
// last animation frame frees them.
#include "shots/shot_trails.h"

#include "cpu/instructions.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Keeps a fixed table of trail records in guest memory, where an x of 0xFFFF alone marks a record
// as free. Laying a trail takes the first free record and fills it at the shot's new point, with a
// second one halfway back after a long step. The update pass waits out each record's delay, draws
// the record if it is in view and ages it either way, until it writes 0xFFFF back into x. The
// routines pass points, record addresses and success through registers and the carry flag.
inline constexpr u16 free_trail = 0xFFFF;
// working_point x asks for shaded records with this value.
inline constexpr u16 shaded_trail_request = 42;
// A shot that moved further than this on either axis lays a second record.
inline constexpr i16 one_record_reach = 8;
inline constexpr u8 last_frame = 6;
inline constexpr u8 passes_per_frame = 2;
inline constexpr u32 driver_draw_sprite = 7;  // the drawing table's slot

// Lays one record at the point in AX, BX; false when the table is full.
template <class L>
[[nodiscard]] bool lay_trail_record(CpuState& c, u32 shot, bool& laid) {
  // The return value only says whether the caller may go on, while `laid` says whether a record
  // was filled. A full table gives true with `laid` false, so the caller still restores its
  // registers and returns normally.
  laid = false;
  GUEST_CALL_OR(c, L::find_free_shot_trail, recomp::return_point(L::spawn_shot_trail, 1), false);
  if (c.cf) return true;
  u16 x = static_cast<u16>(c.eax + 4), y = static_cast<u16>(c.ebx + 4);
  // A heading below 128 adds (1, 3) to the common (4, 4): the point (100, 200) gives (105, 207)
  // there and (104, 204) otherwise.
  if (rd8(c, shot + Shot::heading) < 128) {
    x = static_cast<u16>(x + 1);
    y = static_cast<u16>(y + 3);
  }
  const u32 r = c.esi;
  wr16(c, r + ShotTrail::x, x);
  wr16(c, r + ShotTrail::y, y);
  wr8(c, r + ShotTrail::frame, 0);
  wr8(c, r + ShotTrail::countdown, 1);
  wr8(c, r + ShotTrail::delay, 1);
  wr8(c, r + ShotTrail::flags, 0);
  wr8(c, r + ShotTrail::shade, get(c, L::working_point_y) & 0xFF);
  // The shade byte stored above counts only when this flag is set; the pass draws other records
  // with shade 0.
  if (get(c, L::working_point_x) == shaded_trail_request) wr8(c, r + ShotTrail::flags, 1);
  laid = true;
  return true;
}

}  // namespace

template <class L>
void spawn_shot_trail(CpuState& c) {
  recomp::function_entry(c, L::spawn_shot_trail);
  recomp::push_all_registers(c);
  const u32 shot = c.ebp;
  const u16 step_x = get(c, L::shot_step_x), step_y = get(c, L::shot_step_y);
  recomp::set_ax(c, step_x);
  recomp::set_bx(c, step_y);
  bool laid = false;
  if (!lay_trail_record<L>(c, shot, laid)) return;
  if (laid) {
    const i16 dx = static_cast<i16>(rd16(c, shot + Shot::x) - step_x);
    const i16 dy = static_cast<i16>(rd16(c, shot + Shot::y) - step_y);
    const auto within = [](i16 d) { return d >= -one_record_reach && d <= one_record_reach; };
    if (!within(dx) || !within(dy)) {
      // The second record goes halfway to the position in the shot's record: with the step at x
      // 100 and the record at x 80, dx is -20 and the trail is laid at 90.
      recomp::set_ax(c, step_x + (dx >> 1));
      recomp::set_bx(c, step_y + (dy >> 1));
      if (!lay_trail_record<L>(c, shot, laid)) return;
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Answers with carry clear and the record's address in ESI, or carry set when all are taken. It
// leaves AX and BX alone, which the laying of a record relies on.
template <class L>
void find_free_shot_trail(CpuState& c) {
  recomp::function_entry(c, L::find_free_shot_trail);
  c.esi = L::shot_trail_table;
  c.cf = true;
  for (c.ecx = SHOT_TRAIL_COUNT; c.ecx != 0; --c.ecx, c.esi += SHOT_TRAIL_RECORD_SIZE) {
    if (rd16(c, c.esi + ShotTrail::x) == free_trail) {
      c.cf = false;
      break;
    }
  }
  recomp::guest_return(c);
}

// One 32-bit write covers x and y; the other fields keep old values, since they are filled when a
// record is laid.
template <class L>
void clear_shot_trail_table(CpuState& c) {
  recomp::function_entry(c, L::clear_shot_trail_table);
  c.eax = 0xFFFFFFFFu;
  c.edi = L::shot_trail_table;
  for (c.ecx = SHOT_TRAIL_COUNT; c.ecx != 0; --c.ecx, c.edi += SHOT_TRAIL_RECORD_SIZE)
    wr32(c, c.edi + ShotTrail::x, c.eax);
  recomp::guest_return(c);
}

template <class L>
void update_shot_trails(CpuState& c) {
  constexpr recomp::Routine self = L::update_shot_trails;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) {
    const u32 r = shot_trail_record<L>(i);
    c.esi = r;
    recomp::service_check(c);
    if (rd16(c, r + ShotTrail::x) == free_trail) continue;
    const u8 delay = rd8(c, r + ShotTrail::delay);
    if (delay != 0) {
      wr8(c, r + ShotTrail::delay, delay - 1);
      continue;
    }
    const i16 sx = static_cast<i16>(rd16(c, r + ShotTrail::x) - get(c, L::camera_x));
    const i16 sy = static_cast<i16>(rd16(c, r + ShotTrail::y) - get(c, L::camera_y));
    // A sprite up to 7 units past the left or top edge is still drawn; one at -8 is not.
    if (sx > -8 && sy > -8 && sx < static_cast<i16>(get(c, L::view_width)) &&
        sy < static_cast<i16>(get(c, L::view_height))) {
      const u8 frame = rd8(c, r + ShotTrail::frame);
      const bool shaded = (rd8(c, r + ShotTrail::flags) & 1) != 0;
      put(c, L::sprite_draw_shade, shaded ? 255u - rd8(c, r + ShotTrail::shade) : 0u);
      recomp::push_all_registers(c);
      put(c, L::sprite_draw_size, 1);
      recomp::set_ax(c, static_cast<u16>(sx));
      recomp::set_bx(c, static_cast<u16>(sy));
      recomp::set_cx(c, L::shot_trail_image + static_cast<i8>(frame));
      GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * driver_draw_sprite), recomp::return_point(self, 1));
      recomp::pop_all_registers(c);
    }
    const u8 countdown = rd8(c, r + ShotTrail::countdown) - 1;
    wr8(c, r + ShotTrail::countdown, countdown);
    if ((countdown & 0x80) != 0) {
      // A reload of 2 is counted 2, 1, 0 and trips below zero, so a frame lasts three passes;
      // frame 0 starts from 1 and lasts two. With the delay pass that makes 1 + 2 + 3 + 3 + 3 = 12
      // passes until frame 8 frees the record.
      wr8(c, r + ShotTrail::countdown, passes_per_frame);
      const u8 frame = rd8(c, r + ShotTrail::frame) + 2;
      wr8(c, r + ShotTrail::frame, frame);
      if (static_cast<i8>(frame) > static_cast<i8>(last_frame)) wr16(c, r + ShotTrail::x, free_trail);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spawn_shot_trail)
KOLV_FOR_BOTH_RELEASES(find_free_shot_trail)
KOLV_FOR_BOTH_RELEASES(clear_shot_trail_table)
KOLV_FOR_BOTH_RELEASES(update_shot_trails)

}  // namespace kolv
