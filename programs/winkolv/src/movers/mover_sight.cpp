// The steps of a mover's turn that draw it, lay out and pace its images, run
// its event routine at an age, stop it at a touching object, let it sense
// objects near it, and test or choose the mover spots.
#include "core_services/object_record.h"
#include "effects/draw_list.h"
#include "movers/mover_record.h"
#include "movers/mover_steps.h"
#include "object_state/object_state.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// Written into the mover's own draw byte when a stopped mover is drawn, so the value stays in the
// record after that turn.
inline constexpr u8 stopped_shading = 16;
// Relative to the left and top clip edges: a mover at -128 is still listed, one at -129 is not.
inline constexpr i16 view_margin = -128;
inline constexpr u8 extended_kind = 0x21;
// The byte of an extended entry that takes the shading.
inline constexpr u32 part_shading = 14;
// Joins `extended_kind` in the flags byte of a part: 0x21 | 0x10 gives 0x31 for a translucent
// mover, and plain 0x21 otherwise.
inline constexpr u8 extended_translucent = 0x10;
// `count_down_step_timer` takes one off each call, so a stopped mover gets 126 waiting answers and
// its next step on the 127th call.
inline constexpr u8 stopped_step_timer = 127;
inline constexpr u8 object_state_stops_movers = 18;
inline constexpr u8 object_mode_stops_movers = 1;
inline constexpr u8 no_more_objects = 0xFF;
// The gathered list holds at most 288 objects and its end mark.

i16 s16(u32 v) { return static_cast<i16>(v); }

// The coarse cell (128 x 128 pixels, 16 a row) of a map point.
u8 coarse_cell(u16 x, u16 y) { return static_cast<u8>((x >> 7) + (y >> 7) * 16); }

// Fills the near-object list for the nine cells around cell EDX. False when
// the call came back elsewhere.
template <class L>
[[nodiscard]] bool gather_near(CpuState& c, u8 cell, u32 return_address) {
  // The cell is widened to all of EDX. On false the callers return at once and leave their pushed
  // registers alone, because control is no longer at this call.
  c.edx = cell;
  GUEST_CALL_OR(c, L::gather_nearby_objects_from_offsets, return_address, false);
  return true;
}

// The scan of the spots shared by the two point tests: a spot in use whose
// distances from (AX, BX) are both at most `reach`.
template <class L>
bool spot_within(CpuState& c, u16 reach) {
  // The point is also stored in the working variables, while the scan itself uses the two locals.
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
  for (u32 k = 0; k < MOVER_SPOT_COUNT; ++k) {
    const u32 s = mover_spot<L>(k);
    // A free spot is known by its x alone, so it has to be passed over before its coordinates are
    // compared.
    if (rd16(c, s + MoverSpot::x) == free_record) continue;
    // The limit applies to each axis separately, which makes the area a square and not a circle.
    // The first spot that fits ends the scan.
    if (coordinate_distance(x, rd16(c, s + MoverSpot::x)) <= reach &&
        coordinate_distance(y, rd16(c, s + MoverSpot::y)) <= reach)
      return true;
  }
  return false;
}

// The square of a distance in 32 bits, from 16-bit signed differences.
u32 squared_distance(u16 ax, u16 ay, u16 bx, u16 by) {
  // Each difference wraps to 16 bits and is then read as signed: 10 - 65530 becomes 16. The
  // largest square is 2^30, so the product fits an i32, and the sum of two, at most 2^31, needs
  // the u32.
  const i32 dx = static_cast<i16>(static_cast<u16>(ax - bx)), dy = static_cast<i16>(static_cast<u16>(ay - by));
  return static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
}

}  // namespace

