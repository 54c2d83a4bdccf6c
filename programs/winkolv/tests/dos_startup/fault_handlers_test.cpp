#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/instructions.h"
#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "dos_library/program_calls.h"
#include "dos_startup/fault_handlers.h"
#include "guest_harness.h"
#include "base/panic.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::rd32;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

std::vector<std::pair<u32, u32>>* signal_log = nullptr;

// The fault machinery with the session's `fault_exit` as a stub that does
// what the session code does there: it dumps nothing, switches to the stack
// recorded at the installation and returns through it when EAX is 0.
class DosFaultHandlersTest : public ::testing::Test {
 protected:
  DosFaultHandlersTest() {
    signal_log = &signals;
    saved_signal = dos_library::program_calls().signal;
    dos_library::program_calls().signal = [](CpuState& c) {
      signal_log->push_back({c.eax, c.edx});
      c.eax = 0;
    };
    t.stub(D::fault_exit.address, {.body = [](CpuState& c) {
                                     if (c.eax == 0) c.esp = get(c, D::fault_stack_pointer);
                                   },
                                   .kept = kept::all});
    t.interrupt(0x31, {.kept = kept::all});
  }
  ~DosFaultHandlersTest() override { dos_library::program_calls().signal = saved_signal; }

  std::vector<std::pair<u32, u32>> expected_signals() const {
    std::vector<std::pair<u32, u32>> out;
    for (const u32 n : {1u, 7u, 2u, 3u, 4u, 5u, 6u}) out.push_back({n, D::jump_to_fault_point.address});
    return out;
  }

  GuestHarness t;
  testing::InstalledRelease release{t, true};
  std::vector<std::pair<u32, u32>> signals;
  void (*saved_signal)(CpuState&) = nullptr;
};

TEST_F(DosFaultHandlersTest, InstallationRegistersTheSignalsAndExceptionsAndComesBackThroughTheFaultExit) {
  put(t.c, D::exception_handlers_off, u8{0});
  t.poison_registers();
  const u32 esp = t.c.esp;
  EXPECT_TRUE(t.run(D::install_fault_handlers.address));
  EXPECT_EQ(t.c.esp, esp);
  EXPECT_EQ(signals, expected_signals());
  EXPECT_EQ(get(t.c, D::fault_stack_pointer), esp - 4);  // at the return address
  EXPECT_EQ(get(t.c, D::fault_stack_selector), t.c.selectors[recomp::seg_ss]);

  const struct {
    u8 exception;
    u32 handler;
  } want[] = {{6, D::invalid_opcode_handler.address},
              {0, D::divide_error_handler.address},
              {14, D::page_fault_handler.address},
              {13, D::general_protection_handler.address}};
  std::vector<recomp::testing::StubCall> dpmi;
  for (const auto& call : t.calls())
    if (call.address == 0x31) dpmi.push_back(call);
  ASSERT_EQ(dpmi.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dpmi[i].eax & 0xFFFF, 0x0203u);
    EXPECT_EQ(dpmi[i].ebx & 0xFF, want[i].exception);
    EXPECT_EQ(dpmi[i].ecx & 0xFFFF, t.c.selectors[recomp::seg_cs]);
    EXPECT_EQ(dpmi[i].edx, want[i].handler);
  }
  // The fault exit is entered from the fault return point with the set-jump's
  // 0, and the fault return point's frame: EBP 32 bytes below the caller's
  // stack.
  const auto& exit_call = t.calls().back();
  EXPECT_EQ(exit_call.address, D::fault_exit.address);
  EXPECT_EQ(exit_call.eax, 0u);
  EXPECT_EQ(exit_call.ebp, esp - 32);
  EXPECT_EQ(exit_call.return_address, D::set_fault_return_point.address + 2);
  EXPECT_EQ(rd32(t.c, exit_call.esp + 4 + 4 * 6 + 4), D::fault_exit.address);  // set_fault_return_point's return
}

TEST_F(DosFaultHandlersTest, StaticFlagKeepsTheExceptionHandlersOut) {
  put(t.c, D::exception_handlers_off, u8{1});
  EXPECT_TRUE(t.run(D::install_fault_handlers.address));
  for (const auto& call : t.calls()) EXPECT_NE(call.address, 0x31u);
  EXPECT_EQ(signals, expected_signals());
}

TEST_F(DosFaultHandlersTest, SignalLongJumpsBackToTheFaultReturnPointWithItsNumber) {
  dos_library::program_calls().signal = saved_signal;  // the library's own
  const u32 esp = t.c.esp;
  EXPECT_TRUE(t.run(D::install_fault_handlers.address));
  t.forget_calls();
  // Later, deep in the session, signal 4 reaches its handler.
  t.c.esp = esp - 0x400;
  t.poison_registers();
  t.c.eax = 4;
  // The handler does not come back to the raise.
  EXPECT_FALSE(dos_library::program_calls().raise(t.c, 0x1030000));
  // (The stub of `fault_exit` returns for the test; the game's one does not.)
  ASSERT_FALSE(t.calls().empty());
  const auto& exit_call = t.calls().back();
  EXPECT_EQ(exit_call.address, D::fault_exit.address);
  EXPECT_EQ(exit_call.eax, 4u);
  EXPECT_EQ(exit_call.ebp, esp - 32);  // the fault return point's frame again
  EXPECT_EQ(rd32(t.c, exit_call.ebp - 4), 4u);
  EXPECT_EQ(exit_call.esp, esp - 32 - 4 - 4);
}

TEST_F(DosFaultHandlersTest, SignalHandlersRegisteredAgainKeepTheirRegisters) {
  t.poison_registers();
  EXPECT_TRUE(t.run(D::install_signal_handlers.address));
  EXPECT_EQ(signals, expected_signals());
  EXPECT_EQ(t.c.ebx, 0x11110003u);
  EXPECT_EQ(t.c.ecx, 0x11110001u);
  EXPECT_EQ(t.c.edx, 0x11110002u);
  EXPECT_EQ(t.c.esi, 0x11110006u);
  EXPECT_EQ(t.c.edi, 0x11110007u);
  EXPECT_EQ(t.c.ebp, 0x11110005u);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

TEST_F(DosFaultHandlersTest, NullCodePointerStopsAtTheInt3) {
  t.install(D::null_code_trap.address, &null_code_trap);
  t.install(D::null_code_trap_jump.address, &null_code_trap_jump);
  for (const u32 entry : {D::null_code_trap.address, D::null_code_trap_jump.address}) {
    try {
      t.run(entry);
      ADD_FAILURE() << "no stop at " << std::hex << entry;
    } catch (const recomp::Panic& p) {
      const std::string what = p.what();
      EXPECT_NE(what.find("Int3"), std::string::npos) << what;
      EXPECT_NE(what.find("0x01000000"), std::string::npos) << what;
    }
  }
}

}  // namespace
}  // namespace kolv
