#include "../core_services/core_services_fixture.h"
#include "spans/translucent_span.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The jump tables filled as in the game's image, images and a panel in free
// memory.
template <class L>
class TranslucentSpanServicePoints : public ReleaseHarness<L> {
 public:
  TranslucentSpanServicePoints() {
    const u32 size = L::translucent_step_size;
    for (u32 w = 1; w <= 86; ++w)
      this->set_dword(L::translucent_high_table + 4 * w, L::translucent_high_first_step + size * (86 - w));
    for (u32 w = 1; w <= 43; ++w)
      this->set_dword(L::translucent_low_table + 4 * w, L::translucent_low_first_step + size * (43 - w));
    this->put(L::territory_image, 0x3000000);
    this->put(L::overview_terrain_image, 0x3200000);
    this->put(L::panel_picture_address, 0x3300000);
    this->put(L::overview_offset, 5);
    this->put(L::panel_stride, 96);
    this->stub(L::pick_territory_image, keeping(kept::all & ~kept::esi, [](CpuState& c) { c.esi = 0x3000000; }));
  }
};
TYPED_TEST_SUITE(TranslucentSpanServicePoints, Releases);

// One service point at every row's jump into its steps and one at the end of
// every row but the last: 2H - 1 for H rows, whatever the width and the run.
TYPED_TEST(TranslucentSpanServicePoints, EachRowPassesOneAtItsJumpAndOneAtItsEndButTheLast) {
  using L = TypeParam;
  struct Case {
    bool high;
    u32 w, h;
  };
  const Case cases[] = {{false, 1, 1}, {true, 86, 1}, {false, 43, 2}, {true, 43, 3}, {false, 20, 4}, {true, 86, 52}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.high ? "high " : "low ") << k.w << "x" << k.h);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->put(L::overview_width, k.w);
    this->put(L::overview_height, k.h);
    this->t.count_service_points();
    this->run(L::draw_span_translucent_unrolled);
    EXPECT_EQ(this->t.service_points(), 2 * k.h - 1);
    this->t.stop_counting_service_points();
    this->t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv
