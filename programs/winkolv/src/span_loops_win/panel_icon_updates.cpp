// The panel icons. Each icon has three images (normal, flash, and a third
// its own condition chooses) and a flash counter: a counter started at 1
// shows the flash image on three runs, stepping 2, 3, 0.
#include "span_loops_win/panel_icon_updates.h"

namespace kolv {

using recomp::rd8;
using recomp::wr8;

namespace {

enum class Rule { blink, toggle, side_count, flash_only, flash_in_link };
enum class Copy { sidebar, panel, panel_wide };

struct Icon {
  Rule rule;
  Copy copy;
  u32 image;
  u32 counter;  // the flash counter's byte in the icon state
  u32 extra;    // toggle: the state byte; side count: the row's offset in the side count table
  u32 offset[2];
  u32 refresh;  // sidebar icons: the refresh counter set after a copy
};

constexpr u32 no_refresh = 0xFF;
constexpr Icon icons[] = {
    {Rule::blink, Copy::sidebar, 42, 3, 0, {147, 582}, 5},
    {Rule::toggle, Copy::sidebar, 15, 0, 4, {6291, 25158}, 6},
    {Rule::toggle, Copy::sidebar, 18, 1, 5, {6306, 25188}, 6},
    {Rule::toggle, Copy::sidebar, 21, 2, 6, {6321, 25218}, 6},
    {Rule::side_count, Copy::panel, 24, 9, 16, {1121, 4418}, no_refresh},
    {Rule::side_count, Copy::panel, 27, 10, 12, {1091, 4358}, no_refresh},
    {Rule::side_count, Copy::panel, 30, 11, 8, {1136, 4448}, no_refresh},
    {Rule::side_count, Copy::panel, 33, 12, 4, {1106, 4388}, no_refresh},
    {Rule::flash_only, Copy::panel_wide, 36, 7, 0, {1328, 4832}, no_refresh},
    {Rule::flash_in_link, Copy::panel, 39, 8, 0, {1305, 4786}, no_refresh},
};
constexpr u32 third_image = 2;
constexpr u32 dos_link_icon_9 = 130;
constexpr u8 refresh_twice = 3;

// The flash step: 0 while the counter is idle, else 1 with the counter
// stepped.
template <class L>
void flash_step(CpuState& c, const Icon& icon) {
  const u32 counter = L::panel_icon_state + icon.counter;
  recomp::set_al(c, rd8(c, counter));
  if (recomp::al(c) == 0) return;
  wr8(c, counter, (recomp::al(c) + 1) & 3);
  c.eax = 1;
}

template <class L>
void icon_offset(CpuState& c, const Icon& icon) {
  switch (icon.rule) {
    case Rule::blink:
      c.eax = third_image;
      if (get(c, L::sidebar_blink_flag) != 0 && (get(c, L::game_cycle_count) & 3) != 0) flash_step<L>(c, icon);
      return;
    case Rule::toggle:
      flash_step<L>(c, icon);
      if (recomp::al(c) == 0) c.eax = 2u * rd8(c, L::panel_icon_state + icon.extra);
      return;
    case Rule::side_count:
      c.eax = third_image;
      c.ecx = get(c, L::local_player_side) & 3;
      if (rd8(c, L::side_count_table + icon.extra + c.ecx) != 0) flash_step<L>(c, icon);
      return;
    case Rule::flash_only:
    case Rule::flash_in_link:
      flash_step<L>(c, icon);
      return;
  }
}

}  // namespace

template <class L>
void update_panel_icons(CpuState& c) {
  recomp::function_entry(c, L::update_panel_icons);
  const u32 returns[] = {L::panel_icon_1_return, L::panel_icon_2_return, L::panel_icon_3_return,
                         L::panel_icon_4_return, L::panel_icon_5_return, L::panel_icon_6_return,
                         L::panel_icon_7_return, L::panel_icon_8_return, L::panel_icon_9_return,
                         L::panel_icon_10_return};
  for (u32 n = 0; n < std::size(icons); ++n) {
    const Icon& icon = icons[n];
    if (icon.rule == Rule::flash_in_link && get(c, L::link_game_flag) == 0) break;
    icon_offset<L>(c, icon);
    c.eax += icon.image;
    c.edi = icon.offset[get(c, L::high_resolution_flag) != 0];
    if constexpr (L::is_dos) {
      if (icon.rule == Rule::flash_only && get(c, L::link_game_flag) != 0) c.eax = dos_link_icon_9;
    }
    const u32 cache = L::panel_icon_last_image + 4 * n;
    if (recomp::rd32(c, cache) == c.eax) continue;
    recomp::wr32(c, cache, c.eax);
    const recomp::Routine copy = icon.copy == Copy::sidebar ? L::copy_sidebar_icon_12x10
                                 : icon.copy == Copy::panel ? L::copy_panel_icon_12x10
                                                            : L::copy_panel_icon_28x10;
    GUEST_CALL(c, copy, returns[n]);
    if (icon.refresh != no_refresh) wr8(c, L::panel_refresh_counters + icon.refresh, refresh_twice);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_panel_icons)

}  // namespace kolv
