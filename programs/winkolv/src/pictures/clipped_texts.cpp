// Texts in fonts A and B. Font B is font A's images 84 further on; the glyph
// offset chooses it. Codes 0x21-0x5A and 0x61-0x7A have glyphs, the other
// codes from the space up only move the pen, by `text_glyph_widths` at code
// - 32 (not at all while the pen's low byte is 0x7F). Codes 1-24 draw a
// framed capital: a frame, then the letter code + 64 six pixels further on.
// Codes from 0x80 that the font's glyph map takes draw its glyph.
#include "pictures/clipped_texts.h"

#include <optional>

#include "text/text_drawing.h"

namespace kolv {
namespace {

using recomp::dl;
using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

constexpr u32 font_b_offset = 84;
constexpr u8 no_framed_letter = 255;

template <class L>
[[nodiscard]] bool call_draw_image(CpuState& c, u32 return_address) {
  return recomp::call_guest_indirect(c, draw_image_routine<L>(c), return_address);
}

// A glyph of the glyph map (image CX): drawn raised, with EAX, EBX, ECX, EBP
// and ESI kept; then the pen moves by the map's advance.
template <class L>
[[nodiscard]] bool draw_extended_glyph(CpuState& c, u32 return_address) {
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.ebp);
  push32(c, c.esi);
  c.ebx -= static_cast<u32>(get(c, L::extra_glyph_raise));
  if (!call_draw_image<L>(c, return_address)) return false;
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.eax += static_cast<u32>(get(c, L::extra_glyph_advance));
  return true;
}

// Font A's image of a code (before the glyph offset), tested as signed
// bytes: none below `lowest` or above 122; the small letters from 97; codes
// up to 90 from the image of code 0x21, (code - 33) mod 256; 91-96 none.
template <class L>
std::optional<u32> letter_image(u8 code, int lowest) {
  const int s = static_cast<i8>(code);
  if (s < lowest || s > 122) return std::nullopt;
  if (s >= 97) return L::clipped_font_a_small_letters + (code - 97u);
  if (s <= 90) return L::clipped_font_a_base + ((code - 33u) & 0xFF);
  return std::nullopt;
}

// Image ECX plus the glyph offset (for the call only), with EAX, EBX, ECX,
// EDX, EBP and ESI kept.
template <class L>
[[nodiscard]] bool draw_letter(CpuState& c, u32 image, u32 offset, u32 return_address) {
  c.ecx = image;
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.edx);
  push32(c, c.ebp);
  push32(c, c.esi);
  recomp::set_cx(c, recomp::cx(c) + offset);
  if (!call_draw_image<L>(c, return_address)) return false;
  c.esi = pop32(c);
  c.ebp = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  return true;
}

// The pen's advance after the character `code`.
template <class L>
void advance_pen(CpuState& c, u8 code) {
  recomp::set_dl(c, code - 32u);
  if (static_cast<i8>(dl(c)) < 0 || (c.eax & 0xFF) == 0x7F) return;
  c.eax += rd8(c, L::text_glyph_widths + dl(c));
}

// The width of a code below 0x80 that the glyph map doesn't take, as the
// measuring walks count it: codes 1-24 six plus their letter's width, codes
// 25-31 none; from the space on its width, none while AL is 0x7F.
template <class L>
std::optional<u32> measured_width(CpuState& c, u8 code) {
  if (code <= 24) return 6u + rd8(c, L::text_glyph_widths + code + 32u);
  if (code < 32 || (c.eax & 0xFF) == 0x7F) return std::nullopt;
  return rd8(c, L::text_glyph_widths + code - 32u);
}

// The font B glyph map with every register kept around it; CF its answer.
template <class L>
[[nodiscard]] bool look_up_font_b_keeping(CpuState& c, u32 return_address) {
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::lookup_extended_glyph_font_b, return_address, false);
  recomp::pop_all_registers(c);
  return true;
}

template <class L>
void select_and_draw(CpuState& c, recomp::Routine self, u32 offset) {
  recomp::function_entry(c, self);
  put(c, L::glyph_image_offset, offset);
  GUEST_CALL(c, L::draw_clipped_text, return_point(self, 1));
  guest_return(c);
}

}  // namespace

