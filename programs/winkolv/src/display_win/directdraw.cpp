// DirectDraw set-up: full-screen exclusive mode at the display mode WinMain
// chose, a flipping primary surface with one back buffer that the game draws
// into, and a choice between source colour keys on the off-screen surfaces
// and a destination colour key on the drawing surface.
#include "display_win/directdraw.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest_cdecl;
using recomp::call_import;
using recomp::fill_guest;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

// DDCAPS: its size and the fields the set-up reads.
namespace caps {
inline constexpr u32 size = 0x16c;
// This and the next two are byte offsets into the record; the constants after them are bits tested
// in the fields found there.
inline constexpr u32 flags = 4;
inline constexpr u32 colour_key_flags = 12;
inline constexpr u32 video_memory_total = 60;
inline constexpr u32 no_hardware = 0x02000000;      // DDCAPS_NOHARDWARE
inline constexpr u32 blt_colour_fill = 0x04000000;  // DDCAPS_BLTCOLORFILL
inline constexpr u32 colour_key = 0x00400000;       // DDCAPS_COLORKEY
inline constexpr u32 key_destination_blt = 0x1;     // DDCKEYCAPS_DESTBLT
inline constexpr u32 key_source_blt = 0x200;        // DDCKEYCAPS_SRCBLT
}  // namespace caps

// DirectDraw demands a top-level window for this level, and it must be set before the display mode
// is changed.
inline constexpr u32 exclusive_full_screen = 0x11;  // DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE

// Surface descriptions.
inline constexpr u32 caps_and_back_buffers = 0x21;  // DDSD_CAPS | DDSD_BACKBUFFERCOUNT
inline constexpr u32 caps_only = 0x1;               // DDSD_CAPS
inline constexpr u32 caps_and_size = 0x7;           // DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH
inline constexpr u32 flipping_primary = 0x218;      // DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX
inline constexpr u32 primary_alone = 0x200;         // DDSCAPS_PRIMARYSURFACE
inline constexpr u32 back_buffer_caps = 0x4;        // DDSCAPS_BACKBUFFER
inline constexpr u32 offscreen_plain = 0x40;        // DDSCAPS_OFFSCREENPLAIN
inline constexpr u32 in_system_memory = 0x800;      // DDSCAPS_SYSTEMMEMORY
inline constexpr u32 destination_blt_key = 2;       // DDCKEY_DESTBLT
inline constexpr u32 source_blt_key = 8;            // DDCKEY_SRCBLT
inline constexpr u32 pixel_format_size = 32;
inline constexpr u32 colour_fill_and_wait = 0x1000400;  // DDBLT_COLORFILL | DDBLT_WAIT
inline constexpr u32 blt_effects_size = 100;
inline constexpr u32 fill_colour_offset = 80;

// A fresh surface description of 108 bytes: zeroed, its size set.
void clear_surface_description(CpuState& c, u32 description) {
  // DirectDraw checks the size field before it accepts the record, and reads the other fields
  // according to the flags the caller sets next.
  fill_guest(c, description, 0, surface_description::size);
  wr32(c, description, surface_description::size);
}

// set_up_directdraw's locals: the object pointer and the DDCAPS record.
struct SetUpLocals {
  // Both members are guest addresses, not values: a 4-byte slot that receives the object pointer,
  // and the capabilities record straight after it.
  u32 object_pointer;
  u32 capabilities;
};

