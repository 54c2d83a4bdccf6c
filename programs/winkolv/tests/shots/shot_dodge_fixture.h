// A release's machine for the tests of the dodge from a shot's aim point:
// shot 0, fired by object 1 of side 1, aimed at (1000, 2000) and now at
// (990, 1990).
#pragma once

#include <utility>
#include <vector>

#include "shot_fixture.h"
#include "shots/shot_flight.h"

namespace kolv::testing {

template <class L>
class ShotDodge : public ShotHarness<L> {
 public:
  static constexpr u16 aim_x = 1000, aim_y = 2000;
  static constexpr u32 queued = 0x00D30000;

  ShotDodge() {
    this->set16(0, Shot::x, 990);
    this->set16(0, Shot::y, 1990);
    this->set16(0, Shot::target_x, aim_x);
    this->set16(0, Shot::target_y, aim_y);
    this->set8(0, Shot::shooter_index, 1);
    this->set_byte(this->object(1) + ObjectRecord::side_flags, present_on_map | 1);
    this->stub(L::set_object_substate_2);
    this->stub(L::start_move_to_point);
    this->script_random({});
  }
  // An object of side 2 whose top-left corner is at (x, y), of skill `skill`
  // and with `flags103`.
  void place(u32 i, u16 x, u16 y, u8 skill = 100, u8 flags103 = 0) {
    const u32 o = this->object(i);
    for (u32 k = 0; k < OBJECT_RECORD_SIZE; ++k) this->set_byte(o + k, 0);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | 2);
    this->set_byte(o + 2, skill);
    this->set_byte(o + ObjectRecord::flags103, flags103);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
    this->set_dword(o + ObjectRecord::queued_record, queued);
  }
  void list(std::vector<u8> indexes) {
    this->stub(L::gather_objects_around_cell, {.body = [indexes](CpuState& c) {
                 for (u32 k = 0; k < indexes.size(); ++k) recomp::wr8(c, L::nearby_object_list + k, indexes[k]);
                 recomp::wr8(c, L::nearby_object_list + indexes.size(), 255);
               }});
  }
  // The dodge from shot 0 with `indexes` listed near it: the runs it starts.
  std::vector<StubCall> dodge_calls(std::vector<u8> indexes) {
    list(indexes);
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::make_objects_dodge_shot);
    this->expect_registers_kept(before);
    return this->calls_of(L::start_move_to_point);
  }
  // The objects that run.
  std::vector<u32> dodge(std::vector<u8> indexes) {
    std::vector<u32> out;
    for (const StubCall& call : dodge_calls(std::move(indexes))) out.push_back(call.ebp);
    return out;
  }
};

}  // namespace kolv::testing
