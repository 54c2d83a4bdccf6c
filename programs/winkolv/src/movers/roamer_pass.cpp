// The roamer pass: every roamer in use is drawn and, on its behaviour steps,
// falls, runs its ground phases, or flies: it turns, changes speed, glides,
// moves and now and then sets down on open ground.
#include <utility>

#include "data_files/common.h"
#include "effects/draw_list.h"
#include "effects/effect_kinds.h"
#include "map/map_area.h"
#include "map/record_pools.h"
#include "movers/mover_record.h"
#include "movers/roamers.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u8 full_detail = 3;
// Both the cap on the target speed in choose_speed and the divisor in move(), so the two uses
// change together. At 34 the added share equals the table step, and the roamer covers twice that
// step.
inline constexpr u16 full_speed = 34;
inline constexpr u16 glide_reload = 4;
inline constexpr u8 glide_frame = 3;
// try_landing writes this to counter and counter_reload. The same number is then the wait before
// the next try, the rounds of the landing phase and, through counter_reload, the rounds of the
// take-off, so a change here alters all three.
inline constexpr u8 landing_hold_off = 6;
inline constexpr u8 landing_code = 2;
inline constexpr u16 no_ground_image = 0xFFFF;
inline constexpr u32 roamer_sound = 122;
// Measured from the left and top clip edges: a draw point up to 128 pixels outside them still gets
// an entry.
inline constexpr i16 view_margin = -128;
inline constexpr u16 extended_lift = 96;
inline constexpr u8 plain_shade_bias = 64;
inline constexpr u8 extended_shade_bias = 96;
inline constexpr u8 extended_kind = 0x21;
inline constexpr u8 extended_spun = 0x10;
inline constexpr u32 ext_entry_shading = 14;
inline constexpr u32 ext_list_bytes = 300 * SpriteDrawPart::size;
inline constexpr u16 replacement_x = 256;
// As a signed word this is -64, so the replacement starts 64 pixels above the map.
inline constexpr u16 replacement_y = 0xFFC0;
inline constexpr u16 replacement_heading = 128;
// update_roamer counts a delay down once per call, and the record is neither drawn nor moved until
// it is zero.
inline constexpr u16 replacement_delay = 100;
inline constexpr u8 replacement_kind_settings = 0xFF;  // CH
inline constexpr u16 map_pixels = 2048;

// The call sites of a roamer's turn.
enum class Site : u32 {
  // The values number the return points inside update_roamer, so the order is fixed: a new
  // enumerator in the middle would shift all that follow. The first ground phase, for example, is
  // call 6.
  sound_chance = 1,
  sound,
  sound_level,
  burst,
  replacement,
  phase_08,
  phase_20,
  phase_10,
  contact,
  edge,
  turn_chance,
  turn,
  speed_up_chance,
  speed_up,
  slow_chance,
  slow_down,
  landing_cell,
  landing_chance,
};

template <class L>
constexpr u32 at(Site s) {
  // The helpers below are parts of one guest routine, so their calls too return to points of
  // update_roamer and not to points of their own.
  return recomp::return_point(L::update_roamer, static_cast<u32>(s));
}

template <class L>
[[nodiscard]] bool call(CpuState& c, recomp::Routine r, Site s) {
  // False means that control did not come back to this site. The callers then leave at once,
  // without a guest_return and without touching the record again.
  return recomp::call_guest(c, r, at<L>(s));
}

u8 flags_of(CpuState& c, u32 r, u32 field) { return rd8(c, r + field); }
void set_bits(CpuState& c, u32 r, u32 field, u8 bits) { wr8(c, r + field, rd8(c, r + field) | bits); }
void clear_bits(CpuState& c, u32 r, u32 field, u8 bits) { wr8(c, r + field, rd8(c, r + field) & ~bits); }

// The image and draw point of a roamer.
struct RoamerLook {
  u16 x, y, image;
};

// Gives map coordinates; the camera is taken off in draw_roamer. The cases are ranked: slowing or
// gliding wins over the ground phases, and those win over the plain flight loop.
RoamerLook roamer_look(CpuState& c, u32 r) {
  RoamerLook look{rd16(c, r + Roamer::x), rd16(c, r + Roamer::y), 0};
  const u8 heading = rd8(c, r + Roamer::heading);
  const u8 state = flags_of(c, r, Roamer::state_flags);
  const u16 frame = static_cast<u16>(static_cast<i8>(rd8(c, r + Roamer::frame)));
  if ((flags_of(c, r, Roamer::motion_flags) & roamer_motion::slowing) || (state & roamer_state::gliding)) {
    // One still image for each quadrant, with no frame added: heading 192 gives glide_image + 3.
    look.image = static_cast<u16>(rd16(c, r + Roamer::glide_image) + (heading >> 6));
  } else if (state & (roamer_state::landing | roamer_state::taking_off)) {
    look.y = static_cast<u16>(look.y + 4);
    if (heading == 64 || heading == 192) look.x = static_cast<u16>(look.x + 4);
    // No quadrant is added here because the ground phases keep it inside the frame number: at
    // heading 128 the landing frames run from 8 to 11.
    look.image = static_cast<u16>(rd16(c, r + Roamer::ground_image) + frame);
  } else if (state & roamer_state::standing) {
    look.image = static_cast<u16>(rd16(c, r + Roamer::phase20_image) + frame);
    look.x = static_cast<u16>(look.x + 4);
    look.y = static_cast<u16>(look.y + 4);
  } else {
    // loop_first already points at the quadrant's own images, as fly() recomputes it on each
    // flight step.
    look.image = static_cast<u16>(rd16(c, r + Roamer::loop_first) + frame);
  }
  return look;
}

