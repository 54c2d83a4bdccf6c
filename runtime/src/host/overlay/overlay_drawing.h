// What the modal overlays (the menu bar and the dialog view) share: drawing
// into the overlay target in the 640 x 480 picture's terms, presenting it over
// the last game frame, the pointer's position in the picture, and the pause
// of one redraw.
#pragma once

#include <string_view>

#include "cpu/types.h"
#include "host/video/sdl_video.h"

namespace recomp {

struct HostVideo;
struct MachineState;

struct OverlayColour {
  u8 r, g, b;
};

inline constexpr OverlayColour overlay_silver{192, 192, 192};
inline constexpr OverlayColour overlay_white{255, 255, 255};
inline constexpr OverlayColour overlay_grey{128, 128, 128};
inline constexpr OverlayColour overlay_black{0, 0, 0};
inline constexpr OverlayColour overlay_navy{0, 0, 128};

// Processor drawing: an opaque black clear and the current frame over the
// whole target; the OpenGL modes: the overlay cleared to transparent. Then
// blending off.
void begin_overlay_drawing(HostVideo& video);

void set_overlay_colour(HostVideo& video, OverlayColour colour);
void fill_overlay_rect(HostVideo& video, float x, float y, float w, float h, OverlayColour colour);
void overlay_line(HostVideo& video, float x1, float y1, float x2, float y2, OverlayColour colour);
void overlay_text(HostVideo& video, std::string_view text, float x, float y, OverlayColour colour);

// The bevels of a Windows 95 face: light at the top left, shadow at the
// bottom right (raised), or the other way round (sunken).
void raised_bevel(HostVideo& video, float x, float y, float w, float h);
void sunken_bevel(HostVideo& video, float x, float y, float w, float h);

// Shows what was drawn: processor drawing presents the target; the OpenGL
// modes draw the last frame again with the overlay on top and swap.
void present_overlay(HostVideo& video);

// One redraw's pause of a modal loop: a 60 Hz period unless vertical sync
// paces the loop.
void overlay_pause(const HostVideo& video);

// After a modal overlay: the next frame is presented afresh.
void forget_shown_frame(HostVideo& video);

// Saves the window's picture as "<name>.png" in the script's output folder
// and says so on standard output ("<what> saved as <name>.png"). Processor
// drawing has no picture to read back: nothing is written or printed.
void save_overlay_picture(MachineState& machine, HostVideo& video, std::string_view what, std::string_view name);

// Whether the key is one of the runtime's own hotkeys.
bool is_hotkey(u32 keycode);

}  // namespace recomp
