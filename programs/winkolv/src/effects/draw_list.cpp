// The sprite draw list. Producers append 8-byte entries during a frame; the
// draw sorts them by their y on the view (a quicksort whose backward scans
// are stopped by the slot before the first entry) and draws them top first,
// composite entries part by part with their own clip lines.
#include "effects/draw_list.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;

// Moves one whole entry, as the game does through one 8-byte buffer.
void copy_entry(CpuState& c, u32 to, u32 from) {
  // Both halves are read before either is written, so copying an entry onto itself is harmless.
  const u32 low = rd32(c, from);
  const u32 high = rd32(c, from + 4);
  wr32(c, to, low);
  wr32(c, to + 4, high);
}

// The key is signed: a sprite at 65526, which is -10, sorts before one at 5.
i16 key_at(CpuState& c, u32 y_field) { return static_cast<i16>(rd16(c, y_field)); }

// Call sites of draw_sprite_draw_list, for the return addresses.
enum DrawSite : u32 {
  sort_call = 1,
  entry_colour,
  entry_plain_draw,
  entry_coloured_draw,
  part_shaded_draw,
  part_colour,
  part_blended_draw,
  part_draw,
};

template <class L>
u32 slot(CpuState& c, u32 offset) {
  return rd32(c, L::render_driver_table + offset);
}

template <class L>
[[nodiscard]] bool call_colour_routine(CpuState& c, u32 index, DrawSite site) {
  // An override of 1 sends each coloured draw to routine 8, whatever index the entry or part asked
  // for. The chosen index is also left in EBX for the routine, and its address sits at 4 times the
  // index in the table.
  if (get(c, L::colour_routine_override) == 1) index = 8;
  c.ebx = index;
  return recomp::call_guest_indirect(c, rd32(c, L::player_routine_table + 4 * index),
                                     recomp::return_point(L::draw_sprite_draw_list, site));
}

