// The interpreter of the game's own bytes, instruction by instruction.
#include "cpu/interpreter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/instructions.h"
#include "guest_harness.h"
#include "interpreter_test_support.h"
#include "panic_message.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::panic_message;
using namespace interpreter_testing;

// One instruction: its bytes, the state before and the state after, as
// "name=value" words (interpreter_test_support.h). Registers and flags not
// named after the instruction must be as they were before it.
struct Case {
  const char* name;
  std::vector<u8> bytes;
  // Words like `[0x2000]=5` set a dword of memory, and words like `dsbase`, `tib` or `dos` set the
  // segment state the instruction runs under. An empty string adds nothing to the state of the new
  // harness, and many cases count on the flags being clear there.
  const char* before;
  // A flag the instruction clears has to be listed, as in `cf=0`, because an unnamed flag is
  // expected to keep its earlier value. An empty string therefore claims that registers and flags
  // stay put, as for `cmp eax, 5` with EAX at 6: the difference 1 sets none of the flags, and they
  // were clear already. `next=+0x12` gives the address to go on at, counted from the start of the
  // instruction.
  const char* after;
};

// Each case gets its own harness, so memory, registers or segment bases left by one can't make
// another pass or fail. run_case returns its findings as text, and the check is an EXPECT, so a
// failing case is reported by name and the rest of the table still runs.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& k : cases) {
    GuestHarness t;
    const std::string problems = run_case(t, k.bytes, k.before, k.after);
    EXPECT_EQ(problems, "") << k.name;
  }
}

// Each address is chosen so that a wrong decoding reads a different place. In `8B 04 8B` the SIB
// byte 0x8B means scale 4, index ECX, base EBX, so 0x2000 + 3 * 4 gives 0x200C. With a DS base of
// 0x1000, `[ebp+8]` stays at 0x2008 because EBP as base selects the stack segment, while the 3E
// prefix moves the same operand to 0x3008. EBP as a mere index doesn't do that: 0x1000 + 0x1000
// plus the base reads 0x3000.
TEST(Interpreter, MovesAndAddressing) {
  // Narrow writes start from a register or dword full of a filler such as 0xAAAAAAAA, so a write
  // that is too wide shows in the neighbouring bytes. The two FS cases hold different values in
  // `tib` and `fsbase`: with `dos=1` the operand at 0x10 is read from 0x7010, without it from
  // 0x5010.
  run_cases({
      // Registers at each width; 8-bit encodings 4-7 are AH CH DH BH.
      {"mov eax, ebx", {0x89, 0xD8}, "ebx=0x12345678", "eax=0x12345678"},
      {"mov al, ah", {0x88, 0xE0}, "eax=0xAABB1234", "eax=0xAABB1212"},
      {"mov bh, cl", {0x88, 0xCF}, "ebx=0x11111111 ecx=0x99", "ebx=0x11119911"},
      {"mov ax, bx", {0x66, 0x89, 0xD8}, "eax=0xAAAA0000 ebx=0x1234", "eax=0xAAAA1234"},
      {"mov eax, ebx (8b)", {0x8B, 0xC3}, "ebx=7", "eax=7"},
      // Every addressing form.
      {"[ebx]", {0x8B, 0x03}, "ebx=0x2000 [0x2000]=0xCAFEF00D", "eax=0xCAFEF00D"},
      {"[ebx+disp8]", {0x8B, 0x43, 0x10}, "ebx=0x2000 [0x2010]=5", "eax=5"},
      {"[ebx-disp8]", {0x8B, 0x43, 0xF0}, "ebx=0x2010 [0x2000]=6", "eax=6"},
      {"[ebx+disp32]", {0x8B, 0x83, 0x00, 0x01, 0x00, 0x00}, "ebx=0x2000 [0x2100]=7", "eax=7"},
      {"[disp32]", {0x8B, 0x05, 0x00, 0x20, 0x00, 0x00}, "[0x2000]=8", "eax=8"},
      {"[ebx+ecx*4]", {0x8B, 0x04, 0x8B}, "ebx=0x2000 ecx=3 [0x200C]=9", "eax=9"},
      {"[ecx*4+disp32], no base", {0x8B, 0x04, 0x8D, 0x00, 0x20, 0x00, 0x00}, "ecx=2 [0x2008]=10", "eax=10"},
      {"[ebp+disp8]", {0x8B, 0x45, 0x08}, "ebp=0x2000 [0x2008]=11", "eax=11"},
      {"[ebp+disp32]", {0x8B, 0x85, 0x00, 0x01, 0x00, 0x00}, "ebp=0x2000 [0x2100]=12", "eax=12"},
      {"[esp]", {0x8B, 0x04, 0x24}, "esp=0x2000 [0x2000]=13", "eax=13"},
      {"[esp+disp8]", {0x8B, 0x44, 0x24, 0x04}, "esp=0x2000 [0x2004]=14", "eax=14"},
      {"[ebp+ecx*2+disp8]", {0x8B, 0x44, 0x4D, 0x02}, "ebp=0x2000 ecx=3 [0x2008]=15", "eax=15"},
      {"[eax+eax*8]", {0x8B, 0x0C, 0xC0}, "eax=0x200 [0x1200]=16", "ecx=16"},
      {"[ebx+esi*1+disp32]", {0x8B, 0x84, 0x33, 0x00, 0x10, 0x00, 0x00}, "ebx=0x1000 esi=4 [0x2004]=17", "eax=17"},
      {"SIB index esp means none", {0x8B, 0x04, 0x23}, "ebx=0x2000 [0x2000]=18", "eax=18"},
      // Segment bases: DS for data, nothing for the stack, the overrides.
      {"DS base on data", {0x8B, 0x03}, "dsbase=0x1000 ebx=0x2000 [0x3000]=1", "eax=1"},
      {"no DS base on EBP", {0x8B, 0x45, 0x08}, "dsbase=0x1000 ebp=0x2000 [0x2008]=2", "eax=2"},
      {"no DS base on ESP", {0x8B, 0x04, 0x24}, "dsbase=0x1000 esp=0x2000 [0x2000]=3", "eax=3"},
      {"DS base on [disp32]", {0x8B, 0x05, 0x00, 0x20, 0x00, 0x00}, "dsbase=0x1000 [0x3000]=4", "eax=4"},
      {"DS base with EBP only as index", {0x8B, 0x04, 0x2B}, "dsbase=0x1000 ebx=0x1000 ebp=0x1000 [0x3000]=5",
       "eax=5"},
      {"DS override on EBP", {0x3E, 0x8B, 0x45, 0x08}, "dsbase=0x1000 ebp=0x2000 [0x3008]=6", "eax=6"},
      {"ES override is flat", {0x26, 0x8B, 0x03}, "dsbase=0x1000 ebx=0x2000 [0x2000]=7", "eax=7"},
      {"SS override is flat", {0x36, 0x8B, 0x03}, "dsbase=0x1000 ebx=0x2000 [0x2000]=8", "eax=8"},
      {"CS override is flat", {0x2E, 0x8B, 0x03}, "dsbase=0x1000 ebx=0x2000 [0x2000]=9", "eax=9"},
      {"FS of the Windows release", {0x64, 0x8B, 0x03}, "tib=0x5000 fsbase=0x7000 ebx=0x10 [0x5010]=10", "eax=10"},
      {"FS of the DOS release", {0x64, 0x8B, 0x03}, "dos=1 tib=0x5000 fsbase=0x7000 ebx=0x10 [0x7010]=11",
       "eax=11"},
      {"GS", {0x65, 0x8B, 0x45, 0x00}, "gsbase=0x6000 ebp=0x10 [0x6010]=12", "eax=12"},
      // Stores and immediates.
      {"mov [ebx], eax", {0x89, 0x03}, "ebx=0x2000 eax=0x11223344", "[0x2000]=0x11223344"},
      {"mov [ebx], ah", {0x88, 0x23}, "ebx=0x2000 eax=0x5566 [0x2000]=0xFFFFFFFF", "[0x2000]=0xFFFFFF55"},
      {"mov [ebx], ax", {0x66, 0x89, 0x03}, "ebx=0x2000 eax=0x1234 [0x2000]=0xFFFFFFFF", "[0x2000]=0xFFFF1234"},
      {"mov al, [ebx]", {0x8A, 0x03}, "eax=0xAAAAAAAA ebx=0x2000 [0x2000]=0x12345678", "eax=0xAAAAAA78"},
      {"mov ax, [ebx]", {0x66, 0x8B, 0x03}, "eax=0xAAAAAAAA ebx=0x2000 [0x2000]=0x12345678", "eax=0xAAAA5678"},
      {"mov byte [ebx], imm", {0xC6, 0x03, 0x7F}, "ebx=0x2000", "[0x2000]=0x7F"},
      {"mov word [ebx], imm", {0x66, 0xC7, 0x03, 0x34, 0x12}, "ebx=0x2000 [0x2000]=0xFFFFFFFF", "[0x2000]=0xFFFF1234"},
      {"mov [ebx+4], imm32", {0xC7, 0x43, 0x04, 0x78, 0x56, 0x34, 0x12}, "ebx=0x2000", "[0x2004]=0x12345678"},
      {"mov eax, imm32", {0xB8, 0x78, 0x56, 0x34, 0x12}, "", "eax=0x12345678"},
      {"mov di, imm16", {0x66, 0xBF, 0x34, 0x12}, "edi=0xAAAAAAAA", "edi=0xAAAA1234"},
      {"mov al, imm8", {0xB0, 0x12}, "eax=0xAAAAAAAA", "eax=0xAAAAAA12"},
      {"mov ah, imm8", {0xB4, 0x12}, "eax=0xAAAAAAAA", "eax=0xAAAA12AA"},
      {"mov bh, imm8", {0xB7, 0x12}, "ebx=0xAAAAAAAA", "ebx=0xAAAA12AA"},
      // The fixed-address forms.
      {"mov eax, [moffs]", {0xA1, 0x00, 0x20, 0x00, 0x00}, "[0x2000]=0x12345678", "eax=0x12345678"},
      {"mov al, [moffs]", {0xA0, 0x00, 0x20, 0x00, 0x00}, "eax=0xAAAAAAAA [0x2000]=0x12345678", "eax=0xAAAAAA78"},
      {"mov ax, [moffs]", {0x66, 0xA1, 0x00, 0x20, 0x00, 0x00}, "eax=0xAAAAAAAA [0x2000]=0x12345678",
       "eax=0xAAAA5678"},
      {"mov [moffs], eax", {0xA3, 0x00, 0x20, 0x00, 0x00}, "eax=0x12345678", "[0x2000]=0x12345678"},
      {"mov [moffs], al", {0xA2, 0x00, 0x20, 0x00, 0x00}, "eax=0x12345678 [0x2000]=0xFFFFFFFF", "[0x2000]=0xFFFFFF78"},
      {"mov eax, [moffs] with DS base", {0xA1, 0x00, 0x20, 0x00, 0x00}, "dsbase=0x1000 [0x3000]=5", "eax=5"},
      {"mov eax, fs:[moffs]", {0x64, 0xA1, 0x18, 0x00, 0x00, 0x00}, "tib=0x5000 [0x5018]=6", "eax=6"},
      // Zero and sign extension.
      {"movzx eax, bl", {0x0F, 0xB6, 0xC3}, "ebx=0x1280", "eax=0x80"},
      {"movzx eax, bh", {0x0F, 0xB6, 0xC7}, "ebx=0x8012", "eax=0x80"},
      {"movsx eax, bl", {0x0F, 0xBE, 0xC3}, "ebx=0x80", "eax=0xFFFFFF80"},
      {"movzx eax, word [ebx]", {0x0F, 0xB7, 0x03}, "ebx=0x2000 [0x2000]=0xFFFF8000", "eax=0x8000"},
      {"movsx eax, word [ebx]", {0x0F, 0xBF, 0x03}, "ebx=0x2000 [0x2000]=0x8000", "eax=0xFFFF8000"},
      {"movzx ax, bl", {0x66, 0x0F, 0xB6, 0xC3}, "eax=0xAAAAAAAA ebx=0x80", "eax=0xAAAA0080"},
      {"movsx cx, byte [ebx]", {0x66, 0x0F, 0xBE, 0x0B}, "ecx=0xAAAAAAAA ebx=0x2000 [0x2000]=0xFE", "ecx=0xAAAAFFFE"},
      // LEA takes the offset alone.
      {"lea eax, [ebx+ecx*4+16]", {0x8D, 0x44, 0x8B, 0x10}, "ebx=0x1000 ecx=3", "eax=0x101C"},
      {"lea without DS base", {0x8D, 0x03}, "dsbase=0x1000 ebx=0x2000", "eax=0x2000"},
      {"lea ax", {0x66, 0x8D, 0x43, 0x01}, "eax=0xAAAAAAAA ebx=0x1234", "eax=0xAAAA1235"},
      {"lea wraps", {0x8D, 0x43, 0xFF}, "ebx=0", "eax=0xFFFFFFFF"},
      // Exchanges.
      {"xchg eax, ebx", {0x87, 0xD8}, "eax=1 ebx=2", "eax=2 ebx=1"},
      {"xchg ah, al", {0x86, 0xC4}, "eax=0x1234", "eax=0x3412"},
      {"xchg [ebx], eax", {0x87, 0x03}, "eax=5 ebx=0x2000 [0x2000]=6", "eax=6 [0x2000]=5"},
      {"xchg eax, ebx (93)", {0x93}, "eax=1 ebx=2", "eax=2 ebx=1"},
      {"xchg ax, bx", {0x66, 0x93}, "eax=0xAAAA0001 ebx=0xBBBB0002", "eax=0xAAAA0002 ebx=0xBBBB0001"},
      {"nop", {0x90}, "", ""},
      {"operand-size nop", {0x66, 0x90}, "", ""},
      {"pause", {0xF3, 0x90}, "", ""},
      {"wait", {0x9B}, "", ""},
      {"lock add", {0xF0, 0x01, 0x03}, "eax=1 ebx=0x2000 [0x2000]=2", "[0x2000]=3 pf=1"},
  });
}

