// The DOS session's fault exits, their recovery path to the front end, the
// session wrapper's return point and the traps inside the session code.
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "panic_message.h"
#include "session_dos/fault_exits.h"

namespace kolv::testing {
namespace {

using F = dos_session::FaultExitsLayout;
using recomp::rd32;
using recomp::wr32;
using recomp::testing::initial_stack_pointer;
using recomp::testing::sentinel_return_address;

constexpr u16 flat_data_selector = 0x2B;  // the DOS host's flat selector
constexpr u16 other_data_selector = 0x1237;
// A base other than zero makes a store through DS land 0x10000 bytes away from the flat address at
// which the tests look for it.
constexpr u32 other_data_base = 0x10000;
constexpr u16 saved_stack_selector = 0x2B;
constexpr u16 other_stack_selector = 0x1347;
constexpr u32 startup_stack = 0x6FFF8000;
// Where a stub that leaves the session finds the sentinel as its return
// address.
constexpr u32 leaving_stack = 0x6FFF4000;

// Counts the linked activations from the innermost outwards; a null list, as after a finished run,
// gives 0.
u32 activation_depth(const CpuState& c) {
  u32 n = 0;
  for (const recomp::BodyActivation* a = c.body_activations; a; a = a->outer) ++n;
  return n;
}

// Stubs what the recovery path calls, so that a test sees the order of the calls, the stack they
// ran on and the fault code at the moment of the report. The stubs that keep no register show
// whether the path relies on a value surviving a call.
class DosBodyFaultExitsTest : public ReleaseHarness<Dos> {
 protected:
  DosBodyFaultExitsTest() {
    for (recomp::Routine r : {F::release_memory_block, F::enter_text_screen, F::stop_music_sequence_dos,
                              F::stop_all_sound_effects_dos, F::draw_fault_report_frame, F::park_text_cursor,
                              F::install_signal_handlers})
      stub(r, {.body = {}, .kept = kept_registers::none});
    // The code is copied when the report is shown, because later steps or a further failure could
    // change the variable.
    stub(F::show_fault_report, {.body = [this](CpuState& c) { codes_reported.push_back(get(F::fault_code)); }});
    put(F::program_data_selector, flat_data_selector);
    put(F::session_saved_ss, saved_stack_selector);
    put(F::startup_stack_pointer, startup_stack);
    wr32(t.c, leaving_stack, sentinel_return_address);
  }

  // The key wait sees a key at poll `key_at`; with `leave` set, that poll
  // leaves the session (its return finds the sentinel) instead of answering.
  void script_polls(u32 key_at, bool leave) {
    // The poll count runs on for the whole test, and CF set means a key: with `key_at` 3, polls 1
    // and 2 find none and poll 3 does. `key_at` must not be 0, as it is the divisor. Moving ESP to
    // `leaving_stack` makes the stub's own return pop the sentinel, which ends the run there
    // instead of going on to the front end.
    stub(F::poll_key, {.body = [this, key_at, leave](CpuState& c) {
                         ++polls;
                         c.cf = polls % key_at == 0;
                         if (c.cf && leave) c.esp = leaving_stack;
                       }});
  }

  void set_registers() {
    t.c.eax = 0xA1, t.c.ebx = 0xB2, t.c.ecx = 0xC3, t.c.edx = 0xD4, t.c.esi = 0xE5, t.c.edi = 0xF6, t.c.ebp = 0x17;
  }
  // The dump is eight dwords in the order EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, so ESP lies at
  // offset 28. The expected ESP is passed in because it differs from test to test, while the other
  // seven come from `set_registers`.
  void expect_dump(u32 esp) {
    const u32 values[] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x17, esp};
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rd32(t.c, F::fault_register_dump + 4 * i), values[i]) << "register " << i;
  }

  std::vector<u8> codes_reported;
  u32 polls = 0;
};

