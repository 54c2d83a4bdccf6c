#include <vector>

#include "../core_services/core_services_fixture.h"
#include "span_step_tables.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The overview box's span routines with the service points counted: at each
// visit the row counter is noted, so the visits' places show as well as
// their number.
template <class L>
class SpanServicePoints : public ReleaseHarness<L>, public testing::SpanSteps<L> {
 public:
  static constexpr u32 image = 0x3000000;
  static constexpr u32 terrain = 0x3100000;
  static constexpr u32 background = 0x3200000;
  static constexpr u32 panel = 0x3400000;

  SpanServicePoints() {
    testing::SpanSteps<L>::fill_tables(*this);
    this->put(L::overview_marks_image, image);
    this->put(L::overview_terrain_image, terrain);
    this->put(L::territory_fill_image, background);
    this->put(L::saved_territory_fill_image, background);
    this->put(L::overview_blink_countdown, 0);
    this->put(L::panel_picture_address, panel);
    this->put(L::overview_offset, 0);
    this->stub(L::select_span_background,
               keeping(kept::all & ~kept::esi, [this](CpuState& c) { c.esi = this->get(L::territory_fill_image); }));
  }

  // Runs routine `r` over w x rows with the service points counted; returns
  // the register `counter` at each visit.
  std::vector<u32> visits(recomp::Routine r, bool high, u32 w, u32 rows, u32 CpuState::*counter) {
    this->put(L::high_resolution_flag, high ? 1 : 0);
    this->put(L::panel_stride, high ? 96 : 48);
    this->put(L::overview_width, w);
    this->put(L::overview_height, rows);
    std::vector<u32> seen;
    this->t.count_service_points([&seen, counter](CpuState& c) { seen.push_back(c.*counter); });
    this->run(r);
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->t.service_points(), seen.size());
    return seen;
  }
};
TYPED_TEST_SUITE(SpanServicePoints, Releases);

struct SpanCase {
  bool high;
  u32 width, rows;
};
// One row, a few, and the whole box of each resolution.
constexpr SpanCase span_cases[] = {{false, 1, 1}, {false, 43, 1}, {false, 5, 2},  {false, 43, 3},
                                   {false, 43, 52}, {true, 1, 1},  {true, 86, 3}, {true, 86, 104}};

// The unrolled routines test the service point at the loop head before each
// row and again on the row loop's jump back: one row passes it once, and
// each further row twice, with the row counter already stepped.
TYPED_TEST(SpanServicePoints, TheUnrolledRoutinesPassItBeforeEachRowAndOnEachJumpBack) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::copy_span_unrolled, L::draw_span_remapped_unrolled}) {
    for (const SpanCase& k : span_cases) {
      SCOPED_TRACE(::testing::Message() << std::hex << r.address << std::dec << " high " << k.high << " " << k.width
                                        << " x " << k.rows);
      std::vector<u32> want{k.rows};
      for (u32 left = k.rows - 1; left > 0; --left) want.insert(want.end(), {left, left});
      EXPECT_EQ(this->visits(r, k.high, k.width, k.rows, &CpuState::ecx), want);
      EXPECT_EQ(this->t.service_points(), 2 * k.rows - 1);
    }
  }
}

// The copy by string moves passes it only on the jump back between rows,
// with the rows still to copy in EDX; the string moves pass none.
TYPED_TEST(SpanServicePoints, TheCopyByStringMovesPassesItOnlyBetweenRows) {
  using L = TypeParam;
  for (const SpanCase& k : span_cases) {
    for (const u32 w : {0u, 3u, k.width}) {
      SCOPED_TRACE(::testing::Message() << "high " << k.high << " " << w << " x " << k.rows);
      std::vector<u32> want;
      for (u32 left = k.rows - 1; left > 0; --left) want.push_back(left);
      EXPECT_EQ(this->visits(L::copy_span_dwords, k.high, w, k.rows, &CpuState::edx), want);
    }
  }
}

// Entered at one of its steps (as a jump from elsewhere would), the unrolled
// copy runs its rows on with the same service points as from its entry but
// for the head's test before the first row.
TYPED_TEST(SpanServicePoints, ARowStartedAtAStepPassesItOnEachJumpBack) {
  using L = TypeParam;
  using F = TestFixture;
  for (const u32 rows : {1u, 2u, 5u}) {
    SCOPED_TRACE(rows);
    this->put(L::overview_width, 4);
    this->put(L::panel_stride, 48);
    this->t.c.ebp = F::image;
    this->t.c.edi = F::panel;
    this->t.c.ecx = rows;
    this->t.c.edx = F::copy_step(false, 4);
    this->t.c.eax = 0;
    this->t.count_service_points();
    ASSERT_TRUE(this->t.run(F::copy_step(false, 4)));
    this->t.stop_counting_service_points();
    EXPECT_EQ(this->t.service_points(), 2 * (rows - 1));
  }
}

}  // namespace
}  // namespace kolv
