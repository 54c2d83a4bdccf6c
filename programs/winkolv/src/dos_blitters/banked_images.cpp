// Row-coded images on the banked 640-wide SVGA screen. The screen is seen
// through the 64 KB window at 0xA0000; a band of rows never holds a bank
// boundary, so the band routines test the window once, after the band, and
// step to the next bank when the next line starts beyond it. The one line
// per boundary is drawn pixel by pixel with a 16-bit step of DI, which wraps
// at the window's end, where the next bank is selected.
#include "dos_blitters/banked_images.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using L = Dos;

constexpr u32 banked_line_bytes = 640;
constexpr u32 banked_window_end = 0xB0000;
constexpr u32 banked_bank_bytes = 0x10000;
constexpr u32 banked_window_start = 0xA0000;
constexpr u8 banked_silhouette_colour = 255;
constexpr u32 image_not_in_memory = 0xFFFFFFFFu;

// The row methods of the four row codes (0, 2, 4, 6).
enum class RowMethod { copy, transparent, remap, transparent_remap };

// A routine's table of row methods and the labels of its methods, in code
// order.
struct RowMethods {
  u32 table;
  u32 labels[4];
};

constexpr RowMethods sprite_rows_methods{L::sprite_rows_svga_methods,
                                         {L::sprite_rows_svga_copy, L::sprite_rows_svga_transparent,
                                          L::sprite_rows_svga_remap, L::sprite_rows_svga_transparent_remap}};
constexpr RowMethods sprite_rows_8_methods{L::sprite_rows_svga_8_methods,
                                           {L::sprite_rows_svga_8_copy, L::sprite_rows_svga_8_transparent,
                                            L::sprite_rows_svga_8_remap, L::sprite_rows_svga_8_transparent_remap}};
constexpr RowMethods sprite_rows_16_methods{
    L::sprite_rows_svga_16_methods,
    {L::sprite_rows_svga_16_copy, L::sprite_rows_svga_16_transparent, L::sprite_rows_svga_16_remap,
     L::sprite_rows_svga_16_transparent_remap}};
constexpr RowMethods sprite_rows_32_methods{
    L::sprite_rows_svga_32_methods,
    {L::sprite_rows_svga_32_copy, L::sprite_rows_svga_32_transparent, L::sprite_rows_svga_32_remap,
     L::sprite_rows_svga_32_transparent_remap}};
constexpr RowMethods clipped_rows_methods{L::clipped_rows_svga_methods,
                                          {L::clipped_rows_svga_copy, L::clipped_rows_svga_transparent,
                                           L::clipped_rows_svga_remap, L::clipped_rows_svga_transparent_remap}};
constexpr RowMethods split_row_methods{L::split_row_svga_methods,
                                       {L::split_row_svga_copy, L::split_row_svga_transparent,
                                        L::split_row_svga_remap, L::split_row_svga_transparent_remap}};

// The row dispatch: reads the row code at EBP (EAX = the code, EBP past it)
// and the method address at table + 2 x code. Returns the method, or -1
// with `target` = the address the table names when that is none of the
// routine's methods (the dispatch then jumps there).
int dispatch_row(CpuState& c, const RowMethods& methods, u32& target) {
  c.eax = rd8(c, c.ebp);
  ++c.ebp;
  target = rd32(c, methods.table + 2 * c.eax);
  for (int m = 0; m < 4; ++m)
    if (methods.labels[m] == target) return m;
  return -1;
}

bool remaps(RowMethod m) { return m == RowMethod::remap || m == RowMethod::transparent_remap; }

// One stored pixel written at `at` by the row's method (a stored 0 is left
// out by the transparent methods before any translation).
inline void draw_pixel(CpuState& c, RowMethod m, u8 stored, u32 at) {
  switch (m) {
    case RowMethod::copy:
      wr8(c, at, stored);
      break;
    case RowMethod::transparent:
      if (stored != 0) wr8(c, at, stored);
      break;
    case RowMethod::remap:
      wr8(c, at, rd8(c, L::ColourRemapTable + stored));
      break;
    case RowMethod::transparent_remap:
      if (stored != 0) wr8(c, at, rd8(c, L::ColourRemapTable + stored));
      break;
  }
}

