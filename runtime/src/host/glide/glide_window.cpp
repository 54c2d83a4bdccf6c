#include "host/glide/glide_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <thread>

#include "base/text.h"
#include "cpu/import_rule.h"
#include "host/glide/glide_drawing.h"
#include "host/glide/glide_gl.h"
#include "host/glide/glide_handlers.h"
#include "host/guest_heap.h"
#include "host/machine_state.h"
#include "host/video/display_services.h"
#include "host/video/frame_building.h"

namespace recomp {
namespace {

constexpr u32 lfb_bytes = 640 * 480 * 2;

// Hardware description: one board of type 0 with 4 MB of frame buffer,
// pixel processor revision 2, one texture unit of revision 1 with 4 MB, no
// scan-line interleave.
constexpr u32 hardware_description[8] = {1, 0, 4, 2, 1, 0, 1, 4};

// The window's renderer gets a streaming texture of the buffers' size and
// format, which the presentation fills with the front buffer as it is; the
// old texture stays. Without it Glide's frames can't be shown.
void show_through_streaming_texture(HostVideo& v, std::size_t width, std::size_t height) {
  if (v.sdl.create_texture == nullptr) return;
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  sdl3::Texture* texture =
      v.sdl.create_texture(v.renderer, sdl3::pixelformat_xrgb8888, sdl3::textureaccess_streaming, w, h);
  if (texture == nullptr) {
    std::fprintf(stderr, "Glide's frames can't be shown: the window gave no %dx%d texture\n", w, h);
    std::fflush(stderr);
    return;
  }
  v.texture = texture;
  v.texture_width = static_cast<u32>(width);
  v.texture_height = static_cast<u32>(height);
  v.texture_format = sdl3::pixelformat_xrgb8888;
}

}  // namespace

u32 glide_scale_setting(const char* text) {
  if (!text) return 3;
  const std::optional<u64> number = parse_whole_number_64(text);
  if (!number) return 3;
  if (*number == 0) return 1;
  return *number > 6 ? 6 : static_cast<u32>(*number);
}

std::size_t glide_thread_setting(const char* text) {
  if (text)
    if (const std::optional<u64> number = parse_whole_number_64(text)) return static_cast<std::size_t>(*number);
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : processors;
}

std::optional<GlideFrame> glide_front_frame(const MachineState& m) {
  if (!m.glide) return std::nullopt;
  const GlideState& g = *m.glide;
  GlideFrame frame{g.colour[1 - g.back_index], g.width, g.height, g.shown_count};
  if (g.gl) frame.gl_texture = g.gl->framebuffers[1 - g.back_index].texture;
  return frame;
}

std::optional<std::vector<u32>> read_glide_front_pixels(MachineState& m) {
  if (!m.glide || !m.glide->gl) return std::nullopt;
  return read_glide_front_gl(*m.glide->gl, 1 - m.glide->back_index);
}

void gr_sst_query_hardware(CpuState& c) {
  const u32 record = stdcall_argument(c, 1);
  for (u32 i = 0; i < 8; ++i) wr32(c, record + 4 * i, hardware_description[i]);
  finish_import(c, 1, 1);
}

void gr_sst_query_boards(CpuState& c) {
  wr32(c, stdcall_argument(c, 1), 1);
  finish_import(c, 1, 1);
}

// Every argument is ignored: the picture is always 640 x 480, colours are
// 0xAARRGGBB, the origin is the upper left. A second opening without a close
// in between keeps the linear-frame-buffer block of the first instead of
// allocating another: the board has one frame buffer, and a fresh block at
// each reopening would leave the last one on the guest heap for good.
void gr_sst_win_open(CpuState& c) {
  MachineState& m = *c.machine;
  GlideState g;
  g.scale = glide_scale_setting(std::getenv("RECOMP_SCALE"));
  g.width = 640 * std::size_t{g.scale};
  g.height = 480 * std::size_t{g.scale};

  // A reopening keeps the linear-frame-buffer block and, for the same thread
  // count, the worker pool; everything else starts afresh.
  std::optional<GlideState> old = std::move(m.glide);
  m.glide.reset();
  g.lfb_address = old ? old->lfb_address : guest_heap_alloc(c, lfb_bytes);

  // A window drawn with OpenGL draws Glide on the graphics card when it can.
  if (m.video && m.video->mode != PresentMode::processor && m.video->gl) {
    auto made = create_glide_gl_renderer(*m.video->gl, g.scale);
    if (GlideGlHandle* renderer = std::get_if<GlideGlHandle>(&made)) {
      g.gl = std::move(*renderer);
    } else {
      std::fprintf(stderr, "Glide is drawn by the processor: %s\n", std::get<std::string>(made).c_str());
      std::fflush(stderr);
    }
  }
  std::printf("Glide at %zux%zu, drawn by the %s\n", g.width, g.height, g.gl ? "graphics card" : "processor");
  std::fflush(stdout);

  if (!g.gl) {
    const std::size_t pixels = g.width * g.height;
    g.colour[0].assign(pixels, 0);
    g.colour[1].assign(pixels, 0);
    g.depth.assign(pixels, 0.0f);
  }

  const std::size_t threads = glide_thread_setting(std::getenv("RECOMP_THREADS"));
  const std::size_t workers = threads > 1 ? threads - 1 : 0;
  if (old && old->pool && worker_count(old->pool) == workers)
    g.pool = std::move(old->pool);
  else
    g.pool = spawn_worker_pool(threads);
  old.reset();

  g.last_swap = std::chrono::steady_clock::now();
  if (m.video && m.video->mode == PresentMode::processor) show_through_streaming_texture(*m.video, g.width, g.height);
  m.glide.emplace(std::move(g));
  finish_import(c, 7, 1);
}

// Colour 0xAARRGGBB (alpha ignored), alpha (ignored), depth (low 16 bits).
void gr_buffer_clear(CpuState& c) {
  const u32 colour = stdcall_argument(c, 1);
  const u32 depth = stdcall_argument(c, 3) & 0xFFFF;
  if (c.machine->glide) {
    GlideState& g = *c.machine->glide;
    flush_glide_queue(*c.machine, g);
    g.drawn_3d = g.drawn_3d || g.render.colour_mask;
    if (g.gl) {
      // The graphics card keeps 1/w: larger is nearer.
      if (g.render.colour_mask || g.render.depth_mask)
        clear_glide_buffer_gl(*g.gl, g.back_index, g.render.colour_mask, colour & 0x00FFFFFFu, g.render.depth_mask,
                              depth == 0xFFFF ? 0.0f
                              : depth == 0    ? 1.0f
                                              : 1.0f / static_cast<float>(depth));
    } else if (g.render.depth_mask)
      std::fill(g.depth.begin(), g.depth.end(), depth == 0xFFFF ? INFINITY : static_cast<float>(depth));
    if (g.render.colour_mask) {
      std::vector<u32>& back = g.colour[g.back_index];
      std::fill(back.begin(), back.end(), colour & 0x00FFFFFFu);
    }
  }
  finish_import(c, 3, 0);
}

void gr_buffer_swap(CpuState& c) {
  MachineState& m = *c.machine;
  if (m.glide) {
    GlideState& g = *m.glide;
    flush_glide_queue(m, g);
    g.back_index = 1 - g.back_index;
    // After a 3D frame the next 2D-only frame takes a fresh background.
    if (g.drawn_3d) {
      g.lfb_background.reset();
      g.gl_background_saved = false;
    }
    if (g.gl) sweep_glide_textures_gl(*g.gl);
    g.drawn_3d = false;
    g.lfb_prepared = false;
    ++g.frame_count;
    ++g.shown_count;
    ++m.presentation.glide_swaps;
    const auto now = std::chrono::steady_clock::now();
    const double interval = std::chrono::duration<double>(now - g.last_swap).count();
    g.last_swap = now;
    double& longest = m.presentation.longest_frame_seconds;
    if (std::isnan(longest) || interval > longest) longest = interval;
  }
  // Open or not, a swap ends a frame: held to the display's rate, then shown.
  pace_frame(c);
  present_and_pump_events(c);
  finish_import(c, 1, 0);
}

}  // namespace recomp
