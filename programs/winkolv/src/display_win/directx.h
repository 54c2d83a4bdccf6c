// What the display layer's routines share: the published method offsets and
// record layouts of DirectDraw and DirectInput, the debug-hook calls, guest
// stack locals, and the pixels of a locked surface.
#pragma once

#include <optional>

#include "layout/layout.h"

namespace kolv {

using recomp::i32;
using recomp::i64;
using recomp::Routine;
using recomp::stack_argument;

// Method offsets of the published interfaces.
namespace com {
inline constexpr u32 add_ref = 0x04;
inline constexpr u32 release = 0x08;
}  // namespace com

namespace direct_draw_method {
inline constexpr u32 create_clipper = 0x10;
inline constexpr u32 create_palette = 0x14;
inline constexpr u32 create_surface = 0x18;
inline constexpr u32 enum_display_modes = 0x20;
inline constexpr u32 flip_to_gdi_surface = 0x28;
inline constexpr u32 get_caps = 0x2c;
inline constexpr u32 set_cooperative_level = 0x50;
inline constexpr u32 set_display_mode = 0x54;
inline constexpr u32 wait_for_vertical_blank = 0x58;
}  // namespace direct_draw_method

namespace surface_method {
inline constexpr u32 blt = 0x14;
inline constexpr u32 blt_fast = 0x1c;
inline constexpr u32 flip = 0x2c;
inline constexpr u32 get_attached_surface = 0x30;
inline constexpr u32 get_pixel_format = 0x54;
inline constexpr u32 lock = 0x64;
inline constexpr u32 restore = 0x6c;
inline constexpr u32 set_clipper = 0x70;
inline constexpr u32 set_color_key = 0x74;
inline constexpr u32 set_palette = 0x7c;
inline constexpr u32 unlock = 0x80;
}  // namespace surface_method

namespace clipper_method {
inline constexpr u32 set_hwnd = 0x20;
}

namespace direct_input_method {
inline constexpr u32 create_device = 0x0c;
}

namespace input_device_method {
inline constexpr u32 get_capabilities = 0x0c;
inline constexpr u32 acquire = 0x1c;
inline constexpr u32 unacquire = 0x20;
inline constexpr u32 get_device_state = 0x24;
inline constexpr u32 set_data_format = 0x2c;
inline constexpr u32 set_cooperative_level = 0x34;
}  // namespace input_device_method

// DDSURFACEDESC.
namespace surface_description {
inline constexpr u32 size = 108;
inline constexpr u32 flags = 4;
inline constexpr u32 height = 8;
inline constexpr u32 width = 12;
inline constexpr u32 pitch = 16;
inline constexpr u32 back_buffer_count = 20;
inline constexpr u32 pixels = 36;
inline constexpr u32 caps = 104;
}  // namespace surface_description

// Flags of the calls.
inline constexpr u32 wait_flag = 1;               // DDLOCK_WAIT, DDFLIP_WAIT
inline constexpr u32 blt_fast_wait = 0x10;        // DDBLTFAST_WAIT
inline constexpr u32 blt_fast_keyed_wait = 0x11;  // DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT

// An HRESULT that reports a failure.
inline bool failed(u32 result) { return static_cast<i32>(result) < 0; }

// The image-surface records of images and tiles (16 bytes): the surface,
// its width and height, and the colour set its pixels were written in.
namespace image_surface {
inline constexpr u32 size = 16;
inline constexpr u32 surface = 0;
inline constexpr u32 width = 4;
inline constexpr u32 height = 8;
inline constexpr u32 colour_set = 12;
}  // namespace image_surface

// The display: 640 x 480; in low resolution the game's 320 x 200 screen is
// shown doubled from this display row.
inline constexpr u32 display_columns = 640;
inline constexpr u32 display_rows = 480;
inline constexpr i32 low_resolution_top = 40;

inline constexpr u32 image_slot_count = 7556;  // the scratch slot follows them
inline constexpr u32 tile_slot_count = 480;

// Runs `body(locals)` with `size` bytes of locals reserved below ESP, then
// releases them and performs the routine's return (`popped_bytes` for a
// stdcall routine); when `body` returns false (a call unwound) it returns at
// once instead.
template <class Body>
void with_guest_locals(CpuState& c, u32 size, Body&& body, u32 popped_bytes = 0) {
  c.esp -= size;
  if (!body(c.esp)) return;
  c.esp += size;
  recomp::guest_return(c, popped_bytes);
}

// A cdecl call of `empty_hook` with a text and values.
[[nodiscard]] inline bool hook_trace(CpuState& c, u32 return_address, std::initializer_list<u32> values) {
  return recomp::call_guest_cdecl(c, Win::empty_hook, values, return_address);
}

// The start of a DirectInput device's creation: the DirectInput object made
// when there is none, then CreateDevice with the GUID at `guid` into
// `device`; a failed CreateDevice hands `failure_text` to the debug hook.
// The calls take the return points `site` to `site` + 2 of `self`.
// `created` tells whether a device was made (EAX is 0 when not); returns
// whether the caller goes on.
[[nodiscard]] inline bool create_input_device(CpuState& c, Routine self, u32 site, u32 guid, recomp::Global<u32> device,
                                              u32 failure_text, bool& created) {
  using recomp::return_point;
  created = false;
  c.eax = 0;
  if (get(c, Win::direct_input) == 0) GUEST_CALL_OR(c, Win::create_direct_input, return_point(self, site), false);
  if (get(c, Win::direct_input) == 0) {
    c.eax = 0;
    return true;
  }
  GUEST_GO_ON_OR(recomp::call_com_method(c, get(c, Win::direct_input), direct_input_method::create_device,
                                         {guid, device.address, 0}, return_point(self, site + 1)),
                 false);
  if (failed(c.eax)) {
    GUEST_GO_ON_OR(hook_trace(c, return_point(self, site + 2), {failure_text}), false);
    c.eax = 0;
    return true;
  }
  created = true;
  return true;
}

// One step of a DirectInput device's set-up: `method` on the device held in
// `device`. On a failure (a negative result) the text goes to the debug hook
// and the half-made device is released and its pointer cleared. The calls
// take the return points `site` to `site` + 2 of `self`. `succeeded` tells
// which; returns whether the caller goes on.
[[nodiscard]] inline bool device_set_up_step(CpuState& c, Routine self, u32 site, recomp::Global<u32> device,
                                             u32 method, std::initializer_list<u32> arguments, u32 failure_text,
                                             bool& succeeded) {
  using recomp::return_point;
  GUEST_GO_ON_OR(recomp::call_com_method(c, get(c, device), method, arguments, return_point(self, site)), false);
  succeeded = !failed(c.eax);
  if (succeeded) return true;
  GUEST_GO_ON_OR(hook_trace(c, return_point(self, site + 1), {failure_text}), false);
  GUEST_GO_ON_OR(recomp::call_com_method(c, get(c, device), com::release, {}, return_point(self, site + 2)), false);
  put(c, device, 0);
  return true;
}

// The pixels of a surface as its Lock described them. Every access is cut to
// the surface: a pixel outside the reported width and height, a byte outside
// its rows, or anything past the end of the guest space is neither read nor
// written.
struct LockedSurface {
  u32 pixels = 0;
  i32 pitch = 0;
  u32 width = 0;
  u32 height = 0;

