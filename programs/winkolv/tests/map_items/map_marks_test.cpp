// The marks on the map: the free record and the frame's drawing of each
// mark with its overlay, mirrored when the stored x is negative.
#include <gtest/gtest.h>

#include "map_item_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Where the stand-ins of the side handlers and the drawing slot lie.
constexpr u32 side_handler(u32 side) { return 0x0DE00000u + 0x10u * side; }
constexpr u32 draw_slot_stub = 0x0DE10000u;

// One call of the drawing slot. The position is signed because a mark may start up to 16 pixels
// left of or above the view.
struct Drawn {
  i16 x, y;
  u16 image;
  bool operator==(const Drawn&) const = default;
};

// Sends the side handlers and the drawing slot to stubs, so draw_marks runs without a renderer and
// its draws collect in `drawn`. The camera at (1000, 400) and the view of 256 by 160 are the basis
// for the positions in the tests.
template <class L>
class MapItemTableMarks : public MapItemHarness<L> {
 protected:
  MapItemTableMarks() {
    for (u32 side = 0; side < 4; ++side) {
      this->set_dword(L::player_type_handler_table + 4 * side, side_handler(side));
      this->t.stub(side_handler(side), {.body = nullptr, .kept = kept_registers::none});
    }
    this->set_dword(L::render_driver_table + 4, draw_slot_stub);
    this->t.stub(draw_slot_stub, {.body =
                                      [this](CpuState&) {
                                        // The harness has listed the call by the time the body
                                        // runs, so the last entry is the draw in progress. The
                                        // working point is checked here because it has to hold the
                                        // same position during the draw.
                                        const StubCall& k = this->t.calls().back();
                                        drawn.push_back({static_cast<i16>(k.eax), static_cast<i16>(k.ebx),
                                                         static_cast<u16>(k.ecx)});
                                        EXPECT_EQ(this->get(L::working_point_x), static_cast<u16>(k.eax));
                                        EXPECT_EQ(this->get(L::working_point_y), static_cast<u16>(k.ebx));
                                      },
                                  .kept = kept_registers::none});
    this->put(L::mark_base_image, 2000);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 400);
    this->put(L::view_width, 256);
    this->put(L::view_height, 160);
  }
  // The x word does three jobs: 0 marks a free record, a negative value a mirrored mark, and its
  // magnitude is the map position.
  void mark(u32 n, i16 x, u16 y, u8 side) {
    const u32 at = L::mark_table + n * MARK_RECORD_SIZE;
    this->set_word(at + Mark::x, static_cast<u16>(x));
    this->set_word(at + Mark::y, y);
    this->set_byte(at + Mark::side, side);
  }
  std::vector<Drawn> drawn;
};
TYPED_TEST_SUITE(MapItemTableMarks, Releases);

TYPED_TEST(MapItemTableMarks, TheFirstFreeRecordOrCarryWhenAllAreUsed) {
  using L = TypeParam;
  this->mark(0, 5, 5, 0);
  // A negative x counts as used, so the search must compare with 0 and not with the sign. The
  // first free record is then number 2.
  this->mark(1, -7, 5, 0);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::find_free_mark);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, L::mark_table + 2 * MARK_RECORD_SIZE);
  // The counter still includes the record that was found, so two used records before it leave
  // MARK_COUNT - 2.
  EXPECT_EQ(this->t.c.ecx, MARK_COUNT - 2);
  this->expect_registers_kept(before, kept_registers::ecx | kept_registers::edi);
  for (u32 n = 0; n < MARK_COUNT; ++n) this->mark(n, 1, 1, 0);
  this->run(L::find_free_mark);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, L::mark_table + MARK_COUNT * MARK_RECORD_SIZE);
}

TYPED_TEST(MapItemTableMarks, MarksWithinSixteenPixelsOfTheViewAreDrawnWithTheirOverlay) {
  using L = TypeParam;
  const u16 overlay = L::is_dos ? 317 : 318;
  struct Case {
    i16 x;
    u16 y;
    bool shown;
  };
  // The bounds are inclusive and relative to the camera: x from -16 to 256 and y from -16 to 160.
  // The margin of 16 is on the left and top; on the right and bottom the limit is the view's own
  // size.
  const Case cases[] = {
      {1000 - 16, 450, true}, {1000 - 17, 450, false}, {1000 + 256, 450, true}, {1000 + 257, 450, false},
      {1100, 400 - 16, true}, {1100, 400 - 17, false}, {1100, 400 + 160, true}, {1100, 400 + 161, false},
  };
  for (const Case& k : cases) {
    this->mark(0, k.x, k.y, 2);
    this->drawn.clear();
    this->t.forget_calls();
    this->run(L::draw_marks);
    // The side's handler runs first, whether the mark is seen or not.
    ASSERT_FALSE(this->calls().empty());
    EXPECT_EQ(this->calls()[0], side_handler(2)) << k.x << "," << k.y;
    // The handler gets the side number in ebx.
    EXPECT_EQ(this->t.calls()[0].ebx, 2u);
    const i16 sx = static_cast<i16>(k.x - 1000), sy = static_cast<i16>(k.y - 400);
    // The base image is drawn before the overlay at the same point, so the order in the list
    // matters.
    const std::vector<Drawn> expected =
        k.shown ? std::vector<Drawn>{{sx, sy, 2000}, {sx, sy, overlay}} : std::vector<Drawn>{};
    EXPECT_EQ(this->drawn, expected) << k.x << "," << k.y;
  }
}

TYPED_TEST(MapItemTableMarks, AMirroredMarkTakesTheNextImagesAndAFreeOneIsNeverDrawn) {
  using L = TypeParam;
  const u16 overlay = L::is_dos ? 317 : 318;
  this->mark(3, 0, 450, 1);  // x 0 reads as a free record
  // The sign is dropped for the position, 1100 - 1000 = 100, and both images move on by one, to
  // 2001 and overlay + 1.
  this->mark(7, -1100, 450, 3);
  this->mark(49, 1050, 420, 0);
  this->run(L::draw_marks);
  // Records are handled in table order. Side 1 is missing, so a free record skips its handler too,
  // unlike a used mark that is merely out of view.
  EXPECT_EQ(this->calls(), (std::vector<u32>{side_handler(3), draw_slot_stub, draw_slot_stub, side_handler(0),
                                             draw_slot_stub, draw_slot_stub}));
  EXPECT_EQ(this->drawn, (std::vector<Drawn>{{100, 50, 2001},
                                             {100, 50, static_cast<u16>(overlay + 1)},
                                             {50, 20, 2000},
                                             {50, 20, overlay}}));
  // A mirrored mark out of sight leaves its stored x in the working point.
  this->mark(7, -3000, 450, 3);
  this->mark(49, 0, 0, 0);
  this->drawn.clear();
  this->run(L::draw_marks);
  EXPECT_TRUE(this->drawn.empty());
  EXPECT_EQ(this->get(L::working_point_x), static_cast<u16>(-3000));
}

}  // namespace
}  // namespace kolv
