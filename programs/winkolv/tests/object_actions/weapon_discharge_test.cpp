/*
 * Runs the object launch routine for weapon kinds 5, 22, 23 and 40 with the launch routines
 * replaced by recording stubs. The harness places one object, fills the offset tables for its
 * direction and lets `fails` script the carry answers; `fire` presets the registers, runs the
 * routine and checks that they come back. The stubs note the registers and launch parameters at
 * the moment of the call, since the routine resets some of the parameters afterwards. The tests
 * then compare those notes with the state left in memory.
 */
#include <deque>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/weapon_discharge.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u16 id = 6;
constexpr u32 queued = 0x02000000;
constexpr u32 shots_fired = 31, flags33 = 33, shot_setting = 99, shot_reach = 113;

// What a launch saw of the parameters and registers.
struct Launch {
  // Full 32-bit registers, so a test can tell a 16-bit addition from a 32-bit one by the upper
  // half. The stub fills this struct by position, so the field order must match its list.
  u32 eax, ebx, ecx, edx, esi;
  u16 point_tag;
  u8 kind, a, b, c, flag2;
};

// Object 6 at (0x100, 0x200) facing direction 3; the launches answer from
// `fails` in turn (carry set = no shot) and note what they saw.
template <class L>
class WeaponDischarge : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  WeaponDischarge() {
    this->place_object(id, 1, 0x100, 0x200);
    this->set_byte(object + ObjectRecord::direction, 3);
    this->set_dword(object + ObjectRecord::queued_record, queued);
    this->set_byte(queued + 5, 44);
    this->set_byte(queued + 6, 55);
    for (const recomp::Routine r : {L::launch_aimed_shot, L::launch_shot_with_second_sound, L::launch_effect_from_table})
      this->stub(r, {.body = [this](CpuState& c) {
                       // The registers as the launch got them (the stub clobbers them first).
                       const auto& entry = this->t.calls().back();
                       launches.push_back({entry.eax, entry.ebx, entry.ecx, entry.edx, entry.esi, this->get(L::working_point_x),
                                           this->get(L::launch_kind), this->get(L::launch_setting_a),
                                           this->get(L::launch_setting_b), this->get(L::launch_setting_c),
                                           this->get(L::launch_option_flag2)});
                       // With no answer left a launch succeeds, so only tests about failure need
                       // to fill the deque.
                       c.cf = !fails.empty() && fails.front();
                       if (!fails.empty()) fails.pop_front();
                     },
                     .kept = kept::none});
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }, .kept = kept::none});
    // Offsets of direction 3.
    this->set_dword(L::muzzle_offsets_a + 8 * 3, 0xAAAA0010);
    this->set_dword(L::muzzle_offsets_a + 8 * 3 + 4, 0xBBBB0020);
    // Only the low word takes part in the addition: 0xFFF0 + 0x100 gives 0x00F0 and the upper half
    // stays 0xFFFF.
    this->set_dword(L::muzzle_offsets_b + 8 * 3, 0xFFFFFFF0);
    this->set_dword(L::muzzle_offsets_b + 8 * 3 + 4, 0x00000030);
    this->set_word(L::aim_offsets_a + 4 * 3, 3);
    this->set_word(L::aim_offsets_a + 4 * 3 + 2, 0xFFFF);
    this->set_word(L::aim_offsets_b + 4 * 3, 0xFFFE);
    this->set_word(L::aim_offsets_b + 4 * 3 + 2, 5);
    this->put(L::launch_setting_c, u8{77});
  }
  static constexpr u32 object = ReleaseHarness<L>::record(id);

  // Fires with the launch point (0x111, 0x222), aim point (0x333, 0x444) and
  // attack value 9; every register comes back.
  void fire(u8 kind) {
    auto& c = this->t.c;
    this->set_byte(object + ObjectRecord::kind, kind);
    launches.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    c.ebp = object;
    // The marked upper halves show whether a value passed through whole or was rebuilt from the
    // object's position.
    c.eax = 0x11110111;
    c.ebx = 0x22220222;
    c.ecx = 0x33330333;
    c.edx = 0x44440444;
    c.esi = 9;
    const CpuState before = c;
    this->run(L::launch_object_shot);
    this->expect_registers_kept(before);
  }
  u8 shots() { return this->byte(object + shots_fired); }

  std::deque<bool> fails;
  bool on_screen = true;
  std::vector<Launch> launches;
};

TYPED_TEST_SUITE(WeaponDischarge, Releases);

TYPED_TEST(WeaponDischarge, AimedShots) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    bool fails;
    u8 shots, flags33, setting_c;
  };
  // Kind 5 launches with setting c at 100 and leaves it at 255; kind 23 leaves the preset 77 alone
  // and, only after a launch that worked, sets bit 0x80 of byte 33, turning 0x01 into 0x81.
  const Case cases[] = {
      {5, false, 1, 0x01, 255}, {5, true, 0, 0x01, 255}, {23, false, 1, 0x81, 77}, {23, true, 0, 0x01, 77}};
  for (const Case& k : cases) {
    WeaponDischarge<L> f;
    f.set_byte(f.object + flags33, 0x01);
    f.fails = {k.fails};
    f.fire(k.kind);
    ASSERT_EQ(f.calls(), std::vector<u32>{L::launch_aimed_shot.address});
    const Launch& l = f.launches[0];
    EXPECT_EQ(l.b, 25u);
    EXPECT_EQ(l.c, k.kind == 5 ? 100u : 77u);
    EXPECT_EQ(l.eax, 0x11110111u);
    EXPECT_EQ(l.ecx, 0x33330333u);
    EXPECT_EQ(l.esi, 9u);
    EXPECT_EQ(f.shots(), k.shots) << int(k.kind);
    EXPECT_EQ(f.byte(f.object + flags33), k.flags33);
    EXPECT_EQ(f.get(L::launch_setting_c), k.setting_c);
  }
}

TYPED_TEST(WeaponDischarge, TheLineShot) {
  using L = TypeParam;
  for (const bool on_screen : {true, false}) {
    WeaponDischarge<L> f;
    f.on_screen = on_screen;
    f.put(L::onscreen_event_source, i16{-77});
    f.put(L::onscreen_event_kind, u8{9});
    f.put(L::onscreen_event_value, u16{1});
    f.fire(22);
    EXPECT_EQ(f.calls(), (std::vector<u32>{L::is_on_screen.address, L::launch_effect_from_table.address}));
    const auto screen = f.calls_of(L::is_on_screen)[0];
    // The screen test is made at the object's own position, not at the launch point the caller
    // passed.
    EXPECT_EQ(screen.eax & 0xFFFF, 0x100u);
    EXPECT_EQ(screen.ebx & 0xFFFF, 0x200u);
    const Launch& l = f.launches[0];
    EXPECT_EQ(l.flag2, 1u);
    // The screen stub keeps no register, so these values show that the caller's were brought back
    // before the launch.
    EXPECT_EQ(l.eax, 0x11110111u);
    EXPECT_EQ(l.ebx, 0x22220222u);
    EXPECT_EQ(l.edx, 0x44440444u);
    EXPECT_EQ(f.get(L::launch_option_flag2), 0u);
    EXPECT_EQ(f.byte(f.object + shot_reach), 44u);
    EXPECT_EQ(f.byte(f.object + shot_setting), 55u);
    EXPECT_EQ(f.get(L::onscreen_event_kind), on_screen ? 2u : 9u);
    // The event value is the source -77 as 16 bits; off screen the presets 9 and 1 stay.
    EXPECT_EQ(f.get(L::onscreen_event_value), on_screen ? u16(-77) : 1u);
    // The launch worked, yet this kind doesn't add to the shot count.
    EXPECT_EQ(f.shots(), 0u);
  }
  // A missing queued record: the Windows release reads its stand-in, the
  // DOS release low guest memory.
  WeaponDischarge<L> f;
  f.set_dword(f.object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  const u32 stand_in = L::is_dos ? 0xFFFFFFFFu : L::default_queued_record;
  // On DOS the address wraps: 0xFFFFFFFF + 5 is 4, and + 6 is 5.
  f.set_byte(stand_in + 5, 12);
  f.set_byte(stand_in + 6, 13);
  f.fire(22);
  EXPECT_EQ(f.byte(f.object + shot_reach), 12u);
  EXPECT_EQ(f.byte(f.object + shot_setting), 13u);
}

TYPED_TEST(WeaponDischarge, TwoBarrels) {
  using L = TypeParam;
  WeaponDischarge<L> f;
  // A first barrel without a shot doesn't stop the second, and only the second is counted.
  f.fails = {true, false};
  f.put(L::working_point_x, u16{7});
  f.fire(40);
  ASSERT_EQ(f.launches.size(), 2u);
  const Launch& a = f.launches[0];
  // 0x100 + 0xAAAA0010: the muzzle starts from the object's position, and the caller's 0x11110111
  // isn't used.
  EXPECT_EQ(a.eax, 0xAAAA0110u);
  EXPECT_EQ(a.ebx, 0xBBBB0220u);
  EXPECT_EQ(a.ecx, 0x33330336u);
  EXPECT_EQ(a.edx, 0x44440443u);
  EXPECT_EQ(a.esi, 9u);
  const Launch& b = f.launches[1];
  EXPECT_EQ(b.eax, 0xFFFF00F0u);
  EXPECT_EQ(b.ebx, 0x00000230u);
  EXPECT_EQ(b.ecx, 0x33330331u);  // the caller's aim point again
  EXPECT_EQ(b.edx, 0x44440449u);
  for (const Launch& l : f.launches) {
    EXPECT_EQ(l.point_tag, 42u);
    EXPECT_EQ(l.kind, 32u);
    EXPECT_EQ(l.a, 100u);
  }
  EXPECT_EQ(f.shots(), 1u);
  EXPECT_EQ(f.get(L::launch_setting_a), 255u);
  EXPECT_EQ(f.get(L::working_point_x), 0u);
}

}  // namespace
}  // namespace kolv
