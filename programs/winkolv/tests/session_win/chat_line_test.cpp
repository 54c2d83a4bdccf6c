// The message line of a linked game and the hidden message.
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

constexpr u32 key_table = 0x6e0000;
constexpr u8 refused = 255;

// Holds the modifier keys a test pretends are down. The three stubs of the fixture read it at the
// time of the call, so assigning `held` between two keys is enough.
struct Modifiers {
  bool ctrl = false, shift = false, alt = false;
};

// Runs the key routine of the message line on a guest state. `held` and `width` are looked up when
// a stub is called, so a test may change them at any time without stubbing again. The harness goes
// on recording calls through the whole test, so counts taken here are totals and not those of the
// last key.
class ChatLine : public ::testing::Test {
 protected:
  ChatLine() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::is_ctrl_down.address, {.body = [this](CpuState& c) { c.eax = held.ctrl; }, .kept = kept::none});
    t.stub(L::is_shift_down.address, {.body = [this](CpuState& c) { c.eax = held.shift; }, .kept = kept::none});
    t.stub(L::is_alt_down.address, {.body = [this](CpuState& c) { c.eax = held.alt; }, .kept = kept::none});
    t.stub(L::format_chat_line.address);
    t.stub(L::measure_string.address, {.body = [this](CpuState& c) { c.eax = width; }, .kept = kept::none});
    t.stub(L::build_and_send_link_packet.address);
    t.stub(L::chat_escape_to_loop.address);
    // Language 2 selects the pointer at 4 * 2 = 8 bytes into chat_key_tables. This value and the
    // offset in the next write belong together: changing one alone would leave the routine without
    // key_table.
    put(t.c, L::chat_language, 2);
    wr32(t.c, L::chat_key_tables + 8, key_table);
    // Gives the first 128 codes a character other than 255, so none of them is refused by its
    // character until a test writes 255 itself.
    for (u32 k = 0; k < 128; ++k) wr8(t.c, key_table + k, 'a');
    // Scan codes 71 to 82 reach their codes through these twelve bytes, which run from 90 to 101.
    // Scan code 75, for example, reads entry 4 and becomes 94.
    for (u32 k = 0; k < 12; ++k) wr8(t.c, L::keypad_key_codes + k, static_cast<u8>(90 + k));
  }
  // Sends one key with `length` codes in the line; returns the codes after.
  std::vector<u8> key(u8 scan, u8 character, u32 length = 0) {
    // The line is rebuilt before every key, because the key before it may have added or removed a
    // code. All 61 places are written, the longest line the tests allow, so no old code is left
    // behind the new length.
    put(t.c, L::chat_line_length, length);
    for (u32 k = 0; k < 61; ++k) wr8(t.c, L::chat_line_keys + k, k < length ? 1 : 0);
    t.poison_registers();
    t.c.esp = recomp::testing::initial_stack_pointer;
    // AH carries the scan code and AL the character: scan code 30 with 'a' (97) gives 30 * 256 +
    // 97 = 7777. This must follow the poisoning, which would overwrite it, and precede the copy,
    // so that AX too is held to its value at entry.
    recomp::set_ax(t.c, static_cast<u16>(scan << 8 | character));
    const CpuState before = t.c;
    returned = t.run(L::handle_chat_line_key.address);
    // The comparison applies to a normal return. A key that leaves for the loop drops the saved
    // registers from the stack, so there is nothing to hold them to.
    if (returned) {
      for (auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::edi,
                     &CpuState::ebp, &CpuState::esp})
        EXPECT_EQ(t.c.*r, before.*r) << "registers are kept";
    }
    std::vector<u8> out;
    for (u32 k = 0; k < get(t.c, L::chat_line_length); ++k) out.push_back(rd8(t.c, L::chat_line_keys + k));
    return out;
  }
  // Goes through every call recorded since the fixture was built. A test that wants the calls of
  // one key has to take the count before and after it.
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  GuestHarness t;
  Modifiers held;
  u32 width = 40;
  bool returned = false;
};

