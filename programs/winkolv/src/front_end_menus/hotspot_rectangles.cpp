// The DOS front end keeps the clickable areas of its menus and boxes in
// seven hot-spot lists that serve both display modes; each front-end screen
// copies the rectangles of the current mode into them before it installs
// its list. The copy takes 58 rectangles of x1, y1, x2, y2 in a fixed order
// and touches nothing of a record but those four words, nor the -1 dwords
// between the lists. The sound dialog's list can also be moved back from
// screen positions to positions relative to the panel origin. The Windows
// release copies a whole image of its lists instead, records and list ends
// alike.
#include "front_end_menus/hotspot_rectangles.h"

#include <array>

#include "cpu/instructions.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;

constexpr u32 list_end = 0xFFFFFFFFu;
// A Windows record: the rectangle's four words, then five dwords.
constexpr u32 windows_record_words = 4;
constexpr u32 windows_record_dwords = 5;

constexpr u32 record_bytes = 20;
constexpr u32 rectangle_bytes = 8;
constexpr u32 rectangle_fields = 4;
constexpr u32 y1_field = 1;
constexpr u32 x2_field = 2;
constexpr u32 y2_field = 3;

constexpr const auto& targets = hotspot_rectangle_targets;

// Word `field` of rectangle `n`, from ESI into its record through AX.
void copy_field(CpuState& c, u32 n, u32 field) {
  recomp::set_ax(c, rd16(c, c.esi + 2 * field));
  wr16(c, targets[n] + 2 * field, recomp::ax(c));
}

// Rectangles `n` to the last, ESI stepping 8 bytes after each.
void copy_rectangles_from(CpuState& c, u32 n) {
  for (u32 k = n; k < hotspot_rectangle_count; ++k) {
    for (u32 f = 0; f < rectangle_fields; ++f) copy_field(c, k, f);
    c.esi += rectangle_bytes;
  }
}

// From the store of word `field` of rectangle `n` (AX holds the word) to the
// end of the copy.
void finish_copy(CpuState& c, u32 n, u32 field) {
  wr16(c, targets[n] + 2 * field, recomp::ax(c));
  for (u32 f = field + 1; f < rectangle_fields; ++f) copy_field(c, n, f);
  c.esi += rectangle_bytes;
  copy_rectangles_from(c, n + 1);
}

// The sound dialog's records that move with the origin; the last record of
// the list stays where it is.
constexpr u32 relative_records = 13;

// The subtraction of the origin from the word at field `field` of record
// `record`, with the word already in AX (the upper half of EAX as the steps
// before left it).
void subtract_origin(CpuState& c, u32 record, u32 field) {
  const u32 origin = get(c, field % 2 == 0 ? L::menu_origin_x : L::menu_origin_y);
  recomp::set_compare_flags(c, c.eax, origin, 4);
  c.eax -= origin;
  wr16(c, L::sound_menu_hotspots + record_bytes * record + 2 * field, recomp::ax(c));
}

// Every word of the records from field `field` of record `record` on: loaded
// into AX, the origin subtracted, stored back.
void subtract_origin_from(CpuState& c, u32 record, u32 field) {
  for (u32 r = record; r < relative_records; ++r) {
    for (u32 f = r == record ? field : 0; f < rectangle_fields; ++f) {
      recomp::set_ax(c, rd16(c, L::sound_menu_hotspots + record_bytes * r + 2 * f));
      subtract_origin(c, r, f);
    }
  }
}

}  // namespace

// The walk ends once EDI is at or past the end of the live lists, so an image
// whose records don't end there exactly can't carry it on through memory.
void copy_windows_hotspot_image(CpuState& c, u32 image) {
  using W = Win;
  const u32 end = W::menu_hotspot_lists + W::front_end_hotspot_bytes;
  c.esi = image;
  c.edi = W::menu_hotspot_lists;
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
}

void set_low_resolution_hotspot_rectangles(CpuState& c) {
  recomp::function_entry(c, L::set_low_resolution_hotspot_rectangles);
  c.esi = L::low_resolution_hotspot_rectangles;
  copy_rectangles_from(c, 0);
  recomp::guest_return(c);
}

// Entered on the load of rectangle `n`'s y2, with ESI at that rectangle's
// source: the y2 goes through AX and the copy goes on from rectangle n + 1.
void load_y2_and_finish(CpuState& c, u32 n) {
  copy_field(c, n, y2_field);
  c.esi += rectangle_bytes;
  copy_rectangles_from(c, n + 1);
}

void low_resolution_rectangles_load_y2_18(CpuState& c) {
  recomp::function_entry(c, L::low_resolution_rectangles_load_y2_18);
  load_y2_and_finish(c, 18);
  recomp::guest_return(c);
}

void low_resolution_rectangles_load_y2_25(CpuState& c) {
  recomp::function_entry(c, L::low_resolution_rectangles_load_y2_25);
  load_y2_and_finish(c, 25);
  recomp::guest_return(c);
}

// Entered on the store of rectangle 18's y2: AX goes there and the copy
// goes on from rectangle 19 with the caller's ESI.
void low_resolution_rectangles_store_y2_18(CpuState& c) {
  recomp::function_entry(c, L::low_resolution_rectangles_store_y2_18);
  finish_copy(c, 18, y2_field);
  recomp::guest_return(c);
}

// Entered on the store of rectangle 49's x2: AX goes there, then its y2
// and the rectangles after it.
void low_resolution_rectangles_store_x2_49(CpuState& c) {
  recomp::function_entry(c, L::low_resolution_rectangles_store_x2_49);
  finish_copy(c, 49, x2_field);
  recomp::guest_return(c);
}

void copy_low_resolution_hotspot_lists(CpuState& c) {
  recomp::function_entry(c, Win::set_low_resolution_hotspot_rectangles);
  copy_windows_hotspot_image(c, Win::low_resolution_menu_hotspot_lists);
  recomp::guest_return(c);
}

void make_sound_dialog_hotspots_relative(CpuState& c) {
  recomp::function_entry(c, L::make_sound_dialog_hotspots_relative);
  c.eax = 0;
  subtract_origin_from(c, 0, 0);
  recomp::guest_return(c);
}

// Entered one byte into the load of record 7's y1: the bytes there load the
// whole dword (y1 and x2) into EAX, and the subtraction goes on from y1.
void sound_dialog_relative_inside_y1_7(CpuState& c) {
  recomp::function_entry(c, L::sound_dialog_relative_inside_y1_7);
  constexpr u32 record = 7;
  c.eax = rd32(c, L::sound_menu_hotspots + record_bytes * record + 2 * y1_field);
  subtract_origin(c, record, y1_field);
  subtract_origin_from(c, record, x2_field);
  recomp::guest_return(c);
}

}  // namespace kolv
