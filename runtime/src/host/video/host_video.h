// The game window: one SDL window that shows the game's 640 x 480 picture
// letterboxed at 4:3, drawn through the OpenGL presenter or by SDL's 2D
// renderer, and the bookkeeping of the host mouse that input needs.
//
// The record lives in the machine state from the first window creation to the
// end of the process; headless runs and runs without SDL3 have none.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "cpu/types.h"
#include "host/timers/timers.h"
#include "host/video/sdl_video.h"

namespace recomp {

struct GlFunctions;
struct Sdl3Library;

// How frames reach the window: the OpenGL presenter showing the whole picture
// or only a band of its rows (a letterboxed movie), or SDL's 2D renderer with
// the picture drawn by the processor.
enum class PresentMode : u32 { gl = 0, gl_cropped = 1, processor = 2 };

// What the last shown frame was.
inline constexpr u8 shown_2d_frame = 0;
inline constexpr u8 shown_glide_frame = 1;
inline constexpr u8 shown_nothing_yet = 2;

// The most recent frame times in milliseconds, at most 120, oldest first;
// pushing into a full ring drops the oldest.
struct FrameTimes {
  static constexpr u32 capacity = 120;
  std::array<float, capacity> values{};
  u32 first = 0;
  u32 count = 0;

  void push(float milliseconds) {
    if (count == capacity) {
      values[first] = milliseconds;
      first = (first + 1) % capacity;
    } else {
      values[(first + count) % capacity] = milliseconds;
      ++count;
    }
  }
  float at(u32 i) const { return values[(first + i) % capacity]; }
};

// The SDL3 entry points that serve the window after its set-up, looked up once.
struct SdlVideoFunctions {
  sdl3::GLSwapWindowFn gl_swap_window = nullptr;
  sdl3::GetWindowSizeFn get_window_size = nullptr;
  sdl3::GetWindowSizeFn get_window_size_in_pixels = nullptr;
  sdl3::FlushRendererFn flush_renderer = nullptr;  // OpenGL modes only
  sdl3::GetDisplayForWindowFn get_display_for_window = nullptr;
  sdl3::GetCurrentDisplayModeFn get_current_display_mode = nullptr;
  sdl3::SetWindowRelativeMouseModeFn set_window_relative_mouse_mode = nullptr;
  sdl3::RenderCoordinatesToWindowFn render_coordinates_to_window = nullptr;
  sdl3::WarpMouseInWindowFn warp_mouse_in_window = nullptr;
  sdl3::CreateTextureFn create_texture = nullptr;
  sdl3::UpdateTextureFn update_texture = nullptr;
  sdl3::RenderClearFn render_clear = nullptr;
  sdl3::RenderTextureFn render_texture = nullptr;
  sdl3::RenderPresentFn render_present = nullptr;
  sdl3::PollEventFn poll_event = nullptr;
  sdl3::ConvertEventToRenderCoordinatesFn convert_event_to_render_coordinates = nullptr;
  sdl3::SetWindowFullscreenFn set_window_fullscreen = nullptr;
  sdl3::OpenGamepadFn open_gamepad = nullptr;
  sdl3::SetRenderDrawBlendModeFn set_render_draw_blend_mode = nullptr;
  sdl3::SetRenderDrawColorFn set_render_draw_color = nullptr;
  sdl3::RenderFillRectFn render_fill_rect = nullptr;
  sdl3::RenderLineFn render_line = nullptr;
  sdl3::RenderDebugTextFn render_debug_text = nullptr;
  sdl3::SetRenderScaleFn set_render_scale = nullptr;
  sdl3::SetTextureColorModFn set_texture_color_mod = nullptr;
  sdl3::GetRenderDrawColorFn get_render_draw_color = nullptr;
  sdl3::SetTextureBlendModeFn set_texture_blend_mode = nullptr;
  sdl3::SetTextureScaleModeFn set_texture_scale_mode = nullptr;
  sdl3::CursorFn show_cursor = nullptr;
  sdl3::CursorFn hide_cursor = nullptr;
};

struct HostVideo {
  FrameTimes frame_times;

