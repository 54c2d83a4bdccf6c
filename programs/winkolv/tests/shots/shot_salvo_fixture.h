// A release's machine for the tests of the salvo step: object 4 at
// (500, 600), direction 3, speed 7, its queued record aiming in direction 2
// at (900, 950). Direction 3 launches from (5, -2) with 1 in the upper half
// of the first word, and each barrel from (7, 9).
#pragma once

#include "shot_fixture.h"
#include "shots/shot_salvo.h"

namespace kolv::testing {

template <class L>
class SalvoMachine : public ShotHarness<L> {
 public:
  static constexpr u32 queued = 0x00CC0000;
  u32 o = this->object(4);

  SalvoMachine() {
    this->set_word(o + ObjectRecord::x, 500);
    this->set_word(o + ObjectRecord::y, 600);
    this->set_byte(o + ObjectRecord::direction, 3);
    this->set_byte(o + 118, 7);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_word(queued + 14, 900);
    this->set_word(queued + 16, 950);
    this->set_byte(queued + 21, 2);
    this->set_dword(L::direction_launch_offsets + 24, 0x00010005u);
    this->set_dword(L::direction_launch_offsets + 28, static_cast<u32>(-2));
    for (u32 barrel = 0; barrel < 3; ++barrel) {
      this->set_dword(L::barrel_launch_offsets + 8 * (barrel * 8 + 2), 7);
      this->set_dword(L::barrel_launch_offsets + 8 * (barrel * 8 + 2) + 4, 9);
    }
    // Barrel 1 moves by (10, -10), barrel 2 by (-20, 20), in aiming direction 2.
    this->set_word(L::salvo_barrel_offsets + 8, 10);
    this->set_word(L::salvo_barrel_offsets + 10, static_cast<u16>(-10));
    this->set_word(L::salvo_barrel_offsets + 32 + 8, static_cast<u16>(-20));
    this->set_word(L::salvo_barrel_offsets + 32 + 10, 20);
  }
  void fire(u8 action_done) {
    this->put(L::attack_action_done, action_done);
    this->t.poison_registers();
    this->t.c.ebp = o;
    this->t.c.edi = queued;
    this->run(L::step_salvo_attack);
  }
};

}  // namespace kolv::testing