// `count` pixels of a row that lies in the window, from ESI to EDI, both
// stepped. A count of 0 draws nothing (the counted loops of the methods
// would otherwise run 2^32 times).
void draw_row_in_window(CpuState& c, RowMethod m, u32 count) {
  for (u32 i = 0; i < count; ++i) draw_pixel(c, m, rd8(c, c.esi + i), c.edi + i);
  c.esi += count;
  c.edi += count;
}

// The next bank, with every general register saved around the switch.
[[nodiscard]] bool select_next_bank(CpuState& c, u32 return_address) {
  recomp::push_all_registers(c);
  c.eax = static_cast<u32>(get(c, L::current_svga_bank)) + 1;
  GUEST_CALL_OR(c, L::set_svga_bank, return_address, false);
  recomp::pop_all_registers(c);
  return true;
}

// After a band or a row: when EDI has left the window, the next bank and
// EDI back at the same place in it.
[[nodiscard]] bool step_bank_past_window(CpuState& c, u32 return_address) {
  if (c.edi < banked_window_end) return true;
  GUEST_GO_ON_OR(select_next_bank(c, return_address), false);
  c.edi -= banked_bank_bytes;
  return true;
}

// The 16-bit step of DI on a line that holds a bank boundary: at the wrap
// the next bank is selected (ECX = the pixels of the row still to draw).
[[nodiscard]] bool step_across_window(CpuState& c, u32 return_address) {
  recomp::set_di(c, recomp::di(c) + 1);
  if (recomp::di(c) != 0) return true;
  return select_next_bank(c, return_address);
}

// A band of whole rows of one width: `width` 0 for the general routine (EBX
// = the width, the low byte setting the 4-pixel groups), else the unrolled
// copy's width.
void draw_row_band(CpuState& c, recomp::Routine self, const RowMethods& methods, u32 width) {
  recomp::function_entry(c, self);
  u32 pixels = width;
  if (width == 0) {
    const u32 groups = recomp::bl(c) >> 2;
    recomp::set_dh(c, groups);
    pixels = 4 * groups;
    c.ebx = banked_line_bytes - c.ebx;
  } else {
    c.ecx = banked_line_bytes - width;
    c.ebx = L::ColourRemapTable;
  }
  for (;;) {
    u32 target = 0;
    const int m = dispatch_row(c, methods, target);
    if (m < 0) return recomp::call_guest_address(c, target);
    const RowMethod method = static_cast<RowMethod>(m);
    if (width == 0 && method != RowMethod::copy) {
      // The general width counts its 4-pixel groups; the copy is one
      // string move.
      for (u32 g = 0; g < pixels / 4; ++g) {
        for (u32 i = 0; i < 4; ++i) draw_pixel(c, method, rd8(c, c.esi + i), c.edi + i);
        c.esi += 4;
        c.edi += 4;
        recomp::service_check(c);
      }
    } else {
      draw_row_in_window(c, method, pixels);
    }
    if (width == 0) {
      c.ecx = 0;
      c.edi += c.ebx;
    } else {
      c.edi += c.ecx;
    }
    recomp::set_dl(c, recomp::dl(c) - 1);
    if (recomp::dl(c) == 0) break;
    recomp::service_check(c);
  }
  if (!step_bank_past_window(c, return_point(self, 1))) return;
  recomp::guest_return(c);
}

}  // namespace

void draw_sprite_rows_svga(CpuState& c) { draw_row_band(c, L::draw_sprite_rows_svga, sprite_rows_methods, 0); }
void draw_sprite_rows_svga_8(CpuState& c) { draw_row_band(c, L::draw_sprite_rows_svga_8, sprite_rows_8_methods, 8); }
void draw_sprite_rows_svga_16(CpuState& c) {
  draw_row_band(c, L::draw_sprite_rows_svga_16, sprite_rows_16_methods, 16);
}
void draw_sprite_rows_svga_32(CpuState& c) {
  draw_row_band(c, L::draw_sprite_rows_svga_32, sprite_rows_32_methods, 32);
}

