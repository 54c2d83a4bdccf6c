// Paths of the aimed fire and the fire cycle that the other fire tests leave
// out: the 32-bit sums of the start and aim points, the whole direction byte
// as the offset index, and the fire cycle entered past its firing frame.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsFire : public Sequences<L> {
 public:
  SequencesPathsFire() {
    this->stand_in_for_state_services();
    this->stub(L::is_on_screen, {.body = [](CpuState& c) { c.cf = 0; }});
    this->stub(L::scatter_target_point);
    this->stub(L::compute_direction_to_object, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::launch_aimed_shot, {.body = [](CpuState& c) {
                                        c.cf = 0;
                                        c.ebp = shot;
                                        recomp::wr8(c, shot + 33, 0xF4);
                                      },
                                      .kept = kept_registers::none});
    if constexpr (!L::is_dos) this->stub(L::scale_object_value_by_setting);
    this->set_byte(o + F::shots_left, 9);
    this->set_word(o + 70, 0x8000);
  }
  static constexpr u32 shot = 0x260000;
  static constexpr u32 o = Sequences<L>::object(44);
};
TYPED_TEST_SUITE(SequencesPathsFire, Releases);

// The start point and the aim point are 32-bit sums: nothing wraps at 16
// bits; the offset entry is chosen by the whole direction byte.
TYPED_TEST(SequencesPathsFire, PointsAreThirtyTwoBitSums) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u16 x, y;
    u8 direction;
    u32 dx, dy;  // the table's offsets
    u16 face_x, face_y;
  };
  const Case cases[] = {
      {10, 5, 0x90, 0xFFFFFFF0u, 0xFFFFFFF8u, 0xFFFC, 0xFFF9},
      {0xFFF8, 0xFFFF, 7, 16, 1, 100, 200},
  };
  for (const Case& k : cases) {
    this->set_word(o + F::x, k.x);
    this->set_word(o + F::y, k.y);
    this->set_byte(o + F::direction, k.direction);
    this->set_dword(L::shot_origin_offset_table + 8 * k.direction, k.dx);
    this->set_dword(L::shot_origin_offset_table + 8 * k.direction + 4, k.dy);
    this->set_word(o + 66, k.face_x);
    this->set_word(o + 68, k.face_y);
    this->run_on(L::fire_at_target_reference, o);
    const auto launch = this->calls_of(L::launch_aimed_shot).back();
    EXPECT_EQ(launch.eax, u32{k.x} + k.dx) << +k.direction;
    EXPECT_EQ(launch.ebx, u32{k.y} + k.dy) << +k.direction;
    EXPECT_EQ(launch.ecx, u32{k.face_x} + 8) << +k.direction;
    EXPECT_EQ(launch.edx, u32{k.face_y} + 8) << +k.direction;
    EXPECT_EQ(this->byte(this->shot + 33), 0xF8);
    const auto screen = this->calls_of(L::is_on_screen).back();
    EXPECT_EQ(screen.eax & 0xFFFF, k.x);
    EXPECT_EQ(screen.ebx & 0xFFFF, k.y);
  }
  EXPECT_EQ(this->byte(o + F::shots_left), 7);
  // A word +80 one short of the saved-point value takes the marker path.
  this->set_word(o + 80, 3455);
  this->run_on(L::fire_at_target_reference, o);
  EXPECT_EQ(this->count_of(L::scatter_target_point), 0u);
  EXPECT_EQ(this->calls_of(L::launch_aimed_shot).back().ecx, 108u);
}

// A marker whose high byte has bit 7 clear and is not 85 fires nothing and
// writes nothing; one with bit 7 set stays for every call.
TYPED_TEST(SequencesPathsFire, MarkerHighBytes) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u16 marker;
    bool fires;
  };
  for (const Case& k : {Case{0x0000, false}, Case{0x5407, false}, Case{0x5607, false}, Case{0x7F00, false},
                        Case{0x8001, true}, Case{0xD512, true}}) {
    const size_t before = this->count_of(L::launch_aimed_shot);
    this->set_word(o + 70, k.marker);
    this->set_byte(o + F::shots_left, 9);
    this->run_on(L::fire_at_target_reference, o);
    EXPECT_EQ(this->count_of(L::launch_aimed_shot) - before, k.fires ? 1u : 0u) << std::hex << k.marker;
    EXPECT_EQ(this->word(o + 70), k.marker) << std::hex << k.marker;
    EXPECT_EQ(this->byte(o + F::shots_left), k.fires ? 8 : 9) << std::hex << k.marker;
  }
  EXPECT_EQ(this->count_of(L::compute_direction_to_object), 0u);
}

// Entered at a frame from 3 on, the cycle ends at its next frame step
// without a shot; entered at 255 it wraps to 0 and fires once.
TYPED_TEST(SequencesPathsFire, CycleEnteredPastItsFiringFrame) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u8 frame;
    int calls_to_end;
    size_t shots;
  };
  for (const Case& k : {Case{3, 1, 0}, Case{254, 1, 0}, Case{255, 1 + 3 * 4, 1}, Case{0, 1 + 3 * 3, 1}}) {
    this->t.forget_calls();
    this->set_byte(o + F::state, 60);
    this->set_byte(o + F::frame_counter, k.frame);
    this->set_byte(o + 60, 1);
    int calls = 0;
    while (this->byte(o + F::state) == 60 && calls < 50) {
      this->run_on(L::run_state_fire_cycle, o);
      ++calls;
    }
    EXPECT_EQ(calls, k.calls_to_end) << +k.frame;
    EXPECT_EQ(this->count_of(L::launch_aimed_shot), k.shots) << +k.frame;
    EXPECT_EQ(this->count_of(L::reset_object_state), 1u) << +k.frame;
  }
}

}  // namespace
}  // namespace kolv
