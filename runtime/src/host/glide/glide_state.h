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
#include "host/glide_raster/draw_queue.h"
#include "host/pool/worker_pool.h"

namespace recomp {

// A texture that `_guTexAllocateMemory@60` placed, by its mipmap id.
struct MipmapRecord {
  u32 small_lod = 0, large_lod = 0, aspect = 0, format = 0;
  bool clamp_s = false, clamp_t = false, bilinear = false;
};

// Texture keys: a start address in texture memory as the game chose it, or a
// mipmap id with the top bit set.
inline constexpr u32 mipmap_key_bit = 0x80000000u;

struct GlideState {
  // The picture is 640 x 480 in the game's coordinates, `scale` times larger
  // in the buffers: W = 640 x scale, H = 480 x scale.
  u32 scale = 3;
  std::size_t width = 1920, height = 1440;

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

  std::chrono::steady_clock::time_point last_swap;
  u64 frame_count = 0;    // swaps since opening
  u64 shown_count = 0;    // swaps and changes of the shown buffer: a new picture
                          // whenever it changes
  bool drawn_3d = false;  // triangles flushed or the colour buffer cleared since
                          // the last swap
};

}  // namespace recomp