// Takes the mover in ESI and the next free draw entry in EDI. EDI moves on only when an entry is
// written; the view position in AX and BX and the image in CX are set even for a mover outside the
// view. A plain mover fills one entry, while a translucent or extended one fills an entry that
// refers to a separate part. The state tests have an order: `kind_image_a` wins over `stopped`,
// which wins over `standing`.
template <class L>
void add_mover_to_draw_list(CpuState& c) {
  recomp::function_entry(c, L::add_mover_to_draw_list);
  const u32 m = c.esi;
  const u8 state = rd8(c, m + Mover::state_flags);
  // The frame is signed, so a stored 0xFF means -1 and picks the image just before the base one.
  const i8 frame = static_cast<i8>(rd8(c, m + Mover::frame));
  u16 image;
  if (state & mover_state::kind_image_a) {
    image = static_cast<u16>(rd16(c, m + Mover::kind_image_a) + frame);
  } else if (state & mover_state::stopped) {
    wr8(c, m + Mover::draw_byte, stopped_shading);
    // A stopped mover has one fixed image; neither its frame nor its direction is added.
    image = rd16(c, m + Mover::kind_image_b);
  } else if (state & mover_state::standing) {
    // The top two bits of the direction select a block of four images and the frame selects within
    // it. Direction 0x80 gives 8, so frame 2 shows image `kind_image_c` + 10.
    image = static_cast<u16>(rd16(c, m + Mover::kind_image_c) + ((rd8(c, m + Mover::direction) >> 4) & 0x0C) + frame);
  } else {
    image = static_cast<u16>(rd16(c, m + Mover::image) + frame);
  }
  recomp::set_cx(c, image);
  const u16 vx = static_cast<u16>(rd16(c, m + Mover::x) - get(c, L::camera_x));
  const u16 vy = static_cast<u16>(rd16(c, m + Mover::y) - get(c, L::camera_y));
  recomp::set_ax(c, vx);
  recomp::set_bx(c, vy);
  // The comparisons are signed because a view position left of or above the camera is negative. A
  // position equal to the view width or height still passes.
  if (s16(vx) > s16(get(c, L::view_width)) || s16(vy) > s16(get(c, L::view_height)) ||
      s16(vx - get(c, L::view_clip_left)) < view_margin || s16(vy - get(c, L::clip_top)) < view_margin)
    return recomp::guest_return(c);
  // Once set, the flag turns away every later mover here before the limits are looked at; this
  // routine never clears it.
  if (get(c, L::draw_list_full_flag) != 0) return recomp::guest_return(c);
  const u32 part = get(c, L::sprite_part_area_end);
  // Both areas are checked before the kind of entry is known, so a full part area also keeps out a
  // plain mover that would need no part.
  if (c.edi >= L::sprite_draw_list_limit || part >= L::sprite_part_area_limit) {
    put(c, L::draw_list_full_flag, 1);
    return recomp::guest_return(c);
  }
  const u32 entry = c.edi;
  wr16(c, entry + SpriteDrawEntry::x, vx);
  wr16(c, entry + SpriteDrawEntry::y, vy);
  wr16(c, entry + SpriteDrawEntry::image, image);
  const u8 flags = rd8(c, m + Mover::flags);
  // EDI is advanced before the branch because both forms use exactly one draw entry.
  c.edi += SpriteDrawEntry::size;
  if (!(flags & (mover_flags::translucent | mover_flags::extended))) {
    // The attribute word is written as two bytes: the draw mode bits of the mover's flags in the
    // low one, its draw byte in the high one.
    wr8(c, entry + SpriteDrawEntry::attributes, flags & mover_flags::draw_mode);
    wr8(c, entry + SpriteDrawEntry::attributes + 1, rd8(c, m + Mover::draw_byte));
    return recomp::guest_return(c);
  }
  // For a composite entry the image word holds the byte offset of the part within the part area,
  // and the attributes mark it as such. This overwrites the image number stored above, which goes
  // into the part instead.
  wr16(c, entry + SpriteDrawEntry::image, part - L::sprite_part_area);
  wr16(c, entry + SpriteDrawEntry::attributes, composite_entry);
  wr16(c, part + SpriteDrawPart::x, vx);
  wr16(c, part + SpriteDrawPart::y, vy);
  wr16(c, part + SpriteDrawPart::image, image);
  wr8(c, part + part_shading, rd8(c, m + Mover::draw_byte));
  u8 part_flags = extended_kind;
  // The blend byte is filled in only for a translucent mover; for one that is merely extended the
  // part keeps whatever that byte held.
  if (flags & mover_flags::translucent) {
    wr8(c, part + SpriteDrawPart::blend, rd8(c, m + Mover::byte_51));
    part_flags |= extended_translucent;
  }
  wr8(c, part + SpriteDrawPart::flags, part_flags);
  wr8(c, part + SpriteDrawPart::colour, 0);
  // Claims the part: the next composite mover reads this end address to find its own place.
  put(c, L::sprite_part_area_end, part + SpriteDrawPart::size);
  c.ebp = part;
  recomp::guest_return(c);
}

