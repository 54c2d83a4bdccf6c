/*
 * Serves the game window from one entry point: host events are drained first, then a frame is
 * shown if one is due. A frame is due when the active source, Glide or DirectDraw, differs from
 * the last one shown or its counter has moved, or when a 2D screen has been idle. Depending on the
 * record's mode, the picture goes through SDL's renderer or through OpenGL, with the frame counter
 * drawn on top on request. The HostVideo record carries the mode, the movie band, the last frame
 * shown and the timing from one call to the next.
 */
#include "host/video/presentation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/stop_request.h"
#include "cpu/cpu_state.h"
#include "host/gl/presenter.h"
#include "host/glide/glide_window.h"
#include "host/kernel32/files/file_names.h"
#include "host/machine_state.h"
#include "host/video/display_clock.h"
#include "host/video/frame_building.h"
#include "host/video/host_input.h"

namespace recomp {
namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds fallback_period{16'667'000};
// The least time between two idle refreshes, so a still picture is redrawn about 60 times a second
// at most.
constexpr nanoseconds idle_refresh_period{16'667'000};
constexpr auto idle_after = std::chrono::milliseconds(50);
// The border value that gives no usable row; it must be tested before the value is capped at 240,
// or it would pass for a border of 240 rows.
constexpr u32 no_top_row = 0xFFFFFFFFu;

double seconds(MonotonicClock::duration time) { return std::chrono::duration<double>(time).count(); }

bool is_pointer_event(u32 type) {
  return type == sdl3::event::mouse_motion || type == sdl3::event::mouse_button_down ||
         type == sdl3::event::mouse_button_up;
}

// The movie band follows the black borders of the picture; it only grows
// while a movie lasts.
void follow_movie_band(CpuState& c, HostVideo& v) {
  const std::optional<u32> border = movie_border_rows(c);
  if (!border) {
    v.mode = PresentMode::gl;
    return;
  }
  // Without a usable row a band already found is kept. At the start of a movie the band is empty,
  // 0 rows high at the middle row 240, so that the first real border can widen it.
  if (*border == no_top_row) {
    if (v.mode != PresentMode::gl_cropped) {
      v.mode = PresentMode::gl_cropped;
      v.crop_top = 240;
      v.crop_height = 0;
    }
    return;
  }
  const i32 top = static_cast<i32>(std::min<u32>(*border, 240));
  // Taking the smaller top lets the band grow but not shrink: a border of 60 gives 480 - 120 = 360
  // rows, a later 80 keeps them, and a later 40 widens the band to 400.
  v.crop_top = v.mode == PresentMode::gl_cropped ? std::min(top, v.crop_top) : top;
  v.crop_height = 480 - 2 * v.crop_top;
  v.mode = PresentMode::gl_cropped;
}

// A picture of another size than the window's texture, cut or padded with
// black to 640 x 480.
const u16* fit_to_texture(const Frame2d& frame, std::vector<u16>& staging) {
  // The staging memory belongs to the caller and must outlive the upload, since the returned
  // pointer leads into it. Filling it with 0 first supplies the black padding.
  staging.assign(std::size_t{picture_width} * picture_height, 0);
  const u32 rows = std::min(frame.height, picture_height);
  const u32 columns = std::min(frame.width, picture_width);
  for (u32 y = 0; y < rows; ++y) {
    // The pitch counts bytes, so the row is found through a byte pointer before it is read as
    // 16-bit pixels.
    const u16* source = reinterpret_cast<const u16*>(reinterpret_cast<const u8*>(frame.pixels) + u64{y} * frame.pitch);
    std::copy(source, source + columns, staging.data() + std::size_t{y} * picture_width);
  }
  return staging.data();
}

// Processor mode: the picture through the streaming texture, Glide's front
// buffer as it is while Glide is open, else the 2D picture. A Glide frame
// needs the texture that Glide's opening put in place; without it nothing is
// shown.
bool present_processor_frame(CpuState& c, HostVideo& v) {
  const void* pixels = nullptr;
  int pitch = 0;
  // Declared outside the branches because the pixel pointer may lead into it until update_texture
  // has run.
  std::vector<u16> staging;
  if (const std::optional<GlideFrame> glide = glide_front_frame(*c.machine)) {
    if (v.texture_format != sdl3::pixelformat_xrgb8888 || v.texture_width != glide->width ||
        v.texture_height != glide->height)
      return false;
    pixels = glide->pixels.data();
    // Glide's pixels take 4 bytes each, the 2D picture's 2, so a 640-pixel row has a pitch of 2560
    // or 1280 bytes.
    pitch = static_cast<int>(glide->width * 4);
  } else {
    const std::optional<Frame2d> frame = build_2d_frame(c);
    if (!frame) return false;
    pixels = frame->pixels;
    pitch = static_cast<int>(frame->pitch);
    if (frame->width != picture_width || frame->height != picture_height) {
      pixels = fit_to_texture(*frame, staging);
      pitch = static_cast<int>(picture_width * 2);
    }
  }
  v.sdl.update_texture(v.texture, nullptr, pixels, pitch);
  v.sdl.set_render_draw_color(v.renderer, 0, 0, 0, 255);
  v.sdl.render_clear(v.renderer);
  v.sdl.render_texture(v.renderer, v.texture, nullptr, nullptr);
  if (v.stats_visible) draw_frame_stats(v);
  v.sdl.render_present(v.renderer);
  return true;
}

// The OpenGL modes: while Glide is open its front framebuffer's texture when
// the graphics card draws it, else its front buffer (bytes B, G, R, 0)
// uploaded; else the 2D picture, uploaded; the movie band followed.
bool present_gl_frame(CpuState& c, HostVideo& v) {
  FrameSource source{.kind = FrameSource::Kind::pixels};
  // A frame held in a texture is passed on by its name, which spares the upload.
  if (const std::optional<GlideFrame> glide = glide_front_frame(*c.machine); glide && glide->gl_texture != 0) {
    source = {.kind = FrameSource::Kind::texture, .texture = glide->gl_texture};
  } else if (glide) {
    source.width = static_cast<u32>(glide->width);
    source.height = static_cast<u32>(glide->height);
    source.format = gl::bgra;
    source.type = gl::unsigned_byte;
    source.pixels = glide->pixels.data();
  } else {
    const std::optional<Frame2d> frame = build_2d_frame(c);
    if (!frame) return false;
    source.width = frame->width;
    source.height = frame->height;
    source.format = gl::rgb;
    source.type = gl::unsigned_short_5_6_5;
    source.pixels = frame->pixels;
  }
  // This can switch the mode between the full and the cropped picture, so it has to run before
  // draw_gl_frame.
  follow_movie_band(c, v);
  if (v.stats_visible) {
    // The counter has a transparent background here, and clearing removes the text and graph of
    // the previous frame.
    v.sdl.set_render_draw_color(v.renderer, 0, 0, 0, 0);
    v.sdl.render_clear(v.renderer);
    draw_frame_stats(v);
  }
  if (!draw_gl_frame(v, source, v.stats_visible)) return false;
  v.sdl.gl_swap_window(v.window);
  return true;
}

}  // namespace

