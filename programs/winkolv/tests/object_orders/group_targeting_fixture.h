// Two groups for the tests of a group's target: group 4 is led by id 10
// (index 9, mode 1, kind 3), group 2 by id 6 (index 5) with id 7 (index 6)
// joined at link 1.
#pragma once

#include "object_actions/group_record.h"
#include "object_orders_fixture.h"

namespace kolv::testing {

class TwoGroupsScene : public OrdersScene<Dos> {
 protected:
  TwoGroupsScene() {
    make_object(10, 0, 1, 3);
    join(10, 4, 255);
    set_byte(group(4) + GroupRecord::first_member, 9);
    make_object(6, 1);
    join(6, 2, 255);
    set_byte(group(2) + GroupRecord::first_member, 5);
    make_object(7, 1);
    join(7, 2, 1);
  }
};

}  // namespace kolv::testing
