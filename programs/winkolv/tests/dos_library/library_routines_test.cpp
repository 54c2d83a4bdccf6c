/*
 * Runs the DOS library routines one at a time on a guest CPU and checks their results, the
 * registers they keep and what reaches DOS, other interrupts or the ports. Each test places its
 * strings and buffers in guest memory, loads arguments into registers or onto the guest stack, and
 * installs interrupt handlers or stubs before the run, since those record what the routine asks
 * for. The fixture holds the harness, the installed release and the collected console text. Tests
 * that check kept registers first fill them with known values, so a changed one shows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "dos_library/library_routines.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

class DosLibraryRoutinesTest : public ::testing::Test {
 protected:
  // Calls a routine with stack arguments that the caller removes.
  u32 call_with_stack(recomp::Routine r, std::initializer_list<u32> arguments) {
    // The difference checked below shows that the routine took only its return address off the
    // stack: with three arguments ESP must end 12 bytes lower. Putting the old ESP back then
    // removes the arguments, as the caller would.
    const u32 esp = t.c.esp;
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(r.address));
    EXPECT_EQ(t.c.esp, esp - 4 * static_cast<u32>(arguments.size()));
    t.c.esp = esp;
    return t.c.eax;
  }
  // Places each string above the last one, with 16 spare bytes that also hold its terminating
  // zero, so several texts of one call stay valid together. The space is not reused within a test.
  u32 text(const std::string& s) {
    const u32 at = next_text_;
    next_text_ += static_cast<u32>(s.size()) + 16;
    recomp::write_guest_string(t.c, at, s);
    return at;
  }
  // Collects what DOS writes to the standard output.
  void capture_output() {
    // Only function 0x40 on handle 1 is answered. The full count in EAX and a clear carry report a
    // complete write, and chunks are appended, so a routine may split its text over several
    // writes.
    t.interrupt(0x21, {.body = [this](CpuState& c) {
                         if (((c.eax >> 8) & 0xFF) == 0x40 && (c.ebx & 0xFFFF) == 1) {
                           std::string chunk(c.ecx, '\0');
                           recomp::copy_from_guest(c, c.edx, chunk.data(), c.ecx);
                           output += chunk;
                           c.eax = c.ecx;
                           c.cf = 0;
                         }
                       },
                       .kept = kept::all});
  }
  // Needs poison_registers before the routine ran, as the constants are the values it leaves. ECX
  // and EDX are not checked here because some tests load EDX with an argument; tests that care
  // compare them separately.
  void expect_kept_but_eax() {
    EXPECT_EQ(t.c.ebx, 0x11110003u);
    EXPECT_EQ(t.c.esi, 0x11110006u);
    EXPECT_EQ(t.c.edi, 0x11110007u);
    EXPECT_EQ(t.c.ebp, 0x11110005u);
  }

  // Must stay declared before the release, whose initializer uses it: members are constructed in
  // the order of their declaration.
  GuestHarness t;
  testing::InstalledRelease release{t, true};
  std::string output;

 private:
  u32 next_text_ = 0x200000;
};

TEST_F(DosLibraryRoutinesTest, PrintfWritesTheTextWithLineEndsOfTheConsoleAndReturnsItsLength) {
  capture_output();
  t.poison_registers();
  const u32 ecx = t.c.ecx, edx = t.c.edx;
  const u32 n = call_with_stack(D::printf, {text("%s: %d %04x%%\n"), text("speed"), static_cast<u32>(-7), 0xAB});
  EXPECT_EQ(output, "speed: -7 00ab%\r\n");
  // The text counts 15 characters up to the percent sign and one line feed, while 17 bytes go to
  // DOS because of the added carriage return.
  EXPECT_EQ(n, 16u);  // the line feed counts once
  expect_kept_but_eax();
  EXPECT_EQ(t.c.ecx, ecx);
  EXPECT_EQ(t.c.edx, edx);
}

TEST_F(DosLibraryRoutinesTest, PrintfWritesLongTextsWhole) {
  capture_output();
  const std::string long_text(1000, 'x');
  EXPECT_EQ(call_with_stack(D::printf, {text("%s!"), text(long_text)}), 1001u);
  EXPECT_EQ(output, long_text + "!");
}

// The console print writes its text as it is; the key read is DOS's console
// input without echo.
TEST_F(DosLibraryRoutinesTest, TheConsolePrintWritesTheTextAsItIsAndKeepsTheRegisters) {
  capture_output();
  t.poison_registers();
  const u32 ecx = t.c.ecx, edx = t.c.edx;
  EXPECT_EQ(call_with_stack(D::print_formatted_to_console, {text("%s %d\n"), text("code"), 12}), 8u);
  EXPECT_EQ(output, "code 12\n");
  expect_kept_but_eax();
  EXPECT_EQ(t.c.ecx, ecx);
  EXPECT_EQ(t.c.edx, edx);
}

TEST_F(DosLibraryRoutinesTest, TheKeyReadAsksDosForAKeyWithoutEchoAndZeroExtendsIt) {
  std::vector<u32> functions;
  // DOS keeps every register but AL; the upper bytes of EAX are the
  // service's own and must not reach the result.
  t.interrupt(0x21, {.body = [&](CpuState& c) {
                       functions.push_back((c.eax >> 8) & 0xFF);
                       // The key has its top bit set, so a sign-extended result would be
                       // 0xFFFFFFE9 and fail the check, as would one that keeps the 0xABCDEF above
                       // it.
                       c.eax = 0xABCDEF00u | 0xE9;
                     },
                     .kept = kept::all});
  t.poison_registers();
  const CpuState before = t.c;
  ASSERT_TRUE(t.run(D::read_key_without_echo.address));
  EXPECT_EQ(functions, std::vector<u32>{0x08});
  EXPECT_EQ(t.c.eax, 0xE9u);
  expect_kept_but_eax();
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.edx, before.edx);
  EXPECT_EQ(t.c.esp, before.esp);
}

// The DOS critical-error prompt over the library's own console print and key
// read: the three texts, again after a key it doesn't take, then the answer.
TEST_F(DosLibraryRoutinesTest, TheCriticalErrorPromptPrintsItsTextsAndWaitsForItsKey) {
  recomp::write_guest_string(t.c, D::critical_error_lead_in, "Error: ");
  // The texts lie 35 bytes apart, so the 2 passed in EDX selects the one at offset 70.
  recomp::write_guest_string(t.c, D::critical_error_texts + 35 * 2, "drive not ready");
  recomp::write_guest_string(t.c, D::critical_error_question, " (I/R/A/F)?");
  // The first key is refused and brings the whole prompt again; the second is accepted, so the
  // script must be used up at the end.
  std::string keys = "xr";
  t.interrupt(0x21, {.body = [&](CpuState& c) {
                       const u32 function = (c.eax >> 8) & 0xFF;
                       if (function == 0x40) {
                         std::string chunk(c.ecx, '\0');
                         recomp::copy_from_guest(c, c.edx, chunk.data(), c.ecx);
                         output += chunk;
                         c.eax = c.ecx;
                       } else if (function == 0x08) {
                         // Past the script the answer is "fail", so a prompt
                         // that asks too often ends with the wrong answer.
                         c.eax = static_cast<u8>(keys.empty() ? 'f' : keys.front());
                         if (!keys.empty()) keys.erase(0, 1);
                       }
                       c.cf = 0;
                     },
                     .kept = kept::all});
  t.c.edx = 2;
  ASSERT_TRUE(t.run(D::ask_critical_error_action.address));
  EXPECT_EQ(t.c.eax, 1u);  // retry
  EXPECT_EQ(output, "Error: drive not ready (I/R/A/F)?Error: drive not ready (I/R/A/F)?");
  EXPECT_TRUE(keys.empty());
}

TEST_F(DosLibraryRoutinesTest, SprintfEndsTheTextWithAZeroAndReturnsItsLength) {
  const u32 buffer = 0x300000;
  // The filler makes the end visible: nine characters occupy bytes 0 to 8, the zero is byte 9, and
  // byte 10 must still hold 0xEE.
  recomp::fill_guest(t.c, buffer, 0xEE, 32);
  EXPECT_EQ(call_with_stack(D::sprintf, {buffer, text("%s %u"), text("card"), 1024}), 9u);
  EXPECT_EQ(recomp::read_guest_string(t.c, buffer), "card 1024");
  EXPECT_EQ(rd8(t.c, buffer + 9), 0);
  EXPECT_EQ(rd8(t.c, buffer + 10), 0xEE);
}

TEST_F(DosLibraryRoutinesTest, ExitRunsBothHooksInOrderThenEndsThroughDos) {
  constexpr u32 first = 0x1090000, second = 0x1090100;
  put(t.c, D::exit_hook_first, first);
  put(t.c, D::exit_hook_second, second);
  // The stub keeps no register, so the exit code reaches the second hook only if the routine saved
  // it across this call.
  t.stub(first, {.kept = kept::none});
  t.stub(second, {.kept = kept::none});
  t.interrupt(0x21);
  t.c.eax = 0x1203;
  t.run(D::exit.address);
  const auto& calls = t.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].address, first);
  EXPECT_EQ(calls[0].eax, 0x1203u);
  EXPECT_EQ(calls[1].address, second);
  EXPECT_EQ(calls[1].eax, 0x1203u);  // the code again, after the first hook changed EAX
  EXPECT_EQ(calls[2].address, 0x21u);
  // Function 0x4C ends the program with the code in AL, so of 0x1203 only the low byte 3 is passed
  // on.
  EXPECT_EQ(calls[2].eax & 0xFFFF, 0x4C03u);
}

TEST_F(DosLibraryRoutinesTest, ExitSkipsAnEmptyHook) {
  put(t.c, D::exit_hook_first, 0);
  put(t.c, D::exit_hook_second, 0x1090100);
  t.stub(0x1090100);
  t.interrupt(0x21);
  t.c.eax = 0;
  t.run(D::exit.address);
  ASSERT_EQ(t.called_addresses(), (std::vector<u32>{0x1090100, 0x21}));
}

TEST_F(DosLibraryRoutinesTest, TextRoutinesCopyAppendAndCompare) {
  const u32 destination = 0x300000;
  recomp::fill_guest(t.c, destination, 0xEE, 64);
  t.poison_registers();
  t.c.eax = destination;
  t.c.edx = text("C:\\GAME");
  EXPECT_TRUE(t.run(D::strcpy.address));
  EXPECT_EQ(t.c.eax, destination);
  EXPECT_EQ(rd8(t.c, destination + 8), 0xEE);  // nothing past the zero
  // EAX still holds the destination returned by the copy, and the append takes it from there.
  t.c.edx = text("\\DATA");
  EXPECT_TRUE(t.run(D::strcat.address));
  EXPECT_EQ(t.c.eax, destination);
  EXPECT_EQ(recomp::read_guest_string(t.c, destination), "C:\\GAME\\DATA");
  expect_kept_but_eax();

  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // The 0xE0 case requires unsigned bytes: 224 is above 97 for "a", whereas as a signed byte it
  // would be -32 and sort below. Only the sign of the result is compared, not its size.
  for (const Case& k : {Case{"ATI", "ATI", 0}, Case{"AT", "ATI", -1}, Case{"ATI", "AT", 1}, Case{"\xE0", "a", 1},
                        Case{"", "", 0}}) {
    t.c.eax = text(k.a);
    t.c.edx = text(k.b);
    EXPECT_TRUE(t.run(D::strcmp.address));
    const int got = static_cast<recomp::i32>(t.c.eax);
    EXPECT_EQ((got > 0) - (got < 0), k.sign) << k.a << " / " << k.b;
  }
}

TEST_F(DosLibraryRoutinesTest, MemoryCopyGoesForwardsAndFillUsesTheLowByte) {
  const u32 block = 0x300000;
  for (u32 i = 0; i < 8; ++i) recomp::wr8(t.c, block + i, static_cast<u8>(i + 1));
  t.poison_registers();
  t.c.eax = block + 1;  // an overlapping copy one byte up repeats the first byte
  t.c.edx = block;
  t.c.ebx = 4;
  EXPECT_TRUE(t.run(D::memcpy.address));
  EXPECT_EQ(t.c.eax, block + 1);
  // Each step reads the byte just written, so the 1 spreads through bytes 1 to 4, and byte 5 keeps
  // its 6. A copy that saved the source first would give 1, 1, 2, 3, 4.
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(rd8(t.c, block + i), i < 5 ? 1 : 6) << i;
  EXPECT_EQ(t.c.ebx, 4u);
  EXPECT_EQ(t.c.esi, 0x11110006u);

  t.c.eax = block;
  t.c.edx = 0x1234;
  t.c.ebx = 3;
  EXPECT_TRUE(t.run(D::memset.address));
  EXPECT_EQ(t.c.eax, block);
  // Three bytes become 0x34, the low byte of 0x1234; the fourth still holds 1 and is the top byte
  // of this little-endian word.
  EXPECT_EQ(rd32(t.c, block), 0x01343434u);
  t.c.ebx = 0;  // a count of 0 writes nothing
  t.c.edx = 0;
  EXPECT_TRUE(t.run(D::memset.address));
  EXPECT_EQ(rd32(t.c, block), 0x01343434u);
}

TEST_F(DosLibraryRoutinesTest, InterruptCallLoadsTheInputBlockAndFillsTheOutputBlock) {
  const u32 in = 0x300000, out = 0x300100;
  // The block's order is EAX, EBX, ECX, EDX, ESI, EDI and then the carry word, which is why EDX is
  // found at offset 12 and the carry at 24 below.
  const u32 values[] = {0x0100, 0x0040, 3, 4, 5, 6, 0};
  for (u32 i = 0; i < 7; ++i) wr32(t.c, in + 4 * i, values[i]);
  t.interrupt(0x31, {.body = [](CpuState& c) {
                       c.eax = 0x2000;  // segment
                       c.edx = 0x88;    // selector
                       c.cf = 1;
                     },
                     .kept = kept::all});
  t.poison_registers();
  t.c.eax = 0x31;
  t.c.edx = in;
  t.c.ebx = out;
  EXPECT_TRUE(t.run(D::int386.address));
  const auto& call = t.calls().back();
  EXPECT_EQ(call.address, 0x31u);
  EXPECT_EQ(call.eax, 0x0100u);
  EXPECT_EQ(call.ebx, 0x40u);
  EXPECT_EQ(call.ecx, 3u);
  EXPECT_EQ(call.edx, 4u);
  EXPECT_EQ(call.esi, 5u);
  EXPECT_EQ(call.edi, 6u);
  EXPECT_EQ(t.c.eax, 0x2000u);
  EXPECT_EQ(rd32(t.c, out + 0), 0x2000u);
  EXPECT_EQ(rd32(t.c, out + 4), 0x40u);
  EXPECT_EQ(rd32(t.c, out + 12), 0x88u);
  EXPECT_NE(rd32(t.c, out + 24), 0u);  // the carry word
  // The interrupt ran with 0x40 in EBX and 4 in EDX, and its handler changed EDX, yet the caller
  // gets its own block addresses back.
  EXPECT_EQ(t.c.ebx, out);
  EXPECT_EQ(t.c.edx, in);
  EXPECT_EQ(t.c.ecx, 0x11110001u);
  EXPECT_EQ(t.c.esi, 0x11110006u);
  EXPECT_EQ(t.c.edi, 0x11110007u);
}

TEST_F(DosLibraryRoutinesTest, ExtendedInterruptCallPassesEsAndDsAndGivesBackEs) {
  // One block serves as input and output, so the routine has to load all the input registers
  // before it stores results over them.
  const u32 block = 0x300000, segments = 0x300100;
  recomp::fill_guest(t.c, block, 0, 28);
  recomp::fill_guest(t.c, segments, 0, 12);
  recomp::wr16(t.c, segments + 0, 0x2B);  // ES
  recomp::wr16(t.c, segments + 6, 0x2B);  // DS
  wr32(t.c, block, 0x0300);
  u16 es_seen = 0;
  t.interrupt(0x31, {.body = [&es_seen](CpuState& c) {
                       // Read before the next statement clears ES, otherwise the test would see
                       // the handler's own value instead of the one passed in.
                       es_seen = c.selectors[recomp::seg_es];
                       recomp::load_segment_register(c, recomp::seg_es, 0);
                       c.cf = 0;
                     },
                     .kept = kept::all});
  t.c.eax = 0x31;
  t.c.edx = block;
  t.c.ebx = block;
  t.c.ecx = segments;
  const u16 es_before = t.c.selectors[recomp::seg_es];
  EXPECT_TRUE(t.run(D::int386x.address));
  EXPECT_EQ(es_seen, 0x2B);
  EXPECT_EQ(recomp::rd16(t.c, segments + 0), 0);  // ES as the interrupt left it
  EXPECT_EQ(t.c.selectors[recomp::seg_es], es_before);
  EXPECT_EQ(rd32(t.c, block + 24), 0u);
  EXPECT_EQ(t.c.ecx, segments);
}

TEST_F(DosLibraryRoutinesTest, PortRoutinesMoveOneByte) {
  // The scripted value is wider than a byte, so the upper 1 must not appear in EAX.
  t.script_port(0x3CC, {0x1E7});
  t.c.eax = 0x3CC;
  EXPECT_TRUE(t.run(D::inp.address));
  EXPECT_EQ(t.c.eax, 0xE7u);  // one byte, zero-extended

  // Drops the read above from the record, so that the write is the one access counted.
  t.forget_ports();
  t.c.eax = 0x3C2;
  t.c.edx = 0x1263;
  t.c.ebx = 0x55;
  EXPECT_TRUE(t.run(D::outp.address));
  ASSERT_EQ(t.ports().size(), 1u);
  EXPECT_EQ(t.ports()[0], (recomp::testing::PortAccess{0x3C2, 1, true, 0x63}));
  EXPECT_EQ(t.c.edx, 0x3C2u);  // the port stays in EDX
  EXPECT_EQ(t.c.ebx, 0x55u);
}

TEST_F(DosLibraryRoutinesTest, FarCopyResolvesBothSelectorsAndRemovesTheCount) {
  t.machine.dos.selectors[0x88] = 0x20000;
  const u32 source = 0x300000;
  for (u32 i = 0; i < 6; ++i) recomp::wr8(t.c, source + i, static_cast<u8>(0xA0 + i));
  t.c.edx = 0x2B;  // destination selector: flat
  t.c.eax = 0x310000;
  t.c.ecx = 0x88;
  // The offset is relative to the selector's base: 0x2E0000 plus 0x20000 gives the source at
  // 0x300000. Ignoring the base would copy from the wrong place.
  t.c.ebx = source - 0x20000;
  const u32 esp = t.c.esp;
  recomp::push32(t.c, 5);
  EXPECT_TRUE(t.run(D::far_memcpy.address));
  // ESP was noted before the count was pushed, so equality means the routine removed the count
  // itself, unlike those run through call_with_stack.
  EXPECT_EQ(t.c.esp, esp);
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(rd8(t.c, 0x310000 + i), i < 5 ? 0xA0 + i : 0) << i;
}

TEST_F(DosLibraryRoutinesTest, TruncationRoundsTowardZeroAndKeepsTheControlWord) {
  // This control word selects rounding to nearest, under which 2.75 would become 3. The routine
  // therefore has to truncate regardless of the mode and leave the same word behind.
  t.c.fpu_control = 0x037F;
  for (const auto& [in, want] : {std::pair{2.75, 2.0}, std::pair{-2.75, -2.0}, std::pair{0.5, 0.0},
                                 std::pair{-0.25, -0.0}, std::pair{41.0, 41.0}}) {
    const unsigned top = t.c.fpu_top;
    recomp::fpu_push(t.c, in);
    EXPECT_TRUE(t.run(D::truncate_toward_zero.address));
    EXPECT_EQ(recomp::st(t.c, 0), want) << in;
    recomp::fpu_pop(t.c);
    // The result replaces the argument on the FPU stack, so one pop brings the top back; a
    // leftover entry would shift it with every case.
    EXPECT_EQ(t.c.fpu_top, top);
  }
  EXPECT_EQ(t.c.fpu_control, 0x037F);
}

}  // namespace
}  // namespace kolv
