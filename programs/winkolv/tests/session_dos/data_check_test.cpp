/*
 * Runs the DOS data-file check from the installed function table with two routines stubbed: the
 * archive lookup and the exit to DOS. A test picks the lookup's answer, loads known register
 * values, runs the check, and then compares registers, guest variables and recorded calls. The
 * answer has to be picked before the run, because that step installs the lookup stub.
 */
#include <gtest/gtest.h>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;
using L = Dos;

struct DosDataCheckWorld {
  DosDataCheckWorld() {
    for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::exit_to_dos.address);
  }
  // The archive opens or not; the stub clobbers what a call may clobber.
  void archive_opens(bool opens) {
    static bool result;
    // A lambda without captures can read a static, but an initialiser would run only once, so the
    // value is assigned anew on each call.
    result = opens;
    // The failure shows in the low 16 bits alone: as a 32-bit value 0x1234FFFF is neither -1 nor
    // negative, so a check of the whole EAX would take it for an open file.
    t.stub(L::data_file_exists_in_category_dos.address,
           {.body = [](CpuState& c) { c.eax = result ? 5 : 0x1234FFFF; },
            .kept = kept::ebx | kept::ebp});
  }
  // A pattern of its own in each register shows a swapped restore as well as a lost one.
  void load_registers() {
    t.c.eax = 0x11111111;
    t.c.ebx = 0x22222222;
    t.c.ecx = 0x33333333;
    t.c.edx = 0x44444444;
    t.c.esi = 0x55555555;
    t.c.edi = 0x66666666;
    t.c.ebp = 0x77777777;
  }
  void expect_registers_kept() const {
    EXPECT_EQ(t.c.eax, 0x11111111u);
    EXPECT_EQ(t.c.ebx, 0x22222222u);
    EXPECT_EQ(t.c.ecx, 0x33333333u);
    EXPECT_EQ(t.c.edx, 0x44444444u);
    EXPECT_EQ(t.c.esi, 0x55555555u);
    EXPECT_EQ(t.c.edi, 0x66666666u);
    EXPECT_EQ(t.c.ebp, 0x77777777u);
  }
  GuestHarness t;
};

class DosDataCheck : public ::testing::Test, public DosDataCheckWorld {};

TEST_F(DosDataCheck, AnArchiveThatOpensIsNotedAndEveryRegisterKept) {
  archive_opens(true);
  put(t.c, L::dos_exit_reason, 0);
  load_registers();
  ASSERT_TRUE(t.run(L::check_data_file.address));
  expect_registers_kept();
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(get(t.c, L::data_check_done), 1u);
  EXPECT_EQ(get(t.c, L::dos_exit_reason), 0u);
  // One call in all means that the exit to DOS was not taken.
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].eax, L::main_archive_name);
  EXPECT_EQ(t.calls()[0].edx, 3u);
}

TEST_F(DosDataCheck, AMissingArchiveLeavesToDosWithTheDataErrorReason) {
  archive_opens(false);
  put(t.c, L::data_check_done, 0);
  load_registers();
  t.run(L::check_data_file.address);  // the exit never returns; its stand-in does
  ASSERT_EQ(t.calls().size(), 2u);
  EXPECT_EQ(t.calls()[1].address, L::exit_to_dos.address);
  EXPECT_EQ(t.calls()[1].eax, 0x11111111u) << "the registers are restored before the exit";
  EXPECT_EQ(t.calls()[1].ebp, 0x77777777u);
  EXPECT_EQ(get(t.c, L::dos_exit_reason), 6u);
  EXPECT_EQ(get(t.c, L::data_check_done), 0u);
}

}  // namespace
}  // namespace kolv
