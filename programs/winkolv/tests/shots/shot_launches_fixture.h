// A release's machine for the tests of the shot launch routines: object 2
// fires from (1000, 2000) at (1300, 2000) with speed 6; it stands on terrain
// of height class 4, and the sound starts on channel 3.
#pragma once

#include <vector>

#include "shot_fixture.h"
#include "shots/shot_launches.h"

namespace kolv::testing {

// Supplies the shooter, the tables and the stubs a launch needs, so a test changes just the part
// it is about. The defaults lead to a successful launch; screen, channel and angle replace single
// stubs afterwards.
template <class L>
class ShotLaunches : public ShotHarness<L> {
 public:
  static constexpr u32 shooter = 2;
  static constexpr u32 terrain_byte = 0x00C60000;
  static constexpr u32 size_table = 0x00C70000;
  static constexpr u32 profiles = 0x00C80000;

  ShotLaunches() {
    const u32 o = this->object(shooter);
    this->set_byte(o + ObjectRecord::kind, 32);
    this->set_byte(o + ShooterField::weapon_range, 100);
    this->set_dword(o + 16, terrain_byte);
    // The top bit is set on purpose: the height lookup has to drop it and read entry 12, whose
    // height 4 gives a base height of 5.
    this->set_byte(terrain_byte, 0x80 | 12);
    this->set_byte(L::terrain_height_table + 12, 4);
    this->put(L::object_pass_index, shooter);
    this->put(L::sound_effects_on, 1);
    this->put(L::launch_sound, 20);
    this->put(L::second_launch_sound, 21);
    this->put(L::launch_sound_volume, 90);
    this->put(L::squared_distance_table_address, size_table);
    // The index is a squared distance and the byte a distance number: 9 gives 3, and anything from
    // 16 up gives 7. Number n picks profile n - 1, and 7 falls on the last profile.
    for (u32 k = 0; k < 1024; ++k) this->set_byte(size_table + k, k < 4 ? 1 : k < 9 ? 2 : k < 16 ? 3 : 7);
    for (u32 p = 0; p < 5; ++p) {
      this->set_dword(L::arc_profile_table + 4 * p, profiles + 0x100 * p);
      // The first byte of a profile is its number of entries, 7 to 11, and the entries follow it.
      // Different counts let the tests tell the profiles apart by the step count.
      this->set_byte(profiles + 0x100 * p, 7 + p);
    }
    if constexpr (!L::is_dos) this->stub(L::scale_shot_speed_by_setting, {.body = {}, .kept = kept_registers::all});
    this->stub(L::scatter_group_at_target_point, {.body = {}, .kept = kept_registers::all});
    screen(true);
    this->stub(L::set_sound_pan_from_view_x, {.body = {}, .kept = kept_registers::all});
    channel(3);
    // Both names have to exist in every release here, because a conditional expression compiles
    // both sides, unlike the if constexpr above.
    const recomp::Routine volume = L::is_dos ? L::set_sound_effect_volume_dos : L::set_sound_effect_volume_win;
    this->stub(volume, {.body = {}, .kept = kept_registers::all});
    angle(90);
  }
  // Carry clear stands for a point in view.
  void screen(bool on) {
    this->stub(L::is_on_screen, {.body = [on](CpuState& c) { c.cf = !on; }, .kept = kept_registers::all});
  }
  // The sound is started on channel `ch`, with `upper` above it in EAX.
  void channel(u8 ch, u32 upper = 0x00AB0000u) {
    // The default junk above the channel number checks that the launch uses only the low byte of
    // the result.
    const u32 eax = upper | ch;
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, {.body = [eax](CpuState& c) { c.eax = eax; },
                                            .kept = kept_registers::all & ~kept_registers::eax});
    } else {
      this->stub(L::play_sound_effect_win, {.body = [eax](CpuState& c) { c.eax = eax; }});
    }
  }
  void angle(u32 degrees) {
    // The DOS stub promises to keep ESI, EDI and EBP and the Windows stub promises nothing, so a
    // launch cannot count on other registers surviving the call.
    const unsigned kept = L::is_dos ? (kept_registers::esi | kept_registers::edi | kept_registers::ebp) : 0;
    this->stub(L::angle_between_points, {.body = [degrees](CpuState& c) { c.eax = degrees; }, .kept = kept});
  }
  // Fires with the registers poisoned around the request; the registers before.
  CpuState fire(recomp::Routine r, u16 tx = 1300, u16 ty = 2000, u32 speed = 6) {
    // Earlier calls are dropped first, so a test sees those of the latest launch only. Shot 0 is
    // not freed here: a test that fires again has to put free_shot in Shot::x itself.
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000u | 1000, this->t.c.ebx = 0xBBBB0000u | 2000;
    this->t.c.ecx = 0xCCCC0000u | tx, this->t.c.edx = 0xDDDD0000u | ty;
    this->t.c.esi = speed;
    this->t.c.ebp = this->object(shooter);
    const CpuState before = this->t.c;
    this->run(r);
    return before;
  }
  // Keeps the order of the calls, so a test can compare the whole sequence of play, pan and
  // volume.
  std::vector<u32> sound_calls() {
    std::vector<u32> out;
    const recomp::Routine play = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
    const recomp::Routine volume = L::is_dos ? L::set_sound_effect_volume_dos : L::set_sound_effect_volume_win;
    for (const StubCall& call : this->t.calls())
      if (call.address == play.address || call.address == volume.address ||
          call.address == L::set_sound_pan_from_view_x.address)
        out.push_back(call.address);
    return out;
  }
};

}  // namespace kolv::testing
