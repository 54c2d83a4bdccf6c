/*
 * Checks the movie's palette fade in both releases by filling whole palettes with one level,
 * starting a fade and comparing the shown palette after each step. A start takes the shown palette
 * as the beginning and the pending one as the goal, so both have to be filled before it. The steps
 * then move the shown palette along until movie_fade_steps is -1, the idle state. In the DOS
 * release a step of a running fade also sends the palette on through a stubbed call, and the tests
 * count those calls.
 */
#include <gtest/gtest.h>

#include "movie_file_support.h"
#include "movies/movie_fades.h"

namespace kolv::testing {
namespace {

template <class L>
class FadeMachine : public MovieMachine<L> {
 public:
  void fill(u32 palette, u8 level) { recomp::fill_guest(this->t.c, palette, level, movie_palette_bytes); }
  std::vector<u8> shown() { return this->guest_bytes(L::movie_shown_palette, movie_palette_bytes); }
  static std::vector<u8> all(u8 level) { return std::vector<u8>(movie_palette_bytes, level); }
  void start(recomp::i32 steps) { this->call(L::start_movie_palette_fade, {static_cast<u32>(steps)}); }
  // One step, with the registers the step keeps checked.
  void step() {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->call(L::step_movie_palette_fade);
    for (u32 CpuState::*r : {&CpuState::ebx, &CpuState::esi, &CpuState::edi}) EXPECT_EQ(this->t.c.*r, before.*r);
    if constexpr (L::is_dos) {
      // The DOS step leaves everything but EAX as it was, so three more registers are checked
      // there.
      for (u32 CpuState::*r : {&CpuState::ecx, &CpuState::edx, &CpuState::ebp}) EXPECT_EQ(this->t.c.*r, before.*r);
    }
  }
  // The palettes the DOS copy sent to the colour registers.
  std::size_t palettes_sent() const {
    std::size_t n = 0;
    for (const StubCall& call : this->t.calls()) {
      if (call.address == Dos::set_movie_palette_dos.address) {
        EXPECT_EQ(call.eax, Dos::movie_shown_palette);
        ++n;
      }
    }
    return n;
  }
};

// The machine is a base class beside the gtest fixture, so a test can also build further machines
// of its own.
template <class L>
class MoviePaletteFades : public ::testing::Test, public FadeMachine<L> {};

TYPED_TEST_SUITE(MoviePaletteFades, MovieReleases);

TYPED_TEST(MoviePaletteFades, AnImmediateChangeIsShownAtTheNextStep) {
  using L = TypeParam;
  for (u32 i = 0; i < movie_palette_bytes; ++i) recomp::wr8(this->t.c, L::movie_pending_palette + i, i % 64);
  this->fill(L::movie_shown_palette, 5);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  // With 0 steps the start itself copies the pending palette to the shown one, but sending it and
  // going idle wait for the next step.
  this->start(0);
  if constexpr (L::is_dos) {
    for (u32 CpuState::*r : {&CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi})
      EXPECT_EQ(this->t.c.*r, before.*r);
  }
  EXPECT_EQ(get(this->t.c, L::movie_fade_steps), 0);
  EXPECT_EQ(this->shown(), this->guest_bytes(L::movie_pending_palette, movie_palette_bytes));
  EXPECT_EQ(this->palettes_sent(), 0u);
  this->step();
  EXPECT_EQ(get(this->t.c, L::movie_fade_steps), -1);
  EXPECT_EQ(this->palettes_sent(), L::is_dos ? 1u : 0u);
  EXPECT_EQ(this->shown(), this->guest_bytes(L::movie_pending_palette, movie_palette_bytes));
}

TYPED_TEST(MoviePaletteFades, AFadeOfNStepsTakesNPlusOneSteps) {
  using L = TypeParam;
  struct Case {
    u8 from, to;
    recomp::i32 steps;
    std::vector<u8> shown;
  };
  // The first step shows the starting level, hence one more step than asked for. From 0 to 63 in
  // 7, step s shows 63 * s / 7: 0, 9, 18 and so on to 63.
  const Case cases[] = {
      {0, 63, 7, {0, 9, 18, 27, 36, 45, 54, 63}},
      {63, 0, 3, {63, 42, 21, 0}},
      {10, 10, 1, {10, 10}},
  };
  for (const Case& k : cases) {
    // A new machine for each case keeps the count of palettes sent from running on.
    FadeMachine<L> m;
    m.fill(L::movie_shown_palette, k.from);
    m.fill(L::movie_pending_palette, k.to);
    m.start(k.steps);
    EXPECT_EQ(get(m.t.c, L::movie_fade_position), 0);
    m.fill(L::movie_pending_palette, 33);  // the fade keeps its own copy
    for (std::size_t s = 0; s < k.shown.size(); ++s) {
      EXPECT_NE(get(m.t.c, L::movie_fade_steps), -1) << s;
      m.step();
      EXPECT_EQ(m.shown(), m.all(k.shown[s])) << int{k.from} << " step " << s;
    }
    EXPECT_EQ(get(m.t.c, L::movie_fade_steps), -1);
    EXPECT_EQ(m.palettes_sent(), L::is_dos ? k.shown.size() : 0u);
  }
}

TYPED_TEST(MoviePaletteFades, AnIdleFadeChangesNothing) {
  using L = TypeParam;
  put(this->t.c, L::movie_fade_steps, -1);
  this->fill(L::movie_shown_palette, 7);
  // A goal unlike the shown level would give away an idle step that still moved the colours.
  this->fill(L::movie_fade_to, 50);
  this->step();
  EXPECT_EQ(this->shown(), this->all(7));
  EXPECT_TRUE(this->t.calls().empty());
}

TYPED_TEST(MoviePaletteFades, AnInterruptedFadeGoesOnFromTheColoursShown) {
  using L = TypeParam;
  this->fill(L::movie_shown_palette, 0);
  this->fill(L::movie_pending_palette, 63);
  this->start(7);
  // Three steps show 0, 9 and 18, so the fade is cut off at 18.
  for (int i = 0; i < 3; ++i) this->step();
  ASSERT_EQ(this->shown(), this->all(18));
  this->fill(L::movie_pending_palette, 0);
  this->start(2);
  // The new fade runs from 18 to 0 in 2 steps, with 18 shown again first.
  for (u8 level : {18, 9, 0}) {
    this->step();
    EXPECT_EQ(this->shown(), this->all(level));
  }
}

TYPED_TEST(MoviePaletteFades, LevelsAbove127AreReadUnsignedByDosAndSignedByWindows) {
  using L = TypeParam;
  this->fill(L::movie_shown_palette, 0);
  this->fill(L::movie_pending_palette, 200);
  this->start(2);
  this->step();
  this->step();
  // Halfway from 0 to 200 is 100 when read unsigned. Read signed, 200 is -56, its half is -28, and
  // that is 228 as a byte; the last step gives 200 either way.
  EXPECT_EQ(this->shown(), this->all(L::is_dos ? 100 : 228));
  this->step();
  EXPECT_EQ(this->shown(), this->all(200));
}

}  // namespace
}  // namespace kolv::testing
