// The DOS session's key poll, the title screen's quit requests and the small
// session pieces registered beside them.
#include "session_dos/key_poll.h"

#include <string>

#include "../core_services/release_harness.h"
#include "panic_message.h"

namespace kolv::testing {
namespace {

using D = Dos;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// A non-zero offset keeps the word the poll must use, at the table's address plus 0x200, apart
// from the word at the table's own address. A poll that forgot to add the offset would read and
// clear the wrong one, and the first test would see it.
constexpr u32 keyboard_offset = 0x200;

// The tests build this world by hand, one per case, so guest memory, stubs and the list of calls
// start fresh in each loop pass. The routines around the pieces under test are stubs that record
// their registers on entry, and a test judges a piece by those records and by the guest variables
// it leaves.
class DosKeyPollWorld : public ReleaseHarness<D> {
 public:
  // An empty body makes the fixture a concrete class, so a plain TEST can declare it as a local
  // variable instead of going through TEST_F.
  void TestBody() override {}
  DosKeyPollWorld() {
    this->put(D::keyboard_block_offset, keyboard_offset);
    stub(D::session_restart_point);
    stub(D::leave_game_sequence, {.body = {}, .kept = kept_registers::none});
    stub(D::exit_to_dos);
    stub(D::clear_front_end_buttons, {.body = {}, .kept = kept_registers::none});
    stub(D::empty_front_end_step);
    stub(D::stop_all_sound_effects_dos, {.body = {}, .kept = kept_registers::none});
    // The stub leaves 40 in EAX, so a quit request that failed to restore EAX after its sounds
    // would hand 40 on to the next call.
    stub(D::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 40; }, .kept = kept_registers::none});
    stub(D::set_sound_effect_pan_dos, {.body = {}, .kept = kept_registers::none});
    // With sounds on, the plain quit request plays its pair by default; the silent test has to
    // clear this first.
    this->put(D::menu_sounds_on, 1);
  }
  u32 key_word() const { return D::keyboard_last_key + keyboard_offset; }
  // The low resolution's seven bytes in the game's image: MOV byte
  // [high_resolution_flag], 0.
  void low_resolution_bytes() { store_flag_bytes(this->t.c); }
  // Static, so that the whole-table test, which has a bare GuestHarness and no world, can place
  // the same bytes. The flag's address goes in low byte first after the opcode and its mode byte,
  // and the last byte is the 0 that gets stored.
  static void store_flag_bytes(CpuState& c) {
    const u32 flag = D::high_resolution_flag.address;
    const u8 bytes[] = {0xC6, 0x05, u8(flag), u8(flag >> 8), u8(flag >> 16), u8(flag >> 24), 0x00};
    for (u32 i = 0; i < sizeof bytes; ++i) wr8(c, D::quit_in_low_resolution.start + i, bytes[i]);
  }
  // Collects EAX as it was on entry to each play call, before the stub put its 40 there, which
  // gives the effect numbers in the order they were asked for.
  std::vector<u32> effects() const {
    std::vector<u32> out;
    for (const StubCall& call : t.calls())
      if (call.address == D::play_sound_effect_dos.address) out.push_back(call.eax);
    return out;
  }
};

