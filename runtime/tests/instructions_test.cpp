/*
 * Runs the helpers behind single x86 instructions on a fresh guest CPU state and compares
 * registers, flags and memory with worked-out values. Division, EFLAGS packing, arithmetic flags
 * and PUSHAD/POPAD come first, then ports, segment registers, interrupts and faults, and last the
 * rule that sends an access to plain memory or the VGA emulation. Parity isn't stored as a flag
 * but derived from last_result, which ties the arithmetic and EFLAGS tests together. Stops are
 * raised as panics, whose text panic_message returns, or "" if there was none.
 */
#include "cpu/instructions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "guest_harness.h"
#include "panic_message.h"

namespace recomp {
namespace {

using ::testing::HasSubstr;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::GuestHarness;
namespace kept_registers = testing::kept_registers;
using testing::panic_message;

// Division ----------------------------------------------------------------

using DivideRoutine = void (*)(CpuState&, u32);

// The divisor is passed with all 32 bits even to the narrow forms, which must cut it to their own
// width themselves. Rows with an error leave the wanted registers at 0, and those values aren't
// compared.
struct DivideCase {
  const char* form;
  DivideRoutine divide;
  u32 eax, edx, divisor;
  u32 want_eax, want_edx;  // when no error
  const char* error;       // nullptr: no error
};

TEST(Divide, ResultsAndStops) {
  constexpr const char* zero = "attempt to divide by zero";
  constexpr const char* overflow = "attempt to divide with overflow";
  // A quotient too wide for its register is cut, not refused: 0x1234 / 2 is 0x91A, so AL gets
  // 0x1A. Overflow stops only the signed case whose quotient doesn't even fit the dividend's
  // width: 0x8000 / -1 stops, while 0x8001 / -1 gives 0x7FFF and AL 0xFF. Signed results round
  // toward zero and the remainder takes the dividend's sign: -7 / 2 is -3 (0xFD) with -1 (0xFF).
  // Cutting comes before the zero check, so 0x100 is a zero divisor for the 8-bit form.
  const DivideCase cases[] = {
      // 8-bit: AL = quotient, AH = remainder, the rest of EAX and all of EDX kept.
      {"u8", divide_u8, 0xABCD0007, 0x55, 2, 0xABCD0103, 0x55, nullptr},
      {"u8 too wide", divide_u8, 0xABCD1234, 0x55, 2, 0xABCD001A, 0x55, nullptr},
      {"u8 0xFFFF/0xFF", divide_u8, 0xFFFF, 0, 0xFF, 0x0001, 0, nullptr},
      {"u8 cut divisor", divide_u8, 100, 0, 0x1207, 0x020E, 0, nullptr},
      {"u8 zero after cut", divide_u8, 100, 0, 0x100, 0, 0, zero},
      {"i8 overflow", divide_i8, 0x8000, 0, 0xFF, 0, 0, overflow},
      {"i8 wide quotient", divide_i8, 0x8001, 0, 0xFF, 0x00FF, 0, nullptr},
      {"i8 -7/2", divide_i8, 0x1111FFF9, 0, 2, 0x1111FFFD, 0, nullptr},
      {"i8 7/-2", divide_i8, 7, 0, 0xFE, 0x01FD, 0, nullptr},
      {"i8 -7/-2", divide_i8, 0xFFF9, 0, 0xFFFFFFFE, 0xFF03, 0, nullptr},
      {"i8 zero", divide_i8, 7, 0, 0xFF00, 0, 0, zero},
      // 16-bit: DX:AX, upper halves kept.
      {"u16", divide_u16, 0x12340000, 0x56780001, 3, 0x12345555, 0x56780001, nullptr},
      {"u16 too wide", divide_u16, 0xFFFF, 0xFFFF, 1, 0xFFFF, 0, nullptr},
      {"u16 zero after cut", divide_u16, 1, 0, 0x10000, 0, 0, zero},
      {"i16 -7/2", divide_i16, 0xAAAAFFF9, 0xBBBBFFFF, 2, 0xAAAAFFFD, 0xBBBBFFFF, nullptr},
      {"i16 overflow", divide_i16, 0x0000, 0x8000, 0xFFFF, 0, 0, overflow},
      {"i16 wide quotient", divide_i16, 0x0001, 0x8000, 0xFFFF, 0xFFFF, 0, nullptr},
      {"i16 8-bit overflow value is fine", divide_i16, 0x8000, 0xFFFF, 0xFFFF, 0x8000, 0, nullptr},
      {"i16 zero", divide_i16, 1, 0, 0xFFFF0000, 0, 0, zero},
      // 32-bit: EDX:EAX.
      {"u32", divide_u32, 100, 0, 7, 14, 2, nullptr},
      {"u32 too wide", divide_u32, 0, 1, 1, 0, 0, nullptr},
      {"u32 widest", divide_u32, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1, 0, nullptr},
      {"u32 zero", divide_u32, 5, 0, 0, 0, 0, zero},
      {"i32 -7/2", divide_i32, 0xFFFFFFF9, 0xFFFFFFFF, 2, 0xFFFFFFFD, 0xFFFFFFFF, nullptr},
      {"i32 7/-2", divide_i32, 7, 0, 0xFFFFFFFE, 0xFFFFFFFD, 1, nullptr},
      {"i32 overflow", divide_i32, 0, 0x80000000, 0xFFFFFFFF, 0, 0, overflow},
      {"i32 wide quotient", divide_i32, 1, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF, 0, nullptr},
      {"i32 -2^31/-1", divide_i32, 0x80000000, 0xFFFFFFFF, 0xFFFFFFFF, 0x80000000, 0, nullptr},
      {"i32 zero", divide_i32, 5, 0, 0, 0, 0, zero},
  };
  for (const DivideCase& k : cases) {
    GuestHarness t;
    t.c.eax = k.eax;
    t.c.edx = k.edx;
    // A mix of ones and zeros, plus a marker in last_result, shows that division leaves the flags
    // as they were.
    t.c.cf = 1, t.c.zf = 0, t.c.sf = 1, t.c.of = 0, t.c.last_result = 0x5A;
    const std::string message = panic_message([&] { k.divide(t.c, k.divisor); });
    if (k.error) {
      EXPECT_EQ(message, k.error) << k.form;
      continue;
    }
    EXPECT_EQ(message, "") << k.form;
    EXPECT_EQ(t.c.eax, k.want_eax) << k.form;
    EXPECT_EQ(t.c.edx, k.want_edx) << k.form;
    EXPECT_EQ(t.c.cf, 1) << k.form;
    EXPECT_EQ(t.c.sf, 1) << k.form;
    EXPECT_EQ(t.c.zf, 0) << k.form;
    EXPECT_EQ(t.c.last_result, 0x5A) << k.form;
  }
}

// EFLAGS ------------------------------------------------------------------

TEST(Eflags, PackSetsEachFlagsBit) {
  GuestHarness t;
  CpuState& c = t.c;
  c.last_result = 0;  // even parity
  // 0x206 is the fixed bit 1, interrupts enabled (0x200) and parity (0x4). With last_result 1, a
  // single set bit, parity is odd and 0x4 goes away.
  EXPECT_EQ(pack_eflags(c), 0x206u);
  c.last_result = 1;
  EXPECT_EQ(pack_eflags(c), 0x202u);
  struct Case {
    u8 CpuState::*flag;
    u32 bit;
  };
  // last_result stays 1 throughout, so parity is clear and each flag must add exactly its own bit
  // to 0x202.
  for (const Case& k : {Case{&CpuState::cf, 0x1}, Case{&CpuState::zf, 0x40}, Case{&CpuState::sf, 0x80},
                        Case{&CpuState::df, 0x400}, Case{&CpuState::of, 0x800}}) {
    c.*k.flag = 1;
    EXPECT_EQ(pack_eflags(c), 0x202u | k.bit);
    c.*k.flag = 0;
  }
  // The field has the opposite sense of the EFLAGS bit: setting it removes 0x200.
  c.interrupts_disabled = 1;
  EXPECT_EQ(pack_eflags(c), 0x002u);
  c.interrupts_disabled = 0;
  // 0x40000 (AC) and 0x200000 (ID) have no field of their own and pass through eflags_extra
  // unchanged.
  c.eflags_extra = 0x240000;
  EXPECT_EQ(pack_eflags(c), 0x240202u);
}

TEST(Eflags, PopfStoresWhatPushfGivesBack) {
  GuestHarness t;
  CpuState& c = t.c;
  unpack_eflags(c, 0xFFFFFFFF);
  EXPECT_EQ(c.cf + c.zf + c.sf + c.df + c.of, 5);
  EXPECT_EQ(c.interrupts_disabled, 0);
  // Parity has to be turned back into a result that yields it: 0 for parity set, 1 for parity
  // clear. The zero flag is kept separately, so this choice doesn't disturb it.
  EXPECT_EQ(c.last_result, 0);
  EXPECT_EQ(c.eflags_extra, 0x240000u);
  EXPECT_EQ(pack_eflags(c), 0x240EC7u);

  unpack_eflags(c, 0);
  EXPECT_EQ(c.cf + c.zf + c.sf + c.df + c.of, 0);
  EXPECT_EQ(c.interrupts_disabled, 1);
  EXPECT_EQ(c.last_result, 1);
  EXPECT_EQ(c.eflags_extra, 0u);
  EXPECT_EQ(pack_eflags(c), 0x002u);

  // Every combination of the kept bits comes back; AF, TF, the I/O level and
  // the other bits are dropped.
  constexpr u32 kept = 0x1 | 0x4 | 0x40 | 0x80 | 0x200 | 0x400 | 0x800 | 0x40000 | 0x200000;
  // Nine bits are kept, so nine counter bits cover every combination. The inner loop spreads them
  // over the kept positions, n moving on only at those: counter 3 sets 0x1 and 0x4, giving 0x7135,
  // which must pack to 0x7 with the fixed bit 1.
  for (u32 bits = 0; bits < (1u << 9); ++bits) {
    u32 value = 0x7130;  // AF, TF, IOPL, NT: never kept
    for (u32 b = 0, n = 0; b < 32; ++b)
      if (kept >> b & 1) value |= ((bits >> n++) & 1) << b;
    unpack_eflags(c, value);
    EXPECT_EQ(pack_eflags(c), (value & kept) | 2) << std::hex << value;
  }
}

// PUSHAD / POPAD ----------------------------------------------------------

// Arithmetic flags --------------------------------------------------------

using FlagRoutine = void (*)(CpuState&, u32, u32, unsigned);

// set_logic_flags takes a finished result and no second operand; this wrapper drops b so that
// logic rows fit the same table as compare and add.
void logic_flags(CpuState& c, u32 a, u32, unsigned width) { set_logic_flags(c, a, width); }

// Width is in bytes. For the logic rows, a is already the result.
struct FlagCase {
  const char* form;
  FlagRoutine set;
  u32 a, b;
  unsigned width;
  u8 cf, zf, sf, of, parity;
};

TEST(ArithmeticFlags, CompareAddAndLogicForms) {
  // Only the operand's width counts, and parity looks at the low byte alone: 0x7FFF + 1 in 16 bits
  // is 0x8000, which has one set bit but a low byte of 0, so parity is 1. Comparing 1 with 2
  // borrows and gives 0xFFFFFFFF: carry and sign set, no signed overflow.
  const FlagCase cases[] = {
      {"cmp equal", set_compare_flags, 5, 5, 4, 0, 1, 0, 0, 1},
      {"cmp borrow", set_compare_flags, 1, 2, 4, 1, 0, 1, 0, 1},
      {"cmp signed overflow", set_compare_flags, 0x80000000, 1, 4, 0, 0, 0, 1, 1},
      {"cmp 16-bit ignores the upper half", set_compare_flags, 0xFFFF0003, 0x00000003, 2, 0, 1, 0, 0, 1},
      {"cmp 8-bit negative", set_compare_flags, 0x10, 0x20, 1, 1, 0, 1, 0, 1},
      {"add carry out", set_add_flags, 0xFFFFFFFF, 1, 4, 1, 1, 0, 0, 1},
      {"add signed overflow", set_add_flags, 0x7FFF, 1, 2, 0, 0, 1, 1, 1},
      {"add 8-bit, odd parity", set_add_flags, 0x01, 0x01, 1, 0, 0, 0, 0, 0},
      {"logic zero", logic_flags, 0xFFFF0000, 0, 2, 0, 1, 0, 0, 1},
      {"logic negative byte", logic_flags, 0x81, 0, 1, 0, 0, 1, 0, 1},
  };
  for (const FlagCase& k : cases) {
    GuestHarness t;
    // Both start at 1 so that a routine which forgets to clear them, as logic operations must, is
    // noticed.
    t.c.cf = t.c.of = 1;
    k.set(t.c, k.a, k.b, k.width);
    EXPECT_EQ(t.c.cf, k.cf) << k.form;
    EXPECT_EQ(t.c.zf, k.zf) << k.form;
    EXPECT_EQ(t.c.sf, k.sf) << k.form;
    EXPECT_EQ(t.c.of, k.of) << k.form;
    EXPECT_EQ(parity_flag(t.c), k.parity) << k.form;
  }
}

TEST(PushAll, PushesTheEightRegistersAndPopsThemBack) {
  GuestHarness t;
  CpuState& c = t.c;
  t.poison_registers();
  const u32 esp = c.esp;
  const CpuState before = c;
  push_all_registers(c);
  EXPECT_EQ(c.esp, esp - 32);
  // In ascending addresses, so the last register pushed, EDI, comes first. Slot 3 holds ESP as it
  // was before the first push.
  const u32 expected[8] = {before.edi, before.esi, before.ebp, esp, before.ebx, before.edx, before.ecx, before.eax};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(rd32(c, c.esp + 4 * i), expected[i]) << i;

  // Zeroed registers can get their old values back only from the stack.
  c.eax = c.ecx = c.edx = c.ebx = c.ebp = c.esi = c.edi = 0;
  // Offset 12 is slot 3, the saved ESP. Popping steps over it, so ESP must end 32 bytes higher and
  // not at the planted value.
  wr32(c, c.esp + 12, 0xDEAD0000);  // the saved ESP is not loaded
  pop_all_registers(c);
  EXPECT_EQ(c.esp, esp);
  EXPECT_EQ(c.eax, before.eax);
  EXPECT_EQ(c.ecx, before.ecx);
  EXPECT_EQ(c.edx, before.edx);
  EXPECT_EQ(c.ebx, before.ebx);
  EXPECT_EQ(c.ebp, before.ebp);
  EXPECT_EQ(c.esi, before.esi);
  EXPECT_EQ(c.edi, before.edi);
}

// Ports, segments, interrupts, traps --------------------------------------

TEST(Ports, UnhandledPortsWarnOncePerPortAndDirection) {
  GuestHarness t;
  CaptureStdout();
  // The second write has another width but the same port and direction, so it adds no warning.
  write_io_port(t.c, 0x1F3, 1, 0x12);
  write_io_port(t.c, 0x1F3, 2, 0x1234);
  write_io_port(t.c, 0x1F5, 4, 0);
  EXPECT_EQ(GetCapturedStdout(),
            "port 0x1f3 was written, and the runtime has nothing there\n"
            "port 0x1f5 was written, and the runtime has nothing there\n");

  CaptureStdout();
  // A port with nothing behind it reads as all ones in the width asked for.
  EXPECT_EQ(read_io_port(t.c, 0x1F3, 1), 0xFFu);  // the same port read is another warning
  EXPECT_EQ(read_io_port(t.c, 0x1F3, 2), 0xFFFFu);
  EXPECT_EQ(read_io_port(t.c, 0x1F3, 4), 0xFFFFFFFFu);
  // Stays silent because writing to this port was already warned about before the reads.
  write_io_port(t.c, 0x1F3, 1, 0);
  EXPECT_EQ(GetCapturedStdout(), "port 0x1f3 was read, and the runtime has nothing there\n");
}

TEST(Segments, LoadSetsSelectorAndItsBase) {
  GuestHarness t;
  CpuState& c = t.c;
  t.machine.dos.selectors[0x97] = 0x12340;
  // A stale base shows that loading replaces it with the one recorded for the selector.
  c.segment_bases[seg_ds] = 0x999;
  load_segment_register(c, seg_ds, 0x97);
  EXPECT_EQ(c.selectors[seg_ds], 0x97);
  EXPECT_EQ(c.segment_bases[seg_ds], 0x12340u);
  load_segment_register(c, seg_ds, 0x2B);
  EXPECT_EQ(c.segment_bases[seg_ds], 0u);
  load_segment_register(c, seg_es, 0);
  EXPECT_EQ(c.selectors[seg_es], 0);
  EXPECT_EQ(c.segment_bases[seg_es], 0u);

  CaptureStdout();
  c.segment_bases[seg_gs] = 0x999;
  load_segment_register(c, seg_gs, 0x1234);
  load_segment_register(c, seg_fs, 0x1234);
  // One warning covers both loads: it is given once per selector, not once per segment register.
  EXPECT_EQ(GetCapturedStdout(), "unknown selector 0x1234, taken as flat\n");
  EXPECT_EQ(c.selectors[seg_gs], 0x1234);
  EXPECT_EQ(c.segment_bases[seg_gs], 0u);
  EXPECT_EQ(c.segment_bases[seg_fs], 0u);
}

TEST(Interrupts, SoftwareInterruptGoesToTheDosDispatcher) {
  GuestHarness t;
  t.c.eax = 0x4C00;
  EXPECT_THAT(panic_message([&] { raise_software_interrupt(t.c, 0xEE); }),
              HasSubstr("the runtime doesn't have int"));
}

TEST(Interrupts, AStandInServesItsVectorAndRecordsTheCall) {
  GuestHarness t;
  // EAX is excluded from the kept registers because the body changes it.
  t.interrupt(0x21, {.body = [](CpuState& c) { c.eax = 7; }, .kept = kept_registers::all & ~kept_registers::eax});
  t.c.eax = 0x3F00, t.c.ebx = 5, t.c.ecx = 0x2000;
  raise_software_interrupt(t.c, 0x21);
  EXPECT_EQ(t.c.eax, 7u);
  EXPECT_EQ(t.c.ecx, 0x2000u);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].address, 0x21u);
  // The record holds the registers as they were on entry: 0x3F00, not the 7 that the body
  // returned. The address field carries the vector number.
  EXPECT_EQ(t.calls()[0].eax, 0x3F00u);
  EXPECT_EQ(t.calls()[0].ebx, 5u);
  // Other vectors still reach the interrupt services.
  EXPECT_THAT(panic_message([&] { raise_software_interrupt(t.c, 0xEE); }),
              HasSubstr("the runtime doesn't have int eeh"));
}

