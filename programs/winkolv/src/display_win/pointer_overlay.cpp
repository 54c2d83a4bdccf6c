// The pointer overlay. Two save records take turns: the one that saved the
// area under the pointer on the buffer now shown erases the pointer from
// that buffer when it comes back as the back buffer after the next flip.
#include "display_win/pointer_overlay.h"

#include "display_win/directx.h"
#include "display_win/image_blits.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest;
using recomp::call_guest_cdecl;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
namespace field = pointer_record;

// Draws a 16 x 16 pointer on the screen surface after saving the pixels beneath it, and puts those
// pixels back later. read_pointer_input turns the mouse reading into pointer_x and pointer_y;
// draw_pointer copies them into the current record, clips, saves and blits. draw_pointer_and_swap
// then exchanges the two record pointers, so restore_pointer_background works from the record used
// two frames earlier. init_pointer_records has to run first to create the surfaces, and
// release_pointer_surfaces clears the ready flag so that they can be created again.
inline constexpr u32 pointer_size = 16;
// Selector for query_mouse whose answer decides whether draw_pointer goes on; read_pointer_input
// uses selectors 1, 2 and 3 for x, y and the buttons.
inline constexpr u32 query_pointer_shown = 4;

// The steps of draw_pointer from the clip on, with the record's position
// set. Locals: the point, the clipped RECT and the screen RECT.
bool draw_pointer_from_record(CpuState& c, u32 record, u32 locals) {
  // The return points are those of draw_pointer even when draw_pointer_at_game_position got here.
  // They continue at 2 because take_game_position uses 1.
  const Routine self = L::draw_pointer;
  // The point takes 8 bytes and each RECT 16, so the last one ends at 40, which draw_locals_size
  // must cover.
  const u32 point = locals, rect = locals + 8, screen_rect = locals + 24;
  const u32 x = rd32(c, record + field::screen_x), y = rd32(c, record + field::screen_y);
  // The rectangle starts as the whole image, in RECT order left, top, right, bottom. The clip call
  // narrows it in place.
  wr32(c, rect, 0);
  wr32(c, rect + 4, 0);
  wr32(c, rect + 8, pointer_size);
  wr32(c, rect + 12, pointer_size);
  wr32(c, point, x);
  wr32(c, point + 4, y);
  GUEST_GO_ON_OR(call_guest_cdecl(c, L::clip_pointer_rect, {point, rect}, return_point(self, 2)), false);
  // Nothing of the pointer is visible. The saved flag is not set on this path, so this call gives
  // restore_pointer_background nothing to undo.
  if (c.eax == 0) return true;
  const u32 left = rd32(c, rect), top = rd32(c, rect + 4), right = rd32(c, rect + 8), bottom = rd32(c, rect + 12);
  // The record keeps left, right, top, bottom, which is not RECT order; restore_pointer_background
  // has to reorder them when it builds its RECT.
  wr32(c, record + field::source_left, left);
  wr32(c, record + field::source_right, right);
  wr32(c, record + field::source_top, top);
  wr32(c, record + field::source_bottom, bottom);
  if (const u32 screen = get(c, L::screen_surface); screen != 0) {
    const u32 px = rd32(c, point), py = rd32(c, point + 4);
    wr32(c, screen_rect, px);
    wr32(c, screen_rect + 4, py);
    wr32(c, screen_rect + 8, px + right);
    wr32(c, screen_rect + 12, py + bottom);
    // Here the save surface is the destination and the screen the source. The pixels land at
    // (left, top), the same coordinates they have in the pointer image, so the restore can use the
    // stored source rectangle unchanged.
    GUEST_GO_ON_OR(call_com_method(c, rd32(c, record + field::save_surface), surface_method::blt_fast,
                                   {left, top, screen, screen_rect, blt_fast_wait}, return_point(self, 3)),
                   false);
    // A failed save leaves before the flag is set and before the image is drawn, since a pointer
    // without a saved background could not be erased.
    if (c.eax != 0) return hook_trace(c, return_point(self, 4), {L::text_pointer_save_failed});
  }
  // Set between the two blits: if the drawing below fails, restoring the saved pixels just
  // rewrites what was there.
  wr32(c, record + field::saved, 1);
  if (const u32 screen = get(c, L::screen_surface); screen != 0) {
    // The keyed blit leaves the screen visible through the image's key-coloured pixels; the
    // background save above copies without a key.
    GUEST_GO_ON_OR(
        call_com_method(c, screen, surface_method::blt_fast,
                        {x, y, get(c, L::pointer_image_surface), rect, blt_fast_keyed_wait}, return_point(self, 5)),
        false);
    if (c.eax != 0) GUEST_GO_ON_OR(hook_trace(c, return_point(self, 6), {L::text_pointer_draw_failed}), false);
  }
  return true;
}

// The step that takes the game's position; EAX is then 0 when the pointer is
// hidden.
bool take_game_position(CpuState& c, u32 record) {
  // The game position is a signed 16-bit value and is sign-extended: 0xFFFF becomes -1, a pointer
  // partly off the left edge, and not 65535. The record is overwritten before the query, so it
  // changes even when the pointer turns out to be hidden.
  wr32(c, record + field::screen_x, static_cast<u32>(static_cast<i32>(static_cast<recomp::i16>(get(c, L::pointer_x)))));
  wr32(c, record + field::screen_y, static_cast<u32>(static_cast<i32>(static_cast<recomp::i16>(get(c, L::pointer_y)))));
  return call_guest_cdecl(c, L::query_mouse, {query_pointer_shown}, return_point(L::draw_pointer, 1));
}

// The low-resolution conversion: the game position becomes 2x, 2y + 40.
void convert_to_display(CpuState& c, u32 record) {
  // The record already holds the game position, so adding it once more doubles it: (100, 50)
  // becomes (200, 50 + 50 + 40 = 140). A second call on the same record would add it again, so
  // this runs once for each position taken.
  if (get(c, L::display_high_resolution) != 0) return;
  const i32 px = static_cast<recomp::i16>(get(c, L::pointer_x));
  const i32 py = static_cast<recomp::i16>(get(c, L::pointer_y));
  wr32(c, record + field::screen_x, rd32(c, record + field::screen_x) + static_cast<u32>(px));
  wr32(c, record + field::screen_y, rd32(c, record + field::screen_y) + static_cast<u32>(py + low_resolution_top));
}

// Point 8 + clipped RECT 16 + screen RECT 16.
inline constexpr u32 draw_locals_size = 40;

}  // namespace

// Clips against the clip window's left and right columns and the rows from 0 to display_rows. The
// arguments are guest addresses of a point and a RECT, which draw_pointer_from_record reads back
// afterwards; EAX is 1 when something remains visible, otherwise 0.
void clip_pointer_rect(CpuState& c) {
  recomp::function_entry(c, L::clip_pointer_rect);
  const bool visible = clip_point_and_rect(c, stack_argument(c, 1), stack_argument(c, 2), get(c, L::clip_window_left),
                                           0, get(c, L::clip_window_right), display_rows);
  c.eax = visible ? 1 : 0;
  recomp::guest_return(c);
}

// Does nothing while the ready flag is set, so repeated calls are harmless until
// release_pointer_surfaces clears it. Surfaces that already exist are kept.
void init_pointer_records(CpuState& c) {
  const Routine self = L::init_pointer_records;
  recomp::function_entry(c, self);
  if (get(c, L::pointer_records_ready) != 0) return recomp::guest_return(c);
  put(c, L::other_pointer_record, L::pointer_save_record_second);
  put(c, L::current_pointer_record, L::pointer_save_record_first);
  // The number advances even for a record that already has its surface, so the second record keeps
  // return point 1 and the first keeps 2, with 3 left for the image.
  u32 site = 1;
  for (const u32 record : {L::pointer_save_record_second, L::pointer_save_record_first}) {
    if (rd32(c, record + field::save_surface) == 0) {
      GUEST_CALL_CDECL(c, L::create_offscreen_surface, return_point(self, site), pointer_size, pointer_size, 0, 0);
      // If a zero comes back it is stored as it is; draw_pointer and restore_pointer_background
      // both test for it and then leave the record alone.
      wr32(c, record + field::save_surface, c.eax);
    }
    ++site;
  }
  if (get(c, L::pointer_image_surface) == 0) {
    GUEST_CALL_CDECL(c, L::create_offscreen_surface, return_point(self, 3), pointer_size, pointer_size, 0, 1);
    put(c, L::pointer_image_surface, c.eax);
  }
  // The reset routine performs the guest return for this one, so nothing may follow it here.
  init_pointer_records_reset(c);
}

