// The menus find what the pointer is on through hot-spot lists whose
// rectangles must fit the display mode. Every screen copies the current
// mode's set over the live lists when it opens, and the display mode
// switches do the same whenever they move the game screen's own hot spots.
// The DOS release keeps 58 rectangles per mode and copies only the four
// words of each record's rectangle; at high resolution the last record of
// six lists then reaches down to the bottom of the screen, whose height
// depends on the mode. The Windows release keeps a whole image of its list
// area per mode and copies it, records and list ends alike.
#include "front_end_handlers/hotspot_layout.h"

#include <array>

#include "cpu/instructions.h"
#include "front_end_menus/hotspot_rectangles.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::return_point;
using recomp::wr16;

constexpr u32 rectangle_count = hotspot_rectangle_count;
constexpr u32 rectangle_bytes = 8;
constexpr u32 rectangle_fields = 4;
constexpr u32 dos_record_bytes = 20;
constexpr u32 y2_offset = 6;

constexpr const auto& targets = hotspot_rectangle_targets;

// The last record of each list but the notice box's, in the order their
// bottom edges are set to the screen height.
struct LastRecord {
  u32 list, record;
};
constexpr LastRecord bottom_records[] = {
    {Dos::main_menu_hotspots, 7},  {Dos::options_hotspots, 12},   {Dos::sound_menu_hotspots, 13},
    {Dos::load_menu_hotspots, 7},  {Dos::save_menu_hotspots, 8},  {Dos::confirm_box_hotspots, 3},
};

}  // namespace

template <class L>
void load_menu_hotspot_layout(CpuState& c) {
  constexpr recomp::Routine self = L::load_menu_hotspot_layout;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u8 high = get(c, L::high_resolution_flag);
  recomp::set_compare_flags(c, high, 0, 1);
  if (high != 0) {
    GUEST_CALL(c, L::copy_high_resolution_hotspot_rects, return_point(self, 1));
  } else {
    GUEST_CALL(c, L::copy_low_resolution_hotspot_rects, return_point(self, 2));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void copy_high_resolution_hotspot_rects(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::copy_high_resolution_hotspot_rects);
  c.esi = L::high_resolution_hotspot_rects;
  for (u32 n = 0; n < rectangle_count; ++n) {
    for (u32 f = 0; f < rectangle_fields; ++f) {
      recomp::set_ax(c, rd16(c, c.esi + 2 * f));
      wr16(c, targets[n] + 2 * f, recomp::ax(c));
    }
    c.esi += rectangle_bytes;
  }
  c.eax = get(c, L::screen_height);
  for (const LastRecord& r : bottom_records) wr16(c, r.list + dos_record_bytes * r.record + y2_offset, recomp::ax(c));
  recomp::guest_return(c);
}

void copy_high_resolution_hotspot_lists(CpuState& c) {
  recomp::function_entry(c, Win::copy_high_resolution_hotspot_lists);
  copy_windows_hotspot_image(c, Win::high_resolution_menu_hotspot_lists);
  recomp::guest_return(c);
}

template <class L>
void refresh_menu_hotspots_on_high_resolution(CpuState& c) {
  constexpr recomp::Routine self = L::refresh_menu_hotspots_on_high_resolution;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void refresh_menu_hotspots_on_low_resolution(CpuState& c) {
  constexpr recomp::Routine self = L::refresh_menu_hotspots_on_low_resolution;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_menu_hotspot_layout)
KOLV_FOR_BOTH_RELEASES(refresh_menu_hotspots_on_high_resolution)
KOLV_FOR_BOTH_RELEASES(refresh_menu_hotspots_on_low_resolution)

}  // namespace kolv
