// Images drawn turned and scaled: the polygon edge stepper, the texture-
// mapped square straight into the locked drawing surface, and the plain
// fallback; the full-screen picture presentation.
#include <algorithm>

#include "display_win/directx.h"
#include "shell/guest_text.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::i32;
using recomp::rd32;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;

// Draws a turned square by finding its outline first and filling it row by row afterwards.
// draw_rotated_image decodes the picture, computes four corners and has scan_polygon_edge write
// the left and right x of each row into edge_span_table; only then does it lock the surface and
// hand each clipped row to draw_texture_span through the span globals. The table holds no mark of
// which outline filled it, so the edges must be scanned before the rows are read. Two simpler
// routines pass pictures on to blitters, one of them also keeping a copy of the screen.
constexpr u32 edge_rows = 480;  // rows of the edge span table

i32 as_signed(u32 v) { return static_cast<i32>(v); }
// Shifts with the sign kept, so it rounds downward: -1 shifted by 8 stays -1, not 0.
u32 shift_right(u32 v, unsigned n) { return static_cast<u32>(as_signed(v) >> n); }

// Left and top lie inside the area, right and bottom just outside it; the tests below compare with
// >= against the latter two.
struct ClipBounds {
  i32 left, top, right, bottom;
};
ClipBounds clip_bounds(CpuState& c) {
  return {as_signed(rd32(c, L::view_clip_bounds)), as_signed(rd32(c, L::view_clip_bounds + 4)),
          as_signed(rd32(c, L::view_clip_bounds + 8)), as_signed(rd32(c, L::view_clip_bounds + 12))};
}

struct Point {
  u32 x, y;
};

}  // namespace