// PF comes from the low byte of the result alone: 0x101 has the low byte 0x01 with one bit set, so
// PF stays clear, while 0x80000000 has the low byte 0 and sets it. ZF, SF, CF and OF follow the
// operand width, so adding 1 to AL of 0xFF carries and gives zero although EAX as a whole is not
// zero.
TEST(Interpreter, Arithmetic) {
  // The carry-in cases include the sums that overflow halfway. In `sbb all ones` the amount to
  // subtract is 0xFFFFFFFF + 1, which wraps to 0 in 32 bits; the result is 0, yet CF must be set,
  // so the borrow can't be computed from the wrapped amount. INC and DEC leave CF out of their
  // after words even where the value wraps, which requires the earlier carry to survive.
  run_cases({
      // ADD with its flags.
      {"add eax, ebx", {0x01, 0xD8}, "eax=1 ebx=2", "eax=3 pf=1"},
      {"add overflow", {0x01, 0xD8}, "eax=0x7FFFFFFF ebx=1", "eax=0x80000000 sf=1 of=1 pf=1"},
      {"add carry", {0x01, 0xD8}, "eax=0xFFFFFFFF ebx=1", "eax=0 cf=1 zf=1 pf=1"},
      {"add al, bl", {0x00, 0xD8}, "eax=0x112233FF ebx=1", "eax=0x11223300 cf=1 zf=1 pf=1"},
      {"add ax, bx", {0x66, 0x01, 0xD8}, "eax=0x1234FFFF ebx=1", "eax=0x12340000 cf=1 zf=1 pf=1"},
      {"add eax, [ebx]", {0x03, 0x03}, "eax=1 ebx=0x2000 [0x2000]=0x40", "eax=0x41 pf=1"},
      {"add [ebx], eax", {0x01, 0x03}, "eax=1 ebx=0x2000 [0x2000]=0x40", "[0x2000]=0x41 pf=1"},
      {"add al, imm", {0x04, 0x05}, "eax=0xAAAAAA01", "eax=0xAAAAAA06 pf=1"},
      {"add eax, imm32", {0x05, 0x00, 0x00, 0x00, 0x80}, "eax=0x80000000", "eax=0 cf=1 zf=1 of=1 pf=1"},
      {"add ax, imm16", {0x66, 0x05, 0x01, 0x00}, "eax=0xAAAA7FFF", "eax=0xAAAA8000 sf=1 of=1 pf=1"},
      {"add eax, -1", {0x83, 0xC0, 0xFF}, "eax=1", "eax=0 cf=1 zf=1 pf=1"},
      {"add eax, imm32 (81)", {0x81, 0xC0, 0x00, 0x01, 0x00, 0x00}, "eax=1", "eax=0x101"},
      {"add al, imm (80)", {0x80, 0xC0, 0x80}, "eax=0x80", "eax=0 cf=1 zf=1 of=1 pf=1"},
      {"add ax, -1", {0x66, 0x83, 0xC0, 0xFF}, "eax=0xAAAA0002", "eax=0xAAAA0001 cf=1"},
      {"add dword [ebx], 1", {0x83, 0x03, 0x01}, "ebx=0x2000 [0x2000]=0xFFFFFFFF", "[0x2000]=0 cf=1 zf=1 pf=1"},
      {"add byte [ebx+4], 1", {0x80, 0x43, 0x04, 0x01}, "ebx=0x2000 [0x2004]=0x1FF", "[0x2004]=0x100 cf=1 zf=1 pf=1"},
      // ADC and SBB take the carry in.
      {"adc", {0x11, 0xD8}, "eax=1 ebx=2 cf=1", "eax=4 cf=0"},
      {"adc carry out", {0x11, 0xD8}, "eax=0xFFFFFFFF ebx=0 cf=1", "eax=0 cf=1 zf=1 pf=1"},
      {"adc al overflow", {0x10, 0xD8}, "eax=0x7F ebx=0 cf=1", "eax=0x80 cf=0 sf=1 of=1"},
      {"adc eax, imm8", {0x83, 0xD0, 0x00}, "eax=5 cf=1", "eax=6 cf=0 pf=1"},
      {"sbb", {0x19, 0xD8}, "eax=5 ebx=3 cf=1", "eax=1 cf=0"},
      {"sbb borrow", {0x19, 0xD8}, "eax=0 ebx=0 cf=1", "eax=0xFFFFFFFF cf=1 sf=1 pf=1"},
      {"sbb overflow", {0x19, 0xD8}, "eax=0x80000000 ebx=0 cf=1", "eax=0x7FFFFFFF cf=0 of=1 pf=1"},
      {"sbb all ones", {0x19, 0xD8}, "eax=0 ebx=0xFFFFFFFF cf=1", "eax=0 cf=1 zf=1 pf=1"},
      {"sbb ax", {0x66, 0x1D, 0x01, 0x00}, "eax=0xAAAA0000 cf=1", "eax=0xAAAAFFFE cf=1 sf=1"},
      // SUB and CMP.
      {"sub", {0x29, 0xD8}, "eax=3 ebx=5", "eax=0xFFFFFFFE cf=1 sf=1"},
      {"sub al, 1", {0x2C, 0x01}, "eax=0x80", "eax=0x7F of=1"},
      {"sub eax, 1", {0x83, 0xE8, 0x01}, "eax=1", "eax=0 zf=1 pf=1"},
      {"sub [ebx], al", {0x28, 0x03}, "eax=1 ebx=0x2000 [0x2000]=0x100", "[0x2000]=0x1FF cf=1 sf=1 pf=1"},
      {"cmp equal", {0x39, 0xD8}, "eax=5 ebx=5", "zf=1 pf=1"},
      {"cmp below", {0x3B, 0x03}, "eax=1 ebx=0x2000 [0x2000]=2", "cf=1 sf=1 pf=1"},
      {"cmp al, imm", {0x3C, 0x05}, "eax=5", "zf=1 pf=1"},
      {"cmp eax, imm32", {0x3D, 0x00, 0x00, 0x00, 0x80}, "eax=0", "cf=1 sf=1 of=1 pf=1"},
      {"cmp eax, imm8", {0x83, 0xF8, 0x05}, "eax=6", ""},
      {"cmp byte [ebx], 0", {0x80, 0x3B, 0x00}, "ebx=0x2000 [0x2000]=0x80", "sf=1"},
      {"cmp ax, imm16", {0x66, 0x3D, 0x34, 0x12}, "eax=0xFFFF1234", "zf=1 pf=1"},
      // The logic operations clear CF and OF.
      {"and", {0x21, 0xD8}, "eax=0xFF00FF00 ebx=0x0FF00FF0 cf=1 of=1", "eax=0x0F000F00 cf=0 of=0 pf=1"},
      {"and al, imm", {0x24, 0x0F}, "eax=0xFFFFFFF3", "eax=0xFFFFFF03 pf=1"},
      {"and eax, -16", {0x83, 0xE0, 0xF0}, "eax=0x8000001F", "eax=0x80000010 sf=1"},
      {"and eax, imm32", {0x25, 0x00, 0x00, 0x00, 0x00}, "eax=5", "eax=0 zf=1 pf=1"},
      {"or", {0x09, 0xD8}, "eax=0x80 ebx=1 cf=1", "eax=0x81 cf=0 pf=1"},
      {"or al, imm", {0x0C, 0x01}, "eax=0", "eax=1"},
      {"or eax, imm32", {0x0D, 0x00, 0x00, 0x00, 0x80}, "eax=0", "eax=0x80000000 sf=1 pf=1"},
      {"or eax, 1", {0x83, 0xC8, 0x01}, "eax=2", "eax=3 pf=1"},
      {"or ah, [ebx]", {0x0A, 0x23}, "eax=0x0100 ebx=0x2000 [0x2000]=0x80", "eax=0x8100 sf=1 pf=1"},
      {"xor eax, eax", {0x31, 0xC0}, "eax=5 of=1", "eax=0 zf=1 of=0 pf=1"},
      {"xor al, imm", {0x34, 0xFF}, "eax=0x0F", "eax=0xF0 sf=1 pf=1"},
      {"xor eax, imm32", {0x35, 0xFF, 0xFF, 0xFF, 0xFF}, "eax=0", "eax=0xFFFFFFFF sf=1 pf=1"},
      {"xor eax, imm8", {0x83, 0xF0, 0x01}, "eax=1", "eax=0 zf=1 pf=1"},
      {"test", {0x85, 0xD8}, "eax=6 ebx=3 cf=1", "cf=0"},
      {"test al, al", {0x84, 0xC0}, "eax=0x100", "zf=1 pf=1"},
      {"test al, imm", {0xA8, 0x80}, "eax=0x80", "sf=1"},
      {"test eax, imm32", {0xA9, 0x00, 0x00, 0x00, 0x80}, "eax=0x80000000", "sf=1 pf=1"},
      {"test ax, imm16", {0x66, 0xA9, 0x00, 0x80}, "eax=0x8000", "sf=1 pf=1"},
      {"test bl, 1", {0xF6, 0xC3, 0x01}, "ebx=0x100", "zf=1 pf=1"},
      {"test dword [ebx], imm", {0xF7, 0x03, 0x01, 0x00, 0x00, 0x00}, "ebx=0x2000 [0x2000]=3", ""},
      // INC and DEC keep CF.
      {"inc eax", {0x40}, "eax=0xFFFFFFFF cf=1", "eax=0 zf=1 pf=1"},
      {"inc overflow", {0x40}, "eax=0x7FFFFFFF", "eax=0x80000000 sf=1 of=1 pf=1"},
      {"dec eax", {0x48}, "eax=0", "eax=0xFFFFFFFF sf=1 pf=1"},
      {"dec edi", {0x4F}, "edi=1 cf=1", "edi=0 zf=1 pf=1"},
      {"inc ax", {0x66, 0x40}, "eax=0x1234FFFF", "eax=0x12340000 zf=1 pf=1"},
      {"inc al", {0xFE, 0xC0}, "eax=0x12FF", "eax=0x1200 zf=1 pf=1"},
      {"dec al", {0xFE, 0xC8}, "eax=0x1280", "eax=0x127F of=1"},
      {"inc dword [ebx]", {0xFF, 0x03}, "ebx=0x2000 [0x2000]=1", "[0x2000]=2"},
      {"dec dword [ebx]", {0xFF, 0x0B}, "ebx=0x2000 [0x2000]=1", "[0x2000]=0 zf=1 pf=1"},
      {"inc byte [ebx]", {0xFE, 0x03}, "ebx=0x2000 [0x2000]=0x17F", "[0x2000]=0x180 sf=1 of=1"},
      // NEG and NOT.
      {"neg eax", {0xF7, 0xD8}, "eax=1", "eax=0xFFFFFFFF cf=1 sf=1 pf=1"},
      {"neg 0", {0xF7, 0xD8}, "eax=0 cf=1", "eax=0 cf=0 zf=1 pf=1"},
      {"neg most negative", {0xF7, 0xD8}, "eax=0x80000000", "cf=1 sf=1 of=1 pf=1"},
      {"neg bl", {0xF6, 0xDB}, "ebx=0x1202", "ebx=0x12FE cf=1 sf=1"},
      {"not eax", {0xF7, 0xD0}, "eax=0x0F0F0F0F", "eax=0xF0F0F0F0"},
      {"not byte [ebx]", {0xF6, 0x13}, "ebx=0x2000 [0x2000]=0x1234", "[0x2000]=0x12CB"},
      {"not ax", {0x66, 0xF7, 0xD0}, "eax=0x12340000", "eax=0x1234FFFF"},
  });
}

