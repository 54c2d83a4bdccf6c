/*
 * Checks which shape and image the pointer gets for the current object and where it is drawn,
 * along with a few small neighbouring routines. Each test puts guest memory into a known state,
 * stubs the callees, runs one routine and then reads the recorded calls or registers. Choosing the
 * shape code and drawing the image are tested apart: the first test stubs the image routine to see
 * what it is handed, the second runs it for real and watches the driver stub behind it. Stubs must
 * be in place before the run.
 */
#include <vector>

#include "display_driver/driver.h"
#include "object_orders/pointer_orders.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The current object is id 3 (index 2) of side 0; draw_image is a stub in
// slot 0 of the render driver table.
template <class L>
class PointerImages : public OrdersScene<L> {
 protected:
  // Guest address the driver entry is pointed at, different per release. Draws are looked up by
  // this address, so the table entry and the stub must use the same value.
  static constexpr u32 draw_image_stub = L::is_dos ? 0x1fff000 : 0x4fff00;
  PointerImages() {
    this->put(L::current_object_id, 3);
    this->make_object(3, 0);
    // Table entries are four bytes wide, so the slot number is scaled to a byte offset.
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_stub);
    this->put(L::mouse_x, 50);
    this->put(L::mouse_y, 60);
  }
  // With image_routine false the real draw_pointer_image stays in place and its draw reaches the
  // driver stub; with true the call ends at the stub, where its registers can be read.
  void stubs(bool image_routine = true) {
    this->stub_order_callees();
    this->stub(L::current_object_record, {.body = [this](CpuState& c) {
                                            c.ebp = c.eax = this->record(this->get(L::current_object_id));
                                            // The low two bits of flags98 pick the base shape
                                            // code: 20, 36, 52 or 68. The kept set below leaves
                                            // out eax, ecx and ebp because this body returns its
                                            // results in them.
                                            c.ecx = 20 + 16 * (recomp::rd8(c, c.ebp + ObjectRecord::flags98) & 3u);
                                          },
                                          .kept = kept::ebx | kept::edx | kept::esi | kept::edi});
    if (image_routine) this->stub(L::draw_pointer_image, {.body = {}, .kept = kept::none});
    this->t.stub(draw_image_stub, {.body = {}, .kept = kept::none});
    this->stub(L::call_player_type_handler, {.body = {}, .kept = kept::none});
  }
};

TYPED_TEST_SUITE(PointerImages, Releases);

TYPED_TEST(PointerImages, TheShapeCodeRisesOverAnEnemy) {
  using L = TypeParam;
  struct Case {
    int under;  // id under the pointer, 0: none
    u8 kind;
    int shape;  // -1: nothing drawn
  };
  this->make_object(8, 0);
  this->make_object(9, 2);
  this->set_byte(this->record(3) + ObjectRecord::flags98, 0xFE);  // & 3 = 2
  // The base code is 20 + 16 * 2 = 52. A friend (id 8, side 0) leaves it alone, an enemy (id 9,
  // side 2) adds 5 to give 57. Kind 36 draws nothing even over that enemy, and kind 38 nothing
  // with no object there.
  const Case cases[] = {{0, 1, 52}, {8, 1, 52}, {9, 1, 57}, {9, 36, -1}, {0, 38, -1}};
  for (const Case& k : cases) {
    // Each case starts from an empty call record, so that the count below is its own 0 or 1.
    this->t.forget_calls();
    this->answers.object_found = k.under != 0;
    if (k.under != 0) this->pointer_on(static_cast<u16>(k.under));
    this->set_byte(this->record(3) + ObjectRecord::kind, k.kind);
    this->stubs();
    this->run(L::draw_pointer_for_current_object);
    const auto draws = this->calls_of(L::draw_pointer_image);
    ASSERT_EQ(draws.size(), k.shape < 0 ? 0u : 1u) << k.under << " " << int(k.kind);
    // Nothing was drawn, so draws[0] would not exist.
    if (k.shape < 0) continue;
    EXPECT_EQ(draws[0].ecx & 0xFF, static_cast<u32>(k.shape)) << k.under;
    EXPECT_EQ(draws[0].eax & 0xFFFF, 50u);
    EXPECT_EQ(draws[0].ebx & 0xFFFF, 60u);
    EXPECT_EQ(draws[0].ebp, this->record(3));
  }
}