// Evaluates the capabilities: colour fill, one back buffer, and the colour
// key scheme.
bool evaluate_capabilities(CpuState& c, u32 capabilities) {
  // The return points 8 to 14 used here belong to set_up_directdraw, of which this is a part; its
  // body skips them and goes on at 15.
  const Routine self = L::set_up_directdraw;
  const u32 flags = rd32(c, capabilities + caps::flags);
  // Missing hardware support is only traced and does not make the set-up fail.
  if (flags & caps::no_hardware) GUEST_GO_ON_OR(hook_trace(c, return_point(self, 8), {L::text_no_hardware}), false);
  if (flags & caps::blt_colour_fill) {
    put(c, L::display_can_colour_fill, 1);
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, 9), {L::text_colour_fill_present}), false);
  } else {
    put(c, L::display_can_colour_fill, 0);
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, 10), {L::text_colour_fill_absent}), false);
  }
  // Two buffers means the primary and one back buffer, which sends create_display_surfaces down
  // its flipping path.
  put(c, L::display_buffer_count, 2);
  if (!(flags & caps::colour_key)) return hook_trace(c, return_point(self, 11), {L::text_no_colour_key});
  const u32 key_flags = rd32(c, capabilities + caps::colour_key_flags);
  if (key_flags & caps::key_source_blt)
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, 12), {L::text_source_colour_key}), false);
  // Without destination keys there is nothing left to choose, and the source key scheme applies.
  if (!(key_flags & caps::key_destination_blt)) return true;
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 13), {L::text_destination_colour_key}), false);
  // Whole bytes per pixel times 2 MiB: at 8 bits 1 << 21 = 2097152 bytes, at 16 bits 2 << 21 =
  // 4194304.
  const u32 needed = (get(c, L::display_bits_per_pixel) >> 3) << 21;
  // Source keys win whenever the driver offers them. The destination key is taken only when it is
  // the sole choice and the card's total video memory reaches the amount above.
  if (!(key_flags & caps::key_source_blt) && rd32(c, capabilities + caps::video_memory_total) >= needed) {
    put(c, L::use_destination_colour_key, 1);
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, 14), {L::text_destination_key_chosen}), false);
  }
  return true;
}

// Leaves 1 in eax on success and 0 on failure. The bool is separate: true means the routine ran to
// its own end, even after a failure, and false means a call inside it was cut short.
bool set_up_directdraw_body(CpuState& c, const SetUpLocals& at) {
  const Routine self = L::set_up_directdraw;
  // The count stays 0 until evaluate_capabilities sets it, so a set-up that fails earlier leaves
  // no buffers announced.
  put(c, L::display_buffer_count, 0);
  put(c, L::display_setup_spare, 0);
  put(c, L::force_system_memory_surfaces, 0);

  // An object kept from an earlier set-up is used again; creation, the cooperative level and the
  // listing of modes are then skipped, while the display mode and the capabilities are still gone
  // through.
  const bool create = get(c, L::direct_draw_object) == 0;
  u32 result = 0;
  if (create) {
    // DirectDrawCreate's arguments: 0 for the active display driver, the slot for the new object,
    // and 0 for the outer object, which must be null.
    recomp::push_arguments(c, {0, at.object_pointer, 0});
    GUEST_CALL_OR(c, L::direct_draw_create_thunk, return_point(self, 1), false);
    result = c.eax;
  } else {
    // Puts the existing object in the same slot that DirectDrawCreate would fill, so both paths
    // read it from there.
    wr32(c, at.object_pointer, get(c, L::direct_draw_object));
  }
  // Traces the text with the error code, then sets the result 0. It returns true because the
  // failure is an ordinary end of the routine.
  const auto fail = [&](u32 return_address, u32 text, u32 hresult) {
    GUEST_GO_ON_OR(hook_trace(c, return_address, {text, hresult}), false);
    c.eax = 0;
    return true;
  };
  if (result != 0) return fail(return_point(self, 2), L::text_direct_draw_create_failed, result);
  const u32 object = rd32(c, at.object_pointer);

  if (create) {
    // Reset before the enumeration below, which is given record_display_mode as its callback.
    put(c, L::display_mode_count, 0);
    GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::set_cooperative_level,
                                   {get(c, L::main_window), exclusive_full_screen}, return_point(self, 3)),
                   false);
    // Kept aside because the enumeration overwrites eax. The modes are therefore listed even when
    // the cooperative level was refused, and the refusal is acted on afterwards.
    const u32 cooperative = c.eax;
    GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::enum_display_modes,
                                   {0, 0, 0, L::record_display_mode.address}, return_point(self, 4)),
                   false);
    if (cooperative != 0) return fail(return_point(self, 5), L::text_cooperative_level_failed, cooperative);
  }

  const u32 width = get(c, L::display_width);
  const u32 height = get(c, L::display_height);
  const u32 bits = get(c, L::display_bits_per_pixel);
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 6), {L::text_setting_display_mode, width, height, bits}), false);
  GUEST_GO_ON_OR(
      call_com_method(c, object, direct_draw_method::set_display_mode, {width, height, bits}, return_point(self, 7)),
      false);
  // Saved before the trace call, which comes between SetDisplayMode and the test of its result.
  result = c.eax;
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 15), {L::text_display_mode_set}), false);
  if (result != 0) return fail(return_point(self, 16), L::text_display_mode_failed, result);

  // GetCaps rejects a record whose size is not set. The 0 passed as its second record means that
  // only the driver's capabilities are wanted, not those of the software emulation.
  wr32(c, at.capabilities, caps::size);
  GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::get_caps, {at.capabilities, 0}, return_point(self, 17)),
                 false);
  if (c.eax != 0) return fail(return_point(self, 18), L::text_get_caps_failed, c.eax);

  GUEST_GO_ON_OR(evaluate_capabilities(c, at.capabilities), false);
  // The object is published only when the mode is set and the capabilities are known. Other
  // routines take a nonzero value here as a sign that DirectDraw can be used.
  put(c, L::direct_draw_object, object);
  c.eax = 1;
  return true;
}