// The product goes to AX, DX:AX or EDX:EAX by width, and CF and OF tell whether the upper half
// matters. For signed products that means more than a sign extension: 0xFE * 3 is -2 * 3 = 0xFFFA
// and leaves both clear, while 0x40 * 4 = 0x100 sets both. The architecture leaves the other flags
// undefined after a multiply and all of them after a divide; these cases expect them unchanged.
TEST(Interpreter, MultiplyAndDivide) {
  // Byte division takes AX as the dividend and packs both results there: 100 / 7 is 14 remainder
  // 2, so AX becomes 0x020E. Signed division truncates toward zero and the remainder takes the
  // sign of the dividend: -7 / 2 is -3 with remainder -1, which is 0xFFFFFFFD in EAX and
  // 0xFFFFFFFF in EDX.
  run_cases({
      {"mul ebx", {0xF7, 0xE3}, "eax=0x80000000 ebx=4", "eax=0 edx=2 cf=1 of=1"},
      {"mul small", {0xF7, 0xE3}, "eax=3 ebx=4 cf=1 of=1", "eax=12 edx=0 cf=0 of=0"},
      {"mul bl", {0xF6, 0xE3}, "eax=0x12340010 ebx=0x10", "eax=0x12340100 cf=1 of=1"},
      {"mul bx", {0x66, 0xF7, 0xE3}, "eax=0xAAAA8000 ebx=4 edx=0xBBBBBBBB", "eax=0xAAAA0000 edx=0xBBBB0002 cf=1 of=1"},
      {"mul dword [ebx]", {0xF7, 0x23}, "eax=5 ebx=0x2000 [0x2000]=6", "eax=30 edx=0"},
      {"imul ebx", {0xF7, 0xEB}, "eax=0xFFFFFFFE ebx=3", "eax=0xFFFFFFFA edx=0xFFFFFFFF"},
      {"imul wide", {0xF7, 0xEB}, "eax=0x10000 ebx=0x10000", "eax=0 edx=1 cf=1 of=1"},
      {"imul bl", {0xF6, 0xEB}, "eax=0xFE ebx=3", "eax=0xFFFA"},
      {"imul bl wide", {0xF6, 0xEB}, "eax=0x40 ebx=4", "eax=0x100 cf=1 of=1"},
      {"imul eax, ebx", {0x0F, 0xAF, 0xC3}, "eax=0xFFFFFFFE ebx=3", "eax=0xFFFFFFFA"},
      {"imul eax, ebx overflow", {0x0F, 0xAF, 0xC3}, "eax=0x10000 ebx=0x10000", "eax=0 cf=1 of=1"},
      {"imul ax, bx", {0x66, 0x0F, 0xAF, 0xC3}, "eax=0xAAAA0100 ebx=0x100", "eax=0xAAAA0000 cf=1 of=1"},
      {"imul eax, ebx, -3", {0x6B, 0xC3, 0xFD}, "ebx=5", "eax=0xFFFFFFF1"},
      {"imul eax, ebx, imm32", {0x69, 0xC3, 0x00, 0x01, 0x00, 0x00}, "ebx=5", "eax=0x500"},
      {"imul eax, [ebx+4], 3", {0x6B, 0x43, 0x04, 0x03}, "ebx=0x2000 [0x2004]=7", "eax=21"},
      {"imul ax, bx, 3", {0x66, 0x6B, 0xC3, 0x03}, "eax=0xAAAAAAAA ebx=0x7000", "eax=0xAAAA5000 cf=1 of=1"},
      {"div ebx", {0xF7, 0xF3}, "eax=100 edx=0 ebx=7", "eax=14 edx=2"},
      {"div bl", {0xF6, 0xF3}, "eax=0xAAAA0064 ebx=7", "eax=0xAAAA020E"},
      {"div bx", {0x66, 0xF7, 0xF3}, "eax=0xAAAA0064 edx=0xBBBB0000 ebx=7", "eax=0xAAAA000E edx=0xBBBB0002"},
      {"div dword [ebx]", {0xF7, 0x33}, "eax=100 edx=0 ebx=0x2000 [0x2000]=10", "eax=10 edx=0"},
      {"idiv ebx", {0xF7, 0xFB}, "eax=0xFFFFFFF9 edx=0xFFFFFFFF ebx=2", "eax=0xFFFFFFFD edx=0xFFFFFFFF"},
      {"idiv bl", {0xF6, 0xFB}, "eax=0xFFF9 ebx=2", "eax=0xFFFD"},
  });
}

