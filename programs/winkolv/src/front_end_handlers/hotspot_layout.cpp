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
using recomp::rd32;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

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

constexpr u32 list_end = 0xFFFFFFFFu;
// A Windows record: the rectangle's four words, then five dwords.
constexpr u32 windows_record_words = 4;
constexpr u32 windows_record_dwords = 5;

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

// The walk ends once EDI is at or past the end of the live lists, so an
// image whose records don't end there exactly can't carry it on through
// memory.
void copy_high_resolution_hotspot_lists(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::copy_high_resolution_hotspot_lists);
  const u32 end = L::menu_hotspot_lists + L::front_end_hotspot_bytes;
  c.esi = L::high_resolution_menu_hotspot_lists;
  c.edi = L::menu_hotspot_lists;
  while (c.edi < end) {
    if (rd32(c, c.esi) == list_end) {
      wr32(c, c.edi, list_end);
      c.esi += 4;
      c.edi += 4;
    } else {
      for (u32 i = 0; i < windows_record_words; ++i, c.esi += 2, c.edi += 2) wr16(c, c.edi, rd16(c, c.esi));
      for (u32 i = 0; i < windows_record_dwords; ++i, c.esi += 4, c.edi += 4) wr32(c, c.edi, rd32(c, c.esi));
    }
    recomp::service_check(c);
  }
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
