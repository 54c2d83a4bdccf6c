// The service points of the key reads' loops: waiting for the buttons'
// release and flushing the waiting keys.
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The menu key check reports carry clear and the key read reports no key, so the routines run
// through without leaving for the front end.
template <class L>
class KeyboardServicePoints : public ReleaseHarness<L> {
 protected:
  KeyboardServicePoints() {
    this->t.stub(L::check_menu_keys.address, keeping(kept::all, [](CpuState& c) { c.cf = 0; }));
    this->t.stub(L::read_key_and_char.address, keeping(kept::none, [](CpuState& c) { c.eax = 0; }));
    this->t.stub(L::return_to_front_end.address, keeping(kept::none));
  }
};
TYPED_TEST_SUITE(KeyboardServicePoints, ::testing::Types<Win>);

// With the buttons held for 3 reads there are 5 in all: 3 down, one up that ends the wait, and the
// final one. The number of points may be one above the held reads, so the pass that sees the
// release may have a point or not.
TYPED_TEST(KeyboardServicePoints, TheReleaseWaitPassesAPointPerReadWithAButtonDown) {
  using L = TypeParam;
  auto& c = this->t.c;
  // The buttons stay down for `held` reads; the wait turns until they are
  // up, then reads once more.
  for (std::size_t held : {0u, 1u, 3u, 20u}) {
    std::size_t reads = 0;
    this->t.stub(L::read_mouse_state.address, keeping(kept::none, [&reads, held](CpuState& c) {
                   put(c, L::mouse_buttons, reads++ < held ? 1 : 0);
                 }));
    // Set anew for each run, because reading a key clears it.
    put(c, L::skip_menu_key_check, 1);
    this->t.count_service_points();
    this->run(L::wait_release_and_read_key);
    this->t.stop_counting_service_points();
    EXPECT_EQ(reads, held + 2);
    EXPECT_GE(this->t.service_points(), held) << held;
    EXPECT_LE(this->t.service_points(), held + 1) << held;
    this->t.forget_service_points();
  }
}

TYPED_TEST(KeyboardServicePoints, TheFlushPassesAPointPerKeyTaken) {
  using L = TypeParam;
  for (u32 keys : {0u, 1u, 3u, 30u}) {
    u32 waiting = keys;
    // Reports the state both in EAX and in the zero flag. The count is a local of this pass, so
    // the stub is set up again for each number of keys.
    this->t.stub(L::key_pending_shim.address, keeping(kept::none, [&waiting](CpuState& c) {
                   c.eax = waiting != 0;
                   c.zf = waiting == 0;
                 }));
    this->t.stub(L::read_key_shim.address, keeping(kept::none, [&waiting](CpuState&) { --waiting; }));
    this->t.count_service_points();
    this->run(L::flush_keyboard);
    this->t.stop_counting_service_points();
    EXPECT_EQ(waiting, 0u);
    EXPECT_GE(this->t.service_points(), keys) << keys;
    EXPECT_LE(this->t.service_points(), keys + 1) << keys;
    this->t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv
