// A release's machine for the tests of the bullet flight step: bullet 3
// flying right from (1000, 2000) towards (1100, 2000), 10 pixels a frame,
// range 100, over open terrain of height class 1 at flight level 2; the view
// shows (900, 1900) to (1220, 2100).
#pragma once

#include <vector>

#include "shot_fixture.h"
#include "shots/bullet_flight.h"
#include "shots/bullet_record.h"

namespace kolv::testing {

// Puts one live bullet on a level course and replaces routines the flight step calls with
// recording stubs, so that a test can read off what a single step did. The constructor frees every
// record, launches bullet 3 and lays out terrain, view and colours; launch rewrites that record
// for a fresh flight, and fly runs one step on it. The recorded calls and checked_x cover the
// latest fly only, so a test reads them before it flies again.
template <class L>
class BulletFlight : public ShotHarness<L> {
 public:
  static constexpr u32 bullet = bullet_record<L>(3);
  static constexpr u32 colours = 0x00CE0000;
  u32 slot_32 = 0, slot_35 = 0;
  std::vector<u16> checked_x;
  bool check_hits = false;

  BulletFlight() {
    for (u32 i = 0; i < BULLET_COUNT; ++i) this->set_word(bullet_record<L>(i), 0xFFFF);
    const recomp::Routine steps[] = {L::line_step_x_major_x_inc, L::line_step_y_major_x_inc,
                                     L::line_step_x_major_x_dec, L::line_step_y_major_x_dec};
    // The order matters: launch stores step kind 0, which has to pick the first entry, the x-major
    // step towards larger x.
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::line_shot_step_table + 4 * k, steps[k].address);
    launch(1000, 100, 100);
    // Each call fills one 16-pixel cell, in the row of y = 2000 and in the row above it, 1984 to
    // 1999. The upper row is needed because the particle colour is looked up 4 pixels above the
    // end point, at y = 1996.
    for (u32 x = 896; x < 1300; x += 16) {
      this->set_terrain_height(static_cast<u16>(x), 2000, 3, 1);
      this->set_terrain_height(static_cast<u16>(x), 1990, 3, 1);
    }
    this->put(L::camera_x, 900);
    this->put(L::camera_y, 1900);
    this->put(L::view_clip_left, 0);
    this->put(L::clip_top, 0);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::world_type_word, 1);
    // Entry 1, four bytes into the pointer table, matches the world type 1 put above. Terrain code
    // 3 then finds its colour in the last byte of its four-byte entry, at 4 * 3 + 3 = 15.
    this->set_dword(L::world_terrain_colour_tables + 4, colours);
    this->set_byte(colours + 4 * 3 + 3, 0x42);
    slot_32 = this->stub_driver_slot(32);
    slot_35 = this->stub_driver_slot(35);
    this->stub(L::check_bullet_hits, {.body = [this](CpuState& c) {
                                        checked_x.push_back(recomp::rd16(c, c.ebp + Bullet::x));
                                        c.cf = check_hits;
                                      },
                                      .kept = kept_registers::ebp});
    const recomp::Routine quiet[] = {L::clear_blocked_bullets, L::add_ground_mark, L::spawn_terrain_dots,
                                     L::draw_sprite_at_view_point};
    for (const recomp::Routine r : quiet) this->stub(r);
    this->stub_carry(L::hit_one_mover_near_point, false);
  }
  // A bullet at (x, 2000) whose target lies `remaining` pixels on.
  void launch(u16 x, u16 remaining, u8 range, u8 speed = 10) {
    this->set_word(bullet + Bullet::x, x);
    this->set_word(bullet + Bullet::y, 2000);
    // The origin stays at 1000 whatever x is, so launch(1095, 5, 100) gives a bullet that has
    // already used 95 pixels of its range.
    this->set_word(bullet + Bullet::origin_x, 1000);
    this->set_word(bullet + Bullet::origin_y, 2000);
    this->set_byte(bullet + Bullet::side_colour, 0x31);
    this->set_byte(bullet + Bullet::flight_level, 2);
    this->set_byte(bullet + Bullet::range, range);
    this->set_byte(bullet + Bullet::speed, speed);
    this->set_byte(bullet + Bullet::y_step, 1);
    this->set_byte(bullet + Bullet::step_kind, 0);
    this->set_word(bullet + Bullet::remaining, remaining);
    this->set_word(bullet + Bullet::major, 100);
    this->set_word(bullet + Bullet::error, 50);
    this->set_word(bullet + Bullet::minor, 0);
    this->set_byte(bullet + Bullet::flags, 0);
    this->set_byte(bullet + Bullet::frame, 0);
    this->set_byte(bullet + Bullet::direction, 64);
  }
  void fly() {
    checked_x.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = bullet;
    this->run(L::update_bullet);
  }
  bool freed() { return this->word(bullet) == 0xFFFF; }
  std::vector<StubCall> points() const { return this->calls_at(slot_35); }
};

}  // namespace kolv::testing
