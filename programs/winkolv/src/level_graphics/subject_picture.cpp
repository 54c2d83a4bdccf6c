// Pictures of the level graphics file used here: 114 the base of kinds
// other than 4, 115 the base of kind 4 and the empty picture, 46 the empty
// strip, 6 the icon of kind 4. The picture area is 39 panel rows (78 in
// high resolution), the strip 7 (14).
#include "level_graphics/subject_picture.h"

#include "level_graphics/dword_runs.h"
#include "level_graphics/level_graphics.h"
#include "level_graphics/panel_copy.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 base_picture = 114;
constexpr u32 kind_4_base_picture = 115;
constexpr u32 empty_picture = 115;
constexpr u32 empty_strip = 46;
constexpr u32 kind_4_icon = 6;
constexpr u8 kind_with_count = 4;
constexpr u8 no_key = 255;
constexpr u8 count_colour = 87;
constexpr u32 kind_4_script_entries = 40;
constexpr u8 refresh_twice = 3;

bool high_resolution(CpuState& c, auto flag) { return get(c, flag) != 0; }

template <class L>
u32 picture(CpuState& c, u32 n) {
  return picture_address(c, get(c, L::level_graphics_file), n);
}

template <class L>
u32 texture_script(CpuState& c) {
  return high_resolution(c, L::high_resolution_flag) ? L::panel_texture_script_high : L::panel_texture_script_low;
}

template <class L>
void mark_picture_area(CpuState& c) {
  wr8(c, L::panel_refresh_counters + panel_area::subject_picture, refresh_twice);
}

}  // namespace

template <class L>
void update_subject_picture(CpuState& c) {
  constexpr recomp::Routine self = L::update_subject_picture;
  recomp::function_entry(c, self);
  const u32 key = L::shown_subject_key;
  c.eax = 0;
  c.ecx = 0;
  c.edx = 0;
  recomp::set_al(c, rd8(c, L::panel_subject_info));
  if (recomp::al(c) != kind_with_count) {
    wr8(c, key + 1, no_key);
    if (recomp::al(c) != rd8(c, key)) {
      wr8(c, key, recomp::al(c));
      if (recomp::al(c) != 0) {
        mark_picture_area<L>(c);
        c.ebp = texture_script<L>(c) + 4 * recomp::al(c);
        c.eax = base_picture;
        c.esi = picture<L>(c, base_picture);
        return recomp::enter_guest_function(c, L::compose_subject_picture.address);
      }
      // No subject any more: the empty picture and strip, once.
      if (get(c, L::subject_picture_drawn) != 0) {
        put(c, L::subject_picture_drawn, 0);
        GUEST_CALL(c, L::restore_subject_picture, return_point(self, 1));
        GUEST_CALL(c, L::restore_subject_strip, return_point(self, 2));
        mark_picture_area<L>(c);
      }
      wr8(c, key, no_key);
      wr8(c, key + 1, no_key);
      return recomp::guest_return(c);
    }
  } else {
    // Kind 4: keyed by its picture and its count. A change of the count
    // alone stores the kind as the first byte, so the next call composes
    // the picture once more and stores the whole key.
    recomp::set_ah(c, get(c, L::subject_count));
    const bool same_count = recomp::ah(c) == rd8(c, key + 1);
    if (same_count) recomp::set_al(c, rd8(c, L::panel_subject_info + 1) | 0x80);
    if (!same_count || recomp::al(c) != rd8(c, key)) {
      mark_picture_area<L>(c);
      wr8(c, key + 1, recomp::ah(c));
      wr8(c, key, recomp::al(c));
      c.eax = 4u * rd8(c, L::panel_subject_info + 1);
      c.ebp = texture_script<L>(c) + 4 * kind_4_script_entries + c.eax;
      c.eax = kind_4_base_picture;
      c.esi = picture<L>(c, kind_4_base_picture);
      GUEST_CALL(c, L::compose_subject_picture, return_point(self, 3));
      recomp::set_cl(c, rd8(c, c.ebp + 3));
      const bool high = high_resolution(c, L::high_resolution_flag);
      if (recomp::cl(c) != 19 && !(high && recomp::cl(c) == 38)) {
        c.esi = picture<L>(c, kind_4_icon);
        c.edi = get(c, L::side_panel_picture) + get(c, L::subject_icon_offset);
        const u32 rows = high ? 20 : 10;
        const u32 dwords = high ? 6 : 3;
        const u32 skip = high ? 72 : 36;
        for (u32 row = 0; row < rows; ++row) {
          move_dwords(c, dwords);
          c.edi += skip;
        }
        c.edi = get(c, L::side_panel_picture) + get(c, L::subject_count_offset);
        c.ecx = static_cast<u32>(get(c, L::panel_stride));
        c.eax = get(c, L::subject_count);
        put(c, L::digit_colour, count_colour);
        GUEST_CALL(c, L::draw_two_digit_number, return_point(self, 4));
      }
    }
  }
  put(c, L::subject_picture_drawn, 1);
  recomp::guest_return(c);
}

