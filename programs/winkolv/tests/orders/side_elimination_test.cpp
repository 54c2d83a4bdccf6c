/*
 * Tests how a pending elimination is copied into the first free entry of a queue of four. The
 * constructor installs the function table of the release under test, empties the queue and sets up
 * a pending elimination; each test then occupies entries and runs queue_side_elimination. The slot
 * search is a stub, so the results rest on the storing code.
 */
#include <gtest/gtest.h>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::testing::GuestHarness;

template <class L>
class SideElimination : public ::testing::Test {
 protected:
  SideElimination() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    // The slot finder as its contract tells it.
    t.stub(L::find_free_elimination_slot.address, {.body = [](CpuState& c) {
             // ESI steps along with the loop: on a hit it points at the free entry, and after four
             // taken ones it is 80 bytes past the start with the carry set.
             c.esi = L::elimination_queue;
             for (u32 k = 0; k < 4; ++k, c.esi += 20)
               if (rd32(c, c.esi) == 0xFFFFFFFFu) {
                 c.cf = 0;
                 return;
               }
             c.cf = 1;
           }});
    for (u32 k = 0; k < 4; ++k) wr32(t.c, L::elimination_queue + 20 * k, 0xFFFFFFFF);
    put(t.c, L::elimination_counter, 1);
    put(t.c, L::region_heir_side, 3);
    put(t.c, L::eliminated_side, 2);
  }
  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(SideElimination, Releases);

TYPED_TEST(SideElimination, StoresTheEliminationInTheFirstFreeEntry) {
  using L = TypeParam;
  for (bool link : {false, true}) {
    wr32(this->t.c, L::elimination_queue, 5);
    // The first pass fills this entry, so it has to be freed again before the linked pass.
    wr32(this->t.c, L::elimination_queue + 20, 0xFFFFFFFF);
    put(this->t.c, L::link_game_active, link);
    put(this->t.c, L::elimination_counter, 9);
    ASSERT_TRUE(this->t.run(L::queue_side_elimination.address));
    EXPECT_EQ(this->t.c.cf, 0);
    EXPECT_EQ(this->t.c.esi, L::elimination_queue + 20);
    // The entry starts with 1 although the counter was 9, followed by the heir at offset 4 and the
    // side as a byte at offset 8.
    EXPECT_EQ(rd32(this->t.c, L::elimination_queue + 20), 1u);
    EXPECT_EQ(rd32(this->t.c, L::elimination_queue + 24), 3u);
    EXPECT_EQ(rd8(this->t.c, L::elimination_queue + 28), 2);
    // In a game alone the counter is 1 afterwards; linked it keeps its value.
    EXPECT_EQ(get(this->t.c, L::elimination_counter), link ? 9u : 1u);
    EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

TYPED_TEST(SideElimination, AFullQueueTakesNothing) {
  using L = TypeParam;
  // The values 0 to 3 all count as taken, 0 included, since 0xFFFFFFFF alone means free.
  for (u32 k = 0; k < 4; ++k) wr32(this->t.c, L::elimination_queue + 20 * k, k);
  put(this->t.c, L::elimination_counter, 9);
  ASSERT_TRUE(this->t.run(L::queue_side_elimination.address));
  EXPECT_EQ(this->t.c.cf, 1);
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(rd32(this->t.c, L::elimination_queue + 20 * k), k);
  EXPECT_EQ(get(this->t.c, L::elimination_counter), 9u);
  EXPECT_EQ(get(this->t.c, L::region_heir_side), 3u);
  EXPECT_EQ(get(this->t.c, L::eliminated_side), 2u);
}

}  // namespace
}  // namespace kolv