// Must run again when direction, base image or frame count changes, since the image range is
// stored in the record and not worked out at drawing time. Leaves the range's end in AX and the
// frame count in BX.
template <class L>
void set_mover_direction_images(CpuState& c) {
  recomp::function_entry(c, L::set_mover_direction_images);
  const u32 m = c.esi;
  // The same byte is used as the blend value when a translucent mover is drawn, so choosing new
  // images also resets that to 0.
  wr8(c, m + Mover::byte_51, 0);
  const u8 frames = rd8(c, m + Mover::frames);
  const u16 image = mover_direction_image(rd16(c, m + Mover::base_image), rd8(c, m + Mover::direction), frames);
  wr16(c, m + Mover::image, image);
  // The end is one past the last image: a first image of 700 with 4 frames covers 700 to 703 and
  // stores 704.
  wr16(c, m + Mover::image_end, static_cast<u16>(image + frames));
  recomp::set_ax(c, image + frames);
  recomp::set_bx(c, frames);
  recomp::guest_return(c);
}

// Answers in carry: set while the mover must still wait, clear when its next step is due. The
// timer is reloaded in the same call that reports the step, and only then is AL set.
template <class L>
void count_down_step_timer(CpuState& c) {
  recomp::function_entry(c, L::count_down_step_timer);
  const u32 m = c.esi;
  // The byte wraps, so a timer found at 0 becomes 255 and counts as waiting.
  const u8 timer = static_cast<u8>(rd8(c, m + Mover::step_timer) - 1);
  wr8(c, m + Mover::step_timer, timer);
  if (timer != 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  u8 reload = rd8(c, m + Mover::step_delay);
  if (rd8(c, m + Mover::state_flags) & mover_state::standing) {
    const u8 frame = rd8(c, m + Mover::frame);
    // A standing mover leaves frame 0 for 1 and frame 2 for 3, and then holds the new frame eight
    // times as long: a delay of 5 reloads 40. At frames 1 and 3 this routine keeps the frame and
    // reloads the plain delay. The product is cut to a byte, so 31 is the largest delay that does
    // not wrap.
    if (frame == 0 || frame == 2) {
      reload = static_cast<u8>(reload << 3);
      wr8(c, m + Mover::frame, (frame + 1) & 3);
    }
  } else if (rd8(c, m + Mover::flags) & mover_flags::half_delay) {
    reload >>= 1;
  }
  wr8(c, m + Mover::step_timer, reload);
  recomp::set_al(c, reload);
  c.cf = 0;
  recomp::guest_return(c);
}

// Ages the mover by one per call while its event is armed; an unarmed mover does not age here. The
// event runs on the call where the age becomes equal to `event_age`: with 10 stored, an age of 9
// turns to 10 and fires, and 11 no longer does.
template <class L>
void run_mover_event_at_age(CpuState& c) {
  recomp::function_entry(c, L::run_mover_event_at_age);
  const u32 m = c.esi;
  if (!(rd8(c, m + Mover::flags) & mover_flags::event_armed)) return recomp::guest_return(c);
  const u8 age = static_cast<u8>(rd8(c, m + Mover::age) + 1);
  wr8(c, m + Mover::age, age);
  const u8 event_age = rd8(c, m + Mover::event_age);
  // With `event_at_end` the age never triggers the routine, though it has already been counted up
  // and stored.
  if (event_age == event_at_end || age != event_age) return recomp::guest_return(c);
  // The routine receives the position in AX and BX, the direction widened to CX, and in DL the low
  // byte of the `kind_image_b` word.
  recomp::set_ax(c, rd16(c, m + Mover::x));
  recomp::set_bx(c, rd16(c, m + Mover::y));
  recomp::set_cx(c, rd8(c, m + Mover::direction));
  recomp::set_dl(c, rd8(c, m + Mover::kind_image_b));
  // The target is an address kept in the mover's record, so each mover can carry a different
  // routine.
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, m + Mover::event_routine),
                      recomp::return_point(L::run_mover_event_at_age, 1));
  recomp::guest_return(c);
}

