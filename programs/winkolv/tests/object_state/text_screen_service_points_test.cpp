// The loops of the text screen's output routines pass the service point, so
// that the pointer's event routine can run between their steps.
#include "text_screen_fixture.h"

namespace kolv {
namespace {

using testing::texts;
using testing::TextScreen;

template <class L>
class TextScreenServicePoints : public TextScreen<L> {
 public:
  std::size_t counted(recomp::Routine r) {
    this->t.count_service_points();
    this->run(r);
    const std::size_t n = this->t.service_points();
    this->t.stop_counting_service_points();
    return n;
  }
};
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
    const std::size_t n = h.counted(L::print_text);
    EXPECT_EQ(h.t.c.esi, texts + letters + 1);
    EXPECT_GE(n, letters);
    EXPECT_LE(n, letters + 1);
  }
}

TYPED_TEST(TextScreenServicePoints, EightDigitsPassSevenOrEight) {
  using L = TypeParam;
  this->t.c.eax = 0x12AB;
  this->t.c.edi = texts;
  const std::size_t n = this->counted(L::write_hex8);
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
    EXPECT_GE(h.counted(L::draw_text_box), height - 3u);
  }
}

}  // namespace
}  // namespace kolv
