// Images at structures (the fixed images beside types 1 and 4, an image at
// a map point near the view, a structure's quantity image) and the delivery
// message with its cue. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "object_drawing/structure_images.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

// Runs the routines that draw images at structures and the one that starts the delivery message.
// The image tests point the first entry of the render driver table at a recording stub, so each
// draw ends up as one of these records, holding the low halves of EAX, EBX and ECX. They move the
// camera and the structures and compare the list. The message tests draw nothing: they set the
// message timer and the unit's mode, then read the carry flag, the message variables and the cue
// calls.
struct Drawn {
  u16 x, y, image;
};

template <class L>
class StructureImages : public StructureHarness<L> {
 protected:
  static constexpr u32 image_routine = 0x00F10000;
  std::vector<Drawn> drawn;

  void SetUp() override {
    this->set_dword(L::render_driver_table, image_routine);
    // The stub keeps no register, so a routine that promises its caller unchanged registers has to
    // save them around the draw itself.
    this->t.stub(image_routine, {.body =
                                     [this](CpuState&) {
                                       const auto& k = this->t.calls().back();
                                       drawn.push_back({static_cast<u16>(k.eax), static_cast<u16>(k.ebx),
                                                        static_cast<u16>(k.ecx)});
                                     },
                                 .kept = kept::none});
    // With the camera at 0, 0 a screen point equals its map point, unless a test moves the camera.
    this->put(L::camera_x, 0);
    this->put(L::camera_y, 0);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
  }
  // The point goes in AX and BX under marked upper halves, so that a routine which writes the full
  // registers is noticed.
  void draw_at(u16 x, u16 y, u16 image = 77) {
    drawn.clear();
    this->t.c.eax = 0xABCD0000u | x;
    this->t.c.ebx = 0x12340000u | y;
    this->t.c.ecx = image;
    this->run(L::draw_image_at_map_point);
  }
};
TYPED_TEST_SUITE(StructureImages, testing::Releases);

TYPED_TEST(StructureImages, MapPointImageNearOrInsideTheView) {
  using L = TypeParam;
  this->put(L::camera_x, 100);
  this->put(L::camera_y, 200);
  struct Case {
    u16 x, y;
    bool drawn;
  };
  // With the camera at 100, 200 an image is drawn from 16 left of the view and 32 above it up to
  // the last column and row inside. X runs from 84 to 371 (100 + 272 - 1) and Y from 168 to 383
  // (200 + 184 - 1); one step further on each edge draws nothing.
  for (const Case k : {Case{84, 168, true}, Case{83, 200, false}, Case{100, 167, false}, Case{371, 383, true},
                       Case{372, 200, false}, Case{100, 384, false}, Case{150, 250, true}}) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y);
    this->draw_at(k.x, k.y);
    ASSERT_EQ(this->drawn.size(), k.drawn ? 1u : 0u);
    if (k.drawn) {
      // Left of or above the camera the difference wraps in 16 bits: 84 - 100 is -16, passed as
      // 65520.
      EXPECT_EQ(this->drawn[0].x, static_cast<u16>(k.x - 100));
      EXPECT_EQ(this->drawn[0].y, static_cast<u16>(k.y - 200));
      EXPECT_EQ(this->drawn[0].image, 77);
    }
  }
  // The screen point comes back in AX and BX, the upper halves kept.
  this->draw_at(83, 250);
  // 83 - 100 is -17, or FFEF, and below 150 - 200 is -50, or FFCE. Both points lie outside the
  // drawn range, so the screen point is returned even when no image is drawn.
  EXPECT_EQ(this->t.c.eax, 0xABCDFFEFu);
  this->draw_at(100, 150);
  EXPECT_EQ(this->t.c.ebx, 0x1234FFCEu);
}

TYPED_TEST(StructureImages, TypeImagesBesideTypesOneAndFour) {
  using L = TypeParam;
  this->place(0, 1, -1, 10, 10, 100, 50);
  this->place(3, 4, -1, 10, 10, 20, 60);
  this->place(5, 2, -1, 10, 10, 30, 70);  // no image for other types, offsets or not
  // The offset table has four bytes per type, an X word and then a Y word; this is type 2's X
  // word.
  this->set_word(L::structure_image_offsets + 4 * 2, 0);
  this->place(7, 1, -1, 10, 10, 2000, 50);  // out of view
  this->t.poison_registers();
  this->run(L::draw_structure_type_images);
  // The images come in record order, so record 0 is drawn before record 3.
  ASSERT_EQ(this->drawn.size(), 2u);
  // The image stands 64 to the right of the structure at the same height: 100 + 64 = 164, and 20 +
  // 64 = 84 for record 3.
  EXPECT_EQ(this->drawn[0].x, 164);
  EXPECT_EQ(this->drawn[0].y, 50);
  EXPECT_EQ(this->drawn[0].image, L::is_dos ? 1545 : 1556);
  EXPECT_EQ(this->drawn[1].x, 84);
  EXPECT_EQ(this->drawn[1].image, L::is_dos ? 1544 : 1555);
}