// Calls each exit piece directly, without a run, and looks at the state that it hands to the
// recovery path. The exits differ in what they reload: nothing, the stack (SS and ESP), or the
// stack together with DS, ES and the faulting address.
TEST_F(DosBodyFaultExitsTest, EachExitRecordsItsCodeAndReloadsWhatItNeeds) {
  enum Reloads { none, stack, all };
  struct Case {
    recomp::BodyPiece piece;
    Reloads reloads;
    u8 code;
  };
  using namespace dos_session::fault_exits;
  const Case cases[] = {
      {&invalid_opcode_exit, all, 8}, {&divide_error_exit, all, 9}, {&page_fault_exit, all, 10},
      {&general_protection_exit, all, 11}, {&fatal_exit_13, none, 13}, {&fatal_exit_14, none, 14},
      {&fatal_exit_15, stack, 15}, {&fatal_exit_16, all, 16}, {&fatal_exit_17, stack, 17},
      {&fatal_exit_18, stack, 18}, {&fatal_exit_20, stack, 20}, {&fatal_exit_21, stack, 21},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "code " << int(k.code));
    CpuState& c = t.c;
    // Must be cleared for each case, since exit 17 keeps a code that is already set: after the
    // case for 16 it would otherwise leave 16 in place.
    put(F::fault_code, 0);
    put(F::fault_code_13_mark, 0);
    const u32 esp = initial_stack_pointer - 64;
    c.esp = esp;
    wr32(c, esp + 12, 0x1044321);  // the faulting address in an exception frame
    // A marker that tells an exit which leaves the address alone from one that stores it.
    put(F::fault_address, 0x5555);
    c.selectors[recomp::seg_ds] = c.selectors[recomp::seg_es] = other_data_selector;
    c.segment_bases[recomp::seg_ds] = c.segment_bases[recomp::seg_es] = other_data_base;
    c.selectors[recomp::seg_ss] = other_stack_selector;
    set_registers();
    // A piece returns the guest address at which the body goes on, and each exit has to name the
    // recovery path.
    EXPECT_EQ(k.piece(c), F::fault_recovery_path.address);
    // The dump must hold the registers as they were on entry, with the old ESP, even where the
    // exit then switches stacks or loads EAX.
    expect_dump(esp);
    EXPECT_EQ(get(F::fault_code), k.code);
    EXPECT_EQ(get(F::fault_code_13_mark), k.code == 13 ? 1 : 0);
    EXPECT_EQ(c.esp, k.reloads == none ? esp : startup_stack);
    EXPECT_EQ(c.selectors[recomp::seg_ss], k.reloads == none ? other_stack_selector : saved_stack_selector);
    const u16 data = k.reloads == all ? flat_data_selector : other_data_selector;
    EXPECT_EQ(c.selectors[recomp::seg_ds], data);
    EXPECT_EQ(c.selectors[recomp::seg_es], data);
    EXPECT_EQ(c.segment_bases[recomp::seg_ds], k.reloads == all ? 0u : other_data_base);
    EXPECT_EQ(get(F::fault_address), k.reloads == all ? 0x1044321u : 0x5555u);
    EXPECT_EQ(c.eax, k.reloads == all ? 0x1044321u : 0xA1u) << "the address goes through EAX";
    EXPECT_EQ(c.interrupts_disabled, 0) << "interrupts are on again";
  }
}

TEST_F(DosBodyFaultExitsTest, Code17KeepsACodeAnEarlierExitSet) {
  // 0 stands for no code yet and becomes 17; 13 and 21 stay as they are.
  for (const u8 earlier : {0, 13, 21}) {
    put(F::fault_code, earlier);
    EXPECT_EQ(dos_session::fault_exits::fatal_exit_17(t.c), F::fault_recovery_path.address);
    EXPECT_EQ(get(F::fault_code), earlier == 0 ? 17 : earlier);
  }
}

TEST_F(DosBodyFaultExitsTest, TheRecoveryShowsTheReportWaitsForAKeyAndRestartsTheFrontEnd) {
  // Two polls without a key and a third with one, which gives the three `poll_key` entries in the
  // expected calls.
  script_polls(3, false);
  t.c.esp = initial_stack_pointer - 200;
  t.c.selectors[recomp::seg_ds] = t.c.selectors[recomp::seg_es] = other_data_selector;
  t.c.segment_bases[recomp::seg_ds] = t.c.segment_bases[recomp::seg_es] = other_data_base;
  put(F::structure_draw_byte_4e15b7, 1);
  put(F::fault_code, 14);
  t.c.eax = 0x77;
  // The recovery comes in two pieces: the first ends at the jump's address, and the second returns
  // the front end's restart address. Calling them one by one lets the test stop before the front
  // end would run.
  const u32 next = dos_session::fault_exits::fault_recovery(t.c);
  EXPECT_EQ(next, F::fault_recovery_front_end_jump);
  EXPECT_EQ(dos_session::fault_exits::fault_recovery_front_end(t.c), F::front_end_restart.address);
  const std::vector<u32> expected = {
      F::release_memory_block.address,  F::enter_text_screen.address,       F::stop_music_sequence_dos.address,
      F::stop_all_sound_effects_dos.address, F::draw_fault_report_frame.address, F::park_text_cursor.address,
      F::show_fault_report.address,     F::poll_key.address,                F::poll_key.address,
      F::poll_key.address,
  };
  EXPECT_EQ(calls(), expected);
  // EAX began as 0x77 and the stubs before this call keep no register, so the path has to set the
  // zero itself.
  EXPECT_EQ(calls_of(F::stop_music_sequence_dos)[0].eax, 0u);
  EXPECT_EQ(get(F::structure_draw_byte_4e15b7), 0);
  // The report must see the code that the exit left, so the recovery may not clear or replace it
  // on the way.
  EXPECT_EQ(codes_reported, std::vector<u8>{14});
  // Every call ran on the start-up's stack with a flat DS and ES.
  for (const auto& call : t.calls()) EXPECT_EQ(call.esp, startup_stack - 4);
  // Back at the top of the start-up's stack: the calls left nothing behind on it.
  EXPECT_EQ(t.c.esp, startup_stack);
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], flat_data_selector);
  EXPECT_EQ(t.c.selectors[recomp::seg_es], flat_data_selector);
  EXPECT_EQ(t.c.segment_bases[recomp::seg_ds], 0u);
}

