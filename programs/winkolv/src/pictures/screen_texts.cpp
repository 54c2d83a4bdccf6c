// The picture screens' texts. Each font is a run of images in the game's
// image set: letters (either case), digits and a few signs by glyph index,
// the pen moving by the glyph's width plus 3; a space moves it by 10 with no
// glyph. The large and small fonts ask their glyph map for the accented
// letters first; the variant font has one sign of its own (code 0x81).
#include "pictures/screen_texts.h"

#include "text/text_drawing.h"

namespace kolv {
namespace {

using recomp::ax;
using recomp::cx;
using recomp::dl;
using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

enum class ScreenFont { large, small, variant };

// The glyph index of a code, -1 for a code the font skips. Index 40 of the
// large and small fonts and 38 and 41 of the variant font have no code.
constexpr int glyph_index(ScreenFont font, u8 code) {
  if (code >= 'A' && code <= 'Z') return code - 'A';
  if (code >= 'a' && code <= 'z') return code - 'a';
  if (code >= '0' && code <= '9') return 26 + code - '0';
  const bool variant = font == ScreenFont::variant;
  switch (code) {
    case '.': return 36;
    case ',': return 37;
    case '?': return variant ? 39 : 38;
    case '"': return variant ? 40 : 39;
    case ':': return variant ? 42 : 41;
    case '-': return variant ? 43 : font == ScreenFont::small ? 42 : -1;
    default: return -1;
  }
}

// The measuring routines' map: the small font's has no hyphen.
constexpr int measured_index(ScreenFont font, u8 code) { return code == '-' ? -1 : glyph_index(font, code); }

template <class L>
constexpr u32 font_base(ScreenFont font) {
  if (font == ScreenFont::large) return L::large_screen_font_base;
  if (font == ScreenFont::small) return L::small_screen_font_base;
  return L::variant_screen_font_base;
}

// The variant font reads the small font's widths at its own indices.
template <class L>
constexpr u32 font_widths(ScreenFont font) {
  return font == ScreenFont::large ? L::large_glyph_widths : L::small_glyph_widths;
}

template <class L>
constexpr recomp::Routine font_lookup(ScreenFont font) {
  return font == ScreenFont::large ? L::lookup_extended_glyph_large : L::lookup_extended_glyph_small;
}

// Call sites of the drawing loops.
enum Site : u32 { lookup_site = 1, extended_site, glyph_site, sign_site };

template <class L>
[[nodiscard]] bool call_draw_image(CpuState& c, u32 return_address) {
  return recomp::call_guest_indirect(c, draw_image_routine<L>(c), return_address);
}

// After an extended glyph's draw call: the registers back, the pen moved by
// the glyph map's advance.
template <class L>
void finish_extended_glyph(CpuState& c) {
  recomp::pop_all_registers(c);
  c.ecx = static_cast<u32>(get(c, L::extra_glyph_advance));
  c.eax += c.ecx;
}

// A glyph of the font's table: image ECX plus `glyph_image_offset`, then the
// pen moved by its width plus 3 (the 3 added to AX alone). EDI ends with the
// character's EDX.
template <class L>
[[nodiscard]] bool draw_plain_glyph(CpuState& c, ScreenFont font, u32 index, u32 return_address) {
  const u32 base = font_base<L>(font);
  c.ecx = base + index;
  push32(c, c.edx);
  push32(c, c.eax);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.esi);
  recomp::set_cx(c, cx(c) + get(c, L::glyph_image_offset));
  if (!call_draw_image<L>(c, return_address)) return false;
  c.esi = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.edi = pop32(c);
  c.ecx -= base;
  recomp::set_cl(c, rd8(c, font_widths<L>(font) + c.ecx));
  recomp::set_ax(c, ax(c) + 3u);
  c.eax += c.ecx;
  return true;
}

// The character loop of the three drawing routines, from the reading of the
// next byte to the return. `self` is the routine whose code it is.
template <class L>
void screen_text_loop(CpuState& c, recomp::Routine self, ScreenFont font) {
  for (;;) {
    recomp::service_check(c);
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    if (font != ScreenFont::variant) {
      GUEST_CALL(c, font_lookup<L>(font), return_point(self, lookup_site));
      if (c.cf) {
        recomp::push_all_registers(c);
        c.ebx -= static_cast<u32>(get(c, L::extra_glyph_raise));
        if (!call_draw_image<L>(c, return_point(self, extended_site))) return;
        finish_extended_glyph<L>(c);
        continue;
      }
      recomp::set_logic_flags(c, dl(c), 1);
      // The zero byte, or a code from 0x80 that the glyph map doesn't take.
      if (static_cast<i8>(dl(c)) <= 0) return guest_return(c);
    } else {
      recomp::set_logic_flags(c, dl(c), 1);
      if (dl(c) == 0) return guest_return(c);
      if (dl(c) == 0x81) {
        recomp::push_all_registers(c);
        recomp::set_cx(c, L::variant_screen_sign_image);
        c.ebx -= 4;
        if (!call_draw_image<L>(c, return_point(self, sign_site))) return;
        recomp::pop_all_registers(c);
        c.eax += 13;
        continue;
      }
    }
    if (dl(c) == ' ') {
      c.eax += 10;
      continue;
    }
    const int index = glyph_index(font, dl(c));
    if (index < 0) continue;
    if (!draw_plain_glyph<L>(c, font, static_cast<u32>(index), return_point(self, glyph_site))) return;
  }
}

// AX = the text's width: a glyph of the table counts its width plus 3, a
// space 10, an extended glyph 32 (large) or 16 (small) whatever its advance,
// any other code 0.
template <class L>
void measure_screen_text(CpuState& c, recomp::Routine self, ScreenFont font) {
  recomp::function_entry(c, self);
  put(c, L::text_width_accumulator, 0);
  for (;;) {
    recomp::service_check(c);
    c.edx = rd8(c, c.esi);
    c.esi += 1;
    GUEST_CALL(c, font_lookup<L>(font), return_point(self, 1));
    u32 count = 0;
    if (c.cf) {
      count = font == ScreenFont::large ? 32 : 16;
    } else {
      recomp::set_logic_flags(c, dl(c), 1);
      if (static_cast<i8>(dl(c)) <= 0) {
        recomp::set_ax(c, get(c, L::text_width_accumulator));
        return guest_return(c);
      }
      const int index = measured_index(font, dl(c));
      if (dl(c) == ' ') {
        count = 10;
      } else if (index >= 0) {
        recomp::set_cx(c, rd8(c, font_widths<L>(font) + static_cast<u32>(index)));
        recomp::set_cx(c, cx(c) + 3u);
        count = cx(c);
      }
    }
    put(c, L::text_width_accumulator, get(c, L::text_width_accumulator) + count);
  }
}

// The list routines: entries {x, y, text} one after another up to the word
// 0xFFFF; a negative x draws in the large font at -x, any other in the small
// font followed by the list's suffix at x 212.
template <class L>
void draw_text_list(CpuState& c, recomp::Routine self, recomp::Global<u32> list) {
  recomp::function_entry(c, self);
  c.edi = get(c, list);
  for (;;) {
    recomp::service_check(c);
    recomp::set_ax(c, rd16(c, c.edi));
    recomp::set_bx(c, rd16(c, c.edi + 2));
    c.esi = c.edi + 4;
    if (static_cast<i16>(ax(c)) < 0) {
      recomp::set_ax(c, 0u - ax(c));
      GUEST_CALL(c, L::draw_screen_text_large, return_point(self, 1));
    } else {
      GUEST_CALL(c, L::draw_screen_text_small, return_point(self, 2));
      push32(c, c.esi);
      c.eax = 212;
      c.esi = L::list_suffix_text;
      GUEST_CALL(c, L::draw_screen_text_small, return_point(self, 3));
      c.esi = pop32(c);
    }
    c.edi = c.esi;
    const u16 next = rd16(c, c.edi);
    recomp::set_compare_flags(c, next, 0xFFFF, 2);
    if (next == 0xFFFF) return guest_return(c);
  }
}

// The number tables: 10-byte entries {x, y, digits, value address} up to an
// x of 0xFFFF; each value (a word) drawn as that many digits, in the large
// font at -x when x is negative, else in the small font.
template <class L>
void draw_number_table(CpuState& c, recomp::Routine self, u32 table) {
  recomp::function_entry(c, self);
  c.esi = table;
  for (;;) {
    recomp::service_check(c);
    recomp::set_ax(c, rd16(c, c.esi));
    recomp::set_bx(c, rd16(c, c.esi + 2));
    recomp::set_compare_flags(c, ax(c), 0xFFFF, 2);
    if (ax(c) == 0xFFFF) return guest_return(c);
    push32(c, c.esi);
    push32(c, c.eax);
    push32(c, c.ebx);
    recomp::set_dx(c, rd16(c, rd32(c, c.esi + 6)));
    recomp::set_cx(c, rd16(c, c.esi + 4));
    GUEST_CALL(c, L::format_decimal_16, return_point(self, 1));
    c.ebx = pop32(c);
    c.eax = pop32(c);
    c.esi = L::number_text;
    if (static_cast<i16>(ax(c)) < 0) {
      recomp::set_ax(c, 0u - ax(c));
      GUEST_CALL(c, L::draw_screen_text_large, return_point(self, 2));
    } else {
      GUEST_CALL(c, L::draw_screen_text_small, return_point(self, 3));
    }
    c.esi = pop32(c) + 10;
  }
}

}  // namespace

