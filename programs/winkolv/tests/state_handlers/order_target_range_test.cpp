// The attack-range test that the order handlers make before an attack, seen
// from the state handlers: ranges in units of 8 pixels between centres.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class OrderTargetRange : public HandlerWorld<L> {
 public:
  static constexpr u32 second = L::object_table + 184 * 9;
  bool out_of_range(u8 range, u8 first_mode, u16 dx) {
    this->set_byte(this->object + 113, range);
    this->set_byte(this->object + 121, first_mode);
    this->set_word(this->object + 44, 500);
    this->set_word(this->object + 46, 300);
    this->set_word(second + 44, 500 + dx);
    this->set_word(second + 46, 300);
    this->t.c.eax = this->object;
    this->t.c.ebx = second;
    this->run(L::check_object_order_target);
    return this->t.c.cf;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(OrderTargetRange, Releases);

TYPED_TEST(OrderTargetRange, EightyPixelsInEightyOneOut) {
  struct Case {
    u8 range, mode;
    u16 dx;
    bool out;
  };
  const Case cases[] = {
      {10, 0, 80, false}, {10, 0, 81, true}, {0, 0, 0, false}, {0, 0, 1, true},
      {10, 3, 80, false},  // mode 3 measures like mode 0
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.range) << " " << int(k.mode) << " " << k.dx);
    EXPECT_EQ(this->out_of_range(k.range, k.mode, k.dx), k.out);
  }
}

}  // namespace
}  // namespace kolv::testing
