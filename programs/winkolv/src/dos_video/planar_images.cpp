// The planar page's image drawing. An image in plane order holds four plane
// blocks, each a row of 2 x W8 bytes per image row; plane block p holds the
// image columns p, p + 4, ... The map mask is written once per plane, then
// every visible row of the plane is stored byte by byte, 82 bytes a screen
// row. The general routine clips on all four sides and draws each row by
// its row code through the method table; the fast entries draw images of
// one width that lie wholly inside the view and hand everything else on.
#include "dos_video/planar_images.h"

#include "cpu/instructions.h"
#include "dos_video/video_calls.h"

namespace kolv {

using namespace dos_video;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 planar_image_limit = 7210;
constexpr u32 planar_screen_row = 82;
constexpr u32 image_not_loaded = 0xFFFFFFFFu;
constexpr u32 direct_drawing_slot = 32;
// Row widths from 128 groups on don't fit the row methods' byte counters.
constexpr u32 planar_group_limit = 128;
constexpr u8 silhouette_colour = 255;
constexpr u32 map_mask_index = 2;

i16 s16(u32 v) { return static_cast<i16>(static_cast<u16>(v)); }
i32 view_right(CpuState& c) { return s16(get(c, L::view_width)); }
i32 view_bottom(CpuState& c) { return s16(get(c, L::view_height)); }
i32 view_top(CpuState& c) { return s16(get(c, L::clip_top)); }

u32 page_start(CpuState& c) { return static_cast<u32>(get(c, L::draw_page_segment)) * 16; }
u32 image_address(CpuState& c, u32 image) { return rd32(c, L::image_pointer_table + 4 * (image & 0xFFFF)); }
// The pixel block follows the header and the row codes, on a dword.
u32 pixel_block(u32 image, u32 rows) { return (image + rows + 5) & ~3u; }

void write_map_mask(CpuState& c, u32 planes) {
  recomp::write_io_port(c, vga_port::sequencer, 2, (planes & 0xFF) << 8 | map_mask_index);
}

[[nodiscard]] bool begin_direct_drawing(CpuState& c, u32 at) {
  return recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * direct_drawing_slot), at);
}

enum class Drawing { by_row_code, silhouette };

// One row of one plane by its method; false when the row code names no
// method (the row loop then jumps there).
enum class RowMethod { copy, transparent, remap, transparent_remap };

void draw_row(CpuState& c, RowMethod method, u32 source, u32 screen, u32 bytes) {
  const bool remap = get(c, L::remap_disabled) == 0;
  if (!remap && method == RowMethod::remap) method = RowMethod::copy;
  if (!remap && method == RowMethod::transparent_remap) method = RowMethod::transparent;
  for (u32 i = 0; i < bytes; ++i) {
    const u8 b = rd8(c, source + i);
    switch (method) {
      case RowMethod::copy:
        wr8(c, screen + i, b);
        break;
      case RowMethod::transparent:
        if (b != 0) wr8(c, screen + i, b);
        break;
      case RowMethod::remap:
        wr8(c, screen + i, rd8(c, L::colour_remap_table + b));
        break;
      case RowMethod::transparent_remap:
        if (b != 0) wr8(c, screen + i, rd8(c, L::colour_remap_table + b));
        break;
    }
    // The copy is one string move; the remap turns once per two bytes, the
    // transparent methods once per byte.
    if (method == RowMethod::transparent || method == RowMethod::transparent_remap ||
        (method == RowMethod::remap && i % 2 == 1))
      recomp::service_check(c);
  }
}

