// The zone route table. Every zone's next-hop row names, for each
// destination zone, the zone to enter first on the cheapest way there; the
// rows are found by a search over the zones' neighbour lists, whose edge
// costs come from the distances between the zones' waypoint cells. A
// rebuild runs in a second block, one source zone per frame, and is
// installed in one copy, so route planning always reads a whole table.
#include "pictures/zone_routes.h"

#include "pictures/zone_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The most neighbours a zone keeps: the list's end marker must stay inside
// the neighbour field.
constexpr u32 zone_neighbour_limit = zone_neighbour_slots - 1;

template <class L>
void copy_zone_block(CpuState& c, u32 from, u32 to) {
  for (u32 i = 0; i < L::zone_table_block_size; i += 4) wr32(c, to + i, rd32(c, from + i));
}

// One row of next hops: every destination of source zone `s` asked in turn,
// with ECX, EDX and ESI saved around each question as the builders keep
// them. Returns whether the caller goes on.
template <class L>
[[nodiscard]] bool compute_zone_row(CpuState& c, recomp::Routine self, u32 site, u32 s, u32 row_record) {
  for (u32 d = 0; d < L::zone_count; ++d) {
    recomp::set_dl(c, d);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.edx);
    recomp::push32(c, c.esi);
    recomp::set_al(c, s);
    recomp::set_ah(c, d);
    GUEST_CALL_OR(c, L::find_zone_next_hop, recomp::return_point(self, site), false);
    c.esi = recomp::pop32(c);
    c.edx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    wr8(c, row_record + ZoneRecord::next_hop + d, recomp::al(c));
    recomp::service_check(c);
  }
  return true;
}

// Adjacency of two present zones: the DOS release links zones that share a
// stretch of border or touch at a corner; the Windows release only zones in
// one column or one row whose facing edges meet or overlap by one tile.
template <class L>
bool zones_adjacent(CpuState& c, u32 a, u32 b) {
  const i16 ax1 = static_cast<i16>(rd16(c, a + ZoneRecord::x1));
  const i16 ay1 = static_cast<i16>(rd16(c, a + ZoneRecord::y1));
  const i16 ax2 = static_cast<i16>(rd16(c, a + ZoneRecord::x2));
  const i16 ay2 = static_cast<i16>(rd16(c, a + ZoneRecord::y2));
  const i16 bx1 = static_cast<i16>(rd16(c, b + ZoneRecord::x1));
  const i16 by1 = static_cast<i16>(rd16(c, b + ZoneRecord::y1));
  const i16 bx2 = static_cast<i16>(rd16(c, b + ZoneRecord::x2));
  const i16 by2 = static_cast<i16>(rd16(c, b + ZoneRecord::y2));
  if constexpr (L::is_dos) {
    if (ax1 == bx1 || ax2 == bx2) return ay1 == by2 || ay2 == by1;
    if (ax2 == bx1 || ax1 == bx2) return ay2 >= by1 && ay1 <= by2;
    if (ay1 == by1 || ay2 == by2) return false;
    if (ay2 == by1 || ay1 == by2) return ax2 >= bx1 && ax1 <= bx2;
    return false;
  } else {
    constexpr u16 tile = 16;
    const auto plus = [](i16 v, u16 d) { return static_cast<i16>(static_cast<u16>(v) + d); };
    const auto minus = [](i16 v, u16 d) { return static_cast<i16>(static_cast<u16>(v) - d); };
    if (ax1 == bx1) return ay1 == by2 || plus(ay1, tile) == by2 || ay2 == by1 || minus(ay2, tile) == by1;
    if (ay1 == by1) return ax1 == bx2 || plus(ax1, tile) == bx2 || ax2 == bx1 || minus(ax2, tile) == bx1;
    return false;
  }
}