// create_display_surfaces' locals.
struct SurfaceLocals {
  // The members are guest addresses of records lying one after another in the frame, in this
  // order.
  u32 capabilities;  // DDCAPS
  u32 description;   // DDSURFACEDESC
  u32 back_caps;     // DDSCAPS
  u32 pixel_format;  // DDPIXELFORMAT
  u32 colour_key;    // DDCOLORKEY
};
// 364 + 108 + 4 + 32 + 8 = 516 bytes; the sum must cover the offsets that create_display_surfaces
// hands out.
inline constexpr u32 surface_locals_size = caps::size + surface_description::size + 4 + pixel_format_size + 8;

// Fills `primary_surface` and `screen_surface`, the one the game draws into. It needs the object
// from set_up_directdraw and the buffer count chosen there, and leaves 1 or 0 in eax as the
// result.
bool create_display_surfaces_body(CpuState& c, const SurfaceLocals& at) {
  const Routine self = L::create_display_surfaces;
  const u32 object = get(c, L::direct_draw_object);
  const auto fail = [&](u32 return_address, std::initializer_list<u32> report) {
    GUEST_GO_ON_OR(hook_trace(c, return_address, report), false);
    c.eax = 0;
    return true;
  };

  // Only the success of this query matters here: the record's contents are not read again in this
  // routine, and a failure returns 0 without a trace.
  wr32(c, at.capabilities, caps::size);
  GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::get_caps, {at.capabilities, 0}, return_point(self, 1)),
                 false);
  if (c.eax != 0) {
    c.eax = 0;
    return true;
  }

  clear_surface_description(c, at.description);
  // The count picks one of three layouts: 2 or more gives a flipping chain, 1 draws straight into
  // the primary, and anything lower draws into a separate off-screen surface and clips the primary
  // to the window.
  const i32 count = get(c, L::display_buffer_count);
  const u32 primary_pointer = L::primary_surface.address;
  if (count >= 2) {
    wr32(c, at.description + surface_description::flags, caps_and_back_buffers);
    // DirectDraw counts back buffers without the primary, so a count of 2 asks for 1.
    wr32(c, at.description + surface_description::back_buffer_count, static_cast<u32>(count - 1));
    wr32(c, at.description + surface_description::caps, flipping_primary);
    GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::create_surface, {at.description, primary_pointer, 0},
                                   return_point(self, 2)),
                   false);
    if (c.eax != 0) return fail(return_point(self, 3), {L::text_primary_surface_failed, c.eax});
    // The back buffer was created along with the primary and is only looked up here.
    // GetAttachedSurface adds a reference, so `screen_surface` needs a release of its own.
    wr32(c, at.back_caps, back_buffer_caps);
    GUEST_GO_ON_OR(call_com_method(c, get(c, L::primary_surface), surface_method::get_attached_surface,
                                   {at.back_caps, L::screen_surface.address}, return_point(self, 4)),
                   false);
    if (c.eax != 0) return fail(return_point(self, 5), {L::text_back_buffer_failed, c.eax});
  } else {
    wr32(c, at.description + surface_description::flags, caps_only);
    wr32(c, at.description + surface_description::caps, primary_alone);
    if (count == 1) {
      GUEST_GO_ON_OR(call_import(c, L::import_output_debug_string, {L::text_single_buffer}, return_point(self, 6)),
                     false);
    }
    GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::create_surface, {at.description, primary_pointer, 0},
                                   return_point(self, 7)),
                   false);
    if (c.eax != 0) return fail(return_point(self, 8), {L::text_primary_surface_failed, c.eax});
    if (count == 1) {
      // Both globals are about to hold the same surface, and release_display_surfaces releases
      // each of them. The extra reference keeps the count in step with those two releases.
      GUEST_GO_ON_OR(call_com_method(c, get(c, L::primary_surface), com::add_ref, {}, return_point(self, 9)), false);
      put(c, L::screen_surface, get(c, L::primary_surface));
    } else {
      // The two zeros ask for no forced system memory and no source colour key, as this is the
      // surface drawn into.
      GUEST_GO_ON_OR(
          call_guest_cdecl(c, L::create_offscreen_surface, {get(c, L::picture_width), get(c, L::picture_height), 0, 0},
                           return_point(self, 10)),
          false);
      put(c, L::screen_surface, c.eax);
      // Here 0 is the failure, since the routine returns a surface and not an error code.
      if (c.eax == 0) return fail(return_point(self, 11), {L::text_drawing_surface_missing});
      GUEST_GO_ON_OR(call_com_method(c, object, direct_draw_method::create_clipper, {0, L::display_clipper.address, 0},
                                     return_point(self, 12)),
                     false);
      if (c.eax != 0) return fail(return_point(self, 13), {L::text_clipper_failed});
      // The clipper takes its visible region from the window, so it gets the window first and is
      // then attached to the primary.
      GUEST_GO_ON_OR(call_com_method(c, get(c, L::display_clipper), clipper_method::set_hwnd,
                                     {0, get(c, L::main_window)}, return_point(self, 14)),
                     false);
      if (c.eax != 0) return fail(return_point(self, 15), {L::text_clipper_window_failed});
      GUEST_GO_ON_OR(call_com_method(c, get(c, L::primary_surface), surface_method::set_clipper,
                                     {get(c, L::display_clipper)}, return_point(self, 16)),
                     false);
      if (c.eax != 0) return fail(return_point(self, 17), {L::text_set_clipper_failed});
    }
  }

  // As with the capabilities, the size must be set before the call.
  wr32(c, at.pixel_format, pixel_format_size);
  GUEST_GO_ON_OR(call_com_method(c, get(c, L::primary_surface), surface_method::get_pixel_format, {at.pixel_format},
                                 return_point(self, 18)),
                 false);
  // Colour 0 is the key, whatever the pixel format. It is stored before any later off-screen
  // surface takes its source key from this global.
  put(c, L::colour_key_value, 0);
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, 19), {L::text_pixel_format_read, 0}), false);
  // In the destination scheme the key belongs to the drawing surface, and create_offscreen_surface
  // then sets no source keys.
  if (get(c, L::use_destination_colour_key) != 0) {
    // A colour key is a range from low to high; the same value twice makes it a single colour.
    wr32(c, at.colour_key, get(c, L::colour_key_value));
    wr32(c, at.colour_key + 4, get(c, L::colour_key_value));
    GUEST_GO_ON_OR(call_com_method(c, get(c, L::screen_surface), surface_method::set_color_key,
                                   {destination_blt_key, at.colour_key}, return_point(self, 20)),
                   false);
  }
  c.eax = 1;
  return true;
}