void present_and_pump_events(CpuState& c) {
  MachineState& m = *c.machine;
  // Tested before the window is looked at, so a stop also works without one. _Exit skips the usual
  // cleanup, hence the explicit flushes; SIGINT (2) ends with status 130, SIGTERM (15) with 143.
  if (const int signal = requested_stop_signal()) {
    // SIGINT or SIGTERM: the end of a normal quit, with a console program's status.
    flush_guest_files(m);
    std::fflush(nullptr);
    std::_Exit(128 + signal);
  }
  if (!m.video || m.video->sdl.poll_event == nullptr) return;
  // The record stays in the machine while events are handled: the handlers
  // reach it there.
  HostVideo& v = *m.video;

  sdl3::Event event;
  while (v.sdl.poll_event(&event)) {
    // The position is converted first, so the handler receives picture coordinates.
    event_to_picture(v, event);
    handle_host_event(c, event);
  }

  // While Glide is open its swaps make the frames, and only they do: there
  // is no idle refresh.
  const bool glide = m.glide.has_value();
  const u8 kind = glide ? shown_glide_frame : shown_2d_frame;
  const u64 counter = glide ? m.glide->shown_count : m.directdraw.flip_counter;
  // The two counters are unrelated and may hold the same number, so a change of source counts as a
  // new frame by itself.
  const bool new_frame = v.last_kind == shown_nothing_yet || kind != v.last_kind || counter != v.last_counter;
  bool due = new_frame;
  const MonotonicClock::time_point now = display_clock.now();
  if (!glide && now - m.directdraw.last_frame_instant >= idle_after && now - v.last_present >= idle_refresh_period) {
    // The refresh enters its own interval in milliseconds, for instance 17 for 0.017 s; when a new
    // frame is due as well, nothing is entered here.
    if (!new_frame) v.frame_times.push(static_cast<float>(seconds(now - v.last_present) * 1000.0));
    due = true;
  }
  if (!due) return;
  // Noted before drawing, so a frame that cannot be drawn is not tried again on its counter alone.
  // The time of the last presentation stays as it was in that case, which leaves the idle refresh
  // free to try again.
  v.last_kind = kind;
  v.last_counter = counter;

  const MonotonicClock::time_point start = display_clock.now();
  const bool drawn = v.mode == PresentMode::processor ? present_processor_frame(c, v) : present_gl_frame(c, v);
  if (!drawn) return;
  const MonotonicClock::time_point end = display_clock.now();
  const double elapsed = seconds(end - start);
  // A running average in which a new sample weighs one twentieth: at 4 ms, a presentation of 24 ms
  // moves it to 5 ms.
  v.display_ms += (static_cast<float>(elapsed * 1000.0) - v.display_ms) * 0.05f;
  m.presentation.presenting_seconds += elapsed;
  v.last_present = end;
}

