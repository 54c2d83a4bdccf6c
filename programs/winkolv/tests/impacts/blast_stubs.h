// The stand-ins the blast tests share: the object-rectangle collection and
// the damage routine.
#pragma once

#include <algorithm>
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {

template <class L>
struct BlastStubs {
  std::vector<u8> in_rectangle;  // the object indexes the rectangle collects
  std::vector<u8> destroyed;     // indexes the damage destroys
  std::vector<u8> damage_seen;   // DH at each damage call

  // The collection lists `in_rectangle` (every register clobbered); the
  // damage routine records DH and sets SF for the indexes in `destroyed`.
  void install(ReleaseHarness<L>& h) {
    h.stub(L::collect_objects_in_rectangle, {.body =
                                                 [this](CpuState& c) {
                                                   u32 at = L::candidate_list;
                                                   for (const u8 i : in_rectangle) recomp::wr8(c, at++, i);
                                                   recomp::wr8(c, at, 255);
                                                 },
                                             .kept = kept_registers::none});
    h.stub(L::set_object_after_impact, {.body = [this](CpuState& c) {
              damage_seen.push_back(recomp::dh(c));
              const u32 index = (c.ebp - L::object_table) / OBJECT_RECORD_SIZE;
              c.sf = std::find(destroyed.begin(), destroyed.end(), index) != destroyed.end();
            }});
  }
};

}  // namespace kolv::testing
