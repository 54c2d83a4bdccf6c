// The territories that border a territory: every territory in use whose
// rectangle meets the given one along an edge or at a corner, listed in
// table order for the computer player's passes.
#include "ai_decisions/region_holding.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::wr32;

struct Rect {
  u16 left, top, right, bottom;
};

Rect read_rect(CpuState& c, u32 record) {
  return {rd16(c, record + Region::left), rd16(c, record + Region::top),
          rd16(c, record + Region::right), rd16(c, record + Region::bottom)};
}

i16 s(u16 v) { return static_cast<i16>(v); }

// The first equality of edges that holds picks the test; later ones are
// not tried.
bool borders(const Rect& a, const Rect& r) {
  if (a.left == r.left || a.right == r.right) return a.top == r.bottom || a.bottom == r.top;
  if (a.right == r.left || a.left == r.right) return !(s(a.bottom) < s(r.top)) && !(s(a.top) > s(r.bottom));
  if (a.top == r.top || a.bottom == r.bottom) return a.left == r.right || a.right == r.left;
  if (a.bottom == r.top || a.top == r.bottom) return !(s(a.right) < s(r.left)) && !(s(a.left) > s(r.right));
  return false;
}

constexpr u16 unused_left = 0xFFFF;

}  // namespace

// The list is written without a bound, as the game does: in the DOS
// release entries past the twentieth run on into the ring search's visited
// set; a territory has at most 63 neighbours, within the 64 slots.
template <class L>
void match_unit_regions(CpuState& c) {
  recomp::function_entry(c, L::match_unit_regions);
  recomp::push_all_registers(c);
  recomp::put(c, L::neighbour_region_count, u32{0});
  if (c.esi != 0xFFFFFFFFu && rd16(c, c.esi + Region::left) != unused_left) {
    const Rect a = read_rect(c, c.esi);
    c.edi = L::neighbour_region_list;
    c.ebp = L::region_table;
    recomp::set_cl(c, REGION_COUNT);
    do {
      if (rd16(c, c.ebp + Region::left) != unused_left && c.ebp != c.esi && borders(a, read_rect(c, c.ebp))) {
        wr32(c, c.edi, c.ebp);
        c.edi += 4;
        recomp::put(c, L::neighbour_region_count, recomp::get(c, L::neighbour_region_count) + 1u);
      }
      c.ebp += REGION_RECORD_SIZE;
      recomp::set_cl(c, recomp::cl(c) - 1u);
      recomp::service_check(c);
    } while (recomp::cl(c) != 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(match_unit_regions)

}  // namespace kolv
