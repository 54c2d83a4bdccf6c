// The minimap's dots, rebuilt each frame.
#include "level_loading/minimap_blips.h"

#include "core_services/object_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 coverage_structure_type = 8;
constexpr u8 largest_coverage = 25;  // percent_of_capacity is capped at this
constexpr u32 coverage_step = 80;    // pixels of range per unit
constexpr u8 unit_kind = 4;          // keeps its kind in mode 2
constexpr u8 blocking_mode = 2;
constexpr u8 blinking_colour = 63;
constexpr u8 side_colour_base = 26;
constexpr u8 listed_blip = 0x80;   // ObjectRecord::flags135
constexpr u8 blinking_blip = 0x80; // ObjectRecord::flags103

// Whether the object lies within the map's extent (signed words).
template <class L>
bool within_map(CpuState& c, u32 object) {
  // Both ends count as inside: with a width of 2048, x values 0 and 2048 pass, while a word of
  // 0xFFFF reads as -1 and fails.
  const i16 x = static_cast<i16>(rd16(c, object + ObjectRecord::x));
  if (x > static_cast<i16>(get(c, L::map_pixel_width)) || x < 0) return false;
  const i16 y = static_cast<i16>(rd16(c, object + ObjectRecord::y));
  return y <= static_cast<i16>(get(c, L::map_pixel_height)) && y >= 0;
}

// Appends the object at EBP in colour `colour` and marks it listed.
template <class L>
void append_blip(CpuState& c, u8 colour) {
  const u32 object = c.ebp;
  // The write position lives in a global rather than in EDI, because add_blips_in_range keeps its
  // structure in EDI during the loop. The callers load it before the loop and return it in EDI
  // afterwards.
  const u32 blip = get(c, L::blip_write_pointer);
  wr16(c, blip + MinimapBlip::x, rd16(c, object + ObjectRecord::x));
  wr16(c, blip + MinimapBlip::y, rd16(c, object + ObjectRecord::y));
  wr8(c, blip + MinimapBlip::colour, colour);
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  const bool blocking = kind != unit_kind && rd8(c, object + ObjectRecord::mode) == blocking_mode;
  wr8(c, blip + MinimapBlip::kind, blocking ? blocking_blip_kind : kind);
  put(c, L::blip_write_pointer, blip + MINIMAP_BLIP_SIZE);
  put(c, L::minimap_blip_count, get(c, L::minimap_blip_count) + 1);
  // CH must be the index of the object at EBP, so the callers advance both together. Setting its
  // byte keeps a later coverage structure from appending the same object again.
  wr8(c, L::blip_listed_flags + recomp::ch(c), 1);
}

// Sets only the top bit of flags135 and keeps the others. Nothing here clears it again.
template <class L>
void mark_listed(CpuState& c) {
  wr8(c, c.ebp + ObjectRecord::flags135, rd8(c, c.ebp + ObjectRecord::flags135) | listed_blip);
}

}  // namespace

// Expects the structure in EBP, the side in AL, the range in units in AH and the end of the list
// in EDI. One pass over the object table appends that side's objects at any distance and other
// sides' objects only within range, then returns the new end of the list in EDI. EBP and ECX are
// used up, so the caller has to save them.
template <class L>
void add_blips_in_range(CpuState& c) {
  recomp::function_entry(c, L::add_blips_in_range);
  // With AH at the cap of 25 the range is 2000 pixels and its square 4,000,000. Even AH = 255
  // gives a square that fits 32 bits.
  const u32 range = recomp::ah(c) * coverage_step;
  c.ebx = range * range;
  put(c, L::blip_range_squared, c.ebx);
  put(c, L::blip_write_pointer, c.edi);
  // This overwrites bits 8 to 15 of the square still in EBX, which is why the distance test reads
  // blip_range_squared instead.
  recomp::set_bh(c, recomp::al(c));
  c.edi = c.ebp;
  c.ebp = L::object_table;
  // One register pair runs the loop: CL counts the objects left, and CH, which starts at 0 for a
  // count below 256, is the object's index.
  recomp::set_cx(c, OBJECT_COUNT);
  const u8 local_side = get(c, L::local_player_side);
  for (;;) {
    const u32 object = c.ebp;
    const u8 flags = rd8(c, object + ObjectRecord::side_flags);
    bool listed = (flags & present_on_map) != 0 && within_map<L>(c, object);
    if (listed && (flags & side_mask) != recomp::bh(c)) {
      // Comparing squares avoids a root. Each difference is cut to a signed word, so a square is
      // at most 2^30 and the sum of two fits 32 bits.
      const i32 dx = static_cast<i16>(rd16(c, c.edi + StructureRecord::x) - rd16(c, object + ObjectRecord::x));
      const i32 dy = static_cast<i16>(rd16(c, c.edi + StructureRecord::y) - rd16(c, object + ObjectRecord::y));
      listed = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) <= get(c, L::blip_range_squared);
    }
    if (listed && rd8(c, L::blip_listed_flags + recomp::ch(c)) == 0) {
      mark_listed<L>(c);
      // The low two bits of flags98 pick one of the colours 26, 42, 58 and 74.
      u8 colour = static_cast<u8>(side_colour_base + 16 * (rd8(c, object + ObjectRecord::flags98) & 3));
      // On even ticks a flagged object of the local side takes colour 63 and on odd ticks its
      // normal colour, so the dot alternates as the tick advances.
      if ((flags & side_mask) == local_side && (get(c, L::current_tick) & 1) == 0 &&
          (rd8(c, object + ObjectRecord::flags103) & blinking_blip) != 0)
        colour = blinking_colour;
      append_blip<L>(c, colour);
    }
    c.ebp += OBJECT_RECORD_SIZE;
    recomp::set_ch(c, recomp::ch(c) + 1);
    recomp::set_cl(c, recomp::cl(c) - 1);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  c.edi = get(c, L::blip_write_pointer);
  recomp::guest_return(c);
}