// The draw step: one entry at EDI for a roamer in view, and on about one
// drawn frame in 128 the roamer's sound.
template <class L>
[[nodiscard]] bool draw_roamer(CpuState& c, u32 r) {
  const RoamerLook look = roamer_look(c, r);
  // The difference wraps at 16 bits and is read as signed, so a roamer left of the camera gets a
  // small negative position and not a huge one.
  const i16 sx = static_cast<i16>(look.x - get(c, L::camera_x));
  const i16 sy = static_cast<i16>(look.y - get(c, L::camera_y));
  if (sx > static_cast<i16>(get(c, L::view_width)) || sy > static_cast<i16>(get(c, L::view_height)) ||
      static_cast<i16>(sx - get(c, L::view_clip_left)) < view_margin ||
      static_cast<i16>(sy - get(c, L::clip_top)) < view_margin)
    return true;
  const u32 ext_end = get(c, L::sprite_part_area_end);
  // Room in the part area is demanded even for a plain entry. Once either list has run out the
  // flag is set, and later roamers add nothing while it stays set. True is still returned, since a
  // skipped drawing must not stop the behaviour step.
  if (get(c, L::draw_lists_full) != 0 || c.edi >= L::sprite_draw_list_limit ||
      static_cast<i32>(ext_end) >= static_cast<i32>(L::sprite_part_area + ext_list_bytes)) {
    put(c, L::draw_lists_full, 1);
    return true;
  }
  // The entry is filled in at the old EDI, and EDI moves on only when the entry is complete in one
  // of the two forms below.
  const u32 e = c.edi;
  wr16(c, e + SpriteDrawEntry::x, static_cast<u16>(sx));
  wr16(c, e + SpriteDrawEntry::y, static_cast<u16>(sy));
  wr16(c, e + SpriteDrawEntry::image, look.image);

  // The random and sound calls work in the guest registers, while EDI has to survive as the write
  // position of the draw list and ESI as the record.
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(call<L>(c, L::random_second_stream, Site::sound_chance), false);
  if ((recomp::ax(c) & 0x7F) == 0) {
    GUEST_GO_ON_OR(effect_kinds::request_sound<L>(c, roamer_sound, at<L>(Site::sound)), false);
    recomp::set_al(c, get(c, L::last_sound_channel));
    GUEST_GO_ON_OR(call<L>(c, L::set_channel_sound_level, Site::sound_level), false);
  }
  recomp::pop_all_registers(c);

  const u8 motion = flags_of(c, r, Roamer::motion_flags);
  const u8 shade = rd8(c, r + Roamer::shade);
  if (!(motion & (roamer_motion::spun_entry | roamer_motion::extended_entry))) {
    wr8(c, e + SpriteDrawEntry::attributes, motion & 3);
    // The subtraction wraps in a byte: a shade of 0 is stored as 192. The ground phases raise and
    // lower shade, which is how height shows in the picture entry.
    wr8(c, e + SpriteDrawEntry::attributes + 1, static_cast<u8>(shade - plain_shade_bias));
    c.edi += SpriteDrawEntry::size;
    return true;
  }
  const u16 lifted = static_cast<u16>(sy + extended_lift);
  // A composite entry holds no image of its own. Its image word becomes the byte offset of the
  // part written below, so the offset must be taken before sprite_part_area_end moves on; the real
  // image goes into the part.
  wr16(c, e + SpriteDrawEntry::image, static_cast<u16>(ext_end - L::sprite_part_area));
  wr16(c, e + SpriteDrawEntry::attributes, composite_entry);
  wr16(c, e + SpriteDrawEntry::y, lifted);
  c.edi += SpriteDrawEntry::size;
  wr16(c, ext_end + SpriteDrawPart::x, static_cast<u16>(sx));
  wr16(c, ext_end + SpriteDrawPart::y, lifted);
  wr16(c, ext_end + SpriteDrawPart::image, look.image);
  wr8(c, ext_end + ext_entry_shading, static_cast<u8>(shade - extended_shade_bias));
  wr8(c, ext_end + SpriteDrawPart::colour, 0);
  wr8(c, ext_end + SpriteDrawPart::flags, extended_kind);
  if (motion & roamer_motion::spun_entry) {
    wr8(c, ext_end + SpriteDrawPart::blend, rd8(c, r + Roamer::spin));
    // Replaces the flags written just above: 0x21 becomes 0x31, and blend carries the spin.
    wr8(c, ext_end + SpriteDrawPart::flags, extended_kind | extended_spun);
  }
  // A moving roamer overwrites the zero colour with minus half its speed, as a byte: speed 34
  // gives -17, stored as 239.
  if (const u16 speed = rd16(c, r + Roamer::speed); speed != 0)
    wr8(c, ext_end + SpriteDrawPart::colour, static_cast<u8>(-(speed >> 1)));
  put(c, L::sprite_part_area_end, ext_end + SpriteDrawPart::size);
  return true;
}

// The speed one unit lower, not below the target; true once it is there.
bool lower_speed(CpuState& c, u32 r) {
  const u16 target = rd16(c, r + Roamer::target_speed);
  // At speed 0 the subtraction wraps to 0xFFFF. The signed test catches that, and the unsigned one
  // catches a speed already at or under the target, so both are needed.
  u16 v = static_cast<u16>(rd16(c, r + Roamer::speed) - 1);
  if (static_cast<i16>(v - target) < 0 || v <= target) v = target;
  wr16(c, r + Roamer::speed, v);
  return v == target;
}