TEST_F(ChatLine, KeysBecomeCodesOfTheLanguagesTable) {
  struct Case {
    const char* what;
    u8 scan;
    Modifiers held;
    int code;  // -1: refused
  };
  // A code is the scan code, plus 58 with Shift or plus 116 with Alt: 11 + 116 = 127 is taken, 12
  // + 116 = 128 is refused. Keypad keys are translated first, so 75 with Shift gives 94 + 58 =
  // 152. The bound of 127 thus shows with Alt and not with Shift.
  const Case cases[] = {
      {"a plain key", 30, {}, 30},
      {"with Shift", 30, {.shift = true}, 30 + 58},
      {"Shift before Alt", 30, {.shift = true, .alt = true}, 30 + 58},
      {"Alt on scan code 11", 11, {.alt = true}, 127},
      {"Alt on scan code 1", 1, {.alt = true}, 117},
      {"Alt on scan code 12", 12, {.alt = true}, -1},
      {"Esc is a key like another", 1, {}, 1},
      {"F1", 59, {}, -1},
      {"F10", 68, {}, -1},
      {"scan code 70", 70, {}, -1},
      {"first keypad key", 71, {}, 90},
      {"last keypad key", 82, {}, 101},
      {"past the keypad", 83, {}, -1},
      {"F12 when the close keys are off", 88, {}, -1},
      {"keypad with Shift", 75, {.shift = true}, 94 + 58},
      {"keypad with Alt past 127", 71, {.alt = true}, -1},
      {"right Shift", 54, {}, -1},
      {"left Shift", 42, {}, -1},
      {"Enter's scan code", 28, {}, -1},
      {"Control", 29, {}, -1},
      {"Backspace's scan code", 14, {}, -1},
      {"Tab", 15, {}, -1},
  };
  for (const Case& k : cases) {
    held = k.held;
    // The character is 'x' for every scan code, those of Backspace and Enter included. Scan code
    // 14 then leaves both codes in place, which shows that Backspace is recognised by its
    // character 8 and not by its scan code.
    const std::vector<u8> line = key(k.scan, 'x', 2);
    ASSERT_TRUE(returned) << k.what;
    if (k.code < 0) {
      EXPECT_EQ(line, (std::vector<u8>{1, 1})) << k.what;
    } else {
      EXPECT_EQ(line, (std::vector<u8>{1, 1, static_cast<u8>(k.code)})) << k.what;
    }
  }
  // A code whose character is 255 in the table is not allowed.
  held = {};
  // Scan code 30 without modifiers was taken as code 30 above. Changing that one table entry is
  // the whole difference, and the line now stays empty.
  wr8(t.c, key_table + 30, refused);
  EXPECT_EQ(key(30, 'a'), std::vector<u8>{});
}

TEST_F(ChatLine, ControlBackspaceAndEnter) {
  held.ctrl = true;
  EXPECT_EQ(key(30, 'a', 1), std::vector<u8>{1});
  // Even character 8 removes nothing while Control is down, so the test for Control has to come
  // before the one for Backspace.
  EXPECT_EQ(key(0, 8, 1), std::vector<u8>{1}) << "nothing at all with Control";
  held.ctrl = false;
  // On an empty line Backspace must leave the length at 0 instead of counting below it.
  EXPECT_EQ(key(14, 8, 0), std::vector<u8>{});
  EXPECT_EQ(key(14, 8, 3), (std::vector<u8>{1, 1}));
  // The length went from 3 to 2, and the place it gave up, index 2, is cleared as well.
  EXPECT_EQ(rd8(t.c, L::chat_line_keys + 2), 0);
  EXPECT_EQ(count(L::build_and_send_link_packet), 0u);
  // The three codes are still there after Enter: sending is a stub here, so the key routine itself
  // does not empty the line.
  EXPECT_EQ(key(28, 13, 3), (std::vector<u8>{1, 1, 1}));
  EXPECT_EQ(count(L::build_and_send_link_packet), 1u);
  EXPECT_EQ(count(L::measure_string), 0u) << "none of these is measured";
}

TEST_F(ChatLine, TheLineIsLimitedInWidthAndInCodes) {
  struct Case {
    u32 width, length;
    bool taken;
  };
  // The width is compared as a signed number: 105 fits, 106 does not, and 0xFFFFFFFF counts as -1
  // and fits. With the width at 40 the number of codes decides, so 60 grow to 61 and a line of 61
  // stays as it is. The bool `taken` adds 1 or 0 to the expected length.
  for (const Case& k :
       {Case{105, 0, true}, Case{106, 0, false}, Case{0xFFFFFFFF, 0, true}, Case{40, 60, true}, Case{40, 61, false}}) {
    width = k.width;
    EXPECT_EQ(key(30, 'a', k.length).size(), k.length + k.taken) << k.width << " " << k.length;
  }
  // The line is formatted in the chat language and the formatted text
  // measured in the message font.
  for (const auto& call : t.calls()) {
    if (call.address == L::format_chat_line.address) {
      EXPECT_EQ(call.eax, 2u);
    } else if (call.address == L::measure_string.address) {
      EXPECT_EQ(call.esi, L::chat_line_text);
      EXPECT_EQ(call.ecx, 4733u);
    }
  }
}

TEST_F(ChatLine, EscAndF12LeaveForTheLoopWhenTheCloseKeysAreOn) {
  put(t.c, L::chat_close_keys_enabled, 1);
  // With the flag off the same scan codes behave otherwise, as the table of cases shows: 1 becomes
  // a code and 88 is refused. Here neither may touch the line, whose length is still 2 afterwards.
  for (const auto& [scan, character] : {std::pair<u8, u8>{1, 27}, {88, 0}}) {
    const std::size_t before = count(L::chat_escape_to_loop);
    key(scan, character, 2);
    ASSERT_EQ(count(L::chat_escape_to_loop), before + 1);
    // The stack as it was before the call: the saved registers and the
    // return address are dropped.
    EXPECT_EQ(t.calls().back().esp, recomp::testing::initial_stack_pointer);
    EXPECT_EQ(get(t.c, L::chat_line_length), 2u);
  }
}

