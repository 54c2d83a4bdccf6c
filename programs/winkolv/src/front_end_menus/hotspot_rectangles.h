// The DOS front end's hot-spot rectangles: the 320 x 200 set copied into the
// lists, and the sound dialog's list made relative to the panel origin; the
// Windows release's copy of its 320 x 200 lists.
#pragma once

#include <array>

#include "layout/layout.h"

namespace kolv {

// The rectangles of each source table, in copy order.
inline constexpr u32 hotspot_rectangle_count = 58;

// Runs of DOS hot-spot records that take consecutive rectangles of a source
// table (the order is the same for both display modes).
struct HotspotRun {
  u32 list, first_record, records;
};
inline constexpr HotspotRun hotspot_copy_order[] = {
    {Dos::main_menu_hotspots, 0, 6},   {Dos::load_menu_hotspots, 0, 7},   {Dos::save_menu_hotspots, 0, 8},
    {Dos::sound_menu_hotspots, 0, 13}, {Dos::options_hotspots, 0, 4},     {Dos::options_hotspots, 8, 1},
    {Dos::options_hotspots, 4, 4},     {Dos::options_hotspots, 9, 3},     {Dos::confirm_box_hotspots, 0, 3},
    {Dos::notice_box_hotspots, 0, 2},  {Dos::main_menu_hotspots, 6, 2},   {Dos::options_hotspots, 12, 1},
    {Dos::sound_menu_hotspots, 13, 1}, {Dos::load_menu_hotspots, 7, 1},   {Dos::save_menu_hotspots, 8, 1},
    {Dos::confirm_box_hotspots, 3, 1},
};

// The DOS record (20 bytes each) that each rectangle is copied into.
inline constexpr std::array<u32, hotspot_rectangle_count> hotspot_rectangle_targets = [] {
  std::array<u32, hotspot_rectangle_count> targets{};
  u32 n = 0;
  for (const HotspotRun& run : hotspot_copy_order)
    for (u32 r = 0; r < run.records; ++r) targets[n++] = run.list + 20 * (run.first_record + r);
  return n == hotspot_rectangle_count ? targets : throw "the copy order must cover every rectangle";
}();

void set_low_resolution_hotspot_rectangles(CpuState& c);
// The loads of the y2 of rectangles 18 and 25, where the game's bytes from
// inside the loads before them join the copy.
void low_resolution_rectangles_load_y2_18(CpuState& c);
void low_resolution_rectangles_load_y2_25(CpuState& c);
void low_resolution_rectangles_store_y2_18(CpuState& c);
void low_resolution_rectangles_store_x2_49(CpuState& c);
void copy_low_resolution_hotspot_lists(CpuState& c);
// The Windows release's copy of one display mode's image of the hot-spot
// list area (records and list ends alike) over the live lists.
void copy_windows_hotspot_image(CpuState& c, u32 image);
void make_sound_dialog_hotspots_relative(CpuState& c);
void sound_dialog_relative_inside_y1_7(CpuState& c);

}  // namespace kolv
