/*
 * Checks the runtime's message queue, window timers and window calls by making USER32 calls as a
 * guest program would and looking at guest memory, machine state and the harness's event list
 * afterwards. A fixture puts recording stubs at guest addresses, so a test sees which procedure
 * was called and with what arguments. Time moves only when a test or the harness advances its
 * clock, so deadlines and time stamps can be compared exactly. The order of setup matters:
 * creating a window calls a procedure that is already registered, so tests that count later calls
 * clear the recorded ones first.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/window_timers.h"
#include "host/machine_state.h"
#include "user32_windows_test_support.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using testing::call_user32;
using testing::WindowHarness;
namespace wm = window_message;

// Guest address of the message record that the queue calls fill in and DispatchMessageA reads:
// seven dwords, 28 bytes.
constexpr u32 msg_record = 0x00300000u;
constexpr u32 window_procedure = 0x00401000u;
constexpr u32 timer_procedure = 0x00402000u;
// Guest address of the class record. The tests write only the dword at offset 4, the procedure's
// address.
constexpr u32 window_class = 0x00310000u;

// One call of a guest procedure: its four stdcall arguments.
struct ProcedureCall {
  // The fields stand in the order of the arguments on the guest stack, and the defaulted
  // comparison lets whole call lists be compared with EXPECT_EQ.
  u32 window, message, w_param, l_param;
  bool operator==(const ProcedureCall&) const = default;
};

// GoogleTest uses this to print the calls when a comparison fails; without it a mismatch would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const ProcedureCall& call) {
  return out << std::hex << "(0x" << call.window << ", 0x" << call.message << ", 0x" << call.w_param << ", 0x"
             << call.l_param << ")";
}

// A harness with the game's window procedure (and a timer procedure) as
// recording stubs that answer with `procedure_result`.
struct WindowFixture : WindowHarness {
  // The stubs hold references to these two lists and a pointer to the result, so the fixture has
  // to stay at one address while its stubs can be called.
  std::vector<ProcedureCall> procedure_calls;
  std::vector<ProcedureCall> timer_calls;
  // Read at each call through a pointer, so a test can change the answer after the stubs are
  // installed.
  u32 procedure_result = 0x55;

  WindowFixture() {
    const auto recorder = [](std::vector<ProcedureCall>& calls, u32* result) {
      return testing::StubOptions{.body =
                                      [&calls, result](CpuState& c) {
                                        // At entry esp points to the return address, so the four
                                        // arguments lie at esp + 4 to esp + 16. The 16 popped
                                        // bytes are those same four dwords, which a stdcall callee
                                        // removes itself.
                                        calls.push_back({rd32(c, c.esp + 4), rd32(c, c.esp + 8), rd32(c, c.esp + 12),
                                                         rd32(c, c.esp + 16)});
                                        c.eax = *result;
                                      },
                                  .popped_bytes = 16};
    };
    stub(window_procedure, recorder(procedure_calls, &procedure_result));
    stub(timer_procedure, recorder(timer_calls, &procedure_result));
  }

  // Call this before create_window when the procedure should see the create message. Calling it
  // later also works, and from then on messages reach the procedure.
  void register_procedure() {
    wr32(c, window_class + 4, window_procedure);
    EXPECT_EQ(call_user32(*this, "RegisterClassA", {window_class}), 1u);
  }

  // The menu is the tenth argument. The class name pointer is the same with or without a
  // registration, so a window can be made before any procedure is known.
  u32 create_window(u32 menu = 0) {
    return call_user32(*this, "CreateWindowExA", {0, 0x500000, 0x500010, 0, 0, 0, 640, 480, 0, menu, 0x400000, 0});
  }

  // Both range filters are 0, so any message matches. The default of 1 is PM_REMOVE, which takes
  // the message off the queue.
  u32 peek(u32 remove = 1) { return call_user32(*this, "PeekMessageA", {msg_record, 0, 0, 0, remove}); }

  // Reads the record back as window, message, w_param, l_param, time, pointer x and pointer y.
  std::array<u32, 7> msg() {
    std::array<u32, 7> fields;
    for (u32 i = 0; i < 7; ++i) fields[i] = rd32(c, msg_record + 4 * i);
    return fields;
  }

  // Copies the machine's queue, front first, into a vector that compares with a braced list.
  std::vector<QueuedMessage> queue() const {
    return {machine.window.message_queue.begin(), machine.window.message_queue.end()};
  }
};

// Sets only the handle; the other fields keep their defaults, which is enough for lookups by
// handle.
DialogControl control_with_handle(u32 handle) {
  DialogControl control;
  control.handle = handle;
  return control;
}

TEST(MessageCheck, RunsItsStepsInOrderBeforeLookingAtTheQueue) {
  WindowFixture t;
  t.register_procedure();
  const u32 window = t.create_window();
  t.machine.window.window_menu = 0x500;
  t.machine.menu.menus[0x500] = {{.label = "Game", .command_id = 300}};
  t.machine.window.pointer_x = 17;
  t.machine.window.pointer_y = 29;
  // Window 0 and id 0 make a windowless timer whose id is assigned on registration, so the id is
  // read back from the list.
  register_window_timer(t.machine, t.clock, 0, 0, 50, 0);
  const u32 timer_id = t.machine.window.window_timers.back().id;
  // Lands exactly on the deadline, which already counts as due, and gives the time stamp of 50
  // checked below.
  t.advance(50ms);
  // The event pump posts a key and asks for the menu; the overlay's choice
  // comes after the timer's message.
  t.on_present = [](WindowHarness& h) {
    post_message(h.machine, wm::key_down, 0x41, 0);
    h.machine.window.menu_request_flag = true;
  };
  t.menu_choice = 300;
  // Drops the event that opening the window left behind, so only the steps of the check are
  // compared.
  t.events.clear();

  EXPECT_EQ(t.peek(), 1u);
  EXPECT_EQ(t.events, (std::vector<std::string>{"script", "present", "gamepad", "audio", "menu"}));
  // The key was posted during the present step, the timer's message came next and the menu's
  // command last. The peek took the key from the front, which leaves these two in that order.
  EXPECT_EQ(t.queue(), (std::vector<QueuedMessage>{{wm::timer, timer_id, 0}, {wm::command, 300, 0}}));
  EXPECT_EQ(t.msg(), (std::array<u32, 7>{window, wm::key_down, 0x41, 0, 50, 17, 29}));
  // The request is used up by opening the menu, and the choice is remembered in the command flag.
  EXPECT_FALSE(t.machine.window.menu_request_flag);
  EXPECT_TRUE(t.machine.window.menu_command_flag);
}

TEST(MessageCheck, EmptyQueueLeavesTheRecordAlone) {
  WindowFixture t;
  // Fills the 28 bytes with a pattern, so a write to any of the seven fields would show.
  std::memset(t.c.memory + msg_record, 0xAA, 28);
  EXPECT_EQ(t.peek(), 0u);
  EXPECT_EQ(t.msg(), (std::array<u32, 7>{0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu, 0xAAAAAAAAu,
                                         0xAAAAAAAAu}));
  EXPECT_EQ(t.events, (std::vector<std::string>{"script", "present", "gamepad", "audio"}));
}

TEST(MessageCheck, WithoutRemoveTheFrontStaysAndTheStepsStillRun) {
  WindowFixture t;
  post_message(t.machine, wm::key_down, 1, 2);
  post_message(t.machine, wm::key_up, 3, 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(t.peek(0), 1u);
    EXPECT_EQ(t.msg()[1], wm::key_down);
  }
  // Each of the three peeks ran its own present step, though none of them took a message.
  EXPECT_EQ(std::count(t.events.begin(), t.events.end(), "present"), 3);
  EXPECT_EQ(t.queue().size(), 2u);
  // Other bits than PM_REMOVE don't count.
  EXPECT_EQ(t.peek(0x0002), 1u);
  EXPECT_EQ(t.queue().size(), 2u);
  // 3 has bit 0 set, so the extra bit does not stop the removal and only the second message is
  // left.
  EXPECT_EQ(t.peek(0x0003), 1u);
  EXPECT_EQ(t.queue(), (std::vector<QueuedMessage>{{wm::key_up, 3, 4}}));
}

TEST(MessageCheck, TimeIsMillisecondsSinceStartModulo32Bits) {
  WindowFixture t;
  // The start lies 2^32 + 5 ms and 999 us in the past. Dropping the part below a millisecond
  // leaves 2^32 + 5, and 32 bits keep 5; rounding up would give 6.
  t.machine.kernel32.start_instant = t.clock - (std::chrono::milliseconds((u64{1} << 32) + 5) + 999us);
  post_message(t.machine, wm::paint, 0, 0);
  EXPECT_EQ(t.peek(), 1u);
  EXPECT_EQ(t.msg()[4], 5u);
}

TEST(MessageCheck, MenuOfAStillPictureOpensBeforeTheQueueAndComesBackAfterInput) {
  WindowFixture t;
  t.create_window();
  t.machine.menu.menus[0x600] = {{.label = "Next", .command_id = 7}};
  // An engaged video frame is what the check takes as a still picture; without one a pending menu
  // stays closed, as the next test shows.
  t.machine.directdraw.video_frame.emplace();
  EXPECT_EQ(call_user32(t, "SetMenu", {t.machine.window.main_window, 0x600}), 1u);
  EXPECT_TRUE(t.machine.window.menu_pending_flag);

  // No choice: the menu opens once, and the queue is looked at afterwards.
  post_message(t.machine, wm::mouse_move, 0, 0);
  t.events.clear();
  EXPECT_EQ(t.peek(), 1u);
  // The menu is the last step, and the peek still returns the mouse message afterwards because no
  // command was posted.
  EXPECT_EQ(t.events.back(), "menu");
  EXPECT_FALSE(t.machine.window.menu_pending_flag);
  // The mouse message is gone and the pending flag is down, so this check finds nothing and does
  // not open the menu again.
  EXPECT_EQ(t.peek(), 0u);
  EXPECT_EQ(t.menus_shown.size(), 1u);

  // Taking a click or Enter, Escape or Space released brings it back; other
  // keys and a peek without removal don't.
  struct Case {
    QueuedMessage message;
    u32 remove;
    bool brings_back;
  };
  // The w_param of a key message is the virtual key: 13 is Enter, 27 Escape, 32 Space and 65 the
  // letter A. The last row repeats the first message without removal, to show that looking at a
  // click is not enough.
  const Case cases[] = {
      {{wm::left_button_up, 0, 0}, 1, true},      {{wm::key_up, 13, 0}, 1, true},
      {{wm::key_up, 27, 0}, 1, true},             {{wm::key_up, 32, 0}, 1, true},
      {{wm::key_up, 65, 0}, 1, false},            {{wm::key_down, 13, 0}, 1, false},
      {{wm::right_button_up, 0, 0}, 1, false},    {{wm::left_button_up, 0, 0}, 0, false},
  };
  for (const Case& test : cases) {
    // Both resets are needed: a row may leave its message queued or the flag raised. A raised flag
    // would open the menu at the start of the next peek and hide what the message itself did.
    t.machine.window.message_queue.clear();
    t.machine.window.menu_pending_flag = false;
    post_message(t.machine, test.message.message, test.message.w_param, test.message.l_param);
    EXPECT_EQ(t.peek(test.remove), 1u);
    EXPECT_EQ(t.machine.window.menu_pending_flag, test.brings_back) << test.message;
  }

  // A chosen command ends it: no more opening, and input no longer brings
  // the menu back.
  t.machine.window.message_queue.clear();
  t.menu_choice = 7;
  t.machine.window.menu_pending_flag = true;
  // The command is posted before the queue is looked at, so the peek that opens the menu also
  // returns its choice.
  EXPECT_EQ(t.peek(), 1u);
  EXPECT_TRUE(t.machine.window.menu_command_flag);
  EXPECT_EQ(t.msg()[1], wm::command);
  const std::size_t shown = t.menus_shown.size();
  post_message(t.machine, wm::left_button_up, 0, 0);
  // With the command flag set, a pending menu is passed over: it is not shown, and its flag is not
  // cleared either.
  t.machine.window.menu_pending_flag = true;
  EXPECT_EQ(t.peek(), 1u);
  EXPECT_EQ(t.menus_shown.size(), shown);
  EXPECT_TRUE(t.machine.window.menu_pending_flag);  // left as it was
}

TEST(MessageCheck, MenuNeedsAPictureOrARequestAndAMenu) {
  WindowFixture t;
  t.create_window();
  t.machine.menu.menus[0x600] = {{.label = "Next", .command_id = 7}};
  // Sets the menu directly instead of through SetMenu, so each condition can be switched on by
  // itself.
  t.machine.window.window_menu = 0x600;
  t.machine.window.menu_pending_flag = true;
  EXPECT_EQ(t.peek(), 0u);  // no still picture
  EXPECT_TRUE(t.menus_shown.empty());
  EXPECT_TRUE(t.machine.window.menu_pending_flag);

  t.machine.window.window_menu = 0;
  t.machine.window.menu_request_flag = true;
  EXPECT_EQ(t.peek(), 0u);  // a request without a menu is dropped
  EXPECT_FALSE(t.machine.window.menu_request_flag);
  EXPECT_TRUE(t.menus_shown.empty());

  t.machine.window.window_menu = 0x600;
  t.machine.window.menu_request_flag = true;
  // A request opens the menu even though there is still no picture. Nothing is chosen, so no
  // command is posted and the peek gives 0.
  EXPECT_EQ(t.peek(), 0u);
  EXPECT_EQ(t.menus_shown.size(), 1u);
}

TEST(MessageCheck, MenuChoiceWhileTheDosReleaseRunsPostsNothing) {
  WindowFixture t;
  t.create_window();
  t.machine.menu.menus[0x600] = {{.label = "Next", .command_id = 7}};
  t.machine.window.window_menu = 0x600;
  t.machine.window.menu_request_flag = true;
  t.machine.dos_release_running = true;
  t.menu_choice = 7;
  // The choice is still recorded in the command flag, but no command message enters the queue.
  EXPECT_EQ(t.peek(), 0u);
  EXPECT_TRUE(t.machine.window.menu_command_flag);
}

TEST(WindowTimers, MainWindowTimerFoundLateFiresOnceAndRestartsFromThatCheck) {
  WindowFixture t;
  const u32 window = t.create_window();
  EXPECT_EQ(call_user32(t, "SetTimer", {window, 9, 100, 0}), 9u);
  // One millisecond before the deadline, so nothing is due yet.
  t.advance(99ms);
  EXPECT_EQ(t.peek(), 0u);
  // The clock now stands at 335 ms for a deadline of 100 ms.
  t.advance(1ms + 35ms + 200ms);  // 35 ms late, and two more periods missed
  EXPECT_EQ(t.peek(), 1u);
  EXPECT_EQ(t.msg()[1], wm::timer);
  EXPECT_EQ(t.msg()[2], 9u);
  EXPECT_EQ(t.peek(), 0u);  // missed periods are not made up
  // The next deadline counts from this check, 335 + 100 = 435 ms, and not from the old one, which
  // would give 400 ms. The advance below reaches it exactly.
  EXPECT_EQ(t.machine.window.window_timers[0].deadline, t.clock + 100ms);
  t.advance(100ms);
  EXPECT_EQ(t.peek(), 1u);
}

TEST(WindowTimers, MessageCheckFiresOnlyMainWindowAndWindowlessTimers) {
  WindowFixture t;
  const u32 window = t.create_window();
  // Neither the main window nor 0, so a message check leaves its timer alone.
  const u32 dialog = 0x900;
  EXPECT_EQ(call_user32(t, "SetTimer", {dialog, 1, 10, 0}), 1u);
  EXPECT_EQ(call_user32(t, "SetTimer", {window, 2, 10, timer_procedure}), 2u);
  const u32 windowless = call_user32(t, "SetTimer", {0, 3, 10, 0});
  t.advance(10ms);
  // Looks without removing, so both timer messages are still there to compare. The l_param of each
  // carries the timer's procedure, or 0 without one.
  EXPECT_EQ(t.peek(0), 1u);
  EXPECT_EQ(t.queue(), (std::vector<QueuedMessage>{{wm::timer, 2, timer_procedure}, {wm::timer, windowless, 0}}));
  // The deadline equals the current time, so the timer is due but was not restarted; firing would
  // have moved it 10 ms on.
  EXPECT_EQ(t.machine.window.window_timers[0].deadline, t.clock);  // the dialog's waits for its loop
}

TEST(WindowTimers, SetTimerMakesAndReplacesTimers) {
  WindowFixture t;
  // Without a window the id is a fresh handle.
  const u32 before = t.machine.kernel32.next_handle;
  // The requested id 5 is ignored. Handles go up in steps of 4, and the counter holds the last one
  // given out.
  EXPECT_EQ(call_user32(t, "SetTimer", {0, 5, 10, 0}), before + 4);
  EXPECT_EQ(t.machine.kernel32.next_handle, before + 4);
  // The same window and id leave one timer, with the later interval; an
  // interval of 10 ms or less gives 10 ms.
  EXPECT_EQ(call_user32(t, "SetTimer", {0x700, 5, 500, 0}), 5u);
  EXPECT_EQ(call_user32(t, "SetTimer", {0x700, 6, 50, 0}), 6u);
  // Same window and id as two calls before: the old entry goes and the new one is added at the
  // end. The list is then the windowless timer, id 6, id 5, and the period of 1 ms is raised to 10
  // ms.
  EXPECT_EQ(call_user32(t, "SetTimer", {0x700, 5, 1, timer_procedure}), 5u);
  const auto& timers = t.machine.window.window_timers;
  ASSERT_EQ(timers.size(), 3u);
  EXPECT_EQ(timers[1].id, 6u);
  EXPECT_EQ(timers[2].id, 5u);
  EXPECT_EQ(timers[2].period, MonotonicClock::duration(10ms));
  EXPECT_EQ(timers[2].deadline, t.clock + 10ms);
  EXPECT_EQ(timers[2].timer_proc, timer_procedure);
  // A window's id 0 is answered as 1.
  EXPECT_EQ(call_user32(t, "SetTimer", {0x700, 0, 100, 0}), 1u);
}

TEST(WindowTimers, KillTimerRemovesOnlyItsOwnTimer) {
  WindowFixture t;
  call_user32(t, "SetTimer", {0x700, 1, 100, 0});
  call_user32(t, "SetTimer", {0x704, 1, 100, 0});
  call_user32(t, "SetTimer", {0x700, 2, 100, 0});
  // This call matches a timer's window but no id, and the next matches an id but no window. Both
  // parts have to match, otherwise the answer is 0 and the list stays as it is.
  EXPECT_EQ(call_user32(t, "KillTimer", {0x700, 3}), 0u);
  EXPECT_EQ(call_user32(t, "KillTimer", {0x708, 1}), 0u);
  EXPECT_EQ(call_user32(t, "KillTimer", {0x700, 1}), 1u);
  ASSERT_EQ(t.machine.window.window_timers.size(), 2u);
  // The two remaining timers keep their order.
  EXPECT_EQ(t.machine.window.window_timers[0].window, 0x704u);
  EXPECT_EQ(t.machine.window.window_timers[1].id, 2u);
  EXPECT_EQ(call_user32(t, "KillTimer", {0x700, 1}), 0u);
}

TEST(GetMessage, QuitGivesZeroAndIsTakenOff) {
  WindowFixture t;
  EXPECT_EQ(call_user32(t, "PostQuitMessage", {3}), 0u);
  // Posted after the quit message and delivered after it: the queue gives quit no later place than
  // other messages.
  post_message(t.machine, wm::paint, 0, 0);
  EXPECT_EQ(call_user32(t, "GetMessageA", {msg_record, 0, 0, 0}), 0u);
  EXPECT_EQ(t.msg()[1], wm::quit);
  // The exit code travels in w_param.
  EXPECT_EQ(t.msg()[2], 3u);
  EXPECT_EQ(call_user32(t, "GetMessageA", {msg_record, 0, 0, 0}), 1u);
  EXPECT_TRUE(t.queue().empty());
}

TEST(GetMessage, WaitsAMillisecondAtATimeAndCountsItIdle) {
  WindowFixture t;
  int sleeps = 0;
  t.on_sleep = [&sleeps](WindowHarness& h) {
    // The harness's sleep moves the clock by the millisecond asked for, and this adds half of one,
    // so each wait lasts 1.5 ms.
    h.advance(500us);  // the sleep took longer than asked
    if (++sleeps == 3) post_message(h.machine, wm::key_down, 0x20, 0);
  };
  EXPECT_EQ(call_user32(t, "GetMessageA", {msg_record, 0, 0, 0}), 1u);
  EXPECT_EQ(sleeps, 3);
  EXPECT_EQ(t.msg()[1], wm::key_down);
  // Idle time is measured by the clock and not by the length asked for: 3 waits of 1.5 ms make
  // 0.0045 s.
  EXPECT_NEAR(t.machine.idle_seconds, 0.0045, 1e-9);
  // Each wait is followed by a full check.
  EXPECT_EQ(std::count(t.events.begin(), t.events.end(), "script"), 4);
}

TEST(GetMessage, WaitMessageSleepsWithoutCountingIdle) {
  WindowFixture t;
  EXPECT_EQ(call_user32(t, "WaitMessage", {}), 1u);
  // One sleep and none of the check's steps. It returns 1 although the queue is still empty.
  EXPECT_EQ(t.events, (std::vector<std::string>{"sleep"}));
  EXPECT_EQ(t.machine.idle_seconds, 0.0);
}

TEST(DispatchMessage, TimerWithAProcedureCallsItAndNotTheWindowProcedure) {
  WindowFixture t;
  t.register_procedure();
  const u32 window = t.create_window();
  // Forgets the create message, so the list shows only what dispatching does.
  t.procedure_calls.clear();
  t.advance(1234ms);
  // The record is written by hand with a time of 0, to tell it apart from the clock's 1234 ms.
  const std::array<u32, 7> msg = {window, wm::timer, 9, timer_procedure, 0, 0, 0};
  for (u32 i = 0; i < 7; ++i) wr32(t.c, msg_record + 4 * i, msg[i]);
  t.procedure_result = 77;
  EXPECT_EQ(call_user32(t, "DispatchMessageA", {msg_record}), 77u);
  // The last argument is the current millisecond count, not the record's l_param or its time
  // field. The procedure's result is handed back to the caller.
  EXPECT_EQ(t.timer_calls, (std::vector<ProcedureCall>{{window, wm::timer, 9, 1234}}));
  EXPECT_TRUE(t.procedure_calls.empty());

  // Offset 12 is l_param. Without a timer procedure there, the same message goes to the window
  // procedure with its fields unchanged.
  wr32(t.c, msg_record + 12, 0);
  EXPECT_EQ(call_user32(t, "DispatchMessageA", {msg_record}), 77u);
  EXPECT_EQ(t.procedure_calls, (std::vector<ProcedureCall>{{window, wm::timer, 9, 0}}));
  EXPECT_EQ(t.timer_calls.size(), 1u);
}

TEST(DispatchMessage, OtherMessagesGoToTheWindowProcedureOrGiveZero) {
  WindowFixture t;
  const u32 window = t.create_window();
  const std::array<u32, 3> fields = {wm::key_down, 0x41, 0x1234};
  // Fills message, w_param and l_param, starting at offset 4. The window field is not written, yet
  // the procedure is given the main window's handle.
  for (u32 i = 0; i < 3; ++i) wr32(t.c, msg_record + 4 + 4 * i, fields[i]);
  EXPECT_EQ(call_user32(t, "DispatchMessageA", {msg_record}), 0u);  // no procedure yet
  // The procedure is looked up at dispatch, so registering it after the window exists is enough.
  t.register_procedure();
  EXPECT_EQ(call_user32(t, "DispatchMessageA", {msg_record}), 0x55u);
  EXPECT_EQ(t.procedure_calls, (std::vector<ProcedureCall>{{window, wm::key_down, 0x41, 0x1234}}));
}

TEST(Windows, FirstCreateWindowOpensTheGameWindowAndSendsCreate) {
  WindowFixture t;
  t.machine.title = "Kolv";
  const std::vector<u8> icon(16384, 1);
  t.machine.icon_rgba = icon;
  t.register_procedure();
  // Marks the 64 bytes that the create message's l_param points to, so the zeros found later must
  // have been written by the call.
  std::memset(t.c.memory + 0x7FFC0000u, 0xEE, 64);
  const u32 handle_before = t.machine.kernel32.next_handle;

  const u32 window = t.create_window(0x650);
  EXPECT_EQ(window, handle_before + 4);
  EXPECT_EQ(t.machine.window.main_window, window);
  EXPECT_EQ(t.machine.window.window_menu, 0x650u);
  // A menu given at creation is stored but does not ask to be opened.
  EXPECT_FALSE(t.machine.window.menu_pending_flag);
  EXPECT_TRUE(t.machine.video.has_value());
  // The event carries the title and the icon's size in bytes.
  EXPECT_EQ(t.events, (std::vector<std::string>{"window Kolv 16384"}));
  EXPECT_EQ(t.procedure_calls, (std::vector<ProcedureCall>{{window, wm::create, 0, 0x7FFC0000u}}));
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(t.c.memory[0x7FFC0000u + i], 0) << i;

  // A later window only gets a handle.
  t.events.clear();
  t.procedure_calls.clear();
  // Opening a window again would now leave the display state empty, so the state that is still
  // there below shows that no second one was opened.
  t.window_opened = std::nullopt;
  const u32 second = t.create_window(0x660);
  EXPECT_EQ(second, window + 4);
  EXPECT_EQ(t.machine.window.main_window, window);
  EXPECT_EQ(t.machine.window.window_menu, 0x650u);
  EXPECT_TRUE(t.machine.video.has_value());
  EXPECT_TRUE(t.events.empty());
  EXPECT_TRUE(t.procedure_calls.empty());
}

TEST(Windows, HeadlessGameWindowReplacesAnEarlierDisplayState) {
  WindowFixture t;
  // Starts with a display state in place, so finding none afterwards proves that creation replaced
  // it.
  t.machine.video = VideoState{};
  t.window_opened = std::nullopt;
  t.create_window();  // no procedure: WM_CREATE reaches nobody
  EXPECT_FALSE(t.machine.video.has_value());
  EXPECT_NE(t.machine.window.main_window, 0u);
}

TEST(Windows, ShowWindowSendsItsFourMessagesOnce) {
  WindowFixture t;
  t.register_procedure();
  const u32 window = t.create_window();
  t.procedure_calls.clear();
  // A handle that belongs to nothing gives 0 and sends no message.
  EXPECT_EQ(call_user32(t, "ShowWindow", {window + 4, 5}), 0u);
  EXPECT_TRUE(t.procedure_calls.empty());
  EXPECT_EQ(call_user32(t, "ShowWindow", {window, 5}), 0u);
  // The window is already marked as shown, so this call adds nothing to the list below.
  EXPECT_EQ(call_user32(t, "ShowWindow", {window, 5}), 0u);
  EXPECT_EQ(t.procedure_calls, (std::vector<ProcedureCall>{{window, 0x18, 1, 0},
                                                           {window, 0x1C, 1, 0},
                                                           {window, 0x06, 1, 0},
                                                           {window, 0x07, 0, 0}}));
  EXPECT_TRUE(t.machine.window.window_shown);
}

TEST(Windows, ShowWindowHidesAndShowsDialogControls) {
  WindowFixture t;
  t.register_procedure();
  t.create_window();
  t.machine.open_dialogs.push_back({.controls = {control_with_handle(0x800), control_with_handle(0x804)}, .handle = 0x7FC});
  // A control is found by its handle in the open dialogs. A show command of 0 hides it and 1 shows
  // it again, and the other control is untouched.
  EXPECT_EQ(call_user32(t, "ShowWindow", {0x804, 0}), 0u);
  EXPECT_TRUE(t.machine.open_dialogs[0].controls[1].hidden);
  EXPECT_FALSE(t.machine.open_dialogs[0].controls[0].hidden);
  EXPECT_EQ(call_user32(t, "ShowWindow", {0x804, 1}), 0u);
  EXPECT_FALSE(t.machine.open_dialogs[0].controls[1].hidden);
  t.procedure_calls.clear();
  EXPECT_EQ(call_user32(t, "ShowWindow", {0x7FC, 0}), 0u);  // the dialog itself: nothing
  EXPECT_TRUE(t.procedure_calls.empty());
}

TEST(Windows, BeforeAnyWindowThereIsNoMainWindow) {
  WindowFixture t;
  t.register_procedure();
  // Handle 0 must not count as the main window while none has been made, even with a procedure
  // registered to receive the messages.
  EXPECT_EQ(call_user32(t, "ShowWindow", {0, 5}), 0u);
  EXPECT_EQ(call_user32(t, "DestroyWindow", {0}), 0u);
  EXPECT_EQ(call_user32(t, "SendMessageA", {0, 0x400, 1, 2}), 0u);
  EXPECT_TRUE(t.procedure_calls.empty());
  EXPECT_FALSE(t.machine.window.window_shown);
}

TEST(Windows, DestroyWindowSendsTwoMessagesAndKeepsTheWindow) {
  WindowFixture t;
  t.register_procedure();
  const u32 window = t.create_window();
  t.procedure_calls.clear();
  // Another handle gives 0 and sends nothing; the main window gives 1.
  EXPECT_EQ(call_user32(t, "DestroyWindow", {window + 4}), 0u);
  EXPECT_TRUE(t.procedure_calls.empty());
  EXPECT_EQ(call_user32(t, "DestroyWindow", {window}), 1u);
  EXPECT_EQ(t.procedure_calls,
            (std::vector<ProcedureCall>{{window, wm::destroy, 0, 0}, {window, wm::nc_destroy, 0, 0}}));
  // The handle stays in place after both messages, so the window can still be addressed.
  EXPECT_EQ(t.machine.window.main_window, window);
}

TEST(Windows, SendMessageReachesDialogsTheWindowProcedureOrNobody) {
  WindowFixture t;
  const u32 window = t.create_window();
  EXPECT_EQ(call_user32(t, "SendMessageA", {window, 0x400, 1, 2}), 0u);  // no procedure
  t.register_procedure();
  EXPECT_EQ(call_user32(t, "SendMessageA", {window, 0x400, 1, 2}), 0x55u);
  EXPECT_EQ(t.procedure_calls, (std::vector<ProcedureCall>{{window, 0x400, 1, 2}}));
  // A handle that is neither the main window nor part of a dialog gives 0, although a procedure is
  // now registered.
  EXPECT_EQ(call_user32(t, "SendMessageA", {0x12345678, 0x400, 1, 2}), 0u);
  // A dialog's window and its controls are answered by the dialog controls.
  t.machine.open_dialogs.push_back({.controls = {control_with_handle(0x800)}, .handle = 0x7FC});
  EXPECT_EQ(call_user32(t, "SendMessageA", {0x800, 0x400, 1, 2}), 0u);
  EXPECT_EQ(call_user32(t, "SendMessageA", {0x7FC, 0x400, 1, 2}), 0u);
  // Still the one call from before: messages for a dialog or its controls pass the window
  // procedure by.
  EXPECT_EQ(t.procedure_calls.size(), 1u);
}

TEST(Windows, SmallCalls) {
  WindowFixture t;
  // Posts a paint message to the queue instead of calling the procedure, and the handle need not
  // be a known window.
  EXPECT_EQ(call_user32(t, "UpdateWindow", {0x1234}), 1u);
  EXPECT_EQ(call_user32(t, "PostQuitMessage", {0x101}), 0u);
  EXPECT_EQ(t.queue(), (std::vector<QueuedMessage>{{wm::paint, 0, 0}, {wm::quit, 0x101, 0}}));

  // Fills 80 bytes though only 64 are cleared, so the byte at offset 64 shows that the call stops
  // at the end of its record.
  std::memset(t.c.memory + 0x320000, 0xCC, 80);
  EXPECT_EQ(call_user32(t, "BeginPaint", {0x1234, 0x320000}), 32u);
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(t.c.memory[0x320000 + i], 0) << i;
  EXPECT_EQ(t.c.memory[0x320000 + 64], 0xCC);

  wr32(t.c, window_class + 4, 0x401000);
  EXPECT_EQ(call_user32(t, "RegisterClassA", {window_class}), 1u);
  // A second registration replaces the first; there is one window procedure for the machine, not
  // one for each class.
  wr32(t.c, window_class + 4, 0x402000);
  EXPECT_EQ(call_user32(t, "RegisterClassA", {window_class}), 1u);
  EXPECT_EQ(t.machine.window.window_procedure, 0x402000u);
}

TEST(Windows, ProcedureThatReturnsElsewhereWarnsAndTheCallStillEnds) {
  WindowFixture t;
  constexpr u32 stray_procedure = 0x00403000u;
  // Drops its return address, so its RET takes the window handle instead;
  // it clobbers every register on the way.
  t.stub(stray_procedure, {.body = [](CpuState& c) { c.esp += 4; }, .kept = testing::kept_registers::none,
                           .popped_bytes = 12});
  wr32(t.c, window_class + 4, stray_procedure);
  call_user32(t, "RegisterClassA", {window_class});
  const u32 window = t.create_window();
  // Set only after the window exists, because creating it already ran the stray procedure once.
  // That earlier call's warning also falls outside the capture below.
  t.c.ebx = 0xB0, t.c.ebp = 0xB1, t.c.esi = 0xB2, t.c.edi = 0xB3;
  ::testing::internal::CaptureStdout();
  // The stack holds the return address, window, message, w_param and l_param. The body skips the
  // first, RET takes the window as its target, and the 12 popped bytes are the other three
  // arguments, so esp ends where a proper return would leave it.
  call_user32(t, "SendMessageA", {window, 0x400, 1, 2});
  const std::string out = ::testing::internal::GetCapturedStdout();
  char expected[80];
  // The warning names the procedure's address and where it went, which is the window handle.
  std::snprintf(expected, sizeof expected, "0x403000, called by the runtime, went back to 0x%x instead\n", window);
  EXPECT_EQ(out, expected);
  // Stdcall code expects these four registers to survive a call. The stub keeps none of them, so
  // the runtime has to restore them itself.
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.ebp, 0xB1u);
  EXPECT_EQ(t.c.esi, 0xB2u);
  EXPECT_EQ(t.c.edi, 0xB3u);
}

TEST(WindowNames, EveryWindowAndMenuFunctionHasAHandler) {
  // A name without a handler gives a null pointer, and the name is added to the failure text to
  // tell which one it was.
  for (const char* name :
       {"CreateWindowExA", "DestroyWindow", "ShowWindow", "UpdateWindow", "RegisterClassA", "PeekMessageA",
        "GetMessageA", "DispatchMessageA", "SendMessageA", "PostQuitMessage", "WaitMessage", "SetTimer", "KillTimer",
        "BeginPaint", "LoadMenuA", "SetMenu", "GetMenu", "DestroyMenu", "EnableMenuItem", "CheckMenuRadioItem",
        "SetMenuItemInfoA", "LoadAcceleratorsA", "TranslateAcceleratorA"})
    EXPECT_NE(match_user32_window_name(name), nullptr) << name;
  // Names must match exactly: another case, a W ending or a trailing space finds nothing.
  for (const char* name : {"createwindowexa", "PeekMessageW", "DefWindowProcA", "", "GetMessageA "})
    EXPECT_EQ(match_user32_window_name(name), nullptr) << name;
}

}  // namespace
}  // namespace recomp
