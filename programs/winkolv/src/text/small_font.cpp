// The small upper-case font and single characters. These routines keep their
// glyph base in `char_glyph_base` and draw every glyph through the image
// slot; they use no glyph map, no budget and none of the string globals.
#include "text/small_font.h"

#include "text/text_drawing.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

// The single-character routines draw 147, 154 and 132 as o, u and a.
u32 replace_umlaut(u32 code) {
  if (code == 147) return 111;
  if (code == 154) return 117;
  if (code == 132) return 97;
  return code;
}

// `draw_font1_char` and `draw_font2_char`: glyph base + ((code - 32) mod
// 256), advance from `font_width_table` at the same index after code 32.
template <class L>
void draw_single_char(CpuState& c, recomp::Routine self, u32 base, bool whole_cx) {
  recomp::function_entry(c, self);
  push32(c, c.ecx);
  push32(c, c.edx);
  put(c, L::char_glyph_base, base);
  if (!whole_cx) c.ecx &= 0xFF;
  recomp::set_cx(c, replace_umlaut(recomp::cx(c)));
  recomp::set_cl(c, recomp::cl(c) - 32u);
  if (whole_cx) c.ecx &= 0xFF;
  push32(c, c.ecx);
  recomp::set_cx(c, recomp::cx(c) + get(c, L::char_glyph_base));
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.esi);
  GUEST_CALL_INDIRECT(c, draw_image_routine<L>(c), return_point(self, 1));
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ecx = pop32(c);
  recomp::set_cl(c, rd8(c, L::font_width_table + 32 + c.ecx));
  recomp::set_add_flags(c, recomp::ax(c), recomp::cx(c), 2);
  recomp::set_ax(c, recomp::ax(c) + recomp::cx(c));
  c.edx = pop32(c);
  c.ecx = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_small_font_string(CpuState& c) {
  recomp::function_entry(c, L::draw_small_font_string);
  put(c, L::char_glyph_base, L::small_font_glyph_base);
  GUEST_CALL(c, L::draw_folded_string, return_point(L::draw_small_font_string, 1));
  recomp::guest_return(c);
}

// Codes 91 to 127 fold down by 32 (small letters to capitals); a zero or a
// code from 128 ends the text. The pen moves in AX only.
template <class L>
void draw_folded_string(CpuState& c) {
  const recomp::Routine self = L::draw_folded_string;
  recomp::function_entry(c, self);
  for (;;) {
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    recomp::set_logic_flags(c, c.edx, 1);
    if (c.edx == 0 || (c.edx & 0x80) != 0) return recomp::guest_return(c);
    if (c.edx > 90) c.edx -= 32;
    c.ecx = c.edx;
    recomp::set_cx(c, recomp::cx(c) + get(c, L::char_glyph_base));
    push32(c, c.edx);
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.esi);
    GUEST_CALL_INDIRECT(c, draw_image_routine<L>(c), return_point(self, 1));
    c.esi = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
    c.edi = pop32(c);
    recomp::set_cx(c, rd8(c, L::small_font_width_table + c.edi));
    recomp::set_ax(c, recomp::ax(c) + recomp::cx(c));
    recomp::service_check(c);
  }
}

template <class L>
void draw_font1_char(CpuState& c) {
  draw_single_char<L>(c, L::draw_font1_char, L::font1_glyph_offset + 32, false);
}

void draw_font2_char(CpuState& c) {
  draw_single_char<Dos>(c, Dos::draw_font2_char, Dos::font2_glyph_offset + 32, true);
}

// The front-end font: capitals, digits and signs from glyph 830 (code 33
// up), small letters from 888, plus `frontend_glyph_offset`; a space and the
// codes 91 to 96 and above 122 (as signed bytes) draw nothing. The advance
// comes from `frontend_font_width_table` by code - 32, and is skipped for
// codes below 32 or from 160, and whenever the low byte of x is 127.
void draw_frontend_char(CpuState& c) {
  using L = Dos;
  const recomp::Routine self = L::draw_frontend_char;
  recomp::function_entry(c, self);
  c.edx = c.ecx;
  put(c, L::frontend_char_code, recomp::cl(c));
  if (recomp::dl(c) == 32) {
    c.ecx = 8;
  } else {
    recomp::set_dl(c, replace_umlaut(recomp::dl(c)));
    const i8 code = static_cast<i8>(recomp::dl(c));
    if (code > 122 || (code < 97 && code > 90)) {
      c.ecx = 0;
    } else {
      if (code >= 97) {
        recomp::set_dl(c, recomp::dl(c) - 97u);
        c.ebp = 888;
      } else {
        recomp::set_dl(c, recomp::dl(c) - 33u);
        c.ebp = 830;
      }
      c.ecx = c.edx + c.ebp;
      push32(c, c.eax);
      push32(c, c.ebx);
      push32(c, c.ecx);
      push32(c, c.ebp);
      push32(c, c.esi);
      recomp::set_cx(c, recomp::cx(c) + get(c, L::frontend_glyph_offset));
      GUEST_CALL_INDIRECT(c, draw_image_routine<L>(c), return_point(self, 1));
      c.esi = pop32(c);
      c.ebp = pop32(c);
      c.ecx = pop32(c);
      c.ebx = pop32(c);
      c.eax = pop32(c);
      c.ecx = 5;
    }
  }
  c.edx = replace_umlaut(get(c, L::frontend_char_code));
  c.edx = (c.edx - 32) & 0xFF;
  if ((c.edx & 0x80) != 0 || recomp::al(c) == 127) return recomp::guest_return(c);
  c.ecx = rd8(c, L::frontend_font_width_table + c.edx);
  recomp::set_add_flags(c, c.eax, c.ecx, 4);
  c.eax += c.ecx;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_small_font_string)
KOLV_FOR_BOTH_RELEASES(draw_folded_string)
KOLV_FOR_BOTH_RELEASES(draw_font1_char)

}  // namespace kolv