// The count is taken modulo 32 whatever the operand width. CL of 33 shifts by 1, and a count of 9
// on AL is a real shift by 9 that empties it. A masked count of 0 must leave the flags alone as
// well, so that case starts with CF, ZF, SF and OF set. The processor defines OF just for counts
// of 1; the longer shifts here start with it clear and expect it clear.
TEST(Interpreter, ShiftsAndRotates) {
  // Rotates change CF and OF but not ZF, SF or PF. A rotate that returns to the same value can
  // still change CF: `rol al, 8` leaves 0x81 and copies its bit 0 to CF. RCL of a byte turns a
  // ring of nine bits, the byte plus CF, so a count of 9 restores both. SHLD fills from the top of
  // the source: 0x12345678 shifted by 4 takes the 9 of 0x9ABCDEF0 and becomes 0x23456789.
  run_cases({
      {"shl eax, 1", {0xD1, 0xE0}, "eax=0x80000001", "eax=2 cf=1 of=1"},
      {"shl eax, 4", {0xC1, 0xE0, 0x04}, "eax=0x12345678", "eax=0x23456780 cf=1"},
      {"shl eax, cl of 0 leaves the flags", {0xD3, 0xE0}, "eax=5 ecx=0 cf=1 zf=1 sf=1 of=1", ""},
      {"shl eax, cl masked to 5 bits", {0xD3, 0xE0}, "eax=3 ecx=33", "eax=6 pf=1"},
      {"sal eax, 1 (/6)", {0xD1, 0xF0}, "eax=0x40000000", "eax=0x80000000 sf=1 of=1 pf=1"},
      {"shl al, 1", {0xD0, 0xE0}, "eax=0xAAAAAA81", "eax=0xAAAAAA02 cf=1 of=1"},
      {"shl ax, 4", {0x66, 0xC1, 0xE0, 0x04}, "eax=0xAAAA1234", "eax=0xAAAA2340 cf=1"},
      {"shl dword [ebx], 1", {0xD1, 0x23}, "ebx=0x2000 [0x2000]=0x40000000", "[0x2000]=0x80000000 sf=1 of=1 pf=1"},
      {"shr eax, 1", {0xD1, 0xE8}, "eax=0x80000001", "eax=0x40000000 cf=1 of=1 pf=1"},
      {"shr al, 3", {0xC0, 0xE8, 0x03}, "eax=0xAAAAAA8C", "eax=0xAAAAAA11 cf=1 pf=1"},
      {"shr al, 9", {0xC0, 0xE8, 0x09}, "eax=0xFF", "eax=0 zf=1 pf=1"},
      {"shr eax, cl", {0xD3, 0xE8}, "eax=0x100 ecx=8", "eax=1"},
      {"sar eax, 1", {0xD1, 0xF8}, "eax=0x80000001 of=1", "eax=0xC0000000 cf=1 of=0 sf=1 pf=1"},
      {"sar eax, 31", {0xC1, 0xF8, 0x1F}, "eax=0x80000000", "eax=0xFFFFFFFF sf=1 pf=1"},
      {"sar ax, 4", {0x66, 0xC1, 0xF8, 0x04}, "eax=0x00008008", "eax=0x0000F800 cf=1 sf=1 pf=1"},
      {"rol eax, 1", {0xD1, 0xC0}, "eax=0x80000001", "eax=3 cf=1 of=1"},
      {"rol eax, 4", {0xC1, 0xC0, 0x04}, "eax=0x12345678", "eax=0x23456781 cf=1"},
      {"rol al, 1", {0xD0, 0xC0}, "eax=0x80", "eax=0x01 cf=1 of=1"},
      {"rol al, 8", {0xC0, 0xC0, 0x08}, "eax=0x81", "cf=1"},
      {"rol keeps ZF SF", {0xD1, 0xC0}, "eax=0 zf=1 sf=1", ""},
      {"ror eax, 1", {0xD1, 0xC8}, "eax=1", "eax=0x80000000 cf=1 of=1"},
      {"ror eax, 4", {0xC1, 0xC8, 0x04}, "eax=0x12345678", "eax=0x81234567 cf=1"},
      {"ror ax, cl", {0x66, 0xD3, 0xC8}, "eax=0xAAAA0001 ecx=4", "eax=0xAAAA1000"},
      {"rcl eax, 1", {0xD1, 0xD0}, "eax=0x80000000 cf=1", "eax=1 cf=1 of=1"},
      {"rcl eax, 4", {0xC1, 0xD0, 0x04}, "eax=0x12345678", "eax=0x23456780 cf=1"},
      {"rcl eax, 4 with carry", {0xC1, 0xD0, 0x04}, "eax=0x12345678 cf=1", "eax=0x23456788 cf=1"},
      {"rcl al, 9 changes nothing", {0xC0, 0xD0, 0x09}, "eax=0x81 cf=1", ""},
      {"rcl al, 1", {0xD0, 0xD0}, "eax=0x80", "eax=0 cf=1 of=1"},
      {"rcr eax, 1", {0xD1, 0xD8}, "eax=1 cf=1", "eax=0x80000000 cf=1 of=1"},
      {"rcr al, 2", {0xC0, 0xD8, 0x02}, "eax=1", "eax=0x80"},
      {"rcr ax, 1", {0x66, 0xD1, 0xD8}, "eax=0xFFFF0002", "eax=0xFFFF0001"},
      {"shld eax, ebx, 4", {0x0F, 0xA4, 0xD8, 0x04}, "eax=0x12345678 ebx=0x9ABCDEF0", "eax=0x23456789 cf=1"},
      {"shld eax, ebx, cl of 0", {0x0F, 0xA5, 0xD8}, "eax=1 ebx=2 ecx=0 zf=1", ""},
      {"shld eax, ebx, 1", {0x0F, 0xA4, 0xD8, 0x01}, "eax=0x40000000 ebx=0x80000000",
       "eax=0x80000001 sf=1 of=1"},
      {"shrd eax, ebx, 4", {0x0F, 0xAC, 0xD8, 0x04}, "eax=0x12345678 ebx=0x9ABCDEF1", "eax=0x11234567 cf=1"},
      {"shld ax, bx, 4", {0x66, 0x0F, 0xA4, 0xD8, 0x04}, "eax=0xAAAA1234 ebx=0x5678", "eax=0xAAAA2345 cf=1"},
      {"shrd ax, bx, 4", {0x66, 0x0F, 0xAC, 0xD8, 0x04}, "eax=0xAAAA1234 ebx=0x5678", "eax=0xAAAA8123 sf=1"},
      {"shrd [ebx], eax, cl", {0x0F, 0xAD, 0x03}, "eax=0xF ebx=0x2000 ecx=4 [0x2000]=0x100",
       "[0x2000]=0xF0000010"
       " sf=1"},
  });
}

// A bit number in a register works in two ways. On a register operand it is taken modulo 32, so 36
// tests bit 4. On a memory operand it is a signed offset from the address: 35 reaches bit 3 of the
// next dword, and 0xFFFFFFFF is -1, bit 31 of the dword before. An immediate bit number is reduced
// modulo the width even for memory, so 36 stays in the addressed dword.
TEST(Interpreter, BitInstructions) {
  // The word forms step by two bytes and take the sign from AX: bit 17 is bit 1 of the word at
  // 0x2002, and AX of 0xFFFF with EBX at 0x2002 is bit 15 of the word at 0x2000. For a source of
  // zero, BSF sets ZF and the case expects the destination register to keep its value.
  run_cases({
      {"bt eax, ebx", {0x0F, 0xA3, 0xD8}, "eax=0x10 ebx=4", "cf=1"},
      {"bt eax, ebx modulo 32", {0x0F, 0xA3, 0xD8}, "eax=0x10 ebx=36", "cf=1"},
      {"bts eax, ebx", {0x0F, 0xAB, 0xD8}, "eax=0 ebx=3 cf=1", "eax=8 cf=0"},
      {"btr eax, ebx", {0x0F, 0xB3, 0xD8}, "eax=0xF ebx=3", "eax=7 cf=1"},
      {"btc eax, ebx", {0x0F, 0xBB, 0xD8}, "eax=0 ebx=31", "eax=0x80000000"},
      {"bt eax, 4", {0x0F, 0xBA, 0xE0, 0x04}, "eax=0x10", "cf=1"},
      {"bts eax, 36", {0x0F, 0xBA, 0xE8, 0x24}, "eax=0", "eax=0x10"},
      {"btr eax, 0", {0x0F, 0xBA, 0xF0, 0x00}, "eax=1", "eax=0 cf=1"},
      {"btc eax, 1", {0x0F, 0xBA, 0xF8, 0x01}, "eax=2", "eax=0 cf=1"},
      {"bt [ebx], eax reaches the next dword", {0x0F, 0xA3, 0x03}, "eax=35 ebx=0x2000 [0x2004]=8", "cf=1"},
      {"bt [ebx], eax reaches back", {0x0F, 0xA3, 0x03}, "eax=0xFFFFFFFF ebx=0x2004 [0x2000]=0x80000000", "cf=1"},
      {"bts [ebx], eax", {0x0F, 0xAB, 0x03}, "eax=0x21 ebx=0x2000", "[0x2004]=2"},
      {"bt word [ebx], ax", {0x66, 0x0F, 0xA3, 0x03}, "eax=17 ebx=0x2000 [0x2000]=0x20000", "cf=1"},
      {"bt word [ebx], ax back", {0x66, 0x0F, 0xA3, 0x03}, "eax=0xFFFF ebx=0x2002 [0x2000]=0x8000", "cf=1"},
      {"bt dword [ebx], 36 stays", {0x0F, 0xBA, 0x23, 0x24}, "ebx=0x2000 [0x2000]=0x10", "cf=1"},
      {"bsf", {0x0F, 0xBC, 0xC3}, "ebx=0x80 zf=1", "eax=7 zf=0"},
      {"bsf of zero", {0x0F, 0xBC, 0xC3}, "ebx=0", "zf=1"},
      {"bsr", {0x0F, 0xBD, 0xC3}, "ebx=0x80000001", "eax=31"},
      {"bsr word", {0x66, 0x0F, 0xBD, 0x03}, "eax=0xAAAAAAAA ebx=0x2000 [0x2000]=0x10010", "eax=0xAAAA0004"},
      {"bswap eax", {0x0F, 0xC8}, "eax=0x12345678", "eax=0x78563412"},
      {"bswap ebx", {0x0F, 0xCB}, "ebx=0x12345678", "ebx=0x78563412"},
  });
}

// The state word `if` is 1 while interrupts are off, the reverse of the flag in EFLAGS: CLI sets
// it and STI clears it. PUSHFD in the stack cases agrees, storing bit 0x200 when the word is 0.
TEST(Interpreter, FlagsConversionsAndExchanges) {
  // LAHF builds AH from SF, ZF, PF and CF plus bit 1, which reads as one: 0x80 + 0x04 + 0x02 +
  // 0x01 is 0x87. SAHF takes those flags back but not OF, so `sahf clear` leaves OF set and
  // unnamed. `xadd al, al` shows the order of the two writes: the old value goes to the source
  // first and the sum last, so 0x41 ends as 0x82.
  run_cases({
      {"cwde", {0x98}, "eax=0x1234FF80", "eax=0xFFFFFF80"},
      {"cbw", {0x66, 0x98}, "eax=0x123456F0", "eax=0x1234FFF0"},
      {"cdq negative", {0x99}, "eax=0x80000000", "edx=0xFFFFFFFF"},
      {"cdq positive", {0x99}, "eax=0x7FFFFFFF", "edx=0"},
      {"cwd", {0x66, 0x99}, "eax=0x8000 edx=0x12340000", "edx=0x1234FFFF"},
      {"lahf", {0x9F}, "eax=0 sf=1 pf=1 cf=1", "eax=0x8700"},
      {"lahf zf", {0x9F}, "eax=0xFFFFFFFF zf=1", "eax=0xFFFF42FF"},
      {"sahf", {0x9E}, "eax=0xC500", "sf=1 zf=1 pf=1 cf=1"},
      {"sahf clear", {0x9E}, "eax=0 sf=1 zf=1 pf=1 cf=1 of=1", "sf=0 zf=0 pf=0 cf=0"},
      {"clc", {0xF8}, "cf=1", "cf=0"},
      {"stc", {0xF9}, "", "cf=1"},
      {"cmc", {0xF5}, "cf=1", "cf=0"},
      {"cld", {0xFC}, "df=1", "df=0"},
      {"std", {0xFD}, "", "df=1"},
      {"cli", {0xFA}, "", "if=1"},
      {"sti", {0xFB}, "if=1", "if=0"},
      {"xlat", {0xD7}, "eax=0x1205 ebx=0x2000 [0x2004]=0x7700", "eax=0x1277"},
      {"xlat with DS base", {0xD7}, "dsbase=0x1000 eax=0 ebx=0x2000 [0x3000]=0x66", "eax=0x66"},
      {"cmpxchg equal", {0x0F, 0xB1, 0x0B}, "eax=5 ecx=9 ebx=0x2000 [0x2000]=5", "[0x2000]=9 zf=1 pf=1"},
      {"cmpxchg differs", {0x0F, 0xB1, 0x0B}, "eax=5 ecx=9 ebx=0x2000 [0x2000]=7", "eax=7 cf=1 sf=1"},
      {"cmpxchg bl, cl", {0x0F, 0xB0, 0xCB}, "eax=0x12 ebx=0x12 ecx=0x34", "ebx=0x34 zf=1 pf=1"},
      {"xadd [ebx], ecx", {0x0F, 0xC1, 0x0B}, "ecx=3 ebx=0x2000 [0x2000]=5", "ecx=5 [0x2000]=8"},
      {"xadd eax, ecx", {0x0F, 0xC1, 0xC8}, "eax=0xFFFFFFFF ecx=1", "eax=0 ecx=0xFFFFFFFF cf=1 zf=1 pf=1"},
      {"xadd al, al", {0x0F, 0xC0, 0xC0}, "eax=0x41", "eax=0x82 sf=1 of=1 pf=1"},
  });
}

