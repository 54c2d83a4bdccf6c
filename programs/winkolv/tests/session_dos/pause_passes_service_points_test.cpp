// The service points between the passes of the DOS pause screen, run as the
// order executor calls it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus_end_world.h"

namespace kolv::testing {
namespace {

TEST(PausePassesServicePoints, EachPassAfterTheFirstComesThroughOne) {
  for (const std::size_t no_keys : {std::size_t{0}, std::size_t{1}, std::size_t{6}}) {
    SCOPED_TRACE(no_keys);
    DosBodyMenusEndWorld w;
    w.keys.assign(no_keys, -1);
    w.keys.push_back('p');
    std::vector<std::size_t> before;
    w.t.count_service_points([&w, &before](CpuState&) { before.push_back(w.t.calls().size()); });
    ASSERT_TRUE(w.t.run(D::pause_screen_dos.address));
    w.t.stop_counting_service_points();
    // The passes, by the calls of their fade step.
    std::vector<std::size_t> pass_starts;
    for (std::size_t i = 0; i < w.t.calls().size(); ++i)
      if (w.t.calls()[i].address == D::run_palette_fade_step.address) pass_starts.push_back(i);
    ASSERT_GE(pass_starts.size(), 3u + no_keys);
    for (std::size_t p = 1; p < pass_starts.size(); ++p) {
      std::size_t between = 0;
      for (const std::size_t b : before) between += b > pass_starts[p - 1] && b <= pass_starts[p];
      EXPECT_GE(between, 1u) << "before pass " << p + 1;
    }
  }
}

}  // namespace
}  // namespace kolv::testing