// Returns the new surface in eax, or 0 on failure. The caller owns the surface's reference.
bool create_offscreen_surface_body(CpuState& c, u32 locals, u32 width, u32 height, u32 system_memory, u32 want_key) {
  const Routine self = L::create_offscreen_surface;
  const u32 description = locals;
  // The frame holds the 108-byte description, then the 4-byte slot for the surface at offset 108
  // and the 8-byte colour key at 112.
  const u32 surface_pointer = locals + surface_description::size;
  const u32 colour_key = surface_pointer + 4;
  clear_surface_description(c, description);
  wr32(c, description + surface_description::flags, caps_and_size);
  // Either the caller's argument or the global is enough to force system memory; set_up_directdraw
  // clears the global at its start.
  const bool in_system = system_memory != 0 || get(c, L::force_system_memory_surfaces) != 0;
  wr32(c, description + surface_description::caps, in_system ? offscreen_plain | in_system_memory : offscreen_plain);
  wr32(c, description + surface_description::width, width);
  wr32(c, description + surface_description::height, height);
  GUEST_GO_ON_OR(call_com_method(c, get(c, L::direct_draw_object), direct_draw_method::create_surface,
                                 {description, surface_pointer, 0}, return_point(self, 1)),
                 false);
  if (c.eax != 0) {
    // The trace gets the low 16 bits of the error, sign-extended: 0x887601C2 becomes 0x1C2, or
    // 450. This is the code part of a DirectDraw error without its facility bits.
    const u32 error = static_cast<u32>(static_cast<i32>(static_cast<recomp::i16>(c.eax)));
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, 2), {L::text_offscreen_surface_failed, error}), false);
    c.eax = 0;
    return true;
  }
  const u32 surface = rd32(c, surface_pointer);
  // The source key is set only when the caller asks for it and the destination scheme is off, so
  // one of the two schemes is in force at a time.
  if (want_key != 0 && get(c, L::use_destination_colour_key) == 0) {
    wr32(c, colour_key, get(c, L::colour_key_value));
    wr32(c, colour_key + 4, get(c, L::colour_key_value));
    GUEST_GO_ON_OR(
        call_com_method(c, surface, surface_method::set_color_key, {source_blt_key, colour_key}, return_point(self, 3)),
        false);
  }
  c.eax = surface;
  return true;
}