// A read flag of 0 makes the poll look at the abort keys before it takes the key; 1 and 0x80 both
// skip that look, so it is a test against zero and not of one bit. Either way the flag ends at 0,
// so the look is skipped for one poll at most.
TEST(DosKeyPoll, ReturnsTheWaitingKeyOnceAndRunsTheAbortKeysOnlyWhenAsked) {
  struct Case {
    u8 read_flag;
    u16 key;
  };
  const Case cases[] = {{0, 0x011b}, {0, 0}, {1, 0x1c0d}, {1, 0}, {0x80, 0x0031}};
  for (const Case& k : cases) {
    DosKeyPollWorld h;
    h.stub_carry(D::check_abort_keys, false);
    put(h.t.c, D::key_read_flag, k.read_flag);
    put(h.t.c, D::session_exit_code, 5);
    wr16(h.t.c, h.key_word(), k.key);
    wr16(h.t.c, D::keyboard_last_key, 0x7777);  // the block's own place, not the offset one
    // Junk in the registers makes the EAX check below cover all 32 bits: the upper half must be
    // zero and not whatever the caller had there.
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(D::poll_key);
    SCOPED_TRACE(::testing::Message() << "flag " << int(k.read_flag) << " key " << k.key);
    const bool checked = k.read_flag == 0;
    EXPECT_EQ(h.t.calls().size(), checked ? 1u : 0u);
    // The exit code 32 is stored even though the abort keys answer "not pressed", so it is written
    // before their answer is known. When the look is skipped, the 5 stays.
    EXPECT_EQ(get(h.t.c, D::session_exit_code), checked ? 32u : 5u);
    EXPECT_EQ(h.t.c.eax, k.key);
    // CF tells the caller whether a key was waiting, in step with EAX being non-zero.
    EXPECT_EQ(h.t.c.cf != 0, k.key != 0);
    EXPECT_EQ(h.t.c.edi, before.edi);
    EXPECT_EQ(get(h.t.c, D::key_read_flag), 0);
    EXPECT_EQ(rd16(h.t.c, h.key_word()), 0) << "the key is taken";
    EXPECT_EQ(rd16(h.t.c, D::keyboard_last_key), 0x7777);
    // The same key is not seen twice.
    h.run(D::poll_key);
    EXPECT_EQ(h.t.c.eax, 0u);
    EXPECT_FALSE(h.t.c.cf);
  }
}

