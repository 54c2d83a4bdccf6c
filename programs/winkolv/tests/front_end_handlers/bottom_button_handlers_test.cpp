// The bottom buttons' hot-spot handlers: which press each one starts, when it
// leaves a running press alone, which other press it cuts off, and when it
// plays its sound; the slot handler's test of the chosen save slot.
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class BottomButtons : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  BottomButtons() {
    this->stub(L::play_accept_sound);
    this->stub(L::play_cancel_sound);
  }
  // Runs a handler the way the hot-spot poll calls it, with poisoned
  // registers; returns the registers it was entered with.
  CpuState run_handler(recomp::Routine handler) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(handler);
    return before;
  }
};

template <class L>
class BottomButtonsTest : public ::testing::Test {};
TYPED_TEST_SUITE(BottomButtonsTest, Releases);

TYPED_TEST(BottomButtonsTest, EachHandlerStartsItsPressOrLeavesARunningOneAlone) {
  using L = TypeParam;
  struct Case {
    recomp::Routine handler;
    u8 left, right;              // countdowns before
    u8 left_after, right_after;  // and after
    std::vector<u32> sounds;     // the sound routines called
  };
  const u32 accept = L::play_accept_sound.address, cancel = L::play_cancel_sound.address;
  const Case cases[] = {
      // Full presses start only from idle and cut the other press off.
      {L::press_accept_button, 3, 0, 0, 5, {}},
      {L::press_accept_button, 3, 1, 3, 1, {}},
      {L::press_accept_button, 0, 0x80, 0, 0x80, {}},
      {L::press_cancel_button, 0, 4, 5, 0, {}},
      {L::press_cancel_button, 2, 4, 2, 4, {}},
      // Cancel at once: below 2 (signed) becomes 1; the accept press always
      // ends.
      {L::cancel_at_once, 0, 4, 1, 0, {}},
      {L::cancel_at_once, 1, 0, 1, 0, {}},
      {L::cancel_at_once, 3, 4, 3, 0, {}},
      {L::cancel_at_once, 0x90, 2, 1, 0, {}},
      // One-frame presses with their sound, only when they start.
      {L::accept_with_sound, 4, 0, 0, 2, {accept}},
      {L::accept_with_sound, 0, 1, 0, 2, {accept}},
      {L::accept_with_sound, 3, 0xFF, 0, 2, {accept}},
      {L::accept_with_sound, 3, 2, 3, 2, {}},
      {L::accept_with_sound, 3, 5, 3, 5, {}},
      {L::cancel_with_sound, 0, 3, 2, 0, {cancel}},
      {L::cancel_with_sound, 1, 0, 2, 0, {cancel}},
      {L::cancel_with_sound, 2, 3, 2, 3, {}},
      {L::cancel_with_sound, 0x7F, 3, 0x7F, 3, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address << std::dec << " from " << int(k.left) << ", "
                                      << int(k.right));
    BottomButtons<L> h;
    h.put(L::left_button_countdown, k.left);
    h.put(L::right_button_countdown, k.right);
    const CpuState before = h.run_handler(k.handler);
    EXPECT_EQ(h.get(L::left_button_countdown), k.left_after);
    EXPECT_EQ(h.get(L::right_button_countdown), k.right_after);
    EXPECT_EQ(h.calls(), k.sounds);
    h.expect_registers_kept(before);
    for (const recomp::testing::StubCall& call : h.t.calls()) {
      EXPECT_GT(call.return_address, k.handler.address);
      EXPECT_LT(call.return_address, k.handler.address + 0x20);
    }
  }
}

TYPED_TEST(BottomButtonsTest, TheSlotHandlerAcceptsOnlyASlotThatHoldsAGame) {
  using L = TypeParam;
  struct Case {
    u8 level_list, slot, format;  // the format byte of slot `slot & 15`
    u8 left, right;
    u8 left_after, right_after;
  };
  const Case cases[] = {
      // A saved game in the slot: accepted at once, the cancel press cut off.
      {0, 2, 1, 5, 0, 0, 1},
      {0, 2, 0, 0, 1, 0, 1},
      {0, 2, 1, 3, 0x80, 0, 1},
      // A running accept press of 2 or more keeps counting.
      {0, 2, 1, 3, 4, 0, 4},
      // An empty slot: only the cancel press is cut off.
      {0, 2, 255, 5, 0, 0, 0},
      {0, 2, 255, 5, 4, 0, 4},
      // Only the slot number's low four bits index the table.
      {0, 0x37, 255, 0, 0, 0, 0},
      {0, 0x37, 3, 2, 0, 0, 1},
      // The level list takes whatever row is chosen.
      {1, 2, 255, 5, 0, 0, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "level list " << int(k.level_list) << ", slot " << int(k.slot)
                                      << ", format " << int(k.format) << ", countdowns " << int(k.left) << ", "
                                      << int(k.right));
    BottomButtons<L> h;
    const u32 index = k.slot & 0x0Fu;
    // The other slots' bytes say the opposite, so a wrong index shows.
    for (u32 i = 0; i < 16; ++i) h.set_byte(L::slot_format_bytes + i, k.format == 255 ? 1 : 255);
    h.set_byte(L::slot_format_bytes + index, k.format);
    h.put(L::level_list_mode, k.level_list);
    h.put(L::selected_slot, k.slot);
    h.put(L::left_button_countdown, k.left);
    h.put(L::right_button_countdown, k.right);
    const CpuState before = h.run_handler(L::accept_chosen_slot);
    EXPECT_EQ(h.get(L::left_button_countdown), k.left_after);
    EXPECT_EQ(h.get(L::right_button_countdown), k.right_after);
    EXPECT_TRUE(h.calls().empty());
    if (k.level_list == 0) {
      // The index and the format byte are left in EAX and BL.
      EXPECT_EQ(h.t.c.eax, index);
      EXPECT_EQ(h.t.c.ebx, (before.ebx & 0xFFFFFF00u) | k.format);
      h.expect_registers_kept(before, kept::eax | kept::ebx);
    } else {
      h.expect_registers_kept(before);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
