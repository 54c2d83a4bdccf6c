// The handlers that set Glide's live render state. Each stores only while
// Glide is open; values outside Glide's lists are kept as they are and read
// by the renderer by its rules.
#include <algorithm>
#include <bit>

#include "cpu/import_rule.h"
#include "host/glide/glide_handlers.h"
#include "host/glide_raster/pixel_pipeline.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// The live render state, or none while Glide is closed.
RenderState* live_state(CpuState& c) { return c.machine->glide ? &c.machine->glide->render : nullptr; }

// Stores argument 1 of a one-argument handler into a field of the state.
template <u32 RenderState::*Field>
void store_word(CpuState& c) {
  if (RenderState* r = live_state(c)) r->*Field = stdcall_argument(c, 1);
  finish_import(c, 1, 0);
}
template <bool RenderState::*Field>
void store_flag(CpuState& c) {
  if (RenderState* r = live_state(c)) r->*Field = stdcall_argument(c, 1) != 0;
  finish_import(c, 1, 0);
}

// function, factor, local, other, invert
CombineUnit read_combine_arguments(CpuState& c) {
  return {stdcall_argument(c, 1), stdcall_argument(c, 2), stdcall_argument(c, 3), stdcall_argument(c, 4),
          stdcall_argument(c, 5) != 0};
}

// The colour combine presets: function, factor, local, other.
constexpr CombineUnit colour_combine_presets[8] = {
    {0, 0, 0, 0, false}, {1, 0, 1, 0, false}, {1, 0, 0, 0, false}, {3, 8, 0, 1, false},
    {3, 8, 0, 1, false}, {3, 1, 1, 1, false}, {3, 1, 0, 1, false}, {3, 8, 0, 1, false},
};

}  // namespace

// Minimum x and y below 0 become 0; maximum x and y below 0 become 0 and are
// at most 640 and 480.
void gr_clip_window(CpuState& c) {
  if (RenderState* r = live_state(c)) {
    const auto arg = [&](unsigned n) { return static_cast<i32>(stdcall_argument(c, n)); };
    r->clip_min_x = std::max(arg(1), 0);
    r->clip_min_y = std::max(arg(2), 0);
    r->clip_max_x = std::clamp(arg(3), 0, 640);
    r->clip_max_y = std::clamp(arg(4), 0, 480);
  }
  finish_import(c, 4, 0);
}

void gr_cull_mode(CpuState& c) { store_word<&RenderState::cull_mode>(c); }
void gr_depth_buffer_mode(CpuState& c) { store_word<&RenderState::depth_mode>(c); }
void gr_depth_buffer_function(CpuState& c) { store_word<&RenderState::depth_function>(c); }
void gr_alpha_test_function(CpuState& c) { store_word<&RenderState::alpha_test_function>(c); }
void gr_fog_mode(CpuState& c) { store_word<&RenderState::fog_mode>(c); }
void gr_constant_color_value(CpuState& c) { store_word<&RenderState::constant_colour>(c); }
void gr_chromakey_value(CpuState& c) { store_word<&RenderState::chroma_key>(c); }
void gr_fog_color_value(CpuState& c) { store_word<&RenderState::fog_colour>(c); }
void gr_depth_mask(CpuState& c) { store_flag<&RenderState::depth_mask>(c); }
void gr_chromakey_mode(CpuState& c) { store_flag<&RenderState::chroma_key_on>(c); }

void gr_alpha_test_reference_value(CpuState& c) {
  if (RenderState* r = live_state(c)) r->alpha_reference = static_cast<float>(stdcall_argument(c, 1) & 0xFF);
  finish_import(c, 1, 0);
}

// (colour flag, alpha flag): the alpha flag is ignored.
void gr_color_mask(CpuState& c) {
  if (RenderState* r = live_state(c)) r->colour_mask = stdcall_argument(c, 1) != 0;
  finish_import(c, 2, 0);
}

// (colour source, colour destination, alpha source, alpha destination): the
// alpha factors are ignored.
void gr_alpha_blend_function(CpuState& c) {
  if (RenderState* r = live_state(c)) {
    r->blend_source = stdcall_argument(c, 1);
    r->blend_destination = stdcall_argument(c, 2);
  }
  finish_import(c, 4, 0);
}

void gr_color_combine(CpuState& c) {
  if (RenderState* r = live_state(c)) r->colour_combine = read_combine_arguments(c);
  finish_import(c, 5, 0);
}

void gr_alpha_combine(CpuState& c) {
  if (RenderState* r = live_state(c)) r->alpha_combine = read_combine_arguments(c);
  finish_import(c, 5, 0);
}

void gu_color_combine_function(CpuState& c) {
  if (RenderState* r = live_state(c)) r->colour_combine = colour_combine_presets[std::min(stdcall_argument(c, 1), 7u)];
  finish_import(c, 1, 0);
}

// Copies the game's 64-byte fog table; a table that would pass the end of the
// guest space is not taken.
void gr_fog_table(CpuState& c) {
  const u32 table = stdcall_argument(c, 1);
  if (RenderState* r = live_state(c); r && guest_range_ok(table, r->fog_table.size()))
    for (u32 i = 0; i < r->fog_table.size(); ++i) r->fog_table[i] = rd8(c, table + i);
  finish_import(c, 1, 0);
}

// (texture unit, minification filter, magnification filter)
void gr_tex_filter_mode(CpuState& c) {
  if (RenderState* r = live_state(c)) r->bilinear = stdcall_argument(c, 2) != 0 || stdcall_argument(c, 3) != 0;
  finish_import(c, 3, 0);
}

// (texture unit, s mode, t mode): nonzero clamps.
void gr_tex_clamp_mode(CpuState& c) {
  if (RenderState* r = live_state(c)) {
    r->clamp_s = stdcall_argument(c, 2) != 0;
    r->clamp_t = stdcall_argument(c, 3) != 0;
  }
  finish_import(c, 3, 0);
}

// (table address, near w, far w): entry i is 255 times how far the table's w
// of index i lies from near to far, limited to 0 ... 1. Open or not.
void gu_fog_generate_linear(CpuState& c) {
  const u32 table = stdcall_argument(c, 1);
  const float near_w = std::bit_cast<float>(stdcall_argument(c, 2));
  const float far_w = std::bit_cast<float>(stdcall_argument(c, 3));
  if (guest_range_ok(table, 64)) {
    for (u32 i = 0; i < 64; ++i) {
      float f = (fog_table_w(i) - near_w) / (far_w - near_w);
      f = f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;  // not-a-number gives 0
      f *= 255.0f;
      f = f > 0.0f ? (f < 255.0f ? f : 255.0f) : 0.0f;
      wr8(c, table + i, static_cast<u32>(f));
    }
  }
  finish_import(c, 3, 0);
}

}  // namespace recomp
