/*
 * Checks the salvo step, which fires up to three barrels from one object, and the routine that
 * computes the first barrel's launch and target points. Those points are stored once, and the
 * later barrels fire from them with an offset added. A stubbed launch records what it is given and
 * hands back shots 0, 1 and 2 in turn, so the tests can follow each barrel from its action update
 * through its launch to the raising of its shot.
 */
#include "shots/shot_salvo.h"

#include <vector>

#include "shot_salvo_fixture.h"

namespace kolv::testing {
namespace {

// The launches of the salvo, recorded, and three shots of base heights 255,
// 254 and 253 to hand back.
template <class L>
class Salvo : public SalvoMachine<L> {
 public:
  struct Launch {
    u16 ax, bx, cx, dx;
    u32 esi, ebp;
    u16 code;
    u8 sound;
  };
  std::vector<Launch> launches;
  std::vector<bool> launch_fails{false, false, false};

  Salvo() {
    for (u32 i = 0; i < 3; ++i) this->set8(i, Shot::base_height, 255 - i);
    this->stub(L::launch_direct_shot, {.body = [this](CpuState& c) {
                 // This must come before EBP is overwritten below: on entry it holds the firing
                 // object, on return the new shot. The code is read here because the salvo clears
                 // working_point_x before it returns.
                 launches.push_back({static_cast<u16>(c.eax), static_cast<u16>(c.ebx), static_cast<u16>(c.ecx),
                                     static_cast<u16>(c.edx), c.esi, c.ebp, recomp::get(c, L::working_point_x),
                                     recomp::get(c, L::second_launch_sound)});
                 // Counts from the last clear of `launches`. There are only three failure flags,
                 // so a test that fires again has to clear the list first.
                 const u32 n = static_cast<u32>(launches.size()) - 1;
                 c.cf = launch_fails[n];
                 c.ebp = Salvo::shot(n);
               }});
  }
};
TYPED_TEST_SUITE(Salvo, Releases);

TYPED_TEST(Salvo, TheFirstBarrelsPointComesFromTheTables) {
  using L = TypeParam;
  this->t.poison_registers();
  this->t.c.ebp = this->o;
  this->t.c.edi = TestFixture::queued;
  this->t.c.edx = 1;
  const CpuState before = this->t.c;
  this->run(L::compute_barrel_launch_point);
  EXPECT_EQ(this->t.c.eax, 0x00010000u | (5 + 7 + 500));
  // Adding y touches the low half alone: 0xFFFF + 600 leaves 599 there, and the carry does not
  // reach the upper half.
  EXPECT_EQ(this->t.c.ebx, 0xFFFF0000u | (600 - 1));  // -2 + 9 - 8 = -1 in the upper half
  EXPECT_EQ(this->t.c.ecx, (before.ecx & 0xFFFF0000u) | 900);
  EXPECT_EQ(this->t.c.edx, 950u);
  EXPECT_EQ(this->get(L::working_extra_word), 2);
  // An aiming byte past 7 runs on into the next rows, modulo 256.
  this->set_byte(TestFixture::queued + 21, 250);
  // 2 * 8 + 250 is 266, which wraps to entry 10: row 1, direction 2.
  this->set_dword(L::barrel_launch_offsets + 8 * ((2 * 8 + 250) & 0xFF), 100);
  this->t.c.edx = 2;
  this->run(L::compute_barrel_launch_point);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 5u + 100 + 500);
}

TYPED_TEST(Salvo, ThreeBarrelsFireFromTheFirstBarrelsPointsMoved) {
  using L = TypeParam;
  this->stub(L::update_object_action);
  this->fire(1);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ebp, this->o);
  EXPECT_TRUE(this->calls_of(L::update_object_action).empty());
  ASSERT_EQ(this->launches.size(), 3u);
  const u16 x = 5 + 7 + 500, y = static_cast<u16>(600 - 1);
  // Barrel 2 is moved from the first barrel's 512, not from barrel 1's 522, so the offsets do not
  // add up. Launch and target points get the same offset, which keeps the three paths parallel.
  const u16 expected[3][4] = {{x, y, 900, 950},
                              {static_cast<u16>(x + 10), static_cast<u16>(y - 10), 910, 940},
                              {static_cast<u16>(x - 20), static_cast<u16>(y + 20), 880, 970}};
  for (u32 b = 0; b < 3; ++b) {
    const auto& l = this->launches[b];
    EXPECT_EQ(l.ax, expected[b][0]) << b;
    EXPECT_EQ(l.bx, expected[b][1]) << b;
    EXPECT_EQ(l.cx, expected[b][2]) << b;
    EXPECT_EQ(l.dx, expected[b][3]) << b;
    EXPECT_EQ(l.esi, 7u);
    EXPECT_EQ(l.ebp, this->o);
    EXPECT_EQ(l.code, 41);
    EXPECT_EQ(l.sound, b == 0 ? 32 : 255);
  }
  // Each shot starts one height class above what its launch stored.
  EXPECT_EQ(this->field8(0, Shot::base_height), 0);
  EXPECT_EQ(this->field8(1, Shot::base_height), 255);
  EXPECT_EQ(this->field8(2, Shot::base_height), 254);
  EXPECT_EQ(this->get(L::working_point_x), 0);
  EXPECT_EQ(this->word(L::salvo_first_points), x);
  EXPECT_EQ(this->word(L::salvo_first_points + 6), 950);
}

