#include <vector>

#include "../render/render_fixture.h"

namespace kolv {
namespace {

// Bars from a filled and an empty image of 6 rows, 80 bytes wide (the high
// resolution's two-side bar; the low resolution uses their first 40 bytes
// of each 80-byte row as a 40-byte row of its own).
template <class L>
class StatusBar : public RenderHarness<L> {
 public:
  static constexpr u32 bar_picture = 0x2100000;
  static constexpr u32 filled = 69, empty = 71;
  StatusBar() {
    std::vector<typename RenderHarness<L>::Image> images(81, {1, 1});
    images[filled] = images[empty] = {6, 80};
    this->level_block(images, [](u32 n, u32 i) { return static_cast<u8>(i * 5 + (n == filled ? 1 : 2)); });
    this->put(L::bottom_bar_picture, bar_picture);
    for (u32 i = 0; i < 0x3000; ++i) this->set_byte(bar_picture + i, 0xAA);
  }
  void draw(u32 width, u32 bar_width, u32 place) {
    this->t.poison_registers();
    this->t.c.eax = filled;
    this->t.c.ebx = empty;
    this->t.c.ecx = width;
    this->t.c.ebp = bar_width;
    this->t.c.edi = place;
    this->run(L::draw_status_bar);
    EXPECT_EQ(this->t.c.ebp, bar_width);
  }
};
TYPED_TEST_SUITE(StatusBar, Releases);

TYPED_TEST(StatusBar, TheBarIsStretchedFromTheFilledAndEmptyImages) {
  using L = TypeParam;
  struct Case {
    u8 high;
    u32 width, bar_width;
    u32 shown;  // the filled columns drawn
  };
  const Case cases[] = {{0, 15, 40, 15}, {0, 0, 40, 0},  {0, 40, 40, 40}, {0, 41, 40, 40}, {0, 0xFFFFFFF0, 40, 40},
                        {1, 33, 80, 33}, {1, 0, 80, 0}, {1, 80, 80, 80}};
  const u8 low_rows[] = {0, 1, 1, 1, 1, 1, 1, 2};
  const u8 filled_rows[] = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4};
  const u8 empty_rows[] = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 5};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "high " << int{k.high} << " width " << k.width);
    for (u32 i = 0; i < 0x3000; ++i) this->set_byte(TestFixture::bar_picture + i, 0xAA);
    this->put(L::high_resolution_flag, k.high);
    const u32 pitch = k.high ? 544 : 272, rows = k.high ? 16 : 8, place = 2 * pitch + 9;
    this->draw(k.width, k.bar_width, place);
    const u32 f = this->image_pixels(TestFixture::filled), e = this->image_pixels(TestFixture::empty);
    for (u32 d = 0; d < rows + 1; ++d) {
      for (u32 x = 0; x < k.bar_width + 1; ++x) {
        u8 expected = 0xAA;
        if (d < rows && x < k.bar_width) {
          const u32 source_row = k.high ? (x < k.shown ? filled_rows[d] : empty_rows[d]) : low_rows[d];
          expected = this->byte((x < k.shown ? f : e) + source_row * k.bar_width + x);
        }
        ASSERT_EQ(this->byte(TestFixture::bar_picture + place + d * pitch + x), expected) << d << " " << x;
      }
    }
  }
}

// The Windows table's address inside the bar routine reads as a far return:
// it takes the return address and the code selector's dword off the stack
// and changes nothing else.
TEST(WindowsStatusBar, TheAddressInsideTheBarRoutineIsAFarReturn) {
  StatusBar<Win> bar;
  recomp::push32(bar.t.c, 0x1B);
  bar.t.poison_registers();
  const CpuState before = bar.t.c;
  EXPECT_TRUE(bar.t.run(Win::status_bar_inner_4623e8.address));
  EXPECT_EQ(bar.t.c.esp, recomp::testing::initial_stack_pointer);
  bar.expect_registers_kept(before);
  for (u32 i = 0; i < 0x3000; ++i) ASSERT_EQ(bar.byte(StatusBar<Win>::bar_picture + i), 0xAA) << i;
}

}  // namespace
}  // namespace kolv