// One part of a composite entry; returns whether the routine goes on.
template <class L>
[[nodiscard]] bool draw_part(CpuState& c, u32 p) {
  const u8 colour = rd8(c, p + SpriteDrawPart::colour);
  const u8 flags = rd8(c, p + SpriteDrawPart::flags);
  // Shade and blend are set anew for each part, so nothing carries over from the part before.
  // Blend is 255 less the stored byte: 55 gives 200, and an unflagged part gets 0.
  wr32(c, L::image_shade_level.address, 0);
  put(c, L::image_blend_level,
      (flags & part_flags::blended) != 0 ? 255u - rd8(c, p + SpriteDrawPart::blend) : 0u);
  const auto at = [](DrawSite site) { return recomp::return_point(L::draw_sprite_draw_list, site); };

  if ((colour & shaded_part) != 0) {
    // The level is the negated colour cut to a byte, so a colour of 240 gives 16. A detail level
    // below 2 sets it to 0, but the part still goes through the shaded draw.
    u16 level = static_cast<u8>(-colour);
    if (static_cast<i8>(get(c, L::effects_detail_level)) < 2) level = 0;
    put(c, L::image_shade_level, level);
    c.eax = rd16(c, p + SpriteDrawPart::x);
    c.ebx = rd16(c, p + SpriteDrawPart::y);
    c.ecx = rd16(c, p + SpriteDrawPart::image);
    if ((flags & part_flags::y_offset) != 0) {
      // The offset is a signed byte: 250 means -6, so a part at y 100 is drawn at 94.
      recomp::set_dx(c, static_cast<u16>(static_cast<i8>(rd8(c, p + SpriteDrawPart::y_offset))));
      recomp::set_bx(c, recomp::bx(c) + recomp::dx(c));
    }
    // Shaded parts leave here, before the colour routine and the clip flags, so clip lines set on
    // such a part have no effect.
    return recomp::call_guest_indirect(c, slot<L>(c, driver_slot::draw_image_shaded), at(part_shaded_draw));
  }

  // The colour routine runs before the position and image are loaded, because it takes its index
  // in EBX and may change other registers.
  GUEST_GO_ON_OR(call_colour_routine<L>(c, colour & 7u, part_colour), false);
  recomp::set_ax(c, rd16(c, p + SpriteDrawPart::x));
  recomp::set_bx(c, rd16(c, p + SpriteDrawPart::y));
  recomp::set_cx(c, rd16(c, p + SpriteDrawPart::image));
  // These are the view's own limits in guest memory. A line set by one part also holds for the
  // parts after it, until restore_bottom or the end of draw_composite brings the old value back.
  const u32 top = L::clip_top.address;
  const u32 bottom = L::view_height.address;
  const u16 camera_y = get(c, L::camera_y);
  if ((flags & part_flags::top_line) != 0) {
    u16 t = static_cast<u16>(rd16(c, p + SpriteDrawPart::top_line) - camera_y);
    if ((static_cast<u16>(t - rd16(c, top)) & 0x8000u) != 0) t = 0;
    wr16(c, top, t);
  }
  if ((flags & part_flags::bottom_line) != 0) {
    u16 t = static_cast<u16>(rd16(c, p + SpriteDrawPart::bottom_line) - camera_y);
    // A line below the current bottom is held one short of it: with the bottom at 200, a line at
    // 300 becomes 199.
    if (static_cast<i16>(t) > static_cast<i16>(rd16(c, bottom))) t = static_cast<u16>(rd16(c, bottom) - 1);
    wr16(c, bottom, t);
  }
  if ((flags & part_flags::bottom_from_height) != 0) {
    // The part's own y plus its height gives the new bottom, before any y offset is added. A value
    // past the current bottom changes nothing. Returning true for a part above the view skips its
    // draw but lets the chain go on.
    const u16 d = static_cast<u16>(rd16(c, p + SpriteDrawPart::y) + rd8(c, p + SpriteDrawPart::height));
    if (static_cast<i16>(d) <= static_cast<i16>(rd16(c, bottom))) {
      if (static_cast<i16>(d) <= static_cast<i16>(rd16(c, top))) return true;  // wholly above the view
      wr16(c, bottom, d);
    }
  }
  // This comes after the two bottom adjustments, so it overrides them when one part carries
  // several of these flags.
  if ((flags & part_flags::restore_bottom) != 0) wr16(c, bottom, get(c, L::view_clip_bottom_saved));
  if ((flags & part_flags::y_offset) != 0) {
    recomp::set_dx(c, static_cast<u16>(static_cast<i8>(rd8(c, p + SpriteDrawPart::y_offset))));
    recomp::set_bx(c, recomp::bx(c) + recomp::dx(c));
  }
  if ((flags & part_flags::blended) != 0)
    return recomp::call_guest_indirect(c, slot<L>(c, driver_slot::draw_image_shaded), at(part_blended_draw));
  return recomp::call_guest_indirect(c, slot<L>(c, driver_slot::draw_image), at(part_draw));
}

// A composite entry: its chain of parts, with the view's clip limits saved
// before and restored after. The chain ends at its last part, or at the end
// of the part area where game data gives no last part.
template <class L>
[[nodiscard]] bool draw_composite(CpuState& c, u32 entry) {
  const u32 top = L::clip_top.address;
  const u32 bottom = L::view_height.address;
  const u32 saved_top = rd32(c, top);
  const u32 saved_bottom = rd32(c, bottom);
  // The copy in guest memory is what restore_bottom reads in the middle of a chain. The locals put
  // both full values back at the end.
  put(c, L::view_clip_bottom_saved, static_cast<u16>(saved_bottom));
  // In a composite entry the image field is a byte offset into the part area, not an image number.
  // The loop condition wants a whole part to fit below the limit before it is read.
  for (u32 p = L::sprite_part_area + rd16(c, entry + SpriteDrawEntry::image);
       p + SpriteDrawPart::size <= L::sprite_part_area_limit; p += SpriteDrawPart::size) {
    GUEST_GO_ON_OR(draw_part<L>(c, p), false);
    if ((rd8(c, p + SpriteDrawPart::flags) & part_flags::last) != 0) break;
    recomp::service_check(c);
  }
  wr32(c, bottom, saved_bottom);
  wr32(c, top, saved_top);
  return true;
}