TYPED_TEST(PointerImages, ImagesByKindAndSequence) {
  using L = TypeParam;
  struct Case {
    u8 kind, sequence;
    u16 image;
    u16 x, y;
    bool handler;
  };
  // Kind 1 is drawn 8 pixels up and left of the given point (100 - 8, 200 - 8) and calls the
  // player type handler. Kind 38 keeps the point, makes no such call and changes its image with
  // the sequence, 251 or 250.
  const Case cases[] = {{1, 0, 2783, 92, 192, true}, {38, 251, 2771, 100, 200, false}, {38, 250, 2747, 100, 200, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->stubs(false);
    this->put(L::frame_tick, 0x46);
    this->set_byte(this->record(3) + ObjectRecord::kind, k.kind);
    this->set_byte(this->record(3) + ObjectRecord::action_sequence, k.sequence);
    this->t.c.ebp = this->record(3);
    this->t.c.eax = 100;
    this->t.c.ebx = 200;
    // The shape code travels in CL, and the handler must still find this 25 there.
    recomp::set_cl(this->t.c, 25);
    this->run(L::draw_pointer_image);
    const auto draws = this->calls_of(recomp::Routine{this->draw_image_stub});
    ASSERT_EQ(draws.size(), 1u);
    // With frame_tick at 0x46 each image comes out two above the number in the case.
    EXPECT_EQ(draws[0].ecx, order_image<L>(k.image) + 2u) << int(k.kind);
    EXPECT_EQ(draws[0].eax & 0xFFFF, k.x);
    EXPECT_EQ(draws[0].ebx & 0xFFFF, k.y);
    const auto handler = this->calls_of(L::call_player_type_handler);
    ASSERT_EQ(handler.size(), k.handler ? 1u : 0u);
    if (k.handler) { EXPECT_EQ(handler[0].ecx & 0xFF, 25u); }
  }
}

TEST(PointerImagesDos, TheLastOrderedObjectsRecord) {
  OrdersScene<Dos> s;
  s.put(Dos::current_object_id, 3);
  s.put(Dos::last_ordered_object_id, 7);
  // The stub looks only at the current id, so record 7 can come back only if the routine stores
  // the last ordered id there for the length of the call. The 3 must be put back afterwards.
  s.stub(Dos::current_object_record, {.body = [&s](CpuState& c) {
                                        c.ebp = s.record(s.get(Dos::current_object_id));
                                      },
                                      .kept = kept::none});
  s.run(Dos::last_ordered_object_record);
  EXPECT_EQ(s.t.c.ebp, s.record(7));
  EXPECT_EQ(s.get(Dos::current_object_id), 3);
  EXPECT_EQ(s.t.c.eax & 0xFFFF, 3u);
}

TEST(PointerImagesDos, DistanceLevelFromTheSquaredDistance) {
  OrdersScene<Dos> s;
  s.put(Dos::mouse_x, 0);
  s.put(Dos::mouse_y, 0);
  s.put(Dos::camera_x, 1000);
  s.put(Dos::camera_y, 1000);
  struct Case {
    u16 x, y;
    u32 index;
  };
  // 32 pixels per unit; the sum of squares stops at 1023.
  const Case cases[] = {{1000, 1000, 0}, {1064, 904, 4 + 9}, {2047, 1000, 1023}, {1031, 968, 1}};
  for (const Case& k : cases) {
    recomp::fill_guest(s.t.c, Dos::fixed_table_buffer.address, 0, 1024);
    // Only the expected entry is non-zero, so a wrong index would give level 0, while the right
    // one gives 3 * 7 = 21.
    s.set_byte(Dos::fixed_table_buffer.address + k.index, 7);
    auto& c = s.t.c;
    // Only the low words carry the point; the marked upper halves show that the whole registers
    // survive.
    c.eax = 0xAAAA0000 | k.x;
    c.ebx = 0xBBBB0000 | k.y;
    c.ecx = 0xCCCC;
    s.run(Dos::pointer_distance_lookup);
    EXPECT_EQ(s.get(Dos::pointer_distance_level), 21) << k.x << " " << k.y;
    EXPECT_EQ(s.get(Dos::pointer_distance_level_copy), 21);
    EXPECT_EQ(c.eax, 0xAAAA0000u | k.x);
    EXPECT_EQ(c.ebx, 0xBBBB0000u | k.y);
    EXPECT_EQ(c.ecx, 0xCCCCu);
  }
}

TEST(PointerImagesDos, SmallHandlers) {
  OrdersScene<Dos> s;
  auto& c = s.t.c;
  recomp::push32(c, 0x1234);
  // The stack pointer gets back to its initial value only if the handler removes the pushed
  // argument itself.
  ASSERT_TRUE(s.t.run(Dos::discard_argument_handler.address));
  EXPECT_EQ(c.esp, recomp::testing::initial_stack_pointer);

  s.stub(Dos::load_level_text_table);
  s.run(Dos::run_level_routine_with_table);
  ASSERT_EQ(s.calls_of(Dos::load_level_text_table).size(), 1u);
  EXPECT_EQ(s.calls_of(Dos::load_level_text_table)[0].esi, Dos::level_text_table);
  EXPECT_EQ(s.calls_of(Dos::load_level_text_table)[0].ecx & 0xFFFF, 4u);
}

TYPED_TEST(PointerImages, TheCallOfTheEmptyRoutine) {
  using L = TypeParam;
  this->stub(L::return_only_routine);
  this->run(L::call_return_only_routine);
  EXPECT_EQ(this->calls(), this->addresses({L::return_only_routine}));
  // These two have no result to compare; the runs only show that they return.
  this->run(L::return_only_handler);
  this->run(L::order_finish_hook);
}

}  // namespace
}  // namespace kolv