// The leave comes before the key is taken, which is why the key word must still hold 0x011b at the
// end, unlike on the normal path.
TEST(DosKeyPoll, TheAbortKeysLeaveForTheSessionRestartPoint) {
  DosKeyPollWorld h;
  h.stub_carry(D::check_abort_keys, true);
  put(h.t.c, D::key_read_flag, 0);
  wr16(h.t.c, h.key_word(), 0x011b);
  h.run(D::poll_key);
  EXPECT_EQ(h.t.called_addresses(), (std::vector<u32>{D::check_abort_keys.address, D::session_restart_point.address}));
  // A jump: the restart point's return is the poll's own.
  EXPECT_EQ(h.t.calls().back().return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(get(h.t.c, D::session_exit_code), 32u);
  EXPECT_EQ(rd16(h.t.c, h.key_word()), 0x011b) << "the key stays for the next poll";
}

// The value 20 is left out of the table because there the request leaves the program, which has a
// test of its own. As signed bytes, 128 is -128 and 255 is -1, so both count as below 2 and start
// the count again.
TEST(DosQuitRequests, AFirstRequestStartsTheCountAndLaterOnesInsideItDoNothing) {
  struct Case {
    u8 counter;
    bool starts;
  };
  // The count is compared signed: 128 and above are below 2.
  const Case cases[] = {{0, true}, {1, true}, {128, true}, {255, true},
                        {2, false}, {19, false}, {21, false}, {127, false}};
  for (const bool alt : {false, true}) {
    for (const Case& k : cases) {
      DosKeyPollWorld h;
      put(h.t.c, D::quit_request_counter, k.counter);
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(alt ? D::quit_request_alt : D::quit_request);
      SCOPED_TRACE(::testing::Message() << (alt ? "alt" : "plain") << " counter " << int(k.counter));
      EXPECT_EQ(get(h.t.c, D::quit_request_counter), k.starts ? 2 : k.counter);
      if (!k.starts) {
        EXPECT_TRUE(h.t.calls().empty());
        continue;
      }
      // Only the plain request plays effects 7 and 8; the alternative one starts the same count
      // without a sound.
      EXPECT_EQ(h.effects(), alt ? std::vector<u32>{} : (std::vector<u32>{7, 8}));
      const std::vector<u32> called = h.t.called_addresses();
      // The sound calls, if there are any, come first, so the two closing calls are found from the
      // end of the list. The assertion guards the index size() - 2 against a short list.
      ASSERT_GE(called.size(), 2u);
      EXPECT_EQ(called[called.size() - 2], D::clear_front_end_buttons.address);
      EXPECT_EQ(called.back(), D::empty_front_end_step.address);
      if (!alt) {
        // The sound pair keeps EAX and EDX for the caller.
        const StubCall& clear = h.t.calls()[called.size() - 2];
        EXPECT_EQ(clear.eax, before.eax);
        EXPECT_EQ(clear.edx, before.edx);
      }
    }
  }
}

TEST(DosQuitRequests, TheSoundsOffRequestStartsTheCountSilently) {
  DosKeyPollWorld h;
  put(h.t.c, D::menu_sounds_on, 0);
  put(h.t.c, D::quit_request_counter, 0);
  h.run(D::quit_request);
  // Comparing the whole list also shows that no pan call slips through when the sounds are off.
  EXPECT_EQ(h.t.called_addresses(),
            (std::vector<u32>{D::clear_front_end_buttons.address, D::empty_front_end_step.address}));
  EXPECT_EQ(get(h.t.c, D::quit_request_counter), 2);
}

// The high resolution flag starts at 7, a value neither path writes, so the end value tells who
// touched it: 1 from the plain request in high resolution, 0 from the stored bytes in low
// resolution, and still 7 after the alternative request.
TEST(DosQuitRequests, TheEndOfTheCountLeavesTheProgram) {
  struct Case {
    bool alt;
    u8 high_resolution;
    std::vector<u32> called;
    u8 flag_after;
  };
  const std::vector<u32> leave{D::leave_game_sequence.address, D::exit_to_dos.address};
  const Case cases[] = {
      {false, 1, leave, 1},
      // The low resolution's path runs the game's bytes, which clear the flag.
      {false, 0, leave, 0},
      {true, 0, leave, 7},
      {true, 1, leave, 7},
  };
  for (const Case& k : cases) {
    DosKeyPollWorld h;
    h.low_resolution_bytes();
    put(h.t.c, D::quit_request_counter, 20);
    put(h.t.c, D::high_resolution_chosen, k.high_resolution);
    put(h.t.c, D::high_resolution_flag, 7);
    h.run(k.alt ? D::quit_request_alt : D::quit_request);
    SCOPED_TRACE(::testing::Message() << (k.alt ? "alt" : "plain") << " high " << int(k.high_resolution));
    EXPECT_EQ(h.t.called_addresses(), k.called);
    EXPECT_EQ(get(h.t.c, D::high_resolution_flag), k.flag_after);
    EXPECT_EQ(get(h.t.c, D::quit_request_counter), 20);
    EXPECT_TRUE(h.effects().empty());
  }
}

// The low resolution's quit through the whole table, the real exit to DOS
// with it: back on the start-up's stack, its registers restored, to the
// start-up's caller.
TEST(DosQuitRequests, TheLowResolutionsQuitRunsTheGamesBytesAndEndsAtTheExitToDos) {
  GuestHarness t;
  // The real table goes in first and the stubs after it, so the five routines named below are
  // replaced while the quit and the exit to DOS stay real.
  for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
  for (const recomp::Routine r : {D::leave_game_sequence, D::save_name_buffer, D::write_settings_file,
                                  D::restore_name_buffer, D::shut_down_dos_layer})
    t.stub(r.address);
  DosKeyPollWorld::store_flag_bytes(t.c);
  // The start-up's register save, then its caller's return.
  const u32 startup_stack = t.c.esp - 0x400;
  // The slots follow the order PUSHAD leaves in memory, EDI lowest and EAX highest. POPAD skips
  // the ESP slot, hence the 0 there. The other values all differ, so a register restored from the
  // wrong slot shows.
  const u32 saved[] = {0xD1, 0xD2, 0xD3, 0, 0xD5, 0xD6, 0xD7, 0xD8};  // EDI ESI EBP (ESP) EBX EDX ECX EAX
  for (u32 i = 0; i < 8; ++i) recomp::wr32(t.c, startup_stack + 4 * i, saved[i]);
  recomp::wr32(t.c, startup_stack + 32, recomp::testing::sentinel_return_address);
  put(t.c, D::startup_stack_pointer, startup_stack);
  put(t.c, D::quit_request_counter, 20);
  put(t.c, D::high_resolution_chosen, 0);
  put(t.c, D::high_resolution_flag, 1);
  bool came_back = false;
  const std::string message = recomp::testing::panic_message([&] { came_back = t.run(D::quit_request.address); });
  EXPECT_EQ(message, "");
  EXPECT_TRUE(came_back) << "the exit returns to the start-up's caller";
  EXPECT_EQ(get(t.c, D::high_resolution_flag), 0) << "the game's bytes ran";
  EXPECT_EQ(t.called_addresses(),
            (std::vector<u32>{D::leave_game_sequence.address, D::save_name_buffer.address,
                              D::write_settings_file.address, D::restore_name_buffer.address,
                              D::shut_down_dos_layer.address}));
  EXPECT_EQ(t.calls().front().return_address, recomp::return_point(D::quit_request_end, 1));
  // Eight saved registers take 32 bytes and the return address 4, so ESP ends 36 above the saved
  // start-up stack pointer.
  EXPECT_EQ(t.c.esp, startup_stack + 36);
  EXPECT_EQ(t.c.eax, 0xD8u);
  EXPECT_EQ(t.c.edi, 0xD1u);
}

// The pending direction of an object and the link set-up screen's escape,
// reached through the DOS table.
TEST(DosSessionPieces, ThePendingDirectionTurnsTheObjectOrEndsItsMove) {
  constexpr u32 object = 0x1150000, group = 0x1160000;
  // Byte 52 of the object holds the pending direction. 3 is taken over into bytes 53 and 57, while
  // 255 stands for no direction and ends the move through the stubbed routine.
  for (const u8 pending : {u8{3}, u8{255}}) {
    DosKeyPollWorld h;
    h.stub(D::end_object_move);
    put(h.t.c, D::current_group_record, group);
    wr8(h.t.c, object + 52, pending);
    wr8(h.t.c, object + 53, 9);
    wr16(h.t.c, object + 50, 0xABCD);
    wr8(h.t.c, object + 60, 7);
    wr8(h.t.c, object + 92, 0x80);
    // All bits are set beforehand so that the turn shows exactly what it clears: bit 0 alone, 0xFF
    // becoming 0xFE.
    wr8(h.t.c, group + 9, 0xFF);
    // The object comes in EBP, while its group is found through the current group record set
    // above.
    h.t.c.ebp = object;
    h.run(D::set_object_state_3);
    SCOPED_TRACE(int(pending));
    const bool ends = pending == 255;
    EXPECT_EQ(h.t.called_addresses().size(), ends ? 1u : 0u);
    EXPECT_EQ(rd8(h.t.c, object + 53), ends ? 9 : 3);
    EXPECT_EQ(rd8(h.t.c, object + 57), ends ? 0 : 3);
    EXPECT_EQ(rd16(h.t.c, object + 50), ends ? 0xABCD : 0);
    EXPECT_EQ(rd8(h.t.c, object + 60), ends ? 7 : 0);
    EXPECT_EQ(rd8(h.t.c, group + 9), ends ? 0xFF : 0xFE);
  }
}

// With link play on, no text being entered and no reply chosen yet, the escape sets the reply
// state to 2, plays effects 27 and 28 and hands the reply text on in ESI.
TEST(DosSessionPieces, TheLinkSetUpEscapeAnswersThroughTheTable) {
  DosKeyPollWorld h;
  h.stub(D::show_message_line);
  put(h.t.c, D::text_entry_flag, 0);
  put(h.t.c, D::link_play_flag, 1);
  put(h.t.c, D::reply_button_state, 0);
  put(h.t.c, D::reply_text_pointer, 0x10fe000);
  h.run(D::link_setup_escape);
  EXPECT_EQ(get(h.t.c, D::reply_button_state), 2);
  EXPECT_EQ(h.effects(), (std::vector<u32>{27, 28}));
  EXPECT_EQ(h.t.calls().front().esi, 0x10fe000u);
}

}  // namespace
}  // namespace kolv::testing
