// A dark red fills the band of palette entries 165-185 from its first colour
// upward and drains back, pushing the band's own colours up ahead of it. The
// 21 frames are built once from the level's palette; each frame the position
// steps between 0 and 20 and the frame it names goes to the display palette
// and to the game's colour table.
#include "player_control/palette_pulse.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 first_entry = 165;
constexpr u32 band_colours = 21;
constexpr u32 frame_size = band_colours * 3;
constexpr u32 copied_bytes = (band_colours - 1) * 3;  // colours 0-19
constexpr u8 dark_red = 19;
constexpr u8 last_position = 20;
constexpr u32 colour_table_entry = 12;

}  // namespace

template <class L>
void build_pulse_palette_frames(CpuState& c) {
  recomp::function_entry(c, L::build_pulse_palette_frames);
  c.esi += first_entry * 3;
  c.edi = L::pulse_frames;
  for (u32 i = 0; i < copied_bytes / 4; ++i, c.esi += 4, c.edi += 4) recomp::wr32(c, c.edi, recomp::rd32(c, c.esi));
  // Each frame is a dark red colour followed by the first 20 colours of the
  // frame just written, so the copy runs in ascending order.
  c.edi = L::pulse_frames + frame_size;
  c.esi = L::pulse_frames;
  for (u32 k = 1; k < band_colours; ++k) {
    wr8(c, c.edi + 0, dark_red);
    wr8(c, c.edi + 1, 0);
    wr8(c, c.edi + 2, 0);
    c.edi += 3;
    for (u32 i = 0; i < copied_bytes; ++i, ++c.esi, ++c.edi) wr8(c, c.edi, rd8(c, c.esi));
    c.esi += 3;
    recomp::service_check(c);
  }
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void step_pulse_counter(CpuState& c) {
  recomp::function_entry(c, L::step_pulse_counter);
  const u8 step = get(c, L::pulse_step);
  const u8 position = static_cast<u8>(get(c, L::pulse_position) + step);
  recomp::set_al(c, position);
  if ((position & 0x80) != 0) {
    put(c, L::pulse_step, static_cast<u8>(0u - step));
    put(c, L::pulse_position, u8{0});
  } else {
    put(c, L::pulse_position, position);
    if (position >= last_position) put(c, L::pulse_step, static_cast<u8>(0u - step));
  }
  recomp::guest_return(c);
}

template <class L>
void step_pulse_if_enabled(CpuState& c) {
  constexpr recomp::Routine self = L::step_pulse_if_enabled;
  recomp::function_entry(c, self);
  if (get(c, L::pulse_enabled) != 0) GUEST_CALL(c, L::step_pulse_counter, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void upload_pulse_palette_frame(CpuState& c) {
  constexpr recomp::Routine self = L::upload_pulse_palette_frame;
  recomp::function_entry(c, self);
  const u8 position = get(c, L::pulse_position);
  if ((position & 0x80) != 0) return recomp::guest_return(c);
  c.esi = L::pulse_frames + frame_size * position;
  c.edi = L::palette_fade_table + first_entry * colour_table_entry;
  recomp::set_al(c, first_entry);
  for (u32 i = 0; i < band_colours; ++i) {
    const u8 red = rd8(c, c.esi), green = rd8(c, c.esi + 1), blue = rd8(c, c.esi + 2);
    recomp::set_bh(c, red);
    recomp::set_bl(c, green);
    recomp::set_cl(c, blue);
    GUEST_CALL(c, L::set_dac_colour, return_point(self, 1));
    wr16(c, c.edi + 0, u32{red} << 7);
    wr16(c, c.edi + 2, u32{green} << 7);
    wr16(c, c.edi + 4, u32{blue} << 7);
    c.edi += colour_table_entry;
    c.esi += 3;
    recomp::set_al(c, recomp::al(c) + 1u);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_pulse_palette_frames)
KOLV_FOR_BOTH_RELEASES(step_pulse_counter)
KOLV_FOR_BOTH_RELEASES(step_pulse_if_enabled)
KOLV_FOR_BOTH_RELEASES(upload_pulse_palette_frame)

}  // namespace kolv