// These cases fix when ESP is read. PUSH works out its operand with the old ESP, so `push [esp+4]`
// at 0x3000 reads 0x3004. POP to memory works out the address after ESP has moved, so `pop
// [esp+4]` writes 0x3004 + 4 = 0x3008. PUSHAD stores the ESP from before its first push, and POPAD
// skips that slot, where 0x9999 stands to show it is ignored.
TEST(Interpreter, StackInstructions) {
  // `enter 8, 2` pushes EBP at 0x2FFC and makes that the new frame, copies the outer frame pointer
  // 0x4444 from 0x4FFC, pushes the new frame address 0x2FFC, then reserves 8 bytes: 0x2FF4 - 8 is
  // 0x2FEC. In the PUSHFD images bit 0x2 is set each time and 0x200 appears while `if` is 0, so CF
  // and ZF alone give 0x243. A word push lands in the upper half of the dword at 0x2FFC.
  run_cases({
      {"push eax", {0x50}, "esp=0x3000 eax=0x11", "esp=0x2FFC [0x2FFC]=0x11"},
      {"push ax", {0x66, 0x50}, "esp=0x3000 eax=0x12345678 [0x2FFC]=0", "esp=0x2FFE [0x2FFC]=0x56780000"},
      {"push esp pushes the old value", {0x54}, "esp=0x3000", "esp=0x2FFC [0x2FFC]=0x3000"},
      {"pop eax", {0x58}, "esp=0x3000 [0x3000]=0x22", "esp=0x3004 eax=0x22"},
      {"pop ax", {0x66, 0x58}, "esp=0x3000 eax=0xAAAAAAAA [0x3000]=0x12345678", "esp=0x3002 eax=0xAAAA5678"},
      {"pop esp", {0x5C}, "esp=0x3000 [0x3000]=0x5000", "esp=0x5000"},
      {"push -1", {0x6A, 0xFF}, "esp=0x3000", "esp=0x2FFC [0x2FFC]=0xFFFFFFFF"},
      {"push imm32", {0x68, 0x78, 0x56, 0x34, 0x12}, "esp=0x3000", "esp=0x2FFC [0x2FFC]=0x12345678"},
      {"push word -1", {0x66, 0x6A, 0xFF}, "esp=0x3000 [0x2FFC]=0", "esp=0x2FFE [0x2FFC]=0xFFFF0000"},
      {"push dword [ebx]", {0xFF, 0x33}, "esp=0x3000 ebx=0x2000 [0x2000]=0x33", "esp=0x2FFC [0x2FFC]=0x33"},
      {"push [esp+4] reads before the push", {0xFF, 0x74, 0x24, 0x04}, "esp=0x3000 [0x3004]=0x99",
       "esp=0x2FFC [0x2FFC]=0x99"},
      {"pop [ebx]", {0x8F, 0x03}, "esp=0x3000 ebx=0x2000 [0x3000]=0x44", "esp=0x3004 [0x2000]=0x44"},
      {"pop [esp+4] addresses after the pop", {0x8F, 0x44, 0x24, 0x04}, "esp=0x3000 [0x3000]=0x77",
       "esp=0x3004 [0x3008]=0x77"},
      {"pushad", {0x60}, "esp=0x3000 eax=1 ecx=2 edx=3 ebx=4 ebp=6 esi=7 edi=8",
       "esp=0x2FE0 [0x2FFC]=1 [0x2FF8]=2 [0x2FF4]=3 [0x2FF0]=4 [0x2FEC]=0x3000 [0x2FE8]=6 [0x2FE4]=7 [0x2FE0]=8"},
      {"popad", {0x61}, "esp=0x2FE0 [0x2FFC]=1 [0x2FF8]=2 [0x2FF4]=3 [0x2FF0]=4 [0x2FEC]=0x9999 [0x2FE8]=6 "
                        "[0x2FE4]=7 [0x2FE0]=8",
       "esp=0x3000 eax=1 ecx=2 edx=3 ebx=4 ebp=6 esi=7 edi=8"},
      {"pushfd", {0x9C}, "esp=0x3000 cf=1 zf=1", "esp=0x2FFC [0x2FFC]=0x243"},
      {"pushfd of cli, std, pf", {0x9C}, "esp=0x3000 if=1 df=1 pf=1 of=1 sf=1", "esp=0x2FFC [0x2FFC]=0xC86"},
      {"popfd", {0x9D}, "esp=0x3000 [0x3000]=0xC1", "esp=0x3004 cf=1 zf=1 sf=1 if=1"},
      {"popfd all", {0x9D}, "esp=0x3000 if=1 [0x3000]=0xEC5", "esp=0x3004 cf=1 pf=1 zf=1 sf=1 df=1 of=1 if=0"},
      {"pushf", {0x66, 0x9C}, "esp=0x3000 cf=1 [0x2FFC]=0", "esp=0x2FFE [0x2FFC]=0x02030000"},
      {"push es", {0x06}, "esp=0x3000", "esp=0x2FFC [0x2FFC]=0x2B"},
      {"enter 16, 0", {0xC8, 0x10, 0x00, 0x00}, "esp=0x3000 ebp=0x5000", "esp=0x2FEC ebp=0x2FFC [0x2FFC]=0x5000"},
      {"enter 8, 2", {0xC8, 0x08, 0x00, 0x02}, "esp=0x3000 ebp=0x5000 [0x4FFC]=0x4444",
       "esp=0x2FEC ebp=0x2FFC [0x2FFC]=0x5000 [0x2FF8]=0x4444 [0x2FF4]=0x2FFC"},
      {"leave", {0xC9}, "esp=0x2000 ebp=0x3000 [0x3000]=0x5000", "esp=0x3004 ebp=0x5000"},
  });
}

// An element is handled at the current ESI and EDI and the registers move afterwards, down by the
// element size when DF is set. A repeated scan counts the element that ends it: AL of 3 is found
// as the third byte, so ECX goes from 8 to 5 and EDI stands one past the match. F2 before MOVS,
// which has no condition to test, repeats just as F3 does.
TEST(Interpreter, StringInstructions) {
  run_cases({
      {"movsd", {0xA5}, "esi=0x2000 edi=0x2100 [0x2000]=0x12345678", "esi=0x2004 edi=0x2104 [0x2100]=0x12345678"},
      {"movsb", {0xA4}, "esi=0x2000 edi=0x2100 [0x2000]=0x12345678", "esi=0x2001 edi=0x2101 [0x2100]=0x78"},
      {"movsw", {0x66, 0xA5}, "esi=0x2000 edi=0x2100 [0x2000]=0x12345678", "esi=0x2002 edi=0x2102 [0x2100]=0x5678"},
      {"movsd down", {0xA5}, "df=1 esi=0x2000 edi=0x2100 [0x2000]=0x12345678",
       "esi=0x1FFC edi=0x20FC [0x2100]=0x12345678"},
      {"rep movsd", {0xF3, 0xA5}, "ecx=2 esi=0x2000 edi=0x2100 [0x2000]=1 [0x2004]=2",
       "ecx=0 esi=0x2008 edi=0x2108 [0x2100]=1 [0x2104]=2"},
      {"rep movsd with DS and ES bases", {0xF3, 0xA5}, "ecx=1 dsbase=0x1000 esbase=0x2000 esi=0 edi=0 [0x1000]=5",
       "ecx=0 esi=4 edi=4 [0x2000]=5"},
      {"rep stosd", {0xF3, 0xAB}, "ecx=3 eax=0x11223344 edi=0x2100",
       "ecx=0 edi=0x210C [0x2100]=0x11223344 [0x2108]=0x11223344"},
      {"stosb", {0xAA}, "eax=0x12345678 edi=0x2100 [0x2100]=0xFFFFFFFF", "edi=0x2101 [0x2100]=0xFFFFFF78"},
      {"lodsb", {0xAC}, "eax=0xAAAAAAAA esi=0x2000 [0x2000]=0x12345678", "eax=0xAAAAAA78 esi=0x2001"},
      {"lodsd", {0xAD}, "esi=0x2000 [0x2000]=0x12345678", "eax=0x12345678 esi=0x2004"},
      {"scasb", {0xAE}, "eax=5 edi=0x2100 [0x2100]=5", "edi=0x2101 zf=1 pf=1"},
      {"repne scasb", {0xF2, 0xAE}, "eax=3 ecx=8 edi=0x2100 [0x2100]=0x04030201",
       "ecx=5 edi=0x2103 zf=1 pf=1"},
      {"cmpsb", {0xA6}, "esi=0x2000 edi=0x2100 [0x2000]=1 [0x2100]=2", "esi=0x2001 edi=0x2101 cf=1 sf=1 pf=1"},
      {"repe cmpsd", {0xF3, 0xA7}, "ecx=4 esi=0x2000 edi=0x2100 [0x2000]=1 [0x2100]=1 [0x2004]=3 [0x2104]=2",
       "ecx=2 esi=0x2008 edi=0x2108"},
      {"rep movsb (F2 is a REP too)", {0xF2, 0xA4}, "ecx=2 esi=0x2000 edi=0x2100 [0x2000]=0x0201",
       "ecx=0 esi=0x2002 edi=0x2102 [0x2100]=0x0201"},
      {"rep movsd with a flat override", {0xF3, 0x2E, 0xA5}, "ecx=1 esi=0x2000 edi=0x2100 [0x2000]=9",
       "ecx=0 esi=0x2004 edi=0x2104 [0x2100]=9"},
  });
}