// EBP = the script entry (strip, overlay, r1, r2), ESI = the base picture's
// data, EAX = its number. The base's first r1 rows, then r2 rows of the
// overlay in place of the base's next r2, then the rest of the base, then
// the strip. EBP kept.
template <class L>
void compose_subject_picture(CpuState& c) {
  recomp::function_entry(c, L::compose_subject_picture);
  recomp::set_dl(c, rd8(c, c.ebp));
  if (recomp::dl(c) != 0) {
    const bool high = high_resolution(c, L::high_resolution_flag);
    const u32 dword_counts = high ? L::panel_row_dword_counts_high : L::panel_row_dword_counts_low;
    const u32 row_bytes = high ? L::panel_texture_words_high : L::panel_texture_words_low;
    const u32 side_panel = get(c, L::side_panel_picture);
    c.ecx = 0;
    c.ebx = 0;
    recomp::set_bl(c, rd8(c, c.ebp + 2));
    c.edi = side_panel + get(c, L::subject_picture_offset);
    repeat_move_dwords(c, rd16(c, dword_counts + 2 * c.ebx));
    recomp::set_bl(c, rd8(c, c.ebp + 3));
    c.esi += rd16(c, row_bytes + 2 * c.ebx);
    recomp::push32(c, c.esi);
    recomp::set_al(c, rd8(c, c.ebp + 1));
    const u32 overlay_dwords = rd16(c, dword_counts + 2 * c.ebx);
    c.esi = picture_address(c, get(c, L::level_graphics_file), c.eax);
    repeat_move_dwords(c, overlay_dwords);
    c.esi = recomp::pop32(c);
    recomp::set_bl(c, (high ? 78 : 39) - rd8(c, c.ebp + 3) - rd8(c, c.ebp + 2));
    const u8 rest = recomp::bl(c);
    if (rest != 0 && (rest & 0x80) == 0) repeat_move_dwords(c, rd16(c, dword_counts + 2 * c.ebx));
    c.esi = picture_address(c, get(c, L::level_graphics_file), c.edx);
    c.edi = side_panel + get(c, L::subject_strip_offset);
    repeat_move_dwords(c, high ? 336 : 84);
  }
  put(c, L::subject_picture_drawn, 1);
  recomp::guest_return(c);
}

// Picture 115 over the picture area; all registers kept.
template <class L>
void restore_subject_picture(CpuState& c) {
  recomp::function_entry(c, L::restore_subject_picture);
  recomp::push_all_registers(c);
  c.esi = picture<L>(c, empty_picture);
  c.edi = get(c, L::side_panel_picture) + get(c, L::subject_picture_offset);
  move_dwords(c, high_resolution(c, L::high_resolution_flag) ? 1872 : 468);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Picture 46 over the strip: EAX = its data, ESI and EDI just past the copy.
template <class L>
void restore_subject_strip(CpuState& c) {
  recomp::function_entry(c, L::restore_subject_strip);
  c.eax = picture<L>(c, empty_strip);
  c.esi = c.eax;
  c.edi = get(c, L::side_panel_picture) + get(c, L::subject_strip_offset);
  move_dwords(c, high_resolution(c, L::high_resolution_flag) ? 336 : 84);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_subject_picture)
KOLV_FOR_BOTH_RELEASES(compose_subject_picture)
KOLV_FOR_BOTH_RELEASES(restore_subject_picture)
KOLV_FOR_BOTH_RELEASES(restore_subject_strip)

}  // namespace kolv
