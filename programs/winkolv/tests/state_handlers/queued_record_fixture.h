// The object under test with a queued record, for the tests of the
// removal that applies it: record 7 of the queued-record table (bytes 0x40,
// 0x41, ... with the word 100 at +8), the object at (100, 50), all 200
// map-item records free, and the visuals and tile updates as stubs.
#pragma once

#include "handler_world.h"

namespace kolv::testing {

template <class L>
class QueuedRecordScene : public HandlerWorld<L> {
 public:
  static constexpr u32 record = L::queued_record_table + 44 * 7;
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }
  static constexpr u32 descriptor(u32 code) { return L::map_item_descriptor_table + 25 * code; }

  QueuedRecordScene() {
    for (u32 i = 0; i < 200; ++i) this->set_word(item(i), 0x8000);
    this->stub_free_map_item_search();
    for (recomp::Routine r : {L::combat_visual_for_object, L::combat_visual_at_point, L::apply_map_item_to_tiles,
                              L::spawn_effect_burst_at_point})
      this->stub(r);
    this->set_word(this->object + 44, 100);
    this->set_word(this->object + 46, 50);
    this->set_dword(this->object + 8, record);
    for (u32 i = 0; i < 44; ++i) this->set_byte(record + i, 0x40 + i);
    this->set_word(record + 8, 100);
  }
  // The object's kind `k`, its point offset (dx, dy).
  void kind(u8 k, i16 dx = 3, i16 dy = -2) {
    this->set_byte(this->object + 48, k);
    this->set_word(L::kind_point_offsets + 4 * k, static_cast<u16>(dx));
    this->set_word(L::kind_point_offsets + 4 * k + 2, static_cast<u16>(dy));
  }
  void apply() {
    this->t.c.edi = this->object;
    this->t.c.ebp = this->object;
    this->run(L::apply_object_queued_record);
    EXPECT_EQ(this->t.c.edi, this->object);
  }
};

}  // namespace kolv::testing