// Rows outside the clip rows, and rows outside the edge span table, are not
// written; the position of a row is the same as if every row before it had
// been stepped.
void scan_polygon_edge(CpuState& c) {
  recomp::function_entry(c, L::scan_polygon_edge);
  const u32 side = stack_argument(c, 1), x0 = stack_argument(c, 2), y0 = stack_argument(c, 3);
  const u32 x1 = stack_argument(c, 4), y1 = stack_argument(c, 5);
  const ClipBounds clip = clip_bounds(c);
  // A level edge leaves here, which also keeps the division below from having a zero divisor.
  if (y0 == y1 || as_signed(y0) >= clip.bottom || as_signed(y1) < clip.top) return recomp::guest_return(c);
  // Positions carry 8 fraction bits: moving 10 pixels over 4 rows gives 2560 / 4 = 640, or 2.5
  // pixels a row.
  const u32 step = static_cast<u32>(guest_divide(c, as_signed((x1 - x0) << 8), as_signed(y1 - y0)));
  // The two sides round differently. At x = 10 the left side starts at 2560 + 128 and stores 10,
  // while the right side starts at 2560 - 127 and stores 9.
  u32 position = (x0 << 8) + (side == 0 ? 128u : static_cast<u32>(-127));
  // An edge that runs upward writes nothing, so callers must pass the upper end first.
  if (as_signed(y0) > as_signed(y1)) return recomp::guest_return(c);
  const long long first = std::max<long long>({as_signed(y0), clip.top, 0});
  const long long last = std::min<long long>({as_signed(y1), static_cast<long long>(clip.bottom) - 1, edge_rows - 1});
  // Jumps over the unwritten rows in one go: with y0 = -5 and first = 0, five steps are added.
  position += step * static_cast<u32>(first - as_signed(y0));
  for (long long row = first; row <= last; ++row) {
    wr32(c, L::edge_span_table + 8 * static_cast<u32>(row) + 4 * side, shift_right(position, 8));
    position += step;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void draw_rotated_image(CpuState& c) {
  constexpr recomp::Routine self = L::draw_rotated_image;
  recomp::function_entry(c, self);
  constexpr u32 local_bytes = 180;
  c.esp -= local_bytes;
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  const u32 frame = c.esp;
  // The first argument lies above 16 bytes of saved registers, 180 bytes of locals and the 4-byte
  // return address. A change to the locals or the pushes must change this offset too.
  const u32 argument = frame + 200;
  const u32 x = rd32(c, argument), y = rd32(c, argument + 4), image = rd32(c, argument + 8);
  const u32 scale = rd32(c, argument + 12);
  const auto leave = [&] {
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.esp += local_bytes;
    recomp::guest_return(c);
  };

  const u32 surface = get(c, L::screen_surface);
  wr32(c, frame + 48, surface);
  // Leaves before scale is used as a divisor further down.
  if (as_signed(scale) <= 0) return leave();
  GUEST_CALL_CDECL(c, L::decode_image_to_work_buffer, return_point(self, 1), image);
  const u32 width = c.eax & 0xFFFF, height = c.eax >> 16;
  // The outline is a square built from the width alone, so a picture taller than it is wide is
  // reported to the hook and not drawn.
  if (width == 0 || as_signed(width) < as_signed(height)) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 2), L::rotated_image_text, x, y, image);
    return leave();
  }
  const u32 angle = rd32(c, argument + 16) & 0xFF;
  wr32(c, argument + 16, angle);
  const u32 half = width >> 1, half_plus = half + 2;
  // The angle counts 256 to a full turn, and the two entries lie a quarter turn apart, with the
  // second index wrapped: angle 200 reads entries 264 and 72.
  const u32 t1 = rd32(c, L::rotation_table + 4 * (angle + 64));
  const u32 t2 = rd32(c, L::rotation_table + 4 * (((angle + 64) & 0xFF) + 64));
  // Divides by 16 toward zero: -17 becomes -2 after adding 15 and then -1, where a bare shift
  // would give -2.
  const auto sixteenth = [](u32 product) { return shift_right(as_signed(product) < 0 ? product + 15 : product, 4); };
  const u32 a = sixteenth(scale * t1), b = sixteenth(scale * t2);
  // The corners are multiplied by scale and the texture steps divided by it, so doubling scale
  // doubles the square's size and halves the steps.
  const u32 u_step = static_cast<u32>(guest_divide(c, as_signed(t2 << 4), as_signed(scale)));
  const u32 v_step = static_cast<u32>(guest_divide(c, as_signed(t1 << 4), as_signed(scale)));

  const u32 minus_half = 0u - half;
  // The far side reaches two units further than the near side: a width of 64 gives offsets of -32
  // and 34.
  const Point offsets[4] = {
      {minus_half, minus_half}, {minus_half, half_plus}, {half_plus, half_plus}, {half_plus, minus_half}};
  Point corners[4];
  const auto rounded = [](u32 z) { return shift_right(z + 128, 8); };
  for (u32 i = 0; i < 4; ++i) {
    const u32 u = offsets[i].x, v = offsets[i].y;
    corners[i] = {x + rounded(u * a + v * b), y + rounded(u * b - v * a)};
    wr32(c, frame + 52 + 4 * i, corners[i].x);
    wr32(c, frame + 68 + 4 * i, corners[i].y);
  }
  // The quarter of the turn tells which corner is leftmost, and the others follow in order. Angle
  // 100 gives q = 1, so corners 1, 2, 3 and 0 are left, top, right and bottom.
  const u32 q = angle >> 6;
  const Point left_corner = corners[q], top_corner = corners[(q + 1) & 3];
  const Point right_corner = corners[(q + 2) & 3], bottom_corner = corners[(q + 3) & 3];
  const ClipBounds clip = clip_bounds(c);
  if (as_signed(left_corner.x) >= clip.right || as_signed(right_corner.x) < clip.left ||
      as_signed(top_corner.y) >= clip.bottom || as_signed(bottom_corner.y) < clip.top)
    return leave();
  const i32 first = std::max(as_signed(top_corner.y), clip.top);
  const i32 last = as_signed(bottom_corner.y) >= clip.bottom ? as_signed(static_cast<u32>(clip.bottom) - 1)
                                                             : as_signed(bottom_corner.y);

  // Each edge starts at its upper corner, as scan_polygon_edge requires. The first two fill the
  // left side of the table and the last two the right.
  const Point edges[4][2] = {{top_corner, left_corner},
                             {left_corner, bottom_corner},
                             {top_corner, right_corner},
                             {right_corner, bottom_corner}};
  for (u32 e = 0; e < 4; ++e)
    GUEST_CALL_CDECL(c, L::scan_polygon_edge, return_point(self, 3 + e), e < 2 ? 0u : 1u, edges[e][0].x, edges[e][0].y,
                     edges[e][1].x, edges[e][1].y);
  put(c, L::span_u_step, u_step);
  put(c, L::span_v_step, v_step);

  const u32 description = frame + 88;
  wr32(c, description, surface_description::size);
  GUEST_COM_CALL(c, surface, surface_method::lock, return_point(self, 7), 0, description, wait_flag, 0);
  // A failed lock leaves without unlocking; from here on, every normal way out passes the unlock.
  if (c.eax != 0) return leave();
  const u32 pitch = rd32(c, description + surface_description::pitch),
            pixels = rd32(c, description + surface_description::pixels);
  // draw_offset_x is added without scaling, so a pixel takes one byte.
  put(c, L::span_row_address,
      pixels + (static_cast<u32>(first) + get(c, L::draw_offset_y)) * pitch + get(c, L::draw_offset_x));

  if (first <= last) {
    // The picture's centre with 8 fraction bits, half a texel in: half = 32 gives 8320, or 32.5.
    const u32 centre = (half << 8) + 128;
    u32 ur = static_cast<u32>(first) * u_step, vr = static_cast<u32>(first) * v_step;
    const u32 uy = u_step * y, vy = v_step * y;
    // Rows outside the edge span table are not drawn; the running values
    // still pass over them.
    const i32 from = std::max(first, 0), to = std::min(last, static_cast<i32>(edge_rows) - 1);
    // With first = -3 and from = 0, three rows are skipped, and both running values and the row
    // address move on by three.
    const u32 skipped = static_cast<u32>(static_cast<long long>(from) - first);
    ur += skipped * u_step;
    vr += skipped * v_step;
    put(c, L::span_row_address, get(c, L::span_row_address) + skipped * pitch);
    for (i32 row = from; row <= to; ++row) {
      const u32 entry = L::edge_span_table + 8 * static_cast<u32>(row);
      i32 left = as_signed(rd32(c, entry)), right = as_signed(rd32(c, entry + 4));
      if (!(right < clip.left || left >= clip.right || left >= right)) {
        left = std::max(left, clip.left);
        if (right >= clip.right) right = as_signed(static_cast<u32>(clip.right) - 1);
        const u32 dx = static_cast<u32>(left) - x;
        // Turns the screen point back into the picture. Since ur - uy equals u_step times (row -
        // y), and vr - vy likewise for v_step, both coordinates depend on the distance from the
        // centre in x and y.
        put(c, L::span_u, centre + u_step * dx - (vr - vy) + 2);
        put(c, L::span_v, centre + v_step * dx + (ur - uy) + 2);
        GUEST_CALL_CDECL(c, L::draw_texture_span, return_point(self, 8), static_cast<u32>(left),
                         static_cast<u32>(right));
      }
      // Advanced for undrawn rows too, or the following spans would land too high.
      put(c, L::span_row_address, get(c, L::span_row_address) + pitch);
      ur += u_step;
      vr += v_step;
      recomp::service_check(c);
    }
  }
  GUEST_COM_CALL(c, surface, surface_method::unlock, return_point(self, 9), 0);
  leave();
}