TYPED_TEST(StructureImages, QuantityImageInThousands) {
  using L = TypeParam;
  this->put(L::structure_quantity_image_base, 500);
  this->put(L::camera_x, 10);
  this->put(L::camera_y, 20);
  this->set_word(L::structure_image_offsets + 4 * 3, 7);
  this->set_word(L::structure_image_offsets + 4 * 3 + 2, 9);
  // FFFF in the Y word marks a type without a quantity image; the type 1 case relies on it.
  this->set_word(L::structure_image_offsets + 4 * 1 + 2, 0xFFFF);
  struct Case {
    u8 type;
    u32 quantity;
    u16 pool;
    int image;  // -1: none
  };
  // The image is the base less one plus the whole thousands: 999 gives 499, 1000 gives 500 and
  // 2500 gives 501. The thousands are capped, so 70000 gives 503 and not 569. An empty pool gives
  // no image, whatever the quantity.
  for (const Case k : {Case{3, 999, 5, 499}, Case{3, 1000, 5, 500}, Case{3, 2500, 5, 501}, Case{3, 70000, 5, 503},
                       Case{3, 5000, 0, -1}, Case{1, 5000, 5, -1}}) {
    SCOPED_TRACE(::testing::Message() << k.quantity << " type " << int{k.type});
    this->place(2, k.type, -1, 10, k.pool, 300, 400);
    this->set_dword(this->structure(2) + SR::quantity, k.quantity);
    this->drawn.clear();
    this->t.poison_registers();
    this->t.c.ebp = this->structure(2);
    const CpuState before = this->t.c;
    this->run(L::draw_structure_quantity_image);
    this->expect_registers_kept(before);
    ASSERT_EQ(this->drawn.size(), k.image < 0 ? 0u : 1u);
    if (k.image >= 0) {
      EXPECT_EQ(this->drawn[0].image, k.image);
      // Map position plus the type's offset less the camera: 300 + 7 - 10 = 297, and 389 for Y.
      EXPECT_EQ(this->drawn[0].x, 300 + 7 - 10);
      EXPECT_EQ(this->drawn[0].y, 400 + 9 - 20);
    }
  }
}

// Sets up a delivering unit and a stubbed sound cue. The cue stub does not keep EAX, yet the
// helper expects all registers back, so the routine has to restore EAX after the cue.
template <class L>
class DeliveryMessage : public StructureHarness<L> {
 protected:
  static constexpr u32 unit = L::object_table + 3 * OBJECT_RECORD_SIZE;

  void SetUp() override { this->stub(L::start_player_sound_cue, {.body = nullptr, .kept = kept::all & ~kept::eax}); }
  // Returns true when the routine reports a started message, which it does with a clear carry
  // flag.
  bool deliver(u8 mode, u32 value = 0x4242) {
    this->set_byte(unit + ObjectRecord::mode, mode);
    this->t.poison_registers();
    this->t.c.ebp = unit;
    this->t.c.eax = value;
    const CpuState before = this->t.c;
    this->run(L::start_delivery_message);
    this->expect_registers_kept(before);
    return this->t.c.cf == 0;
  }
};
TYPED_TEST_SUITE(DeliveryMessage, testing::Releases);

TYPED_TEST(DeliveryMessage, StartsWhenTheRunningMessageIsOld) {
  using L = TypeParam;
  // 136 is the lowest timer value that still refuses. A refusal leaves the timer, the shown value
  // and the cue alone.
  for (const i32 timer : {136, 500}) {
    this->put(L::screen_message_timer, static_cast<u32>(timer));
    this->put(L::screen_message_value, 7);
    EXPECT_FALSE(this->deliver(0)) << timer;
    EXPECT_EQ(this->get(L::screen_message_timer), static_cast<u32>(timer));
    EXPECT_EQ(this->get(L::screen_message_value), 7u);
  }
  EXPECT_TRUE(this->calls_of(L::start_player_sound_cue).empty());
  // The timer is compared as a signed number: -40 counts as old, where an unsigned comparison
  // would refuse it.
  for (const i32 timer : {135, 0, -40}) {
    this->put(L::screen_message_timer, static_cast<u32>(timer));
    this->put(L::member_group_record, 0x1234);
    EXPECT_TRUE(this->deliver(0, 0x777)) << timer;
    // The restarted timer is above the limit of 135, which is why the repeated delivery at the end
    // of this test fails.
    EXPECT_EQ(this->get(L::screen_message_timer), 221u);
    EXPECT_EQ(this->get(L::screen_message_value), 0x777u);
    EXPECT_EQ(this->get(L::message_group), 0x1234u);
  }
  // A second delivery in the same tick is refused.
  EXPECT_FALSE(this->deliver(0));
}

TYPED_TEST(DeliveryMessage, ModeChoosesTextAndCue) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u32 text;
    u8 cue;
  };
  // Only mode 1 is special here; modes 0 and 3 both take the other text and cue.
  for (const Case k : {Case{1, L::delivery_message_text_b, 1}, Case{0, L::delivery_message_text_a, 2},
                       Case{3, L::delivery_message_text_a, 2}}) {
    // The case before left the timer at 221, which would refuse this delivery.
    this->put(L::screen_message_timer, 0);
    this->t.forget_calls();
    ASSERT_TRUE(this->deliver(k.mode));
    EXPECT_EQ(this->get(L::screen_message_text), k.text);
    const auto cues = this->calls_of(L::start_player_sound_cue);
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].eax, k.cue);  // the whole of EAX, not only AL
  }
  // With activities on hold the message starts without its cue.
  this->put(L::activity_hold_word, 1);
  this->put(L::screen_message_timer, 0);
  this->t.forget_calls();
  EXPECT_TRUE(this->deliver(1));
  EXPECT_EQ(this->get(L::screen_message_timer), 221u);
  EXPECT_TRUE(this->calls_of(L::start_player_sound_cue).empty());
}

}  // namespace
}  // namespace kolv
