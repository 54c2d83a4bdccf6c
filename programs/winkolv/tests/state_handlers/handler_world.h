// A guest machine with one release's routines installed, for the tests of
// the state handlers and the removal routines: an object under test, random
// values the test chooses, and the draw list's end where the game keeps it.
#pragma once

#include <deque>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {

template <class L>
class HandlerWorld : public ReleaseHarness<L> {
 public:
  // Also built directly by the tests, one machine per case.
  void TestBody() override {}

  // The object the handlers run on: index 5 of the object table.
  static constexpr u32 object = L::object_table + 184 * 5;
  static constexpr u32 object_at(u32 index) { return L::object_table + 184 * index; }

  HandlerWorld() {
    this->stub(L::random_next, {.body = [this](CpuState& c) {
                                  ++draws;
                                  u32 v = 0;
                                  if (!randoms.empty()) {
                                    v = randoms.front();
                                    randoms.pop_front();
                                  }
                                  c.eax = v;
                                },
                                .kept = kept_registers::all & ~kept_registers::eax});
    this->put(L::sprite_draw_list_end, L::sprite_draw_list);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
  }

  // The map-item module's search for a free record, as its callers see it:
  // ESI = the first record whose first word has bit 15 set (its +35 word
  // cleared) and CF = 0, or ESI behind the 200 records and CF = 1.
  void stub_free_map_item_search() {
    this->stub(L::find_free_map_item, {.body =
                                           [](CpuState& c) {
                                             c.esi = L::map_item_records;
                                             for (u32 left = 200; left != 0; --left, c.esi += 40) {
                                               if (recomp::rd16(c, c.esi) & 0x8000) {
                                                 recomp::wr16(c, c.esi + 35, 0);
                                                 c.cf = false;
                                                 return;
                                               }
                                             }
                                             c.cf = true;
                                           },
                                       .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ecx &
                                               ~kept_registers::esi});
  }

  // Runs a handler or routine with EBP = the object.
  void run_on_object(recomp::Routine r) {
    this->t.c.ebp = object;
    this->run(r);
  }
  std::size_t count(recomp::Routine r) const { return this->calls_of(r).size(); }

  std::deque<u32> randoms;  // what random_next returns, in order (then 0)
  unsigned draws = 0;
};

}  // namespace kolv::testing
