// The DOS session's frame-loop tail: the view step, the quit check, the link
// check, the order countdown, the key read and the in-game keys; and the
// short actions that the game's handler and key tables enter.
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
// The marker word at the head of the message input line.
constexpr recomp::Global<u16> input_line_marker{K::message_input_line};
using recomp::rd16;
using recomp::rd8;
using recomp::wr8;

// The fixture stores this value in K::keyboard_block_offset. A keyboard field therefore lies at
// its K address plus this offset, which is why ctrl() and last_key() add it, as must any test that
// touches those bytes directly.
constexpr u32 keyboard_offset = 0x300;
constexpr u32 frame_top = K::frame_loop_top.address;
// The address that the current_object_record stub hands back. The tests write the record's bytes
// +92 and +93 here to steer the Delete key.
constexpr u32 object_record = 0x500000;

// What the stubs saw at the calls that matter for the order of stores.
struct Seen {
  // The vectors gain one entry per stub call, so their length also tells how often the call was
  // made. The values are taken during the call because the flags are back at 0 by the time the
  // body returns.
  std::vector<u8> quit_check_active;
  std::vector<u8> order_pending;
  std::vector<u8> order_code;
  std::vector<u16> order_word_1, order_word_2;
  std::vector<u32> key_read_state;  // count, marker, read flag at the key read's link service
  // Taken while the reset runs: the final state alone could not show whether the store came before
  // or after the call.
  u8 event_log_state_at_reset = 0;
  // The character in the low byte and the scan code in the high byte, as the poll_key stub puts
  // them in EAX.
  u16 key = 0;
  // Becomes CF after the key poll: set means that a key was read, clear that there was none.
  bool key_waiting = false;
};
// One record shared by every world. Each world's constructor clears it, so a test that builds a
// local world must set `key_waiting` or `key` after that, and must read its results before it
// builds the next one.
Seen seen;

// A complete machine state with the body's callees stubbed. It stands apart from the test fixture
// so that a test can build a fresh one for each row of its table, with no flags or recorded calls
// left from the row before.
class DosBodyFrameKeysWorld : public ReleaseHarness<Dos> {
 public:
  // The test base class leaves TestBody pure virtual; without this empty one the class could not
  // be created as a local object.
  void TestBody() override {}
  DosBodyFrameKeysWorld() {
    seen = Seen{};
    put(K::keyboard_block_offset, keyboard_offset);
    // These callees do nothing but leave their address in the call list. They are declared to keep
    // no register, so the body may not count on a register value surviving them. Tests that need a
    // result or a look at memory replace the stub.
    for (recomp::Routine r :
         {K::profile_hook, K::frame_view_step, K::scroll_list_up, K::scroll_list_down, K::space_key_select,
          K::clear_tracked_object, K::start_scroll_to_position, K::submit_pause_order, K::submit_order_245,
          K::panel_key_prelude, K::collect_side_objects_by_distance_a, K::collect_side_objects_by_distance_b,
          K::collect_side_objects_by_distance_c, K::collect_side_objects_by_distance_d, K::close_info_panel,
          K::log_event_code126, K::panel_key_f3_action, K::write_game_state, K::submit_side_order_253,
          K::select_level_string, K::copy_world_strings})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(K::message_line_key);  // keeps every register
    // Both the view step and the key read service the link. Each call overwrites the record, so
    // after a full frame it holds what the key read's call saw.
    stub(K::service_link, {.body = [](CpuState& c) {
                             seen.key_read_state = {recomp::get(c, K::frame_key_count), recomp::get(c, input_line_marker),
                                                    recomp::get(c, K::key_read_flag)};
                           },
                           .kept = kept_registers::none});
    // CF clear is the answer "no abort". The quit test puts in a stub that can set it.
    stub(K::check_abort_keys, {.body = [](CpuState& c) {
                                 seen.quit_check_active.push_back(recomp::get(c, K::quit_check_active));
                                 c.cf = 0;
                               },
                               .kept = kept_registers::none});
    // CF clear lets the frame go on to the countdown and the key read; CF set ends the frame here.
    stub(K::link_frame_check, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept_registers::none});
    stub(K::poll_key, {.body = [](CpuState& c) {
                         c.eax = seen.key;
                         c.cf = seen.key_waiting;
                       },
                       .kept = kept_registers::none});
    // The order's fields are copied at the moment of the submission. order_pending in particular
    // is 0 again afterwards, so checking memory at the end would miss that it was raised.
    stub(K::submit_order, {.body = [](CpuState& c) {
                             seen.order_pending.push_back(recomp::get(c, K::order_pending));
                             seen.order_code.push_back(recomp::get(c, K::order_code));
                             seen.order_word_1.push_back(recomp::get(c, K::order_word_1));
                             seen.order_word_2.push_back(recomp::get(c, K::order_word_2));
                           },
                           .kept = kept_registers::none});
    // The upper half is filled on purpose: order word 2 must come out as 0x1234, which shows that
    // just the low 16 bits are taken.
    stub(K::load_order_argument, {.body = [](CpuState& c) { c.eax = 0xABCD1234; }, .kept = kept_registers::none});
    // The record's address comes back in both EAX and EBP, so the body may read it through either.
    stub(K::current_object_record, {.body = [](CpuState& c) { c.eax = c.ebp = object_record; },
                                    .kept = kept_registers::none});
    stub(K::reset_event_log, {.body = [](CpuState& c) { seen.event_log_state_at_reset = recomp::get(c, K::event_log_state); },
                              .kept = kept_registers::none});
  }

  // The calls after the key poll.
  std::vector<u32> calls_after_key_read() const {
    // Stays empty both when nothing follows the poll and when the poll never ran; a test that must
    // tell the two apart has to look at calls_of(K::poll_key).
    std::vector<u32> out;
    bool after = false;
    for (const StubCall& call : t.calls()) {
      // This test stands before the one that sets `after`, so the poll itself is left out of the
      // result.
      if (after) out.push_back(call.address);
      if (call.address == K::poll_key.address) after = true;
    }
    return out;
  }
  // Reads `key` (AL character, AH scan code) this frame and runs the tail
  // from the link check; returns the label where the body goes on.
  u32 press(u8 character, u8 scan) {
    // For 'm' (0x6D) with scan code 50 (0x32) this gives 0x326D.
    seen.key = static_cast<u16>(scan << 8 | character);
    // Stays set for later frames of the same world until a test clears it or a new world is built.
    seen.key_waiting = true;
    // Starting here leaves out the view step and the quit check, so their calls do not appear in
    // the call list.
    return dos_session::frame_key_link_check(t.c);
  }
  void ctrl(bool down) { set_byte(K::keyboard_ctrl_key + keyboard_offset, down); }
  u8 last_key() { return byte(K::last_frame_key + keyboard_offset); }
};

