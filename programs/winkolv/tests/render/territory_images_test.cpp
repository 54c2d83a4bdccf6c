/*
 * Checks how the fill and outline images are built from the region records, and how drawing
 * alternates between the saved pair and the new pair after a change of owner. Starting a blink
 * saves the present images, rebuilds them and sets a counter. Each draw counts it down, and the
 * two selectors choose the saved or the new image by its value. The saving has to come before the
 * rebuild, or both pairs would show the new owner.
 */
#include <tuple>
#include <vector>

#include "render/territory_images.h"
#include "render_fixture.h"

namespace kolv {
namespace {

// A 10 x 6 overview whose four images lie in guest memory; the rectangle
// routines are stubs that record their rectangles, and the fill stub also
// writes its code into the image's first byte, so that the images show the
// ownership they were built from.
template <class L>
class TerritoryImages : public RenderHarness<L> {
 public:
  static constexpr u32 fill = 0x2100000, outline = 0x2101000, saved_fill = 0x2102000, saved_outline = 0x2103000;
  struct Rect {
    u32 routine, left, top, right, bottom, code, image, return_address;
    bool operator==(const Rect&) const = default;
  };
  std::vector<Rect> rects;
  TerritoryImages() {
    this->put(L::overview_width, 10);
    this->put(L::overview_height, 6);
    this->put(L::territory_fill_image, fill);
    this->put(L::territory_outline_image, outline);
    this->put(L::saved_territory_fill_image, saved_fill);
    this->put(L::saved_territory_outline_image, saved_outline);
    // A left word of 0xFFFF marks a record as unused, so a test begins without territories and
    // adds its own.
    for (u32 r = 0; r < 64; ++r) this->set_word(region(r), 0xFFFF);
    // The call record holds the registers at entry: the corners in eax, ebx, ecx and edx, the code
    // in the low byte of esi and the image in edi. The stubs keep all registers.
    for (const recomp::Routine rt :
         {L::fill_overview_rectangle, L::draw_overview_rectangle_border, L::outline_overview_rectangle})
      this->stub(rt, {.body = [this, rt](CpuState& c) {
                        const auto& k = this->t.calls().back();
                        rects.push_back({rt.address, k.eax, k.ebx, k.ecx, k.edx, k.esi & 0xFF, k.edi, k.return_address});
                        if (rt.address == L::fill_overview_rectangle.address) recomp::wr8(c, k.edi, k.esi);
                      },
                      .kept = kept::all});
  }
  // A record takes 30 bytes. The corners are words at 0, 2, 4 and 6, and the owner is the byte at
  // 8.
  static u32 region(u32 r) { return L::region_records + 30 * r; }
  void territory(u32 r, u16 left, u16 top, u16 right, u16 bottom, u8 owner) {
    this->set_word(region(r), left);
    this->set_word(region(r) + 2, top);
    this->set_word(region(r) + 4, right);
    this->set_word(region(r) + 6, bottom);
    this->set_byte(region(r) + 8, owner);
  }
  // The image the translucent and the remapped spans would read now.
  std::pair<u32, u32> sources() {
    // Both selectors answer in esi, so the outline's answer is put aside before the fill's is
    // asked for.
    this->run(L::select_territory_outline_source);
    const u32 o = this->t.c.esi;
    this->run(L::select_territory_fill_source);
    return {this->t.c.esi, o};
  }
};
TYPED_TEST_SUITE(TerritoryImages, Releases);

TYPED_TEST(TerritoryImages, EachTerritoryIsFilledPartedAndOutlinedInItsOwnersCode) {
  using L = TypeParam;
  using F = TestFixture;
  using Rect = typename F::Rect;
  this->territory(1, 0, 2, 5, 7, 0x0B);  // code 3; a left word of 0 is in use
  this->territory(2, 8, 8, 20, 30, 6);   // fill 4, outline 6
  this->territory(3, 1, 1, 2, 2, 4);
  // Guard bytes just behind the 10 x 6 = 60 bytes of each image; clearing must stop before them.
  this->set_byte(F::fill + 60, 0xEE);
  this->set_byte(F::outline + 60, 0xEE);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::build_territory_images);
  this->expect_registers_kept(before);
  const u32 f = L::fill_overview_rectangle.address, b = L::draw_overview_rectangle_border.address,
            o = L::outline_overview_rectangle.address;
  // Corners are scaled by 16 and not cut to the overview: 30 becomes 480. Each stage goes through
  // the records before the next begins, so a neighbour's fill cannot cover a border that was drawn
  // in code 5. Outlines of owner 4 come first, although that territory is the last record, and so
  // lie under the others where they meet.
  const std::vector<Rect> expected = {
      {f, 0, 32, 80, 112, 3, F::fill, L::territories_after_fill},
      {f, 128, 128, 320, 480, 4, F::fill, L::territories_after_fill},
      {f, 16, 16, 32, 32, 4, F::fill, L::territories_after_fill},
      {b, 0, 32, 80, 112, 5, F::fill, L::territories_after_border},
      {b, 128, 128, 320, 480, 5, F::fill, L::territories_after_border},
      {b, 16, 16, 32, 32, 5, F::fill, L::territories_after_border},
      {o, 16, 16, 32, 32, 4, F::outline, L::outline_after_owner_4},
      {o, 0, 32, 80, 112, 3, F::outline, L::outline_after_other_owner},
      {o, 128, 128, 320, 480, 6, F::outline, L::outline_after_other_owner},
  };
  EXPECT_EQ(this->rects, expected);
  EXPECT_EQ(this->calls_of(L::build_territory_outline_image).size(), 0u);  // the real one ran
  // The images were cleared to the background first (the fill stub marks
  // byte 0), up to W x H bytes.
  for (u32 i = 1; i < 60; ++i) ASSERT_EQ(this->byte(F::fill + i), 5) << i;
  for (u32 i = 0; i < 60; ++i) ASSERT_EQ(this->byte(F::outline + i), 5) << i;
  EXPECT_EQ(this->byte(F::fill + 60), 0xEE);
  EXPECT_EQ(this->byte(F::outline + 60), 0xEE);
  EXPECT_EQ(this->get(L::rectangle_target_width), 10u);
  EXPECT_EQ(this->get(L::rectangle_target_height), 6u);
  EXPECT_EQ(this->get(L::overview_frame_redraw_count), 2u);
}

TYPED_TEST(TerritoryImages, AChangeOfOwnerBlinksBetweenTheOldAndTheNewImages) {
  using L = TypeParam;
  using F = TestFixture;
  this->territory(0, 1, 1, 2, 2, 1);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::reset_render_state);
  this->expect_registers_kept(before);
  // The reset starts a blink as well, but both pairs are equal at that point, so nothing visible
  // changes.
  EXPECT_EQ(this->get(L::territory_blink_counter), 34u);
  EXPECT_EQ(this->bytes(F::saved_fill, 60), this->bytes(F::fill, 60));
  EXPECT_EQ(this->bytes(F::saved_outline, 60), this->bytes(F::outline, 60));
  // More draws than the counter holds: it must stay at 0 and not wrap.
  for (int draw = 0; draw < 40; ++draw) this->run(L::count_down_territory_blink);
  EXPECT_EQ(this->get(L::territory_blink_counter), 0u);

