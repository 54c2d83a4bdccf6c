// A release's machine for the tests of the flight steps of trail-leaving
// and sounding shots: shot 0 flew from (1000, 2000) to the step point
// (1010, 2004) this frame, where the terrain is of height class 3; the
// screen test finds the shot off the screen.
#pragma once

#include "shot_fixture.h"
#include "shots/shot_flight.h"

namespace kolv::testing {

template <class L>
class ShotFlight : public ShotHarness<L> {
 public:
  static constexpr u16 to_x = 1010, to_y = 2004;

  ShotFlight() {
    this->set16(0, Shot::x, 1000);
    this->set16(0, Shot::y, 2000);
    this->set8(0, Shot::heading, 0x30);
    this->set8(0, Shot::side_bits, 0x22);
    this->set8(0, Shot::base_height, 3);
    this->put(L::shot_step_x, to_x);
    this->put(L::shot_step_y, to_y);
    this->put(L::camera_x, 900);
    this->put(L::camera_y, 1950);
    this->set_terrain_height(to_x, to_y, 0x85, 3);
    this->stub_side_routines();
    this->stub(L::spawn_shot_trail);
    this->stub(L::draw_shot_smoke_puff);
    this->stub(L::draw_sprite_at_view_point);
    this->stub(L::is_on_screen, {.body = [](CpuState& c) { c.cf = true; }});
  }
  // Runs a flight step on shot 0; whether the flight ends.
  bool fly(recomp::Routine step) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    this->run(step);
    EXPECT_EQ(this->t.c.ebp, this->shot(0));
    return this->t.c.cf;
  }
};

}  // namespace kolv::testing