// The class that TEST_F derives from. Its own world is built for each test too, even where the
// test works on local worlds and leaves this one alone.
class DosBodyFrameKeysTail : public DosBodyFrameKeysWorld {};

// The 60 source bytes run from 0x40 to 0x7B, all different, so a copy that is shifted or out of
// order shows up in the comparison below.
TEST_F(DosBodyFrameKeysTail, TheViewStepRecordsItsNameAndMarkerAndRunsWithTheRegistersItFound) {
  for (u32 i = 0; i < 60; ++i) set_byte(K::frame_step_name_text_1007819.address + i, 0x40 + i);
  // The link ends the frame before the key read's step.
  stub(K::link_frame_check, {.body = [](CpuState& c) { c.cf = 1; }, .kept = kept_registers::none});
  // Odd register values and a set CF make the later checks mean something: registers that happened
  // to be zero, or a CF that was already clear, would match by accident.
  t.poison_registers();
  t.c.cf = 1;
  const CpuState before = t.c;
  EXPECT_EQ(dos_session::frame_key_view_step(t.c), frame_top);
  // Just the first five calls are compared, as the link check that ends this frame comes after
  // them. The size is asserted first because the range below would otherwise run past the end of
  // the vector.
  const std::vector<u32> order = calls();
  ASSERT_GE(order.size(), 5u);
  EXPECT_EQ((std::vector<u32>(order.begin(), order.begin() + 5)),
            (std::vector<u32>{K::profile_hook.address, K::profile_hook.address, K::frame_view_step.address,
                              K::service_link.address, K::check_abort_keys.address}));
  const StubCall first = calls_of(K::profile_hook)[0], second = calls_of(K::profile_hook)[1];
  EXPECT_EQ(first.edx, K::error_box_texts);
  // The OR is zero only if both registers are zero.
  EXPECT_EQ(first.eax | first.ebx, 0u);
  EXPECT_EQ(second.edx, K::frame_step_name_text_1007819.address);
  EXPECT_EQ(second.eax, 12u);
  EXPECT_EQ(second.ebx, 0u);
  // ECX at zero and both pointers 60 bytes past their starts are what a forward string copy leaves
  // behind. The second hook call is made with these leftovers, so the copy must come before it.
  EXPECT_EQ(second.ecx, 0u);
  EXPECT_EQ(second.esi, K::frame_step_name_text_1007819.address + 60);
  EXPECT_EQ(second.edi, K::error_label_text + 60);
  for (u32 i = 0; i < 60; ++i) EXPECT_EQ(byte(K::error_label_text + i), 0x40 + i) << i;
  EXPECT_EQ(byte(K::error_label_text + 60), 0u) << "exactly 60 bytes";
  // The step routine sees the registers of before the step, with CF clear.
  const StubCall step = calls_of(K::frame_view_step)[0];
  EXPECT_EQ(step.eax, before.eax);
  EXPECT_EQ(step.ebx, before.ebx);
  EXPECT_EQ(step.esi, before.esi);
  EXPECT_EQ(step.edi, before.edi);
  // Four bytes lower for the return address of the call and nothing more: whatever was saved
  // around the recording has been taken off the stack again.
  EXPECT_EQ(step.esp, before.esp - 4);
  EXPECT_EQ(step.cf, 0);
  // The key read stores its own number in the same two places, so the view step's number can be
  // seen here only because the link ended the frame first.
  EXPECT_EQ(get(K::trace_marker), 0x5954Du);
  EXPECT_EQ(get(K::frame_step_offset), 0x5954Du);
}

