// Objects drawn in parts: a hull by direction and frame, a turret by the
// part type of the object's queued record, and for some kinds a third part,
// a barrel, a wake or weapon parts. The parts go into the clip list as one
// group behind a single marker entry of the draw list, each carrying the
// clip mode and line that the clip branch may have left.
#include "session_win/queued_record.h"
#include "state_handlers/object_pass.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// Sprite numbers and tables of each release's data.
template <class L>
struct Parts;
// Turns one object into a marker entry in the draw list and a run of 16-byte records in the clip
// list. The body picks a branch by the object's kind, works out each part's point and sprite from
// tables, and passes them to Group, which appends the records and closes the run. The marker
// stores where the run begins, so it is written before the list end moves. The new end is stored
// once all parts are written. On entry EDI is 4 past the marker's start and the caller's ECX lies
// on the stack.
template <>
struct Parts<Dos> {
  static constexpr u16 hull = 488, turret = 513, third = 521;
  static constexpr u16 hull_25 = 5305, turret_25 = 5329, hull_30 = 5719, turret_30 = 5731;
  static constexpr u16 hull_24 = 1845, second_24 = 1869, hull_32 = 5655, second_32 = 5679;
  static constexpr u16 hull_34 = 5590, turret_34 = 5639, hull_36 = 5794, turret_36 = 5818, barrel_36 = 5826;
};
// The distance to the DOS numbers is not the same for all sprites: 1 for the common parts, 11 for
// kind 24 and 19 for the other kinds. One added constant could not replace this table.
template <>
struct Parts<Win> {
  static constexpr u16 hull = 489, turret = 514, third = 522;
  static constexpr u16 hull_25 = 5324, turret_25 = 5348, hull_30 = 5738, turret_30 = 5750;
  static constexpr u16 hull_24 = 1856, second_24 = 1880, hull_32 = 5674, second_32 = 5698;
  static constexpr u16 hull_34 = 5609, turret_34 = 5658, hull_36 = 5813, turret_36 = 5837, barrel_36 = 5845;
};

// Coordinates wrap at 16 bits, and negative ones are held as two's complement.
struct Point {
  u16 x, y;
};

// A byte pair (s8 dx, s8 dy) or a word pair (s16 dx, s16 dy) of a table.
Point byte_pair(CpuState& c, u32 table, u32 index) {
  // The sign is carried into 16 bits: a byte of 0xFE becomes 0xFFFE, so adding it moves the point
  // by -2.
  return {static_cast<u16>(static_cast<int8_t>(rd8(c, table + 2 * index))),
          static_cast<u16>(static_cast<int8_t>(rd8(c, table + 2 * index + 1)))};
}
Point word_pair(CpuState& c, u32 table, u32 index) {
  return {rd16(c, table + 4 * index), rd16(c, table + 4 * index + 2)};
}

// The turret rule of the byte-pair tables: the offsets +6 and -3 are added
// in 8 bits before they are sign-extended.
Point turret_at(CpuState& c, Point origin, u32 table, u32 index) {
  // The 8-bit sum can change sign: 125 + 6 = 131, which is then read as -125. A wider sum would
  // put the part elsewhere.
  const u8 dx = static_cast<u8>(rd8(c, table + 2 * index) + 6);
  const u8 dy = static_cast<u8>(rd8(c, table + 2 * index + 1) - 3);
  return {static_cast<u16>(origin.x + static_cast<int8_t>(dx)), static_cast<u16>(origin.y + static_cast<int8_t>(dy))};
}

Point plus(Point a, Point b) { return {static_cast<u16>(a.x + b.x), static_cast<u16>(a.y + b.y)}; }

// The group of clip records being written. A part that no longer fits the
// list is left out, and the last part written then ends the group.
template <class L>
struct Group {
  CpuState& c;
  u32 object;
  // Address of the next free record; sprite_clip_list_end still holds the start of the group while
  // parts are added.
  u32 next;
  u32 return_address;
  // Once set it stays set, so no later part can follow the record that was marked as the last.
  bool full = false;

