// Screen copies. The packed buffer holds 480 rows of 640 bytes; the surface
// side advances by the pitch rounded down to a multiple of 4.
#include "display_win/screen_copy.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::return_point;

// Copies a full 640 x 480 picture between the screen surface and a packed guest buffer, in either
// direction. Both copy routines go through copy_screen, which locks the surface, lets copy_rows
// move the pixels and unlocks it again. restore_saved_screen uses the copy to the screen twice,
// around a present, to bring a saved picture back.
inline constexpr u32 columns = 640;
inline constexpr u32 rows = 480;

enum class Direction { to_buffer, to_screen };

// Copies the rows between the locked surface and the buffer. Bytes outside
// the surface are neither read nor written.
void copy_rows(CpuState& c, const LockedSurface& surface, u32 buffer, Direction direction) {
  // A pitch of 650 gives a stride of 648. The 64-bit type keeps the row offsets from wrapping.
  const i64 stride = i64{surface.pitch >> 2} * 4;
  for (u32 row = 0; row < rows; ++row) {
    const i64 offset = row * stride;
    const u32 packed = buffer + row * columns;
    // A row that lies wholly inside both the surface and guest memory is moved in one piece;
    // otherwise the bytes are taken singly, so a partly covered row still gets its valid part.
    if (const auto at = surface.span_at(offset, columns); at && recomp::guest_range_ok(packed, columns)) {
      if (direction == Direction::to_buffer)
        recomp::move_within_guest(c, packed, *at, columns);
      else
        recomp::move_within_guest(c, *at, packed, columns);
    } else {
      for (u32 column = 0; column < columns; ++column) {
        const auto pixel = surface.address_at(offset + column);
        if (!pixel) continue;
        if (direction == Direction::to_buffer)
          recomp::wr8(c, packed + column, recomp::rd8(c, *pixel));
        else
          recomp::wr8(c, *pixel, recomp::rd8(c, packed + column));
      }
    }
    recomp::service_check(c);
  }
}

// Returns without copying when there is no screen surface. A nonzero lock result also ends the
// call, and then there is no lock to release.
void copy_screen(CpuState& c, Routine self, Direction direction) {
  const u32 buffer = stack_argument(c, 1);
  const u32 screen = get(c, L::screen_surface);
  if (screen == 0) return recomp::guest_return(c);
  with_guest_locals(c, 4 + surface_description::size, [&](u32 locals) {
    // The surface description starts 4 bytes into the locals, hence the extra 4 in the size
    // requested.
    const u32 description = locals + 4;
    u32 result;
    GUEST_GO_ON_OR(lock_surface(c, screen, description, return_point(self, 1), result), false);
    if (result != 0) return true;
    copy_rows(c, locked_surface(c, description), buffer, direction);
    return call_com_method(c, screen, surface_method::unlock, {0}, return_point(self, 2));
  });
}

}  // namespace

void copy_screen_to_buffer(CpuState& c) {
  recomp::function_entry(c, L::copy_screen_to_buffer);
  copy_screen(c, L::copy_screen_to_buffer, Direction::to_buffer);
}

void copy_buffer_to_screen(CpuState& c) {
  recomp::function_entry(c, L::copy_buffer_to_screen);
  copy_screen(c, L::copy_buffer_to_screen, Direction::to_screen);
}

// Runs only when the display is not suspended, a saved picture exists and keeping it is switched
// on.
void restore_saved_screen(CpuState& c) {
  const Routine self = L::restore_saved_screen;
  recomp::function_entry(c, self);
  if (get(c, L::display_suspended) != 0 || get(c, L::saved_screen_buffer) == 0 || get(c, L::keep_screen_copy) == 0)
    return recomp::guest_return(c);
  GUEST_CALL_CDECL(c, L::copy_buffer_to_screen, return_point(self, 1), get(c, L::saved_screen_buffer));
  GUEST_CALL(c, L::present_frame, return_point(self, 2));
  // Presenting brings another buffer to the back, so the picture is copied a second time;
  // otherwise the next present could show older contents.
  GUEST_CALL_CDECL(c, L::copy_buffer_to_screen, return_point(self, 3), get(c, L::saved_screen_buffer));
  // DirectDraw then shows the surface that GDI draws on, so that ordinary window output is
  // visible.
  if (const u32 direct_draw = get(c, L::direct_draw_object); direct_draw != 0)
    GUEST_COM_CALL(c, direct_draw, direct_draw_method::flip_to_gdi_surface, return_point(self, 4));
  recomp::guest_return(c);
}

}  // namespace kolv
