// Map marks. The kind of a mark shows in its record alone: bit 7 of the
// facing for a drifting mark, a negative y for a two-stage mark in its first
// stage, a plain mark otherwise.
#include "effects/map_marks.h"

#include "effects/draw_list.h"
#include "effects/effect_kinds.h"
#include "effects/free_records.h"
#include "effects/object_fields.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
using M = MapMarkRecord;

// Terrain codes on which no mark is left, in the order they are compared.
inline constexpr u8 markless_terrain_codes[] = {30, 20, 21, 60, 61};
// Distance from a cell to the one below it: the terrain test adds this to a cell address to reach
// the next row.
inline constexpr u32 tile_row = 128;
// Frames 0 to 6 are shown and reaching 7 frees the record. The 7 images per facing in
// update_map_marks depend on the same count.
inline constexpr u8 plain_last_frame = 6;
inline constexpr u8 drifting_last_frame = 5;
// The first stage shows frames 0 to 3. The second stage then goes on at frame 5 of the plain
// images, so a two-stage mark ends with plain frames 5 and 6.
inline constexpr u8 stage_one_frames = 4;
inline constexpr u8 stage_two_first_frame = 5;
inline constexpr u8 bare_point_first_frame = 4;
inline constexpr u16 plain_attributes = 0x00FF;
// Drifting marks move by the steps of the drifting particles from this entry.
inline constexpr u32 first_mark_velocity = 8;

// With n equal to map_mark_records this is the address just past the table, which update_map_marks
// leaves in EBP.
constexpr u32 mark(u32 table, u32 n) { return table + n * M::size; }

// One mark routine of the object family: the offset pair at `pair` (0 or 2)
// of the facing's entry in the table at ESI.
enum class MarkKind { plain, two_stage, drifting };

// Expects the object in EBP and the offset table in ESI. Refused terrain or a full table ends the
// routine with carry set and nothing written. The drifting kind restores the registers, while the
// other kinds leave EDI at the new record and change EBX, DL and AX.
template <class L>
void add_object_mark(CpuState& c, recomp::Routine self, u32 pair, MarkKind kind) {
  recomp::function_entry(c, self);
  if (kind == MarkKind::drifting) recomp::push_all_registers(c);
  // Every exit has to pass through here, so that the registers pushed for a drifting mark are
  // popped before the return.
  const auto done = [&] {
    if (kind == MarkKind::drifting) recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  GUEST_CALL(c, L::test_mark_terrain_under_object, return_point(self, 1));
  if (c.cf) return done();
  GUEST_CALL(c, L::find_free_map_mark, return_point(self, 2));
  if (c.cf) return done();
  const u32 r = c.edi;
  const u32 object = c.ebp;
  const u8 direction = rd8(c, object + ObjectRecord::direction);
  c.ebx = direction;
  recomp::set_dl(c, direction);
  // Each facing has four bytes, two offset pairs. Direction 3 with pair 2 reads the x offset at
  // ESI + 14 and the y offset at ESI + 15. ESI is still the caller's, because the terrain test
  // restores it.
  const u32 offsets = c.esi + 4u * direction + pair;
  // The offset byte is signed, so 0xFE moves the mark 2 to the left of the object's x.
  const u16 x = static_cast<u16>(rd16(c, object + ObjectRecord::x) + static_cast<i8>(rd8(c, offsets)));
  const u16 y = static_cast<u16>(rd16(c, object + ObjectRecord::y) + static_cast<i8>(rd8(c, offsets + 1)));
  // A y of 100 is stored as 0xFF9C. The set top bit is what update_map_marks tests for the first
  // stage, so this relies on y lying between 1 and 32767.
  const u16 stored_y = kind == MarkKind::two_stage ? static_cast<u16>(-y) : y;
  wr16(c, r + M::x, x);
  wr16(c, r + M::y, stored_y);
  wr8(c, r + M::frame, 0);
  wr8(c, r + M::facing, kind == MarkKind::drifting ? direction | drifting_mark : direction);
  recomp::set_ax(c, stored_y);
  done();
}

// Whether the walk may append one more entry; sets the full flag when not.
template <class L>
bool room_for_entry(CpuState& c) {
  // EDI is the write position in the draw list. Both the list and the sprite part area must be
  // below their limits, and once the full flag is set, later calls fail on it without looking at
  // the limits.
  if (get(c, L::draw_list_full_flag) == 0 &&
      static_cast<i32>(c.edi) < static_cast<i32>(L::sprite_draw_list_limit) &&
      static_cast<i32>(get(c, L::sprite_part_area_end)) < static_cast<i32>(L::sprite_part_area_limit))
    return true;
  put(c, L::draw_list_full_flag, 1);
  return false;
}

// Call this only after room_for_entry has agreed, as it checks no limit itself. Map positions
// become screen positions by subtracting the camera in 16 bits: x 90 with the camera at 100 gives
// 0xFFF6, or -10 when read as signed.
template <class L>
void append_entry(CpuState& c, u16 x, u16 y, u16 image) {
  wr16(c, c.edi + SpriteDrawEntry::x, x - get(c, L::camera_x));
  wr16(c, c.edi + SpriteDrawEntry::y, y - get(c, L::camera_y));
  wr16(c, c.edi + SpriteDrawEntry::image, image);
  wr16(c, c.edi + SpriteDrawEntry::attributes, plain_attributes);
  c.edi += SpriteDrawEntry::size;
}

}  // namespace

