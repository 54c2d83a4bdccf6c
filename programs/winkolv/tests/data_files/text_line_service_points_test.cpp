// The service points of the text line's walk over its bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_files/session_support.h"
#include "fake_files.h"
#include "guest_harness.h"
#include "release_table.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::testing::GuestHarness;
using testing::put_bytes;
namespace kept = recomp::testing::kept_registers;

constexpr u32 line_at = 0x00680000;

template <class L>
class TextLineServicePoints : public ::testing::Test {};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(TextLineServicePoints, Releases);

TYPED_TEST(TextLineServicePoints, TheLineWalkPassesAPointPerByteBeforeItsEnd) {
  using L = TypeParam;
  GuestHarness t;
  testing::install_release(t, L::is_dos);
  constexpr u32 direct_drawing = L::is_dos ? 0x1070000u : 0x470000u;
  wr32(t.c, L::render_driver_table + 32 * 4, direct_drawing);
  t.stub(direct_drawing, {.kept = kept::none});
  struct Case {
    std::vector<u8> bytes;  // the line's bytes before its end
    u8 end;
  };
  // Letters, blanks and line feeds are all stepped over; 0, 255 and 13
  // end the line.
  for (const Case& k : {Case{{}, 0}, Case{{}, 255}, Case{{'A'}, 0}, Case{{'A', ' ', 'B'}, 13},
                        Case{{10, 'x', ' ', ' ', 10}, 255}, Case{std::vector<u8>(40, 'w'), 0}}) {
    std::vector<u8> line = k.bytes;
    line.push_back(k.end);
    line.push_back('z');  // past the end: never reached
    put_bytes(t.c, line_at, line);
    t.c.eax = 8, t.c.ebx = 190, t.c.ecx = 0xFF00, t.c.esi = line_at;
    t.count_service_points();
    ASSERT_TRUE(t.run(L::draw_text_line_at.address));
    t.stop_counting_service_points();
    const std::size_t n = k.bytes.size();
    EXPECT_GE(t.service_points(), n) << n << " bytes ended by " << int{k.end};
    EXPECT_LE(t.service_points(), n + 1) << n << " bytes ended by " << int{k.end};
    t.forget_service_points();
  }
}

}  // namespace
}  // namespace kolv