TEST(Traps, UntranslatedInstructionNamesItsAddress) {
  GuestHarness t;
  EXPECT_EQ(panic_message([&] { raise_guest_fault(t.c, 0x401A2F, "Int3"); }),
            "Int3 at 0x00401a2f isn't translated yet");
  EXPECT_EQ(panic_message([&] { raise_guest_fault(t.c, 0xFFFFFFFF, "Bound"); }),
            "Bound at 0xffffffff isn't translated yet");
}

TEST(Traps, FlatDsCheck) {
  GuestHarness t;
  CpuState& c = t.c;
  // A selector other than the usual flat one passes as long as its base is 0; the base decides.
  c.selectors[seg_ds] = 0x97;
  EXPECT_EQ(panic_message([&] { check_flat_ds(c, 0x401000); }), "");
  c.segment_bases[seg_ds] = 0x12340;
  EXPECT_EQ(panic_message([&] { check_flat_ds(c, 0x401000); }),
            "DS has base 0x12340 (selector 0x97) at 0x401000, where code translated for a flat DS runs next");
  c.segment_bases[seg_ds] = 0;
  c.segment_bases[seg_es] = 0x5000;  // only DS matters
  EXPECT_EQ(panic_message([&] { check_flat_ds(c, 0x401000); }), "");
}

