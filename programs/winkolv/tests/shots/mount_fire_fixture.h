// A release's machine for the tests of the mount shot: object 5 at
// (1000, 1000) facing direction 3, shot speed 9, damage 40, its queued
// record's range copy 77; mounts 1, 3, 0, 2 aim at objects 20-23, and a
// firing sound starts on `channel`.
#pragma once

#include <vector>

#include "shot_fixture.h"
#include "shots/bullet_record.h"
#include "shots/mount_fire.h"
#include "shots/object_fields.h"

namespace kolv::testing {

template <class L>
class MountFireMachine : public ShotHarness<L> {
 public:
  static constexpr u32 queued = 0x00CB0000;
  u32 o = this->object(5);
  u8 channel = 3;

  MountFireMachine() {
    this->set_word(o + ObjectRecord::x, 1000);
    this->set_word(o + ObjectRecord::y, 1000);
    this->set_byte(o + ObjectRecord::direction, 3);
    this->set_byte(o + Weapon::shot_speed, 9);
    this->set_byte(o + Weapon::shot_damage, 40);
    this->set_dword(o + ObjectRecord::queued_record, queued);
    this->set_byte(queued + QueuedWeapon::range_copy, 77);
    for (u32 m = 0; m < 4; ++m) this->set_byte(L::mount_targets + m, 20 + m);
    this->put(L::group_fire_flag, 0);
    this->put(L::sound_effects_on, 1);
    this->put(L::firing_sound_played, 0);
    this->stub_carry(L::is_on_screen, false);
    this->stub(L::play_sound_effect_dos, {.body = [this](CpuState& c) { c.eax = channel; },
                                          .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::play_sound_effect_win, {.body = [this](CpuState& c) { c.eax = channel; },
                                          .kept = kept_registers::callee_saved});
  }
  std::vector<StubCall> sounds() const {
    return this->calls_of(L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win);
  }
};

}  // namespace kolv::testing
