// The site of a new structure that a side-1 structure puts down in its
// region: one of the level's lettered sites, or a site marker tile of the
// region, and the placement there on behalf of side 1.
#include "ai_shared/production_choice.h"
#include "map/region_record.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Finds a place for a pending structure in a region and puts it there for side 1. A region with
// the right flag tries the level's own sites first and takes the first one that is free. Otherwise
// marker tiles are searched code by code, with a random draw deciding whether to settle for each
// one found. Both ways end in the placement routine, which takes a reference point in AX and BX
// and returns with carry clear. Carry set from the choice means that no site was found.
inline constexpr u32 level_sites = 6;
inline constexpr u8 first_site_letter = 'A';
// A level site's reference point lies this far into its square.
inline constexpr u16 site_reference_offset = 12;
// Structures of other classes than this stand four pixels further up and left.
inline constexpr u8 aligned_structure_class = 2;
// Added to the reference offset, this makes 16 pixels: a reference x of 200 becomes 188 for the
// aligned class and 184 for the others.
inline constexpr u32 unaligned_extra_offset = 4;
inline constexpr u8 site_marker_codes[] = {45, 53, 54, 55};
inline constexpr u16 no_site_candidate = 0xFFFF;
inline constexpr u16 random_acceptance_mask = 0x7F;
inline constexpr u32 placed_object_word_129 = 129;
inline constexpr u8 computer_side = 1;

// Converts a tile number to pixels, 16 to a tile: tile 5 starts at pixel 80.
u32 tile_edge(u16 tiles) { return static_cast<u32>(tiles) << 4; }

enum Site : u32 { occupied = 1, place_level_site = 2, marker_search = 3, draw = 4 };

}  // namespace

// Takes the region in ESI and a byte in AL that is stored over the low byte of type_list_count, so
// an earlier list's count does not survive this call.
template <class L>
void choose_structure_site(CpuState& c) {
  constexpr recomp::Routine self = L::choose_structure_site;
  recomp::function_entry(c, self);
  wr8(c, L::type_list_count.address, recomp::al(c));
  c.edi = c.esi;
  put(c, L::scan_limit_x, tile_edge(rd16(c, c.edi + Region::right)));
  put(c, L::scan_limit_y, tile_edge(rd16(c, c.edi + Region::bottom)));
  c.eax = tile_edge(rd16(c, c.edi + Region::left));
  c.ebx = tile_edge(rd16(c, c.edi + Region::top));
  if (rd8(c, c.edi + Region::flags24) & 1) {
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.ecx);
    push32(c, c.ebp);
    push32(c, c.edi);
    const u32 region = c.edi;
    for (u32 k = 0; k < level_sites; ++k) {
      // Each level owns six consecutive letters: level 2 uses entries 12 to 17.
      const u32 i = get(c, L::current_level_number) * level_sites + k;
      const u8 a = rd8(c, L::site_letter_table + i) - first_site_letter;
      // The letter goes through a second table before it selects a point: 'C' gives index 2, and
      // if the map holds 'E' there, point 4 is used, at byte 16 of the point table.
      const u8 b = rd8(c, L::site_letter_map + a) - first_site_letter;
      const u16 x = rd16(c, L::site_point_table + 4 * b) + rd16(c, L::map_point_table) + site_reference_offset;
      const u16 y = rd16(c, L::site_point_table + 4 * b + 2) + rd16(c, L::map_point_table + 2) + site_reference_offset;
      c.eax = x;
      c.ebx = y;
      GUEST_CALL(c, L::structure_site_occupied, return_point(self, occupied));
      if (c.cf) {
        recomp::service_check(c);
        continue;
      }
      wr32(c, L::placement_region_slots, region);
      put(c, L::computer_placement_flag, 0);
      c.eax = x;
      c.ebx = y;
      GUEST_CALL(c, L::place_pending_structure, return_point(self, place_level_site));
      c.esp += 5 * 4;  // the registers saved for the sites
      c.cf = 0;
      return recomp::guest_return(c);
    }
    // All six sites were occupied. The region and its left and top edges are brought back for the
    // marker search.
    c.edi = pop32(c);
    c.ebp = pop32(c);
    c.ecx = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
  }
  put(c, L::site_candidate_x, no_site_candidate);
  put(c, L::site_candidate_y, no_site_candidate);
  // The draw keeps seven bits, 0 to 127, so a threshold of 32 accepts a quarter of the values and
  // a threshold of 0 accepts none.
  put(c, L::site_accept_threshold, get(c, L::ai_activity_rate));
  bool accepted = false;
  for (const u8 code : site_marker_codes) {
    recomp::set_cl(c, code);
    GUEST_CALL(c, L::find_marker_tile_in_region, return_point(self, marker_search));
    if (c.cf) continue;
    put(c, L::site_candidate_x, recomp::ax(c));
    put(c, L::site_candidate_y, recomp::bx(c));
    GUEST_CALL(c, L::random_next, return_point(self, draw));
    if (static_cast<i16>(recomp::ax(c) & random_acceptance_mask) <
        static_cast<i16>(get(c, L::site_accept_threshold))) {
      accepted = true;
      break;
    }
  }
  // A marker that was found but refused by the draw is still used when nothing better follows: the
  // last one found stays in the candidate globals. Only a search without any find fails.
  if (!accepted && get(c, L::site_candidate_x) == no_site_candidate) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, get(c, L::site_candidate_x));
  recomp::set_bx(c, get(c, L::site_candidate_y));
  return recomp::enter_guest_function(c, L::place_pending_structure.address);
}

template <class L>
void place_pending_structure(CpuState& c) {
  constexpr recomp::Routine self = L::place_pending_structure;
  recomp::function_entry(c, self);
  const u8 type = rd8(c, L::pending_structure_types);
  const u8 type_class = type_record_class<L>(c, type_record_address<L>(c, type));
  c.edx = type_class;
  c.eax -= site_reference_offset;
  c.ebx -= site_reference_offset;
  if (type_class != aligned_structure_class) {
    c.eax -= unaligned_extra_offset;
    c.ebx -= unaligned_extra_offset;
  }
  // The creation call gets its point and side through globals, so they must be set before it.
  put(c, L::creation_point_x, recomp::ax(c));
  put(c, L::creation_point_y, recomp::bx(c));
  put(c, L::creation_side, computer_side);
  c.eax = type;
  wr8(c, L::placement_class_by_type + type, type_class);
  put(c, L::placing_structure_flag, 1);
  // Both flags are raised only around the creation call and cleared again below, so that later
  // creations do not run under them.
  put(c, L::auto_placement_flag, 1);
  put(c, L::side_dependent_byte, 0);
  c.esi = 0;
  GUEST_CALL(c, L::describe_object_name, return_point(self, 1));
  push32(c, c.ebp);
  // placed_object is read after the call, as the address of the record whose word is cleared.
  wr16(c, get(c, L::placed_object) + placed_object_word_129, 0);
  c.ebp = pop32(c);
  put(c, L::auto_placement_flag, 0);
  put(c, L::placing_structure_flag, 0);
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(choose_structure_site)
KOLV_FOR_BOTH_RELEASES(place_pending_structure)

}  // namespace kolv