// The list without coverage: only the local side's objects, with no range test or blinking, in
// colours from own_blip_colours. EDI carries the list's end in and out, as in add_blips_in_range.
template <class L>
void add_own_side_blips(CpuState& c) {
  recomp::function_entry(c, L::add_own_side_blips);
  put(c, L::blip_write_pointer, c.edi);
  c.ebp = L::object_table;
  recomp::set_cx(c, OBJECT_COUNT);
  for (;;) {
    const u32 object = c.ebp;
    const u8 flags = rd8(c, object + ObjectRecord::side_flags);
    if ((flags & present_on_map) != 0 && (flags & side_mask) == get(c, L::local_player_side) &&
        within_map<L>(c, object)) {
      // The object's own flag is set before the test of the listed byte, so it does not depend on
      // whether a dot is appended.
      mark_listed<L>(c);
      if (rd8(c, L::blip_listed_flags + recomp::ch(c)) == 0)
        append_blip<L>(c, rd8(c, L::own_blip_colours + (rd8(c, object + ObjectRecord::flags98) & 3)));
    }
    c.ebp += OBJECT_RECORD_SIZE;
    recomp::set_ch(c, recomp::ch(c) + 1);
    recomp::set_cl(c, recomp::cl(c) - 1);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  c.edi = get(c, L::blip_write_pointer);
  recomp::guest_return(c);
}

// Starts an empty list, then lets each structure of type 8 in a region owned by the local side
// extend it through add_blips_in_range. EDI carries the list's end from one structure to the next.
// If no such structure is found, add_own_side_blips fills the list instead.
template <class L>
void build_minimap_blips(CpuState& c) {
  constexpr recomp::Routine self = L::build_minimap_blips;
  recomp::function_entry(c, self);
  // Clears four objects' bytes per write. Bytes left from the previous build would keep their
  // objects off the new list.
  for (u32 k = 0; k < OBJECT_COUNT; k += 4) wr32(c, L::blip_listed_flags + k, 0);
  put(c, L::minimap_blip_count, 0);
  c.ebp = L::structure_records;
  recomp::set_cl(c, STRUCTURE_COUNT);
  c.edi = L::minimap_blips;
  put(c, L::coverage_structure_count, 0);
  for (;;) {
    if (rd8(c, c.ebp + StructureRecord::type_index) == coverage_structure_type) {
      recomp::set_al(c, rd8(c, rd32(c, c.ebp + StructureRecord::region) + Region::owner));
      if (recomp::al(c) == get(c, L::local_player_side)) {
        // The four pushes are undone in two stages: the list's end and the side before
        // add_blips_in_range, which takes them as input, and the loop counter and structure after
        // it, because it changes ECX and EBP.
        const u32 structure = c.ebp, counter = c.ecx, saved = c.eax, list_end = c.edi;
        recomp::push32(c, structure);
        recomp::push32(c, counter);
        recomp::push32(c, saved);
        recomp::push32(c, list_end);
        GUEST_CALL(c, L::percent_of_capacity, return_point(self, 1));
        if (recomp::al(c) > largest_coverage) recomp::set_al(c, largest_coverage);
        c.edi = recomp::pop32(c);
        c.ebx = recomp::pop32(c);
        // The capped percentage moves to AH as the range, and the owner saved in EAX before the
        // call returns to AL through BL.
        recomp::set_ah(c, recomp::al(c));
        recomp::set_al(c, recomp::bl(c));
        GUEST_CALL(c, L::add_blips_in_range, return_point(self, 2));
        put(c, L::coverage_structure_count, get(c, L::coverage_structure_count) + 1);
        c.ecx = recomp::pop32(c);
        c.ebp = recomp::pop32(c);
      }
    }
    c.ebp += STRUCTURE_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  if (get(c, L::coverage_structure_count) == 0) {
    // Reached only when no structure added anything, so the count and the listed bytes are still
    // zero.
    c.edi = L::minimap_blips;
    GUEST_CALL(c, L::add_own_side_blips, return_point(self, 3));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_minimap_blips)
KOLV_FOR_BOTH_RELEASES(add_blips_in_range)
KOLV_FOR_BOTH_RELEASES(add_own_side_blips)

}  // namespace kolv