// Relative displacements count from the end of the instruction, so `EB 10` gives 2 + 0x10 = 0x12
// and `EB FE` its own start. LOOP decrements before it tests, so ECX of 0 becomes 0xFFFFFFFF and
// the branch is taken. JECXZ tests all 32 bits: 0x10000 has a zero low half and still doesn't
// jump.
TEST(Interpreter, JumpsGiveTheirTarget) {
  run_cases({
      {"jmp short forward", {0xEB, 0x10}, "", "next=+0x12"},
      {"jmp short back", {0xEB, 0xFE}, "", "next=+0"},
      {"jmp near forward", {0xE9, 0x00, 0x01, 0x00, 0x00}, "", "next=+0x105"},
      {"jmp near back", {0xE9, 0xFB, 0xFF, 0xFF, 0xFF}, "", "next=+0"},
      {"jmp eax", {0xFF, 0xE0}, "eax=0x01234567", "next=0x01234567"},
      {"jmp [ebx+ecx*4]", {0xFF, 0x24, 0x8B}, "ebx=0x2000 ecx=1 [0x2004]=0x01050000", "next=0x01050000"},
      {"loop taken", {0xE2, 0xFE}, "ecx=2", "ecx=1 next=+0"},
      {"loop ends", {0xE2, 0xFE}, "ecx=1", "ecx=0"},
      {"loop from 0 runs 2^32 times", {0xE2, 0x10}, "ecx=0", "ecx=0xFFFFFFFF next=+0x12"},
      {"loope taken", {0xE1, 0x10}, "ecx=2 zf=1", "ecx=1 next=+0x12"},
      {"loope not taken", {0xE1, 0x10}, "ecx=2", "ecx=1"},
      {"loopne taken", {0xE0, 0x10}, "ecx=2", "ecx=1 next=+0x12"},
      {"loopne not taken", {0xE0, 0x10}, "ecx=2 zf=1", "ecx=1"},
      {"loope ends on the count", {0xE1, 0x10}, "ecx=1 zf=1", "ecx=0"},
      {"jecxz taken", {0xE3, 0x10}, "ecx=0", "next=+0x12"},
      {"jecxz not taken", {0xE3, 0x10}, "ecx=0x10000", ""},
  });
}

// Every condition, taken and not, over every combination of the flags it
// reads, in the three forms that test one.
TEST(Interpreter, EveryConditionInJccAndSetcc) {
  // The field order matches the bit order used to fill it below: bit 0 of `bits` is CF, then ZF,
  // SF, OF and PF at bit 4.
  struct Flags {
    bool cf, zf, sf, of, pf;
  };
  using Holds = bool (*)(const Flags&);
  // The index is the low four bits of the opcode, shared by 70-7F, 0F 80-8F and 0F 90-9F. Entries
  // come in pairs in which the odd one negates the even one, so a table in another order would
  // test the wrong condition.
  const Holds conditions[16] = {
      [](const Flags& f) { return f.of; },
      [](const Flags& f) { return !f.of; },
      [](const Flags& f) { return f.cf; },
      [](const Flags& f) { return !f.cf; },
      [](const Flags& f) { return f.zf; },
      [](const Flags& f) { return !f.zf; },
      [](const Flags& f) { return f.cf || f.zf; },
      [](const Flags& f) { return !f.cf && !f.zf; },
      [](const Flags& f) { return f.sf; },
      [](const Flags& f) { return !f.sf; },
      [](const Flags& f) { return f.pf; },
      [](const Flags& f) { return !f.pf; },
      [](const Flags& f) { return f.sf != f.of; },
      [](const Flags& f) { return f.sf == f.of; },
      [](const Flags& f) { return f.zf || f.sf != f.of; },
      [](const Flags& f) { return !f.zf && f.sf == f.of; },
  };
  constexpr u32 at = interpreter_testing::code_address;
  // One harness serves all 16 * 32 combinations, so whatever a check depends on is set again
  // inside the loop: the flags, the code bytes, and the filler in EAX or memory.
  GuestHarness t;
  CpuState& c = t.c;
  for (unsigned code = 0; code < 16; ++code) {
    // Counted for the check after the inner loop, which proves that the condition went both ways
    // over the 32 flag patterns.
    int taken = 0, not_taken = 0;
    for (unsigned bits = 0; bits < 32; ++bits) {
      // Covers all 32 patterns, including ones arithmetic wouldn't leave behind, such as ZF
      // together with SF. For example, bits = 12 gives SF and OF set, where condition 12 (`sf !=
      // of`) fails and condition 13 holds.
      const Flags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0};
      const bool holds = conditions[code](f);
      (holds ? taken : not_taken) += 1;
      auto set_flags = [&] {
        c.cf = f.cf, c.zf = f.zf, c.sf = f.sf, c.of = f.of;
        // PF isn't stored as a flag but derived from the parity of `last_result`: 0 has an even
        // number of set bits and reads as PF set, 1 has a single bit and reads as PF clear. ZF has
        // its own field, so a last result of 0 doesn't force it.
        c.last_result = f.pf ? 0 : 1;
      };
      const std::string where = "condition " + std::to_string(code) + " flags " + std::to_string(bits);

      // The flags are set once for the four instructions that follow. Each of them therefore also
      // relies on the ones before it having left the flags alone, which the checks at the end of
      // the loop body confirm.
      set_flags();
      put_code(t, {static_cast<u8>(0x70 + code), 0x20});
      Step s = run_one_instruction(c, at);
      // The short form is two bytes long, so a taken jump lands at 2 + 0x20 = 0x22 from its start.
      EXPECT_EQ(s.next, holds ? at + 0x22 : at + 2) << "short " << where;

      // The near form takes a 32-bit displacement, low byte first: 0x1000 after six bytes of
      // instruction gives 0x1006.
      put_code(t, {0x0F, static_cast<u8>(0x80 + code), 0x00, 0x10, 0x00, 0x00});
      s = run_one_instruction(c, at);
      EXPECT_EQ(s.next, holds ? at + 0x1006 : at + 6) << "near " << where;

      // SETcc writes one byte, 0 or 1. The filler in the upper three bytes must survive, so both
      // outcomes are compared as the whole register.
      c.eax = 0xAAAAAAAA;
      put_code(t, {0x0F, static_cast<u8>(0x90 + code), 0xC0});
      s = run_one_instruction(c, at);
      EXPECT_EQ(c.eax, holds ? 0xAAAAAA01u : 0xAAAAAA00u) << "setcc " << where;
      EXPECT_EQ(s.next, at + 3);
      EXPECT_EQ(s.end, StepEnd::next);

      c.ebx = 0x2000;
      // The same filler for the memory form: a dword-sized store would clear the three bytes above
      // 0x2000.
      wr32(c, 0x2000, 0xFFFFFFFF);
      put_code(t, {0x0F, static_cast<u8>(0x90 + code), 0x03});
      run_one_instruction(c, at);
      EXPECT_EQ(rd32(c, 0x2000), holds ? 0xFFFFFF01u : 0xFFFFFF00u) << "setcc [ebx] " << where;
      // The flags are only read.
      EXPECT_EQ(c.cf, f.cf);
      EXPECT_EQ(c.zf, f.zf);
      EXPECT_EQ(c.sf, f.sf);
      EXPECT_EQ(c.of, f.of);
      // Read through the helper because PF exists just as the parity of the last result; a SETcc
      // that recorded its own 0 or 1 as a result would be caught here.
      EXPECT_EQ(parity_flag(c), f.pf);
    }
    // If a condition came out the same for all 32 patterns, the comparisons above would still pass
    // with an interpreter that ignored the flags. Both counters must be above zero to rule that
    // out.
    EXPECT_GT(taken, 0) << code;
    EXPECT_GT(not_taken, 0) << code;
  }
}

TEST(Interpreter, BackwardBranchesVisitTheServicePoint) {
  struct Branch {
    const char* name;
    std::vector<u8> bytes;
    const char* before;
    // Expected to be true where the branch is taken and its target lies below the instruction
    // itself. A branch to its own start doesn't count, nor does a backward branch that isn't
    // taken.
    bool services;  // with `service_due` set
  };
  // The displacement 0xF0 is -16, which from the end of a two-byte jump lands 14 bytes before its
  // start. The indirect jumps are judged by the address in EAX, 0x01000000 or 0x01100000, against
  // the code at 0x01001000, so the direction has to be found from the target at run time and not
  // from the encoding.
  const Branch branches[] = {
      {"jmp short back", {0xEB, 0xF0}, "", true},
      {"jmp short to itself", {0xEB, 0xFE}, "", false},
      {"jmp short forward", {0xEB, 0x10}, "", false},
      {"jmp near back", {0xE9, 0x00, 0xFF, 0xFF, 0xFF}, "", true},
      {"jcc taken back", {0x74, 0xF0}, "zf=1", true},
      {"jcc not taken back", {0x74, 0xF0}, "", false},
      {"jcc near taken back", {0x0F, 0x85, 0x00, 0xFF, 0xFF, 0xFF}, "", true},
      {"jcc taken forward", {0x75, 0x10}, "", false},
      {"loop taken back", {0xE2, 0xF0}, "ecx=5", true},
      {"loop ends", {0xE2, 0xF0}, "ecx=1", false},
      {"jmp eax back", {0xFF, 0xE0}, "eax=0x01000000", true},
      {"jmp eax forward", {0xFF, 0xE0}, "eax=0x01100000", false},
      {"a plain instruction", {0x90}, "", false},
  };
  // No deadline of another test's timers may raise the flag meanwhile.
  TimerList none;
  update_timer_deadline(none, false);
  for (const Branch& b : branches) {
    // The run with the flag clear shows that a branch doesn't raise it by itself; the run with the
    // flag raised tells branches that visit the service point from those that don't.
    for (const bool due : {false, true}) {
      GuestHarness t;
      // No after state is given, since some branches change ECX and the flag is all that matters
      // here. The flag is raised in the callback passed to run_case, not ahead of the call.
      std::string problems = run_case(t, b.bytes, b.before, nullptr, [&] { service_due.store(due ? 1 : 0); });
      EXPECT_EQ(problems, "") << b.name;
      // The service point clears the flag when it runs.
      EXPECT_EQ(service_due.load(), due && !b.services ? 1 : 0) << b.name << (due ? " due" : " not due");
      // `service_due` outlives the harness. A branch that left it raised would otherwise hand it
      // to the next case and to later tests.
      service_due.store(0);
    }
  }

  // What a service point does: a due timer's callback runs there.
  GuestHarness t;
  int callbacks = 0;
  constexpr u32 callback = 0x01200000;
  // The callback removes 20 bytes of arguments as it returns, five dwords, so the stub has to do
  // the same for the guest stack to balance.
  t.stub(callback, {.body = [&](CpuState&) { ++callbacks; }, .popped_bytes = 20});
  TimerEntry due_timer;
  due_timer.id = 1;
  due_timer.callback = callback;
  // A deadline 5 ms in the past makes the timer due at once, so the test doesn't have to wait or
  // depend on how fast it runs.
  due_timer.next_deadline = MonotonicClock::now() - std::chrono::milliseconds(5);
  t.machine.timers.entries.push_back(due_timer);
  put_code(t, {0xEB, 0xF0});
  // The entry was put straight into the list, so the flag is raised by hand. The backward jump
  // then finds it set and runs the due callback.
  service_due.store(1);
  // The run is wrapped so that a stop inside the service point or the callback shows as its
  // message in the failure.
  EXPECT_EQ(panic_message([&] { run_one_instruction(t.c, code_address); }), "");
  EXPECT_EQ(callbacks, 1);
  service_due.store(0);
}