// EAX, EBX = x, y; ESI = the text, drawn clipped to the box of
// `text_box_width` x `text_box_height` there (cut at 320 x 200). Every
// register kept; the clip rectangle's right and bottom come back, its left
// and top end at 0.
template <class L>
void draw_clipped_text(CpuState& c) {
  constexpr recomp::Routine self = L::draw_clipped_text;
  recomp::function_entry(c, self);
  put(c, L::clipped_text_pen_x, c.eax);
  put(c, L::clipped_text_pen_y, c.ebx);
  push32(c, get(c, L::image_clip_left));
  push32(c, get(c, L::image_clip_right));
  push32(c, get(c, L::image_clip_top));
  push32(c, get(c, L::image_clip_bottom));
  push32(c, c.eax);
  push32(c, c.ebx);
  const u16 right = static_cast<u16>(c.eax + static_cast<u32>(get(c, L::text_box_width)));
  const u16 bottom = static_cast<u16>(c.ebx + static_cast<u32>(get(c, L::text_box_height)));
  put(c, L::image_clip_left, recomp::ax(c));
  put(c, L::image_clip_right, static_cast<i16>(right) >= 320 ? u16{320} : right);
  put(c, L::image_clip_top, recomp::bx(c));
  put(c, L::image_clip_bottom, static_cast<i16>(bottom) >= 200 ? u16{200} : bottom);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  recomp::push_all_registers(c);
  for (;;) {
    recomp::service_check(c);
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    const u32 offset = get(c, L::glyph_image_offset);
    if (offset == font_b_offset) {
      GUEST_CALL(c, L::lookup_extended_glyph_font_b, return_point(self, 1));
    } else {
      GUEST_CALL(c, L::lookup_extended_glyph_font_a, return_point(self, 2));
    }
    if (c.cf) {
      if (!draw_extended_glyph<L>(c, return_point(self, 3))) return;
    } else {
      if (dl(c) == 0) break;
      put(c, L::text_last_char, dl(c));
      if (dl(c) != ' ') {
        put(c, L::framed_letter_code, no_framed_letter);
        // Codes 1-24, and codes from 0x80 that the map didn't take.
        if (static_cast<i8>(dl(c)) < 25) {
          recomp::push_all_registers(c);
          recomp::set_cx(c, offset == font_b_offset ? L::clipped_frame_font_b : L::clipped_frame_font_a);
          if (!call_draw_image<L>(c, return_point(self, 4))) return;
          recomp::pop_all_registers(c);
          c.eax += 6;
          recomp::set_dl(c, dl(c) + 64u);
          put(c, L::framed_letter_code, dl(c));
        }
        if (const std::optional<u32> image = letter_image<L>(dl(c), 32)) {
          if (!draw_letter<L>(c, *image, get(c, L::glyph_image_offset), return_point(self, 5))) return;
        }
      }
      const u8 framed = get(c, L::framed_letter_code);
      advance_pen<L>(c, framed != no_framed_letter ? framed : get(c, L::text_last_char));
    }
    put(c, L::clipped_text_pen_x, c.eax);
    put(c, L::clipped_text_pen_y, c.ebx);
  }
  recomp::pop_all_registers(c);
  put(c, L::image_clip_bottom, pop32(c));
  put(c, L::image_clip_top, pop32(c));
  put(c, L::image_clip_right, pop32(c));
  put(c, L::image_clip_left, pop32(c));
  put(c, L::image_clip_left, 0);
  put(c, L::image_clip_top, 0);
  guest_return(c);
}

template <class L>
void draw_clipped_text_font_a(CpuState& c) {
  select_and_draw<L>(c, L::draw_clipped_text_font_a, 0);
}

template <class L>
void draw_clipped_text_font_b(CpuState& c) {
  select_and_draw<L>(c, L::draw_clipped_text_font_b, font_b_offset);
}

// EAX = the width of the text at ESI in font B; ECX, EDX, ESI kept.
template <class L>
void measure_text_font_b(CpuState& c) {
  constexpr recomp::Routine self = L::measure_text_font_b;
  recomp::function_entry(c, self);
  push32(c, c.ecx);
  push32(c, c.edx);
  push32(c, c.esi);
  c.eax = 0;
  for (;;) {
    recomp::service_check(c);
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    if (!look_up_font_b_keeping<L>(c, return_point(self, 1))) return;
    if (c.cf) {
      c.eax += static_cast<u32>(get(c, L::extra_glyph_advance));
      continue;
    }
    if (static_cast<i8>(dl(c)) <= 0) break;
    if (const std::optional<u32> width = measured_width<L>(c, dl(c))) c.eax += *width;
  }
  c.esi = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  guest_return(c);
}

