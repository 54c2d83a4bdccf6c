// The DOS message line's keys, its escape to the frame-loop top, and the
// hidden message that ends the game.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "panic_message.h"
#include "session_dos/frame_keys.h"

namespace kolv::testing {
namespace {

using K = dos_session::FrameKeysLayout;
using recomp::testing::initial_stack_pointer;
using recomp::testing::sentinel_return_address;

constexpr u32 keyboard_offset = 0x140;
constexpr u32 key_table = 0x520000;
constexpr u8 player = 1;

// Lives outside the class because the stub that reads it captures nothing; each new world sets it
// back to 50.
u32 measured_width = 0;

class DosBodyFrameKeysLineWorld : public ReleaseHarness<Dos> {
 public:
  // Fills in the test framework's pure virtual function, so that the world can be created inside a
  // test.
  void TestBody() override {}
  DosBodyFrameKeysLineWorld() {
    measured_width = 50;
    put(K::keyboard_block_offset, keyboard_offset);
    put(K::message_player_number, player);
    // The table holds one pointer per player, indexed by the player number.
    set_dword(K::chat_key_tables + 4 * player, key_table);
    // Scan codes 71 to 82 take their index from these twelve bytes, so 71 gives 100 and 82 gives
    // 111.
    for (u32 i = 0; i < 12; ++i) set_byte(K::keypad_key_table + i, 100 + i);
    stub(K::build_and_send_link_packet, {.body = {}, .kept = kept_registers::none});
    stub(K::translate_message_text, {.body = {}, .kept = kept_registers::none});
    stub(K::measure_message_width, {.body = [](CpuState& c) { c.eax = measured_width; }, .kept = kept_registers::none});
    // The next x: 8 past the one given; every other register changes.
    stub(K::draw_small_font_char, {.body = [](CpuState& c) { recomp::set_ax(c, recomp::ax(c) + 8); },
                                   .kept = kept_registers::eax});
    stub(K::exit_to_dos, {.body = {}, .kept = kept_registers::none});
  }
  // The handler adds the keyboard block's offset to the key's address, so the flags are written at
  // the same shifted place.
  void keyboard(u32 table_address, u8 value) { set_byte(table_address + keyboard_offset, value); }
  // The line's handler with the key in AL (character) and AH (scan code):
  // back at its caller with every register and the stack as they were.
  void key(u8 character, u8 scan) {
    // Every register gets a recognisable value first, so one that the handler fails to restore is
    // noticed.
    t.poison_registers();
    recomp::set_ax(t.c, static_cast<u16>(scan << 8 | character));
    const CpuState before = t.c;
    run(K::message_line_key);
    expect_registers_kept(before);
  }
  u32 length() { return get(K::message_length); }
};

class DosBodyFrameKeysLine : public DosBodyFrameKeysLineWorld {};

TEST_F(DosBodyFrameKeysLine, WithCtrlHeldNoKeyReachesTheLine) {
  for (u8 character : std::initializer_list<u8>{8, 13, 27, 'k'}) {
    DosBodyFrameKeysLineWorld h;
    // With this flag set, Esc would normally leave for the frame-loop top; Ctrl has to stop that
    // as well.
    h.put(K::message_line_escape_flag, 1);
    h.keyboard(K::keyboard_ctrl_key, 1);
    h.put(K::message_length, 2);
    h.key(character, character == 'k' ? 37 : 1);
    EXPECT_EQ(h.length(), 2u) << int{character};
    EXPECT_TRUE(h.calls().empty()) << int{character};
  }
}

TEST_F(DosBodyFrameKeysLine, BackspaceTakesTheLastIndexAndDoesNothingOnAnEmptyLine) {
  // On an empty line the length must stay 0 and not wrap below it.
  key(8, 14);
  EXPECT_EQ(length(), 0u);
  for (u32 i = 0; i < 3; ++i) set_byte(K::chat_text + i, 7 + i);
  put(K::message_length, 3);
  key(8, 14);
  EXPECT_EQ(length(), 2u);
  // The dropped index is cleared as well as the length lowered; 8, the one before it, stays.
  EXPECT_EQ(byte(K::chat_text + 2), 0u);
  EXPECT_EQ(byte(K::chat_text + 1), 8u);
  EXPECT_TRUE(calls().empty()) << "Backspace needs no width";
}

TEST_F(DosBodyFrameKeysLine, EnterSendsTheLine) {
  put(K::message_length, 4);
  key(13, 28);
  EXPECT_EQ(calls(), std::vector<u32>{K::build_and_send_link_packet.address});
  // The handler leaves the length alone after sending.
  EXPECT_EQ(length(), 4u);
}

TEST_F(DosBodyFrameKeysLine, AKeyIsTakenOnlyWhileTheLineIsNarrowerThan106Pixels) {
  struct Case {
    u32 width;
    bool taken;
  };
  // 105 is the last width that takes a key. 0x80000000 counts as narrow because the comparison is
  // signed.
  for (const Case& k : {Case{0, true}, Case{105, true}, Case{106, false}, Case{500, false}, Case{0x80000000, true}}) {
    DosBodyFrameKeysLineWorld h;
    measured_width = k.width;
    h.key('k', 37);
    EXPECT_EQ(h.length(), k.taken ? 1u : 0u) << k.width;
    // The text is translated and measured once, before the key is added, so the width tested is
    // that of the line without the new key.
    ASSERT_EQ(h.calls(), (std::vector<u32>{K::translate_message_text.address, K::measure_message_width.address}));
    EXPECT_EQ(h.calls_of(K::translate_message_text)[0].eax, player);
    const StubCall measure = h.calls_of(K::measure_message_width)[0];
    EXPECT_EQ(measure.esi, K::message_display_text);
    EXPECT_EQ(measure.ecx, 0x1272u);
  }
}

TEST_F(DosBodyFrameKeysLine, TheScanCodeAndModifiersGiveTheKeyIndex) {
  struct Case {
    const char* what;
    u8 scan, left_shift, right_shift, alt;
    int index;  // -1: dropped
  };
  // Below 58 the scan code is the index; Shift adds 58 (16 gives 74) and Alt adds 116 (5 gives
  // 121). Alt results above 127 are dropped, while Shift on the keypad may go past that: 100 + 58
  // = 158. Scan code 0x85 is negative as a signed byte, so it passes the test for codes below 58.
  const Case cases[] = {
      {"plain", 16, 0, 0, 0, 16},
      {"left Shift", 16, 1, 0, 0, 74},
      {"right Shift", 16, 0, 1, 0, 74},
      {"Alt past 127", 16, 0, 0, 1, -1},
      {"Alt", 5, 0, 0, 1, 121},
      {"Alt to 127", 11, 0, 0, 1, 127},
      {"Alt to 128", 12, 0, 0, 1, -1},
      {"Shift wins over Alt", 16, 1, 0, 1, 74},
      {"first keypad key", 71, 0, 0, 0, 100},
      {"last keypad key", 82, 0, 0, 0, 111},
      {"keypad with Shift", 71, 1, 0, 0, 158},
      {"keypad with Alt wraps", 75, 0, 0, 1, -1},
      {"past the keypad", 83, 0, 0, 0, -1},
      {"before the keypad", 70, 0, 0, 0, -1},
      {"the first table scan code", 58, 0, 0, 0, -1},
      {"a negative scan code", 0x85, 0, 0, 0, 0x85},
      {"right Shift's own key", 54, 0, 0, 0, -1},
      {"left Shift's own key", 42, 0, 0, 0, -1},
      {"Enter's scan code", 28, 0, 0, 0, -1},
      {"Ctrl's own key", 29, 0, 0, 0, -1},
      {"Backspace's scan code", 14, 0, 0, 0, -1},
      {"Tab", 15, 0, 0, 0, -1},
      {"a key the table does not take", 20, 0, 0, 0, -1},
      {"Shift onto a key the table does not take", 2, 1, 0, 0, -1},
  };
  for (const Case& k : cases) {
    DosBodyFrameKeysLineWorld h;
    // 255 in the player's table marks an index that isn't taken. The lookup comes after Shift is
    // added: scan code 2 with Shift gives 2 + 58 = 60.
    h.set_byte(key_table + 20, 255);
    h.set_byte(key_table + 60, 255);
    h.keyboard(K::keyboard_left_shift, k.left_shift);
    h.keyboard(K::keyboard_right_shift, k.right_shift);
    h.keyboard(K::keyboard_alt_key, k.alt);
    h.put(K::message_length, 2);
    h.key('k', k.scan);
    EXPECT_EQ(h.length(), k.index < 0 ? 2u : 3u) << k.what;
    if (k.index >= 0) {
      EXPECT_EQ(h.byte(K::chat_text + 2), k.index) << k.what;
    }
  }
}

TEST_F(DosBodyFrameKeysLine, TheLineHoldsAtMost61Indices) {
  // One below the limit: the first key fills the line, and the second must change neither the
  // length nor the byte after the text.
  put(K::message_length, 60);
  key('k', 37);
  EXPECT_EQ(length(), 61u);
  EXPECT_EQ(byte(K::chat_text + 60), 37u);
  key('j', 36);
  EXPECT_EQ(length(), 61u);
  EXPECT_EQ(byte(K::chat_text + 61), 0u);
  key(8, 14);
  EXPECT_EQ(length(), 60u) << "Backspace still works on a full line";
}

TEST_F(DosBodyFrameKeysLine, EscAndF12AreKeysLikeOthersWithoutTheEscapeFlag) {
  // Without the flag, Esc is stored like any other key, by its scan code 1.
  key(27, 1);
  EXPECT_EQ(length(), 1u);
  EXPECT_EQ(byte(K::chat_text), 1u);
  key(0, 88);  // a scan code of the table range, outside the keypad
  EXPECT_EQ(length(), 1u);
}

// The frame loop under test: the tail's own labels, and a stand-in for the
// frame-loop top that counts the frames.
struct EscapeRun {
  // Counts arrivals at the frame-loop top, including the last one, which leaves.
  u32 frames = 0;
  u32 wanted = 100;
  // The guest stack pointer at each arrival.
  std::vector<u32> esp;
  // Addresses of a local variable on the host stack: more than one value would mean that the
  // escapes nest host calls.
  std::set<std::uintptr_t> host_depths;
  std::set<const void*> activations;
  std::set<u32> chain_lengths;
};
// Shared through a global because a body label takes a plain function, which can't carry a test's
// state.
EscapeRun escape_run;

u32 stand_in_frame_top(CpuState& c) {
  // Volatile, so that the variable really has a place on the host stack whose address can be
  // compared.
  volatile int here = 0;
  escape_run.host_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
  escape_run.activations.insert(c.body_activations);
  u32 chain = 0;
  for (const recomp::BodyActivation* a = c.body_activations; a; a = a->outer) ++chain;
  escape_run.chain_lengths.insert(chain);
  escape_run.esp.push_back(c.esp);
  // The count is raised after the comparison: arrivals 1 to 100 go on to the tail and the 101st
  // leaves.
  if (escape_run.frames++ == escape_run.wanted) return recomp::body_leave;
  return K::frame_loop_tail;
}

constexpr auto escape_labels = [] {
  std::array<recomp::BodyLabel, dos_session::frame_key_labels.size() + 1> all{};
  for (std::size_t i = 0; i < dos_session::frame_key_labels.size(); ++i) all[i] = dos_session::frame_key_labels[i];
  all.back() = {K::frame_loop_top.address, &stand_in_frame_top};
  return all;
}();
const recomp::Body escape_body{"frame loop under test", escape_labels};

// Every frame reads Esc, which the message line takes back to the frame-loop
// top.
class DosBodyFrameKeysEscape : public DosBodyFrameKeysLineWorld {
 public:
  DosBodyFrameKeysEscape() {
    // The record is global, so a test has to start from a fresh one.
    escape_run = EscapeRun{};
    put(K::chat_line_state, 1);
    put(K::message_line_escape_flag, 1);
    for (recomp::Routine r : {K::profile_hook, K::frame_view_step, K::service_link, K::check_abort_keys})
      stub(r, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::none});
    stub(K::link_frame_check, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::none});
    stub(K::poll_key, {.body = [](CpuState& c) {
                         c.eax = 0x011b;
                         c.cf = 1;
                       },
                       .kept = kept_registers::none});
  }
};

