// The service points that the producible type list passes: one loop over the
// 32 types inside one loop over the levels up to the development value.
#include <vector>

#include "../core_services/service_point_counts.h"
#include "../core_services/core_services_fixture.h"
#include "production_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;
namespace kept = recomp::testing::kept_registers;

template <class L>
class TypeListServicePoints : public ProductionHarness<L> {};
TYPED_TEST_SUITE(TypeListServicePoints, Releases);

TYPED_TEST(TypeListServicePoints, EveryLevelWalksAllTypes) {
  using L = TypeParam;
  constexpr u32 kind = ObjectTypeRecord::threshold_type1;
  struct Case {
    u32 development;
    std::size_t levels;
  };
  for (const Case k : {Case{0, 1}, Case{1999, 1}, Case{2000, 2}, Case{3500, 3}, Case{9000, 9}}) {
    SCOPED_TRACE(::testing::Message() << "development value " << k.development);
    ProductionHarness<L> f;
    // The class test and the insertion step are stubs: only the list's own
    // loops count.
    f.stub(L::find_byte_in_class_list, {.body = [](CpuState& c) { c.cf = false; }});
    f.stub(L::bubble_last_type_entry);
    f.set_class_list({3});
    f.define_type(0, kind, 1, 3);
    f.define_type(17, kind, 2, 3);
    f.define_type(31, kind, 1, 3);
    f.set_development(k.development);
    auto& c = f.t.c;
    c.ebx = kind;
    c.esi = f.class_list;
    c.ebp = f.structure;
    const std::size_t counted = count_service_points_of(f, L::build_producible_type_list);
    // Each turn of the type loop passes the service point (or each turn but
    // the last), and so does each step on to the next level.
    const std::size_t between_levels = k.levels - 1;
    EXPECT_GE(counted, 31 * k.levels + between_levels);
    EXPECT_LE(counted, 32 * k.levels + between_levels);
    EXPECT_EQ(c.ecx, k.levels == 1 ? 2u : 3u);
  }
}

}  // namespace
}  // namespace kolv
