// A release's machine for the tests of the per-frame shot step: shot 0 in
// plain flight from (1000, 2000) towards (1100, 2000), launched by object 0,
// 10 steps a frame, over terrain of height class 2 with a base height of 2.
#pragma once

#include <vector>

#include "shot_fixture.h"
#include "shots/shot_update.h"

namespace kolv::testing {

// Runs the real update_shot while the routines it calls out to are stubbed, so a test sees which
// were called, in what order and with which registers. Tests change single fields of shot 0 and
// then call step().
template <class L>
class ShotUpdate : public ShotHarness<L> {
 public:
  static constexpr u32 profile = 0x00C40000;
  static constexpr u32 cell_of_impact = 0x00C50000;

  // The object's fields and the default damage are written before launch(), which runs the real
  // setup routine, and plain_flight() comes after it to replace the flight fields.
  ShotUpdate() {
    const recomp::Routine steppers[] = {L::step_shot_x_major_right, L::step_shot_y_major_right,
                                        L::step_shot_x_major_left, L::step_shot_y_major_left};
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::shot_step_routine_table + 4 * k, steppers[k].address);
    this->set_byte(this->object(0) + ObjectRecord::kind, 32);
    this->set_byte(this->object(0) + ShooterField::weapon_range, 100);
    this->put(L::default_shot_damage, 40);
    launch(1100, 2000, 10);
    plain_flight();
    for (u32 x = 992; x < 1200; x += 16) this->set_terrain_height(static_cast<u16>(x), 2000, 0x06, 2);
    // With this camera the shot starts at screen position (50, 100).
    this->put(L::camera_x, 950);
    this->put(L::camera_y, 1900);
    // The counter serves as the phase added to the profile byte: 16 + 1 = 17 in the draw value.
    this->put(L::blink_counter, 1);
    this->set_dword(cell_of_impact, 0);
    this->put(L::impact_cell_ptr, cell_of_impact);
    this->stub_side_routines();
    slot_7 = this->stub_driver_slot(7);
    const recomp::Routine callees[] = {
        L::start_state_43_near_shot, L::make_objects_dodge_shot,      L::draw_shot_smoke_puff,
        L::place_impact_map_item,    L::mark_struck_structure_region, L::apply_scattered_impact,
        L::step_trail_shot,          L::step_shot_with_sound_4,       L::step_shot_with_sound_5};
    for (const recomp::Routine r : callees) this->stub(r, {.body = {}, .kept = kept_registers::ebp});
    // Records both options while the impact is being made, because step() expects them to be back
    // at 0 afterwards.
    this->stub(L::apply_impact_at_point, {.body =
                                              [this](CpuState& c) {
                                                impact_flags.push_back(recomp::get(c, L::impact_from_shot_flag));
                                                impact_flags.push_back(recomp::get(c, L::impact_sound_off));
                                              },
                                          .kept = kept_registers::ebp});
    // Fixed results, so that a test can tell a doubled size (20) or a replaced shade (0) from what
    // this routine returned.
    this->stub(L::compute_shot_height_and_shade, {.body =
                                                      [](CpuState& c) {
                                                        recomp::put(c, L::sprite_draw_size, 10);
                                                        recomp::put(c, L::sprite_draw_shade, 0x44u);
                                                      },
                                                  .kept = kept_registers::all});
  }
  // Frees record 0 first so that the setup can take it again on a relaunch. EAX and EBX hold the
  // start, ECX and EDX the target, ESI the speed and EBP the launching object.
  void launch(u16 tx, u16 ty, u8 speed) {
    this->set16(0, Shot::x, free_shot);
    this->put(L::object_pass_index, 0);
    this->t.c.eax = 1000, this->t.c.ebx = 2000, this->t.c.ecx = tx, this->t.c.edx = ty, this->t.c.esi = speed;
    this->t.c.ebp = this->object(0);
    this->run(L::setup_shot_from_object);
  }
  // The flight profile, height and flags of a plain shot in level flight.
  void plain_flight() {
    this->set_dword(this->shot(0) + Shot::profile_ptr, profile);
    this->set16(0, Shot::profile_countdown, 1000);
    this->set8(0, Shot::base_height, 2);
    this->set8(0, Shot::flags, 0);
    this->set8(0, Shot::flight_mode, 0);
    this->set_byte(profile, 16);
  }
  // Forgets the calls and flags of the previous step, so the accessors describe the latest step
  // alone. EBP is set after the poisoning, which would otherwise overwrite the record pointer.
  void step() {
    this->t.forget_calls();
    impact_flags.clear();
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    this->run(L::update_shot);
    EXPECT_EQ(this->get(L::impact_from_shot_flag), 0);
    EXPECT_EQ(this->get(L::impact_sound_off), 0);
    EXPECT_EQ(this->get(L::effects_off_flag), 0);
  }
  bool freed() { return this->field16(0, Shot::x) == free_shot; }
  bool drawn() { return !this->calls_at(slot_7).empty(); }

  u32 slot_7 = 0;
  // Two entries for each impact: impact_from_shot_flag, then impact_sound_off.
  std::vector<u8> impact_flags;
};

}  // namespace kolv::testing
