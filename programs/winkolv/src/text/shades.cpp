// The colour search behind the shade table: for a base colour of the game
// palette and a brightening step, the palette entry (1 to 255) nearest to
// the base colour made lighter by the step, by a city-block distance
// weighted by the base's own levels, among the entries at least as bright
// (by the sum of their levels) as the base. The lowest entry wins a tie.
#include "text/shades.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

// Offsets in `colour_search_state`.
constexpr u32 balance = 0;
constexpr u32 base_red = 4, base_blue = 5, base_green = 6;
constexpr u32 target_red = 7;   // then green, blue
constexpr u32 weight_red = 10;  // then green, blue

constexpr u8 brightest_level = 63;

}  // namespace

template <class L>
void find_brightened_colour(CpuState& c) {
  recomp::function_entry(c, L::find_brightened_colour);
  const u32 state = L::colour_search_state;
  put(c, L::camera_view_first_word, 5);
  const u32 entry = L::game_palette + 3 * recomp::al(c);
  const u8 base[3] = {rd8(c, entry), rd8(c, entry + 1), rd8(c, entry + 2)};
  wr8(c, state + base_red, base[0]);
  wr8(c, state + base_green, base[1]);
  wr8(c, state + base_blue, base[2]);
  u8 target[3], weight[3];
  for (u32 k = 0; k < 3; ++k) {
    const u8 sum = static_cast<u8>(base[k] + recomp::bl(c));
    target[k] = sum > brightest_level ? brightest_level : sum;
    wr8(c, state + target_red + k, target[k]);
  }
  for (u32 k = 0; k < 3; ++k) {
    weight[k] = base[k] >> 3 ? static_cast<u8>(base[k] >> 3) : 1;
    wr8(c, state + weight_red + k, weight[k]);
  }
  u32 best_distance = 0xFFFFFFFF;
  u8 best = 1;
  for (u32 i = 1; i < 256; ++i) {
    u16 brightness = 0;
    u16 distance = 0;
    for (u32 k = 0; k < 3; ++k) {
      const u8 candidate = rd8(c, L::game_palette + 3 * i + k);
      brightness = static_cast<u16>(brightness + static_cast<i8>(candidate - base[k]));
      u8 difference = static_cast<u8>(target[k] - candidate);
      if (difference & 0x80) difference = static_cast<u8>(-difference);
      distance = static_cast<u16>(distance + difference * weight[k]);
    }
    wr16(c, state + balance, brightness);
    if (distance < best_distance && static_cast<i16>(brightness) >= 0) {
      best = static_cast<u8>(i);
      best_distance = distance;
    }
  }
  recomp::set_al(c, best);
  recomp::guest_return(c);
}

// The weights as the shortfall of each channel's brightening behind the
// largest (1 where it is the largest). Reads the base and target fields.
void set_colour_search_weights(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::set_colour_search_weights);
  const u32 state = L::colour_search_state;
  const u8 red = static_cast<u8>(rd8(c, state + target_red) - rd8(c, state + base_red));
  const u8 green = static_cast<u8>(rd8(c, state + target_red + 1) - rd8(c, state + base_green));
  const u8 blue = static_cast<u8>(rd8(c, state + target_red + 2) - rd8(c, state + base_blue));
  const auto s = [](u8 v) { return static_cast<i8>(v); };
  const u8 largest = s(red) < s(green) ? (s(green) >= s(blue) ? green : blue) : (s(red) >= s(blue) ? red : blue);
  u8 shortfall = 0;
  const auto weight = [&](u8 value) {
    shortfall = static_cast<u8>(largest - value);
    return shortfall == 0 ? u8{1} : shortfall;
  };
  const u8 red_weight = weight(red), green_weight = weight(green), blue_weight = weight(blue);
  recomp::set_al(c, red_weight);
  recomp::set_ah(c, shortfall);
  recomp::set_bl(c, green_weight);
  recomp::set_cl(c, blue_weight);
  recomp::set_dl(c, largest);
  wr8(c, state + weight_red, red_weight);
  wr8(c, state + weight_red + 1, green_weight);
  wr8(c, state + weight_red + 2, blue_weight);
  recomp::guest_return(c);
}