TEST_F(DosBodyFrameKeysEscape, AHundredEscapesRunAtOneHostDepthLeaving36BytesEach) {
  // The handler jumps to this address, so the entry there has to lead back into the body under
  // test.
  t.install(K::message_line_escape_exit.address,
            &recomp::body_jump_entry<escape_body, K::message_line_escape_exit.address>);
  recomp::run_body(t.c, escape_body, K::frame_loop_top.address);
  ASSERT_EQ(escape_run.frames, 101u);
  EXPECT_EQ(escape_run.host_depths.size(), 1u) << "the frame loop ran at different host depths";
  EXPECT_EQ(escape_run.activations.size(), 1u);
  EXPECT_EQ(escape_run.chain_lengths, std::set<u32>{1});
  // Each escape leaves the tail's return address and eight saved registers behind, 4 + 32 = 36
  // bytes, so the last arrival is 3600 bytes down.
  for (u32 n = 0; n < escape_run.esp.size(); ++n) EXPECT_EQ(escape_run.esp[n], initial_stack_pointer - 36 * n) << n;
  // One fewer than the arrivals, as the last one leaves before the tail polls for a key.
  EXPECT_EQ(calls_of(K::poll_key).size(), 100u);
  EXPECT_EQ(t.c.call_depth, 0u);
  EXPECT_EQ(t.c.body_activations, nullptr);
}