// A falling roamer bursts once its speed is spent, and a new one enters
// over the top edge of the map. False when a call came back elsewhere.
template <class L>
[[nodiscard]] bool burst(CpuState& c, u32 r) {
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, r + Roamer::x));
  recomp::set_bx(c, rd16(c, r + Roamer::y));
  GUEST_GO_ON_OR(call<L>(c, L::spawn_mover_burst, Site::burst), false);
  recomp::pop_all_registers(c);
  // The record is given up before create_roamer searches the table, so that a full table still has
  // a slot for the replacement.
  wr16(c, r + Roamer::x, free_record);
  recomp::push_all_registers(c);
  // create_roamer takes the heading from the low byte of this word and not from a register.
  put(c, L::working_point_x, replacement_heading);
  const u32 world = current_world_type<L>(c);
  recomp::set_ax(c, replacement_x);
  recomp::set_bx(c, replacement_y);
  // CL is 0 and CH is 0xFF: kind 0, with 0xFF stored as the creator byte.
  recomp::set_cx(c, replacement_kind_settings << 8);
  // DL becomes the tick reload: in world type 2 a behaviour step comes on every update, elsewhere
  // on every second one.
  recomp::set_dl(c, world == 2 ? 1 : 2);
  c.esi = world;
  GUEST_GO_ON_OR(call<L>(c, L::create_roamer, Site::replacement), false);
  recomp::pop_all_registers(c);
  // Has to follow the creation, because create_roamer clears the delay of the record it takes. ESI
  // is again the record of the roamer that burst.
  wr16(c, c.esi + Roamer::delay, replacement_delay);
  return true;
}

// The outcome of a part of the flight step.
enum class Flight { on, end, unwound };

// The move along the heading: the table step, plus the step times
// speed / 34.
template <class L>
void move(CpuState& c, u32 r) {
  // The table has 32 directions of two signed bytes, x then y: heading 64 gives k = 8 and reads
  // bytes 16 and 17.
  const u32 k = rd8(c, r + Roamer::heading) >> 3;
  const i16 sx = static_cast<i8>(rd8(c, L::roamer_step_table + 2 * k));
  const i16 sy = static_cast<i8>(rd8(c, L::roamer_step_table + 2 * k + 1));
  put(c, L::working_point_y, static_cast<u16>(sx));
  put(c, L::working_point_z, static_cast<u16>(sy));
  // Only the low byte of the speed enters the product, read as signed; choose_speed keeps its
  // targets at 34 or less. At speed 17 a table step of 4 gives 68 / 34 = 2, so the roamer moves 6.
  const i8 s = static_cast<i8>(rd8(c, r + Roamer::speed));
  const auto share = [&c, s](i16 step) {
    recomp::set_ax(c, static_cast<u16>(static_cast<u32>(s) * static_cast<u32>(step)));
    recomp::divide_i8(c, full_speed);
    return static_cast<u16>(step + static_cast<i8>(recomp::al(c)));
  };
  const u16 dx = share(sx);
  const u16 dy = share(sy);
  wr16(c, r + Roamer::x, rd16(c, r + Roamer::x) + dx);
  wr16(c, r + Roamer::y, rd16(c, r + Roamer::y) + dy);
}

// A turn to a main heading, chosen now and then unless the map's edge
// turned the roamer already.
template <class L>
Flight choose_turn(CpuState& c, u32 r) {
  if (!call<L>(c, L::turn_roamer_at_map_edge, Site::edge)) return Flight::unwound;
  // Carry set means that a turn at the edge has begun. The answer is still "on"; fly() sees the
  // turning flag afterwards and ends the step itself.
  if (c.cf) return Flight::on;
  recomp::set_bx(c, 0);
  recomp::set_cx(c, 512);
  if (!call<L>(c, L::random_between, Site::turn_chance)) return Flight::unwound;
  // Draws of 0 to 16 start a turn, out of a range that goes up to 512.
  if (recomp::ax(c) > 16) return Flight::on;
  if (!call<L>(c, L::random_next, Site::turn)) return Flight::unwound;
  // The two random bits give -64, -32, 0 or 32.
  const i16 delta = static_cast<i16>((recomp::ax(c) & 0x30) * 2 - 64);
  const u8 heading = rd8(c, r + Roamer::heading);
  // Rounds down to a main heading and wraps in a byte. From 64, the deltas -64 and -32 both lead
  // to 0, while 0 and 32 keep 64, and such a turn ends on the next flight step. From 0, -32 leads
  // to 192.
  wr8(c, r + Roamer::target_heading, static_cast<u8>((heading + delta) & 0xFFC0));
  // Drops what an earlier turn left over, such as 70 back to 64, so that the steps of 2 start from
  // a multiple of 16.
  wr8(c, r + Roamer::heading, heading & 0xF0);
  u8 state = (flags_of(c, r, Roamer::state_flags) | roamer_state::turning) & ~roamer_state::turn_lowers_heading;
  if (delta < 0) state |= roamer_state::turn_lowers_heading;
  wr8(c, r + Roamer::state_flags, state);
  return Flight::on;
}

