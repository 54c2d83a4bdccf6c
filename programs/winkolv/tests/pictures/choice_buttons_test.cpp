// The choice buttons' handlers: each stores its button's state and leaves
// the other button, the registers and the flags alone.
#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

template <class L>
class ChoiceButtons : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(ChoiceButtons, Releases);

TYPED_TEST(ChoiceButtons, EachHandlerStoresItsButtonsStateOnly) {
  using L = TypeParam;
  struct Case {
    recomp::Routine handler;
    recomp::Global<u8> state, other;
    u8 before, expected;
  };
  const Case cases[] = {
      {L::choice_a_press, L::choice_a_state, L::choice_b_state, 0, 1},
      {L::choice_b_press, L::choice_b_state, L::choice_a_state, 0, 1},
      {L::choice_a_choose, L::choice_a_state, L::choice_b_state, 0, 3},
      {L::choice_b_choose, L::choice_b_state, L::choice_a_state, 1, 3},
      // A press after the same button's choice turns it back into a press.
      {L::choice_a_press, L::choice_a_state, L::choice_b_state, 3, 1},
      {L::choice_b_press, L::choice_b_state, L::choice_a_state, 3, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address << " from " << int(k.before));
    this->put(k.state, k.before);
    this->put(k.other, 0xA7);
    // The hot-spot list beside the state bytes stays as it is.
    this->set_byte(L::choice_button_lists, 0x5C);
    this->t.poison_registers();
    this->t.c.cf = 1;
    this->t.c.zf = 0;
    this->t.c.sf = 1;
    this->t.c.of = 1;
    const CpuState before = this->t.c;
    this->run(k.handler);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->get(k.state), k.expected);
    EXPECT_EQ(this->get(k.other), 0xA7);
    EXPECT_EQ(this->byte(L::choice_button_lists), 0x5C);
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_EQ(this->t.c.zf, 0);
    EXPECT_EQ(this->t.c.sf, 1);
    EXPECT_EQ(this->t.c.of, 1);
  }
}

}  // namespace
}  // namespace kolv::testing