// Blackens the buffers by filling the drawing surface with 0 and flipping, and stops with 0 in eax
// at the first call that fails.
bool clear_display_surfaces_body(CpuState& c, u32 effects) {
  const Routine self = L::clear_display_surfaces;
  // Lets the window handle any pending paint message now, before the fills.
  GUEST_GO_ON_OR(call_import(c, L::import_update_window, {get(c, L::main_window)}, return_point(self, 1)), false);
  // The size is checked by DirectDraw, and the colour fill takes its colour from offset 80.
  wr32(c, effects, blt_effects_size);
  wr32(c, effects + fill_colour_offset, 0);
  // A flip swaps the memory behind the two surfaces, so the next fill reaches the other buffer.
  // With one back buffer, four passes clear each buffer twice.
  for (u32 pass = 0; pass < 4; ++pass) {
    // Null rectangles select the whole surface, and a fill needs no source surface.
    GUEST_GO_ON_OR(call_com_method(c, get(c, L::screen_surface), surface_method::blt,
                                   {0, 0, 0, colour_fill_and_wait, effects}, return_point(self, 2)),
                   false);
    if (c.eax != 0) {
      GUEST_GO_ON_OR(hook_trace(c, return_point(self, 3), {L::text_clear_fill_failed, c.eax}), false);
      c.eax = 0;
      return true;
    }
    GUEST_GO_ON_OR(
        call_com_method(c, get(c, L::primary_surface), surface_method::flip, {0, wait_flag}, return_point(self, 4)),
        false);
    if (c.eax != 0) {
      GUEST_GO_ON_OR(hook_trace(c, return_point(self, 5), {L::text_clear_flip_failed, c.eax}), false);
      c.eax = 0;
      return true;
    }
    recomp::service_check(c);
  }
  c.eax = 1;
  return true;
}

}  // namespace

void set_up_directdraw(CpuState& c) {
  recomp::function_entry(c, L::set_up_directdraw);
  // The frame is 4 + 364 = 368 bytes: the object slot at offset 0 and the capabilities record at
  // offset 4.
  with_guest_locals(c, 4 + caps::size, [&](u32 locals) { return set_up_directdraw_body(c, {locals, locals + 4}); });
}