TEST_F(DosBodyFaultExitsTest, TheReturnPointGoesBackToTheWrappersCallerWithEaxZero) {
  // The saved stack holds the wrapper's return address (here the sentinel)
  // wherever it lies; nothing but the dump and the address changes.
  for (const u32 saved : {initial_stack_pointer - 4, leaving_stack}) {
    // Both places hold the sentinel: the run puts it at the first as its return address, and the
    // fixture wrote it at the second. The return pops it, so ESP ends 4 above the saved value.
    put(F::session_saved_esp, saved);
    set_registers();
    t.c.eax = 0;
    put(F::fault_code, 0);
    // ESP is 4 below the initial value on entry, so this address lies 20 bytes above the entry's
    // ESP.
    wr32(t.c, initial_stack_pointer + 16, 0x1000a40);
    ASSERT_TRUE(t.run(F::fault_exit.address));
    EXPECT_EQ(t.c.esp, saved + 4);
    EXPECT_EQ(rd32(t.c, F::fault_register_dump), 0u);
    // The dump has the old EBX, although EBX holds the address afterwards: the registers are
    // stored before the address is fetched.
    EXPECT_EQ(rd32(t.c, F::fault_register_dump + 4), 0xB2u);
    EXPECT_EQ(rd32(t.c, F::fault_register_dump + 28), initial_stack_pointer - 4);
    EXPECT_EQ(get(F::fault_address), 0x1000a40u);
    EXPECT_EQ(t.c.ebx, 0x1000a40u) << "the address goes through EBX";
    EXPECT_EQ(get(F::fault_code), 0);
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(t.c.interrupts_disabled, 0);
    EXPECT_EQ(t.c.body_activations, nullptr);
  }
}

TEST_F(DosBodyFaultExitsTest, TheReturnPointWithAReasonTakesTheRecoveryPath) {
  script_polls(1, true);
  put(F::session_saved_esp, initial_stack_pointer - 100);
  // Only the low byte becomes the fault code: 0x1206 is reported as 6.
  t.c.eax = 0x1206;
  ASSERT_TRUE(t.run(F::fault_exit.address));
  EXPECT_EQ(calls()[0], F::install_signal_handlers.address);
  // 100 for the saved stack and 4 for the call's return address. The handlers are installed before
  // the switch to the start-up's stack, which the next call shows.
  EXPECT_EQ(t.calls()[0].esp, initial_stack_pointer - 104) << "on the wrapper's saved stack";
  EXPECT_EQ(calls()[1], F::release_memory_block.address);
  EXPECT_EQ(t.calls()[1].esp, startup_stack - 4);
  EXPECT_EQ(codes_reported, std::vector<u8>{6});
}

