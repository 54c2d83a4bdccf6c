// Texts in the game's image fonts. A font is a run of glyphs (images) named
// by its glyph offset, the glyph number of code 0; a code is drawn as glyph
// offset + code unless the font's glyph map takes it. Codes 91 to 127 move
// down by 6 in the string fonts (by 32, to capitals, in the upper-case
// routines); codes from 128 count as negative bytes and don't move.
#include "text/strings.h"

#include "text/glyph_maps.h"
#include "text/text_drawing.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

// Call sites of the string loops.
enum Site : u32 { font2_map = 1, font1_alternate_map, font1_map, plain_glyph, mapped_glyph };

// The glyph map of the glyph set now in `font_glyph_offset`, tested in the
// game's order; fonts 3 and 4 and the alternates of fonts 3 and 4 have none.
template <class L>
recomp::Routine glyph_map_of(u32 offset, Site& site) {
  if (offset == L::font2_glyph_offset) return site = font2_map, L::map_font2_glyph;
  if (offset == L::font1_alternate_offset) return site = font1_alternate_map, L::map_font1_alt_glyph;
  if (offset == L::font3_glyph_offset) return {};
  if (offset == L::font1_glyph_offset) return site = font1_map, L::map_font1_glyph;
  return {};
}

template <class L>
void use_alternate(CpuState& c, u32 alternate_offset) {
  put(c, L::font_glyph_offset, alternate_offset);
  put(c, L::alternate_font_mode, 2);
}

// The start of `draw_string` and `measure_string`: ECX = the caller's glyph
// number of code 32; in the alternate mode fonts 1 and 3 switch to their
// alternate glyph sets.
template <class L>
void choose_string_font(CpuState& c) {
  c.ecx -= 32;
  put(c, L::font_glyph_offset, c.ecx);
  if (get(c, L::alternate_font_mode) == 0) return;
  if (c.ecx == L::font1_glyph_offset)
    use_alternate<L>(c, L::font1_alternate_offset);
  else if (c.ecx == L::font3_glyph_offset)
    use_alternate<L>(c, L::font3_alternate_offset);
}

// The DOS release's second entries: ECX is a glyph offset; fonts 4 and 3
// switch to their alternates whatever the mode, any other offset leaves the
// glyph set of the previous call.
void choose_second_entry_font(CpuState& c) {
  using L = Dos;
  if (c.ecx == L::font4_glyph_offset)
    use_alternate<L>(c, L::font4_alternate_offset);
  else if (c.ecx == L::font3_glyph_offset)
    use_alternate<L>(c, L::font3_alternate_offset);
}

template <class L>
void clear_low_byte_of_char_count(CpuState& c) {
  recomp::wr8(c, L::text_char_count.address, 0);
}

template <class L>
void count_char(CpuState& c) {
  put(c, L::text_char_count, get(c, L::text_char_count) + 1u);
}

// Moves the pen by an advance, twice while an alternate glyph set is in use.
template <class L>
void advance_pen(CpuState& c, u32 advance) {
  c.eax += advance;
  if (get(c, L::alternate_font_mode) == 2) c.eax += advance;
}

// After a glyph: the pen is recorded, and the text goes on while it is left
// of `text_end_x` (signed); the flags are those of that comparison.
template <class L>
bool record_pen_and_go_on(CpuState& c) {
  put(c, L::text_pen_x, recomp::ax(c));
  put(c, L::text_pen_y, recomp::bx(c));
  const i32 end = get(c, L::text_end_x);
  recomp::set_compare_flags(c, c.eax, static_cast<u32>(end), 4);
  return static_cast<i32>(c.eax) < end;
}

// A glyph drawn by the plain rule: ECX = glyph number, EDX = the code the
// advance is looked up by; EAX, EBX and ESI are kept around the image slot,
// and EDI receives the code.
template <class L>
[[nodiscard]] bool draw_plain_glyph(CpuState& c, recomp::Routine self, u32 site) {
  push32(c, c.edx);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.esi);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, draw_image_routine<L>(c), return_point(self, site)), false);
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.edi = pop32(c);
  return true;
}

