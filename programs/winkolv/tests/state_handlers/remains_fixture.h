// The ground for the tests of the remains item: all 200 map-item records
// free, the free-record search as its callers see it, and terrain code 0x21
// refusing items.
#pragma once

#include "handler_world.h"

namespace kolv::testing {

template <class L>
class RemainsGround : public HandlerWorld<L> {
 public:
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }
  static constexpr u32 layer_2_cell(u32 x, u32 y) { return L::tile_map + 0x4000 + (y & 0xFFF0) * 8 + (x >> 4); }

  RemainsGround() {
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0x8000);
    this->stub(L::spawn_effect_burst_at_point);
    this->stub_free_map_item_search();
    this->set_byte(L::map_item_terrain_refusals + 0x21, 1);
  }
};

}  // namespace kolv::testing
