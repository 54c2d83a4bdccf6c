// What DirectDraw keeps in the machine: the surfaces and palettes behind the
// game's objects, the frames built for the window and the pacing instants.
#pragma once

#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

struct PaletteColour {
  u8 red = 0, green = 0, blue = 0;
};
using PaletteColours = std::array<PaletteColour, 256>;

// One surface. Its pixels lie in guest memory, rows of width x bytes per
// pixel one after the other.
struct SurfaceRecord {
  u32 width = 0;
  u32 height = 0;
  u32 pixels = 0;           // guest address
  u32 attached = 0;         // the back buffer's object, 0 for none
  u32 bytes_per_pixel = 2;  // 1 or 2
  u16 colour_key = 0;       // the source colour key, always in force when asked for
};

struct DirectDrawState {
  // The last 8-bit frame built for the window, RGB565.
  std::vector<u16> frame_buffer;
  // The still picture of DrawDibDraw (640 x 480 RGB565) until the next Flip.
  std::optional<std::vector<u16>> video_frame;
  // The guest address of the text screen's cells shown in place of the
  // primary surface, until the next Flip or still picture.
  std::optional<u32> text_screen;
  // A frame at the window's size; nothing makes one.
  u32 wide_width = 0;
  u32 wide_height = 0;
  std::optional<std::vector<u8>> wide_frame;

  MonotonicClock::time_point last_frame_instant{};
  MonotonicClock::time_point next_deadline{};

  std::unordered_map<u32, SurfaceRecord> surfaces;   // guest object -> surface
  std::unordered_map<u32, PaletteColours> palettes;  // guest object -> colours

  // 2D guest frames produced: Flip, DrawDibDraw and the VGA and VBE
  // display-start changes count them.
  u64 flip_counter = 0;
  u32 primary = 0;  // the primary surface's object, 0 for none

  u32 directdraw_vtable = 0;  // 0 until the first object is made
  u32 surface_vtable = 0;
  u32 clipper_vtable = 0;
  u32 palette_vtable = 0;
  u32 directdraw2_vtable = 0;

  u32 display_bits_per_pixel = 16;
  u32 palette_in_use = 0;  // the palette object last set on any surface
};

// An empty state whose pacing instants start at `now`.
DirectDrawState new_directdraw_state(MonotonicClock::time_point now);

}  // namespace recomp
