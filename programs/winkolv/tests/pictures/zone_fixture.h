// A zone table of the test's own in guest memory: the live and the work
// block, the distance table, and helpers to lay out zones and read their
// neighbour lists and next hops.
#pragma once

#include <vector>

#include "../core_services/release_harness.h"
#include "pictures/zone_record.h"

namespace kolv::testing {

template <class L>
class ZoneTableHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 live_block = 0x20000000;
  static constexpr u32 work_block = 0x20100000;
  static constexpr u32 distances = 0x20200000;
  static constexpr u32 n = L::zone_count;
  static constexpr u32 size = L::zone_record_size;

  ZoneTableHarness() {
    this->put(L::zone_table, live_block);
    this->put(L::zone_work_table, work_block);
    this->put(L::distance_lookup_table, distances);
    // Every step costs 1 unless a test says otherwise; the bytes past the
    // table's first 1024 are never read.
    recomp::fill_guest(this->t.c, distances, 1, 1024);
    recomp::fill_guest(this->t.c, distances + 1024, 0xDD, 1024);
  }

  static constexpr u32 record(u32 zone, u32 table = live_block) { return table + zone * size; }

  void set_zone(u32 zone, u16 x1, u16 y1, u16 x2, u16 y2, u16 cell, u32 table = live_block) {
    const u32 r = record(zone, table);
    this->set_word(r + ZoneRecord::x1, x1);
    this->set_word(r + ZoneRecord::y1, y1);
    this->set_word(r + ZoneRecord::x2, x2);
    this->set_word(r + ZoneRecord::y2, y2);
    this->set_word(r + ZoneRecord::waypoint_cell, cell);
  }
  // A neighbour list written by hand: (zone, cost) pairs, then the marker.
  void set_neighbours(u32 zone, std::vector<std::pair<u8, u8>> list, u32 table = live_block) {
    const u32 r = record(zone, table);
    for (u32 k = 0; k < list.size(); ++k) {
      this->set_byte(r + ZoneRecord::neighbours + k, list[k].first);
      this->set_byte(r + ZoneRecord::edge_costs + k, list[k].second);
    }
    this->set_byte(r + ZoneRecord::neighbours + list.size(), no_zone);
  }
  std::vector<u32> neighbours(u32 zone, u32 table = live_block) {
    std::vector<u32> out;
    const u32 r = record(zone, table);
    for (u32 k = 0; k < zone_neighbour_slots; ++k) {
      const u8 m = this->byte(r + ZoneRecord::neighbours + k);
      if (m == no_zone) break;
      out.push_back(m);
    }
    return out;
  }
  std::vector<u32> costs(u32 zone, u32 table = live_block) {
    std::vector<u32> out;
    const u32 r = record(zone, table);
    for (u32 k = 0; k < neighbours(zone, table).size(); ++k) out.push_back(this->byte(r + ZoneRecord::edge_costs + k));
    return out;
  }
  u8 hop(u32 from, u32 to, u32 table = live_block) { return this->byte(record(from, table) + ZoneRecord::next_hop + to); }
  u32 distance(u32 zone) { return this->dword(L::zone_distance + 4 * zone); }
  u8 first_hop(u32 zone) { return this->byte(L::zone_first_hop + zone); }

  // Asks the route search for the first zone from s to d.
  u8 ask(u32 s, u32 d) {
    this->t.c.eax = 0x12340000u | (d << 8) | s;
    this->run(L::find_zone_next_hop);
    return recomp::al(this->t.c);
  }

  // A grid of `columns` x `rows` zones of 400 x 400 pixels, zone number
  // row x columns + column, each waypoint in the middle of its zone.
  void lay_out_grid(u32 columns, u32 rows, u32 table = live_block) {
    for (u32 j = 0; j < rows; ++j)
      for (u32 i = 0; i < columns; ++i) {
        const u16 x1 = static_cast<u16>(16 + 400 * i);
        const u16 y1 = static_cast<u16>(16 + 400 * j);
        const u16 cell = static_cast<u16>(((y1 + 200) / 16) * 128 + (x1 + 200) / 16);
        set_zone(j * columns + i, x1, y1, static_cast<u16>(x1 + 400), static_cast<u16>(y1 + 400), cell, table);
      }
  }
};

}  // namespace kolv::testing