void draw_image_unrotated(CpuState& c) {
  recomp::function_entry(c, L::draw_image_unrotated);
  GUEST_CALL_CDECL(c, L::blit_clipped_to_surface, return_point(L::draw_image_unrotated, 1), stack_argument(c, 1),
                   stack_argument(c, 2), stack_argument(c, 3), 0);
  recomp::guest_return(c);
}

void present_picture_win(CpuState& c) {
  constexpr recomp::Routine self = L::present_picture_win;
  recomp::function_entry(c, self);
  const u32 argument = stack_argument(c, 1);
  recomp::push32(c, argument);
  recomp::push32(c, argument);
  GUEST_CALL(c, L::blit_full_screen, return_point(self, 1));
  c.esp += 8;
  if (get(c, L::keep_screen_copy) == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  // The buffer is allocated on first need, 307200 bytes for one byte per pixel at 640 by 480, and
  // reused by later calls.
  if (get(c, L::saved_screen_buffer) == 0) {
    GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(self, 2), 640 * 480);
    put(c, L::saved_screen_buffer, c.eax);
  }
  GUEST_CALL_CDECL(c, L::copy_screen_to_buffer, return_point(self, 3), get(c, L::saved_screen_buffer));
  recomp::guest_return(c);
}

}  // namespace kolv