template <class L>
void draw_screen_text_large(CpuState& c) {
  recomp::function_entry(c, L::draw_screen_text_large);
  put(c, L::glyph_image_offset, 0);
  screen_text_loop<L>(c, L::draw_screen_text_large, ScreenFont::large);
}

template <class L>
void draw_screen_text_small(CpuState& c) {
  recomp::function_entry(c, L::draw_screen_text_small);
  put(c, L::glyph_image_offset, 0);
  screen_text_loop<L>(c, L::draw_screen_text_small, ScreenFont::small);
}

// The caller chooses the glyph set in `glyph_image_offset`.
template <class L>
void draw_screen_text_variant(CpuState& c) {
  recomp::function_entry(c, L::draw_screen_text_variant);
  screen_text_loop<L>(c, L::draw_screen_text_variant, ScreenFont::variant);
}

// Entered at the draw call of the small font's extended glyph: the call with
// the registers as they stand, then the rest of that path (the registers
// popped from the stack) and the small font's loop up to its return.
void small_text_extended_draw(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::small_text_extended_draw);
  GUEST_CALL_INDIRECT(c, draw_image_routine<L>(c), return_point(L::small_text_extended_draw, 1));
  finish_extended_glyph<L>(c);
  screen_text_loop<L>(c, L::draw_screen_text_small, ScreenFont::small);
}