// The cost of stepping from zone record `a` to zone record `b`: the distance
// byte for the squared halved offset between their waypoint cells.
template <class L>
u8 zone_edge_cost(CpuState& c, u32 a, u32 b) {
  const u16 cell_a = rd16(c, a + ZoneRecord::waypoint_cell);
  const u16 cell_b = rd16(c, b + ZoneRecord::waypoint_cell);
  const i16 dx = static_cast<i16>(static_cast<i16>(static_cast<u16>((cell_a & 0x7F) - (cell_b & 0x7F))) >> 1);
  const i16 dy = static_cast<i16>(static_cast<i16>(static_cast<u16>((cell_a >> 7) - (cell_b >> 7))) >> 1);
  u32 q = static_cast<u32>(static_cast<i32>(dx) * dx) + static_cast<u32>(static_cast<i32>(dy) * dy);
  if (q >= 1024) q = 1023;
  return rd8(c, get(c, L::distance_lookup_table) + q);
}

}  // namespace

template <class L>
void clear_zone_next_hops(CpuState& c) {
  recomp::function_entry(c, L::clear_zone_next_hops);
  const u32 table = get(c, L::zone_table);
  u32 record = table;
  for (u32 z = 0; z < L::zone_count; ++z, record += L::zone_record_size)
    for (u32 d = 0; d < L::zone_count; ++d) wr8(c, record + ZoneRecord::next_hop + d, no_zone);
  c.eax = 0xFFFFFFFFu;
  c.ecx = 0;
  recomp::set_dl(c, 0);
  c.esi = record;
  c.edi = record - L::zone_record_size + ZoneRecord::next_hop + L::zone_count;
  recomp::guest_return(c);
}