// Clipping, placement and the plane loop of the general routine and of the
// silhouette, from the image header on (AX = x with the phase, BX = y,
// CX = image number). Returns whether the caller goes on to its return.
[[nodiscard]] bool draw_clipped(CpuState& c, recomp::Routine self, u32 site, Drawing drawing) {
  const i32 x = s16(c.eax);
  put(c, L::draw_x, static_cast<u16>(c.eax));
  put(c, L::plane_skip, 0);
  put(c, L::row_skip, 0);
  u32 screen = page_start(c) + static_cast<u32>(x >> 2);
  const u32 image = image_address(c, c.ecx);
  // An image that never came into memory draws nothing.
  if (image == image_not_loaded) return true;
  const u32 height = rd8(c, image);
  u32 groups = rd8(c, image + 1);
  u32 row_codes = image + 2;
  u32 source = pixel_block(image, height);
  if (height == 0 || groups >= planar_group_limit) return true;
  i32 rows = static_cast<i32>(height);
  i32 y = s16(c.ebx);
  // Bottom edge.
  const i32 below = s16(static_cast<u32>(view_bottom(c) - rows - y));
  if (below <= 0) {
    rows += below;
    if (rows <= 0) return true;
    put(c, L::plane_skip, static_cast<u16>(static_cast<u32>(-below) * 2 * groups));
  }
  // Top edge.
  const i32 top = view_top(c);
  if (y < top) {
    const i32 cut = static_cast<i32>(rd32(c, L::clip_top.address)) - y;
    row_codes += static_cast<u32>(cut);
    rows -= cut;
    if (rows <= 0) return true;
    const u32 skipped = static_cast<u16>(static_cast<u32>(cut) * 2 * groups);
    put(c, L::plane_skip, get(c, L::plane_skip) + skipped);
    source += skipped;
    y = top;
  }
  // Right edge, then (only when there is no cut there) the left edge; cuts
  // are whole 8-pixel groups.
  const i32 right = view_right(c);
  const i32 overhang = s16(static_cast<u32>(((x + 8 * static_cast<i32>(groups)) & 0xFFF8) - right));
  if (overhang > 0) {
    if (x >= right) return true;
    // An overhang past one byte of groups, or an image that also reaches
    // more than a group left of column 0, is not drawn.
    if (overhang >= 256 || x < -7) return true;
    const u32 cut = static_cast<u32>(overhang) / 8;
    groups = (groups - cut) & 0xFF;
    if (groups == 0 || (groups & 0x80) != 0) return true;
    put(c, L::row_skip, 2 * cut);
  } else if (x < 0) {
    if (drawing == Drawing::by_row_code && x <= -200) return true;
    if (drawing == Drawing::silhouette && x < -2047) return true;
    const u32 cut = static_cast<u32>(-x) / 8;
    groups = (groups - cut) & 0xFF;
    if (groups == 0 || (groups & 0x80) != 0) return true;
    put(c, L::row_skip, 2 * cut);
    source += 2 * cut;
    screen += 2 * cut;
  }
  // Placement.
  const u32 visible_rows = static_cast<u32>(rows) & 0xFF;
  if (visible_rows == 0) return true;
  wr8(c, L::plane_mask.address, 1u << (static_cast<u32>(x) & 3));
  put(c, L::plane_count, 1);
  screen += rd32(c, L::planar_row_offsets + 4 * (static_cast<u32>(y) & 0xFFFF));
  wr8(c, L::row_words.address, groups);
  if (drawing == Drawing::silhouette && screen >= 0xB0000) {
    GUEST_CALL_OR(c, L::forward_to_shared_routine, return_point(self, site), false);
  }
  static constexpr u32 methods[] = {L::planar_row_copy.address, L::planar_row_transparent.address,
                                    L::planar_row_remap.address, L::planar_row_transparent_remap.address};
  for (;;) {
    // A plane: the first visible row's code, the row count and the first
    // screen byte are kept on the stack while its rows are drawn.
    recomp::push32(c, row_codes);
    recomp::push32(c, visible_rows << 8);
    recomp::push32(c, screen);
    write_map_mask(c, rd8(c, L::plane_mask.address));
    u32 codes = row_codes, at = screen;
    for (u32 r = visible_rows; r != 0; --r) {
      recomp::push32(c, at);
      const u32 bytes = 2 * groups;
      if (drawing == Drawing::silhouette) {
        ++codes;  // passed over unread
        for (u32 i = 0; i < bytes; i += 2) {
          if (rd8(c, source + i) != 0) wr8(c, at + i, silhouette_colour);
          if (rd8(c, source + i + 1) != 0) wr8(c, at + i + 1, silhouette_colour);
          recomp::service_check(c);
        }
      } else {
        const u32 code = rd8(c, codes++);
        const u32 target = rd32(c, L::PlanarRowMethodTable + 2 * code);
        int method = -1;
        for (int m = 0; m < 4; ++m)
          if (methods[m] == target) method = m;
        if (method < 0) {
          // The table names code elsewhere: the row loop jumps there.
          c.esi = source;
          c.edi = at;
          c.ebp = codes;
          c.ecx = groups << 8;
          c.edx = r << 8;
          recomp::call_guest_address(c, target);
          return false;
        }
        draw_row(c, static_cast<RowMethod>(method), source, at, bytes);
      }
      source += bytes;
      at = recomp::pop32(c) + planar_screen_row;
      source += get(c, L::row_skip);
      recomp::service_check(c);
    }
    screen = recomp::pop32(c);
    recomp::pop32(c);
    row_codes = recomp::pop32(c);
    u32 mask = (rd8(c, L::plane_mask.address) * 2) & 0xFF;
    if (mask > 8) {
      mask = 1;
      ++screen;
    }
    wr8(c, L::plane_mask.address, mask);
    source += get(c, L::plane_skip);
    const u32 planes = (get(c, L::plane_count) + 1) & 0xFF;
    put(c, L::plane_count, planes);
    c.esi = source;
    c.edi = screen;
    c.ebp = row_codes;
    if (planes > 4) return true;
    recomp::service_check(c);
  }
}