// The access rule -------------------------------------------------------------

TEST(AccessRule, OnlyTheFirstAddressDecides) {
  GuestHarness t;
  CpuState& c = t.c;
  // With the planar window off the window is plain memory.
  wr32(c, 0xA0000, 0x11223344);
  EXPECT_EQ(c.memory[0xA0000], 0x44);
  EXPECT_EQ(rd32(c, 0xA0000), 0x11223344u);
  EXPECT_EQ(read_guest_memory(c, 0xAFFFF, 1), 0x00u);

  // With it on, an access that begins below the window is still direct.
  t.machine.vga.planar_window_active = true;
  // The four bytes run from 0x9FFFE to 0xA0001, so 0xBB and 0xAA land inside the window's range,
  // yet in plain memory, because the first address lies below it.
  EXPECT_EQ(panic_message([&] { wr32(c, 0x9FFFE, 0xAABBCCDD); }), "");
  EXPECT_EQ(c.memory[0x9FFFE], 0xDD);
  EXPECT_EQ(c.memory[0xA0001], 0xAA);
  EXPECT_EQ(panic_message([&] { EXPECT_EQ(rd32(c, 0x9FFFE), 0xAABBCCDDu); }), "");
  // 0xB0000 is the first address past the window, so it is plain memory again.
  EXPECT_EQ(panic_message([&] { wr8(c, 0xB0000, 7); }), "");
  EXPECT_EQ(c.memory[0xB0000], 7);

  // One that begins inside goes to the VGA emulation, not to plain memory.
  (void)panic_message([&] { write_guest_memory(c, 0xA0004, 4, 0x55667788); });
  (void)panic_message([&] { wr8(c, 0xAFFFF, 0x99); });
  // Switching the window off makes the plain memory beneath readable; the zeros prove that neither
  // write reached it.
  t.machine.vga.planar_window_active = false;
  EXPECT_EQ(rd32(c, 0xA0004), 0u);
  EXPECT_EQ(rd8(c, 0xAFFFF), 0u);
}

TEST(AccessRule, TheTopOfTheSpaceStaysInsideTheReservation) {
  GuestHarness t;
  CpuState& c = t.c;
  // The bytes past 0xFFFFFFFF land in the tail guard, not at address 0.
  wr32(c, 0xFFFFFFFE, 0x44332211);
  EXPECT_EQ(rd32(c, 0xFFFFFFFE), 0x44332211u);
  EXPECT_EQ(rd16(c, 0xFFFFFFFE), 0x2211u);
  // The low half fills the last two guest addresses; 0x33 is the first byte past the 4 GiB space,
  // and address 0 stays 0 because nothing wraps around.
  EXPECT_EQ(c.memory[guest_space_size], 0x33);
  EXPECT_EQ(rd16(c, 0), 0u);
  wr16(c, 0xFFFFFFFF, 0xBEEF);
  EXPECT_EQ(rd8(c, 0xFFFFFFFF), 0xEFu);
}

}  // namespace
}  // namespace recomp
