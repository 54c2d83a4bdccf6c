// A release's machine for the tests of the shot trails: a free trail table,
// and for the pass over it a view of 320 x 200 at (1000, 2000) and a
// recording stub for the drawing.
#pragma once

#include "shot_fixture.h"
#include "shots/shot_trails.h"

namespace kolv::testing {

template <class L>
class ShotTrails : public ShotHarness<L> {
 public:
  static constexpr u32 trail(u32 i) { return shot_trail_record<L>(i); }

  ShotTrails() {
    for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) this->set_word(trail(i), 0xFFFF);
  }
  // Shot 0 moved from (x0, y0) to (x1, y1) this frame.
  void spawn(u16 x0, u16 y0, u16 x1, u16 y1, u8 heading) {
    this->set16(0, Shot::x, x0);
    this->set16(0, Shot::y, y0);
    this->set8(0, Shot::heading, heading);
    this->put(L::shot_step_x, x1);
    this->put(L::shot_step_y, y1);
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::spawn_shot_trail);
    this->expect_registers_kept(before);
  }
  u32 records_in_use() {
    u32 n = 0;
    for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) n += this->word(trail(i)) != 0xFFFF;
    return n;
  }
};

template <class L>
class ShotTrailPass : public ShotTrails<L> {
 public:
  ShotTrailPass() {
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    draw = this->stub_driver_slot(7);
  }
  // A record at view point (sx, sy), by default as the spawn lays it.
  void lay(u32 i, i16 sx, i16 sy, u8 frame = 0, u8 countdown = 1, u8 delay = 1) {
    const u32 r = this->trail(i);
    this->set_word(r + ShotTrail::x, static_cast<u16>(1000 + sx));
    this->set_word(r + ShotTrail::y, static_cast<u16>(2000 + sy));
    this->set_byte(r + ShotTrail::frame, frame);
    this->set_byte(r + ShotTrail::countdown, countdown);
    this->set_byte(r + ShotTrail::delay, delay);
    this->set_byte(r + ShotTrail::flags, 0);
    this->set_byte(r + ShotTrail::shade, 0);
  }
  void pass() {
    this->t.forget_calls();
    this->run(L::update_shot_trails);
  }
  u32 draw = 0;
};

}  // namespace kolv::testing
