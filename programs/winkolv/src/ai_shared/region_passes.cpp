// The territory passes of the computer player's set-up: which of the four
// map points and whether a target each territory holds, the cleared
// owner-change countdowns, and whether the reach search from a territory's
// marker tile runs out without reaching another territory.
#include "ai_shared/ai_setup.h"

#include "ai_decisions/ai_records.h"
#include "map/region_record.h"

namespace kolv {

using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 map_point_count = 4;
// Keeps bits 5 to 7, so marker_cut_off (0x40) survives mark_region_contents while the five bits
// that pass works out are cleared.
constexpr u8 kept_region_flags = 0xE0;  // the map point and target bits go
constexpr u8 holds_target = 0x10;
constexpr u8 map_point_bits = 0x0F;
constexpr u8 marker_cut_off = 0x40;
constexpr u8 no_marked_target = 255;
constexpr u16 region_not_in_use = 0xFFFF;

}  // namespace

// Rebuilds the content bits of each region record. An unused record can gain no map point bit,
// because the lookup never returns it, but ai_pick_targets is still called for it.
template <class L>
void mark_region_contents(CpuState& c) {
  constexpr recomp::Routine self = L::mark_region_contents;
  recomp::function_entry(c, self);
  c.edi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.edi += REGION_RECORD_SIZE) {
    const u32 region = c.edi;
    wr8(c, region + Region::flags24, rd8(c, region + Region::flags24) & kept_region_flags);
    wr8(c, region + Region::marked_target, no_marked_target);
    for (u32 k = 0; k < map_point_count; ++k) {
      recomp::set_ax(c, rd16(c, L::map_point_table + 4 * k));
      recomp::set_bx(c, rd16(c, L::map_point_table + 4 * k + 2));
      // EDI and ECX drive the outer loop, so they are kept on the guest stack around the call; ESI
      // is left out because it brings back the region found.
      recomp::push32(c, c.edi);
      recomp::push32(c, c.ecx);
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 1 + k));
      c.ecx = recomp::pop32(c);
      c.edi = recomp::pop32(c);
      // The point counts only for the record the lookup returned, so with overlapping regions just
      // the first one gets the bit.
      if (c.cf || c.esi != region) continue;
      // Map point k owns bit k: point 2 sets 0x04.
      wr8(c, region + Region::flags24, rd8(c, region + Region::flags24) | (1u << k));
      // Written only on a hit, so the old value stays when no region holds map point 0.
      if (k == 0) put(c, L::map_point0_region, region);
    }
    // The lookups have moved ESI, and ai_pick_targets needs this region in it.
    c.esi = region;
    recomp::push32(c, c.edi);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::ai_pick_targets, return_point(self, 5));
    c.ecx = recomp::pop32(c);
    c.edi = recomp::pop32(c);
    // Carry has the opposite sense to the lookup's here: set means that a target was found.
    if (c.cf) wr8(c, region + Region::flags24, rd8(c, region + Region::flags24) | holds_target);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Zeroes the countdown of each record, in use or not. Zero is also the value
// count_down_region_timers leaves alone, so no countdown is running afterwards.
template <class L>
void clear_region_countdowns(CpuState& c) {
  recomp::function_entry(c, L::clear_region_countdowns);
  c.eax = 0;
  c.edi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.edi += REGION_RECORD_SIZE)
    wr16(c, c.edi + Region::capture_timer, recomp::ax(c));
  recomp::guest_return(c);
}

// Relies on the map point bits, so mark_region_contents has to run before it.
template <class L>
void test_region_target_tiles(CpuState& c) {
  constexpr recomp::Routine self = L::test_region_target_tiles;
  recomp::function_entry(c, self);
  c.esi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.esi += REGION_RECORD_SIZE) {
    recomp::service_check(c);
    const u32 region = c.esi;
    if (rd16(c, region + Region::left) == region_not_in_use) continue;
    // The old result is cleared before the next test can skip the region, so a region with a map
    // point always ends up without this bit.
    wr8(c, region + Region::flags24, rd8(c, region + Region::flags24) & ~marker_cut_off);
    if ((rd8(c, region + Region::flags24) & map_point_bits) != 0) continue;
    // The search starts from the target tile in map units: tile 5 becomes 80.
    c.eax = u32{rd8(c, region + Region::target_tile_x)} << 4;
    c.ebx = u32{rd8(c, region + Region::target_tile_y)} << 4;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::find_reachable_region_marker, return_point(self, 1));
    // Carry set means the search ran out without reaching another region. It is copied at once so
    // that the register restores cannot disturb it.
    const bool cut_off = c.cf;
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    if (cut_off) wr8(c, region + Region::flags24, rd8(c, region + Region::flags24) | marker_cut_off);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(mark_region_contents)
KOLV_FOR_BOTH_RELEASES(clear_region_countdowns)
KOLV_FOR_BOTH_RELEASES(test_region_target_tiles)

}  // namespace kolv