template <class L>
void measure_screen_text_large(CpuState& c) {
  measure_screen_text<L>(c, L::measure_screen_text_large, ScreenFont::large);
}

template <class L>
void measure_screen_text_small(CpuState& c) {
  measure_screen_text<L>(c, L::measure_screen_text_small, ScreenFont::small);
}

// ECX = seconds (the low 16 bits): CX = hours, AX = minutes, BX = DX =
// seconds, by the two 16-bit divisions of the game's code; EAX keeps the
// upper half of ECX, EBX and EDX end with upper halves of 0.
template <class L>
void split_seconds_hms(CpuState& c) {
  recomp::function_entry(c, L::split_seconds_hms);
  c.eax = c.ecx;
  c.edx = 0;
  c.ebx = 3600;
  recomp::divide_u16(c, c.ebx);
  recomp::set_cx(c, ax(c));
  recomp::set_ax(c, recomp::dx(c));
  c.ebx = 60;
  c.edx = 0;
  recomp::divide_u16(c, c.ebx);
  recomp::set_bx(c, recomp::dx(c));
  guest_return(c);
}

// ECX seconds drawn in the small font at EAX, EBX as "h:mm:ss" (the hours
// modulo 10); every register kept.
template <class L>
void draw_time_hms(CpuState& c) {
  constexpr recomp::Routine self = L::draw_time_hms;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx;
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::split_seconds_hms, return_point(self, 1));
  put(c, L::time_split_minutes, c.eax);
  put(c, L::time_split_seconds, c.ebx);
  put(c, L::time_split_hours, c.ecx);
  struct Field {
    recomp::Global<u32> value;
    u32 digits, at;
    u8 after;  // the byte that follows the field's digits
  };
  const Field fields[] = {{L::time_split_hours, 1, 0, ':'},
                          {L::time_split_minutes, 2, 2, ':'},
                          {L::time_split_seconds, 2, 5, 0}};
  u32 site = 2;
  for (const Field& f : fields) {
    recomp::set_dx(c, get(c, f.value));
    recomp::set_cx(c, f.digits);
    GUEST_CALL(c, L::format_decimal_16, return_point(self, site++));
    for (u32 k = 0; k < f.digits; ++k) wr8(c, L::time_text + f.at + k, rd8(c, L::number_text + k));
    wr8(c, L::time_text + f.at + f.digits, f.after);
  }
  c.eax = x;
  c.ebx = y;
  c.esi = L::time_text;
  GUEST_CALL(c, L::draw_screen_text_small, return_point(self, site));
  recomp::pop_all_registers(c);
  guest_return(c);
}