TEST(Interpreter, CallsGoThroughTheDispatcherWithTheReturnCheck) {
  constexpr u32 at = code_address;
  constexpr u32 callee = 0x01100000;
  struct CallForm {
    const char* name;
    std::vector<u8> bytes;
    const char* before;
  };
  // The displacement counts from the end of the five-byte call: 0x01100000 - 0x01001005 is
  // 0x000FEFFB, stored low byte first as FB EF 0F 00.
  const u32 rel = callee - (at + 5);
  // The forms differ in where the target comes from. In the ESP form it stands at 0x3004, which is
  // `[esp+4]` only until the return address is pushed; read after the push, the operand would be
  // the dword at 0x3000.
  const CallForm forms[] = {
      {"call rel32", {0xE8, u8(rel), u8(rel >> 8), u8(rel >> 16), u8(rel >> 24)}, ""},
      {"call eax", {0xFF, 0xD0}, "eax=0x01100000"},
      {"call [ebx+4]", {0xFF, 0x53, 0x04}, "ebx=0x2000 [0x2004]=0x01100000"},
      {"call [esp+4] reads before the push", {0xFF, 0x54, 0x24, 0x04}, "esp=0x3000 [0x3004]=0x01100000"},
  };
  for (const CallForm& f : forms) {
    const u32 length = static_cast<u32>(f.bytes.size());
    {  // The callee comes back: the step goes on after the call.
      GuestHarness t;
      t.stub(callee);
      apply_words(t, f.before);
      // Taken after the words are applied, because one form moves ESP to 0x3000.
      const u32 esp = t.c.esp;
      put_code(t, f.bytes);
      // Initialized because the assignment happens inside the lambda and is skipped if the run
      // stops with a message; the checks below still read it.
      Step s{};
      EXPECT_EQ(panic_message([&] { s = run_one_instruction(t.c, at); }), "") << f.name;
      EXPECT_EQ(s.end, StepEnd::next) << f.name;
      EXPECT_EQ(s.next, at + length) << f.name;
      // An ASSERT, since the next lines index the first call and would read past an empty list.
      ASSERT_EQ(t.calls().size(), 1u) << f.name;
      EXPECT_EQ(t.calls()[0].address, callee);
      EXPECT_EQ(t.calls()[0].return_address, at + length) << f.name;
      // The return address was pushed for the callee and popped by its return, so ESP is back
      // where it was; the call depth checked next must be back at zero too.
      EXPECT_EQ(t.c.esp, esp) << f.name;
      EXPECT_EQ(t.c.call_depth, 0u);
    }
    {  // It returns elsewhere on the guest stack: the step ends unwound.
      GuestHarness t;
      // The stub overwrites the return address on top of the stack, so it returns to 0x01300000
      // and not behind the call. Continuing in line would run code the guest has left, so the step
      // reports `unwound`, and `return_check` holds the address that was really taken, for the
      // caller to act on.
      t.stub(callee, {.body = [](CpuState& c) { wr32(c, c.esp, 0x01300000); }});
      apply_words(t, f.before);
      put_code(t, f.bytes);
      const Step s = run_one_instruction(t.c, at);
      EXPECT_EQ(s.end, StepEnd::unwound) << f.name;
      EXPECT_EQ(t.c.return_check, 0x01300000u) << f.name;
    }
    {  // DS must be flat at a call.
      GuestHarness t;
      t.stub(callee);
      apply_words(t, f.before);
      // Set after the words, so their memory stays at flat addresses. For `call [ebx+4]` the slot
      // is now read at 0x3004 and no longer at 0x2004 where the target was put; the form must
      // still stop with the DS message and not with one about its target.
      t.c.segment_bases[seg_ds] = 0x1000;
      t.c.selectors[seg_ds] = 0x87;
      put_code(t, f.bytes);
      EXPECT_EQ(panic_message([&] { run_one_instruction(t.c, at); }),
                "DS has base 0x1000 (selector 0x87) at 0x1001000, where code translated for a flat DS runs next")
          << f.name;
      // The stop has to come before the dispatch: the callee must not have started with a DS that
      // isn't flat.
      EXPECT_TRUE(t.calls().empty()) << f.name;
    }
  }

  // An import reached by a call through its slot.
  GuestHarness t;
  // The import's thunk address is bound to the slot at 0x2000. The stub pops 4 bytes, its one
  // argument, as a stdcall function does.
  const u32 thunk = t.stub_import({"kernel32.dll!Sleep", 0x2000}, {.body = {}, .kept = testing::kept_registers::all, .popped_bytes = 4});
  put_code(t, {0xFF, 0x15, 0x00, 0x20, 0x00, 0x00});
  // The argument for the import. The stub pops it together with the return address, which brings
  // ESP back to its initial value in the last check.
  push32(t.c, 7);
  const Step s = run_one_instruction(t.c, at);
  EXPECT_EQ(s.end, StepEnd::next);
  ASSERT_EQ(t.calls().size(), 1u);
  EXPECT_EQ(t.calls()[0].address, thunk);
  EXPECT_EQ(t.c.esp, testing::initial_stack_pointer);
}

TEST(Interpreter, ReturnsEndTheStepWithTheAddressPopped) {
  constexpr u32 at = code_address;
  struct Form {
    std::vector<u8> bytes;
    // The bytes removed beyond the return address, the operand of `C2`: with 8, ESP goes from
    // 0x3000 to 0x3004 + 8 = 0x300C.
    u32 popped;
  };
  for (const Form& f : {Form{{0xC3}, 0}, Form{{0xC2, 0x08, 0x00}, 8}}) {
    GuestHarness t;
    t.c.esp = 0x3000;
    wr32(t.c, 0x3000, 0x01020304);
    put_code(t, f.bytes);
    const Step s = run_one_instruction(t.c, at);
    EXPECT_EQ(s.end, StepEnd::returned);
    EXPECT_EQ(s.next, 0x01020304u);
    // The popped address is recorded here as well as in the step, so code that compares
    // `return_check` with the address it expects can tell where the routine went.
    EXPECT_EQ(t.c.return_check, 0x01020304u);
    EXPECT_EQ(t.c.esp, 0x3004 + f.popped);

    // The first run moved ESP, so it is set back to the same return address before the step is
    // repeated. This time DS has a base, and a return must stop as a call does, because translated
    // code may run next.
    t.c.esp = 0x3000;
    t.c.segment_bases[seg_ds] = 0x1000;
    EXPECT_THAT(panic_message([&] { run_one_instruction(t.c, at); }),
                ::testing::HasSubstr("DS has base 0x1000 (selector 0x2b) at 0x1001000"));
  }
}

TEST(Interpreter, MachineInstructions) {
  constexpr u32 at = code_address;
  {  // INT n reaches the interrupt services.
    GuestHarness t;
    // An interrupt is recorded in the same list as calls, with its number in the address field.
    // The registers are captured before the body runs, so the record has EAX as 0x4C00 while the
    // state afterwards has the body's 0x55.
    t.interrupt(0x21, {.body = [](CpuState& c) { c.eax = 0x55; }});
    put_code(t, {0xCD, 0x21});
    t.c.eax = 0x4C00;
    const Step s = run_one_instruction(t.c, at);
    EXPECT_EQ(s.next, at + 2);
    ASSERT_EQ(t.calls().size(), 1u);
    EXPECT_EQ(t.calls()[0].address, 0x21u);
    EXPECT_EQ(t.calls()[0].eax, 0x4C00u);
    EXPECT_EQ(t.c.eax, 0x55u);
  }
  {  // IN and OUT at every width, by immediate and by DX.
    GuestHarness t;
    CpuState& c = t.c;
    t.script_port(0x60, {0x1C});
    // The values are handed out in order, one for each read of the port, and the three reads by DX
    // take them at widths 1, 2 and 4.
    t.script_port(0x3C4, {0x2D, 0x1234, 0x89ABCDEF});
    // The filler shows how much of EAX each IN replaces: the byte form leaves 0xAAAAAA in the
    // upper three bytes, the word form 0xAAAA in the upper half.
    c.eax = 0xAAAAAAAA;
    c.edx = 0x03C4;
    // The order matters. The 32-bit IN loads EAX with 0x89ABCDEF, and the four OUTs after it send
    // the low 1, 2 or 4 bytes of that value.
    const std::vector<std::vector<u8>> program = {
        {0xE4, 0x60},                   // in al, 0x60
        {0xEC},                         // in al, dx
        {0x66, 0xED},                   // in ax, dx
        {0xED},                         // in eax, dx
        {0xE6, 0x43},                   // out 0x43, al
        {0x66, 0xE7, 0x42},             // out 0x42, ax
        {0xEE},                         // out dx, al
        {0xEF},                         // out dx, eax
    };
    std::vector<u32> eax_after;
    for (const auto& bytes : program) {
      put_code(t, bytes);
      EXPECT_EQ(panic_message([&] { run_one_instruction(c, at); }), "");
      eax_after.push_back(c.eax);
    }
    EXPECT_EQ(eax_after[0], 0xAAAAAA1Cu);
    EXPECT_EQ(eax_after[1], 0xAAAAAA2Du);
    EXPECT_EQ(eax_after[2], 0xAAAA1234u);
    EXPECT_EQ(eax_after[3], 0x89ABCDEFu);
    // Each entry is the port, the width in bytes, whether it was a write, and the value. Writes
    // carry just the bytes sent: 0xEF from AL and 0xCDEF from AX.
    const std::vector<testing::PortAccess> expected = {
        {0x60, 1, false, 0x1C},  {0x3C4, 1, false, 0x2D},       {0x3C4, 2, false, 0x1234},
        {0x3C4, 4, false, 0x89ABCDEF}, {0x43, 1, true, 0xEF},  {0x42, 2, true, 0xCDEF},
        {0x3C4, 1, true, 0xEF},  {0x3C4, 4, true, 0x89ABCDEF},
    };
    EXPECT_EQ(t.ports(), expected);
  }
  {  // Segment registers: loads set the base, stores and pushes give the selector.
    GuestHarness t;
    CpuState& c = t.c;
    // Loading a segment register looks up the base for its selector here. The two bases differ so
    // that a stale or mixed-up base shows.
    t.machine.dos.selectors[0x87] = 0x5000;
    t.machine.dos.selectors[0x8F] = 0x6000;
    c.ebx = 0x2000;
    // The upper half is filled because a segment load reads 16 bits; taking all 32 would give a
    // selector other than 0x8F.
    wr32(c, 0x2000, 0xFFFF008F);
    put_code(t, {0x8E, 0x23});  // mov fs, [ebx]
    run_one_instruction(c, at);
    EXPECT_EQ(c.selectors[seg_fs], 0x8F);
    EXPECT_EQ(c.segment_bases[seg_fs], 0x6000u);
    c.eax = 0x87;
    put_code(t, {0x8E, 0xD8});  // mov ds, ax
    run_one_instruction(c, at);
    EXPECT_EQ(c.selectors[seg_ds], 0x87);
    EXPECT_EQ(c.segment_bases[seg_ds], 0x5000u);

    // With a 32-bit operand the store to a register clears the upper half, so the ones must be
    // gone; the 16-bit form further down has to keep them.
    c.eax = 0xFFFFFFFF;
    put_code(t, {0x8C, 0xD8});  // mov eax, ds
    run_one_instruction(c, at);
    EXPECT_EQ(c.eax, 0x87u);
    c.eax = 0xFFFFFFFF;
    put_code(t, {0x66, 0x8C, 0xE0});  // mov ax, fs
    run_one_instruction(c, at);
    EXPECT_EQ(c.eax, 0xFFFF008Fu);
    // DS has had the base 0x5000 since the load above, so `[ebx]` with EBX at 0x2000 is flat
    // address 0x7000. The memory form stores 16 bits even without a prefix, so the upper half of
    // the filler remains.
    wr32(c, 0x7000, 0xFFFFFFFF);
    put_code(t, {0x8C, 0x03});  // mov [ebx], es: DS-based
    run_one_instruction(c, at);
    EXPECT_EQ(rd32(c, 0x7000), 0xFFFF002Bu);

    c.esp = 0x3000;
    // The order is DS, FS, GS, SS, CS, ES, each taking a dword, so the first lies at 0x2FFC and
    // the last at 0x2FE8, 24 bytes in all. The addresses are flat even though DS has a base by
    // now.
    for (const auto& push : std::vector<std::vector<u8>>{{0x1E}, {0x0F, 0xA0}, {0x0F, 0xA8}, {0x16}, {0x0E}, {0x06}}) {
      put_code(t, push);
      run_one_instruction(c, at);
    }
    EXPECT_EQ(c.esp, 0x3000u - 24);
    EXPECT_EQ(rd32(c, 0x2FFC), 0x87u);  // DS
    EXPECT_EQ(rd32(c, 0x2FF8), 0x8Fu);  // FS
    for (u32 a = 0x2FE8; a <= 0x2FF4; a += 4) EXPECT_EQ(rd32(c, a), 0x2Bu);  // GS, SS, CS, ES
    // With the operand-size prefix the push takes 2 bytes, so ESP ends 26 below its start and the
    // selector is read back as a word.
    put_code(t, {0x66, 0x1E});  // push ds as a word
    run_one_instruction(c, at);
    EXPECT_EQ(c.esp, 0x3000u - 26);
    EXPECT_EQ(rd16(c, c.esp), 0x87u);

    struct Pop {
      std::vector<u8> bytes;
      int segment;
    };
    const Pop pops[] = {{{0x07}, seg_es}, {{0x17}, seg_ss}, {{0x1F}, seg_ds}, {{0x0F, 0xA1}, seg_fs}, {{0x0F, 0xA9}, seg_gs}};
    // Two rounds with different selectors make each register change at least once, including FS
    // and DS, which already hold one of these values from the steps above.
    for (const u16 selector : {u16{0x8F}, u16{0x87}}) {
      for (const Pop& p : pops) {
        c.esp = 0x3000;
        // Set up again for each pop, with ones above the selector that must be ignored although
        // ESP moves by a full dword. After `pop ss` has given SS a base, the pops that follow
        // still have to read from flat 0x3000.
        wr32(c, 0x3000, 0xFFFF0000u | selector);
        put_code(t, p.bytes);
        run_one_instruction(c, at);
        EXPECT_EQ(c.esp, 0x3004u);
        EXPECT_EQ(c.selectors[p.segment], selector);
        EXPECT_EQ(c.segment_bases[p.segment], selector == 0x87 ? 0x5000u : 0x6000u);
      }
    }
  }
}

