// The pool of queued records (split between the two sides of a linked
// game), the launch and target points of an attacking object and the test of
// a point against its weapon's reach.
#include "shots/shot_aiming.h"

#include "core_services/object_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// The pool holds 240 records of 44 bytes, 10560 bytes in all. A record is free while its first
// word is 0xFFFF, so no separate list or count of free records is kept here.
inline constexpr u32 QUEUED_RECORD_COUNT = 240;
inline constexpr u32 QUEUED_RECORD_SIZE = 44;
inline constexpr u16 free_queued_record = 0xFFFF;

// Fields of a queued record that the aiming reads.
namespace Aim {
inline constexpr u32 range = 5;
inline constexpr u32 target_x = 14;
inline constexpr u32 target_y = 16;
inline constexpr u32 direction = 21;
}  // namespace Aim

// Kept in steps of 8 pixels, so a byte value of 5 stands for a reach of 40 pixels.
inline constexpr u32 weapon_range = 113;  // ObjectRecord, units of 8 pixels
inline constexpr u16 centre_x = 12, centre_y = 8;
inline constexpr u8 own_range_kind = 32;

// The kinds with a launch offset of their own, in the order they are tested,
// and their table's place among the four.
struct LaunchOffsets {
  u8 kind;
  u32 table;
};
// A table is 32 bytes, eight directions of two words each, and the second number picks the table,
// which need not follow the order of testing. Kind 25 with direction 3 reads at 3 * 32 + 4 * 3 =
// 108 bytes from the start.
inline constexpr LaunchOffsets launch_offsets[] = {{6, 0}, {30, 2}, {25, 3}, {38, 1}};
inline constexpr u32 launch_table_stride = 32;

// Widens a signed byte to 32 bits so that a plain unsigned add also subtracts: 0xFB becomes
// 0xFFFFFFFB, and adding that to 100 gives 95.
u32 sext8(u8 v) { return static_cast<u32>(static_cast<i32>(static_cast<i8>(v))); }

}  // namespace

// Scans for the first record whose first word is 0xFFFF and returns with carry clear and EDI on
// it. With no free record, carry is set, ECX is 0 and EDI stands just past the searched part. The
// record is not reserved: until its first word is changed, the next search finds it again.
template <class L>
void find_free_queued_record(CpuState& c) {
  recomp::function_entry(c, L::find_free_queued_record);
  c.edi = L::queued_record_table;
  u32 count = QUEUED_RECORD_COUNT;
  // In a linked game with level mode 0 each side searches only its own 120 records. A nonzero
  // local side starts 120 * 44 = 5280 bytes into the pool, so the two sides never pick the same
  // record.
  if (get(c, L::link_game_flag) != 0 && get(c, L::level_mode_byte) == 0) {
    count = QUEUED_RECORD_COUNT / 2;
    if (get(c, L::local_player_side) != 0) c.edi += count * QUEUED_RECORD_SIZE;
  }
  recomp::set_ax(c, free_queued_record);
  c.cf = true;
  for (c.ecx = count; c.ecx != 0; --c.ecx, c.edi += QUEUED_RECORD_SIZE) {
    if (rd16(c, c.edi) == free_queued_record) {
      c.cf = false;
      break;
    }
  }
  recomp::guest_return(c);
}

// Fills the whole pool, both halves, with 0xFFFF words: 240 * 44 / 2 = 5280 of them. This sets the
// first word of every record to the free mark that find_free_queued_record looks for, and leaves
// 0xFF in all the other bytes too.
template <class L>
void clear_queued_records(CpuState& c) {
  recomp::function_entry(c, L::clear_queued_records);
  recomp::set_ax(c, free_queued_record);
  c.edi = L::queued_record_table;
  for (c.ecx = QUEUED_RECORD_COUNT * QUEUED_RECORD_SIZE / 2; c.ecx != 0; --c.ecx, c.edi += 2)
    wr16(c, c.edi, free_queued_record);
  recomp::guest_return(c);
}