// A demo run rules the check out whatever the link says. Without a demo, an unlinked game is
// checked even with a side state of 0, while a linked one is checked only if the local side's
// state is not 0.
TEST_F(DosBodyFrameKeysTail, TheQuitCheckRunsUnlessADemoRunsOrTheLocalSideIsOutOfALinkGame) {
  struct Case {
    u8 demo, link, side_state;
    bool checked;
  };
  const Case cases[] = {{0, 0, 0, true}, {1, 0, 0, false}, {0, 1, 0, false}, {0, 1, 1, true}, {1, 1, 1, false}};
  for (const Case& k : cases) {
    // Each row runs with both answers. Where the check is skipped, the abort answer must make no
    // difference to where the frame goes.
    for (bool abort : {false, true}) {
      DosBodyFrameKeysWorld h;
      h.put(K::demo_run_flag, k.demo);
      h.put(K::link_play_flag, k.link);
      h.put(K::local_player_side, 2);
      // The table has one byte per side, so side 2 finds its state at +2.
      h.set_byte(K::side_state_table + 2, k.side_state);
      h.stub(K::check_abort_keys, {.body = [abort](CpuState& c) {
                                     seen.quit_check_active.push_back(recomp::get(c, K::quit_check_active));
                                     c.cf = abort;
                                   },
                                   .kept = kept_registers::none});
      const u32 next = dos_session::frame_key_view_step(h.t.c);
      const bool to_menu = k.checked && abort;
      EXPECT_EQ(h.calls_of(K::check_abort_keys).size(), k.checked ? 1u : 0u);
      // The flag is 1 while the check runs, and the next line finds it 0 afterwards, on the way to
      // the quit menu as well as on the way to the link check.
      EXPECT_EQ(seen.quit_check_active, k.checked ? std::vector<u8>{1} : std::vector<u8>{});
      EXPECT_EQ(h.get(K::quit_check_active), 0u);
      EXPECT_EQ(next, to_menu ? K::quit_menu_dos.address : frame_top);
      // The quit menu is entered straight from the quit check, so the link check is not made in
      // that frame.
      EXPECT_EQ(h.calls_of(K::link_frame_check).size(), to_menu ? 0u : 1u) << "on to the link check";
    }
  }
}

// The frame ends ahead of the countdown as well as the key read: a countdown of 2, which would
// otherwise submit its order, stays at 2, and the waiting key is not polled.
TEST_F(DosBodyFrameKeysTail, AFrameThatTheLinkEndsReadsNoKey) {
  stub(K::link_frame_check, {.body = [](CpuState& c) { c.cf = 1; }, .kept = kept_registers::none});
  put(K::auto_order_countdown, 2);
  EXPECT_EQ(press('m', 50), frame_top);
  EXPECT_EQ(calls(), std::vector<u32>{K::link_frame_check.address});
  EXPECT_EQ(get(K::auto_order_countdown), 2u);
}

