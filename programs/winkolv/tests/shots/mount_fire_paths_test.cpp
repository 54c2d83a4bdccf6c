// Further paths of the mount shot: the firing sound of a group launch, the
// registers the aimed launch hands back, the muzzle's 16-bit wrap and the
// reload of a group fire through a missing queued record.
#include <vector>

#include "mount_fire_fixture.h"
#include "object_actions/group_record.h"

namespace kolv::testing {
namespace {

// The aim at a target turns the object to direction 6 and moves its aim
// point; the launches keep every register.
template <class L>
class ShotsPathsMountFire : public MountFireMachine<L> {
 public:
  using MountFireMachine<L>::o;

  ShotsPathsMountFire() {
    this->stub(L::compute_direction_to_object, {.body = [this](CpuState& c) {
                                                  recomp::wr8(c, o + ObjectRecord::direction, 6);
                                                  recomp::wr16(c, o + Weapon::facing_aim_x, 500);
                                                  recomp::wr16(c, o + Weapon::facing_aim_y, 600);
                                                }});
    for (const recomp::Routine r : {L::launch_direct_shot, L::launch_shot_kind_2, L::launch_bullet})
      this->stub(r, {.body = [](CpuState& c) { c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0xBAD; },
                     .kept = kept_registers::all});
  }
  void group_shot() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ecx = 0x0700;
    this->t.c.ebp = o;
    this->run(L::fire_mount_shot);
  }
};
TYPED_TEST_SUITE(ShotsPathsMountFire, Releases);

// The DOS group launch of weapon kind 3 sounds like an ordinary shot: only
// in view, only while no firing sound was played, and it marks one played.
// The Windows copy does not look at the view at all.
TYPED_TEST(ShotsPathsMountFire, TheGroupLaunchOfKind3SoundsByTheFiringSoundRule) {
  using L = TypeParam;
  this->put(L::group_fire_flag, 1);
  this->put(L::group_fire_point_x, 1500);
  this->put(L::group_fire_point_y, 1600);
  this->set_byte(this->o + Weapon::weapon_kind, 3);
  struct Case {
    bool in_view, played_before, sound_on;
    bool requested;
    u8 result;  // last_sound_result after, 0x55 = not touched
  };
  const Case cases[] = {{true, false, true, true, 3},   {true, true, true, false, 0x55},
                        {false, false, true, false, 0x55}, {true, false, false, false, 255}};
  for (const Case& k : cases) {
    this->stub_carry(L::is_on_screen, !k.in_view);
    this->put(L::firing_sound_played, k.played_before ? 1 : 0);
    this->put(L::sound_effects_on, k.sound_on ? 1 : 0);
    this->put(L::last_sound_result, 0x55);
    this->group_shot();
    ASSERT_EQ(this->calls_of(L::launch_direct_shot).size(), 1u);
    if constexpr (L::is_dos) {
      const auto views = this->calls_of(L::is_on_screen);
      ASSERT_EQ(views.size(), 1u);
      EXPECT_EQ(views[0].eax & 0xFFFF, 1000u);  // the object's own position
      EXPECT_EQ(views[0].ebx & 0xFFFF, 1000u);
      EXPECT_EQ(this->sounds().size(), k.requested ? 1u : 0u) << k.in_view << k.played_before << k.sound_on;
      if (k.requested) {
        EXPECT_EQ(this->sounds()[0].eax, 27u);
      }
      EXPECT_EQ(this->get(L::last_sound_result), k.result);
      EXPECT_EQ(this->get(L::firing_sound_played), k.in_view || k.played_before ? 1 : 0);
    } else {
      EXPECT_TRUE(this->calls_of(L::is_on_screen).empty());
      EXPECT_TRUE(this->sounds().empty());
      EXPECT_EQ(this->get(L::firing_sound_played), k.played_before ? 1 : 0);
    }
  }
}

// The aimed launch hands back the muzzle (moved by 7 for the sprite bullet)
// in EAX, EBX, the aim point in ECX, EDX and the speed in ESI; EDI is kept
// and the object keeps its direction.
TYPED_TEST(ShotsPathsMountFire, TheAimedLaunchHandsBackItsPoints) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u16 x, y;
  };
  const Case cases[] = {{0, 300, 400}, {3, 300, 400}, {15, 300, 400}, {16, 293, 393}};
  for (const Case& k : cases) {
    this->set_byte(this->o + Weapon::weapon_kind, k.kind);
    this->set_byte(this->o + ObjectRecord::direction, 3);
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = 300, this->t.c.ebx = 400, this->t.c.ebp = this->o, this->t.c.esi = this->object(21);
    const u32 edi = this->t.c.edi;
    this->run(L::launch_mount_shot_at_target);
    EXPECT_EQ(this->t.c.eax & 0xFFFF, k.x) << int(k.kind);
    EXPECT_EQ(this->t.c.ebx & 0xFFFF, k.y) << int(k.kind);
    EXPECT_EQ(this->t.c.ecx, 508u);
    EXPECT_EQ(this->t.c.edx, 608u);
    EXPECT_EQ(this->t.c.esi, 9u);
    EXPECT_EQ(this->t.c.edi, edi) << int(k.kind);
    EXPECT_EQ(this->t.c.ebp, this->o);
    EXPECT_EQ(this->byte(this->o + ObjectRecord::direction), 3);
    EXPECT_EQ(this->get(L::mount_saved_direction), 3);
    const auto aims = this->calls_of(L::compute_direction_to_object);
    ASSERT_EQ(aims.size(), 1u);
    EXPECT_EQ(aims[0].ebp, this->o);
    EXPECT_EQ(aims[0].esi, this->object(21));
  }
}

// The muzzle is formed in 16 bits: an offset past the map's corner wraps.
TYPED_TEST(ShotsPathsMountFire, TheMuzzleWrapsAtSixteenBits) {
  using L = TypeParam;
  this->set_word(this->o + ObjectRecord::x, 2);
  this->set_word(this->o + ObjectRecord::y, 65534);
  // Shot number 8: mount 0, row 2; facing direction 3.
  const u32 entry = L::mount_offset_tables + 96 * 2 + 12 * 3 + 4 * 2;
  this->set_word(entry, 1);
  this->set_word(entry + 2, 9);
  this->stub(L::launch_mount_shot_at_target);
  this->t.poison_registers();
  this->t.c.ecx = 0x0208;
  this->t.c.ebp = this->o;
  const u32 ebx = this->t.c.ebx;
  this->run(L::fire_mount_shot);
  const auto shots = this->calls_of(L::launch_mount_shot_at_target);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].eax, 0xFFFDu);  // 2 + 1 - 6, upper half 0
  EXPECT_EQ(shots[0].ebx, (ebx & 0xFFFF0000u) | 1u);
  EXPECT_EQ(shots[0].esi, this->object(22));
  EXPECT_EQ(this->t.c.ecx, 0x0308u);
}

// The Windows reload of a group fire reads the default record for a
// missing queued record.
TYPED_TEST(ShotsPathsMountFire, AGroupFireReloadsFromTheDefaultRecordOnWindows) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    this->set_byte(this->o + ObjectRecord::group_index, 7);
    const u32 g = this->group(7);
    this->set_byte(g + GroupRecord::member_count, 1);
    this->set_byte(g + GroupRecord::first_member, 40);
    this->stub(L::fire_mount_shot);
    this->stub(L::scale_object_value_by_setting);
    this->script_random({});
    for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
      this->set_dword(this->o + ObjectRecord::queued_record, pointer);
      this->set_byte(L::default_queued_record + QueuedWeapon::fire_reload, 30);
      this->set_byte(this->o + Weapon::fire_countdown, 0);
      this->t.c.eax = 2000, this->t.c.ebx = 3000, this->t.c.ebp = this->o;
      this->run(L::fire_group_at_point);
      EXPECT_EQ(this->byte(this->o + Weapon::fire_countdown), 70) << pointer;
    }
    // The setting scales the reloaded countdown last.
    EXPECT_EQ(this->calls().back(), L::scale_object_value_by_setting.address);
  }
}

}  // namespace
}  // namespace kolv::testing
