/*
 * Checks the error exits of the game by making a step of the frame fail inside a whole session. A
 * replaced frame step loads known registers and enters the exit chosen by the test, by call or by
 * jump; the exit dumps the registers, sets its code and leads to the report, after which the
 * session ends. The choice of exit and the code seen by the report are static, shared by every
 * world, so a test sets `entry` and `by_call` before it runs the session.
 */
#include "session_world.h"

namespace kolv::testing {
namespace {

using recomp::rd32;

// A session whose frame step always ends in an error exit. The key stub reports a key at once
// through the carry flag, so the wait after the report ends on its first read unless a test
// replaces it. Building a world clears code_at_report but leaves `entry` and `by_call` as they
// were.
struct FatalWorld : SessionWorld {
  FatalWorld() {
    stub(L::check_menu_keys, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::check_link_message_state, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::render_step_46682f, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::run_network_session_step, {.body = [](CpuState& c) { c.cf = 0; }});
    stub(L::read_game_key, {.body = [](CpuState& c) { c.cf = 1; }});
    stub(L::show_fatal_error_report, {.body = [](CpuState& c) { code_at_report = get(c, L::fatal_error_code); }});
    t.install(L::control_step_42f580.address, &frame_step_failing);
    code_at_report = 0;
  }
  // The frame step at 0x42f580 sets the registers and calls or jumps to the
  // entry in `entry` with two dwords pushed above its return address.
  static inline u32 entry = 0;
  static inline bool by_call = false;
  static inline u8 code_at_report = 0;
  static inline u32 esp_at_entry = 0;
  // The registers get the values 1 to 7 so that each place of the dump can be told from the
  // others. The two dwords pushed first give the stack a known content for the exit that reads an
  // address from it.
  static void frame_step_failing(CpuState& c) {
    recomp::push32(c, 0xAAAA0001);
    recomp::push32(c, 0xAAAA0002);
    c.eax = 1, c.ebx = 2, c.ecx = 3, c.edx = 4, c.esi = 5, c.edi = 6, c.ebp = 7;
    if (by_call) {
      // A call pushes a return address before the exit sees the stack, hence 4 less than the
      // present ESP. The jump below pushes nothing, so there ESP is taken as it stands.
      esp_at_entry = c.esp - 4;
      GUEST_CALL(c, entry, L::control_step_42f580.address + 1);
    } else {
      esp_at_entry = c.esp;
      return recomp::call_guest_address(c, entry);
    }
    recomp::guest_return(c);
  }
};

class Fatal : public ::testing::Test, public FatalWorld {};

TEST_F(Fatal, EachEntryDumpsTheRegistersAndReportsItsCode) {
  struct Case {
    recomp::Routine entry;
    bool by_call;
    u8 code;
  };
  const Case cases[] = {
      {L::fatal_error_exit_20, false, 20}, {L::fatal_error_exit_13, true, 13},  {L::fatal_error_exit_14, false, 14},
      {L::fatal_error_exit_15, false, 15}, {L::fatal_error_exit_17, false, 17},
  };
  for (const Case& k : cases) {
    // A new world for each case keeps the dump, the marker and the recorded calls of one exit from
    // reaching the next.
    FatalWorld world;
    FatalWorld::entry = k.entry.address;
    FatalWorld::by_call = k.by_call;
    EXPECT_TRUE(world.run_session());
    EXPECT_EQ(FatalWorld::code_at_report, k.code);
    EXPECT_EQ(get(world.t.c, L::fatal_error_code), k.code) << "the report stub leaves the code";
    // The dump holds EAX, EBX, ECX, EDX, ESI, EDI, EBP and ESP in this order, one dword each. ESP
    // must be its value at the entry, before the exit uses the stack itself.
    const u32 dump[] = {1, 2, 3, 4, 5, 6, 7, FatalWorld::esp_at_entry};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rd32(world.t.c, L::fatal_error_dump + 4 * i), dump[i]) << i;
    EXPECT_EQ(get(world.t.c, L::fatal_error_13_marker), k.code == 13 ? 1u : 0u);
    // The report ran on the session's stack and the pass after it left the
    // game.
    EXPECT_EQ(world.t.calls().back().address, L::fade_out_to_black.address);
    EXPECT_EQ(world.t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

TEST_F(Fatal, Code16TakesTheAddressFromTheStack) {
  entry = L::fatal_error_exit_16.address;
  by_call = true;
  EXPECT_TRUE(run_session());
  EXPECT_EQ(code_at_report, 16u);
  // ESP+12 at the entry: the return address, then the two pushed dwords,
  // then the frame's return address.
  EXPECT_EQ(get(t.c, L::fatal_error_address), recomp::return_point({L::frame_sequence_label}, 6));
  EXPECT_EQ(rd32(t.c, L::fatal_error_dump), 1u) << "EAX is dumped before it takes the address";
}

TEST_F(Fatal, Code17KeepsACodeAlreadySet) {
  entry = L::fatal_error_exit_17.address;
  by_call = false;
  // The code is set before the session starts and must survive up to the report: this exit writes
  // 17 only where no code is set yet, as the case of 17 above shows.
  put(t.c, L::fatal_error_code, 13);
  EXPECT_TRUE(run_session());
  EXPECT_EQ(code_at_report, 13u);
}

TEST_F(Fatal, TheReportRunsInOrderAndWaitsForAKey) {
  entry = L::fatal_error_exit_14.address;
  static u32 polls;
  // A static keeps its value if the test runs again in the same process, so the count is set back
  // here.
  polls = 0;
  stub(L::read_game_key, {.body = [](CpuState& c) { c.cf = ++polls == 3; }});
  EXPECT_TRUE(run_session());
  // From the failing step on: the frame was abandoned.
  std::vector<u32> after;
  bool started = false;
  for (const auto& call : t.calls()) {
    if (call.address == L::release_memory_block.address && !after.empty()) started = true;
    if (call.address == L::core_step_47ad58.address) after.push_back(0);
    if (started) after.push_back(call.address);
  }
  after.erase(after.begin());
  // This is the step that follows the failing one in a normal frame; no call to it means the frame
  // was given up.
  EXPECT_EQ(count_calls(L::control_step_42e1c9.address), 0u);
  const std::vector<u32> expected = {
      L::release_memory_block.address,    L::prepare_error_screen.address,
      L::stop_music_win_2.address,        L::stop_all_sound_effects_win.address,
      L::draw_error_screen_frame.address, L::empty_routine_46c838.address,
      L::show_fatal_error_report.address, L::read_game_key.address,
      L::read_game_key.address,           L::read_game_key.address,
  };
  ASSERT_GE(after.size(), expected.size());
  // Compares just the beginning of the list, since the session goes on to leave the game after the
  // key.
  EXPECT_EQ(std::vector<u32>(after.begin(), after.begin() + expected.size()), expected);
  EXPECT_EQ(polls, 3u);
}

}  // namespace
}  // namespace kolv::testing