// The hidden message.
constexpr u16 keys_words[4] = {10, 20, 30, 40};

// Runs single steps of the hidden message against a text the test scrambles itself. State such as
// the frame count lives in guest memory, so a test enters the sequence at any point by writing
// hidden_message_frames.
class HiddenMessage : public ::testing::Test {
 protected:
  HiddenMessage() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::quit_game_session.address);
    // The next x comes back in AX; the other registers are lost.
    t.stub(L::draw_small_font_char.address,
           {.body = [](CpuState& c) { recomp::set_ax(c, recomp::ax(c) + 6); }, .kept = kept::eax});
    for (u32 k = 0; k < 4; ++k) wr16(t.c, L::hidden_text_keys + 2 * k, keys_words[k]);
  }
  // Scrambles by adding the four key words in turn: 'H' (72) is stored as 72 + 10 = 82, 'E' (69)
  // as 69 + 20 = 89, and the fifth character uses 10 again. The end mark 2084 is written as it is,
  // with no key added.
  void text(const std::vector<u16>& characters, bool ended = true) {
    u32 k = 0;
    for (; k < characters.size(); ++k) wr16(t.c, L::hidden_text + 2 * k, characters[k] + keys_words[k % 4]);
    if (ended) wr16(t.c, L::hidden_text + 2 * k, 2084);
  }
  // The registers are recorded as the call is entered, so EAX is the x the character is drawn at
  // and not the one the stub returns. BX is checked on the way to be 32 for every character.
  std::vector<std::pair<u16, u16>> drawn() const {  // (character, x)
    std::vector<std::pair<u16, u16>> out;
    for (const auto& call : t.calls())
      if (call.address == L::draw_small_font_char.address) {
        EXPECT_EQ(call.ebx & 0xFFFF, 32u);
        out.push_back({static_cast<u16>(call.ecx), static_cast<u16>(call.eax)});
      }
    return out;
  }
  GuestHarness t;
};

// A frame count of 0 means the sequence has not been typed: the step neither draws nor starts
// counting.
TEST_F(HiddenMessage, NothingUntilTheSequenceIsTyped) {
  text({'A'});
  ASSERT_TRUE(t.run(L::draw_hidden_message_step.address));
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(get(t.c, L::hidden_message_frames), 0u);
}

TEST_F(HiddenMessage, DrawsTheTextUnscrambledFromThirtyTwoThirtyTwo) {
  text({'H', 'E', 'L', 'L', 'O'});
  put(t.c, L::hidden_message_frames, 1);
  // Starts the key index at 3 on purpose. The text comes out right only if the step begins again
  // at key 0, and after five characters the index is 5 % 4 = 1. The x ends at 32 + 5 * 6 = 62.
  put(t.c, L::hidden_key_index, 3);
  ASSERT_TRUE(t.run(L::draw_hidden_message_step.address));
  EXPECT_EQ(drawn(), (std::vector<std::pair<u16, u16>>{{'H', 32}, {'E', 38}, {'L', 44}, {'L', 50}, {'O', 56}}));
  EXPECT_EQ(get(t.c, L::hidden_message_frames), 2u);
  EXPECT_EQ(get(t.c, L::hidden_key_index), 1u);
  EXPECT_EQ(get(t.c, L::hidden_text_x), 62u);
}

TEST_F(HiddenMessage, LeavesTheGameOnTheSixtyFourthCount) {
  text({'H'});
  // From 62 the first step counts to 63 and still draws. The second counts to 64 and leaves the
  // game before drawing, so the number of drawn characters stays at one.
  put(t.c, L::hidden_message_frames, 62);
  ASSERT_TRUE(t.run(L::draw_hidden_message_step.address));
  EXPECT_EQ(drawn().size(), 1u);
  t.run(L::draw_hidden_message_step.address);
  EXPECT_EQ(get(t.c, L::hidden_message_frames), 64u);
  ASSERT_EQ(t.calls().back().address, L::quit_game_session.address);
  EXPECT_EQ(drawn().size(), 1u) << "nothing drawn on the last count";
}

TEST_F(HiddenMessage, ATextWithoutItsEndStopsAfterTwoHundredFiftySixCharacters) {
  // Without an end mark the 400 characters exceed the step's own bound, which has to stop the loop
  // at 256.
  text(std::vector<u16>(400, 'Z'), false);
  put(t.c, L::hidden_message_frames, 1);
  ASSERT_TRUE(t.run(L::draw_hidden_message_step.address));
  EXPECT_EQ(drawn().size(), 256u);
}

}  // namespace
}  // namespace kolv
