// A release's machine for the tests of the route finding: the map, the
// route-zone table and the path nodes.
#pragma once

#include "../map/map_fixture.h"
#include "core_services/object_record.h"
#include "routes/path_node.h"

namespace kolv::testing {

template <class L>
class RouteHarness : public MapHarness<L> {
 public:
  static constexpr u32 zone_table = 0x30000000;

  RouteHarness() {
    this->put(L::route_zone_table, zone_table);
    // The first nodes of both windows free.
    for (u32 k = 0; k < 200; ++k) {
      free_node_at(k);
      free_node_at(NODE_WINDOW_SPLIT + k);
    }
  }

  static constexpr u32 node(u32 index) { return path_node<L>(index); }
  void free_node_at(u32 index) {
    this->set_dword(node(index), free_node);
    this->set_dword(node(index) + PathNode::next, free_node);
  }
  void set_node(u32 index, u16 x, u16 y, u32 next) {
    this->set_word(node(index) + PathNode::x, x);
    this->set_word(node(index) + PathNode::y, y);
    this->set_dword(node(index) + PathNode::next, next);
  }
  u32 node_next(u32 index) { return this->dword(node(index) + PathNode::next); }
  // The points of the chain from node `index`, up to its end (at most 64).
  std::vector<std::pair<u16, u16>> chain(u32 index) {
    std::vector<std::pair<u16, u16>> out;
    for (u32 at = node(index); at != 0 && at != free_node && out.size() < 64; at = this->dword(at + PathNode::next))
      out.emplace_back(this->word(at + PathNode::x), this->word(at + PathNode::y));
    return out;
  }

  static constexpr u32 zone(u32 index) { return zone_table + index * L::route_zone_size; }
  void set_zone(u32 index, u16 x0, u16 y0, u16 x1, u16 y1, u16 gate_cell = 0) {
    this->set_word(zone(index) + RouteZone::x0, x0);
    this->set_word(zone(index) + RouteZone::y0, y0);
    this->set_word(zone(index) + RouteZone::x1, x1);
    this->set_word(zone(index) + RouteZone::y1, y1);
    this->set_word(zone(index) + RouteZone::gate_cell, gate_cell);
    for (u32 z = 0; z < L::route_zone_count; ++z) this->set_byte(zone(index) + RouteZone::next_hop + z, no_hop);
  }
  void set_hop(u32 from, u32 to, u8 next) { this->set_byte(zone(from) + RouteZone::next_hop + to, next); }
  u32 link_count() { return planned_node_count<L>(this->t.c); }
};

}  // namespace kolv::testing