TEST(Interpreter, OperandsInThePlanarWindowGoThroughTheVga) {
  GuestHarness t;
  CpuState& c = t.c;
  constexpr u32 plane = 0x10000;
  t.machine.vga.planar_window_active = true;
  c.ebx = 0xA0010;
  // The four bytes differ so that each can be followed to its own offset: stored low byte first,
  // 0x22 belongs at window offset 0x11.
  c.eax = 0x44332211;
  put_code(t, {0x89, 0x03});  // mov [ebx], eax
  EXPECT_EQ(panic_message([&] { run_one_instruction(c, code_address); }), "");
  // Stops the test here if the planes haven't been laid out, because the loop below indexes as far
  // as the fourth one.
  ASSERT_EQ(t.machine.vga.planes.size(), 4 * plane);
  // The planes lie one after another, 0x10000 bytes each, and the store reaches the same offset in
  // all four.
  for (u32 p = 0; p < 4; ++p) EXPECT_EQ(t.machine.vga.planes[p * plane + 0x11], 0x22) << p;
  // The window replaces the memory behind it, so the store must not show up there too.
  EXPECT_EQ(c.memory[0xA0010], 0);

  // Offset 0x20 of the first plane, which the load below addresses as 0xA0010 + 0x10.
  t.machine.vga.planes[0x20] = 0x5A;
  put_code(t, {0x8A, 0x4B, 0x10});  // mov cl, [ebx+0x10]
  run_one_instruction(c, code_address);
  EXPECT_EQ(cl(c), 0x5A);

  // The same store with the window off is plain memory.
  t.machine.vga.planar_window_active = false;
  put_code(t, {0x89, 0x03});
  run_one_instruction(c, code_address);
  EXPECT_EQ(rd32(c, 0xA0010), 0x44332211u);
}

TEST(Interpreter, WhatItCantRunStopsTheGameWithTheBytes) {
  struct Refused {
    std::vector<u8> bytes;
    // The bytes the message lists are those read before the instruction was refused, which can be
    // fewer than given. `F6 C8 01` shows just `f6 c8`, because the ModRM byte already decides and
    // the immediate isn't fetched, while a displacement belonging to the operand is shown. Of
    // sixteen bytes, fifteen prefixes and a NOP, the fifteen appear, the longest an instruction
    // may be.
    const char* shown;
  };
  // Opcodes that share a ModRM group with supported ones are listed by their refused `/digit`,
  // such as `FF /7` or `0F BA /0`, so support for one digit can't silently accept the others.
  // Anyone who adds an instruction to the interpreter has to take its entry out of this table.
  const Refused refused[] = {
      {{0xD9, 0xC0}, "d9 c0"},                                // FLD ST0
      {{0xDD, 0x05, 0x00, 0x20, 0x00, 0x00}, "dd 05 00 20 00 00"},  // FLD QWORD [0x2000]
      {{0xDF, 0x4C, 0x24, 0x04}, "df 4c 24 04"},              // FISTTP
      {{0x6C}, "6c"},                                         // INSB
      {{0x6D}, "6d"},
      {{0x6E}, "6e"},                                         // OUTSB
      {{0x66, 0x6F}, "66 6f"},                                // OUTSW
      {{0x63, 0xC0}, "63 c0"},                                // ARPL
      {{0x62, 0x03}, "62 03"},                                // BOUND
      {{0x0F, 0x01, 0x05, 0x00, 0x20, 0x00, 0x00}, "0f 01 05 00 20 00 00"},  // SGDT
      {{0x0F, 0x00, 0xC0}, "0f 00 c0"},                       // SLDT
      {{0x0F, 0x01, 0x38}, "0f 01 38"},                       // INVLPG
      {{0x2F}, "2f"},                                         // DAS
      {{0x27}, "27"},                                         // DAA
      {{0x37}, "37"},                                         // AAA
      {{0x3F}, "3f"},                                         // AAS
      {{0xD4, 0x0A}, "d4 0a"},                                // AAM
      {{0xD5, 0x0A}, "d5 0a"},                                // AAD
      {{0xD6}, "d6"},                                         // SALC
      {{0xF4}, "f4"},                                         // HLT
      {{0xCC}, "cc"},                                         // INT3
      {{0xCE}, "ce"},                                         // INTO
      {{0xCF}, "cf"},                                         // IRETD
      {{0xCB}, "cb"},                                         // RETF
      {{0xCA, 0x04, 0x00}, "ca 04 00"},                       // RETF 4
      {{0x9A, 1, 2, 3, 4, 5, 6}, "9a 01 02 03 04 05 06"},     // far CALL
      {{0xEA, 1, 2, 3, 4, 5, 6}, "ea 01 02 03 04 05 06"},     // far JMP
      {{0xFF, 0x1B}, "ff 1b"},                                // far CALL [ebx]
      {{0xFF, 0x2B}, "ff 2b"},                                // far JMP [ebx]
      {{0xFF, 0xF8}, "ff f8"},                                // FF /7
      {{0xFE, 0xD0}, "fe d0"},                                // FE /2
      {{0xFE, 0xF0}, "fe f0"},                                // FE /6
      {{0xC4, 0x03}, "c4 03"},                                // LES
      {{0xF6, 0xC8, 0x01}, "f6 c8"},                          // F6 /1
      {{0x8F, 0xC8}, "8f c8"},                                // 8F /1
      {{0xC6, 0xC8, 0x01}, "c6 c8"},                          // C6 /1
      {{0x8D, 0xC0}, "8d c0"},                                // LEA of a register
      {{0x8E, 0xC8}, "8e c8"},                                // MOV CS, AX
      {{0x8E, 0xF0}, "8e f0"},                                // no segment register 6
      {{0x8C, 0xF8}, "8c f8"},
      {{0x0F, 0xBA, 0xC0, 0x01}, "0f ba c0"},                 // 0F BA /0
      {{0x0F, 0x0B}, "0f 0b"},                                // UD2
      {{0x0F, 0xA2}, "0f a2"},                                // CPUID
      {{0x0F, 0x31}, "0f 31"},                                // RDTSC
      {{0x66, 0x0F, 0xC8}, "66 0f c8"},                       // BSWAP of a word
      {{0x67, 0x8B, 0x00}, "67 8b 00"},                       // 16-bit addressing
      {{0x67, 0x8B, 0x46, 0x10}, "67 8b 46 10"},
      {{0x67, 0x8B, 0x06, 0x00, 0x20}, "67 8b 06 00 20"},
      {{0x67, 0xA1, 0x00, 0x20}, "67 a1"},
      {{0x66, 0xE8, 0, 0}, "66 e8"},                          // near branches of 16 bits
      {{0x66, 0xEB, 0x00}, "66 eb"},
      {{0x66, 0x74, 0x00}, "66 74"},
      {{0x66, 0xC3}, "66 c3"},
      {{0x66, 0xFF, 0xD0}, "66 ff d0"},
      {{0x66, 0x60}, "66 60"},                                // PUSHA
      {{0x64, 0xA5}, "64 a5"},                                // MOVSD from FS
      {{0x65, 0xAC}, "65 ac"},
      {{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x90},
       "66 66 66 66 66 66 66 66 66 66 66 66 66 66 66"},  // longer than any instruction
  };
  for (const Refused& r : refused) {
    GuestHarness t;
    put_code(t, r.bytes);
    const std::string message = panic_message([&] { run_one_instruction(t.c, code_address); });
    // The whole message is compared, since the bytes and the address in it are what identifies the
    // instruction that has to be added.
    EXPECT_EQ(message, std::string("the instruction ") + r.shown + " at 0x01001000 isn't translated yet")
        << r.shown;
  }
}

}  // namespace
}  // namespace recomp
