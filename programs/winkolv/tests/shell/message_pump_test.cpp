/*
 * Checks that one call of the pump waits, looks for a message, fetches it and then offers it to
 * the accelerators, translation and dispatch, in that order. Import stubs steered by `queued`,
 * `message` and `accelerator` play the message queue, and the trace of their names is compared
 * with the expected order. run_state and wait_for_message in guest memory decide which of the
 * steps are taken.
 */
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 wm_keydown = 0x100, wm_syskeydown = 0x104;

class PumpTest : public ShellTest {
 protected:
  PumpTest() {
    put(t.c, L::main_window, 0x108);
    put(t.c, L::accelerator_table, 68);
    stub_import(L::import_PeekMessageA, "PeekMessageA", 5, [this](CpuState& c) { c.eax = queued ? 1 : 0; });
    stub_import(L::import_GetMessageA, "GetMessageA", 4, [this](CpuState& c) {
      // The message number is the second dword of MSG; GetMessageA returns 0 for WM_QUIT, which is
      // 18.
      wr32(c, recomp::stack_argument(c, 1) + 4, message);
      c.eax = message == 18 ? 0 : 1;
    });
    stub_import(L::import_TranslateAcceleratorA, "TranslateAcceleratorA", 3,
                [this](CpuState& c) { c.eax = accelerator ? 1 : 0; });
    answer_import(L::import_TranslateMessage, "TranslateMessage", 1, 0);
    answer_import(L::import_DispatchMessageA, "DispatchMessageA", 1, 0);
    answer_import(L::import_WaitMessage, "WaitMessage", 0, 1);
  }
  bool queued = true;
  u32 message = wm_keydown;
  bool accelerator = false;
};

TEST_F(PumpTest, HandlesAtMostOneMessageAsTheRunStateAllows) {
  struct Case {
    const char* what;
    bool queued;
    u32 message, run_state;
    bool accelerator, waiting;
    u32 result;
    std::vector<std::string> calls;
  };
  // Result 1 is for WM_QUIT; an empty queue gives 0 just like a handled message. In these cases
  // TranslateMessage runs only when idle and without an accelerator hit, while a hit still goes on
  // to DispatchMessageA. In a session, run state 2, a system key stops before dispatch.
  const std::vector<Case> cases = {
      {"empty queue", false, 0, 0, false, false, 0, {"PeekMessageA"}},
      {"suspended", false, 0, 0, false, true, 0, {"WaitMessage", "PeekMessageA"}},
      {"WM_QUIT", true, 18, 0, false, false, 1, {"PeekMessageA", "GetMessageA"}},
      {"key while idle",
       true,
       wm_keydown,
       0,
       false,
       false,
       0,
       {"PeekMessageA", "GetMessageA", "TranslateAcceleratorA", "TranslateMessage", "DispatchMessageA"}},
      {"accelerator hit while idle",
       true,
       wm_keydown,
       0,
       true,
       false,
       0,
       {"PeekMessageA", "GetMessageA", "TranslateAcceleratorA", "DispatchMessageA"}},
      {"key in a session",
       true,
       wm_keydown,
       2,
       false,
       false,
       0,
       {"PeekMessageA", "GetMessageA", "TranslateAcceleratorA", "DispatchMessageA"}},
      {"system key in a session dropped",
       true,
       wm_syskeydown,
       2,
       false,
       false,
       0,
       {"PeekMessageA", "GetMessageA", "TranslateAcceleratorA"}},
      {"system key while idle",
       true,
       wm_syskeydown,
       0,
       false,
       false,
       0,
       {"PeekMessageA", "GetMessageA", "TranslateAcceleratorA", "TranslateMessage", "DispatchMessageA"}},
  };
  // The trace keeps growing over the cases, so `seen` marks where the calls of the current one
  // begin.
  std::size_t seen = 0;
  for (const Case& k : cases) {
    queued = k.queued;
    message = k.message;
    accelerator = k.accelerator;
    put(t.c, L::run_state, k.run_state);
    put(t.c, L::wait_for_message, k.waiting ? 1 : 0);
    EXPECT_EQ(call(L::pump_one_message), k.result) << k.what;
    const std::vector<std::string> all = trace();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()), k.calls) << k.what;
    seen = all.size();
  }
  // Every call works on the one MSG record; PeekMessageA leaves the message
  // in the queue.
  const StubCall peek = calls_to("PeekMessageA").back();
  EXPECT_EQ(peek.arguments[0], L::pump_message);
  EXPECT_EQ(peek.arguments[4], 0u);
  const StubCall translate = calls_to("TranslateAcceleratorA").back();
  // The window and table handles set in the fixture must reach TranslateAcceleratorA unchanged.
  EXPECT_EQ(translate.arguments[0], 0x108u);
  EXPECT_EQ(translate.arguments[1], 68u);
  EXPECT_EQ(translate.arguments[2], L::pump_message);
}

TEST_F(PumpTest, WmQuitStaysInTheRecord) {
  message = 18;
  EXPECT_EQ(call(L::pump_one_message), 1u);
  // The pump returns 1 without clearing the record, so its fields can still be read afterwards.
  EXPECT_EQ(rd32(t.c, L::pump_message + 4), 18u);
}

}  // namespace
}  // namespace kolv::testing