void draw_clipped_rows_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_clipped_rows_svga;
  recomp::function_entry(c, self);
  const u32 pixels = recomp::bl(c);
  recomp::set_dh(c, pixels);
  c.ebx = banked_line_bytes - c.ebx;
  for (;;) {
    push32(c, c.ecx);
    u32 target = 0;
    const int m = dispatch_row(c, clipped_rows_methods, target);
    if (m < 0) return recomp::call_guest_address(c, target);
    draw_row_in_window(c, static_cast<RowMethod>(m), pixels);
    c.edi += c.ebx;
    c.ecx = pop32(c);
    c.esi += c.ecx;
    recomp::set_dl(c, recomp::dl(c) - 1);
    if (recomp::dl(c) == 0) break;
    recomp::service_check(c);
  }
  if (!step_bank_past_window(c, return_point(self, 1))) return;
  recomp::guest_return(c);
}

void draw_split_row_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_split_row_svga;
  recomp::function_entry(c, self);
  push32(c, c.ecx);
  const u32 pixels = recomp::bl(c);
  recomp::set_dh(c, pixels);
  c.ebx = banked_line_bytes - c.ebx;
  u32 target = 0;
  const int index = dispatch_row(c, split_row_methods, target);
  if (index < 0) return recomp::call_guest_address(c, target);
  const auto m = static_cast<RowMethod>(index);
  // The translating methods hold the table in EBX for the whole row.
  const u32 line_step = c.ebx;
  if (remaps(m)) c.ebx = L::ColourRemapTable;
  for (u32 i = 0; i < pixels; ++i) {
    c.ecx = pixels - i;
    draw_pixel(c, m, rd8(c, c.esi), c.edi);
    ++c.esi;
    if (!step_across_window(c, return_point(self, 1))) return;
  }
  c.ecx = 0;
  c.ebx = line_step;
  c.edi += c.ebx;
  if (!step_bank_past_window(c, return_point(self, 2))) return;
  c.ecx = pop32(c);
  c.esi += c.ecx;
  recomp::guest_return(c);
}

void draw_silhouette_rows_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_silhouette_rows_svga;
  recomp::function_entry(c, self);
  // The band's row codes are passed over unread.
  c.ebp += c.edx;
  push32(c, c.ebp);
  c.ebp = c.ecx;
  const u32 pixels = recomp::bl(c);
  recomp::set_dh(c, pixels);
  c.ebx = banked_line_bytes - c.ebx;
  recomp::set_ah(c, banked_silhouette_colour);
  for (;;) {
    for (u32 i = 0; i < pixels; ++i) {
      const u8 stored = rd8(c, c.esi + i);
      if (stored != 0) wr8(c, c.edi + i, banked_silhouette_colour);
    }
    c.esi += pixels;
    c.edi += pixels;
    c.ecx = 0;
    c.edi += c.ebx;
    c.esi += c.ebp;
    recomp::set_dl(c, recomp::dl(c) - 1);
    if (recomp::dl(c) == 0) break;
    recomp::service_check(c);
  }
  if (!step_bank_past_window(c, return_point(self, 1))) return;
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

void draw_silhouette_split_row_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_silhouette_split_row_svga;
  recomp::function_entry(c, self);
  push32(c, c.ecx);
  const u32 pixels = recomp::bl(c);
  c.ebx = banked_line_bytes - c.ebx;
  ++c.ebp;  // the row code is passed over
  recomp::set_ah(c, banked_silhouette_colour);
  for (u32 i = 0; i < pixels; ++i) {
    c.ecx = pixels - i;
    const u8 stored = rd8(c, c.esi);
    ++c.esi;
    if (stored != 0) wr8(c, c.edi, banked_silhouette_colour);
    if (!step_across_window(c, return_point(self, 1))) return;
  }
  c.ecx = 0;
  c.edi += c.ebx;
  if (!step_bank_past_window(c, return_point(self, 2))) return;
  c.ecx = pop32(c);
  c.esi += c.ecx;
  recomp::guest_return(c);
}

namespace {

// The working values of one image drawing, kept beside the code (the
// pointer's drawing saves and restores them around its own).
namespace image_field {
constexpr u32 x = 0;
constexpr u32 y = 4;
constexpr u32 width = 8;
constexpr u32 rows = 12;
constexpr u32 skip = 16;
}  // namespace image_field

u32 field(CpuState& c, u32 f) { return rd32(c, L::SvgaImageDrawState + f); }
i32 signed_field(CpuState& c, u32 f) { return static_cast<i32>(field(c, f)); }
void set_field(CpuState& c, u32 f, u32 v) { wr32(c, L::SvgaImageDrawState + f, v); }
void set_field(CpuState& c, u32 f, i32 v) { set_field(c, f, static_cast<u32>(v)); }

// The drawing rectangle in view coordinates, right and bottom exclusive.
i32 rectangle_left(CpuState& c) { return static_cast<i32>(rd32(c, L::view_clip_left.address)); }
i32 rectangle_top(CpuState& c) { return static_cast<i32>(rd32(c, L::clip_top.address)); }
i32 rectangle_right(CpuState& c) { return static_cast<i32>(rd32(c, L::view_width.address)); }
i32 rectangle_bottom(CpuState& c) { return static_cast<i32>(rd32(c, L::view_height.address)); }

// 32-bit wrapping arithmetic on signed values, as the game's code does it.
i32 wrap_add(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b)); }
i32 wrap_sub(i32 a, i32 b) { return static_cast<i32>(static_cast<u32>(a) - static_cast<u32>(b)); }

u32 widen16(u32 v) { return static_cast<u32>(static_cast<i32>(static_cast<i16>(v))); }

// The band routine and the split-row routine of one way of drawing, and
// whether they take the stored pixels to pass over in ECX.
struct RowFamily {
  recomp::Routine band;
  recomp::Routine split;
  bool passes_skip;
};

// The band loop: bands up to the next line that holds a bank boundary, that
// line with the split-row routine, until no rows are left. The working
// values are read back from guest memory after every call.
[[nodiscard]] bool draw_bands(CpuState& c, const RowFamily& family) {
  constexpr recomp::Routine self = L::draw_image_svga;
  for (;;) {
    const u32 run = rd8(c, L::BankRunTable + field(c, image_field::y));
    const u32 rows = field(c, image_field::rows);
    c.ecx = family.passes_skip ? field(c, image_field::skip) : 0;
    if (run == 0) {
      c.ebx = field(c, image_field::width);
      GUEST_CALL_OR(c, family.split, return_point(self, 3), false);
      set_field(c, image_field::y, field(c, image_field::y) + 1);
      set_field(c, image_field::rows, field(c, image_field::rows) - 1);
    } else if (rows < run) {
      c.edx = rows;
      c.ebx = field(c, image_field::width);
      GUEST_CALL_OR(c, family.band, return_point(self, 4), false);
      return true;
    } else {
      c.edx = run;
      c.ebx = field(c, image_field::width);
      push32(c, c.edx);
      GUEST_CALL_OR(c, family.band, return_point(self, 5), false);
      const u32 drawn = pop32(c);
      set_field(c, image_field::y, field(c, image_field::y) + drawn);
      set_field(c, image_field::rows, field(c, image_field::rows) - drawn);
    }
    if (field(c, image_field::rows) == 0) return true;
    recomp::service_check(c);
  }
}

recomp::Routine unclipped_band_routine(u32 width) {
  switch (width) {
    case 8:
      return L::draw_sprite_rows_svga_8;
    case 16:
      return L::draw_sprite_rows_svga_16;
    case 32:
      return L::draw_sprite_rows_svga_32;
    default:
      return L::draw_sprite_rows_svga;
  }
}

}  // namespace

