// Glide's state while it is open: its frame buffers, texture memory, the live
// render state and the draw queue, the worker pool that draws it, and the
// frame counters that the presentation reads.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "cpu/types.h"
#include "host/glide/glide_lfb.h"
#include "host/glide_raster/draw_queue.h"
#include "host/pool/worker_pool.h"

namespace recomp {

// A texture that `_guTexAllocateMemory@60` placed, by its mipmap id.
struct MipmapRecord {
  u32 small_lod = 0, large_lod = 0, aspect = 0, format = 0;
  bool clamp_s = false, clamp_t = false, bilinear = false;
};

struct GlideGlRenderer;

// Frees the OpenGL renderer's host record (its OpenGL objects stay with the
// context).
struct GlideGlRelease {
  void operator()(GlideGlRenderer* renderer) const;
};
using GlideGlHandle = std::unique_ptr<GlideGlRenderer, GlideGlRelease>;

// A rectangle of pixels saved from a colour buffer, row by row.
struct LfbSavedPixels {
  std::size_t x = 0, y = 0, width = 0;
  std::vector<u32> pixels;
};

// Texture keys: a start address in texture memory as the game chose it, or a
// mipmap id with the top bit set.
inline constexpr u32 mipmap_key_bit = 0x80000000u;

struct GlideState {
  // The picture is 640 x 480 in the game's coordinates, `scale` times larger
  // in the buffers: W = 640 x scale, H = 480 x scale.
  u32 scale = 3;
  std::size_t width = 1920, height = 1440;

  // Present while the graphics card draws; the colour and depth buffers
  // below are empty then.
  GlideGlHandle gl;

  // Two colour buffers of 0x00RRGGBB pixels, rows from the top; the game
  // draws into `back_index`, the other one is shown. The depth buffer holds
  // w (larger is farther).
  std::array<std::vector<u32>, 2> colour;
  std::vector<float> depth;
  std::size_t back_index = 0;

  // Texture memory.
  std::vector<MipmapRecord> mipmap_table;
  std::optional<u32> texture_source;  // key of the current texture
  std::unordered_map<u32, std::shared_ptr<const TextureLevels>> texture_cache;
  std::array<u32, 256> palette{};  // 0x00RRGGBB

  RenderState render;
  DrawQueue queue;
  WorkerPool pool;

  // The 640 x 480 16-bit buffer the game sees as the linear frame buffer.
  u32 lfb_address = 0;

  // What lay under the pointer rectangle of the back buffer before the
  // game's 2D drawing went in at the last write unlock of a 3D frame; the
  // height is the pixel count divided by the width.
  LfbSavedPixels lfb_saved_pixels;
  // The picture a 2D-only frame starts from: the last 3D frame with the
  // pointer rectangle put back; absent until such a frame needs it, dropped
  // at the swap after a 3D frame.
  std::optional<std::vector<u32>> lfb_background;
  bool lfb_prepared = false;  // the back buffer was prepared for a 2D-only
                              // frame since the last swap
  // The same for the graphics card: the pointer rectangle saved in its
  // framebuffer, and whether the background framebuffer holds the last 3D
  // frame with it put back.
  std::optional<LfbRect> gl_saved_rect;
  bool gl_background_saved = false;

  std::chrono::steady_clock::time_point last_swap;
  u64 frame_count = 0;    // swaps since opening
  u64 shown_count = 0;    // swaps and changes of the shown buffer: a new picture
                          // whenever it changes
  bool drawn_3d = false;  // triangles flushed or the colour buffer cleared since
                          // the last swap
};

}  // namespace recomp
