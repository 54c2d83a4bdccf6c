// The DOS release's ring of territories around a territory: the territories
// that border its neighbours, each listed once, with a small visited set of
// territory pointers. Nothing in the game calls the ring; it is registered.
#include "ai_shared/ai_setup.h"

#include <algorithm>

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

namespace {

using L = Dos;

u32 visited_slot(u32 n) { return L::visited_region_set + 4 * n; }

// The neighbour list has a slot for every territory; a count past that is
// read no further.
constexpr u32 bordering_list_room = 64;
u32 bordering_count(CpuState& c) { return std::min<u32>(get(c, L::bordering_region_count), bordering_list_room); }

// The slot that holds `region`, or the first free slot; `visited_region_slots`
// when neither lies within the set.
u32 find_visited_slot(CpuState& c, u32 region, bool& found) {
  for (u32 n = 0; n < visited_region_slots; ++n) {
    const u32 slot = rd32(c, visited_slot(n));
    if (slot == region) {
      found = true;
      return n;
    }
    if (slot == visited_slot_free) {
      found = false;
      return n;
    }
  }
  found = false;
  return visited_region_slots;
}

}  // namespace

void clear_visited_regions(CpuState& c) {
  recomp::function_entry(c, L::clear_visited_regions);
  for (u32 n = 0; n < visited_region_slots; ++n) wr32(c, visited_slot(n), visited_slot_free);
  recomp::guest_return(c);
}

// The scan ends at the set's last slot when no slot is free.
void is_region_visited(CpuState& c) {
  recomp::function_entry(c, L::is_region_visited);
  bool found = false;
  find_visited_slot(c, c.eax, found);
  c.cf = found;
  recomp::guest_return(c);
}

// A region that finds the set full is not added and reads as already there,
// so that nothing is written past the set.
void mark_region_visited(CpuState& c) {
  constexpr recomp::Routine self = L::mark_region_visited;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::is_region_visited, return_point(self, 1));
  if (!c.cf) {
    bool found = false;
    const u32 n = find_visited_slot(c, c.eax, found);
    if (n < visited_region_slots) {
      wr32(c, visited_slot(n), c.eax);
    } else {
      c.cf = true;
    }
  }
  recomp::guest_return(c);
}

// The neighbours are pushed in list order and expanded last first. The ring
// list keeps at most one entry per territory; finds past its room (only
// possible when the DOS release's long neighbour lists have run into the
// visited set) are dropped.
void collect_region_ring(CpuState& c) {
  constexpr recomp::Routine self = L::collect_region_ring;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::clear_visited_regions, return_point(self, 1));
  put(c, L::ring_region_count, u8{0});
  c.eax = c.esi;
  GUEST_CALL(c, L::mark_region_visited, return_point(self, 2));
  GUEST_CALL(c, L::match_unit_regions, return_point(self, 3));
  c.ecx = get(c, L::bordering_region_count);
  if (c.ecx == 0) return recomp::guest_return(c);
  const u32 pushed = bordering_count(c);
  for (u32 k = 0; k < pushed; ++k) recomp::push32(c, rd32(c, L::bordering_region_list + 4 * k));
  u32 pending = pushed & 0xFF;
  u32 out = L::ring_region_list;
  c.edi = out;
  while (pending != 0) {
    c.esi = recomp::pop32(c);
    GUEST_CALL(c, L::match_unit_regions, return_point(self, 4));
    const u32 listed = bordering_count(c);
    for (u32 k = 0; k < listed; ++k) {
      c.eax = rd32(c, L::bordering_region_list + 4 * k);
      c.ecx = listed - k;
      GUEST_CALL(c, L::mark_region_visited, return_point(self, 5));
      if (!c.cf && get(c, L::ring_region_count) < ring_region_room) {
        wr32(c, out, c.eax);
        out += 4;
        c.edi = out;
        put(c, L::ring_region_count, static_cast<u8>(get(c, L::ring_region_count) + 1));
      }
      recomp::service_check(c);
    }
    --pending;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