  this->set_byte(F::region(0) + 8, 2);  // the territory changes owner
  // Cleared so that the count below covers this start alone: two builds of one territory, each
  // with a fill, a border and an outline, make 6 rectangles.
  this->rects.clear();
  this->run(L::start_territory_blink);
  EXPECT_EQ(this->get(L::territory_blink_counter), 34u);
  // Byte 0 holds the owner code written by the fill stub, so it tells which ownership an image was
  // built from.
  EXPECT_EQ(this->byte(F::fill), 2);
  EXPECT_EQ(this->byte(F::saved_fill), 1);
  // Built twice: the call returns to the builder's entry, which follows.
  EXPECT_EQ(this->rects.size(), 2u * 3u);
  const auto builds = this->calls_of(L::build_territory_images);
  EXPECT_TRUE(builds.empty());  // not stubbed: the real builder ran
  const std::pair<u32, u32> old_images{F::saved_fill, F::saved_outline}, new_images{F::fill, F::outline};
  std::vector<bool> old_shown;
  // The countdown comes before the choice. Draw 0 leaves 33, which is odd, and shows the old pair;
  // draw 1 leaves 32 and shows the new one. Draw 33 reaches 0 and the new pair stays from then on,
  // which the last two draws confirm.
  for (int draw = 0; draw < 36; ++draw) {
    this->run(L::count_down_territory_blink);
    old_shown.push_back(this->sources() == old_images);
    if (!old_shown.back()) {
      EXPECT_EQ(this->sources(), new_images);
    }
  }
  for (int draw = 0; draw < 36; ++draw) EXPECT_EQ(old_shown[draw], draw < 34 && draw % 2 == 0) << draw;
}

