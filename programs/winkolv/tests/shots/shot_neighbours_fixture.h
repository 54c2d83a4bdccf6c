// A release's machine for the tests of objects near a shot: shot 0 at
// (1000, 2000) in coarse cell 0x47, and a stand-in for the gathering of the
// objects around the cell.
#pragma once

#include <vector>

#include "shot_fixture.h"
#include "shots/shot_neighbours.h"

namespace kolv::testing {

template <class L>
class ShotNeighbours : public ShotHarness<L> {
 public:
  static constexpr u8 cell = 0x47;

  ShotNeighbours() {
    this->set16(0, Shot::x, 1000);
    this->set16(0, Shot::y, 2000);
    this->set8(0, Shot::coarse_cell, cell);
  }
  // The gatherer leaves `indexes` in the candidate list and keeps the
  // registers of `kept`.
  void list(std::vector<u8> indexes, unsigned kept = kept_registers::all) {
    this->stub(L::gather_objects_around_cell,
               {.body =
                    [indexes](CpuState& c) {
                      for (u32 k = 0; k < indexes.size(); ++k) recomp::wr8(c, L::nearby_object_list + k, indexes[k]);
                      recomp::wr8(c, L::nearby_object_list + indexes.size(), 255);
                    },
                .kept = kept});
  }
  void place(u32 index, u16 x, u16 y, u8 state, u8 mode) {
    const u32 o = this->object(index);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
    this->set_byte(o + ObjectRecord::state, state);
    this->set_byte(o + ObjectRecord::mode, mode);
  }
};

}  // namespace kolv::testing
