// DirectDraw for the Windows release: DirectDrawCreate and
// DirectDrawCreateClipper, and the methods of IDirectDraw, IDirectDraw2,
// IDirectDrawSurface, IDirectDrawClipper and IDirectDrawPalette as guest COM
// objects. Surface pixels lie in guest memory, where the game draws them with
// its own code; Flip hands the frame to pacing and the window.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"
#include "cpu/types.h"
#include "host/ddraw/directdraw_state.h"

namespace recomp {

struct CpuState;

inline constexpr u32 dd_ok = 0;
inline constexpr u32 dderr_generic = 0x80004005u;

// The ddraw.dll name table: DirectDrawCreate and DirectDrawCreateClipper.
HostFunction match_ddraw_name(std::string_view name);
std::span<const std::string_view> ddraw_function_names();

// The vtable slot counts of the interfaces.
inline constexpr u32 directdraw_slots = 23;
inline constexpr u32 directdraw2_slots = 24;
inline constexpr u32 surface_slots = 36;
inline constexpr u32 clipper_slots = 9;
inline constexpr u32 palette_slots = 7;

// Builds the five vtables once per run.
void build_directdraw_vtables(CpuState& c);

// A new surface object of the display depth with zeroed pixels; 0 when its
// pixels couldn't be addressed (more than 4 GiB).
u32 create_surface(CpuState& c, u32 width, u32 height);

// The record of a surface object; anything else stops the game with
// "no surface at 0x<address>".
SurfaceRecord& find_surface(CpuState& c, u32 object);

// A rectangle: left, top, right, bottom.
struct SurfaceRect {
  u32 left = 0, top = 0, right = 0, bottom = 0;
};

// The RECT at `address`, or the whole surface for 0.
SurfaceRect read_rect(CpuState& c, u32 address, u32 width, u32 height);

// The copy of Blt and BltFast: the source rectangle to (x, y), clipped by
// both surfaces, skipping source values equal to the key when it is on;
// between depths the value is cut or widened, never converted.
void copy_surface_rect(CpuState& c, const SurfaceRecord& destination, u32 x, u32 y, const SurfaceRecord& source,
                       SurfaceRect rect, bool key_on, u16 key);

// The 108-byte DDSURFACEDESC and the 32-byte DDPIXELFORMAT of a surface.
void write_surface_desc(CpuState& c, u32 address, const SurfaceRecord& surface);
void write_pixel_format(CpuState& c, u32 address, u32 bytes_per_pixel);

// Entries start.. of a palette from the PALETTEENTRY records at `entries`;
// an unknown palette is ignored.
void set_palette_entries(CpuState& c, u32 palette, u32 start, u32 count, u32 entries);

}  // namespace recomp