// Where the frame-loop top's first call finds the guest stack.
u32 frame_top_esp = 0;

TEST_F(DosBodyFrameKeysEscape, InTheSessionBodyTheEscapeGoesOnAtTheFrameLoopTop) {
  // The frame-loop top's first call marks its arrival.
  t.stub(K::track_peak_difference.address, {.body =
                                                [](CpuState& c) {
                                                  // The call to this stub pushed a return address;
                                                  // adding 4 gives the stack pointer as the frame-loop
                                                  // top had it.
                                                  frame_top_esp = c.esp + 4;
                                                  // Taken off the stack for real too, because the test
                                                  // reads the guest stack from this register
                                                  // afterwards.
                                                  c.esp += 4;
                                                  recomp::panic("at the frame-loop top");
                                                },
                                            .kept = kept_registers::none});
  const std::string message =
      recomp::testing::panic_message([&] { recomp::run_body(t.c, merged_session_body, K::frame_loop_tail); });
  EXPECT_EQ(message, "at the frame-loop top");
  EXPECT_EQ(frame_top_esp, initial_stack_pointer - 36) << "the return address and the saved registers stay";
  // Above the saved registers, the return address of the tail's call.
  const u32 return_address = recomp::rd32(t.c, t.c.esp + 32);
  EXPECT_GT(return_address, K::frame_link_check);
  EXPECT_LT(return_address, K::message_line_escape_exit.address);
  EXPECT_EQ(t.c.body_activations, nullptr);
}