// Takes the object in EBP and its queued record in EDI. Kinds 38 and 34 get their launch point in
// AX and BX from offset tables here and the record's target in CX and DX; other kinds go through
// two guest routines, whose results are then corrected by small signed offsets.
template <class L>
void choose_object_offset_target(CpuState& c) {
  constexpr recomp::Routine self = L::choose_object_offset_target;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u8 kind = rd8(c, o + ObjectRecord::kind);
  const u16 x = rd16(c, o + ObjectRecord::x), y = rd16(c, o + ObjectRecord::y);
  const u8 d = rd8(c, o + ObjectRecord::direction);
  if (kind == 38 || kind == 34) {
    c.ebx = d;
    u32 dx = sext8(rd8(c, L::kind38_direction_offsets + 2 * d));
    u32 dy = sext8(rd8(c, L::kind38_direction_offsets + 2 * d + 1));
    // Kind 34 replaces the offsets just read: its own signed byte pair for the object's direction
    // is added to a word pair for the record's aim direction, so the two directions count
    // separately.
    if (kind == 34) {
      const u8 s = rd8(c, c.edi + Aim::direction);
      c.ecx = s;
      dx = sext8(rd8(c, L::kind34_direction_offsets + 2 * d)) + rd16(c, L::kind34_aim_offsets + 4 * s);
      dy = sext8(rd8(c, L::kind34_direction_offsets + 2 * d + 1)) + rd16(c, L::kind34_aim_offsets + 4 * s + 2);
      c.esi = s;
    }
    recomp::set_ax(c, x + dx);
    c.ebx = static_cast<u16>(y + dy);
    recomp::set_cx(c, rd16(c, c.edi + Aim::target_x));
    recomp::set_dx(c, rd16(c, c.edi + Aim::target_y));
    return recomp::guest_return(c);
  }
  const u8 s = rd8(c, c.edi + Aim::direction);
  // The 6 and the 3 are applied within the byte, before the sign is extended. A table byte of
  // 0xFE, or -2, gives p = 4, and a second byte of 2 gives q = -1.
  const u32 p = sext8(static_cast<u8>(rd8(c, L::aim_byte_offsets + 2 * s) + 6));
  const u32 q = sext8(static_cast<u8>(rd8(c, L::aim_byte_offsets + 2 * s + 1) - 3));
  // The object's direction byte holds the aim direction only during the first call. It is put back
  // before the second call, which must find the object's own direction.
  wr8(c, o + ObjectRecord::direction, s);
  GUEST_CALL(c, L::offset_target_point_by_table, recomp::return_point(self, 1));
  // SI carries the first call's CX over the second call; it goes back into CX near the end.
  recomp::set_si(c, c.ecx);
  wr8(c, o + ObjectRecord::direction, d);
  GUEST_CALL(c, L::test_object_direction_set, recomp::return_point(self, 2));
  recomp::set_bx(c, c.ebx + q);
  recomp::set_ax(c, c.eax + p);
  // The low half is overwritten at once by SI, so only the upper half of p stays in ECX: 0xFFFF
  // for a negative p, 0 otherwise.
  c.ecx = p;
  recomp::set_cx(c, c.esi);
  recomp::set_bx(c, c.ebx - 6);
  recomp::guest_return(c);
}

// Adds the launch offset of the object's kind and the record's aim direction to the point in AX
// and BX. A kind outside the list leaves the point as it was, but ESI and the upper half of EBX
// change for all kinds.
template <class L>
void select_type_offset_table(CpuState& c) {
  recomp::function_entry(c, L::select_type_offset_table);
  const u8 s = rd8(c, c.edi + Aim::direction);
  // ESI takes the upper half of EBX, so this has to come before that half is cleared on the next
  // line.
  c.esi = (c.ebx & 0xFFFF0000u) | s;
  c.ebx &= 0xFFFF;
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  for (const LaunchOffsets& k : launch_offsets) {
    if (kind != k.kind) continue;
    const u32 entry = L::kind_launch_offsets + k.table * launch_table_stride + 4 * s;
    recomp::set_ax(c, c.eax + rd16(c, entry));
    c.ebx = static_cast<u16>(c.ebx + rd16(c, entry + 2));
    break;
  }
  recomp::guest_return(c);
}

// Compares squared distances, which avoids a root, and sets carry when the working point is out of
// reach. The edge counts as inside: range 5 gives a reach of 40, and a point 24 across and 32 down
// has 576 + 1024 = 1600 = 40 * 40, so carry stays clear.
template <class L>
void test_weapon_range(CpuState& c) {
  recomp::function_entry(c, L::test_weapon_range);
  const u32 o = c.ebp;
  const u16 px = get(c, L::working_point_x), py = get(c, L::working_point_y);
  if constexpr (!L::is_dos) {
    put(c, L::last_range_point_x, px);
    put(c, L::last_range_point_y, py);
  }
  const i32 dx = static_cast<i16>(rd16(c, o + ObjectRecord::x) + centre_x - px);
  const i32 dy = static_cast<i16>(rd16(c, o + ObjectRecord::y) + centre_y - py);
  const u32 s = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
  u8 r = rd8(c, o + weapon_range);
  const u8 mode = rd8(c, o + ObjectRecord::mode);
  // In modes 1 and 2 the range comes from the queued record instead of the object. Kind 32 uses it
  // as it stands, with 0 raised to 1, while other kinds get one more step of 8 pixels.
  if (mode == 1 || mode == 2) {
    u32 queued = rd32(c, o + ObjectRecord::queued_record);
    if constexpr (!L::is_dos) {
      if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::default_queued_record;
    }
    r = rd8(c, queued + Aim::range);
    if (rd8(c, o + ObjectRecord::kind) == own_range_kind) {
      if (r == 0) r = 1;
    } else {
      r = static_cast<u8>(r + 1);
    }
  }
  const u32 reach = 8u * r;
  c.cf = s > reach * reach;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_queued_record)
KOLV_FOR_BOTH_RELEASES(clear_queued_records)
KOLV_FOR_BOTH_RELEASES(choose_object_offset_target)
KOLV_FOR_BOTH_RELEASES(select_type_offset_table)
KOLV_FOR_BOTH_RELEASES(test_weapon_range)

}  // namespace kolv
