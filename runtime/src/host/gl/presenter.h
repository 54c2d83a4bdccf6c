// The OpenGL presenter: one textured triangle over the letterboxed 4:3 area
// of the window shows the game's picture, and the overlay surface goes on top
// with premultiplied alpha. The window's OpenGL context must be current.
#pragma once

#include <optional>
#include <string>

#include "cpu/types.h"
#include "host/gl/gl_functions.h"
#include "host/script/rgb_frame.h"

namespace recomp {

struct HostVideo;

// The presenter's program with its uniform locations and its vertex array
// (which has no buffers: the vertices come from their index).
struct PresenterProgram {
  u32 program = 0;
  i32 turn_location = -1;
  i32 key_location = -1;
  u32 vertex_array = 0;
};

// The presenter's program, or the compiler's or linker's log.
struct PresenterBuild {
  std::optional<PresenterProgram> program;
  std::string log;
};
PresenterBuild build_presenter_program(const GlFunctions& gl);

// A new 2D texture with the filter for both directions, clamped at its
// edges, with one level.
u32 create_picture_texture(const GlFunctions& gl, gl::Enum filter);

// What a frame shows: an existing texture, rows of pixels (top row first)
// uploaded into the picture texture, or the texture shown last, again.
struct FrameSource {
  enum class Kind { texture, pixels, keep };
  Kind kind = Kind::keep;
  u32 texture = 0;
  u32 width = 0;
  u32 height = 0;
  gl::Enum format = 0;
  gl::Enum type = 0;
  const void* pixels = nullptr;
};

// Draws one frame into the window's back buffer; the caller swaps. Nothing in
// processor mode. A window of no pixels (minimised) gets nothing drawn, and
// false is returned; otherwise true.
bool draw_gl_frame(HostVideo& video, const FrameSource& source, bool with_overlay);

// Draws the last frame again and reads the back buffer: the window's pixels,
// top row first. None in processor mode and for a window of no width.
std::optional<RgbFrame> read_gl_window_picture(HostVideo& video);

// The letterboxed 4:3 area of a window of w x h pixels (each taken as at
// least 1): its left and top (from the window's lower left in OpenGL, halves
// truncated), width and height.
struct PictureArea {
  i32 x = 0, y = 0, width = 0, height = 0;
};
PictureArea letterbox_area(i32 window_width, i32 window_height);

}  // namespace recomp
