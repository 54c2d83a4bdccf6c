#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

constexpr u32 nodes = 4800;

// Every node in use but the one a case frees; the path releases as stubs.
template <class L>
class PathClaimServicePoints : public HandlerWorld<L> {
 public:
  static constexpr u32 node(u32 i) { return L::path_node_table + 8 * i; }

  PathClaimServicePoints() {
    for (u32 i = 0; i < nodes; ++i) this->set_dword(node(i) + 4, 0x1000 + i);
    for (recomp::Routine r : {L::release_object_paths, L::release_object_alternate_path, L::set_object_own_path})
      this->stub(r);
  }
  std::size_t claim(recomp::Routine entry) {
    this->t.c.eax = 100, this->t.c.ebx = 200, this->t.c.ebp = this->object;
    this->t.count_service_points();
    this->run(entry);
    const std::size_t n = this->t.service_points();
    this->t.stop_counting_service_points();
    return n;
  }
};
TYPED_TEST_SUITE(PathClaimServicePoints, Releases);

// The search passes one service point between its passes (or one a pass);
// the insert entry's jump back into the search adds one.
TYPED_TEST(PathClaimServicePoints, TheSearchPassesOneAPass) {
  using L = TypeParam;
  constexpr u32 full = nodes;  // no node free: every pass is made
  for (u32 taken : {0u, 1u, 3u, 250u, nodes - 1, full}) {
    for (bool insert : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "node " << taken << (insert ? " insert" : " new path"));
      TestFixture w;
      if (taken != full) w.set_dword(w.node(taken) + 4, 0xFFFFFFFF);
      const std::size_t passes = taken == full ? nodes : taken + 1;
      const std::size_t n = w.claim(insert ? L::claim_cell_entry_clearing_mode : L::claim_cell_entry_for_object_path);
      EXPECT_EQ(w.t.c.cf, taken == full);
      EXPECT_GE(n, passes - 1 + insert);
      EXPECT_LE(n, passes + insert);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