// The fast entries: the width they draw, the width byte they require (0:
// none), the stored bytes of a plane row and how they are stored.
enum class FastRow { transparent_remap, copy, transparent, first_byte };
struct FastShape {
  i32 width;
  u32 groups;
  u32 bytes;
  FastRow row;
  bool dword_compares;
};

void draw_fast(CpuState& c, recomp::Routine self, const FastShape& shape) {
  recomp::function_entry(c, self);
  if ((c.ecx & 0xFFFF) >= planar_image_limit) return recomp::guest_return(c);
  if (get(c, L::silhouette_flag) != 0) return recomp::enter_guest_function(c, L::draw_planar_image_silhouette.address);
  recomp::set_ax(c, static_cast<u16>(c.eax + get(c, L::drawing_x_shift)));
  const i32 x = s16(c.eax);
  const i32 y = s16(c.ebx);
  if (x < 0 || y < 0) return recomp::enter_guest_function(c, L::draw_planar_image.address);
  const bool past_right = shape.dword_compares
                              ? x + shape.width > static_cast<i32>(rd32(c, L::view_width.address))
                              : s16(static_cast<u32>(x + shape.width)) > view_right(c);
  if (past_right) return recomp::enter_guest_function(c, L::draw_planar_image.address);
  put(c, L::fast_draw_x, static_cast<u16>(c.eax));
  put(c, L::fast_draw_image, static_cast<u16>(c.ecx));
  if (!begin_direct_drawing(c, return_point(self, 1))) return;
  const auto fall_back = [&c]() {
    recomp::set_ax(c, get(c, L::fast_draw_x));
    recomp::set_cx(c, get(c, L::fast_draw_image));
    return recomp::call_guest_address(c, rd32(c, L::render_driver_table));
  };
  u32 screen = page_start(c) + static_cast<u32>(x >> 2);
  const u32 image = image_address(c, c.ecx);
  if (image == image_not_loaded) return fall_back();
  if (shape.groups != 0 && rd8(c, image + 1) != shape.groups) return fall_back();
  const u32 height = rd8(c, image);
  u32 source = pixel_block(image, height);
  const bool past_bottom = shape.dword_compares
                               ? y + static_cast<i32>(height) > static_cast<i32>(rd32(c, L::view_height.address))
                               : s16(static_cast<u32>(y) + height) > view_bottom(c);
  if (past_bottom) return fall_back();
  // Images without rows are outside what the row loops count.
  if (height == 0) return recomp::guest_return(c);
  screen += rd32(c, L::planar_row_offsets + 4 * static_cast<u32>(y));
  u32 planes = 1u << (static_cast<u32>(x) & 3);
  put(c, L::plane_count, 1);
  for (;;) {
    write_map_mask(c, planes);
    u32 at = screen;
    for (u32 r = 0; r < height; ++r) {
      for (u32 k = 0; k < shape.bytes; ++k) {
        const u8 b = rd8(c, source + k);
        switch (shape.row) {
          case FastRow::transparent_remap:
            if (b != 0) wr8(c, at + k, rd8(c, L::colour_remap_table + b));
            break;
          case FastRow::copy:
            wr8(c, at + k, b);
            break;
          case FastRow::transparent:
            if (b != 0) wr8(c, at + k, b);
            break;
          case FastRow::first_byte:
            if (k == 0) wr8(c, at, b);
            break;
        }
      }
      source += shape.bytes;
      at += planar_screen_row;
      recomp::service_check(c);
    }
    planes *= 2;
    if (planes > 8) {
      planes = 1;
      ++screen;
    }
    const u32 count = (get(c, L::plane_count) + 1) & 0xFF;
    put(c, L::plane_count, count);
    if (count > 4) break;
  }
  c.esi = source;
  c.edi = screen;
  recomp::guest_return(c);
}

}  // namespace