  // The OpenGL presenter (OpenGL modes only). The table of entry points is
  // shared by copies of the record.
  std::shared_ptr<const GlFunctions> gl;
  u32 program = 0;
  i32 turn_location = -1;  // of u_turn
  i32 key_location = -1;   // of u_key
  u32 vertex_array = 0;
  u32 picture_texture = 0;
  u32 overlay_texture = 0;
  u32 current_texture = 0;  // the texture shown by the last frame, 0 before any
  // Overlays draw into this 1920 x 1440 surface (bytes R, G, B, A) in the
  // 640 x 480 picture's coordinates, through a software renderer at scale 3.
  sdl3::Surface* overlay_surface = nullptr;

  PresentMode mode = PresentMode::processor;
  i32 crop_top = 0;  // the band of picture rows shown in `gl_cropped`
  i32 crop_height = 0;
  bool last_overlay = false;  // the last OpenGL frame had the overlay on top

  MonotonicClock::time_point last_present{};
  u8 last_kind = shown_nothing_yet;
  u64 last_counter = 0;  // frame counter of the last shown frame

  sdl3::Window* window = nullptr;
  // The window's renderer in processor mode; the overlay surface's software
  // renderer in the OpenGL modes.
  sdl3::Renderer* renderer = nullptr;
  // Processor mode: the streaming texture of the picture, 640 x 480 RGB565
  // for the 2D frames until Glide opens, then Glide's W x H XRGB8888 one.
  sdl3::Texture* texture = nullptr;
  u32 texture_width = 640;
  u32 texture_height = 480;
  sdl3::PixelFormat texture_format = sdl3::pixelformat_rgb565;

  // The host mouse.
  float motion_remainder_x = 0.0f;  // sub-pixel motion not yet given to the game
  float motion_remainder_y = 0.0f;
  bool press_guard = false;  // a button went down and the pointer hasn't moved 4 pixels since
  float press_motion_x = 0.0f;
  float press_motion_y = 0.0f;
  u32 buttons_down = 0;         // bit n: SDL mouse button n is down
  bool relative_mouse = false;  // SDL's relative mouse mode is on

  float display_ms = 0.0f;  // moving average of one presentation's time
  bool stats_visible = false;
  bool fullscreen = false;
  bool vsync = false;  // the vertical-sync request succeeded

  sdl3::Texture* font_texture = nullptr;  // the overlay font, made on first use

  SdlVideoFunctions sdl;
};

// The name the window and dialog code knows the record by.
using VideoState = HostVideo;

inline constexpr u32 picture_width = 640;
inline constexpr u32 picture_height = 480;

// Opens the game window: none when `RECOMP_HEADLESS` is set (to any value),
// SDL3 can't be loaded, or SDL can't give a window. Chooses OpenGL or
// processor drawing once, as `RECOMP_GLIDE` ("cpu", "gpu"), `RECOMP_NO_VSYNC`
// and `RECOMP_FULLSCREEN` ("1") ask, and reports the choice on standard
// output. The icon is used when it is 64 x 64 RGBA (16,384 bytes).
std::optional<HostVideo> create_game_window(std::string_view title, std::span<const u8> icon_rgba);

// The same on an SDL3 library already loaded; `RECOMP_HEADLESS` is not read.
std::optional<HostVideo> create_game_window_on(Sdl3Library library, std::string_view title,
                                               std::span<const u8> icon_rgba);

// Whether an OpenGL renderer's name is that of a software rasteriser
// ("llvmpipe", "softpipe", "swrast", "software", in any letter case).
bool opengl_renderer_is_software(std::string_view renderer);

// Turns SDL's relative mouse mode on or off for the window and notes it; with
// relative mode switched on, the sub-pixel remainder starts from nothing.
void set_relative_mouse(HostVideo& video, bool on);

}  // namespace recomp
