// The loops of the text screen's output routines pass the service point, so
// that the pointer's event routine can run between their steps.
#include <string>
#include <vector>

#include "text_screen_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::texts;
using testing::TextScreen;

template <class L>
class TextScreenServicePoints : public TextScreen<L> {};
TYPED_TEST_SUITE(TextScreenServicePoints, Releases);

// A text of n letters is n + 1 bytes read: one service point between reads,
// or one a read.
TYPED_TEST(TextScreenServicePoints, ATextPassesOneAByte) {
  using L = TypeParam;
  for (const u32 letters : {0u, 1u, 3u, 40u, 300u}) {
    SCOPED_TRACE(::testing::Message() << letters << " letters");
    TextScreenServicePoints<L> h;
    h.store(texts, std::string(letters, 'A') + "$");
    h.t.c.esi = texts;
    h.t.c.edi = 0;
    recomp::set_ah(h.t.c, 0x07);
    const std::size_t n = count_service_points_of(h, L::print_text);
    EXPECT_EQ(h.t.c.esi, texts + letters + 1);
    EXPECT_GE(n, letters);
    EXPECT_LE(n, letters + 1);
  }
}

// Codes are read like letters: a new line, an ignored byte, the colour
// codes and the written space each take a read of their own.
TYPED_TEST(TextScreenServicePoints, CodesTakeAReadEach) {
  using L = TypeParam;
  const std::vector<u8> text = {'A', 13, 'B', 10, 0x84, 0x9E, 'C', 17, 0xA1, '$'};
  const std::size_t before_the_end = text.size() - 1;
  this->store(texts, text);
  this->t.c.esi = texts;
  this->t.c.edi = 0;
  recomp::set_ah(this->t.c, 0x07);
  const std::size_t n = count_service_points_of(*this, L::print_text);
  EXPECT_GE(n, before_the_end);
  EXPECT_LE(n, before_the_end + 1);
}

TYPED_TEST(TextScreenServicePoints, EightDigitsPassSevenOrEight) {
  using L = TypeParam;
  this->t.c.eax = 0x12AB;
  this->t.c.edi = texts;
  const std::size_t n = count_service_points_of(*this, L::write_hex8);
  EXPECT_GE(n, 7u);
  EXPECT_LE(n, 8u);
}

// A box of height h has h - 2 middle rows, at least one service point
// between each two of them.
TYPED_TEST(TextScreenServicePoints, ABoxPassesOneBetweenMiddleRows) {
  using L = TypeParam;
  for (const u16 height : {u16{3}, u16{4}, u16{7}, u16{20}}) {
    SCOPED_TRACE(::testing::Message() << "height " << height);
    TextScreenServicePoints<L> h;
    h.t.c.ebx = 2 << 8 | 3;
    h.t.c.ecx = 10;
    h.t.c.edx = height;
    h.t.c.eax = 0xB0;
    EXPECT_GE(count_service_points_of(h, L::draw_text_box), height - 3u);
  }
}

// The frame's side and middle columns are drawn row by row down the
// screen: at least one loop over the 35 rows of the blue sides, one over the
// 34 rows of its middle columns and one over the 13 rows of the red part.
TYPED_TEST(TextScreenServicePoints, TheFramesColumnsPassOneARow) {
  using L = TypeParam;
  EXPECT_GE(count_service_points_of(*this, L::draw_error_screen_frame), 34u + 33u + 12u);
}

}  // namespace
}  // namespace kolv
