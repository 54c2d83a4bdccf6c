// Further paths of the flight steps of trail-leaving and sounding shots: the
// frame of the hit, the order of their calls and what the side routine may
// change.
#include <vector>

#include "shot_flight_fixture.h"

namespace kolv::testing {
namespace {

// Here the shot is of side 1, the terrain code has no top bit, and the
// screen test finds the shot on the screen at view x 100.
template <class L>
class ShotsPathsFlight : public ShotFlight<L> {
 public:
  ShotsPathsFlight() {
    this->set8(0, Shot::side_bits, 0x21);
    this->set_terrain_height(this->to_x, this->to_y, 0x05, 3);
    this->stub(L::is_on_screen, {.body =
                                     [](CpuState& c) {
                                       recomp::put(c, L::on_screen_view_x, static_cast<u16>(100));
                                       c.cf = false;
                                     },
                                 .kept = kept_registers::all});
  }
};
TYPED_TEST_SUITE(ShotsPathsFlight, Releases);

// On the frame of the hit the counters still move, the trail is still laid
// and the event still announced, but nothing is drawn and the puff waits.
TYPED_TEST(ShotsPathsFlight, TheHitFrameStillCountsLaysTheTrailAndAnnouncesTheShot) {
  using L = TypeParam;
  struct Case {
    recomp::Routine step;
    u8 flags;
    bool trail;
    u8 event;
  };
  const Case cases[] = {{L::step_trail_shot, 0x15, true, 0},
                        {L::step_trail_shot, 0x07, true, 0},
                        {L::step_shot_with_sound_4, 0x46, false, 4},
                        {L::step_shot_with_sound_5, 0x06, false, 5}};
  for (const Case& k : cases) {
    this->set16(0, Shot::x, 1000);
    this->set16(0, Shot::y, 2000);
    this->set8(0, Shot::flags, k.flags);
    this->set8(0, Shot::speed_ramp, 32);
    this->set16(0, Shot::flight_frames, 2);
    this->set_dword(this->shot(0) + Shot::profile_ptr, 1);
    this->put(L::combat_event_kind, 0);
    this->put(L::combat_event_word, 0);
    this->set_terrain_height(TestFixture::to_x, TestFixture::to_y, 0x05, 4);
    EXPECT_TRUE(this->fly(k.step)) << std::hex << k.step.address;
    EXPECT_EQ(this->field16(0, Shot::x), TestFixture::to_x);
    EXPECT_EQ(this->field16(0, Shot::y), TestFixture::to_y);
    EXPECT_EQ(this->field16(0, Shot::flight_frames), 3u);
    EXPECT_EQ(this->field8(0, Shot::speed_ramp), 48u);
    EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), 2u);
    EXPECT_EQ(this->field8(0, Shot::flags), k.flags);  // the puff bit stays
    EXPECT_EQ(this->calls_of(L::spawn_shot_trail).size(), k.trail ? 1u : 0u);
    EXPECT_TRUE(this->calls_of(L::draw_sprite_at_view_point).empty());
    EXPECT_TRUE(this->calls_of(L::draw_shot_smoke_puff).empty());
    EXPECT_TRUE(this->side_routine_calls().empty());
    EXPECT_EQ(this->get(L::combat_event_kind), k.event);
    EXPECT_EQ(this->get(L::combat_event_word), k.event ? 100u : 0u);
  }
}

// The terrain code is the low seven bits of the second layer.
TYPED_TEST(ShotsPathsFlight, TheTerrainFlagBitIsIgnored) {
  using L = TypeParam;
  const recomp::Routine steps[] = {L::step_trail_shot, L::step_shot_with_sound_4, L::step_shot_with_sound_5};
  for (const recomp::Routine step : steps) {
    this->set8(0, Shot::flags, 0x03);
    this->set_terrain_height(TestFixture::to_x, TestFixture::to_y, 0x09, 4);
    this->set_terrain_height(TestFixture::to_x, TestFixture::to_y, 0x89, 4);
    EXPECT_TRUE(this->fly(step)) << std::hex << step.address;
    this->set_terrain_height(TestFixture::to_x, TestFixture::to_y, 0x89, 3);
    EXPECT_FALSE(this->fly(step)) << std::hex << step.address;
  }
}

// The side routine runs between the trail and the draw, and whatever
// registers it changes the draw gets the view point and the image.
TYPED_TEST(ShotsPathsFlight, TheTrailShotsCallsComeInOrderAndTheSideRoutineChangesNoRegister) {
  using L = TypeParam;
  this->t.stub(TestFixture::side_routine(1), {.body =
                                                  [](CpuState& c) {
                                                    c.eax = 0x11111111u, c.ebx = 0x22222222u, c.ecx = 0x33333333u;
                                                    c.edx = 0x44444444u, c.esi = 0x55555555u, c.edi = 0x66666666u;
                                                    c.ebp = 0x77777777u;
                                                  },
                                              .kept = kept_registers::none});
  this->set8(0, Shot::flags, 0x07);
  this->set_dword(this->shot(0) + Shot::profile_ptr, 0x100);  // low byte 0 becomes 1
  this->put(L::camera_x, 1020);                                // the shot lies left of the view
  EXPECT_FALSE(this->fly(L::step_trail_shot));
  std::vector<u32> order;
  const u32 trail = L::spawn_shot_trail.address, draw = L::draw_sprite_at_view_point.address;
  const u32 puff = L::draw_shot_smoke_puff.address, side = TestFixture::side_routine(1);
  for (const StubCall& call : this->t.calls())
    if (call.address == trail || call.address == draw || call.address == puff || call.address == side)
      order.push_back(call.address);
  EXPECT_EQ(order, (std::vector<u32>{trail, side, draw, puff}));
  const auto draws = this->calls_of(L::draw_sprite_at_view_point);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].eax & 0xFFFF, static_cast<u16>(1010 - 1020));
  EXPECT_EQ(draws[0].ebx & 0xFFFF, 54u);
  EXPECT_EQ(draws[0].ecx & 0xFFFF, L::trail_shot_image_base + 0x101);
  EXPECT_EQ(draws[0].ebp, this->shot(0));
  EXPECT_EQ(this->calls_of(L::draw_shot_smoke_puff)[0].ebp, this->shot(0));
  EXPECT_EQ(this->get(L::sprite_draw_shade), 0xCFu);
  EXPECT_EQ(this->field8(0, Shot::flags), 0x03);
}

// The sounding shots call no side routine, look at the screen first and
// draw last; the image takes the whole profile dword.
TYPED_TEST(ShotsPathsFlight, ASoundingShotLooksAtTheScreenFirstAndDrawsLast) {
  using L = TypeParam;
  struct Case {
    recomp::Routine step;
    u32 base;
  };
  const Case cases[] = {{L::step_shot_with_sound_4, L::sounding_shot_4_image_base},
                        {L::step_shot_with_sound_5, L::sounding_shot_5_image_base}};
  for (const Case& k : cases) {
    this->set16(0, Shot::x, 1000);
    this->set16(0, Shot::y, 2000);
    this->set8(0, Shot::flags, 0x42);
    this->set_dword(this->shot(0) + Shot::profile_ptr, 0x203);  // low byte 3 becomes 0
    this->put(L::sprite_draw_size, 7);
    EXPECT_FALSE(this->fly(k.step));
    const auto calls = this->calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), L::is_on_screen.address);
    EXPECT_EQ(calls.back(), L::draw_sprite_at_view_point.address);
    const auto draws = this->calls_of(L::draw_sprite_at_view_point);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ecx & 0xFFFF, k.base + 0x200);
    EXPECT_EQ(draws[0].eax & 0xFFFF, 110u);
    EXPECT_EQ(draws[0].ebx & 0xFFFF, 54u);
    EXPECT_EQ(this->get(L::sprite_draw_size), 1u);
    EXPECT_EQ(this->field8(0, Shot::flags), 0x42);  // no puff of its own
    EXPECT_TRUE(this->calls_of(L::draw_shot_smoke_puff).empty());
    EXPECT_TRUE(this->calls_of(L::spawn_shot_trail).empty());
  }
}

}  // namespace
}  // namespace kolv::testing
