// A battle map's item table for the map item tests: every slot free, the
// descriptors of the kinds the test names, and the record fields by name.
#pragma once

#include "../core_services/release_harness.h"
#include "map_items/map_item_record.h"

namespace kolv::testing {

template <class L>
class MapItemHarness : public ReleaseHarness<L> {
 protected:
  MapItemHarness() {
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(item(i), free_map_item);
  }
  static constexpr u32 item(u32 index) { return L::map_item_table + index * MAP_ITEM_RECORD_SIZE; }
  static constexpr u32 descriptor(u32 kind) { return map_item_descriptor<L>(kind); }
  // A used slot of `kind` at (x, y).
  void place(u32 index, u16 x, u16 y, u32 kind) {
    this->set_word(item(index) + MapItem::x, x);
    this->set_word(item(index) + MapItem::y, y);
    this->set_dword(item(index) + MapItem::descriptor, descriptor(kind));
  }
  void kind_flags(u32 kind, u8 flags) { this->set_byte(descriptor(kind) + MapItemDescriptor::flags, flags); }
  void fill_table(u8 value) {
    for (u32 a = 0; a < MAP_ITEM_TABLE_SIZE; ++a) this->set_byte(L::map_item_table + a, value);
  }
  std::vector<u8> table_bytes() {
    std::vector<u8> out;
    for (u32 a = 0; a < MAP_ITEM_TABLE_SIZE; ++a) out.push_back(this->byte(L::map_item_table + a));
    return out;
  }
};

}  // namespace kolv::testing