// Speeding up, slowing down or gliding, chosen now and then.
template <class L>
Flight choose_speed(CpuState& c, u32 r) {
  const u16 speed = rd16(c, r + Roamer::speed);
  if (!call<L>(c, L::random_next, Site::speed_up_chance)) return Flight::unwound;
  // 17 of the 512 draws speed up, unless the roamer is already at full speed.
  if ((recomp::ax(c) & 0x1FF) <= 16 && speed != full_speed) {
    recomp::set_bx(c, 4);
    recomp::set_cx(c, 20);
    if (!call<L>(c, L::random_between, Site::speed_up)) return Flight::unwound;
    const u16 target = static_cast<u16>(speed + recomp::ax(c));
    // Speed 20 with a draw of 20 would be 40 and is held at 34. Slowing and gliding are cleared
    // next, since fly() and roamer_look treat the speed changes as exclusive.
    wr16(c, r + Roamer::target_speed, target > full_speed ? full_speed : target);
    clear_bits(c, r, Roamer::motion_flags, roamer_motion::slowing);
    clear_bits(c, r, Roamer::state_flags, roamer_state::gliding);
    set_bits(c, r, Roamer::motion_flags, roamer_motion::speeding_up);
    return Flight::end;
  }
  // Slowing and gliding start only at frame 0 of the loop. A glide holds a later frame, so while
  // it does, no second one is chosen over it.
  if (speed == 0 || rd8(c, r + Roamer::frame) != 0) return Flight::on;
  if (!call<L>(c, L::random_next, Site::slow_chance)) return Flight::unwound;
  const u16 chance = recomp::ax(c) & 0x1FF;
  if (chance > 32) return Flight::on;
  // One draw settles both questions: 0 to 16 slows, 17 to 32 glides, anything higher leaves the
  // speed alone.
  const bool slows = chance <= 16;
  recomp::set_bx(c, slows ? 12 : 2);
  recomp::set_cx(c, 20);
  if (!call<L>(c, L::random_between, Site::slow_down)) return Flight::unwound;
  const u16 target = static_cast<u16>(speed - recomp::ax(c));
  // Speed 5 less a draw of 12 is -7 as a signed word, and the target becomes 0.
  wr16(c, r + Roamer::target_speed, static_cast<i16>(target) < 0 ? 0 : target);
  if (slows) {
    clear_bits(c, r, Roamer::motion_flags, roamer_motion::speeding_up);
    clear_bits(c, r, Roamer::state_flags, roamer_state::gliding);
    set_bits(c, r, Roamer::motion_flags, roamer_motion::slowing);
    wr8(c, r + Roamer::frame, 0);
  } else {
    clear_bits(c, r, Roamer::motion_flags, roamer_motion::slowing | roamer_motion::speeding_up);
    set_bits(c, r, Roamer::state_flags, roamer_state::gliding);
    wr16(c, r + Roamer::glide_timer, glide_reload);
    wr8(c, r + Roamer::frame, glide_frame);
  }
  return Flight::end;
}