  // A record may end exactly at the limit.
  bool room(u32 records) const { return next + 16 * records <= L::sprite_clip_list_limit; }
  void end_at_last_written() {
    // next - 9 is byte 7, the end mark, of the record before. When nothing has been written yet,
    // that record belongs to another group and is left alone.
    if (next > get(c, L::sprite_clip_list_end)) wr8(c, next - 9, rd8(c, next - 9) | 1);
  }
  // False when the clip-mode call came back elsewhere.
  bool part(Point at, u16 sprite, bool last) {
    if (full || !room(1)) {
      if (!full) end_at_last_written();
      full = true;
      // A full list is not a failure: true lets the caller go on and finish the object with the
      // parts it has.
      return true;
    }
    wr16(c, next, at.x);
    wr16(c, next + 2, at.y);
    wr16(c, next + 4, sprite);
    // A bit gets into the record only when bytes 98 and 148 of the object both have it.
    wr8(c, next + 6, rd8(c, object + 98) & rd8(c, object + 148));
    wr8(c, next + 7, last ? 1 : 0);
    // The called routine gets the record in EDI, and next moves on only after the call has come
    // back as expected.
    c.edi = next;
    GUEST_GO_ON_OR(recomp::call_guest(c, L::copy_clip_mode_to_record, return_address), false);
    next += 16;
    c.edi = next;
    return true;
  }
  // The weapon parts of the queued record, one or two more records.
  bool weapons(Point turret) {
    // Room for two records is asked for because the count is not known before the call; EDI then
    // tells where the records ended.
    if (full || !room(2)) {
      if (!full) end_at_last_written();
      full = true;
      return true;
    }
    // EAX is kept because AH carries an argument of the call.
    recomp::push32(c, c.eax);
    c.edi = next;
    recomp::set_si(c, turret.x);
    recomp::set_dx(c, turret.y);
    recomp::set_ah(c, 1);
    GUEST_GO_ON_OR(recomp::call_guest(c, L::queue_weapon_parts, return_address + 1), false);
    c.eax = recomp::pop32(c);
    next = c.edi;
    return true;
  }
};

template <class L>
bool damaged(CpuState& c, u32 record) {
  // True at a quarter or less, rounded down: with 103 in word 10 the bound is 25, so 25 counts as
  // damaged and 26 does not.
  return (rd16(c, record + 10) >> 2) >= rd16(c, record + 8);
}

// Each direction has three frames in a row: direction 2, frame 1 gives base + 7. The index is cut
// to 8 bits before the base is added.
u16 hull_sprite(u16 base, u32 d, u8 frame) { return static_cast<u16>(base + ((d * 3 + frame) & 0xFF)); }

}  // namespace

template <class L>
void queue_multipart_sprites(CpuState& c) {
  recomp::function_entry(c, L::queue_multipart_sprites);
  // The body pops this ECX on its way out, so whoever enters the body directly must have pushed it
  // first.
  push32(c, c.ecx);
  queue_multipart_sprites_body<L>(c);
}