TEST_F(DosBodyFaultExitsTest, ExitsFromDeepInsideTheSessionRecoverAtOneActivationDepth) {
  // The recovery's first call stands in for a session that runs on and
  // fails again, two calls deep, through one exit after another (by calls
  // and by jumps), a hundred times.
  static constexpr u32 outer_routine = 0x1090000, inner_routine = 0x1090100;
  // One way to fail: the exit to take, whether it is reached by a call, which leaves a return
  // address on the guest stack, or by a jump, and the code that it records.
  struct Fail {
    recomp::Routine exit;
    bool by_call;
    u8 code;
  };
  static constexpr Fail fails[] = {
      {F::fatal_error_exit_13, true, 13}, {F::fatal_error_exit_14, false, 14},
      {F::fatal_error_exit_16, true, 16}, {F::invalid_opcode_handler, false, 8},
      {F::fatal_error_exit_20, false, 20},
  };
  // The lambdas below capture nothing, so the counters are static; they are set to 0 by hand
  // because a static keeps its value if the test runs again in the same process.
  static u32 failures, depth_first, depth_max;
  failures = 0, depth_first = 0, depth_max = 0;
  static constexpr u32 failures_wanted = 100;
  t.install(inner_routine, [](CpuState& c) {
    // Goes through the five failures in turn, so calls and jumps, and exits with and without a
    // stack reload, follow one another.
    const Fail& f = fails[failures % std::size(fails)];
    ++failures;
    if (f.by_call) {
      GUEST_CALL(c, f.exit, inner_routine + 1);
      ADD_FAILURE() << "an exit came back";
    }
    recomp::enter_guest_function(c, f.exit.address);
  });
  t.install(outer_routine, [](CpuState& c) {
    GUEST_CALL(c, recomp::Routine{inner_routine}, outer_routine + 1);
    ADD_FAILURE() << "the failing routine came back";
    recomp::guest_return(c);
  });
  // Replaces the fixture's stub for the recovery's first call. Each recovery comes here, notes its
  // activation depth and starts the next failing session; once 100 failures are counted it
  // returns, and the last recovery goes on to the report.
  t.install(F::release_memory_block.address, [](CpuState& c) {
    const u32 depth = activation_depth(c);
    if (depth_first == 0) depth_first = depth;
    depth_max = std::max(depth_max, depth);
    if (failures < failures_wanted) {
      GUEST_CALL(c, recomp::Routine{outer_routine}, F::release_memory_block.address + 1);
      return;
    }
    recomp::guest_return(c);
  });
  script_polls(1, true);
  put(F::session_saved_esp, initial_stack_pointer - 4);
  // A reason other than zero sends the return point into the recovery path, which starts the
  // chain.
  t.c.eax = 5;
  ASSERT_TRUE(t.run(F::fault_exit.address));
  EXPECT_EQ(failures, failures_wanted);
  EXPECT_EQ(depth_first, 1u);
  // If a recovery ran inside the session that failed, the depth would grow with the failures
  // instead of staying at 1.
  EXPECT_EQ(depth_max, 1u) << "every recovery ran in the first activation";
  ASSERT_EQ(codes_reported.size(), 1u) << "only the last recovery reached the report";
  // The hundredth failure has index 99, and 99 % 5 is 4, so the last code is 20.
  EXPECT_EQ(codes_reported[0], fails[(failures_wanted - 1) % std::size(fails)].code);
}

TEST_F(DosBodyFaultExitsTest, AnExceptionWithAForeignDataSegmentReachesTheReport) {
  script_polls(1, true);
  t.c.selectors[recomp::seg_ds] = t.c.selectors[recomp::seg_es] = other_data_selector;
  t.c.segment_bases[recomp::seg_ds] = t.c.segment_bases[recomp::seg_es] = other_data_base;
  // Pushed from the highest address down. With the run's return address below them as the lowest
  // dword, the faulting address ends up at ESP + 12, the same place as in the test of the single
  // exits.
  recomp::push32(t.c, 0x1033333);  // the faulting address
  recomp::push32(t.c, 0);          // the error code
  recomp::push32(t.c, 0x0167);     // the host's far return
  // An empty message means that nothing panicked on the way to the report.
  ASSERT_EQ(recomp::testing::panic_message([&] { t.run(F::page_fault_handler.address); }), "");
  EXPECT_EQ(get(F::fault_address), 0x1033333u);
  EXPECT_EQ(codes_reported, std::vector<u8>{10});
}

// These addresses have table entries but lie in the middle of other routines, so entering one must
// panic and must not run code from there.
TEST_F(DosBodyFaultExitsTest, EntriesInsideTheSessionCodeStop) {
  const recomp::Routine traps[] = {
      F::body_inside_code_1002700, F::body_inside_code_100394b, F::body_inside_code_1003c44,
      F::body_inside_code_1003d51, F::body_inside_code_1003f40, F::body_inside_code_1004200,
      F::body_inside_code_1004201, F::body_inside_code_1004245, F::body_inside_code_100435a,
      F::body_inside_code_1004453, F::body_inside_code_100474f, F::body_inside_code_100475b,
      F::body_inside_code_100493e, F::body_inside_code_1004d5c, F::body_inside_code_100504e,
      F::body_inside_code_100504f, F::body_inside_code_1005158, F::body_inside_code_1005656,
      F::body_inside_code_1005859, F::body_inside_code_1005900, F::body_inside_code_1005a3d,
      F::body_inside_code_1005a3f, F::body_inside_code_1005a55, F::body_inside_code_1006450,
      F::body_inside_code_1006c54, F::body_inside_code_1007100, F::body_inside_code_1007300,
      F::body_inside_code_1007365, F::body_inside_code_1007700,
  };
  for (const recomp::Routine r : traps) {
    const std::string message = recomp::testing::panic_message([&] { t.run(r.address); });
    // An entry that ran through without a panic would give an empty message and fail here too.
    EXPECT_NE(message.find("inside another routine"), std::string::npos) << std::hex << r.address << ": " << message;
  }
}

}  // namespace
}  // namespace kolv::testing