// The last step, also an entry of its own.
void init_pointer_records_reset(CpuState& c) {
  recomp::function_entry(c, L::init_pointer_records_reset);
  // New save surfaces hold no background yet, so neither record may be restored before its first
  // save.
  wr32(c, L::pointer_save_record_first + field::saved, 0);
  wr32(c, L::pointer_save_record_second + field::saved, 0);
  // The value -1 stands for no image loaded, which makes the next set_pointer_image copy its
  // pixels.
  put(c, L::pointer_image_number, -1);
  put(c, L::pointer_records_ready, 1);
  recomp::guest_return(c);
}

// Copies a pointer image into the image surface, shifting one range of colours by the current
// bank. The number of the loaded image is remembered so that asking for it again costs no lock.
void set_pointer_image(CpuState& c) {
  const Routine self = L::set_pointer_image;
  recomp::function_entry(c, self);
  const u32 number = stack_argument(c, 1);
  // With a bank in use the remembered number does not tell which colours were applied, so it is
  // dropped and the image is copied again on each call.
  if (get(c, L::pointer_colour_bank) != 0) put(c, L::pointer_image_number, -1);
  const u32 surface = get(c, L::pointer_image_surface);
  if (surface == 0 || number == static_cast<u32>(get(c, L::pointer_image_number)) || rd32(c, surface) == 0)
    return recomp::guest_return(c);
  // Bank 2 gives an offset of 32: colour 20 becomes 52, while 15 and 32 stay as they are. Bank 0
  // turns the recolouring off.
  const u8 bank = static_cast<u8>(get(c, L::pointer_colour_bank) << 4);
  const u32 image = rd32(c, L::image_data_table + 4 * number);
  put(c, L::pointer_image_number, static_cast<i32>(number));
  // The image's first byte is added to its address, and the pixels start at the next multiple of 4
  // at least 2 bytes further on. With the image at 0x1000 and a first byte of 6, 0x100B is rounded
  // down to 0x1008.
  u32 source = (image + rd8(c, image) + 5) & ~3u;
  with_guest_locals(c, surface_description::size, [&](u32 description) {
    u32 result;
    GUEST_GO_ON_OR(lock_surface(c, surface, description, return_point(self, 1), result), false);
    if (result != 0) return true;
    const LockedSurface pixels = locked_surface(c, description);
    // The source is stored in four planes of 64 bytes, each with every fourth column of all 16
    // rows. Byte 70 is byte 6 of plane 1, so row 1, k = 2, and goes to column 1 + 4 * 2 = 9. The
    // loop order must match this, because the source address just counts up.
    for (u32 plane = 0; plane < 4; ++plane)
      for (u32 row = 0; row < pointer_size; ++row)
        for (u32 k = 0; k < 4; ++k) {
          u8 value = rd8(c, source++);
          if (bank != 0 && value >= 16 && value <= 31) value = static_cast<u8>(value + bank);
          pixels.put(c, plane + 4 * k, row, value);
        }
    return call_com_method(c, surface, surface_method::unlock, {0}, return_point(self, 2));
  });
}

// An entry inside the copy loop, at the store of a group's second pixel: the
// loop's registers are not known there.
void set_pointer_image_copy_loop(CpuState& c) {
  recomp::raise_guest_fault(c, L::set_pointer_image_copy_loop.address,
                            "the entry inside set_pointer_image's copy loop");
}

