// The details over a structure with one fixed exit: the blinking light, the
// cycle animation, the work indicator, the lamps and the smoke puffs. Over
// both releases.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "object_drawing/exit_decorations.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// One image the display driver was asked for: its number and view position.
struct Drawn {
  u16 image;
  i16 x, y;
  bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
  return out << d.image << " at (" << d.x << ", " << d.y << ")";
}

template <class L>
class ExitDecorations : public StructureHarness<L> {
 protected:
  static constexpr u32 draw_routine = 0x00F10000;
  // Image numbers in the Windows release lie 11 above the DOS ones, so the tests give DOS numbers
  // and add this.
  static constexpr u16 offset = L::is_dos ? 0 : 11;
  std::vector<Drawn> drawn;

  void SetUp() override {
    this->set_dword(L::render_driver_table, draw_routine);
    // The driver keeps no register.
    this->t.stub(draw_routine, {.body = [this](CpuState&) {
                                  // The recorded call holds the registers as they arrived: number
                                  // in ECX, x in EAX, y in EBX, low words only.
                                  const auto& k = this->t.calls().back();
                                  drawn.push_back({static_cast<u16>(k.ecx), static_cast<i16>(k.eax),
                                                   static_cast<i16>(k.ebx)});
                                },
                                .kept = kept::none});
    this->set_region(0, 2);
    this->place(0, 1, 0, 100, 50, 1000, 2000);
    // With the camera at (990, 1900) the structure stands at view position (10, 100); the
    // positions expected below are this plus each detail's offset.
    this->put(L::camera_x, 990);
    this->put(L::camera_y, 1900);
  }
  u32 s() { return this->structure(0); }
  // Runs `r` on the structure; expects every register kept, or EBP and ESI
  // kept where the routine keeps only those.
  void decorate(recomp::Routine r, bool keeps_all, u32 eax = 0) {
    // Poison goes in first, or it would overwrite the inputs EBP and EAX set next.
    this->t.poison_registers();
    this->t.c.ebp = s();
    this->t.c.eax = eax;
    const CpuState before = this->t.c;
    this->run(r);
    if (keeps_all) {
      this->expect_registers_kept(before);
    } else {
      // ESI still holds its poison value here, so it has to survive the driver call, which keeps
      // nothing.
      EXPECT_EQ(this->t.c.ebp, before.ebp);
      EXPECT_EQ(this->t.c.esi, before.esi);
    }
  }
};
TYPED_TEST_SUITE(ExitDecorations, testing::Releases);

TYPED_TEST(ExitDecorations, BlinkLightChangesEveryFourCalls) {
  using L = TypeParam;
  const u16 off = this->offset;
  std::vector<u16> images;
  for (int i = 0; i < 17; ++i) this->decorate(L::draw_exit_blink_light, false);
  for (const Drawn& d : this->drawn) {
    EXPECT_EQ(d.x, 26);
    EXPECT_EQ(d.y, 148);
    images.push_back(d.image);
  }
  const u16 a = 2119 + off, b = 2120 + off;
  // The counter steps before the image is picked: the first run has only the calls that count 1, 2
  // and 3, and the fourth call switches to b. From then on each image lasts four calls.
  EXPECT_EQ(images, (std::vector<u16>{a, a, a, b, b, b, b, a, a, a, a, b, b, b, b, a, a}));
  EXPECT_EQ(this->byte(this->s() + SR::blink_counter), 1);
}

TYPED_TEST(ExitDecorations, CycleAnimationStepsOnlyWhileOwned) {
  using L = TypeParam;
  const u16 first = 2109 + this->offset;
  for (int i = 0; i < 5; ++i) this->decorate(L::draw_exit_cycle_animation, true);
  // Owner 4 counts as unowned. The frame is drawn first and stepped after, so five owned calls
  // leave frame 1, and both later calls draw it without moving on.
  this->set_region(0, 4);
  for (int i = 0; i < 2; ++i) this->decorate(L::draw_exit_cycle_animation, true);
  std::vector<u16> images;
  for (const Drawn& d : this->drawn) {
    EXPECT_EQ(d.x, 24);
    EXPECT_EQ(d.y, 132);
    images.push_back(d.image);
  }
  EXPECT_EQ(images, (std::vector<u16>{first, static_cast<u16>(first + 1), static_cast<u16>(first + 2),
                                      static_cast<u16>(first + 3), first, static_cast<u16>(first + 1),
                                      static_cast<u16>(first + 1)}));
  EXPECT_EQ(this->byte(this->s() + SR::cycle_frame), 1);
}