void create_display_surfaces(CpuState& c) {
  recomp::function_entry(c, L::create_display_surfaces);
  with_guest_locals(c, surface_locals_size, [&](u32 locals) {
    // The records start at offsets 0, 364, 472, 476 and 508, matching the order of SurfaceLocals.
    const u32 description = locals + caps::size;
    const u32 back_caps = description + surface_description::size;
    return create_display_surfaces_body(
        c, {locals, description, back_caps, back_caps + 4, back_caps + 4 + pixel_format_size});
  });
}

void create_offscreen_surface(CpuState& c) {
  recomp::function_entry(c, L::create_offscreen_surface);
  // The arguments are read before the frame is opened, while the stack is as the caller left it,
  // and passed on as values.
  const u32 width = stack_argument(c, 1), height = stack_argument(c, 2);
  const u32 system_memory = stack_argument(c, 3), want_key = stack_argument(c, 4);
  // The 12 extra bytes are the 4-byte surface slot and the 8-byte colour key.
  with_guest_locals(c, surface_description::size + 12, [&](u32 locals) {
    return create_offscreen_surface_body(c, locals, width, height, system_memory, want_key);
  });
}

// Can be called with some or none of the surfaces present: a global that is 0 is skipped, and one
// that is released is set to 0.
void release_display_surfaces(CpuState& c) {
  const Routine self = L::release_display_surfaces;
  recomp::function_entry(c, self);
  // Nonzero releases the DirectDraw object as well, as release_directx_objects asks; with 0 the
  // object stays and can serve another set-up.
  const u32 also_direct_draw = stack_argument(c, 1);
  // What depends on others goes first: the clipper and the drawing surface before the primary, and
  // the DirectDraw object after them all.
  const recomp::Global<u32> surfaces[] = {L::display_clipper, L::screen_surface, L::primary_surface};
  u32 site = 1;
  for (const recomp::Global<u32> g : surfaces) {
    if (const u32 object = get(c, g); object != 0) {
      GUEST_COM_CALL(c, object, com::release, return_point(self, site));
      put(c, g, 0);
    }
    // Counted even when a surface is skipped, so each global keeps its own return point, 1 to 3,
    // and the DirectDraw object always has 4.
    ++site;
  }
  if (also_direct_draw != 0 && get(c, L::direct_draw_object) != 0) {
    GUEST_COM_CALL(c, get(c, L::direct_draw_object), com::release, return_point(self, 4));
    put(c, L::direct_draw_object, 0);
  }
  recomp::guest_return(c);
}

void clear_display_surfaces(CpuState& c) {
  recomp::function_entry(c, L::clear_display_surfaces);
  // Without a DirectDraw object there are no surfaces to fill, so the result is 0 and no frame is
  // opened.
  if (get(c, L::direct_draw_object) == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  with_guest_locals(c, blt_effects_size, [&](u32 locals) { return clear_display_surfaces_body(c, locals); });
}

// The routine's shared exit: its frame removed, then the return.
void clear_display_surfaces_exit(CpuState& c) {
  recomp::function_entry(c, L::clear_display_surfaces_exit);
  // Must match the size of the frame that clear_display_surfaces opens. Eax is not touched, so the
  // result set before the exit reaches the caller.
  c.esp += blt_effects_size;
  recomp::guest_return(c);
}

// Goes on in clear_display_surfaces without a return point of its own, so that routine returns
// straight to this one's caller.
void clear_display_surfaces_jump(CpuState& c) {
  recomp::function_entry(c, L::clear_display_surfaces_jump);
  recomp::enter_guest_function(c, L::clear_display_surfaces.address);
}

// Passes control to the imported DirectDrawCreate with the stack untouched: the import finds the
// arguments set_up_directdraw pushed, and its result comes back in eax.
void direct_draw_create_thunk(CpuState& c) {
  recomp::function_entry(c, L::direct_draw_create_thunk);
  recomp::call_guest_address(c, recomp::import_target(c, L::import_direct_draw_create));
}

}  // namespace kolv