// A roamer at rest in the air, heading along a main heading, sets down on
// 2 x 2 tiles of open ground on half of its tries.
template <class L>
Flight try_landing(CpuState& c, u32 r) {
  if (rd8(c, r + Roamer::speed) != 0) return Flight::end;
  const u8 state = flags_of(c, r, Roamer::state_flags);
  if (state & (roamer_state::turning | roamer_state::taking_off | roamer_state::standing)) return Flight::end;
  // The counter runs down only on steps that get this far, at rest and not turning. It starts at 8
  // for a new roamer and at 20 after a take-off.
  if (const u8 counter = rd8(c, r + Roamer::counter); counter != 0) {
    wr8(c, r + Roamer::counter, counter - 1);
    return Flight::end;
  }
  const u8 heading = rd8(c, r + Roamer::heading);
  // The low six bits of the heading must be zero. A lowering turn can end at 70 instead of 64, and
  // then no landing is tried until choose_turn has masked the heading.
  if ((flags_of(c, r, Roamer::motion_flags) & (roamer_motion::slowing | roamer_motion::speeding_up)) ||
      (state & roamer_state::gliding) || rd16(c, r + Roamer::ground_image) == no_ground_image || (heading & 0x3F))
    return Flight::end;
  const u32 q = heading >> 6;
  const i16 ox = static_cast<i8>(rd8(c, L::roamer_landing_offsets + 2 * q));
  const i16 oy = static_cast<i8>(rd8(c, L::roamer_landing_offsets + 2 * q + 1));
  put(c, L::working_point_x, static_cast<u16>(ox));
  put(c, L::working_point_y, static_cast<u16>(oy));
  // Kept unsigned so that one comparison rejects both sides of the map: -64 becomes 65472, far
  // above 2048.
  const u16 px = static_cast<u16>(rd16(c, r + Roamer::x) + ox);
  const u16 py = static_cast<u16>(rd16(c, r + Roamer::y) + oy);
  // A point off the map (a roamer entering over an edge) is no ground.
  if (px >= map_pixels || py >= map_pixels) return Flight::end;
  // tile_cell_address hands the cell back in ESI, which holds the record, so the record is kept on
  // the guest stack meanwhile.
  recomp::push32(c, c.esi);
  recomp::set_ax(c, px);
  recomp::set_bx(c, py);
  if (!call<L>(c, L::tile_cell_address, Site::landing_cell)) return Flight::unwound;
  const u32 cell = c.esi + MAP_LAYER_SIZE;
  c.esi = recomp::pop32(c);
  // The cell, its neighbour and the two in the next row. One wrong tile ends the try without
  // setting the counter, so the next step may look again.
  for (u32 offset : {0u, 1u, MAP_COLUMNS, MAP_COLUMNS + 1})
    if (terrain_code(c, cell + offset) != landing_code) return Flight::end;
  // Set before the draw because both outcomes use it: a refused try waits six steps, an accepted
  // one lands in six rounds.
  wr8(c, r + Roamer::counter, landing_hold_off);
  wr8(c, r + Roamer::counter_reload, landing_hold_off);
  if (!call<L>(c, L::random_next, Site::landing_chance)) return Flight::unwound;
  if (recomp::ax(c) & 0x40) return Flight::end;
  // The first of the quadrant's four landing frames: heading 192 gives 12.
  wr8(c, r + Roamer::frame, (heading >> 4) & 0x0C);
  set_bits(c, r, Roamer::state_flags, roamer_state::landing);
  return Flight::end;
}

