// An image drawn turned by an angle about a centre point and scaled: the
// square that holds it is turned into four screen corners, its edges are
// traced into the edge table, and every row (banked page) or column (planar
// page) between the two traced boundaries is filled from the work buffer.
// Angles run 0..255 for a full turn; a scale of 16 is natural size.
#include <algorithm>

#include "cpu/instructions.h"
#include "dos_blitters/turned_images.h"

namespace kolv {

using namespace turned_images;
using recomp::rd32;
using recomp::return_point;

namespace {

using L = Dos;

u32 sar8(u32 v) { return static_cast<u32>(s32(v) >> 8); }

struct Corner {
  u32 x, y;
};

// What the set-up of both drawings works out. All arithmetic wraps in 32
// bits, as the game's code computed it.
struct TurnedSquare {
  u32 x, y;
  u32 inv_sin, inv_cos;
  u32 centre;  // 8.8 position of the square's centre in the work buffer
  // Leftmost, topmost, rightmost and bottommost corner.
  Corner left, top, right, bottom;

  // The work buffer position of the screen pixel (px, py).
  u32 u_at(u32 px, u32 py) const { return centre + (px - x) * inv_cos - (py - y) * inv_sin + 2; }
  u32 v_at(u32 px, u32 py) const { return centre + (py - y) * inv_cos + (px - x) * inv_sin + 2; }
};

enum class SetUp { draw, outside, not_turned };

// The corners of the square of side w + 2 around (x, y), turned by `angle`
// and scaled; whether it is to be drawn.
SetUp turn_square(CpuState& c, TurnedSquare& s, u32 prepared, u32 scale, u32 angle) {
  const u32 w = prepared & 0xFFFF, h = prepared >> 16;
  if (w == 0 || w < h) return SetUp::not_turned;
  const u32 half = w / 2;
  const u32 sin_a = rd32(c, L::sine_table + 4 * angle);
  const u32 cos_a = rd32(c, L::sine_table + 4 * ((angle + 64) & 255));
  const u32 fwd_sin = static_cast<u32>(divide_signed(c, sin_a * scale, 16));
  const u32 fwd_cos = static_cast<u32>(divide_signed(c, cos_a * scale, 16));
  s.inv_sin = static_cast<u32>(divide_signed(c, sin_a * 16, scale));
  s.inv_cos = static_cast<u32>(divide_signed(c, cos_a * 16, scale));
  const u32 near = 0u - half, far = half + 2;
  const Corner offsets[4] = {{near, near}, {far, near}, {far, far}, {near, far}};
  Corner corners[4];
  for (u32 i = 0; i < 4; ++i) {
    const u32 px = offsets[i].x, py = offsets[i].y;
    corners[i] = {s.x + sar8(py * fwd_sin + px * fwd_cos + 128), s.y + sar8(py * fwd_cos - px * fwd_sin + 128)};
  }
  const u32 q = angle / 64;
  s.left = corners[q];
  s.top = corners[(q + 1) & 3];
  s.right = corners[(q + 2) & 3];
  s.bottom = corners[(q + 3) & 3];
  s.centre = (half << 8) + 128;
  const ClipLimits clip = clip_limits(c);
  if (s32(s.left.x) >= clip.right || s32(s.right.x) < clip.left || s32(s.top.y) >= clip.bottom ||
      s32(s.bottom.y) < clip.top)
    return SetUp::outside;
  return SetUp::draw;
}

// One edge through the tracer at `tracer`: EAX side, EDX and EBX the start
// corner, ECX the end corner's x, its y pushed (the tracer removes it).
[[nodiscard]] bool trace(CpuState& c, recomp::Routine tracer, u32 side, Corner from, Corner to, u32 at) {
  c.eax = side;
  c.edx = from.x;
  c.ebx = from.y;
  c.ecx = to.x;
  recomp::push32(c, to.y);
  return recomp::call_guest(c, tracer, at);
}

void restore_kept(CpuState& c) {
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
}

enum SvgaSite : u32 { prepare_site = 1, fallback_site, edge_1, edge_2, edge_3, edge_4, first_bank, row_fill, row_bank };

}  // namespace

void draw_rotated_image_svga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_rotated_image_svga;
  recomp::function_entry(c, self);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
  TurnedSquare s{};
  s.x = c.eax;
  s.y = c.ebx;
  const u32 number = c.ecx, scale = c.edx, angle = c.esi & 255;
  if (s32(scale) <= 0) {
    restore_kept(c);
    return recomp::guest_return(c);
  }
  c.eax = number;
  GUEST_CALL(c, L::prepare_rotated_image_svga, return_point(self, prepare_site));
  const SetUp set_up = turn_square(c, s, c.eax, scale, angle);
  if (set_up == SetUp::not_turned) {
    c.eax = s.x;
    c.ebx = s.y;
    c.ecx = number;
    GUEST_CALL(c, L::draw_sprite_dos, return_point(self, fallback_site));
  }
  if (set_up != SetUp::draw) {
    restore_kept(c);
    return recomp::guest_return(c);
  }
  constexpr recomp::Routine tracer = L::trace_edge_by_rows;
  if (!trace(c, tracer, 0, s.top, s.left, return_point(self, edge_1))) return;
  if (!trace(c, tracer, 0, s.left, s.bottom, return_point(self, edge_2))) return;
  if (!trace(c, tracer, 1, s.top, s.right, return_point(self, edge_3))) return;
  if (!trace(c, tracer, 1, s.right, s.bottom, return_point(self, edge_4))) return;
  put(c, L::affine_u_step, s.inv_cos);
  put(c, L::affine_v_step, s.inv_sin);
  const ClipLimits clip = clip_limits(c);
  const i32 first_row = std::max(s32(s.top.y), clip.top);
  const long long last_row = std::min<long long>(s32(s.bottom.y), clip.bottom - 1LL);
  const u32 page_offset = (get(c, L::svga_bank_base) << 16) + rd32(c, L::screen_origin) +
                          (rd32(c, L::screen_origin + 4) + static_cast<u32>(first_row)) * banked_row;
  c.eax = page_offset >> 16;
  GUEST_CALL(c, L::set_svga_bank, return_point(self, first_bank));
  put(c, L::affine_screen_pointer, window_start + (page_offset & 0xFFFF));
  for (long long r = first_row; r <= last_row; ++r) {
    const u32 row = static_cast<u32>(r);
    i32 left = s32(rd32(c, edge_entry(row, 0))), right = s32(rd32(c, edge_entry(row, 1)));
    if (right < clip.left || left >= clip.right || left >= right) {
      const u32 pointer = get(c, L::affine_screen_pointer) + banked_row;
      put(c, L::affine_screen_pointer, pointer);
      if (pointer >= window_end) {
        c.eax = static_cast<u32>(get(c, L::svga_current_bank)) + 1;
        GUEST_CALL(c, L::set_svga_bank, return_point(self, row_bank));
        put(c, L::affine_screen_pointer, pointer - 0x10000);
      }
    } else {
      left = std::max(left, clip.left);
      right = static_cast<i32>(std::min<long long>(right, clip.right - 1LL));
      put(c, L::affine_u_start, s.u_at(static_cast<u32>(left), row));
      put(c, L::affine_v_start, s.v_at(static_cast<u32>(left), row));
      c.eax = static_cast<u32>(left);
      c.ecx = static_cast<u32>(right);
      GUEST_CALL(c, L::draw_affine_row, return_point(self, row_fill));
    }
    recomp::service_check(c);
  }
  restore_kept(c);
  recomp::guest_return(c);
}