void draw_planar_image(CpuState& c) {
  constexpr recomp::Routine self = L::draw_planar_image;
  recomp::function_entry(c, self);
  const u32 right = get(c, L::view_width), bottom = get(c, L::view_height);
  const u32 left = get(c, L::view_clip_left), top = get(c, L::clip_top);
  const u32 record[] = {c.eax, c.ebx, c.ecx, right, bottom, left, top};
  for (u32 i = 0; i < 7; ++i) wr16(c, L::LastImageDrawRecord + 2 * i, record[i]);
  if ((c.ecx & 0xFFFF) >= planar_image_limit) {
    GUEST_CALL(c, L::report_drawing_fault, return_point(self, 1));
    return recomp::guest_return(c);
  }
  if (get(c, L::silhouette_flag) != 0) return recomp::enter_guest_function(c, L::draw_planar_image_silhouette.address);
  for (const u32 r : {c.eax, c.ebx, c.ecx}) recomp::push32(c, r);
  GUEST_CALL(c, L::ensure_image_resident, return_point(self, 2));
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::set_ax(c, static_cast<u16>(c.eax + get(c, L::drawing_x_shift)));
  if (!begin_direct_drawing(c, return_point(self, 3))) return;
  if (!draw_clipped(c, self, 4, Drawing::by_row_code)) return;
  recomp::guest_return(c);
}

void draw_planar_image_silhouette(CpuState& c) {
  constexpr recomp::Routine self = L::draw_planar_image_silhouette;
  recomp::function_entry(c, self);
  if ((c.ecx & 0xFFFF) >= planar_image_limit) return recomp::guest_return(c);
  put(c, L::silhouette_flag, 0);
  for (const u32 r : {c.eax, c.ebx, c.ecx}) recomp::push32(c, r);
  GUEST_CALL(c, L::ensure_image_resident, return_point(self, 1));
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::set_ax(c, static_cast<u16>(c.eax + get(c, L::drawing_x_shift)));
  if (!begin_direct_drawing(c, return_point(self, 2))) return;
  if (!draw_clipped(c, self, 3, Drawing::silhouette)) return;
  recomp::guest_return(c);
}

namespace {

// A row method entered on its own: one row of 2 x CH bytes from ESI to EDI,
// then the jump back into the general routine's row loop.
void run_row_method(CpuState& c, recomp::Routine self, RowMethod method) {
  recomp::function_entry(c, self);
  const u32 bytes = 2 * ((c.ecx >> 8) & 0xFF);
  draw_row(c, method, c.esi, c.edi, bytes);
  c.esi += bytes;
  c.edi += bytes;
  if (method == RowMethod::copy || (method == RowMethod::remap && get(c, L::remap_disabled) != 0))
    c.ecx = (c.ecx & 0xFFFF00FFu) | (static_cast<u32>(rd8(c, L::row_words.address)) << 8);
  recomp::call_guest_address(c, L::planar_row_loop_next);
}

}  // namespace

void planar_row_copy(CpuState& c) { run_row_method(c, L::planar_row_copy, RowMethod::copy); }
void planar_row_transparent(CpuState& c) { run_row_method(c, L::planar_row_transparent, RowMethod::transparent); }
void planar_row_remap(CpuState& c) { run_row_method(c, L::planar_row_remap, RowMethod::remap); }
void planar_row_transparent_remap(CpuState& c) {
  run_row_method(c, L::planar_row_transparent_remap, RowMethod::transparent_remap);
}

void draw_planar_image_16(CpuState& c) {
  draw_fast(c, L::draw_planar_image_16, {16, 2, 4, FastRow::transparent_remap, false});
}
void draw_planar_image_32(CpuState& c) {
  draw_fast(c, L::draw_planar_image_32, {32, 0, 8, FastRow::transparent_remap, false});
}
void draw_planar_image_8(CpuState& c) { draw_fast(c, L::draw_planar_image_8, {8, 1, 2, FastRow::copy, false}); }
void draw_planar_image_8_transparent(CpuState& c) {
  draw_fast(c, L::draw_planar_image_8_transparent, {8, 1, 2, FastRow::transparent, true});
}
void draw_planar_image_8_half(CpuState& c) {
  draw_fast(c, L::draw_planar_image_8_half, {8, 1, 2, FastRow::first_byte, true});
}

}  // namespace kolv
