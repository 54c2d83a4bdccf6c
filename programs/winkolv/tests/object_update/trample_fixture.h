// A guest machine for the tests of the trample pass: the moving object
// (index 11, side 1) at (200, 300), a stand-in for the gathering of nearby
// objects that lists the candidates placed with `candidate`, and a stand-in
// for the ground-mark search that hands out the marks in turn.
#pragma once

#include <vector>

#include "update_fixture.h"

namespace kolv::testing {

template <class L>
class Trample : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  static constexpr u32 map_cell_field = 16, resistance_field = 58;
  static constexpr u32 cell = 0x02040000;  // the object's layer-2 cell
  static constexpr u32 record_of(u8 index) { return L::object_table + index * OBJECT_RECORD_SIZE; }

  Trample() {
    const u32 o = F::object;  // index 11
    this->set_word(o + ObjectRecord::x, 200);
    this->set_word(o + ObjectRecord::y, 300);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | 1);
    this->set_byte(o + ObjectRecord::coarse_cell, 0x21);
    this->set_dword(o + map_cell_field, cell);
    this->stub(L::collect_nearby_objects, {.body = [this](CpuState& c) {
                 for (size_t n = 0; n < nearby.size(); ++n) recomp::wr8(c, L::nearby_object_list + n, nearby[n]);
                 recomp::wr8(c, L::nearby_object_list + nearby.size(), 255);
               }});
    this->stub_all({L::knock_down_object, L::step_object_orders_saving_registers, L::set_object_substate_4,
                    L::start_move_to_point, L::try_group_give_way});
    this->stub(L::find_free_crush_mark, {.body = [this](CpuState& c) {
                 c.cf = marks_full;
                 if (!marks_full) c.edi = L::crush_mark_table + 6 * marks_used++;
               }});
  }
  // A candidate of `side` at (x, y).
  u32 candidate(u8 index, u8 side, u16 x, u16 y) {
    const u32 r = record_of(index);
    this->set_byte(r + ObjectRecord::side_flags, present_on_map | side);
    this->set_word(r + ObjectRecord::x, x);
    this->set_word(r + ObjectRecord::y, y);
    nearby.push_back(index);
    return r;
  }

  std::vector<u8> nearby;
  bool marks_full = false;
  u32 marks_used = 0;
};

}  // namespace kolv::testing
