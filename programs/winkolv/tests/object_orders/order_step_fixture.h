// An actor and its target for the tests of the order step: the actor is id
// 2 (index 1) at (100, 100) with weapon range 5, leader of group 3; the
// target is id 7 (index 6) at (140, 100), follower of group 8. Neither
// group has a target, and group 3 is current.
#pragma once

#include "object_orders/order_steps.h"
#include "object_orders_fixture.h"

namespace kolv::testing {

template <class L>
class OrderStepScene : public OrdersScene<L> {
 public:
  OrderStepScene() {
    this->make_object(2, 0, 1, 4);
    this->join(2, 3, 255);
    this->place_object(2, 0, 100, 100);
    this->make_object(7, 1, 1, 4);
    this->join(7, 8, 2);
    this->place_object(7, 1, 140, 100);
    this->set_byte(this->record(2) + OrderFields::weapon_range, 5);
    for (const u32 g : {3u, 8u}) {
      this->set_byte(this->group(g) + 59, 255);
      this->set_byte(this->group(g) + 68, 255);
    }
    this->put(L::current_group_record, this->group(3));
  }
};

}  // namespace kolv::testing
