/*
 * Checks the Windows release's key reads: taking a waiting key, waiting for the mouse buttons'
 * release first, and emptying the key queue. The fixture's stubs stand for the menu key check and
 * the key source, and the tests steer them through leave and key. The number of recorded calls
 * then shows which way a routine went.
 */
#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

template <class L>
class Keyboard : public ReleaseHarness<L> {
 protected:
  Keyboard() {
    this->t.stub(L::check_menu_keys.address, keeping(kept::all, [this](CpuState& c) { c.cf = leave; }));
    this->t.stub(L::read_key_and_char.address, keeping(kept::none, [this](CpuState& c) { c.eax = key; }));
    this->t.stub(L::return_to_front_end.address, keeping(kept::none));
  }
  // Carry returned by the menu key check; 1 sends the read back to the front end.
  u8 leave = 0;
  u32 key = 0;
};
TYPED_TEST_SUITE(Keyboard, ::testing::Types<Win>);

// The skip flag lasts for one read: it saves the check and the exit code of 32, and is 0
// afterwards. Carry reports a key, and the upper half does not count: 0xABCD0000 gives no carry
// although EAX and last_key keep it whole.
TYPED_TEST(Keyboard, ReadKeyChecksTheMenuKeysUnlessSkipped) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 skip;
    u32 key;
    u8 carry;
  };
  for (const Case k : {Case{0, 0x3920, 1}, Case{1, 0x3920, 1}, Case{0, 0, 0}, Case{0, 0xABCD0000, 0}}) {
    put(c, L::skip_menu_key_check, k.skip);
    put(c, L::exit_path_code, 0);
    this->key = k.key;
    const std::size_t first = this->t.calls().size();
    this->t.poison_registers();
    const auto before = c;
    this->run(L::read_waiting_key);
    EXPECT_EQ(this->t.calls().size() - first, k.skip ? 1u : 2u);
    EXPECT_EQ(get(c, L::exit_path_code), k.skip ? 0u : 32u);
    EXPECT_EQ(get(c, L::skip_menu_key_check), 0);
    EXPECT_EQ(c.eax, k.key);
    EXPECT_EQ(get(c, L::last_key), k.key);
    EXPECT_EQ(c.cf, k.carry);
    EXPECT_EQ(c.ebx, before.ebx);
  }
  // Ctrl+Q and the like: back to the front end.
  this->leave = 1;
  this->run(L::read_waiting_key);
  EXPECT_EQ(this->t.called_addresses().back(), L::return_to_front_end.address);
  EXPECT_EQ(get(c, L::exit_path_code), 32u);
}

// Reads go on until the buttons are up, then once more; a button down in that last read, as in {0,
// 4}, means that no key is read.
TYPED_TEST(Keyboard, WaitForTheButtonsThenReadAKey) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    std::vector<u8> buttons;
    bool reads_key;
  };
  for (const Case& k : {Case{{1, 3, 0, 0}, true}, Case{{0, 4}, false}, Case{{0, 0}, true}}) {
    std::vector<u8> buttons = k.buttons;
    this->t.stub(L::read_mouse_state.address, keeping(kept::none, [&buttons](CpuState& c) {
                   put(c, L::mouse_buttons, buttons.front());
                   // Each read uses up one state, so a case must list exactly as many as the
                   // routine takes.
                   buttons.erase(buttons.begin());
                 }));
    put(c, L::skip_menu_key_check, 1);
    const std::size_t first = this->t.calls().size();
    this->run(L::wait_release_and_read_key);
    EXPECT_TRUE(buttons.empty());
    const bool read = this->t.calls().back().address == L::read_key_and_char.address;
    EXPECT_EQ(read, k.reads_key);
    EXPECT_EQ(this->t.calls().size() - first, k.buttons.size() + (k.reads_key ? 1 : 0));
  }
}

TYPED_TEST(Keyboard, FlushReadsEveryWaitingKey) {
  using L = TypeParam;
  auto& c = this->t.c;
  u32 waiting = 3;
  this->t.stub(L::key_pending_shim.address, keeping(kept::none, [&waiting](CpuState& c) {
                 c.eax = waiting != 0;
                 c.zf = waiting == 0;
               }));
  this->t.stub(L::read_key_shim.address, keeping(kept::none, [&waiting](CpuState&) { --waiting; }));
  c.ebx = 0xB0, c.ecx = 0xC0, c.edx = 0xD0;
  this->run(L::flush_keyboard);
  EXPECT_EQ(waiting, 0u);
  // Three keys take four pending checks, the last one finding nothing, and three reads.
  EXPECT_EQ(this->t.calls().size(), 7u);
  EXPECT_EQ(c.ebx, 0xB0u);
  EXPECT_EQ(c.ecx, 0xC0u);
  EXPECT_EQ(c.edx, 0xD0u);
}

}  // namespace
}  // namespace kolv