// ESI = the first character of the longest tail of the text at ESI whose
// font B width fits ECX pixels. The walk goes back from the text's zero byte
// and stops at a byte that ends a text, so the text must follow one.
template <class L>
void find_fitting_text_tail(CpuState& c) {
  constexpr recomp::Routine self = L::find_fitting_text_tail;
  recomp::function_entry(c, self);
  put(c, L::fit_width_budget, c.ecx);
  while (rd8(c, c.esi) != 0) {
    recomp::service_check(c);
    c.esi += 1;
  }
  for (;;) {
    recomp::service_check(c);
    c.esi -= 1;
    c.edx = rd8(c, c.esi);
    if (!look_up_font_b_keeping<L>(c, return_point(self, 1))) return;
    u32 width = 0;
    if (c.cf) {
      width = static_cast<u32>(get(c, L::extra_glyph_advance));
    } else {
      if (static_cast<i8>(dl(c)) <= 0) break;
      const std::optional<u32> w = measured_width<L>(c, dl(c));
      if (!w) continue;  // passed over, the budget unchanged
      width = *w;
    }
    c.eax = width;
    recomp::set_compare_flags(c, c.ecx, width, 4);
    c.ecx -= width;
    if (static_cast<i32>(c.ecx) < 0) break;
  }
  c.esi += 1;
  guest_return(c);
}

// The DOS release's line text: EAX, EBX = x, y; ESI = the text in font A's
// images plus `line_text_glyph_offset`, without a box or framed letters
// (codes 1-31 draw the images before font A's). Every register kept; the
// clip rectangle's left and top end at 0.
void draw_text_at_pen(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_text_at_pen;
  recomp::function_entry(c, self);
  put(c, L::line_text_pen_x, c.eax);
  put(c, L::line_text_pen_y, c.ebx);
  recomp::push_all_registers(c);
  for (;;) {
    recomp::service_check(c);
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    GUEST_CALL(c, L::lookup_extended_glyph_font_a, return_point(self, 1));
    if (c.cf) {
      if (!draw_extended_glyph<L>(c, return_point(self, 2))) return;
    } else {
      if (static_cast<i8>(dl(c)) <= 0) break;
      put(c, L::line_text_last_char, dl(c));
      if (dl(c) != ' ') {
        if (const std::optional<u32> image = letter_image<L>(dl(c), 1)) {
          if (!draw_letter<L>(c, *image, get(c, L::line_text_glyph_offset), return_point(self, 3))) return;
        }
      }
      advance_pen<L>(c, get(c, L::line_text_last_char));
    }
    put(c, L::line_text_pen_x, c.eax);
    put(c, L::line_text_pen_y, c.ebx);
  }
  recomp::pop_all_registers(c);
  put(c, L::image_clip_left, 0);
  put(c, L::image_clip_top, 0);
  guest_return(c);
}

// `draw_text_at_pen` at glyph offset 0, keeping the glyph map's two results.
void draw_text_font_a(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_text_font_a;
  recomp::function_entry(c, self);
  push32(c, static_cast<u32>(get(c, L::extra_glyph_advance)));
  push32(c, static_cast<u32>(get(c, L::extra_glyph_raise)));
  put(c, L::line_text_glyph_offset, 0);
  GUEST_CALL(c, L::draw_text_at_pen, return_point(self, 1));
  put(c, L::extra_glyph_raise, static_cast<i32>(pop32(c)));
  put(c, L::extra_glyph_advance, static_cast<i32>(pop32(c)));
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_clipped_text)
KOLV_FOR_BOTH_RELEASES(draw_clipped_text_font_a)
KOLV_FOR_BOTH_RELEASES(draw_clipped_text_font_b)
KOLV_FOR_BOTH_RELEASES(measure_text_font_b)
KOLV_FOR_BOTH_RELEASES(find_fitting_text_tail)

}  // namespace kolv