std::chrono::nanoseconds display_frame_period(const HostVideo& v) {
  const u32 display = v.sdl.get_display_for_window(v.window);
  const sdl3::DisplayMode* mode = v.sdl.get_current_display_mode(display);
  // Written as a negated comparison so that a rate that is not a number falls back too, as does 0.
  // At 50 Hz the result is 20,000,000 ns.
  if (mode == nullptr || !(mode->refresh_rate >= 24.0f)) return fallback_period;
  const float period = 1.0f / mode->refresh_rate;
  return nanoseconds(std::llround(static_cast<double>(period) * 1e9));
}

void draw_frame_stats(const HostVideo& v) {
  const FrameTimes& times = v.frame_times;
  float sum = 0.0f, longest = 0.0f;
  for (u32 i = 0; i < times.count; ++i) {
    sum += times.at(i);
    longest = std::max(longest, times.at(i));
  }
  // The divisor is at least 1, so an empty history gives an average of 0; the floor of 0.1 ms
  // below then limits the rate to 10,000. An average of 20 ms shows as 50 FPS.
  const float average = sum / static_cast<float>(std::max<u32>(times.count, 1));
  const float rate = 1000.0f / std::max(average, 0.1f);
  char first[96], second[64];
  std::snprintf(first, sizeof first, "%.0f FPS %.1f ms max %.0f", static_cast<double>(rate),
                static_cast<double>(average), static_cast<double>(longest));
  std::snprintf(second, sizeof second, "display %.1f ms", static_cast<double>(v.display_ms));

  sdl3::Renderer* r = v.renderer;
  const SdlVideoFunctions& sdl = v.sdl;
  sdl.set_render_draw_blend_mode(r, sdl3::blendmode_blend);
  sdl.set_render_draw_color(r, 0, 0, 0, 225);
  const sdl3::FRect panel{2.0f, 2.0f, 176.0f, 78.0f};
  sdl.render_fill_rect(r, &panel);
  for (u32 i = 0; i < times.count; ++i) {
    const float time = times.at(i);
    // Green reaches a little past two 60 Hz periods (33.3 ms), so small jitter around 30 frames a
    // second does not change the colour.
    if (time <= 36.333332f)
      sdl.set_render_draw_color(r, 60, 220, 60, 255);
    else if (time <= 50.0f)
      sdl.set_render_draw_color(r, 240, 200, 60, 255);
    else
      sdl.set_render_draw_color(r, 240, 50, 60, 255);
    const float x = 4.0f + static_cast<float>(i);
    // One column per frame and one pixel per millisecond, upward from row 78. Capping at 50 keeps
    // the bars at row 28 or lower, clear of the two text lines.
    sdl.render_line(r, x, 78.0f, x, 78.0f - std::min(time, 50.0f));
  }
  sdl.set_render_draw_color(r, 255, 255, 255, 110);
  // The guide lines mark 16.7 ms (78 - 16.67 = 61.33) and 33.3 ms (78 - 33.33 = 44.67).
  sdl.render_line(r, 4.0f, 61.333336f, 124.0f, 61.333336f);
  sdl.render_line(r, 4.0f, 44.666668f, 124.0f, 44.666668f);
  sdl.set_render_draw_color(r, 255, 255, 255, 255);
  sdl.render_debug_text(r, 4.0f, 4.0f, first);
  sdl.render_debug_text(r, 4.0f, 15.0f, second);
  sdl.set_render_draw_blend_mode(r, sdl3::blendmode_none);
}