// EDX written as exactly CX decimal digits at EDI (the value modulo 10 to
// the power CX, zero padded, no terminator); every register kept. A count of
// 0 writes nothing, where the game's loop would run 2^32 times.
template <class L>
void write_decimal_digits(CpuState& c) {
  recomp::function_entry(c, L::write_decimal_digits);
  recomp::push_all_registers(c);
  c.eax = c.edx;
  c.ecx = cx(c);
  c.edi = c.edi + c.ecx - 1;
  c.ebx = 10;
  for (; c.ecx != 0; --c.ecx) {
    recomp::service_check(c);
    c.edx = 0;
    recomp::divide_u32(c, c.ebx);
    wr8(c, c.edi, c.edx + 0x30);
    c.edi -= 1;
  }
  recomp::pop_all_registers(c);
  guest_return(c);
}

template <class L>
void draw_text_list_a(CpuState& c) {
  draw_text_list<L>(c, L::draw_text_list_a, L::text_list_pointer_a);
}
template <class L>
void draw_text_list_b(CpuState& c) {
  draw_text_list<L>(c, L::draw_text_list_b, L::text_list_pointer_b);
}
template <class L>
void draw_text_list_c(CpuState& c) {
  draw_text_list<L>(c, L::draw_text_list_c, L::text_list_pointer_c);
}

template <class L>
void draw_number_table_a(CpuState& c) {
  draw_number_table<L>(c, L::draw_number_table_a, L::number_table_a);
}
template <class L>
void draw_number_table_b(CpuState& c) {
  draw_number_table<L>(c, L::draw_number_table_b, L::number_table_b);
}
template <class L>
void draw_number_table_c(CpuState& c) {
  draw_number_table<L>(c, L::draw_number_table_c, L::number_table_c);
}

KOLV_FOR_BOTH_RELEASES(draw_screen_text_large)
KOLV_FOR_BOTH_RELEASES(draw_screen_text_small)
KOLV_FOR_BOTH_RELEASES(draw_screen_text_variant)
KOLV_FOR_BOTH_RELEASES(measure_screen_text_large)
KOLV_FOR_BOTH_RELEASES(measure_screen_text_small)
KOLV_FOR_BOTH_RELEASES(split_seconds_hms)
KOLV_FOR_BOTH_RELEASES(draw_time_hms)
KOLV_FOR_BOTH_RELEASES(write_decimal_digits)
KOLV_FOR_BOTH_RELEASES(draw_text_list_a)
KOLV_FOR_BOTH_RELEASES(draw_text_list_b)
KOLV_FOR_BOTH_RELEASES(draw_text_list_c)
KOLV_FOR_BOTH_RELEASES(draw_number_table_a)
KOLV_FOR_BOTH_RELEASES(draw_number_table_b)
KOLV_FOR_BOTH_RELEASES(draw_number_table_c)

}  // namespace kolv