// Steps 4 on of `draw_string`: the budget, then one glyph per character.
template <class L>
void draw_string_loop(CpuState& c) {
  const recomp::Routine self = L::draw_string;
  put(c, L::text_end_x, c.edx + c.eax);
  for (;;) {
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    if (c.edx == 0) {
      set_flags_of_text_end(c);
      return recomp::guest_return(c);
    }
    Site site{};
    bool mapped = false;
    if (const recomp::Routine map = glyph_map_of<L>(get(c, L::font_glyph_offset), site); map.exists()) {
      GUEST_CALL(c, map, return_point(self, site));
      mapped = c.cf != 0;
    }
    if (mapped) {
      recomp::push_all_registers(c);
      c.ebx -= static_cast<u32>(get(c, L::glyph_map_raise));
      GUEST_CALL_INDIRECT(c, draw_image_routine<L>(c), return_point(self, mapped_glyph));
      recomp::pop_all_registers(c);
      advance_pen<L>(c, static_cast<u32>(get(c, L::glyph_map_advance)));
      count_char<L>(c);
    } else {
      if (static_cast<i8>(recomp::dl(c)) > 90) recomp::set_dl(c, recomp::dl(c) - 6u);
      c.ecx = c.edx + get(c, L::font_glyph_offset);
      if (!draw_plain_glyph<L>(c, self, plain_glyph)) return;
      count_char<L>(c);
      c.ecx = rd8(c, L::font_width_table + c.edi);
      advance_pen<L>(c, c.ecx);
    }
    if (!record_pen_and_go_on<L>(c)) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

// The measuring loop of `measure_string` from its step 3: the width of the
// text in BP, returned in AX; EBX, EBP and ESI are kept on the guest stack.
template <class L>
void measure_string_loop(CpuState& c) {
  const recomp::Routine self = L::measure_string;
  push32(c, c.ebx);
  push32(c, c.ebp);
  push32(c, c.esi);
  c.ebp = 0;
  c.eax = 0;
  for (;;) {
    recomp::load_string(c, 1, 0);
    if (recomp::al(c) == 0) break;
    recomp::set_dl(c, recomp::al(c));
    Site site{};
    bool mapped = false;
    if (const recomp::Routine map = glyph_map_of<L>(get(c, L::font_glyph_offset), site); map.exists()) {
      GUEST_CALL(c, map, return_point(self, site));
      mapped = c.cf != 0;
    }
    if (mapped) {
      const u32 advance = static_cast<u32>(get(c, L::glyph_map_advance));
      c.eax = advance;
      if (get(c, L::alternate_font_mode) == 2) c.eax += advance;
    } else {
      if (static_cast<i8>(recomp::al(c)) > 90) recomp::set_al(c, recomp::al(c) - 6u);
      c.ebx = c.eax;
      recomp::set_al(c, rd8(c, L::font_width_table + c.ebx));
    }
    recomp::set_bp(c, recomp::bp(c) + recomp::ax(c));
    recomp::service_check(c);
  }
  recomp::set_ax(c, recomp::bp(c));
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

// The upper-case measuring loop over a width table: small letters count as
// capitals, 147, 154 and 132 as o, u and a; any other code from 128 ends the
// text like its zero.
void measure_folded(CpuState& c, u32 width_table) {
  push32(c, c.ebx);
  push32(c, c.ebp);
  push32(c, c.esi);
  c.ebp = 0;
  c.eax = 0;
  for (;;) {
    recomp::load_string(c, 1, 0);
    u8 code = recomp::al(c);
    if (code == 147)
      code = 111;
    else if (code == 154)
      code = 117;
    else if (code == 132)
      code = 97;
    if (code == 0 || static_cast<i8>(code) < 0) {
      recomp::set_al(c, code);
      break;
    }
    if (static_cast<i8>(code) > 90) code = static_cast<u8>(code - 32);
    recomp::set_al(c, code);
    c.ebx = c.eax;
    recomp::set_al(c, rd8(c, width_table + c.ebx));
    recomp::set_bp(c, recomp::bp(c) + recomp::ax(c));
    recomp::service_check(c);
  }
  recomp::set_ax(c, recomp::bp(c));
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_string(CpuState& c) {
  recomp::function_entry(c, L::draw_string);
  clear_low_byte_of_char_count<L>(c);
  choose_string_font<L>(c);
  draw_string_loop<L>(c);
}

void draw_string_second_entry(CpuState& c) {
  recomp::function_entry(c, Dos::draw_string_second_entry);
  choose_second_entry_font(c);
  draw_string_loop<Dos>(c);
}

template <class L>
void draw_string_font1(CpuState& c) {
  recomp::function_entry(c, L::draw_string_font1);
  c.ecx = L::font1_glyph_offset + 32;
  c.edx = 128;
  GUEST_CALL(c, L::draw_string, return_point(L::draw_string_font1, 1));
  recomp::guest_return(c);
}

template <class L>
void draw_string_font1_plain(CpuState& c) {
  const recomp::Routine self = L::draw_string_font1_plain;
  recomp::function_entry(c, self);
  put(c, L::font_glyph_offset, L::font1_glyph_offset);
  for (;;) {
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    if (c.edx == 0) {
      set_flags_of_text_end(c);
      return recomp::guest_return(c);
    }
    if (static_cast<i8>(recomp::dl(c)) > 90) recomp::set_dl(c, recomp::dl(c) - 6u);
    c.ecx = c.edx + get(c, L::font_glyph_offset);
    if (!draw_plain_glyph<L>(c, self, 1)) return;
    c.ecx = rd8(c, L::font_width_table + c.edi);
    c.eax += c.ecx;
    recomp::service_check(c);
  }
}

// Font 4's advances lie 85 entries further on in `font_width_table`: entries
// 117 to 175 serve the codes 32 to 90.
constexpr u32 upper_case_advance_shift = 85;

template <class L>
void draw_string_upper_case(CpuState& c) {
  const recomp::Routine self = L::draw_string_upper_case;
  recomp::function_entry(c, self);
  clear_low_byte_of_char_count<L>(c);
  c.ecx -= 32;
  put(c, L::font_glyph_offset, c.ecx);
  if (get(c, L::alternate_font_mode) != 0 && c.ecx == L::font4_glyph_offset)
    use_alternate<L>(c, L::font4_alternate_offset);
  put(c, L::text_end_x, c.edx + c.eax);
  for (;;) {
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    if (c.edx == 0) {
      set_flags_of_text_end(c);
      return recomp::guest_return(c);
    }
    if (static_cast<i8>(recomp::dl(c)) > 90) recomp::set_dl(c, recomp::dl(c) - 32u);
    c.ecx = c.edx + get(c, L::font_glyph_offset);
    if (!draw_plain_glyph<L>(c, self, 1)) return;
    count_char<L>(c);
    c.ecx = rd8(c, L::font_width_table + upper_case_advance_shift + c.edi);
    advance_pen<L>(c, c.ecx);
    if (!record_pen_and_go_on<L>(c)) return recomp::guest_return(c);
    recomp::service_check(c);
  }
}

template <class L>
void measure_string(CpuState& c) {
  recomp::function_entry(c, L::measure_string);
  choose_string_font<L>(c);
  measure_string_loop<L>(c);
}

void measure_string_second_entry(CpuState& c) {
  recomp::function_entry(c, Dos::measure_string_second_entry);
  choose_second_entry_font(c);
  measure_string_loop<Dos>(c);
}

template <class L>
void measure_string_upper(CpuState& c) {
  recomp::function_entry(c, L::measure_string_upper);
  measure_folded(c, L::font_width_table);
}

void measure_small_font_string(CpuState& c) {
  recomp::function_entry(c, Dos::measure_small_font_string);
  measure_folded(c, Dos::small_font_width_table);
}

// The x at which a small-font text is centred on the 320-pixel screen (and
// on the right half when the display mode is 2), in 16 bits.
void centre_text_x(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::centre_text_x);
  GUEST_CALL(c, L::measure_small_font_string, return_point(L::centre_text_x, 1));
  u16 x = static_cast<u16>(160 - (recomp::ax(c) >> 1));
  if (get(c, L::high_resolution_flag) == 2) x = static_cast<u16>(x + 160);
  recomp::set_ax(c, x);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_string)
KOLV_FOR_BOTH_RELEASES(draw_string_font1)
KOLV_FOR_BOTH_RELEASES(draw_string_font1_plain)
KOLV_FOR_BOTH_RELEASES(draw_string_upper_case)
KOLV_FOR_BOTH_RELEASES(measure_string)
KOLV_FOR_BOTH_RELEASES(measure_string_upper)

}  // namespace kolv