  // The guest address of pixel (x, y), or none outside the surface.
  std::optional<u32> address(i64 x, i64 y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || pitch <= 0 || x >= pitch) return std::nullopt;
    const i64 a = i64{pixels} + y * pitch + x;
    if (a >= i64{1} << 32) return std::nullopt;
    return static_cast<u32>(a);
  }
  // The guest address of the byte `offset` bytes from the first pixel, or
  // none outside the surface's rows (pitch times height bytes).
  std::optional<u32> address_at(i64 offset) const {
    if (offset < 0 || pitch <= 0 || offset >= i64{pitch} * height) return std::nullopt;
    const i64 a = i64{pixels} + offset;
    if (a >= i64{1} << 32) return std::nullopt;
    return static_cast<u32>(a);
  }
  // The guest address of the `count` bytes from `offset` when all of them
  // lie inside the surface's rows, else none.
  std::optional<u32> span_at(i64 offset, u32 count) const {
    if (count == 0) return address_at(offset);
    const auto first = address_at(offset);
    if (!first || !address_at(offset + count - 1)) return std::nullopt;
    return first;
  }
  void put(CpuState& c, i64 x, i64 y, u8 value) const {
    if (const auto a = address(x, y)) recomp::wr8(c, *a, value);
  }
  void put_at(CpuState& c, i64 offset, u8 value) const {
    if (const auto a = address_at(offset)) recomp::wr8(c, *a, value);
  }
};

// Reads what a Lock wrote into the surface description at `description`.
inline LockedSurface locked_surface(CpuState& c, u32 description) {
  using recomp::rd32;
  return {rd32(c, description + surface_description::pixels),
          static_cast<i32>(rd32(c, description + surface_description::pitch)),
          rd32(c, description + surface_description::width), rd32(c, description + surface_description::height)};
}

// Locks the whole of `surface` with the wait flag into the 108-byte
// description at `description` (only its size is set before the call);
// `result` receives the lock's result. Returns whether the caller goes on.
[[nodiscard]] inline bool lock_surface(CpuState& c, u32 surface, u32 description, u32 return_address, u32& result) {
  recomp::wr32(c, description, surface_description::size);
  GUEST_GO_ON_OR(
      recomp::call_com_method(c, surface, surface_method::lock, {0, description, wait_flag, 0}, return_address), false);
  result = c.eax;
  return true;
}

}  // namespace kolv