// Marks the mover in ESI as stopped when a qualifying object lies in a box around it. The caller's
// registers are restored, so the outcome shows only in the record, where drawing and the step
// timer pick it up.
template <class L>
void stop_mover_at_object(CpuState& c) {
  constexpr recomp::Routine self = L::stop_mover_at_object;
  recomp::function_entry(c, self);
  const u32 m = c.esi;
  if (rd8(c, m + Mover::mode) > 2) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  const u16 x = rd16(c, m + Mover::x), y = rd16(c, m + Mover::y);
  // The cell is worked out from the current position: (300, 200) gives 2 + 1 * 16 = 18.
  if (!gather_near<L>(c, coarse_cell(x, y), recomp::return_point(self, 1))) return;
  // These four values are the box the loop tests. It is uneven, reaching 8 pixels back and 16
  // forward: a mover at (200, 100) covers x 192 to 216 and y 92 to 116.
  put(c, L::working_point_x, static_cast<u16>(x - 8));
  put(c, L::working_point_y, static_cast<u16>(y - 8));
  put(c, L::working_point_z, static_cast<u16>(x + 16));
  put(c, L::working_point_w, static_cast<u16>(y + 16));
  const u16 box[4] = {static_cast<u16>(x - 23), static_cast<u16>(y - 23), static_cast<u16>(x + 31),
                      static_cast<u16>(y + 27)};
  for (u32 k = 0; k < 4; ++k) wr16(c, L::outer_box + 2 * k, box[k]);
  put(c, L::saved_record_pointer, m);
  // The end mark normally finishes the scan; the byte count bounds it if no mark is met.
  for (u32 k = 0; k < CANDIDATE_LIST_BYTES; ++k) {
    const u8 index = rd8(c, L::near_object_list + k);
    if (index == no_more_objects) break;
    const u32 object = L::object_table + index * OBJECT_RECORD_SIZE;
    // One of the two conditions is enough: an object is passed over only if neither its mode nor
    // its state stops movers.
    if (rd8(c, object + ObjectRecord::mode) != object_mode_stops_movers &&
        rd8(c, object + ObjectRecord::state) != object_state_stops_movers)
      continue;
    const i16 ox = s16(rd16(c, object + ObjectRecord::x)), oy = s16(rd16(c, object + ObjectRecord::y));
    // Signed comparison with all four edges included, so an object exactly on the box border
    // counts as touching.
    if (ox < s16(x - 8) || ox > s16(x + 16) || oy < s16(y - 8) || oy > s16(y + 16)) continue;
    // The bit is added to the state byte so that other states survive. The frame returns to 0 and
    // the long timer delays the next step. One object is enough, hence the break.
    wr8(c, m + Mover::state_flags, rd8(c, m + Mover::state_flags) | mover_state::stopped);
    wr8(c, m + Mover::frame, 0);
    wr8(c, m + Mover::step_timer, stopped_step_timer);
    break;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Returns carry set when the near-object list for the mover's cell is not empty. The registers
// come back unchanged.
template <class L>
void sense_objects_near_mover(CpuState& c) {
  constexpr recomp::Routine self = L::sense_objects_near_mover;
  recomp::function_entry(c, self);
  const u32 m = c.esi;
  // The counter postpones the sensing: a value of 3 gives three calls with carry clear, and the
  // fourth call looks for objects. It then stays at 0 until something sets it again.
  if (const u16 wait = rd16(c, m + Mover::step_counter); wait != 0) {
    wr16(c, m + Mover::step_counter, wait - 1);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::push_all_registers(c);
  const u8 mode = rd8(c, m + Mover::mode);
  bool near = false;
  // Movers in modes 5 and 6, and those already heading for a target, skip the search and report
  // nothing near.
  if (mode != 5 && mode != 6 && !(rd8(c, m + Mover::flags) & mover_flags::heads_for_target)) {
    if (!gather_near<L>(c, rd8(c, m + Mover::cell), recomp::return_point(self, 1))) return;
    // The first byte decides: an end mark there means an empty list. No distance is measured, so
    // any object listed for the nine cells counts.
    near = rd8(c, L::near_object_list) != no_more_objects;
  }
  recomp::pop_all_registers(c);
  // The answer waits in a local until the registers are restored, then goes to carry.
  c.cf = near;
  recomp::guest_return(c);
}

// Takes the point in AX and BX. A reach of 0 demands an exact match, and carry reports it.
template <class L>
void is_point_on_mover_spot(CpuState& c) {
  recomp::function_entry(c, L::is_point_on_mover_spot);
  c.cf = spot_within<L>(c, 0);
  recomp::guest_return(c);
}

void is_point_near_mover_spot(CpuState& c) {
  recomp::function_entry(c, Dos::is_point_near_mover_spot);
  // Up to 2 pixels off on each axis is accepted: a spot at (100, 100) is found from (102, 98) but
  // not from (103, 100).
  c.cf = spot_within<Dos>(c, 2);
  recomp::guest_return(c);
}

// Picks the spot farthest from the point in AX and BX, leaving out the target in CX and DX. On
// success the spot replaces AX and BX with carry clear; with no candidate carry is set and both
// keep the starting point.
void choose_next_mover_spot(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::choose_next_mover_spot);
  const u16 x = recomp::ax(c), y = recomp::bx(c), tx = recomp::cx(c), ty = recomp::dx(c);
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
  put(c, L::working_point_z, tx);
  put(c, L::working_point_w, ty);
  const u32 to_target = squared_distance(x, y, tx, ty);
  // Starting below zero lets a spot at distance 0 qualify as the first candidate.
  i32 best = -1;
  wr16(c, L::best_spot_point, free_record);
  wr16(c, L::best_spot_point + 2, free_record);
  for (u32 k = 0; k < MOVER_SPOT_COUNT; ++k) {
    const u32 s = mover_spot<L>(k);
    const u16 sx = rd16(c, s + MoverSpot::x), sy = rd16(c, s + MoverSpot::y);
    if (sx == free_record || (sx == tx && sy == ty)) continue;
    const u32 d = squared_distance(x, y, sx, sy);
    // A spot exactly as far away as the target is refused too, and a tie keeps the earlier spot.
    // From (0, 0) with target (30, 40), which gives 2500, a spot at (50, 0) is skipped, (40, 0) is
    // taken with 1600, and (0, 60) then replaces it with 3600.
    if (d == to_target || static_cast<i32>(d) <= best) continue;
    best = static_cast<i32>(d);
    wr16(c, L::best_spot_point, sx);
    wr16(c, L::best_spot_point + 2, sy);
  }
  // The stored x doubles as the found mark: it still holds `free_record` if no spot was accepted.
  c.cf = rd16(c, L::best_spot_point) == free_record;
  if (!c.cf) {
    recomp::set_ax(c, rd16(c, L::best_spot_point));
    recomp::set_bx(c, rd16(c, L::best_spot_point + 2));
  }
  recomp::guest_return(c);
}

// The bodies of these templates are in this source file, while registration.cpp takes their
// addresses for both layouts, so each template needs its line here. The two routines written for
// `Dos` alone are ordinary functions and need none.
KOLV_FOR_BOTH_RELEASES(add_mover_to_draw_list)
KOLV_FOR_BOTH_RELEASES(set_mover_direction_images)
KOLV_FOR_BOTH_RELEASES(count_down_step_timer)
KOLV_FOR_BOTH_RELEASES(run_mover_event_at_age)
KOLV_FOR_BOTH_RELEASES(stop_mover_at_object)
KOLV_FOR_BOTH_RELEASES(sense_objects_near_mover)
KOLV_FOR_BOTH_RELEASES(is_point_on_mover_spot)

}  // namespace kolv