template <class L>
[[nodiscard]] bool draw_simple(CpuState& c, u32 entry) {
  const u16 attributes = rd16(c, entry + SpriteDrawEntry::attributes);
  // The high byte of the attributes is a signed y offset and the low bits choose the colour:
  // 0xFB03 means 5 less on y, with index 3 if the sprite is a coloured one.
  const u16 dy = static_cast<u16>(static_cast<i8>(attributes >> 8));
  recomp::set_ax(c, dy);
  recomp::set_dx(c, dy);
  const auto at = [](DrawSite site) { return recomp::return_point(L::draw_sprite_draw_list, site); };
  if ((attributes & plain_sprite) != 0) {
    recomp::set_ax(c, rd16(c, entry + SpriteDrawEntry::x));
    recomp::set_bx(c, rd16(c, entry + SpriteDrawEntry::y) + recomp::dx(c));
    recomp::set_cx(c, rd16(c, entry + SpriteDrawEntry::image));
    return recomp::call_guest_indirect(c, slot<L>(c, driver_slot::draw_image), at(entry_plain_draw));
  }
  GUEST_GO_ON_OR(call_colour_routine<L>(c, attributes & 15u, entry_colour), false);
  recomp::set_ax(c, rd16(c, entry + SpriteDrawEntry::x));
  // DX is read after the colour routine has run, so a change that routine makes to it would move
  // the sprite.
  recomp::set_bx(c, rd16(c, entry + SpriteDrawEntry::y) + recomp::dx(c));
  recomp::set_cx(c, rd16(c, entry + SpriteDrawEntry::image));
  // Coloured sprites leave their final x, y and image here, with the offset already added to y.
  // Plain sprites return earlier and do not touch it.
  wr16(c, L::last_list_sprite, recomp::ax(c));
  wr16(c, L::last_list_sprite + 2, recomp::bx(c));
  wr16(c, L::last_list_sprite + 4, recomp::cx(c));
  return recomp::call_guest_indirect(c, slot<L>(c, driver_slot::draw_image_alt), at(entry_coloured_draw));
}

}  // namespace