// The flight step of a behaviour step.
template <class L>
Flight fly(CpuState& c, u32 r) {
  recomp::set_ax(c, rd16(c, r + Roamer::x));
  recomp::set_bx(c, rd16(c, r + Roamer::y));
  if (!call<L>(c, L::start_state_43_near_roamer, Site::contact)) return Flight::unwound;
  u8 heading = rd8(c, r + Roamer::heading);
  // What is left of the heading inside its quadrant: 80 gives 16. The write is a word, so the byte
  // after spin is cleared as well.
  wr16(c, r + Roamer::spin, heading & 0x3F);
  const u8 per_quadrant = rd8(c, r + Roamer::frames_per_quadrant);
  // With four frames per quadrant, heading 128 starts its loop at base_image + 8.
  const u16 first = static_cast<u16>(rd16(c, r + Roamer::base_image) + (heading >> 6) * per_quadrant);
  wr16(c, r + Roamer::loop_first, first);
  wr16(c, r + Roamer::loop_end, static_cast<u16>(first + per_quadrant));

  const u8 state = flags_of(c, r, Roamer::state_flags);
  if (state & roamer_state::turning) {
    // Only the top five bits are compared. Going up, 62 steps to 64 and matches; going down, 72
    // steps to 70, which already matches 64, so the turn ends there.
    if ((heading & 0xF8) == rd8(c, r + Roamer::target_heading))
      clear_bits(c, r, Roamer::state_flags, roamer_state::turning);
    else
      wr8(c, r + Roamer::heading, static_cast<u8>(heading + ((state & roamer_state::turn_lowers_heading) ? -2 : 2)));
  }

  const u8 motion = flags_of(c, r, Roamer::motion_flags);
  // A slowing roamer holds its frame, one speeding up advances it every
  // step, any other every second step.
  bool advance = (motion & (roamer_motion::slowing | roamer_motion::speeding_up)) == roamer_motion::speeding_up;
  if (!(motion & (roamer_motion::slowing | roamer_motion::speeding_up))) {
    const u8 half = rd8(c, r + Roamer::half_step) ^ 1;
    wr8(c, r + Roamer::half_step, half);
    advance = half == 1;
  }
  if (advance && !(flags_of(c, r, Roamer::state_flags) & roamer_state::gliding))
    wr8(c, r + Roamer::frame, rd8(c, r + Roamer::frame) + 1);
  // The wrap tests for equality alone, so a frame already past the loop's end would run on. This
  // is why a frame from the ground phases must be reset before flight resumes.
  if (static_cast<u16>(rd16(c, r + Roamer::loop_first) + rd8(c, r + Roamer::frame)) == rd16(c, r + Roamer::loop_end))
    wr8(c, r + Roamer::frame, 0);

  const u16 target = rd16(c, r + Roamer::target_speed);
  if (motion & roamer_motion::speeding_up) {
    u16 v = static_cast<u16>(rd16(c, r + Roamer::speed) + 1);
    if (v >= target) v = target;
    wr16(c, r + Roamer::speed, v);
    if (v == target) clear_bits(c, r, Roamer::motion_flags, roamer_motion::speeding_up);
  } else if (motion & roamer_motion::slowing) {
    if (lower_speed(c, r)) clear_bits(c, r, Roamer::motion_flags, roamer_motion::slowing);
  } else if (flags_of(c, r, Roamer::state_flags) & roamer_state::gliding) {
    // One unit is lost on every fourth step: gliding from speed 20 to 15 takes 20 flight steps.
    const u16 left = static_cast<u16>(rd16(c, r + Roamer::glide_timer) - 1);
    wr16(c, r + Roamer::glide_timer, left);
    if (left == 0) {
      wr16(c, r + Roamer::glide_timer, glide_reload);
      if (lower_speed(c, r)) clear_bits(c, r, Roamer::state_flags, roamer_state::gliding);
    }
  }
  // Without the moving flag the step stops here, with no move, no new turn or speed and no
  // landing.
  if (!(flags_of(c, r, Roamer::motion_flags) & roamer_motion::moving)) return Flight::end;
  move<L>(c, r);

  const auto changing = [&c, r] {
    return (flags_of(c, r, Roamer::motion_flags) & (roamer_motion::slowing | roamer_motion::speeding_up)) != 0;
  };
  const auto turning = [&c, r] { return (flags_of(c, r, Roamer::state_flags) & roamer_state::turning) != 0; };
  // Gliding does not count as changing, so a gliding roamer can still turn or speed up.
  if (!changing() && !turning()) {
    if (const Flight f = choose_turn<L>(c, r); f != Flight::on) return f;
  }
  // Asked again because choose_turn may have started a turn and still answered "on".
  if (turning() || changing()) return Flight::end;
  if (const Flight f = choose_speed<L>(c, r); f != Flight::on) return f;
  return try_landing<L>(c, r);
}

}  // namespace