TYPED_TEST(TerritoryImages, AChangeDuringABlinkKeepsTheParityAndTheOldImages) {
  using L = TypeParam;
  using F = TestFixture;
  this->territory(0, 1, 1, 2, 2, 1);
  this->run(L::reset_render_state);
  // Lets the blink from the reset run out, so that the next start finds the counter at 0 and saves
  // the images of owner 1.
  for (int k = 0; k < 40; ++k) this->run(L::count_down_territory_blink);
  this->set_byte(F::region(0) + 8, 2);
  this->run(L::start_territory_blink);
  struct Case {
    u32 counter, after;
  };
  // A running counter goes back up to 34 or 35, whichever keeps it even or odd, so the pair on
  // show does not flip at the restart. The saving is skipped while it runs; otherwise the old
  // images would become those of owner 2.
  for (const Case k : {Case{7, 35}, Case{6, 34}}) {
    this->put(L::territory_blink_counter, k.counter);
    this->set_byte(F::region(0) + 8, 3);
    this->run(L::start_territory_blink);
    EXPECT_EQ(this->get(L::territory_blink_counter), k.after);
    EXPECT_EQ(this->byte(F::saved_fill), 1);  // from before the first change
    EXPECT_EQ(this->byte(F::fill), 3);
  }
}

TYPED_TEST(TerritoryImages, TheSourceChoiceLeavesCarryAndOverflowClear) {
  using L = TypeParam;
  // One value for each way through the choice: no blink, an odd count and an even count.
  for (const u32 counter : {0u, 3u, 4u}) {
    this->put(L::territory_blink_counter, counter);
    for (const recomp::Routine r : {L::select_territory_outline_source, L::select_territory_fill_source}) {
      this->t.c.cf = this->t.c.of = 1;
      this->run(r);
      EXPECT_FALSE(this->t.c.cf) << counter;
      EXPECT_FALSE(this->t.c.of) << counter;
    }
  }
}

TYPED_TEST(TerritoryImages, TheStepsReturnToTheirCallSites) {
  using L = TypeParam;
  this->stub(L::build_territory_images);
  this->stub(L::save_territory_images);
  this->run(L::reset_render_state);
  // The first build and save belong to the reset itself. The second save and build come from the
  // blink start, which the reset goes on into.
  const std::vector<u32> expected = {L::build_territory_images.address, L::save_territory_images.address,
                                     L::save_territory_images.address, L::build_territory_images.address};
  EXPECT_EQ(this->calls(), expected);
  const auto& k = this->t.calls();
  EXPECT_EQ(k[0].return_address, L::reset_after_build);
  EXPECT_EQ(k[1].return_address, L::reset_after_save);
  EXPECT_EQ(k[2].return_address, L::blink_after_save);
  // The last call returns to the builder's own entry, so the builder runs once more. That second
  // run is entered without a call and adds no fifth record.
  EXPECT_EQ(k[3].return_address, L::build_territory_images.address);
}

}  // namespace
}  // namespace kolv