void event_to_picture(const HostVideo& v, sdl3::Event& event) {
  if (v.mode == PresentMode::processor) {
    v.sdl.convert_event_to_render_coordinates(v.renderer, &event);
    return;
  }
  if (!is_pointer_event(event.type)) return;
  // The window's size in points fitted to the largest 4:3 area, centred.
  int w = 0, h = 0;
  v.sdl.get_window_size(v.window, &w, &h);
  const i64 width = std::max(w, 1), height = std::max(h, 1);
  i64 picture_w, picture_h;
  // Cross-multiplied to compare the shapes in whole numbers. A 1920 x 1080 window is wider than
  // 4:3, so the picture is 1440 x 1080 with 240 points left free on either side.
  if (width * 480 < height * 640) {
    picture_w = width;
    picture_h = width * 480 / 640;
  } else {
    picture_w = height * 640 / 480;
    picture_h = height;
  }
  const float offset_x = static_cast<float>((width - picture_w) / 2);
  const float offset_y = static_cast<float>((height - picture_h) / 2);
  const float scale_x = 640.0f / static_cast<float>(picture_w);
  const float scale_y = 480.0f / static_cast<float>(picture_h);
  if (event.type == sdl3::event::mouse_motion) {
    // With that window, x = 960 becomes (960 - 240) * 640 / 1440 = 320. Nothing is capped, so a
    // pointer on the bars gets a position outside 640 x 480.
    event.motion.x = (event.motion.x - offset_x) * scale_x;
    event.motion.y = (event.motion.y - offset_y) * scale_y;
    // Motion is a difference between two positions, so it is scaled without the offset.
    event.motion.xrel *= scale_x;
    event.motion.yrel *= scale_y;
  } else {
    event.button.x = (event.button.x - offset_x) * scale_x;
    event.button.y = (event.button.y - offset_y) * scale_y;
  }
}

bool window_drawn_with_opengl(const MachineState& m) { return m.video && m.video->mode != PresentMode::processor; }

bool glide_output_open(const MachineState& m) { return m.glide.has_value(); }

}  // namespace recomp