// The hidden message.
class DosBodyFrameKeysHidden : public DosBodyFrameKeysLineWorld {
 public:
  DosBodyFrameKeysHidden() {
    // The last word is the end code: it stops the message and isn't drawn, so one call draws three
    // characters.
    const u16 codes[] = {0x1000, 0x2000, 0x3000, 0x824};
    for (u32 i = 0; i < 4; ++i) set_word(K::hidden_message_text + 2 * i, codes[i]);
    const u16 keys[] = {10, 20, 30, 40};
    for (u32 i = 0; i < 4; ++i) set_word(K::hidden_message_key + 2 * i, keys[i]);
  }
};

TEST_F(DosBodyFrameKeysHidden, NothingIsDrawnUntilTheSequenceIsTyped) {
  run(K::typed_code_message_step);
  EXPECT_TRUE(calls().empty());
  // The step counts only once the counter has left 0, so the message can't start by itself.
  EXPECT_EQ(get(K::typed_code_counter), 0u);
}

TEST_F(DosBodyFrameKeysHidden, TheMessageIsDrawnWithTheKeyWordsRunningOnFromTheLastFrame) {
  put(K::typed_code_counter, 1);
  // Starting at the last of the four key words shows the wrap: the characters use 40, 10 and 20,
  // and the index stops at 2.
  put(K::hidden_message_key_index, 3);
  put(K::hidden_message_spare, 0x77);
  put(K::hidden_message_x, 5);
  run(K::typed_code_message_step);
  EXPECT_EQ(get(K::typed_code_counter), 2u);
  EXPECT_EQ(get(K::hidden_message_spare), 0u);
  const std::vector<StubCall> draws = calls_of(K::draw_small_font_char);
  ASSERT_EQ(draws.size(), 3u);
  const u16 characters[] = {0x1000 - 40, 0x2000 - 10, 0x3000 - 20};
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(draws[i].ecx & 0xFFFF, characters[i]) << i;
    EXPECT_EQ(draws[i].eax & 0xFFFF, 32 + 8 * i) << i;
    EXPECT_EQ(draws[i].ebx & 0xFFFF, 32u) << i;
  }
  // The x of 5 is replaced by 32 at the start of the message, and three characters of 8 bring it
  // to 56.
  EXPECT_EQ(get(K::hidden_message_x), 56u);
  EXPECT_EQ(get(K::hidden_message_key_index), 2u) << "not reset: the next frame goes on from here";
  run(K::typed_code_message_step);
  // The record still holds the first call's three draws, so [3] is the first one of this call,
  // made with key word 30.
  EXPECT_EQ(calls_of(K::draw_small_font_char)[3].ecx & 0xFFFF, 0x1000u - 30);
}

