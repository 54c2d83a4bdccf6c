// The service points of the half-size terrain picture's build: one on each
// pass of the pixel loop and of the row loop.
#include <cstddef>
#include <string>
#include <utility>

#include "../core_services/core_services_fixture.h"
#include "front_end_screens/game_start.h"

namespace kolv::testing {
namespace {

class MapOverviewServicePoints : public ReleaseHarness<Dos> {
 protected:
  using L = Dos;
  MapOverviewServicePoints() {
    put(L::half_terrain_map_address, 0x00700000u);
    for (u32 v = 0; v < 256; ++v) set_byte(L::overview_terrain_table + v, v);
  }
};

TEST_F(MapOverviewServicePoints, TheBuildPassesOnePerPixelAndPerRow) {
  const std::pair<u16, u16> sizes[] = {{2, 2}, {8, 2}, {2, 8}, {16, 6}, {128, 128}, {64, 32}, {1, 128}};
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    put(L::map_width_tiles, width);
    put(L::map_height_tiles, height);
    const std::size_t columns = width / 2, rows = height / 2;
    std::size_t low = 0, high = 0;
    if (columns > 0 && rows > 0) {
      low = (columns - 1) * rows + (rows - 1);
      high = columns * rows + rows;
    }
    t.count_service_points();
    run(L::build_half_size_terrain_map);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    EXPECT_GE(n, low);
    EXPECT_LE(n, high);
  }
}

}  // namespace
}  // namespace kolv::testing
