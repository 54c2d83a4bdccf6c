/*
 * Checks how an object fires at its target and how two frame-counted states advance and end. The
 * target comes from a saved point, a marked object or a point already stored in the object, and
 * the stubbed launch records the start and aim points it receives. Stubs alter what they are given
 * by known amounts, so each expected number shows which path was taken. The fire cycle reaches the
 * same launch stub through its frame counter, while the last test covers a plain count without a
 * shot.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Places the firing object at (1000, 2000) facing 3, with a stored target of (300, 400) and five
// shots left. A test picks the path by writing the marker at +70 or the saved point from +80 on.
template <class L>
class Fire : public Sequences<L> {
 public:
  Fire() {
    this->stand_in_for_state_services();
    this->stub(L::is_on_screen, {.body = [](CpuState& c) { c.cf = 1; }});
    // Adding 1 to both coordinates shows that the caller passes on the scattered point: 700
    // becomes 701 at the launch.
    this->stub(L::scatter_target_point, {.body = [](CpuState& c) {
                                           recomp::set_cx(c, recomp::cx(c) + 1);
                                           recomp::set_dx(c, recomp::dx(c) + 1);
                                         }});
    // Stores a new target and overwrites the marker, so the test can tell that the caller reads
    // the point after this call and writes its own marker value back.
    this->stub(L::compute_direction_to_object, {.body = [](CpuState& c) {
                                                  recomp::wr16(c, c.ebp + 66, 500);
                                                  recomp::wr16(c, c.ebp + 68, 600);
                                                  recomp::wr16(c, c.ebp + 70, 0xFFFF);
                                                },
                                                .kept = kept_registers::ebp});
    // Capturing the fixture lets a test flip no_shot without installing the stub again. On success
    // ebp points to the shot and no register is kept, so the caller must save its object to lower
    // the shot count later.
    this->stub(L::launch_aimed_shot, {.body = [this](CpuState& c) {
                                        c.cf = no_shot;
                                        sound_at_launch = recomp::get(c, L::shot_launch_sound);
                                        if (!no_shot) {
                                          c.ebp = shot;
                                          recomp::wr8(c, shot + 33, 4);
                                        }
                                      },
                                      .kept = kept_registers::none});
    if constexpr (!L::is_dos) this->stub(L::scale_object_value_by_setting);
    this->set_word(o + F::x, 1000);
    this->set_word(o + F::y, 2000);
    this->set_byte(o + F::direction, 3);
    // Entries are two dwords, x then y. The start point becomes 1000 - 16 = 984 and 2000 + 24 =
    // 2024.
    this->set_dword(L::shot_origin_offset_table + 8 * 3, 0xFFFFFFF0u);  // -16
    this->set_dword(L::shot_origin_offset_table + 8 * 3 + 4, 24);
    this->set_word(o + 66, 300);
    this->set_word(o + 68, 400);
    this->set_byte(o + F::shots_left, 5);
  }
  // Returns the latest launch, so at least one must have been recorded before it is called.
  recomp::testing::StubCall launch() { return this->calls_of(L::launch_aimed_shot).back(); }

  bool no_shot = false;
  // Copied during the launch call, since the value that matters is the one set at that moment.
  u8 sound_at_launch = 0;
  static constexpr u32 shot = 0x250000;
  static constexpr u32 o = Sequences<L>::object(6);
};
TYPED_TEST_SUITE(Fire, Releases);

// A marker of 0xFFFF uses the stored point and survives the shot, so the second run fires again
// without a new request.
TYPED_TEST(Fire, AimsAtTheMarkedPoint) {
  using L = TypeParam;
  const u32 o = this->o;
  for (u8 flags0 : {u8{0x07}, u8{0xFF}}) {
    this->set_byte(o, flags0);
    this->set_word(o + 70, 0xFFFF);
    this->run_on(L::fire_at_target_reference, o);
    const auto call = this->launch();
    EXPECT_EQ(call.eax, 1000u - 16);
    EXPECT_EQ(call.ebx, 2000u + 24);
    // The aim point is the stored one plus 8 on both axes: 300 gives 308 and 400 gives 408.
    EXPECT_EQ(call.ecx, 308u);
    EXPECT_EQ(call.edx, 408u);
    // The top five bits of 0xFF are 31. Those of 0x07 are 0, yet the launch gets 1.
    EXPECT_EQ(call.esi, flags0 == 0x07 ? 1u : 31u);
    EXPECT_EQ(this->sound_at_launch, 31);
    EXPECT_EQ(this->word(o + 70), 0xFFFFu);
    // The caller adds 4 to the byte the stub set to 4.
    EXPECT_EQ(this->byte(this->shot + 33), 8);
  }
  EXPECT_EQ(this->byte(o + F::shots_left), 3);
  EXPECT_EQ(this->count_of(L::scatter_target_point), 0u);
  EXPECT_EQ(this->count_of(L::is_on_screen), 2u);
}

// The high byte 0x55 asks for one shot at the object numbered in the low byte, here 7. Firing
// clears the high byte and keeps the 7, so a repeated call does nothing.
TYPED_TEST(Fire, MarkedObjectIsAOneShotRequest) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_word(o + 70, 0x5507);
  this->run_on(L::fire_at_target_reference, o);
  ASSERT_EQ(this->count_of(L::compute_direction_to_object), 1u);
  EXPECT_EQ(this->calls_of(L::compute_direction_to_object)[0].esi, this->object(7));
  EXPECT_EQ(this->word(o + 70), 0x0007u);
  EXPECT_EQ(this->launch().ecx, 508u);
  EXPECT_EQ(this->launch().edx, 608u);
  // The marker's high byte is 0 now: nothing to fire at.
  this->run_on(L::fire_at_target_reference, o);
  EXPECT_EQ(this->count_of(L::launch_aimed_shot), 1u);
  // A high byte other than 0x55 with bit 7 clear, such as 0x34, fires nothing.
  this->set_word(o + 70, 0x3407);
  this->run_on(L::fire_at_target_reference, o);
  EXPECT_EQ(this->count_of(L::launch_aimed_shot), 1u);
  EXPECT_EQ(this->byte(o + F::shots_left), 4);
}

TYPED_TEST(Fire, SavedPointScattersBySkill) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_word(o + 80, 3456);
  this->set_word(o + 82, 700);
  this->set_word(o + 84, 800);
  this->set_word(o + 70, 0x5507);  // the saved point wins over any marker
  struct Case {
    u8 skill, flags103;
    u16 di;
  };
  // The spread in di does not fall steadily with skill: 100 gives 1 and 103 gives 0, but 0 and 205
  // both give 64. Bit 7 of the byte at +103 leads to a far larger value.
  for (const Case& k : {Case{100, 0, 1}, Case{103, 0, 0}, Case{205, 0, 64}, Case{200, 0x80, 32732}, Case{0, 0, 64}}) {
    this->set_byte(o + F::skill_level, k.skill);
    this->set_byte(o + 103, k.flags103);
    this->run_on(L::fire_at_target_reference, o);
    const auto scatter = this->calls_of(L::scatter_target_point).back();
    EXPECT_EQ(scatter.edi & 0xFFFF, k.di) << int(k.skill);
    EXPECT_EQ(scatter.ecx, 700u);
    EXPECT_EQ(scatter.edx, 800u);
    EXPECT_EQ(scatter.eax & 0xFFFF, 1000u);
    // The scattered point is passed on as it is, without the 8 added to a stored target.
    EXPECT_EQ(this->launch().ecx, 701u);
    EXPECT_EQ(this->launch().edx, 801u);
  }
  // The saved point is handled before the marker is looked at, so the one-shot request is still
  // pending.
  EXPECT_EQ(this->word(o + 70), 0x5507u);
  EXPECT_EQ(this->count_of(L::compute_direction_to_object), 0u);
}

TYPED_TEST(Fire, NoShotKeepsTheCount) {
  using L = TypeParam;
  this->no_shot = true;
  this->set_word(this->o + 70, 0x8000);
  // The launch stub keeps no registers, so edi survives only if the routine saves it.
  this->t.c.edi = 0xD1;
  this->run_on(L::fire_at_target_reference, this->o);
  EXPECT_EQ(this->byte(this->o + F::shots_left), 5);
  EXPECT_EQ(this->t.c.edi, 0xD1u);
  this->no_shot = false;
  // A count of 0 does not stop the shot; the byte wraps to 255.
  this->set_byte(this->o + F::shots_left, 0);
  this->run_on(L::fire_at_target_reference, this->o);
  EXPECT_EQ(this->byte(this->o + F::shots_left), 255);
}

TYPED_TEST(Fire, FireCycle) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_word(o + 70, 0x8000);
  this->put(L::frame_phase_flag, 0xFF);  // no phase test
  this->set_byte(o + F::state, 60);
  this->set_byte(o + F::frame_counter, 1);
  // With a step counter of 1 the first call moves to frame 2. Three more calls reach frame 3 and
  // the shot, and another three end the cycle, seven calls in all.
  this->set_byte(o + 60, 1);
  this->set_byte(o + 117, 101);
  // Frames 2 and 3 come three calls apart; the shot leaves as frame 3 begins.
  std::vector<size_t> shots;
  for (int call = 0; call < 7; ++call) {
    this->run_on(L::run_state_fire_cycle, o);
    shots.push_back(this->count_of(L::launch_aimed_shot));
  }
  EXPECT_EQ(shots, (std::vector<size_t>{0, 0, 0, 1, 1, 1, 1}));
  // The value is 200 minus twice the byte at +117, in 8 bits: 101 gives -2, stored as 254.
  EXPECT_EQ(this->byte(o + 120), 254);
  EXPECT_EQ(this->byte(o + F::state), 1);
  EXPECT_EQ(this->count_of(L::scale_object_value_by_setting), L::is_dos ? 0u : 1u);
  for (auto [input, value] : {std::pair{100, 0}, std::pair{0, 200}}) {
    // Starting one step before frame 3 reaches the calculation in a single call.
    this->set_byte(o + F::frame_counter, 2);
    this->set_byte(o + 60, 1);
    this->set_byte(o + 117, input);
    this->run_on(L::run_state_fire_cycle, o);
    EXPECT_EQ(this->byte(o + 120), value);
  }
  // A step counter of 0 wraps: the next frame comes 256 calls later.
  this->set_byte(o + F::frame_counter, 0);
  this->set_byte(o + 60, 0);
  this->run_on(L::run_state_fire_cycle, o);
  EXPECT_EQ(this->byte(o + 60), 255);
  EXPECT_EQ(this->byte(o + F::frame_counter), 0);
}

// A flag of 0xFF holds the count, and 0 lets each call add one. The state ends once the unsigned
// frame is 2 or more: 254 becomes 255 and ends at once, while 255 wraps to 0 and needs three
// calls.
TYPED_TEST(Fire, CountToTwo) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u8 frame;
    int active_calls_to_end;
  };
  for (const Case& k : {Case{0, 2}, Case{1, 1}, Case{254, 1}, Case{255, 3}}) {
    this->set_byte(o + F::state, 60);
    this->set_byte(o + F::frame_counter, k.frame);
    this->put(L::frame_phase_flag, 0xFF);
    this->run_on(L::run_state_count_to_2, o);
    EXPECT_EQ(this->byte(o + F::frame_counter), k.frame);
    this->put(L::frame_phase_flag, 0);
    int calls = 0;
    // The limit of five calls turns a state that never ends into a failed comparison instead of a
    // hang.
    while (this->byte(o + F::state) == 60 && calls < 5) {
      this->run_on(L::run_state_count_to_2, o);
      ++calls;
    }
    EXPECT_EQ(calls, k.active_calls_to_end) << int(k.frame);
  }
}

}  // namespace
}  // namespace kolv