template <class L>
void collect_adjacent_zones(CpuState& c) {
  recomp::function_entry(c, L::collect_adjacent_zones);
  recomp::push_all_registers(c);
  put(c, L::zone_candidate_count, 0);
  const u32 a = c.esi;
  if (rd16(c, a + ZoneRecord::x1) != 0) {
    const u32 table = get(c, L::zone_table);
    u32 found = 0;
    for (u32 z = 0; z < L::zone_count; ++z) {
      const u32 b = zone_record<L>(table, z);
      if (rd16(c, b + ZoneRecord::x1) == 0 || b == a) continue;
      if (!zones_adjacent<L>(c, a, b)) continue;
      // The list has room for fifteen zones; any further ones are left out.
      if (found == zone_neighbour_slots) continue;
      wr32(c, L::zone_candidate_list + 4 * found, b);
      ++found;
      put(c, L::zone_candidate_count, found);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void build_zone_neighbour_lists(CpuState& c) {
  constexpr recomp::Routine self = L::build_zone_neighbour_lists;
  recomp::function_entry(c, self);
  c.esi = get(c, L::zone_table);
  for (u32 left = L::zone_count; left != 0; --left) {
    const u32 a = c.esi;
    put(c, L::zone_neighbour_count, 0);
    c.ecx = left;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    GUEST_CALL(c, L::collect_adjacent_zones, recomp::return_point(self, 1));
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    const u32 table = get(c, L::zone_table);
    u32 found = get(c, L::zone_candidate_count) & 0xFF;
    // A zone keeps at most fourteen neighbours, so that the end marker
    // stays in the neighbour field and off the first edge cost.
    if (found > zone_neighbour_limit) found = zone_neighbour_limit;
    for (u32 i = 0; i < found; ++i) {
      const u32 b = rd32(c, L::zone_candidate_list + 4 * i);
      const u32 k = get(c, L::zone_neighbour_count);
      c.ebx = b;
      c.eax = (b - table) & 0xFFFF;
      recomp::divide_u8(c, L::zone_record_size);
      wr8(c, a + ZoneRecord::neighbours + k, recomp::al(c));
      wr8(c, a + ZoneRecord::edge_costs + k, zone_edge_cost<L>(c, a, b));
      put(c, L::zone_neighbour_count, k + 1);
    }
    wr8(c, a + ZoneRecord::neighbours + get(c, L::zone_neighbour_count), no_zone);
    c.esi = a + L::zone_record_size;
    recomp::service_check(c);
  }
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void reset_zone_distances(CpuState& c) {
  recomp::function_entry(c, L::reset_zone_distances);
  for (u32 z = 0; z < L::zone_count; ++z) wr32(c, L::zone_distance + 4 * z, 0xFFFFFFFFu);
  recomp::guest_return(c);
}

template <class L>
void reset_zone_first_hops(CpuState& c) {
  recomp::function_entry(c, L::reset_zone_first_hops);
  for (u32 z = 0; z < L::zone_count; ++z) wr8(c, L::zone_first_hop + z, no_zone);
  recomp::guest_return(c);
}

template <class L>
void lookup_zone_first_hop(CpuState& c) {
  recomp::function_entry(c, L::lookup_zone_first_hop);
  c.edx = get(c, L::zone_search_destination);
  recomp::set_al(c, rd8(c, L::zone_first_hop + c.edx));
  recomp::guest_return(c);
}

template <class L>
void relax_zone_routes(CpuState& c) {
  recomp::function_entry(c, L::relax_zone_routes);
  put(c, L::zone_relax_saved_stack, c.esp);
  put(c, L::zone_search_first_hop, recomp::dl(c));
  recomp::push32(c, get(c, L::zone_neighbour_record));
  recomp::push32(c, get(c, L::zone_neighbour_cost));
  recomp::push32(c, c.edx);
  const u32 table = get(c, L::zone_table);
  c.ecx = 2;
  for (;;) {
    if (--c.ecx == 0) break;
    const u32 x = recomp::pop32(c);
    const u32 w = recomp::pop32(c);
    const u32 record = recomp::pop32(c);
    c.esi = record;
    if (w > rd32(c, L::zone_distance + 4 * x)) continue;
    for (u32 j = 0; j < zone_neighbour_slots; ++j) {
      const u8 m = rd8(c, record + ZoneRecord::neighbours + j);
      if (m == no_zone) break;
      const u32 t = w + rd8(c, record + ZoneRecord::edge_costs + j);
      if (t >= rd32(c, L::zone_distance + 4 * m)) continue;
      wr32(c, L::zone_distance + 4 * m, t);
      wr8(c, L::zone_first_hop + m, get(c, L::zone_search_first_hop));
      recomp::push32(c, zone_record<L>(table, m));
      recomp::push32(c, t);
      recomp::push32(c, m);
      ++c.ecx;
    }
    recomp::service_check(c);
  }
  c.esp = get(c, L::zone_relax_saved_stack);
  recomp::guest_return(c);
}

template <class L>
void find_zone_next_hop(CpuState& c) {
  constexpr recomp::Routine self = L::find_zone_next_hop;
  recomp::function_entry(c, self);
  const u8 s = recomp::al(c);
  const u8 d = recomp::ah(c);
  const auto previous_answer = [](CpuState& c) {
    recomp::set_al(c, get(c, L::zone_best_hop));
    recomp::guest_return(c);
  };
  if (s == d) return previous_answer(c);
  put(c, L::zone_search_source, s);
  put(c, L::zone_search_destination, d);
  const u32 table = get(c, L::zone_table);
  const u32 source = zone_record<L>(table, s);
  const u32 destination = zone_record<L>(table, d);
  if (rd16(c, source + ZoneRecord::x1) == 0 || rd16(c, destination + ZoneRecord::x1) == 0) return previous_answer(c);
  if (get(c, L::zone_search_complete) != 0) {
    GUEST_CALL(c, L::lookup_zone_first_hop, recomp::return_point(self, 1));
    return recomp::guest_return(c);
  }
  put(c, L::zone_search_source_record, source);
  put(c, L::zone_search_destination_record, destination);
  GUEST_CALL(c, L::reset_zone_distances, recomp::return_point(self, 2));
  GUEST_CALL(c, L::reset_zone_first_hops, recomp::return_point(self, 3));
  wr32(c, L::zone_distance + 4u * s, 0);
  wr32(c, L::zone_distance + 4u * d, 0x00FFFFFFu);
  put(c, L::zone_best_cost, 0xFFFFFFFFu);
  put(c, L::zone_best_hop, 0xFFFFFFFFu);
  put(c, L::zone_search_neighbour, 0);
  for (;;) {
    const u32 k = get(c, L::zone_search_neighbour);
    // The list ends at its marker, or at the end of the field.
    const u8 n = k < zone_neighbour_slots ? rd8(c, source + ZoneRecord::neighbours + k) : no_zone;
    if (n == no_zone) {
      put(c, L::zone_search_complete, 1);
      return previous_answer(c);
    }
    const u8 w = rd8(c, source + ZoneRecord::edge_costs + k);
    put(c, L::zone_neighbour_record, zone_record<L>(table, n));
    put(c, L::zone_neighbour_cost, w);
    wr32(c, L::zone_distance + 4u * n, w);
    wr8(c, L::zone_first_hop + n, n);
    if (n == d) {
      put(c, L::zone_best_hop, (get(c, L::zone_best_hop) & 0xFFFFFF00u) | d);
      recomp::set_al(c, d);
      return recomp::guest_return(c);
    }
    c.edx = n;
    GUEST_CALL(c, L::relax_zone_routes, recomp::return_point(self, 4));
    const u32 reached = rd32(c, L::zone_distance + 4u * d);
    if (reached < get(c, L::zone_best_cost)) {
      put(c, L::zone_best_cost, reached);
      put(c, L::zone_best_hop, n);
    }
    put(c, L::zone_search_neighbour, k + 1);
    recomp::service_check(c);
  }
}

template <class L>
void zone_table_build_all(CpuState& c) {
  constexpr recomp::Routine self = L::zone_table_build_all;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::clear_zone_next_hops, recomp::return_point(self, 1));
  GUEST_CALL(c, L::build_zone_neighbour_lists, recomp::return_point(self, 2));
  put(c, L::zone_search_complete, 0);
  c.ecx = 0;
  c.edx = 0;
  c.esi = get(c, L::zone_table);
  for (u32 s = 0; s < L::zone_count; ++s) {
    recomp::set_cl(c, s);
    if (!compute_zone_row<L>(c, self, 3, s, c.esi)) return;
    put(c, L::zone_search_complete, 0);
    recomp::set_dl(c, 0);
    c.esi += L::zone_record_size;
  }
  recomp::guest_return(c);
}

template <class L>
void zone_table_rebuild_step(CpuState& c) {
  constexpr recomp::Routine self = L::zone_table_rebuild_step;
  recomp::function_entry(c, self);
  const u8 state = get(c, L::zone_rebuild_state);
  if (state == 0) return recomp::guest_return(c);
  const u32 live = get(c, L::zone_table);
  const u32 work = get(c, L::zone_work_table);
  if (state == 1) {
    put(c, L::zone_rebuild_state, 2);
    put(c, L::zone_rebuild_row, 0);
    put(c, L::zone_rebuild_row_record, work);
    copy_zone_block<L>(c, live, work);
    put(c, L::zone_table, work);
    GUEST_CALL(c, L::clear_zone_next_hops, recomp::return_point(self, 1));
    GUEST_CALL(c, L::build_zone_neighbour_lists, recomp::return_point(self, 2));
    put(c, L::zone_search_complete, 0);
    put(c, L::zone_table, live);
    return recomp::guest_return(c);
  }
  put(c, L::zone_table, work);
  const u32 row = get(c, L::zone_rebuild_row);
  // Past the last row (a row count beyond the table is taken as the end)
  // the finished work table is installed.
  if (row >= L::zone_count) {
    put(c, L::zone_table, live);
    copy_zone_block<L>(c, work, live);
    put(c, L::zone_rebuild_state, 0);
    put(c, L::zone_table_updated, 1);
    return recomp::guest_return(c);
  }
  const u32 record = get(c, L::zone_rebuild_row_record);
  put(c, L::zone_search_complete, 0);
  c.esi = record;
  recomp::set_cl(c, row);
  if (!compute_zone_row<L>(c, self, 3, row, record)) return;
  put(c, L::zone_rebuild_row_record, record + L::zone_record_size);
  put(c, L::zone_rebuild_row, row + 1);
  put(c, L::zone_table, live);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(zone_table_rebuild_step)
KOLV_FOR_BOTH_RELEASES(zone_table_build_all)
KOLV_FOR_BOTH_RELEASES(clear_zone_next_hops)
KOLV_FOR_BOTH_RELEASES(find_zone_next_hop)
KOLV_FOR_BOTH_RELEASES(relax_zone_routes)
KOLV_FOR_BOTH_RELEASES(reset_zone_distances)
KOLV_FOR_BOTH_RELEASES(reset_zone_first_hops)
KOLV_FOR_BOTH_RELEASES(lookup_zone_first_hop)
KOLV_FOR_BOTH_RELEASES(build_zone_neighbour_lists)
KOLV_FOR_BOTH_RELEASES(collect_adjacent_zones)

}  // namespace kolv