// Draws the pointer with the current record, at a pending override position if there is one and
// otherwise at the game's position. Without a record or its save surface nothing happens.
void draw_pointer(CpuState& c) {
  recomp::function_entry(c, L::draw_pointer);
  const u32 record = get(c, L::current_pointer_record);
  if (record == 0 || rd32(c, record + field::save_surface) == 0) return recomp::guest_return(c);
  with_guest_locals(c, draw_locals_size, [&](u32 locals) {
    // An override serves one draw, then its flag is cleared. It also bypasses the query for a
    // hidden pointer, and its coordinates are zero-extended where the game's are sign-extended.
    if (get(c, L::pointer_override_pending) != 0) {
      wr32(c, record + field::screen_x, get(c, L::pointer_override_x) & 0xFFFFu);
      wr32(c, record + field::screen_y, get(c, L::pointer_override_y) & 0xFFFFu);
      put(c, L::pointer_override_pending, 0);
    } else {
      GUEST_GO_ON_OR(take_game_position(c, record), false);
      if (c.eax == 0) return true;
    }
    convert_to_display(c, record);
    return draw_pointer_from_record(c, record, locals);
  });
}

// The second entry: the game-position step, with the current record in EAX.
void draw_pointer_at_game_position(CpuState& c) {
  recomp::function_entry(c, L::draw_pointer_at_game_position);
  // The tests for a missing record or save surface are in draw_pointer and not repeated here, so
  // EAX must hold a record that has its surface.
  const u32 record = c.eax;
  with_guest_locals(c, draw_locals_size, [&](u32 locals) {
    GUEST_GO_ON_OR(take_game_position(c, record), false);
    if (c.eax == 0) return true;
    convert_to_display(c, record);
    return draw_pointer_from_record(c, record, locals);
  });
}

void draw_pointer_and_swap(CpuState& c) {
  recomp::function_entry(c, L::draw_pointer_and_swap);
  GUEST_CALL(c, L::draw_pointer, return_point(L::draw_pointer_and_swap, 1));
  // The swap happens whether or not a pointer was drawn, which keeps the records in step with the
  // buffers. If frame 1 uses record A and frame 2 record B, A is current again when frame 1's
  // buffer returns.
  const u32 current = get(c, L::current_pointer_record);
  put(c, L::current_pointer_record, get(c, L::other_pointer_record));
  put(c, L::other_pointer_record, current);
  recomp::guest_return(c);
}

// Must run before draw_pointer reuses the record, because the stored position and rectangle still
// have to describe the saved pixels.
void restore_pointer_background(CpuState& c) {
  const Routine self = L::restore_pointer_background;
  recomp::function_entry(c, self);
  const u32 record = get(c, L::current_pointer_record);
  if (record == 0 || rd32(c, record + field::save_surface) == 0 || rd32(c, record + field::saved) == 0)
    return recomp::guest_return(c);
  // Cleared before the blit, so one saved area is put back at most once, even if the screen
  // surface is missing or the blit fails.
  wr32(c, record + field::saved, 0);
  const u32 screen = get(c, L::screen_surface);
  if (screen == 0) return recomp::guest_return(c);
  with_guest_locals(c, 16, [&](u32 rect) {
    // Back to RECT order from the record's left, right, top, bottom.
    wr32(c, rect, rd32(c, record + field::source_left));
    wr32(c, rect + 4, rd32(c, record + field::source_top));
    wr32(c, rect + 8, rd32(c, record + field::source_right));
    wr32(c, rect + 12, rd32(c, record + field::source_bottom));
    GUEST_GO_ON_OR(call_com_method(c, screen, surface_method::blt_fast,
                                   {rd32(c, record + field::screen_x), rd32(c, record + field::screen_y),
                                    rd32(c, record + field::save_surface), rect, blt_fast_wait},
                                   return_point(self, 1)),
                   false);
    if (c.eax != 0) GUEST_GO_ON_OR(hook_trace(c, return_point(self, 2), {L::text_pointer_restore_failed}), false);
    return true;
  });
}

