// Parts of an object's composite picture. The first part of an object finds
// its player zone; the clip found is remembered in the working point and put
// on the object's further parts.
#include "effects/sprite_parts.h"

#include "effects/draw_list.h"
#include "effects/object_fields.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
using Part = SpriteDrawPart;

// The offsets are added to a zone's corner; the left edge is the corner's x itself. The flags go
// to the part that finds the zone, the mode is remembered for later parts.
struct Zone {
  i32 dx_high, dy_low, dy_high;
  u8 flags, mode;
  i32 line;  // from the corner's y
};
inline constexpr Zone upper_zone = {160, 0, 256, part_flags::last | part_flags::top_line, zone_clip::upper, 145};
// With a corner y of 160 this zone spans y 104 to 264 and its line is 176.
inline constexpr Zone lower_zone = {160, -56, 104, part_flags::last | part_flags::bottom_line, zone_clip::lower, 16};
inline constexpr Zone square_zone = {160, 0, 160, part_flags::last | part_flags::top_line, zone_clip::upper, 145};
// The zone number indexes this array and the corner table alike, so their order must agree.
inline constexpr Zone player_zones[] = {upper_zone, lower_zone, lower_zone, square_zone};

// The attached record of an object; the Windows copy reads its default
// record for a pointer of 0 or -1.
template <class L>
u32 attached_record(CpuState& c, u32 object) {
  const u32 r = rd32(c, object + ObjectRecord::queued_record);
  // The compile-time test keeps default_queued_record out of the DOS instance, which uses the
  // pointer as it stands.
  if constexpr (!L::is_dos)
    if (r == 0 || r == 0xFFFFFFFFu) return L::default_queued_record;
  return r;
}

template <class L>
void write_part_at_anchor(CpuState& c, i32 dx, i32 dy, u16 image) {
  wr16(c, c.edi + Part::x, static_cast<u16>(get(c, L::part_origin_x) + dx));
  wr16(c, c.edi + Part::y, static_cast<u16>(get(c, L::part_origin_y) + dy));
  wr16(c, c.edi + Part::image, image);
}

// Colour and flags of the part at EDI, then the remembered clip.
template <class L>
[[nodiscard]] bool finish_part(CpuState& c, u32 object, u8 flags, u32 return_address) {
  // The flags must be written before the call, because apply_player_zone_clip ORs the clip into
  // them. EDI moves to the next part only if the call lets the run go on.
  wr8(c, c.edi + Part::colour, rd8(c, object + ObjectRecord::flags98) & 7u);
  wr8(c, c.edi + Part::flags, flags);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::apply_player_zone_clip, return_address), false);
  c.edi += Part::size;
  return true;
}

}  // namespace

// Takes a view position in AX and BX and a part in EDI. The first zone that holds the point wins
// and carry is set; if none does, carry is clear and both the part and the remembered clip stay as
// they were.
template <class L>
void clip_part_to_player_zones(CpuState& c) {
  constexpr recomp::Routine self = L::clip_part_to_player_zones;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, c.edi);
  const u32 part = c.edi;
  // The camera words are read as the signed dwords they start.
  const i32 px = static_cast<i16>(recomp::ax(c)) + static_cast<i32>(rd32(c, L::camera_x.address));
  const i32 py = static_cast<i16>(recomp::bx(c)) + static_cast<i32>(rd32(c, L::camera_y.address));
  bool found = false;
  for (u32 zone = 0; zone < 4 && !found; ++zone) {
    // Zones 0 and 1 are tested for any player count. Zone 2 needs a nonzero game mode and more
    // than two players; since this breaks off the loop, zone 3 is skipped along with it.
    if (zone == 2 && (get(c, L::game_mode) == 0 || get(c, L::player_count) <= 2)) break;
    if (zone == 3 && get(c, L::player_count) <= 3) break;
    const Zone& z = player_zones[zone];
    const i32 cx = rd16(c, L::player_zone_corners + 4 * zone);
    const i32 cy = rd16(c, L::player_zone_corners + 4 * zone + 2);
    // The rectangle test takes x bounds in EAX and ECX, y bounds in EBX and EDX and the point in
    // ESI and EDI, and answers in carry. EDI is overwritten here, so the part's address is used
    // from the local copy.
    c.eax = static_cast<u32>(cx);
    c.ecx = static_cast<u32>(cx + z.dx_high);
    c.ebx = static_cast<u32>(cy + z.dy_low);
    c.edx = static_cast<u32>(cy + z.dy_high);
    c.esi = static_cast<u32>(px);
    c.edi = static_cast<u32>(py);
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1 + zone));
    if (!c.cf) continue;
    found = true;
    const u16 line = static_cast<u16>(cy + z.line);
    wr8(c, part + Part::flags, z.flags);
    wr16(c, part + (z.mode == zone_clip::upper ? Part::top_line : Part::bottom_line), line);
    wr8(c, L::zone_clip_mode.address, z.mode);
    put(c, L::zone_clip_line, line);
  }
  c.edi = recomp::pop32(c);
  recomp::pop_all_registers(c);
  // Carry is set after the registers are restored, as the last step before returning, so that
  // nothing in between can disturb the answer.
  c.cf = found ? 1 : 0;
  recomp::guest_return(c);
}