// Row k of the table holds the search's result for every colour with the
// step 2k + 1.
template <class L>
void build_shade_table(CpuState& c) {
  const recomp::Routine self = L::build_shade_table;
  recomp::function_entry(c, self);
  c.edi = L::shade_table;
  c.ebx = 1;
  c.ecx = 8;
  do {
    push32(c, c.ecx);
    c.ecx = 256;
    c.esi = L::game_palette;
    c.eax = 0;
    do {
      push32(c, c.eax);
      GUEST_CALL(c, L::find_brightened_colour, return_point(self, 1));
      wr8(c, c.edi, c.eax);
      c.edi += 1;
      c.eax = pop32(c) + 1;
    } while (--c.ecx != 0);
    c.ecx = pop32(c);
    c.ebx += 2;
    recomp::service_check(c);
  } while (--c.ecx != 0);
  recomp::guest_return(c);
}

// The view pixel at map point EAX, EBX becomes its entry in colour table CL
// of `shade_pointer_table`.
template <class L>
void shade_map_pixel(CpuState& c) {
  const recomp::Routine self = L::shade_map_pixel;
  recomp::function_entry(c, self);
  for (const u32 r : {c.ecx, c.eax, c.ebx, c.ecx, c.eax, c.ebx, c.ecx}) push32(c, r);
  GUEST_CALL(c, L::read_map_pixel, return_point(self, 1));
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ecx &= 0xFF;
  c.edx &= 0xFF;
  c.esi = rd32(c, L::shade_pointer_table + 4 * c.ecx) + c.edx;
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  c.eax = pop32(c);
  c.ecx = rd8(c, c.esi);
  GUEST_CALL(c, L::plot_map_pixel, return_point(self, 2));
  c.ecx = pop32(c);
  recomp::guest_return(c);
}

template <class L>
void shade_map_pixel_thunk(CpuState& c) {
  recomp::function_entry(c, L::shade_map_pixel_thunk);
  GUEST_CALL(c, L::shade_map_pixel, return_point(L::shade_map_pixel_thunk, 1));
  recomp::guest_return(c);
}

// Cell number ESI (row x 128 + column) to the map point of its corner.
template <class L>
void tile_index_to_map_point(CpuState& c) {
  recomp::function_entry(c, L::tile_index_to_map_point);
  c.ebx = (c.esi >> 3) & 0xFFFFFFF0u;
  c.eax = (c.esi & 127) << 4;
  recomp::set_logic_flags(c, c.eax, 4);
  recomp::guest_return(c);
}

// Map point EAX, EBX to its cell of the tile map's first layer: EAX the
// column, EBX the row x 16, ESI the cell's address.
template <class L>
void map_point_to_tile_cell(CpuState& c) {
  recomp::function_entry(c, L::map_point_to_tile_cell);
  c.eax = (c.eax >> 4) & 0xFFF;
  c.ebx &= 0xFFF0;
  c.esi = L::tile_map + c.ebx * 8 + c.eax;
  recomp::set_logic_flags(c, c.ebx, 4);
  recomp::guest_return(c);
}

namespace {

// Four dword moves with ECX, ESI and EDI kept on the guest stack; the flags
// don't change.
void copy_sixteen_bytes(CpuState& c, u32 from, u32 to) {
  push32(c, c.ecx);
  push32(c, c.esi);
  push32(c, c.edi);
  c.esi = from;
  c.edi = to;
  for (c.ecx = 4; c.ecx != 0; --c.ecx) recomp::move_string(c, 4, 0);
  c.edi = pop32(c);
  c.esi = pop32(c);
  c.ecx = pop32(c);
}

}  // namespace

template <class L>
void save_draw_colour_table(CpuState& c) {
  recomp::function_entry(c, L::save_draw_colour_table);
  copy_sixteen_bytes(c, L::draw_colour_table, L::saved_draw_colour_table);
  recomp::guest_return(c);
}

template <class L>
void restore_draw_colour_table(CpuState& c) {
  recomp::function_entry(c, L::restore_draw_colour_table);
  copy_sixteen_bytes(c, L::saved_draw_colour_table, L::draw_colour_table);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_brightened_colour)
KOLV_FOR_BOTH_RELEASES(build_shade_table)
KOLV_FOR_BOTH_RELEASES(shade_map_pixel)
KOLV_FOR_BOTH_RELEASES(shade_map_pixel_thunk)
KOLV_FOR_BOTH_RELEASES(tile_index_to_map_point)
KOLV_FOR_BOTH_RELEASES(map_point_to_tile_cell)
KOLV_FOR_BOTH_RELEASES(save_draw_colour_table)
KOLV_FOR_BOTH_RELEASES(restore_draw_colour_table)

}  // namespace kolv