// Takes a cell address in ESI and answers in the carry: set when the cell refuses marks, clear
// otherwise. AL is left holding the masked terrain code.
template <class L>
void test_mark_terrain_cell(CpuState& c) {
  recomp::function_entry(c, L::test_mark_terrain_cell);
  const u8 code = rd8(c, c.esi + effect_kinds::terrain_layer_offset) & effect_kinds::terrain_code_mask;
  recomp::set_al(c, code);
  c.cf = 0;
  for (u8 refused : markless_terrain_codes)
    if (code == refused) c.cf = 1;
  recomp::guest_return(c);
}

// The carry of the last cell tested is the answer, and it has to survive the pops below. EAX, EBX
// and ESI are restored, which lets add_object_mark go on using its offset table.
template <class L>
void test_mark_terrain_under_object(CpuState& c) {
  constexpr recomp::Routine self = L::test_mark_terrain_under_object;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.esi);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
  const u32 cell = c.esi;
  u32 site = 2;
  // These offsets cover a block of two by two cells: 0, 1, 128 and 129. The site number moves on
  // with each cell, so the four calls use return points 2 to 5.
  for (u32 offset : {0u, 1u, tile_row, tile_row + 1}) {
    c.esi = cell + offset;
    GUEST_CALL(c, L::test_mark_terrain_cell, return_point(self, site++));
    // One refusing cell is enough. Going on would let the next cell's test clear the carry.
    if (c.cf) break;
  }
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void find_free_map_mark(CpuState& c) {
  recomp::function_entry(c, L::find_free_map_mark);
  const u32 n = first_free_record(c, L::map_marks, map_mark_records, M::size);
  // ECX ends as a count of the records not yet passed: a hit at record 3 leaves 17, a full table
  // leaves 0. In the full case EDI is not changed.
  c.ecx = map_mark_records - n;
  c.cf = n == map_mark_records ? 1 : 0;
  if (n < map_mark_records) c.edi = mark(L::map_marks, n);
  recomp::guest_return(c);
}