template <class L>
void apply_player_zone_clip(CpuState& c) {
  recomp::function_entry(c, L::apply_player_zone_clip);
  const u8 mode = rd8(c, L::zone_clip_mode.address);
  // The mode value is ORed in as flag bits, so the zone_clip constants must match the part flags.
  // With mode none the flags stay unchanged, though the line word is still written to top_line.
  wr8(c, c.edi + Part::flags, rd8(c, c.edi + Part::flags) | mode);
  wr16(c, c.edi + ((mode & zone_clip::lower) != 0 ? Part::bottom_line : Part::top_line), get(c, L::zone_clip_line));
  recomp::guest_return(c);
}

template <class L>
void add_attached_item_parts(CpuState& c) {
  constexpr recomp::Routine self = L::add_attached_item_parts;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u32 r = attached_record<L>(c, object);
  c.ebx = r;
  // Without an item no part is added, so the last flag goes on the part just before EDI; one must
  // already have been written there.
  if (rd8(c, r + AttachedItem::image) == 0xFF) {
    const u32 before = c.edi - Part::size;
    wr8(c, before + Part::flags, rd8(c, before + Part::flags) | part_flags::last);
    return recomp::guest_return(c);
  }
  if (rd8(c, r + AttachedItem::stage) == 0xFF) {
    GUEST_CALL(c, L::place_attached_item_part, return_point(self, 1));
  } else {
    // Each index owns two 4-byte routine addresses: index 3 has them at offsets 24 and 28. The
    // first places one part, the second the other.
    c.esi = rd8(c, r + AttachedItem::index) * 8u;
    const u32 routines = L::attached_part_routines + c.esi;
    // The second routine needs the attached record in EBX again, so it is kept across the first
    // call.
    recomp::push32(c, c.ebx);
    GUEST_CALL_INDIRECT(c, rd32(c, routines), return_point(self, 2));
    c.ebx = recomp::pop32(c);
    // The first of two parts gets no last flag; the shared call below gives it to the second, or
    // to the only part.
    if (!finish_part<L>(c, object, 0, return_point(self, 3))) return;
    GUEST_CALL_INDIRECT(c, rd32(c, routines + 4), return_point(self, 4));
  }
  if (!finish_part<L>(c, object, part_flags::last, return_point(self, 5))) return;
  recomp::guest_return(c);
}

template <class L>
void place_attached_item_part(CpuState& c) {
  recomp::function_entry(c, L::place_attached_item_part);
  const u8 low = rd8(c, c.ebx + AttachedItem::image) & 15u;
  const u8 index = rd8(c, c.ebx + AttachedItem::index);
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  // The entries are pairs of signed bytes, x then y. The image offset is a byte made of the low
  // four image bits and three per index: low 2 and index 4 give 14.
  const u32 table = kind == 30 ? L::item_offsets_kind_30 : kind == 6 ? L::item_offsets_kind_6 : L::item_offsets_other;
  const u32 entry = table + 2u * index;
  write_part_at_anchor<L>(c, static_cast<i8>(rd8(c, entry)), static_cast<i8>(rd8(c, entry + 1)),
                          static_cast<u16>(L::attached_item_image + static_cast<u8>(low + 3 * index)));
  c.eax = entry;
  c.ecx = index;
  recomp::guest_return(c);
}

template <class L>
void place_attached_item_part_by_stage(CpuState& c) {
  recomp::function_entry(c, L::place_attached_item_part_by_stage);
  const u8 stage = rd8(c, c.ebx + AttachedItem::stage);
  const u8 index = rd8(c, c.ebx + AttachedItem::index);
  const u8 kind = rd8(c, c.ebp + ObjectRecord::kind);
  u32 table = 0;
  u16 image = 0;
  // Stages below 3 choose the image by stage alone; from 3 on the index counts too: stage 5 with
  // index 2 gives 5 + 4 - 3 = 6.
  if (static_cast<i8>(stage) < 3) {
    image = static_cast<u16>(L::attached_stage_low_image + stage);
    table = kind == 30 ? L::stage_offsets_low_kind_30 : kind == 25 ? L::stage_offsets_low_kind_25 : 0;
  } else {
    image = static_cast<u16>(L::attached_stage_high_image + static_cast<u8>(stage + 2 * index - 3));
    table = kind == 30   ? L::stage_offsets_high_kind_30
            : kind == 25 ? L::stage_offsets_high_kind_25
                         : L::stage_offsets_high_other;
  }
  // Only the low stages can come here without a table, for kinds other than 30 and 25; they use
  // the fixed offset 6, -6. Table entries are two signed words, hence 4 bytes per index.
  if (table == 0) {
    write_part_at_anchor<L>(c, 6, -6, image);
  } else {
    const u32 entry = table + 4u * index;
    write_part_at_anchor<L>(c, static_cast<i16>(rd16(c, entry)), static_cast<i16>(rd16(c, entry + 2)), image);
  }
  c.eax = image;
  c.ecx = index;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clip_part_to_player_zones)
KOLV_FOR_BOTH_RELEASES(apply_player_zone_clip)
KOLV_FOR_BOTH_RELEASES(add_attached_item_parts)
KOLV_FOR_BOTH_RELEASES(place_attached_item_part)
KOLV_FOR_BOTH_RELEASES(place_attached_item_part_by_stage)

}  // namespace kolv