namespace {
enum VgaSite : u32 { vga_prepare = 1, vga_edge_1, vga_edge_2, vga_edge_3, vga_edge_4, column_fill };
}  // namespace

void draw_rotated_image_vga(CpuState& c) {
  constexpr recomp::Routine self = L::draw_rotated_image_vga;
  recomp::function_entry(c, self);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
  TurnedSquare s{};
  s.x = c.eax;
  s.y = c.ebx;
  const u32 number = c.ecx, scale = c.edx, angle = c.esi & 255;
  if (s32(scale) <= 0) {
    restore_kept(c);
    return recomp::guest_return(c);
  }
  c.eax = number;
  GUEST_CALL(c, L::prepare_rotated_image_vga, return_point(self, vga_prepare));
  if (turn_square(c, s, c.eax, scale, angle) != SetUp::draw) {
    restore_kept(c);
    return recomp::guest_return(c);
  }
  constexpr recomp::Routine tracer = L::trace_edge_by_columns;
  if (!trace(c, tracer, 0, s.left, s.top, return_point(self, vga_edge_1))) return;
  if (!trace(c, tracer, 0, s.top, s.right, return_point(self, vga_edge_2))) return;
  if (!trace(c, tracer, 1, s.left, s.bottom, return_point(self, vga_edge_3))) return;
  if (!trace(c, tracer, 1, s.bottom, s.right, return_point(self, vga_edge_4))) return;
  put(c, L::affine_u_step, 0u - s.inv_sin);
  put(c, L::affine_v_step, s.inv_cos);
  const ClipLimits clip = clip_limits(c);
  const i32 first_column = std::max(s32(s.left.x), clip.left);
  const long long last_column = std::min<long long>(s32(s.right.x), clip.right - 1LL);
  // The byte of the first column and its plane (arithmetic shift, as the
  // plane is its low two bits).
  put(c, L::affine_screen_pointer, get(c, L::draw_page_address) + static_cast<u32>(first_column >> 2));
  put(c, L::affine_plane_mask, 1u << (first_column & 3));
  for (long long col = first_column; col <= last_column; ++col) {
    const u32 column = static_cast<u32>(col);
    i32 top = s32(rd32(c, edge_entry(column, 0))), bottom = s32(rd32(c, edge_entry(column, 1)));
    if (!(bottom < clip.top || top >= clip.bottom || top >= bottom)) {
      top = std::max(top, clip.top);
      bottom = static_cast<i32>(std::min<long long>(bottom, clip.bottom - 1LL));
      put(c, L::affine_u_start, s.u_at(column, static_cast<u32>(top)));
      put(c, L::affine_v_start, s.v_at(column, static_cast<u32>(top)));
      c.eax = static_cast<u32>(top);
      c.ecx = static_cast<u32>(bottom);
      GUEST_CALL(c, L::draw_affine_column, return_point(self, column_fill));
    }
    u32 mask = static_cast<u32>(get(c, L::affine_plane_mask)) << 1;
    if (mask == 16) {
      mask = 1;
      put(c, L::affine_screen_pointer, get(c, L::affine_screen_pointer) + 1);
    }
    put(c, L::affine_plane_mask, mask);
    recomp::service_check(c);
  }
  restore_kept(c);
  recomp::guest_return(c);
}

}  // namespace kolv