TEST_F(DosBodyFrameKeysTail, TheKeyReadRecordsItsStepAndNoKeyEndsTheFrameWithCode255) {
  for (u32 i = 0; i < 60; ++i) set_byte(K::frame_step_name_text_10079b0.address + i, 0x80 + i);
  // The count, the marker and the key code start with values other than those expected, so that
  // the test proves the stores are made.
  put(K::frame_key_count, 7);
  put(input_line_marker, 3);
  put(K::frame_key_code, 65);
  seen.key_waiting = false;
  EXPECT_EQ(dos_session::frame_key_link_check(t.c), frame_top);
  EXPECT_EQ(calls(), (std::vector<u32>{K::link_frame_check.address, K::service_link.address, K::profile_hook.address,
                                       K::profile_hook.address, K::poll_key.address}));
  // The count is cleared, the marker set to 0xFFFF and the read flag raised before the link is
  // serviced, not after it. Moving that call ahead of the stores would change these three values.
  EXPECT_EQ(seen.key_read_state, (std::vector<u32>{0, 0xFFFF, 1}));
  EXPECT_EQ(get(K::frame_key_code), 255u);
  EXPECT_EQ(byte(K::error_label_text), 0x80u);
  EXPECT_EQ(byte(K::error_label_text + 59), 0x80u + 59);
  EXPECT_EQ(get(K::trace_marker), 0x5EAFEu);
  EXPECT_EQ(get(K::frame_step_offset), 0x5EAFEu);
  // The body must leave the stack as it found it; a push left over would move the stack further
  // with every frame.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

// A countdown of 0 is at rest and must not wrap to 255. From 5 it steps to 4 with no order, from 2
// to 1 with the order, and from 1 to 0 with no second one, so a full countdown submits once.
TEST_F(DosBodyFrameKeysTail, TheCountdownSubmitsOrder249OnceWhenItStepsFromTwoToOne) {
  struct Case {
    u8 start, after;
    bool order;
  };
  for (const Case& k : {Case{0, 0, false}, Case{1, 0, false}, Case{2, 1, true}, Case{5, 4, false}}) {
    DosBodyFrameKeysWorld h;
    h.put(K::local_player_side, 3);
    h.put(K::auto_order_countdown, k.start);
    seen.key_waiting = false;
    EXPECT_EQ(dos_session::frame_key_link_check(h.t.c), frame_top);
    EXPECT_EQ(h.get(K::auto_order_countdown), k.after);
    EXPECT_EQ(seen.order_code, k.order ? std::vector<u8>{249} : std::vector<u8>{});
    if (k.order) {
      // Word 1 names the local side, and the pending flag is up during the submission but down
      // after it.
      EXPECT_EQ(seen.order_word_1, std::vector<u16>{3});
      EXPECT_EQ(seen.order_pending, std::vector<u8>{1});
      EXPECT_EQ(h.get(K::order_pending), 0u);
      EXPECT_TRUE(h.calls_of(K::poll_key).empty()) << "the order ends the frame";
    } else {
      EXPECT_EQ(h.calls_of(K::poll_key).size(), 1u);
    }
  }
}

// The flag is cleared as the request is served, so the next frame reads keys again. Left set, it
// would keep the key poll from ever being reached.
TEST_F(DosBodyFrameKeysTail, APendingPanelRefreshRunsTheF3ActionInPlaceOfTheKeyRead) {
  put(K::pending_panel_refresh, 1);
  EXPECT_EQ(dos_session::frame_key_link_check(t.c), frame_top);
  EXPECT_EQ(calls(), (std::vector<u32>{K::link_frame_check.address, K::panel_key_prelude.address,
                                       K::panel_key_f3_action.address}));
  EXPECT_EQ(get(K::pending_panel_refresh), 0u);
}

// One key: what the world holds, the key, and what it leads to.
struct KeyCase {
  // Printed with a failed check, since the worlds of the table are otherwise alike.
  const char* what;
  u8 character, scan;
  std::vector<u32> calls;  // after the key poll
  u32 next = frame_top;
  // The defaults describe an unlinked game with the local side in play, its flag set and nothing
  // held or typed, so that a row names just what differs.
  u8 link = 0, side_state = 1, side_flag = 1, ctrl = 0, input_mode = 0, buttons = 0, line = 0;
  u8 demo = 0, event_log = 0;
  // Doubles as a selector: 1 is stored as the position in sequence a, any other value as the
  // position in sequence b.
  u32 sequence_position = 0;
};

// The rows also fix the order of the tests. Esc in a demo run comes before the playback test.
// Playback is a signed comparison: log states 2 and 0x7F swallow keys, while 1 and 0x80 (negative)
// do not. Up is handled ahead of the message line, which then takes letters, space, Enter and
// Delete but lets F2 and Ctrl+R through to their own actions.
TEST_F(DosBodyFrameKeysTail, EachKeyLeadsToItsActionOrToNothing) {
  constexpr u32 f_panel = K::close_info_panel.address, f_log = K::log_event_code126.address,
                prelude = K::panel_key_prelude.address;
  // The function keys are not uniform: F4 collects with routine d and F5 with routine c, F5 logs
  // no event, and F3 has an action of its own. P looks at bit 0 of the mouse buttons, so a value
  // of 1 blocks it and 2 does not.
  const std::vector<KeyCase> cases = {
      {.what = "Esc in a demo run ends the level", .character = 27, .scan = 1, .calls = {},
       .next = K::level_end_point.address, .demo = 1},
      {.what = "Esc in a demo run while the log plays back", .character = 27, .scan = 1, .calls = {},
       .next = K::level_end_point.address, .demo = 1, .event_log = 2},
      {.what = "Esc", .character = 27, .scan = 1, .calls = {}},
      {.what = "M while the log plays back", .character = 'm', .scan = 50, .calls = {}, .event_log = 2},
      {.what = "Up while the log plays back", .character = 0, .scan = 72, .calls = {}, .event_log = 0x7f},
      {.what = "M while the log records", .character = 'm', .scan = 50, .calls = {K::submit_order.address},
       .event_log = 1},
      {.what = "M with a negative log state", .character = 'm', .scan = 50, .calls = {K::submit_order.address},
       .event_log = 0x80},
      {.what = "Up", .character = 0, .scan = 72, .calls = {K::scroll_list_up.address}},
      {.what = "Down", .character = 0, .scan = 80, .calls = {K::scroll_list_down.address}},
      {.what = "Enter", .character = 13, .scan = 28,
       .calls = {K::clear_tracked_object.address, K::start_scroll_to_position.address}},
      {.what = "Enter in an input mode", .character = 13, .scan = 28, .calls = {}, .input_mode = 1},
      {.what = "F1", .character = 0, .scan = 59,
       .calls = {prelude, K::collect_side_objects_by_distance_a.address, f_panel, f_log}},
      {.what = "F2", .character = 0, .scan = 60,
       .calls = {prelude, K::collect_side_objects_by_distance_b.address, f_panel, f_log}},
      {.what = "F3", .character = 0, .scan = 61, .calls = {prelude, K::panel_key_f3_action.address}},
      {.what = "F4", .character = 0, .scan = 62,
       .calls = {prelude, K::collect_side_objects_by_distance_d.address, f_panel, f_log}},
      {.what = "F5", .character = 0, .scan = 63,
       .calls = {prelude, K::collect_side_objects_by_distance_c.address, f_panel}},
      {.what = "F1 in an input mode", .character = 0, .scan = 59,
       .calls = {prelude, K::collect_side_objects_by_distance_a.address, f_panel, f_log}, .input_mode = 1},
      {.what = "Ctrl+R", .character = 'r', .scan = 19, .calls = {}, .next = K::restart_menu_dos.address, .ctrl = 1},
      {.what = "Ctrl+R (capital)", .character = 'R', .scan = 19, .calls = {}, .next = K::restart_menu_dos.address,
       .ctrl = 1},
      {.what = "Ctrl+R linked", .character = 'r', .scan = 19, .calls = {K::submit_order.address}, .link = 1,
       .ctrl = 1},
      {.what = "Ctrl+R linked without the side's flag", .character = 'r', .scan = 19, .calls = {}, .link = 1,
       .side_flag = 0, .ctrl = 1},
      {.what = "Ctrl+D", .character = 'd', .scan = 32, .calls = {}, .ctrl = 1},
      {.what = "Ctrl+D linked", .character = 'D', .scan = 32,
       .calls = {K::load_order_argument.address, K::submit_order.address}, .link = 1, .ctrl = 1},
      {.what = "Ctrl+D linked, side out", .character = 'd', .scan = 32, .calls = {K::submit_order_245.address},
       .link = 1, .side_state = 0, .ctrl = 1},
      {.what = "Ctrl+F1 is no function key", .character = 0, .scan = 59, .calls = {}, .ctrl = 1},
      {.what = "Ctrl+M is no M", .character = 'm', .scan = 50, .calls = {}, .ctrl = 1},
      {.what = "M", .character = 'M', .scan = 50, .calls = {K::submit_order.address}},
      {.what = "M linked", .character = 'm', .scan = 50, .calls = {}, .link = 1},
      {.what = "M in an input mode", .character = 'm', .scan = 50, .calls = {}, .input_mode = 1},
      {.what = "L", .character = 'l', .scan = 38, .calls = {}, .next = K::load_menu_dos.address},
      {.what = "S", .character = 'S', .scan = 31, .calls = {}, .next = K::save_menu_dos.address},
      {.what = "L linked", .character = 'l', .scan = 38, .calls = {}, .link = 1},
      {.what = "L in a typed sequence", .character = 'l', .scan = 38, .calls = {}, .sequence_position = 1},
      {.what = "S in a typed sequence", .character = 's', .scan = 31, .calls = {}, .sequence_position = 2},
      {.what = "P", .character = 'p', .scan = 25, .calls = {K::submit_pause_order.address}},
      {.what = "P linked", .character = 'P', .scan = 25, .calls = {K::submit_pause_order.address}, .link = 1},
      {.what = "P linked, side out", .character = 'p', .scan = 25, .calls = {}, .link = 1, .side_state = 0},
      {.what = "P with the left button held", .character = 'p', .scan = 25, .calls = {}, .buttons = 1},
      {.what = "P with the right button held", .character = 'p', .scan = 25,
       .calls = {K::submit_pause_order.address}, .buttons = 2},
      {.what = "Delete in an input mode", .character = 0, .scan = 83,
       .calls = {K::current_object_record.address, K::submit_order.address}, .input_mode = 1},
      {.what = "the message line takes a letter", .character = 'm', .scan = 50,
       .calls = {K::message_line_key.address}, .line = 1},
      {.what = "the message line takes space", .character = ' ', .scan = 57, .calls = {K::message_line_key.address},
       .line = 1},
      {.what = "the message line takes Enter", .character = 13, .scan = 28, .calls = {K::message_line_key.address},
       .line = 1},
      {.what = "the message line takes Delete", .character = 0, .scan = 83, .calls = {K::message_line_key.address},
       .line = 1},
      {.what = "the message line leaves the function keys", .character = 0, .scan = 60,
       .calls = {K::message_line_key.address, prelude, K::collect_side_objects_by_distance_b.address, f_panel,
                 f_log},
       .line = 1},
      {.what = "the message line leaves Ctrl+R", .character = 'r', .scan = 19, .calls = {K::message_line_key.address},
       .next = K::restart_menu_dos.address, .ctrl = 1, .line = 1},
      {.what = "the message line leaves Up", .character = 0, .scan = 72, .calls = {K::scroll_list_up.address},
       .line = 1},
  };
  for (const KeyCase& k : cases) {
    DosBodyFrameKeysWorld h;
    h.put(K::link_play_flag, k.link);
    h.put(K::local_player_side, 1);
    h.set_byte(K::side_state_table + 1, k.side_state);
    // Separate from the side's state: this flag decides whether Ctrl+R in a linked game submits
    // its order, while the state decides for Ctrl+D and P.
    h.set_byte(K::side_flag_table + 1, k.side_flag);
    h.ctrl(k.ctrl);
    h.put(K::input_mode_word, k.input_mode);
    h.put(K::mouse_buttons, k.buttons);
    h.put(K::chat_line_state, k.line);
    h.put(K::demo_run_flag, k.demo);
    h.put(K::event_log_state, k.event_log);
    // A position of 0 means that no sequence is being typed; with 1 in a or 2 in b, the letters L
    // and S must not open their menus.
    h.put(k.sequence_position == 1 ? K::key_sequence_a_position : K::key_sequence_b_position, k.sequence_position);
    h.put(K::current_object_id, 4);
    // Bit 7 set lets the Delete row reach its order; the other rows do not read the record.
    h.set_byte(object_record + 92, 0x80);
    EXPECT_EQ(h.press(k.character, k.scan), k.next) << k.what;
    EXPECT_EQ(h.calls_after_key_read(), k.calls) << k.what;
    // The code is stored by the key read itself, so it is there even for a key that nothing
    // handles or that playback swallows.
    EXPECT_EQ(h.get(K::frame_key_code), k.character) << k.what;
    // No row presses the toggle key, so a change here would mean that a key had run on into the
    // wrong action.
    EXPECT_EQ(h.get(K::toggle_a_flag), 0u) << k.what;
  }
}

TEST_F(DosBodyFrameKeysTail, TheMessageLineGetsTheKeyAsReadAndTheCountersStayAsTheKeyReadLeftThem) {
  put(K::chat_line_state, 1);
  // The key read has already set the count to 0 when this stub stores 4. The 4 must survive, so
  // the reset that ordinary keys get afterwards must be skipped for a key the message line takes.
  stub(K::message_line_key, {.body = [](CpuState& c) { recomp::put(c, K::frame_key_count, 4); }});
  set_byte(K::last_frame_key + keyboard_offset, 'q');
  press('x', 45);
  const StubCall line = calls_of(K::message_line_key).at(0);
  // Scan code 45 is 0x2D, so AX must hold 0x2D78: both halves of the key reach the message line
  // unchanged.
  EXPECT_EQ(line.eax & 0xFFFF, 0x2D00u | 'x');
  EXPECT_EQ(get(K::frame_key_count), 4u);
  EXPECT_EQ(last_key(), 'q') << "the message line's keys are not the last key handled";
}

// The presses share one world because the last key is carried from frame to frame. The first space
// acts, the second finds a space as the last key and does not, 'z' replaces it, and the next space
// acts again: two actions from three spaces.
TEST_F(DosBodyFrameKeysTail, SpaceActsOnceUntilAnotherKeyIsHandled) {
  const std::pair<u8, u8> keys[] = {{' ', 57}, {' ', 57}, {'z', 44}, {' ', 57}};
  for (auto [character, scan] : keys) {
    // Set anew before each press, so that the reset is proved for every key, including the space
    // that does not act.
    put(K::frame_key_count, 5);
    put(input_line_marker, 1);
    press(character, scan);
    EXPECT_EQ(last_key(), character);
    EXPECT_EQ(get(K::frame_key_count), 0u);
    EXPECT_EQ(get(input_line_marker), 0xFFFFu);
  }
  EXPECT_EQ(calls_of(K::space_key_select).size(), 2u);
}

// M, Ctrl+D and Ctrl+R put the local side, 2, in word 1 and raise the pending flag for the
// submission. Delete does neither: it submits with the flag at 0. Word 2 keeps its old 0x7777
// except for Ctrl+D, which loads it with the argument's low half.
TEST_F(DosBodyFrameKeysTail, TheOrdersOfTheKeysCarryTheirCodesAndWords) {
  struct Case {
    const char* what;
    u8 character, scan, ctrl, link;
    u8 code;
    u16 word_1, word_2;
    u8 pending;
  };
  const Case cases[] = {
      {"M", 'm', 50, 0, 0, 249, 2, 0x7777, 1},
      {"Ctrl+D", 'd', 32, 1, 1, 244, 2, 0x1234, 1},
      {"Ctrl+R", 'r', 19, 1, 1, 246, 2, 0x7777, 1},
      {"Delete", 0, 83, 0, 0, 251, 0x5511, 0x7777, 0},
  };
  for (const Case& k : cases) {
    DosBodyFrameKeysWorld h;
    h.put(K::local_player_side, 2);
    h.set_byte(K::side_state_table + 2, 1);
    h.set_byte(K::side_flag_table + 2, 1);
    h.put(K::link_play_flag, k.link);
    h.ctrl(k.ctrl);
    // Old contents that show how much of each word is written. Delete replaces just the low byte
    // of word 1 with the record's byte +93, so 0x5555 becomes 0x5511.
    h.put(K::order_word_1, 0x5555);
    h.put(K::order_word_2, 0x7777);
    h.put(K::current_object_id, 9);
    h.set_byte(object_record + 92, 0xFF);
    h.set_byte(object_record + 93, 0x11);
    h.press(k.character, k.scan);
    EXPECT_EQ(seen.order_code, std::vector<u8>{k.code}) << k.what;
    EXPECT_EQ(seen.order_word_1, std::vector<u16>{k.word_1}) << k.what;
    EXPECT_EQ(seen.order_word_2, std::vector<u16>{k.word_2}) << k.what;
    EXPECT_EQ(seen.order_pending, std::vector<u8>{k.pending}) << k.what;
    EXPECT_EQ(h.get(K::order_pending), 0u) << k.what;
  }
}

// Two conditions: an object id other than 0, and bit 7 set in the record's byte +92. 0x7F has all
// the other bits and is still refused, while 0x80 alone is enough.
TEST_F(DosBodyFrameKeysTail, DeleteNeedsACurrentObjectThatStandsForItsGroup) {
  struct Case {
    u16 object;
    u8 group_link;
    bool order;
  };
  for (const Case& k : {Case{0, 0x80, false}, Case{3, 0x7F, false}, Case{3, 0x00, false}, Case{3, 0x80, true}}) {
    DosBodyFrameKeysWorld h;
    h.put(K::current_object_id, k.object);
    h.set_byte(object_record + 92, k.group_link);
    h.press(0, 83);
    // The id is tested before the lookup, so with no current object the record is not asked for at
    // all.
    EXPECT_EQ(h.calls_of(K::current_object_record).size(), k.object != 0 ? 1u : 0u);
    EXPECT_EQ(seen.order_code.size(), k.order ? 1u : 0u) << k.object << " " << int{k.group_link};
  }
}

// The two toggles differ. The a key flips bit 0 alone (0x05 to 0x04), takes either case and is off
// in an input mode. The f key inverts the whole byte (0x0F to 0xF0), takes lower case only,
// ignores the input mode and Ctrl, and needs its enable switch.
TEST_F(DosBodyFrameKeysTail, TheToggleKeys) {
  struct Case {
    const char* what;
    u8 character, scan, ctrl, input_mode;
    u32 f_enable;
    u8 a_after, f_after;
  };
  const Case cases[] = {
      {"a flips bit 0 of its flag", 'a', 30, 0, 0, 1, 0x04 | 0, 0x0F},
      {"A too", 'A', 30, 0, 0, 1, 0x04 | 0, 0x0F},
      {"a in an input mode", 'a', 30, 0, 1, 1, 0x05, 0x0F},
      {"f inverts its flag", 'f', 33, 0, 0, 1, 0x05, 0xF0},
      {"f in an input mode", 'f', 33, 0, 1, 1, 0x05, 0xF0},
      {"Ctrl+f", 'f', 33, 1, 0, 1, 0x05, 0xF0},
      {"f without its switch", 'f', 33, 0, 0, 0, 0x05, 0x0F},
      {"F is not tested", 'F', 33, 0, 0, 1, 0x05, 0x0F},
  };
  for (const Case& k : cases) {
    DosBodyFrameKeysWorld h;
    h.put(K::toggle_a_flag, 0x05);
    h.put(K::toggle_f_flag, 0x0F);
    h.put(K::toggle_f_enable, k.f_enable);
    h.put(K::input_mode_word, k.input_mode);
    h.ctrl(k.ctrl);
    EXPECT_EQ(h.press(k.character, k.scan), frame_top) << k.what;
    EXPECT_EQ(h.get(K::toggle_a_flag), k.a_after) << k.what;
    EXPECT_EQ(h.get(K::toggle_f_flag), k.f_after) << k.what;
    EXPECT_TRUE(h.calls_after_key_read().empty()) << k.what;
    // The key is recorded as the last one handled even where it changed no flag.
    EXPECT_EQ(h.last_key(), k.character) << k.what;
  }
}

// The short actions that the handler and key tables enter.
TEST_F(DosBodyFrameKeysTail, StartRecordingSavesTheStateRestartsTheTimerAndTheLog) {
  put(K::level_time, 12345);
  // Starts in the playback state, so the 1 seen later must have been stored by the action.
  put(K::event_log_state, 2);
  EXPECT_EQ(dos_session::frame_key_start_recording(t.c), frame_top);
  EXPECT_EQ(calls(), (std::vector<u32>{K::write_game_state.address, K::reset_event_log.address}));
  const StubCall save = calls_of(K::write_game_state)[0];
  EXPECT_EQ(save.esi, K::recording_start_block);
  // AH carries 1 into the save routine; the rest of EAX is left open.
  EXPECT_EQ((save.eax >> 8) & 0xFF, 1u);
  EXPECT_EQ(get(K::level_time), 0u);
  // The log state becomes 1 before the reset is called, and the next line checks that it still is
  // 1 when the action ends.
  EXPECT_EQ(seen.event_log_state_at_reset, 1u);
  EXPECT_EQ(get(K::event_log_state), 1u);
}

TEST_F(DosBodyFrameKeysTail, TheWorldTypeStepsDownRoundFromZeroToFourAndTheTextsFollow) {
  put(K::current_level, 3);
  // Level records are 240 bytes long and the type is the byte at 0x6E, so level 3 has it 720 + 110
  // = 830 bytes into the table.
  const u32 type = K::level_table + 3 * 240 + 0x6E;
  set_byte(type, 4);
  std::vector<u8> types;
  for (int n = 0; n < 6; ++n) {
    EXPECT_EQ(dos_session::frame_key_cycle_world_type(t.c), frame_top);
    types.push_back(byte(type));
  }
  // Six steps from 4 pass the wrap once: 0 is followed by 4, not by 255.
  EXPECT_EQ(types, (std::vector<u8>{3, 2, 1, 0, 4, 3}));
  EXPECT_EQ(calls_of(K::select_level_string).size(), 6u);
  EXPECT_EQ(calls_of(K::copy_world_strings).size(), 6u);
  // The string is selected before the world strings are copied, and both happen on every step.
  EXPECT_EQ(calls()[0], K::select_level_string.address);
  // A negative type (damaged data) becomes 4.
  set_byte(type, 0x90);
  // 0x90 is -112 as a signed byte. A plain unsigned step down would give 0x8F, so the result 4
  // shows that the range test takes the sign into account.
  dos_session::frame_key_cycle_world_type(t.c);
  EXPECT_EQ(byte(type), 4u);
}

TEST_F(DosBodyFrameKeysTail, TheTogglesTheSideOrderAndTheEmptyEntry) {
  put(K::toggle_bar_flag, 0x01);
  EXPECT_EQ(dos_session::frame_key_toggle_bar(t.c), frame_top);
  // 0x01 becomes 0xFE: the whole byte is inverted, not just bit 0.
  EXPECT_EQ(get(K::toggle_bar_flag), 0xFEu);
  put(K::toggle_view_flag, 0);
  EXPECT_EQ(dos_session::frame_key_toggle_view(t.c), K::frame_key_no_action.address) << "on through the empty entry";
  EXPECT_EQ(get(K::toggle_view_flag), 0xFFu);
  EXPECT_EQ(dos_session::frame_key_no_action(t.c), frame_top);
  // A value other than 0 beforehand, so that the 0 seen at the call proves that the entry clears
  // EBX.
  t.c.ebx = 0x12345678;
  EXPECT_EQ(dos_session::frame_key_side_order(t.c), frame_top);
  EXPECT_EQ(calls_of(K::submit_side_order_253).at(0).ebx, 0u);
  // The panel entry clears the request as well, just as the frame tail does when it finds the flag
  // set.
  put(K::pending_panel_refresh, 1);
  EXPECT_EQ(dos_session::frame_key_panel_f3(t.c), frame_top);
  EXPECT_EQ(get(K::pending_panel_refresh), 0u);
  // The list covers the whole test, so it also shows that the two toggles and the empty entry make
  // no calls.
  EXPECT_EQ(calls(), (std::vector<u32>{K::submit_side_order_253.address, K::panel_key_prelude.address,
                                       K::panel_key_f3_action.address}));
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

// Entered through the function table (no activation of the body runs), each
// entry starts the body there and goes on at the frame-loop top, whose first
// call marks the arrival.
TEST_F(DosBodyFrameKeysTail, TheTableEntriesRunTheirPiecesOnToTheFrameLoopTop) {
  for (recomp::Routine r : {K::message_line_escape_exit, K::start_recording, K::toggle_bar_entry, K::panel_f3_entry,
                            K::side_order_entry, K::cycle_world_type, K::frame_key_no_action, K::toggle_view_entry}) {
    DosBodyFrameKeysWorld h;
    // The panic is what stops the run: the frame loop would otherwise carry on from its top. Its
    // text tells this arrival from a panic raised anywhere else.
    h.t.stub(K::track_peak_difference.address,
             {.body = [](CpuState&) { recomp::panic("at the frame-loop top"); }, .kept = kept_registers::none});
    EXPECT_EQ(recomp::testing::panic_message([&] { h.t.run(r.address); }), "at the frame-loop top")
        << std::hex << r.address;
    // The run is left by the panic and not by a return, so this checks that the body's activation
    // is taken off the list on that way out too.
    EXPECT_EQ(h.t.c.body_activations, nullptr);
  }
}

// Two bytes into the call of the Up key's action: LODSD, ADD AL, [EAX], and
// the frame ends without the action.
TEST_F(DosBodyFrameKeysTail, InsideTheUpKeysCallALoadAndAnAdditionEndTheFrame) {
  struct Case {
    // The direction flag: 0 makes LODSD step ESI up by 4, 1 makes it step down by 4.
    u8 df;
    u8 al_byte, added;
    u32 esi_after;
    u8 al, cf, zf;
  };
  constexpr u32 from = 0x520000, pointed = 0x530010;
  const Case cases[] = {
      {0, 0x10, 0x22, from + 4, 0x32, 0, 0},
      {0, 0x10, 0xF0, from + 4, 0x00, 1, 1},  // the byte sum wraps
      {1, 0x10, 0x01, from - 4, 0x11, 0, 0},  // the direction flag steps ESI down
  };
  for (const Case& k : cases) {
    DosBodyFrameKeysWorld h;
    // The loaded dword serves twice: as the address that the addition reads from and, in its low
    // byte, as the first operand. Here it is 0x530010, so AL starts at 0x10.
    h.set_dword(from, pointed | k.al_byte);
    // The byte to be added lies at the loaded address: 0x10 + 0x22 gives 0x32, while 0x10 + 0xF0
    // gives 0x100, which leaves 0 in AL with CF and ZF set.
    h.set_byte(pointed | k.al_byte, k.added);
    h.t.c.esi = from;
    h.t.c.df = k.df;
    h.t.c.ebx = 0x13579BDF;
    EXPECT_EQ(dos_session::frame_key_inside_up_call(h.t.c), frame_top);
    // The addition is one byte wide: even when it wraps, no carry reaches the upper 24 bits of
    // EAX.
    EXPECT_EQ(h.t.c.eax, (pointed & 0xFFFFFF00u) | k.al);
    EXPECT_EQ(h.t.c.esi, k.esi_after);
    EXPECT_EQ(h.t.c.cf, k.cf);
    EXPECT_EQ(h.t.c.zf, k.zf);
    // EBX takes no part in either instruction and must come through the end of the frame
    // unchanged.
    EXPECT_EQ(h.t.c.ebx, 0x13579BDFu);
    EXPECT_TRUE(h.calls().empty()) << "the Up key's action does not run";
  }
  // Entered through the function table, it goes on at the frame-loop top.
  DosBodyFrameKeysWorld h;
  // ESI must point at a dword that is itself a usable address, because the entry loads it and then
  // reads through it before the frame ends.
  h.t.c.esi = from;
  h.set_dword(from, pointed);
  h.t.stub(K::track_peak_difference.address,
           {.body = [](CpuState&) { recomp::panic("at the frame-loop top"); }, .kept = kept_registers::none});
  EXPECT_EQ(recomp::testing::panic_message([&] { h.t.run(K::frame_key_inside_code_1008689.address); }),
            "at the frame-loop top");
}

}  // namespace
}  // namespace kolv::testing