void release_pointer_surfaces(CpuState& c) {
  const Routine self = L::release_pointer_surfaces;
  recomp::function_entry(c, self);
  // The flag guards the loop below, which reads through the record pointers that an earlier
  // release has set to 0.
  if (get(c, L::pointer_records_ready) == 0) return recomp::guest_return(c);
  u32 site = 1;
  for (const recomp::Global<u32> variable : {L::other_pointer_record, L::current_pointer_record}) {
    const u32 record = get(c, variable);
    if (const u32 surface = rd32(c, record + field::save_surface); surface != 0) {
      GUEST_COM_CALL(c, surface, com::release, return_point(self, site));
      // The surface field and the record pointer are both zeroed after the release, so
      // draw_pointer and restore_pointer_background return early and the next initialisation
      // creates a new surface.
      wr32(c, record + field::save_surface, 0);
      put(c, variable, 0);
    }
    ++site;
  }
  if (const u32 image = get(c, L::pointer_image_surface); image != 0) {
    GUEST_COM_CALL(c, image, com::release, return_point(self, 3));
    put(c, L::pointer_image_surface, 0);
  }
  put(c, L::pointer_records_ready, 0);
  recomp::guest_return(c);
}

// Reads the mouse, scales the position to game units, limits it and updates the button state.
// While the handler is blocked the previous position and buttons stay in force.
void read_pointer_input(CpuState& c) {
  const Routine self = L::read_pointer_input;
  recomp::function_entry(c, self);
  if (get(c, L::mouse_handler_blocked) != 0) return recomp::guest_return(c);
  put(c, L::raw_pointer_flag, 1);
  GUEST_CALL_CDECL(c, L::query_mouse, return_point(self, 1), 3);
  put(c, L::raw_pointer_buttons, c.eax);
  GUEST_CALL_CDECL(c, L::query_mouse, return_point(self, 2), 1);
  put(c, L::raw_pointer_x, c.eax);
  GUEST_CALL_CDECL(c, L::query_mouse, return_point(self, 3), 2);
  put(c, L::raw_pointer_y, c.eax);

  // The second half, with every register saved around it.
  const Routine half = L::read_pointer_input_second_half;
  // The guest helpers below take and return their values in AX, BX, CX and DX, so the caller's
  // registers are kept aside until the matching pop at the end.
  recomp::push_all_registers(c);
  recomp::set_ax(c, get(c, L::raw_pointer_flag));
  recomp::set_bx(c, get(c, L::raw_pointer_buttons));
  recomp::set_cx(c, get(c, L::raw_pointer_x));
  recomp::set_dx(c, get(c, L::raw_pointer_y));
  const bool pixel_units = get(c, L::pixel_mouse_mode) != 0;
  // Doubling comes before the division by 8 to keep a bit of precision: a raw 20 gives 40 / 8 = 5,
  // where dividing first would give 4. Without doubling it gives 2.
  if (get(c, L::high_resolution_flag) == 2 && !pixel_units) {
    recomp::set_cx(c, recomp::cx(c) << 1);
    recomp::set_dx(c, recomp::dx(c) << 1);
  }
  recomp::set_cx(c, recomp::cx(c) >> 3);
  recomp::set_dx(c, recomp::dx(c) >> 3);
  // The clamps work on CX and DX in place, so they have to come before the position is stored. In
  // pixel units the position is stored unclamped.
  if (!pixel_units) {
    GUEST_CALL(c, L::clamp_pointer_to_view, return_point(half, 1));
    GUEST_CALL(c, L::clamp_pointer_to_box, return_point(half, 2));
  }
  put(c, L::pointer_x, recomp::cx(c));
  put(c, L::pointer_y, recomp::dx(c));
  // Called while mouse_buttons has not yet been overwritten with the new reading in BL.
  GUEST_CALL(c, L::record_button_edges, return_point(half, 3));
  const u8 buttons = recomp::bl(c);
  put(c, L::mouse_buttons, buttons);
  // A latch is dropped as soon as its button is up. With buttons = 5, bits 1 and 4 are set, so
  // only the right-button latch is cleared.
  if (!(buttons & 1)) put(c, L::drag_clear_flag, 0);
  if (!(buttons & 2)) put(c, L::right_press_latch, 0);
  if (!(buttons & 4)) put(c, L::third_button_latch, 0);
  // Runs last, when the position, buttons and latches all belong to this reading.
  GUEST_CALL(c, L::track_pointer_drag, return_point(half, 4));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
