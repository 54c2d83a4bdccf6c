/*
 * Runs record_order_marker on guest variables whose values differ enough for each sum to show what
 * went into it. The constructor fills them and stubs the other order callees; take() runs the
 * routine and checks that EAX and EBX survive. The tests then read the marker's variables,
 * including the hold, which one run leaves for the next.
 */
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

template <class L>
class RecordOrderMarker : public OrdersScene<L> {
 protected:
  RecordOrderMarker() {
    this->put(L::mouse_x, 10);
    this->put(L::mouse_y, 20);
    this->put(L::view_pointer_x, 30);
    this->put(L::view_pointer_y, 40);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_offset_x, 3);
    this->put(L::view_offset_y, 4);
    this->put(L::pointer_image, 45);
    // A real record, so that the reset to 0xFFFFFFFF shows.
    this->put(L::order_marker_target, this->record(2));
    this->answers.pointer_x = 700;
    this->answers.pointer_y = 800;
    this->stub_order_callees({L::record_order_marker.address});
  }
  void take() {
    this->t.poison_registers();
    const u32 eax = this->t.c.eax, ebx = this->t.c.ebx;
    this->run(L::record_order_marker);
    EXPECT_EQ(this->t.c.eax, eax);
    EXPECT_EQ(this->t.c.ebx, ebx);
  }
};

TYPED_TEST_SUITE(RecordOrderMarker, Releases);

TYPED_TEST(RecordOrderMarker, TakesThePointersMapPointAndShape) {
  using L = TypeParam;
  this->take();
  EXPECT_EQ(this->get(L::order_marker_target), 0xFFFFFFFFu);
  EXPECT_EQ(this->get(L::order_marker_shape), 45);
  EXPECT_EQ(this->get(L::order_marker_hold), 0);
  if constexpr (L::is_dos) {
    // Camera, mouse and view offset: 1000 + 10 + 3 and 2000 + 20 + 4. With pointer_in_view set, 30
    // and 40 replace the mouse's 10 and 20.
    EXPECT_EQ(this->get(L::order_marker_x), 1013);
    EXPECT_EQ(this->get(L::order_marker_y), 2024);
    this->put(L::pointer_in_view, 1);
    this->take();
    EXPECT_EQ(this->get(L::order_marker_x), 1033);
    EXPECT_EQ(this->get(L::order_marker_y), 2044);
  } else {
    // The stub's point 700, 800 gets only the view offset 3, 4, without the camera.
    EXPECT_EQ(this->get(L::order_marker_x), 703);
    EXPECT_EQ(this->get(L::order_marker_y), 804);
    EXPECT_EQ(this->calls(), this->addresses({L::load_pointer_pick_point}));
  }
}

TYPED_TEST(RecordOrderMarker, AHeldPointStaysForOneOrder) {
  using L = TypeParam;
  this->put(L::order_marker_x, 5);
  this->put(L::order_marker_y, 6);
  this->put(L::order_marker_hold, 1);
  this->take();
  EXPECT_EQ(this->get(L::order_marker_x), 5);
  EXPECT_EQ(this->get(L::order_marker_y), 6);
  EXPECT_EQ(this->get(L::order_marker_shape), 45);
  EXPECT_EQ(this->get(L::order_marker_hold), 0);
  // The hold is used up, so this run replaces the 5.
  this->take();
  EXPECT_NE(this->get(L::order_marker_x), 5);
}

}  // namespace
}  // namespace kolv
