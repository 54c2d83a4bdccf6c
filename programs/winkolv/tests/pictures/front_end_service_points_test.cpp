// The walk over the front end's hot-spot lists with the service points
// counted: one per record or end marker walked over.
#include <vector>

#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

using L = Win;

class FrontEndServicePoints : public ReleaseHarness<Win> {
 public:
  static constexpr u32 source = L::front_end_hotspot_source;
  static constexpr u32 size = L::front_end_hotspot_bytes;
  static constexpr u32 record_bytes = 28;

  // The source with a record at each of `records` (byte offsets) and end
  // markers everywhere else; returns how many items the walk meets.
  std::size_t lay_out(const std::vector<u32>& records) {
    for (u32 a = 0; a < size; a += 4) set_dword(source + a, 0xFFFFFFFFu);
    std::size_t items = 0;
    u32 at = 0;
    for (const u32 r : records) {
      items += (r - at) / 4 + 1;
      for (u32 i = 0; i < record_bytes; i += 4) set_dword(source + r + i, 0x00010002u + i);
      at = r + record_bytes;
    }
    return items + (size - at) / 4;
  }
};

TEST_F(FrontEndServicePoints, TheWalkPassesItAfterEachRecordOrMarker) {
  struct Case {
    const char* name;
    std::vector<u32> records;
  };
  const Case cases[] = {
      {"markers only", {}},
      {"one record first", {0}},
      {"two lists", {0, 28, 60}},
      {"a record at the end", {size - record_bytes}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::size_t items = lay_out(k.records);
    t.count_service_points();
    run(L::build_shifted_hotspot_tables);
    t.stop_counting_service_points();
    EXPECT_EQ(t.c.esi, L::front_end_hotspots_low);
    EXPECT_GE(t.service_points(), items - 1);
    EXPECT_LE(t.service_points(), items);
  }
}

}  // namespace
}  // namespace kolv::testing