TYPED_TEST(ExitDecorations, WorkIndicatorBySignThenBusyFrame) {
  using L = TypeParam;
  const u16 off = this->offset;
  struct Case {
    u16 counter;
    u8 busy;
    u16 indicator;
  };
  // The counter's top bit decides: 0xFFFF and 0x8000 are negative and give 2114, while 0 goes with
  // the positive values.
  for (const Case k : {Case{0, 0, 2113}, Case{5, 7, 2113}, Case{0xFFFF, 3, 2114}, Case{0x8000, 1, 2114}}) {
    SCOPED_TRACE(::testing::Message() << "counter " << k.counter);
    this->drawn.clear();
    this->set_word(this->s() + SR::cycle_counter, k.counter);
    this->set_byte(this->s() + SR::busy_frame, k.busy);
    this->decorate(L::draw_exit_work_animation, false);
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{static_cast<u16>(k.indicator + off), 33, 139},
                                               {static_cast<u16>(2099 + off + k.busy), 20, 99}}));
  }
}

TYPED_TEST(ExitDecorations, StatusLampPlaceAndImageFromAx) {
  using L = TypeParam;
  const u16 off = this->offset;
  struct Case {
    // AL is the lamp's place, 29 pixels apart from x 23 on: place 2 gives 2 * 29 + 23 = 81. AH
    // picks the image in byte arithmetic: 0xFF + 67 wraps to 66, hence 2114.
    u16 ax;
    u16 image;
    i16 x;
  };
  // The image is 2048 plus the byte AH + 67 (78 in the Windows release).
  for (const Case k : {Case{0x100, 2116, 23}, Case{0x101, 2116, 52}, Case{0x002, 2115, 81}, Case{0xFF00, 2114, 23},
                       Case{0x0009, 2115, 9 * 29 + 13 + 10}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << "AX " << k.ax);
    this->drawn.clear();
    // The filled upper half of EAX must not reach the position or the image.
    this->decorate(L::draw_exit_status_lamp, true, 0xAB000000u | k.ax);
    const u16 image = static_cast<u16>(k.image + off);
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{image, k.x, 147}}));
  }
}

TYPED_TEST(ExitDecorations, SmokePuffsEveryNinthToTwelfthCall) {
  using L = TypeParam;
  std::deque<u16> values;
  u32 draws = 0;
  bool stubbed = false;
  this->script_stream(L::random_second_stream, {0x5, 0x2, 0xFF}, values, draws, stubbed);
  this->stub(L::spawn_random_map_sprite);
  // A puff comes when the countdown is found at 0, and the same call draws the next countdown. The
  // nine calls after call 0 only count down, so the next puff falls on call 10.
  std::vector<int> puffs;
  for (int call = 0; call < 24; ++call) {
    const std::size_t before = this->calls_of(L::spawn_random_map_sprite).size();
    this->decorate(L::emit_exit_structure_smoke, false);
    if (this->calls_of(L::spawn_random_map_sprite).size() != before) puffs.push_back(call);
  }
  // Countdowns 9 (5 -> 1 | 8), then 10, then 11.
  EXPECT_EQ(puffs, (std::vector<int>{0, 10, 21}));
  EXPECT_EQ(draws, 3u);
  // Calls 22 and 23 have taken two from the last countdown.
  EXPECT_EQ(this->byte(this->s() + SR::exit_smoke_countdown), 11 - 2);
  for (const auto& k : this->calls_of(L::spawn_random_map_sprite)) {
    EXPECT_EQ(k.eax & 0xFFFF, 1034u);  // a map point, not a view position
    EXPECT_EQ(k.ebx & 0xFFFF, 1987u);
  }
  EXPECT_TRUE(this->drawn.empty());
}

TYPED_TEST(ExitDecorations, DosSpareLampBesideTheStatusLamps) {
  using L = TypeParam;
  // For the Windows release the test body is empty and passes.
  if constexpr (L::is_dos) {
    this->decorate(Dos::draw_exit_spare_lamp, true, 0x0102);
    // The places of this lamp lie 31 apart, not 29 as with the status lamps.
    EXPECT_EQ(this->drawn, (std::vector<Drawn>{{2048 + 70, 2 * 31 + 12 + 10, 54 + 100}}));
  }
}

}  // namespace
}  // namespace kolv