// Leaves a mark at the point in AX and BX without any terrain test. A full table means no mark,
// and the caller's registers are restored either way.
template <class L>
void add_map_mark(CpuState& c) {
  constexpr recomp::Routine self = L::add_map_mark;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = recomp::ax(c);
  const u16 y = recomp::bx(c);
  GUEST_CALL(c, L::find_free_map_mark, return_point(self, 1));
  if (!c.cf) {
    wr8(c, c.edi + M::facing, 0);
    wr16(c, c.edi + M::x, x);
    wr16(c, c.edi + M::y, y);
    // Starting late shortens the mark's life: with facing 0 it shows plain images 4, 5 and 6 and
    // is then freed.
    wr8(c, c.edi + M::frame, bare_point_first_frame);
    wr8(c, c.edi + M::facing, 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// The a routines take the first offset pair of a facing, the b routines the second, so a caller
// can choose between two places around the same object.
template <class L>
void add_plain_mark_a(CpuState& c) {
  add_object_mark<L>(c, L::add_plain_mark_a, 0, MarkKind::plain);
}
template <class L>
void add_plain_mark_b(CpuState& c) {
  add_object_mark<L>(c, L::add_plain_mark_b, 2, MarkKind::plain);
}
template <class L>
void add_two_stage_mark_a(CpuState& c) {
  add_object_mark<L>(c, L::add_two_stage_mark_a, 0, MarkKind::two_stage);
}
template <class L>
void add_two_stage_mark_b(CpuState& c) {
  add_object_mark<L>(c, L::add_two_stage_mark_b, 2, MarkKind::two_stage);
}
template <class L>
void add_drifting_mark_a(CpuState& c) {
  add_object_mark<L>(c, L::add_drifting_mark_a, 0, MarkKind::drifting);
}
template <class L>
void add_drifting_mark_b(CpuState& c) {
  add_object_mark<L>(c, L::add_drifting_mark_b, 2, MarkKind::drifting);
}

// Draws each used mark before ageing it, so the frame shown is the one stored by the previous
// pass. A mark that finds no room in the draw list still ages.
template <class L>
void update_map_marks(CpuState& c) {
  recomp::function_entry(c, L::update_map_marks);
  // EDI carries the end of the draw list through the whole walk. append_entry advances it, and it
  // is written back only after the last record.
  c.edi = get(c, L::sprite_draw_list_end);
  for (u32 n = 0; n < map_mark_records; ++n) {
    const u32 r = mark(L::map_marks, n);
    c.ebp = r;
    recomp::set_cx(c, map_mark_records - n);
    recomp::service_check(c);
    const u16 x = rd16(c, r + M::x);
    if (x == map_mark_free) continue;
    const u16 y = rd16(c, r + M::y);
    const u8 frame = rd8(c, r + M::frame);
    const u8 facing = rd8(c, r + M::facing);
    const bool ages = get(c, L::half_rate_toggle) == 0;
    const u8 next = static_cast<u8>(frame + 1u);
    // This test must come before the one on y, since a drifting mark is known by its facing alone,
    // whatever its y holds.
    if ((facing & drifting_mark) != 0) {
      if (room_for_entry<L>(c)) {
        append_entry<L>(c, x, y, static_cast<u16>(L::mark_drifting_image + (frame & 0x7Fu)));
        // Facing 0x83 selects entry 8 + 3 = 11, which is 44 bytes into the table: an x step
        // followed by a y step.
        const u32 step = L::drift_velocity_table + 4u * (first_mark_velocity + (facing & 0x7Fu));
        // The move happens on every pass that has room for the entry, not only on ageing passes.
        // With a full draw list the mark stays where it is.
        wr16(c, r + M::x, x + rd16(c, step));
        wr16(c, r + M::y, y + rd16(c, step + 2));
      }
      if (!ages) continue;
      wr8(c, r + M::frame, next);
      // This follows the move, so the free marker replaces the x just written.
      if (static_cast<i8>(next) > static_cast<i8>(drifting_last_frame)) wr16(c, r + M::x, map_mark_free);
    } else if ((y & 0x8000u) != 0) {
      // Negating y again gives the real position. Each facing has four images here, so facing 3 at
      // frame 2 draws image 14 of the set.
      if (room_for_entry<L>(c))
        append_entry<L>(c, x, static_cast<u16>(-y),
                        static_cast<u16>(L::mark_stage_one_image + static_cast<u8>(4u * facing + frame)));
      if (!ages) continue;
      wr8(c, r + M::frame, next);
      if (next == stage_one_frames) {
        // After frame 3 the mark skips to frame 5 and its y turns positive, so from the next pass
        // on the plain branch draws, ages and frees it.
        wr8(c, r + M::frame, stage_two_first_frame);
        wr16(c, r + M::y, static_cast<u16>(-y));
      }
    } else {
      // Each facing has seven images: facing 2 at frame 5 draws image 19 of the set.
      if (room_for_entry<L>(c))
        append_entry<L>(c, x, y, static_cast<u16>(L::mark_plain_image + static_cast<u8>(7u * facing + frame)));
      if (!ages) continue;
      wr8(c, r + M::frame, next);
      if (static_cast<i8>(next) > static_cast<i8>(plain_last_frame)) wr16(c, r + M::x, map_mark_free);
    }
  }
  c.ebp = mark(L::map_marks, map_mark_records);
  recomp::set_cx(c, 0);
  put(c, L::sprite_draw_list_end, c.edi);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(test_mark_terrain_under_object)
KOLV_FOR_BOTH_RELEASES(test_mark_terrain_cell)
KOLV_FOR_BOTH_RELEASES(find_free_map_mark)
KOLV_FOR_BOTH_RELEASES(add_map_mark)
KOLV_FOR_BOTH_RELEASES(add_plain_mark_a)
KOLV_FOR_BOTH_RELEASES(add_plain_mark_b)
KOLV_FOR_BOTH_RELEASES(add_two_stage_mark_a)
KOLV_FOR_BOTH_RELEASES(add_two_stage_mark_b)
KOLV_FOR_BOTH_RELEASES(add_drifting_mark_a)
KOLV_FOR_BOTH_RELEASES(add_drifting_mark_b)
KOLV_FOR_BOTH_RELEASES(update_map_marks)

}  // namespace kolv
