// The service points of the line-shot table's loops: emptying the table
// and looking for a free record pass one on each record.
#include <cstddef>
#include <string>

#include "effects/line_shots.h"
#include "effects_harness.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

class LineShotServicePoints : public EffectsHarness<Dos> {
 protected:
  using L = Dos;
  static constexpr u32 shot(u32 n) { return L::line_shot_table + n * LineShotRecord::size; }
  std::size_t count_run(recomp::Routine r) {
    return count_service_points_of(*this, r);
  }
};

TEST_F(LineShotServicePoints, EmptyingTheTablePassesOnePerRecord) {
  for (u32 n = 0; n < line_shot_records; ++n) set_word(shot(n) + LineShotRecord::x, n);
  const std::size_t n = count_run(L::clear_line_shots);
  EXPECT_GE(n, line_shot_records - 1);
  EXPECT_LE(n, line_shot_records);
  for (u32 k = 0; k < line_shot_records; ++k) ASSERT_EQ(word(shot(k) + LineShotRecord::x), line_shot_free) << k;
}

TEST_F(LineShotServicePoints, TheSearchPassesOnePerRecordLookedAt) {
  // The records in use before the first free one; 200: the table is full.
  for (const u32 in_use : {0u, 1u, 3u, 150u, 199u, 200u}) {
    SCOPED_TRACE(std::to_string(in_use) + " records in use");
    run(L::clear_line_shots);
    for (u32 k = 0; k < in_use; ++k) set_word(shot(k) + LineShotRecord::x, 10 + k);
    const std::size_t n = count_run(L::find_free_line_shot);
    // A search that finds record k turns back k times and may check on
    // the pass that found it; a full table is 200 passes.
    const std::size_t passes = in_use < line_shot_records ? in_use + 1 : line_shot_records;
    EXPECT_GE(n, passes - 1);
    EXPECT_LE(n, passes);
    EXPECT_EQ(t.c.cf, in_use < line_shot_records ? 0 : 1);
    if (in_use < line_shot_records) {
      EXPECT_EQ(t.c.ebp, shot(in_use));
    }
  }
}

}  // namespace
}  // namespace kolv::testing