template <class L>
void queue_multipart_sprites_body(CpuState& c) {
  constexpr recomp::Routine self = L::queue_multipart_sprites_body;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 kind = rd8(c, object + 48);
  const auto leave = [&] {
    c.ecx = pop32(c);
    recomp::guest_return(c);
  };
  if (kind == 38) return leave();

  // The marker entry: x moved 6 left, y 8 down, the origin y by the kind.
  const u32 marker = c.edi - 4;
  const bool common = kind != 24 && kind != 25 && kind != 30 && kind != 32 && kind != 34 && kind != 36;
  const u16 y_adjust = common ? 0 : kind == 24 ? 8 : 6;
  // The origin is taken before the marker moves down. With a marker y of 100, kind 24 gets an
  // origin y of 92, kind 25 gets 94 and a common kind 100, while the marker itself ends at 108.
  const Point origin{static_cast<u16>(rd16(c, marker) - 6), static_cast<u16>(rd16(c, marker + 2) - y_adjust)};
  wr16(c, marker, origin.x);
  put(c, L::part_origin_x, origin.x);
  put(c, L::part_origin_y, origin.y);
  wr16(c, marker + 2, static_cast<u16>(rd16(c, marker + 2) + 8));
  wr16(c, marker + 6, 0xFFFF);
  // The offset of the group's first record from the start of the clip list, not its address.
  wr16(c, marker + 4, get(c, L::sprite_clip_list_end) - L::sprite_clip_list);
  put(c, L::sprite_draw_list_end, get(c, L::sprite_draw_list_end) + 8);

  Group<L> g{c, object, get(c, L::sprite_clip_list_end), return_point(self, 1)};
  const u32 q = object_queued_record<L>(c, object);
  const u8 t = rd8(c, q + 21);
  const u8 dir = rd8(c, object + 57);
  const u8 frame = rd8(c, object + 50);
  const auto set_hull_point = [&](Point p) {
    put(c, L::hull_point_x, p.x);
    put(c, L::hull_point_y, p.y);
  };
  using P = Parts<L>;

  bool back = true;
  if (common || kind == 25 || kind == 30) {
    const u32 d = dir & 3;
    const u32 hull_table = common ? L::hull_offsets : kind == 25 ? L::hull_offsets_25 : L::hull_offsets_30;
    const u32 turret_table = common ? L::turret_offsets : kind == 25 ? L::turret_offsets_25 : L::turret_offsets_30;
    u16 hull = hull_sprite(common ? P::hull : kind == 25 ? P::hull_25 : P::hull_30, d, frame);
    // The damaged hulls of the common kinds follow the 4 * 3 = 12 whole ones, and those of kind 30
    // lie 28 further on. Kind 25 has no damaged hull here.
    if (!(kind == 25) && damaged<L>(c, q)) hull = static_cast<u16>(hull + (common ? 12 : 28));
    const Point hull_at = plus(origin, word_pair(c, hull_table, d));
    set_hull_point(hull_at);
    const Point turret = turret_at(c, origin, turret_table, t);
    // The chain stops at the first part that returns false. No part is marked as the last, because
    // the weapon records follow.
    back = g.part(hull_at, hull, false) &&
           g.part(turret,
                  static_cast<u16>((common       ? P::turret
                                    : kind == 25 ? P::turret_25
                                                 : P::turret_30) +
                                   t),
                  false) &&
           (!common ||
            g.part(plus(turret, byte_pair(c, L::third_part_offsets, t)), static_cast<u16>(P::third + t), false)) &&
           g.weapons(turret);
  } else if (kind == 24) {
    const Point hull_at = plus(origin, word_pair(c, L::hull_offsets_24, dir & 7));
    const u32 a = L::second_offsets_24_by_type + 8 * t, b = L::second_offsets_24_by_direction + 8 * dir;
    // Both table rows hold x at +0 and y at +4, and the constants add up to -3 and +2. Rows of
    // (10, 4) and (1, 2) put the part 8 right and 8 down from the origin.
    const Point second{static_cast<u16>(origin.x + rd16(c, a) + 6 + rd16(c, b) - 9),
                       static_cast<u16>(origin.y + rd16(c, a + 4) - 3 + rd16(c, b + 4) + 5)};
    back = g.part(hull_at, hull_sprite(P::hull_24, dir, frame), false) &&
           g.part(second, static_cast<u16>(P::second_24 + t), true);
  } else if (kind == 32) {
    set_hull_point(origin);
    back = g.part(origin, hull_sprite(P::hull_32, dir & 7, frame), false) &&
           g.part(plus(origin, byte_pair(c, L::second_offsets_32, dir)),
                  static_cast<u16>(P::second_32 + get(c, L::sprite_phase_counter)), true);
  } else if (kind == 34) {
    const u32 d = dir & 7;
    // Directions 0 and 4 have no wake; for the others it is written ahead of the hull.
    if (dir != 0 && dir != 4)
      back = g.part(origin, static_cast<u16>(rd16(c, L::wake_sprites_34 + 2 * dir) + frame), false);
    u32 phase;
    if ((rd8(c, q + 23) & 1) == 0) {
      // The phase changes at every second count: 0 and 1 give 0, 2 and 3 give 1.
      phase = (get(c, L::sprite_phase_counter) >> 1) & 1;
    } else {
      const u32 eax = c.eax, ebx = c.ebx;
      recomp::set_ax(c, rd16(c, object + 44));
      recomp::set_bx(c, rd16(c, object + 46));
      // The call came back elsewhere, so nothing more may be done here, not even the pop of ECX.
      if (back && !recomp::call_guest(c, L::tile_cell_address, return_point(self, 3))) return;
      const u8 terrain = rd8(c, c.esi + 0x4000) & 0x7F;
      c.eax = eax;
      c.ebx = ebx;
      // On these three terrains the phase runs at half speed: frames 0 to 3 give 0, 0, 1, 1 and
      // elsewhere 0, 1, 0, 1.
      phase = (terrain == 7 || terrain == 23 || terrain == 51) ? (frame >> 1) & 1 : frame & 1;
    }
    set_hull_point(origin);
    const Point turret =
        plus(turret_at(c, origin, L::second_offsets_34, dir), word_pair(c, L::turret_type_offsets_34, t));
    // Hull sprites come in pairs by direction: direction 3 in phase 1 is hull_34 + 7.
    back = back && g.part(origin, static_cast<u16>(P::hull_34 + d * 2 + phase), false) &&
           g.part(turret, static_cast<u16>(P::turret_34 + t * 2 + (rd8(c, object + 152) & 1)), true);
  } else {  // kind 36
    const u32 d = dir & 7;
    const u8 barrel_frame = rd8(c, object + 150);
    // A barrel frame from 128 up shows the first sprite; below that the low six bits count, so 70
    // shows sprite 6.
    const u16 barrel = static_cast<u16>(P::barrel_36 + (barrel_frame >= 128 ? 0 : barrel_frame & 63));
    // For directions 3 to 5 the barrel is written before hull and turret, and the turret ends the
    // group; for the others the barrel comes last and ends it.
    const bool barrel_first = d >= 3 && d <= 5;
    const Point turret = turret_at(c, origin, L::turret_offsets_36, t);
    set_hull_point(origin);
    if (barrel_first)
      back = g.part(plus(origin, plus(byte_pair(c, L::barrel_offsets_36, t), byte_pair(c, L::turret_offsets_36, t))),
                    barrel, false);
    back = back && g.part(origin, hull_sprite(P::hull_36, d, frame), false) &&
           g.part(turret, static_cast<u16>(P::turret_36 + t), barrel_first) &&
           (barrel_first || g.part(plus(turret, byte_pair(c, L::barrel_offsets_36, t)), barrel, true));
  }
  // Control has gone elsewhere, so the list end stays as it was and the stack is not touched.
  if (!back) return;

  // Bit 2 lasts for one drawing. It is cleared after the parts are written, because each of them
  // reads bytes 98 and 148.
  if (const u8 flags = rd8(c, object + 98); flags & 4) {
    wr8(c, object + 98, flags & ~4);
    wr8(c, object + 148, 7);
  }
  // From here on the records count as part of the list; the next object's group starts at this
  // address.
  put(c, L::sprite_clip_list_end, g.next);
  c.edi = g.next;
  leave();
}

template void queue_multipart_sprites<Dos>(CpuState&);
template void queue_multipart_sprites<Win>(CpuState&);
template void queue_multipart_sprites_body<Dos>(CpuState&);
template void queue_multipart_sprites_body<Win>(CpuState&);

}  // namespace kolv