TEST_F(DosBodyFrameKeysHidden, TheGameEndsExactly63CallsAfterTheSequenceWasTyped) {
  put(K::typed_code_counter, 1);
  // 62 calls bring the counter from 1 to 63, each of them drawing the message; the call after that
  // ends the game.
  for (u32 n = 1; n < 63; ++n) run(K::typed_code_message_step);
  EXPECT_TRUE(calls_of(K::exit_to_dos).empty());
  EXPECT_EQ(calls_of(K::draw_small_font_char).size(), 62u * 3);
  EXPECT_EQ(get(K::typed_code_counter), 63u);
  t.forget_calls();
  EXPECT_TRUE(t.run(K::typed_code_message_step.address));
  EXPECT_EQ(calls(), std::vector<u32>{K::exit_to_dos.address}) << "a jump: nothing drawn on the last call";
  // The test caller's own return address is still on top, so nothing was pushed on the way to the
  // exit.
  EXPECT_EQ(calls_of(K::exit_to_dos)[0].return_address, sentinel_return_address);
  EXPECT_EQ(get(K::typed_code_counter), 64u);
}

TEST_F(DosBodyFrameKeysHidden, AMessageWithoutItsEndCodeStopsAfter1024Codes) {
  // Overwrites the end code and goes on past 1024 words, so it is the limit that stops the drawing
  // and not the end of the text.
  for (u32 i = 0; i < 1100; ++i) set_word(K::hidden_message_text + 2 * i, 0x100);
  put(K::typed_code_counter, 5);
  run(K::typed_code_message_step);
  EXPECT_EQ(calls_of(K::draw_small_font_char).size(), 1024u);
}

}  // namespace
}  // namespace kolv::testing