void draw_image_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_image_svga;
  recomp::function_entry(c, self);
  push32(c, c.ebp);
  const auto leave = [&c]() {
    c.ebp = pop32(c);
    recomp::guest_return(c);
  };
  c.eax = widen16(c.eax);
  c.ebx = widen16(c.ebx);
  c.ecx = widen16(c.ecx);
  if ((c.ecx & 0xFFFF) >= get(c, L::image_pointer_count)) return leave();
  for (const u32 r : {c.eax, c.ebx, c.ecx}) push32(c, r);
  GUEST_CALL(c, L::ensure_image_resident, return_point(self, 1));
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  set_field(c, image_field::x, c.eax);
  set_field(c, image_field::y, c.ebx);
  set_field(c, image_field::skip, 0u);

  // An image that is still not in memory draws nothing.
  const u32 image = rd32(c, L::ImagePointerTable + 4 * c.ecx);
  if (image == image_not_in_memory) return leave();
  const u32 height = rd8(c, image);
  set_field(c, image_field::rows, height);
  set_field(c, image_field::width, 8 * static_cast<u32>(rd8(c, image + 1)));
  c.ebp = image + 2;
  c.esi = (image + 2 + height + 3) & ~3u;
  // An image without rows draws nothing (the band loop counts rows down to 0).
  if (height == 0) return leave();

  i32 x = static_cast<i32>(c.eax), y = static_cast<i32>(c.ebx);
  i32 rows = static_cast<i32>(height);
  i32 width = signed_field(c, image_field::width);
  if (y >= rectangle_bottom(c) || wrap_add(y, rows) <= 0) return leave();
  if (x >= rectangle_right(c) || wrap_add(x, width) <= 0) return leave();

  const i32 top = rectangle_top(c);
  if (wrap_sub(y, top) < 0) {
    const i32 cut = wrap_sub(top, y);
    rows = wrap_sub(rows, cut);
    if (rows <= 0) return leave();
    c.ebp += static_cast<u32>(cut);
    c.esi += static_cast<u32>(cut) * static_cast<u32>(width);
    y = top;
  }
  const i32 bottom = rectangle_bottom(c);
  if (wrap_add(y, rows) > bottom) {
    rows = wrap_sub(bottom, y);
    if (rows <= 0) return leave();
  }
  bool clipped = false;
  const i32 left = rectangle_left(c);
  if (wrap_sub(x, left) < 0) {
    const i32 cut = wrap_sub(left, x);
    width = wrap_sub(width, cut);
    if (width <= 0) return leave();
    set_field(c, image_field::skip, cut);
    c.esi += static_cast<u32>(cut);
    x = left;
    clipped = true;
  } else {
    const i32 excess = wrap_sub(wrap_add(x, width), rectangle_right(c));
    if (excess > 0) {
      set_field(c, image_field::skip, excess);
      width = wrap_sub(width, excess);
      clipped = true;
    }
  }
  const bool silhouette = get(c, L::ImageSilhouetteFlag) == 1;

  // Placed on the page being drawn, with the bank that holds its first pixel.
  x = wrap_add(x, static_cast<i32>(rd32(c, L::screen_origin)));
  y = wrap_add(y, static_cast<i32>(rd32(c, L::screen_origin + 4)));
  set_field(c, image_field::x, x);
  set_field(c, image_field::y, y);
  set_field(c, image_field::width, width);
  set_field(c, image_field::rows, rows);
  c.edi = static_cast<u32>(y) * banked_line_bytes + static_cast<u32>(x);
  c.eax = (c.edi >> 16) + get(c, L::svga_draw_page_bank);
  push32(c, c.edi);
  GUEST_CALL(c, L::set_svga_bank, return_point(self, 2));
  c.edi = banked_window_start + (pop32(c) & 0xFFFF);

  if (silhouette) {
    if (!draw_bands(c, {L::draw_silhouette_rows_svga, L::draw_silhouette_split_row_svga, true})) return;
    put(c, L::ImageSilhouetteFlag, 0);
  } else if (clipped) {
    if (!draw_bands(c, {L::draw_clipped_rows_svga, L::draw_split_row_svga, true})) return;
  } else {
    if (!draw_bands(c, {unclipped_band_routine(static_cast<u32>(width)), L::draw_split_row_svga, false})) return;
  }
  leave();
}

namespace {

void enter_image_drawing(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  recomp::enter_guest_function(c, L::draw_image_svga.address);
}

}  // namespace

void draw_image_svga_jump_1(CpuState& c) { enter_image_drawing(c, L::draw_image_svga_jump_1); }
void draw_image_svga_jump_2(CpuState& c) { enter_image_drawing(c, L::draw_image_svga_jump_2); }
void draw_image_svga_jump_3(CpuState& c) { enter_image_drawing(c, L::draw_image_svga_jump_3); }

}  // namespace kolv