template <class L>
void run_roamer_pass(CpuState& c) {
  constexpr recomp::Routine self = L::run_roamer_pass;
  recomp::function_entry(c, self);
  // The same two conditions guard create_roamer. When they fail, the pass leaves the records as
  // they are, delays and ticks included.
  if (get(c, L::roamers_option) == 0 || get(c, L::detail_level) != full_detail) return recomp::guest_return(c);
  if (!pass_over_records(c, L::sprite_draw_list_end.address, L::roamer_table, ROAMER_COUNT, ROAMER_RECORD_SIZE,
                         L::update_roamer.address, recomp::return_point(self, 1)))
    return;
  recomp::guest_return(c);
}

template <class L>
void update_roamer(CpuState& c) {
  recomp::function_entry(c, L::update_roamer);
  const u32 r = c.esi;
  // A delayed roamer returns before the drawing, so it stays invisible as well as still.
  if (const u16 delay = rd16(c, r + Roamer::delay); delay != 0) {
    wr16(c, r + Roamer::delay, delay - 1);
    return recomp::guest_return(c);
  }
  // Must come before the drawing, which halves the speed as an unsigned word.
  if (static_cast<i16>(rd16(c, r + Roamer::speed)) < 0) wr16(c, r + Roamer::speed, 0);
  if (!draw_roamer<L>(c, r)) return;

  const u8 tick = static_cast<u8>(rd8(c, r + Roamer::tick) - 1);
  wr8(c, r + Roamer::tick, tick);
  // Drawing happens on every update, behaviour only when the tick runs out: a reload of 2 gives a
  // step on every second update.
  if (static_cast<i8>(tick) > 0) return recomp::guest_return(c);
  u8 reload = rd8(c, r + Roamer::tick_reload);
  // A standing roamer takes its steps at half the rate.
  if (flags_of(c, r, Roamer::state_flags) & roamer_state::standing) reload = static_cast<u8>(reload << 1);
  wr8(c, r + Roamer::tick, reload);

  if (flags_of(c, r, Roamer::state_flags) & roamer_state::falling) {
    // Sixteen steps make a full turn, as the byte wraps at 256.
    wr8(c, r + Roamer::spin, rd8(c, r + Roamer::spin) + 16);
    const u16 speed = static_cast<u16>(rd16(c, r + Roamer::speed) - 2);
    wr16(c, r + Roamer::speed, speed);
    // Zero still falls on: from speed 3 the steps give 1, then -1, and the second one bursts.
    if (static_cast<i16>(speed) >= 0) return recomp::guest_return(c);
    if (!burst<L>(c, r)) return;
    return recomp::guest_return(c);
  }
  if (flags_of(c, r, Roamer::state_flags) &
      (roamer_state::landing | roamer_state::taking_off | roamer_state::standing)) {
    // Each phase checks its own flag and leaves carry clear if it has nothing to do. The last
    // phase also clears carry when the take-off is complete, so the roamer flies within the same
    // step.
    for (const auto& [phase, site] : {std::pair{L::run_roamer_phase_08, Site::phase_08},
                                      std::pair{L::run_roamer_phase_20, Site::phase_20},
                                      std::pair{L::run_roamer_phase_10, Site::phase_10}}) {
      if (!call<L>(c, phase, site)) return;
      if (c.cf) return recomp::guest_return(c);
    }
  }
  // "on" and "end" both finish normally; only "unwound" must leave without the guest return.
  if (fly<L>(c, r) == Flight::unwound) return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_roamer_pass)
KOLV_FOR_BOTH_RELEASES(update_roamer)

}  // namespace kolv