template <class L>
void add_sprite_to_draw_list(CpuState& c) {
  recomp::function_entry(c, L::add_sprite_to_draw_list);
  const u32 edi = c.edi;
  if (recomp::cx(c) > L::highest_list_image) {
    // Nothing has been pushed yet, so the top of the stack is still the caller's return address.
    // It has to be read before EDI goes on the stack. Control then passes to the fatal routine,
    // and no entry is added.
    put(c, L::fatal_error_address, rd32(c, c.esp));
    recomp::push32(c, edi);
    return recomp::enter_guest_function(c, L::fatal_error_exit_13.address);
  }
  const u32 end = get(c, L::sprite_draw_list_end);
  // A full list drops the sprite and reports it with the carry set; a stored entry returns with
  // the carry clear.
  if (end >= L::sprite_draw_list_limit) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  wr16(c, end + SpriteDrawEntry::x, recomp::ax(c));
  wr16(c, end + SpriteDrawEntry::y, recomp::bx(c));
  wr16(c, end + SpriteDrawEntry::image, recomp::cx(c));
  wr16(c, end + SpriteDrawEntry::attributes, recomp::dx(c));
  put(c, L::sprite_draw_list_end, end + SpriteDrawEntry::size);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void sort_sprite_draw_list(CpuState& c) {
  recomp::function_entry(c, L::sort_sprite_draw_list);
  const u32 last = get(c, L::sprite_draw_list_end) - SpriteDrawEntry::size;
  // One entry needs no sorting, and an empty list puts last below the first entry, which the
  // second test catches.
  if (last == L::sprite_draw_list || last <= L::sprite_draw_sentinel) return recomp::guest_return(c);
  // The range begins at the sentinel slot itself, so that slot takes part in the sort. Its y must
  // be lower than that of the entries, or it would be moved from its place and could no longer
  // stop the backward scan.
  c.ebx = L::sprite_draw_sentinel + SpriteDrawEntry::y;
  c.ebp = last + SpriteDrawEntry::y;
  GUEST_CALL(c, L::sort_sprite_draw_list_range, recomp::return_point(L::sort_sprite_draw_list, 1));
  recomp::guest_return(c);
}

template <class L>
void sort_sprite_draw_list_range(CpuState& c) {
  constexpr recomp::Routine self = L::sort_sprite_draw_list_range;
  recomp::function_entry(c, self);
  // EBX and EBP hold the addresses of y fields, first and last, both included. That is why entry
  // copies take y off again.
  const u32 l = c.ebx;
  const u32 r = c.ebp;
  if (r <= l) return recomp::guest_return(c);
  constexpr u32 step = SpriteDrawEntry::size;
  constexpr u32 y = SpriteDrawEntry::y;
  const i16 v = key_at(c, r);
  // The last entry's y is the pivot. Both scans step before they compare, so i starts one entry
  // before the range and j on the pivot. The forward scan stops at the pivot at the latest.
  u32 i = l - step;
  u32 j = r;
  do {
    do i += step;
    while (key_at(c, i) < v);
    do j -= step;
    while (key_at(c, j) > v);
    copy_entry(c, L::sprite_sort_temp, i - y);
    copy_entry(c, i - y, j - y);
    copy_entry(c, j - y, L::sprite_sort_temp);
    recomp::service_check(c);
  } while (j > i);
  // The last round swaps even though the scans have crossed. These copies undo that swap and put
  // the pivot at i, using the entry still held in the temporary slot. Keys 5, 9, 3, 6 end as 5, 3,
  // 6, 9 with the pivot 6 in its final place.
  copy_entry(c, j - y, i - y);
  copy_entry(c, i - y, r - y);
  copy_entry(c, r - y, L::sprite_sort_temp);
  recomp::set_ax(c, static_cast<u16>(v));
  c.esi = i;
  c.edi = j;

  // The nested call overwrites these registers, and the second half still needs the pivot's place
  // in ESI and the end of the range in EBP. The first call takes the entries before the pivot.
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ebp);
  c.ebp = c.esi - step;
  GUEST_CALL(c, self, recomp::return_point(self, 1));
  c.ebp = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);

  recomp::push32(c, c.ebx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ebp);
  // The second half starts just after the pivot, which now acts as the stop for that half's
  // backward scan.
  c.ebx = c.esi + step;
  GUEST_CALL(c, self, recomp::return_point(self, 2));
  c.ebp = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void draw_sprite_draw_list(CpuState& c) {
  recomp::function_entry(c, L::draw_sprite_draw_list);
  put(c, L::image_shade_level, 0);
  GUEST_CALL(c, L::sort_sprite_draw_list, recomp::return_point(L::draw_sprite_draw_list, sort_call));
  // The list never holds more than its 400 entries; an end pointer below the
  // first entry counts as a full list, as the game's count wraps.
  u32 count = (get(c, L::sprite_draw_list_end) - L::sprite_draw_list) / SpriteDrawEntry::size;
  if (count > sprite_draw_list_entries) count = sprite_draw_list_entries;
  for (u32 n = 0; n < count; ++n) {
    const u32 entry = L::sprite_draw_list + n * SpriteDrawEntry::size;
    put(c, L::draw_variant_flag, 0);
    // The whole attribute word is compared, and before draw_simple looks at single bits, because a
    // composite entry uses its fields differently.
    if (rd16(c, entry + SpriteDrawEntry::attributes) == composite_entry) {
      if (!draw_composite<L>(c, entry)) return;
    } else if (!draw_simple<L>(c, entry)) {
      return;
    }
    recomp::service_check(c);
  }
  // The end pointer is left as it was, so drawing does not empty the list.
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(add_sprite_to_draw_list)
KOLV_FOR_BOTH_RELEASES(sort_sprite_draw_list)
KOLV_FOR_BOTH_RELEASES(sort_sprite_draw_list_range)
KOLV_FOR_BOTH_RELEASES(draw_sprite_draw_list)

}  // namespace kolv
