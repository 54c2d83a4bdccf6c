// The status display, once per frame: hours (units digit only), minutes and
// seconds in the sidebar; then two, three or four side counts with their
// bars in the status bar, as the game mode and the number of players say.
#include "span_loops_win/status_display.h"

namespace kolv {

using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

namespace {

constexpr u8 clock_colour = 90;
constexpr u8 side_colours[4] = {22, 38, 54, 71};
constexpr u32 clock_refresh = 5;  // the sidebar's upper region
constexpr u32 panel_refresh = 0;
constexpr u8 refresh_twice = 3;
constexpr u32 first_clock_digits = 9;
constexpr u32 limit_without_link = 50;
constexpr u32 limit_in_link = 99;

struct SideItem {
  u32 last, digits, bar, filled_image, empty_image;
};
struct Layout {
  std::span<const SideItem> items;
  u32 bar_width;  // doubled in high resolution
};
constexpr SideItem two_sides[] = {{3, 0, 0, 69, 71}, {4, 1, 1, 70, 71}};
constexpr SideItem four_sides[] = {{5, 2, 5, 76, 80}, {6, 3, 6, 77, 80}, {7, 4, 7, 78, 80}, {8, 5, 8, 79, 80}};
constexpr SideItem three_sides[] = {{9, 6, 2, 72, 75}, {10, 7, 3, 73, 75}, {11, 8, 4, 74, 75}};

enum Site : u32 { hours = 1, minutes, seconds, first_side };

template <class L>
u32 bar_fill_table(CpuState& c, u32 sides, bool high) {
  const bool link = get(c, L::link_game_flag) != 0;
  if (sides == 4) return high ? L::bar_fill_four_sides_high : L::bar_fill_four_sides_low;
  if (sides == 3) return high ? L::bar_fill_three_sides_high : L::bar_fill_three_sides_low;
  if (high) return link ? L::bar_fill_two_sides_99_high : L::bar_fill_two_sides_50_high;
  return link ? L::bar_fill_two_sides_99_low : L::bar_fill_two_sides_50_low;
}

// Whether the value differs from the one last drawn for slot k; if so it
// becomes the last drawn.
template <class L>
bool changed(CpuState& c, u32 k, u32 value) {
  const u32 slot = L::status_last_value + 4 * k;
  if (rd32(c, slot) == value) return false;
  wr32(c, slot, value);
  return true;
}

}  // namespace

template <class L>
void update_status_display(CpuState& c) {
  constexpr recomp::Routine self = L::update_status_display;
  recomp::function_entry(c, self);
  const recomp::Global<u8> clock[3] = {L::game_clock_hours, L::game_clock_minutes, L::game_clock_seconds};
  for (u32 k = 0; k < 3; ++k) {
    c.edi = get(c, L::side_panel_picture) + rd32(c, L::status_digit_offset + 4 * (first_clock_digits + k));
    c.ecx = get(c, L::panel_stride);
    c.eax = get(c, clock[k]);
    if (k < 2) put(c, L::digit_background_colour, clock_colour);
    if (!changed<L>(c, k, c.eax)) continue;
    if (k == 0) {
      GUEST_CALL(c, L::draw_units_digit, return_point(self, hours));
    } else {
      GUEST_CALL(c, L::draw_two_digit_number, return_point(self, hours + k));
    }
    recomp::wr8(c, L::panel_refresh_counters + clock_refresh, refresh_twice);
  }

  const bool link = get(c, L::link_game_flag) != 0;
  const u16 players = get(c, L::player_count);
  Layout layout{two_sides, 40};
  if (link && players == 4)
    layout = {four_sides, 20};
  else if (link && players == 3)
    layout = {three_sides, 27};
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u32 fill = bar_fill_table<L>(c, static_cast<u32>(layout.items.size()), high);
  for (u32 side = 0; side < layout.items.size(); ++side) {
    const SideItem& item = layout.items[side];
    const u32 site = first_side + 3 * side;
    c.edi = get(c, L::bottom_bar_picture) + rd32(c, L::status_digit_offset + 4 * item.digits);
    // The second side of the two-side layout passes the status bar's row
    // width as a constant.
    c.ecx = layout.items.size() == 2 && side == 1 ? 272 : get(c, L::panel_pitch);
    c.eax = side;
    GUEST_CALL(c, L::count_side_structure_slots, return_point(self, site));
    recomp::set_al(c, recomp::al(c) + recomp::rd8(c, L::side_count_table + side));
    const u32 limit = link ? limit_in_link : limit_without_link;
    if (c.eax >= limit) c.eax = limit;
    if (!changed<L>(c, item.last, c.eax)) continue;
    recomp::push32(c, c.eax);
    put(c, L::digit_background_colour, side_colours[side]);
    GUEST_CALL(c, L::draw_two_digit_number, return_point(self, site + 1));
    recomp::wr8(c, L::panel_refresh_counters + panel_refresh, refresh_twice);
    c.eax = recomp::pop32(c);
    c.ecx = recomp::rd8(c, fill + c.eax);
    c.ebp = high ? 2 * layout.bar_width : layout.bar_width;
    c.eax = item.filled_image;
    c.edi = rd32(c, L::status_bar_offset + 4 * item.bar);
    c.ebx = item.empty_image;
    GUEST_CALL(c, L::draw_status_bar, return_point(self, site + 2));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_status_display)

}  // namespace kolv