TYPED_TEST(Salvo, AFailedLaunchRaisesNothingAndTheOtherBarrelsStillFire) {
  this->launch_fails = {false, true, false};
  this->fire(1);
  EXPECT_EQ(this->launches.size(), 3u);
  EXPECT_EQ(this->field8(1, Shot::base_height), 254);
  EXPECT_EQ(this->field8(2, Shot::base_height), 254);
}

TYPED_TEST(Salvo, TheActionUpdateRunsBeforeEachBarrelAndMayStopTheSalvo) {
  using L = TypeParam;
  for (u32 stop_at = 0; stop_at < 4; ++stop_at) {
    this->launches.clear();
    this->t.forget_calls();
    u32 calls = 0;
    // Carry is set on the call numbered `stop_at`, counted from 0. With 1, the second update ends
    // the salvo after one launch; with 3, no call matches and all three barrels fire.
    this->stub(L::update_object_action, {.body = [&calls, stop_at](CpuState& c) { c.cf = calls++ == stop_at; }});
    this->put(L::working_point_x, 0x5555);
    this->fire(0);
    EXPECT_EQ(this->t.c.cf, stop_at < 3) << stop_at;
    EXPECT_EQ(this->launches.size(), std::min(stop_at, 3u)) << stop_at;
    EXPECT_EQ(this->calls_of(L::update_object_action).size(), std::min(stop_at + 1, 3u));
    // A stop before the first barrel leaves the variable untouched; once a barrel has fired it
    // ends as 0, even if a later update stops the salvo.
    EXPECT_EQ(this->get(L::working_point_x), stop_at == 0 ? 0x5555 : 0) << stop_at;
    // The first call sees the first barrel's points.
    EXPECT_EQ(this->calls_of(L::update_object_action)[0].ecx & 0xFFFF, 900u);
  }
}

TYPED_TEST(Salvo, TheLaterBarrelsReadTheObjectsOwnQueuedRecord) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    if constexpr (L::is_dos) continue;
    this->launches.clear();
    // Both values make the later barrels use the default record, although EDI still points at the
    // usual one. Had they read that one, its direction 2 would have added 10 to AX.
    this->set_dword(this->o + ObjectRecord::queued_record, pointer);
    this->set_byte(L::default_queued_record + 21, 0);  // aiming direction 0: no barrel offset
    this->fire(1);
    ASSERT_EQ(this->launches.size(), 3u);
    EXPECT_EQ(this->get(L::working_extra_word), 0);
    EXPECT_EQ(this->launches[1].ax, this->launches[0].ax);
  }
}

}  // namespace
}  // namespace kolv::testing
