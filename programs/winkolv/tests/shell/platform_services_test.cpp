/*
 * Checks small guest routines for keys, stream seeking and hooks by their results, flags and
 * registers. The key tests read the key state table directly, while the character and flush tests
 * take their keys from a stub fed by a queue. Seeking and message printing are checked by the
 * arguments they hand on to stubs.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

TEST_F(ShellTest, KeyTestsReadBitSevenOfEitherKey) {
  struct Routine {
    recomp::Routine entry;
    u32 first, second;
  };
  // F4 has one key, so both columns name the same code and either state bit presses it.
  const Routine routines[] = {{L::is_shift_down, 0x2A, 0x36},
                              {L::is_ctrl_down, 0x1D, 0x9D},
                              {L::is_ctrl_down_filler, 0x1D, 0x9D},
                              {L::is_alt_down, 0x38, 0xB8},
                              {L::is_f4_down, 0x3E, 0x3E}};
  for (const Routine& r : routines) {
    for (u32 state = 0; state < 4; ++state) {
      // The other seven bits are set, so a routine testing for a nonzero byte instead of bit 7
      // would report a key as down.
      for (u32 i = 0; i < 256; i += 4) wr32(t.c, L::key_state_table + i, 0x7F7F7F7F);  // bit 7 clear
      if (state & 1) wr8(t.c, L::key_state_table + r.first, 0x80);
      if (state & 2) wr8(t.c, L::key_state_table + r.second, 0x81);
      t.poison_registers();
      const auto before = t.c;
      const u32 down = call(r.entry);
      EXPECT_EQ(down, state != 0 ? 1u : 0u) << std::hex << r.entry.address << " " << state;
      // Callers may rely on more than EAX: the zero flag matches the answer, and ECX and EDX
      // survive although the usual calling convention lets a callee change them.
      EXPECT_EQ(t.c.zf, down == 0 ? 1 : 0);
      EXPECT_EQ(t.c.ecx, before.ecx);
      EXPECT_EQ(t.c.edx, before.edx);
      EXPECT_EQ(t.c.ebx, before.ebx);
    }
  }
}

class KeyReadTest : public ShellTest {
 protected:
  KeyReadTest() {
    // Hands out the queued keys in order, then 0xFFFFFFFF once the queue is empty.
    stub(L::read_key, "read_key", [this](CpuState& c) {
      c.eax = pending.empty() ? 0xFFFFFFFFu : pending.front();
      if (!pending.empty()) pending.erase(pending.begin());
    });
  }
  std::vector<u32> pending;
};

TEST_F(KeyReadTest, KeyAndCharacterCombine) {
  wr8(t.c, L::key_char_table + 0x1E, 0x61);
  wr8(t.c, L::key_char_table + 0x10, 0x90);
  struct Case {
    u32 key;
    u32 result, character;
  };
  // The result is key * 256 plus the character as a signed byte. For key 0x10 the character 0x90
  // is -0x70, so 0x1000 - 0x70 = 0xF90 and the high byte no longer equals the key.
  const Case cases[] = {{0x1E, 0x1E61, 0x61}, {0x2C, 0x2C00, 0}, {0x10, 0x1000u - 0x70, 0xFFFFFF90u}};
  for (const Case& k : cases) {
    pending = {k.key};
    EXPECT_EQ(call(L::read_key_and_char), k.result) << std::hex << k.key;
    EXPECT_EQ(get(t.c, L::last_key_character), k.character);
    EXPECT_EQ(t.c.ecx, k.character);
  }
  // A leftover value shows that a read without a key clears the character.
  put(t.c, L::last_key_character, 5);
  EXPECT_EQ(call(L::read_key_and_char), 0u);
  EXPECT_EQ(get(t.c, L::last_key_character), 0u);
  EXPECT_EQ(t.c.zf, 1);
}

TEST_F(KeyReadTest, FlushReadsUntilNoKeyIsPending) {
  pending = {0x1E};
  EXPECT_EQ(call(L::flush_keys), 0u);
  // One read takes the key and a second finds none. The log keeps growing, so the later flush of
  // an empty queue brings it to 3.
  EXPECT_EQ(calls_to("read_key").size(), 2u);
  pending = {};
  call(L::flush_keys);
  EXPECT_EQ(calls_to("read_key").size(), 3u);
}

TEST_F(ShellTest, SeekServiceCallsFseekOnlyForTheThreeOrigins) {
  stub(L::fseek, "fseek", [](CpuState& c) { c.eax = 0xFFFFFFFF; });
  // Other origins never reach fseek; in both cases here the answer is the origin less 2.
  EXPECT_EQ(call(L::seek_stream, {3, 0x20001000, 0}), 1u);
  EXPECT_EQ(call(L::seek_stream, {7, 0x20001000, 0}), 5u);
  EXPECT_TRUE(t.calls().empty());
  for (u32 origin = 0; origin < 3; ++origin) {
    EXPECT_EQ(call(L::seek_stream, {origin, 0x20001000, 0x1234}), 0xFFFFFFFFu);
    const StubCall seek = t.calls().back();
    EXPECT_EQ(seek.arguments[0], 0x20001000u);
    EXPECT_EQ(seek.arguments[1], 0x1234u);
    EXPECT_EQ(seek.arguments[2], origin);
  }
}

TEST_F(ShellTest, HooksAndStubsLeaveTheMachineAlone) {
  t.poison_registers();
  // Set beforehand so that the clearing of the carry flag by zero_hook can be seen.
  t.c.cf = 1;
  auto before = t.c;
  call(L::empty_hook, {1, 2, 3});
  for (u32 recomp::CpuState::*r :
       {&recomp::CpuState::eax, &recomp::CpuState::ecx, &recomp::CpuState::edx, &recomp::CpuState::ebx,
        &recomp::CpuState::esi, &recomp::CpuState::edi, &recomp::CpuState::ebp})
    EXPECT_EQ(t.c.*r, before.*r);
  EXPECT_EQ(call(L::zero_hook, {9, 9}), 0u);
  EXPECT_EQ(t.c.zf, 1);
  EXPECT_EQ(t.c.cf, 0);
  stub(L::empty_hook, "empty_hook");
  EXPECT_EQ(call(L::print_message_win, {0x4ab000}), 0x4ab000u);
  EXPECT_EQ(calls_to("empty_hook")[0].arguments[0], 0x4ab000u);
}

}  // namespace
}  // namespace kolv::testing
