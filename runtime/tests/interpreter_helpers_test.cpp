// The interpreter against the runtime's own instruction helpers, on random
// operands: the same operation through both leaves the same state.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cpu/instructions.h"
#include "cpu/interpreter.h"
#include "cpu/string_instructions.h"
#include "guest_harness.h"
#include "interpreter_test_support.h"
#include "panic_message.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::panic_message;
using namespace interpreter_testing;

constexpr u32 data = 0x2000;     // a memory operand
constexpr u32 region = 0x10000;  // the bytes the string cases touch
constexpr u32 region_size = 0x800;

class Random {
 public:
  u32 below(u32 n) { return std::uniform_int_distribution<u32>(0, n - 1)(engine_); }
  // Mostly the values where flags change, otherwise anything.
  u32 operand() {
    static constexpr u32 edges[] = {0,          1,          2,          0x7F,       0x80,      0xFF,
                                    0x100,      0x7FFF,     0x8000,     0xFFFF,     0x10000,   0x7FFFFFFF,
                                    0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF, 0x12345678};
    if (below(3) == 0) return edges[below(sizeof edges / sizeof edges[0])];
    return engine_();
  }

 private:
  std::mt19937 engine_{20240611};
};

// The whole state the cases can change: registers, flags with the exact
// last-result byte, and the memory they touch.
struct State {
  Snapshot s;
  u8 last_result;
  std::vector<u8> memory;  // the region
  u32 data_dword;
  bool operator==(const State&) const = default;
};

State capture(const CpuState& c) {
  u32 dword;
  std::memcpy(&dword, c.memory + data, 4);
  return {snapshot(c), c.last_result, std::vector<u8>(c.memory + region, c.memory + region + region_size), dword};
}

void restore(CpuState& c, const State& st) {
  set_snapshot(c, st.s);
  c.last_result = st.last_result;
  std::memcpy(c.memory + region, st.memory.data(), region_size);
  std::memcpy(c.memory + data, &st.data_dword, 4);
}

std::string describe(const State& st) {
  std::string text;
  for (int r = 0; r < 8; ++r) text += std::string(register_names[r]) + "=" + hex(st.s.regs[r]) + " ";
  text += "cf=" + std::to_string(st.s.cf) + " zf=" + std::to_string(st.s.zf) + " sf=" + std::to_string(st.s.sf) +
          " of=" + std::to_string(st.s.of) + " last=" + hex(st.last_result);
  return text;
}

// Runs `bytes` through the interpreter and `reference` on the same state, and
// compares what each left, or the messages each stopped with.
template <class Reference>
void compare(GuestHarness& t, const std::vector<u8>& bytes, Reference&& reference, const std::string& what) {
  CpuState& c = t.c;
  put_code(t, bytes);
  const State before = capture(c);
  const std::string interpreted = panic_message([&] { run_one_instruction(c, code_address); });
  const State by_interpreter = capture(c);
  restore(c, before);
  const std::string by_helper_message = panic_message([&] { reference(c); });
  const State by_helper = capture(c);
  ASSERT_EQ(interpreted, by_helper_message) << what;
  if (!interpreted.empty()) return;
  ASSERT_EQ(by_interpreter, by_helper) << what << "\n interpreter " << describe(by_interpreter) << "\n helper      "
                                       << describe(by_helper);
}

u32 mask_of(unsigned width) { return width == 1 ? 0xFFu : width == 2 ? 0xFFFFu : 0xFFFFFFFFu; }

// The register of encoding `n` at a width, as the test reads and writes it.
u32& full_register(CpuState& c, unsigned n) {
  u32* regs[8] = {&c.eax, &c.ecx, &c.edx, &c.ebx, &c.esp, &c.ebp, &c.esi, &c.edi};
  return *regs[n];
}
u32 read_register(CpuState& c, unsigned n, unsigned width) {
  if (width == 1) return n < 4 ? full_register(c, n) & 0xFF : (full_register(c, n - 4) >> 8) & 0xFF;
  return full_register(c, n) & mask_of(width);
}
void write_register(CpuState& c, unsigned n, unsigned width, u32 v) {
  if (width == 4) full_register(c, n) = v;
  else if (width == 2) set_low16(full_register(c, n), v);
  else if (n < 4) set_low8(full_register(c, n), v);
  else set_high8(full_register(c, n - 4), v);
}

// The arithmetic and logic operations that have a runtime helper for their
// flags, in register, memory and immediate forms at every width.
TEST(InterpreterAgainstHelpers, ArithmeticFlags) {
  GuestHarness t;
  CpuState& c = t.c;
  Random random;
  struct Operation {
    const char* name;
    u8 base;        // the r/m, reg opcode of width 8 (TEST: 84)
    unsigned slash; // the /digit of 80-83 and F6 (TEST: /0 of F6)
  };
  const Operation operations[] = {{"add", 0x00, 0}, {"or", 0x08, 1},  {"and", 0x20, 4}, {"sub", 0x28, 5},
                                  {"xor", 0x30, 6}, {"cmp", 0x38, 7}, {"test", 0x84, 0}};
  for (int n = 0; n < 3000; ++n) {
    const Operation& op = operations[random.below(7)];
    const bool is_test = op.base == 0x84;
    const unsigned width = 1u << random.below(3);
    const unsigned form = random.below(4);  // 0 reg,reg  1 [mem],reg  2 reg,[mem]  3 r/m,imm
    const unsigned dst = random.below(8), src = random.below(8);
    for (unsigned r = 0; r < 8; ++r) full_register(c, r) = random.operand();
    c.ebx = data;
    wr32(c, data, random.operand());
    c.cf = random.below(2), c.zf = random.below(2), c.sf = random.below(2), c.of = random.below(2);
    c.last_result = static_cast<u8>(random.below(256));

    std::vector<u8> bytes;
    if (width == 2) bytes.push_back(0x66);
    const u8 w = width == 1 ? 0 : 1;
    u32 immediate = random.operand() & mask_of(width);
    bool to_register = false;  // where the result goes: a register or [ebx]
    unsigned target = dst;
    switch (form) {
      case 0:  // op r/m(dst), reg(src)
        bytes.insert(bytes.end(), {u8(op.base | w), u8(0xC0 | src << 3 | dst)});
        to_register = true;
        break;
      case 1:  // op [ebx], reg
        bytes.insert(bytes.end(), {u8(op.base | w), u8(src << 3 | 3)});
        break;
      case 2:  // op reg, [ebx]
        if (is_test) continue;  // 86 is XCHG
        bytes.insert(bytes.end(), {u8(op.base | 2 | w), u8(dst << 3 | 3)});
        to_register = true;
        break;
      default: {  // op r/m(dst), imm: 80, 81 or 83 (F6/F7 for TEST)
        const bool short_immediate = !is_test && width != 1 && random.below(2) == 0;
        const u8 opcode = is_test ? u8(0xF6 | w) : width == 1 ? 0x80 : short_immediate ? 0x83 : 0x81;
        bytes.insert(bytes.end(), {opcode, u8(0xC0 | op.slash << 3 | dst)});
        if (short_immediate) {
          const u8 b = static_cast<u8>(random.operand());
          bytes.push_back(b);
          immediate = static_cast<u32>(static_cast<i8>(b)) & mask_of(width);
        } else {
          for (unsigned i = 0; i < width; ++i) bytes.push_back(static_cast<u8>(immediate >> (8 * i)));
        }
        to_register = true;
      }
    }
    const std::string what = std::string(op.name) + " form " + std::to_string(form) + " width " +
                             std::to_string(width) + " case " + std::to_string(n);
    compare(t, bytes, [&](CpuState& c) {
      const u32 a = to_register ? read_register(c, target, width) : read_guest_memory(c, data, width);
      const u32 b = form == 3 ? immediate : form == 2 ? read_guest_memory(c, data, width) : read_register(c, src, width);
      u32 result = a;
      switch (op.slash) {
        case 0: if (is_test) set_logic_flags(c, a & b, width); else set_add_flags(c, a, b, width), result = a + b; break;
        case 1: set_logic_flags(c, a | b, width), result = a | b; break;
        case 4: set_logic_flags(c, a & b, width), result = a & b; break;
        case 5: set_compare_flags(c, a, b, width), result = a - b; break;
        case 6: set_logic_flags(c, a ^ b, width), result = a ^ b; break;
        case 7: set_compare_flags(c, a, b, width); break;
      }
      if (op.slash == 7 || is_test) return;
      if (to_register)
        write_register(c, target, width, result & mask_of(width));
      else
        write_guest_memory(c, data, width, result);
    }, what);
  }
}

// INC, DEC and NEG: the helpers' flags, with CF kept by INC and DEC.
TEST(InterpreterAgainstHelpers, IncrementDecrementNegate) {
  GuestHarness t;
  CpuState& c = t.c;
  Random random;
  for (int n = 0; n < 1000; ++n) {
    const unsigned width = 1u << random.below(3);
    const unsigned kind = random.below(3);  // INC, DEC, NEG
    const unsigned r = random.below(4);
    for (unsigned i = 0; i < 8; ++i) full_register(c, i) = random.operand();
    c.cf = random.below(2), c.of = random.below(2);
    std::vector<u8> bytes;
    if (width == 2) bytes.push_back(0x66);
    const u8 w = width == 1 ? 0 : 1;
    if (kind == 2)
      bytes.insert(bytes.end(), {u8(0xF6 | w), u8(0xD8 | r)});
    else
      bytes.insert(bytes.end(), {u8(0xFE | w), u8(0xC0 | kind << 3 | r)});
    compare(t, bytes, [&](CpuState& c) {
      const u32 v = read_register(c, r, width);
      const u8 cf = c.cf;
      if (kind == 0) set_add_flags(c, v, 1, width), c.cf = cf;
      if (kind == 1) set_compare_flags(c, v, 1, width), c.cf = cf;
      if (kind == 2) set_compare_flags(c, 0, v, width);
      write_register(c, r, width, (kind == 0 ? v + 1 : kind == 1 ? v - 1 : 0u - v) & mask_of(width));
    }, "kind " + std::to_string(kind) + " width " + std::to_string(width) + " case " + std::to_string(n));
  }
}

// DIV and IDIV at every width, with the divisor in a register or memory;
// both ways stop alike on a zero divisor and the signed overflow.
TEST(InterpreterAgainstHelpers, Division) {
  GuestHarness t;
  CpuState& c = t.c;
  Random random;
  using Divide = void (*)(CpuState&, u32);
  const Divide unsigned_divides[] = {divide_u8, divide_u16, nullptr, divide_u32};
  const Divide signed_divides[] = {divide_i8, divide_i16, nullptr, divide_i32};
  int stops = 0;
  for (int n = 0; n < 1500; ++n) {
    const unsigned width = 1u << random.below(3);
    const bool is_signed = random.below(2) != 0;
    const bool in_memory = random.below(2) != 0;
    for (unsigned i = 0; i < 8; ++i) full_register(c, i) = random.operand();
    // Small divisors and dividends that fit make most cases succeed.
    if (random.below(2)) c.edx = is_signed && (c.eax & 0x80000000) ? 0xFFFFFFFF : 0;
    if (random.below(2)) c.ecx = random.below(5);
    c.ebx = data;
    wr32(c, data, c.ecx);
    std::vector<u8> bytes;
    if (width == 2) bytes.push_back(0x66);
    bytes.push_back(width == 1 ? 0xF6 : 0xF7);
    bytes.push_back(in_memory ? u8((is_signed ? 7 : 6) << 3 | 3) : u8(0xC0 | (is_signed ? 7 : 6) << 3 | 1));
    const Divide divide = (is_signed ? signed_divides : unsigned_divides)[width - 1];
    bool stopped = false;
    compare(t, bytes, [&](CpuState& c) {
      stopped = true;
      divide(c, c.ecx);
      stopped = false;
    }, "width " + std::to_string(width) + (is_signed ? " signed" : " unsigned") + " case " + std::to_string(n));
    stops += stopped;
  }
  EXPECT_GT(stops, 50);
  EXPECT_LT(stops, 1000);
}

// REP MOVS and REP STOS (and the single elements) through the string
// routines, forward and backward, overlapping or not.
TEST(InterpreterAgainstHelpers, StringMovesAndStores) {
  GuestHarness t;
  CpuState& c = t.c;
  Random random;
  for (int n = 0; n < 1500; ++n) {
    const unsigned width = 1u << random.below(3);
    const bool is_move = random.below(2) != 0;
    const unsigned repeat = random.below(4) == 0 ? 0 : 1;
    for (u32 i = 0; i < region_size; ++i) c.memory[region + i] = static_cast<u8>(random.below(256));
    c.eax = random.operand();
    c.ecx = random.below(64);
    c.df = random.below(4) == 0;
    // Both ranges inside the region, wherever the direction takes them.
    c.esi = region + 0x100 + random.below(0x600);
    c.edi = random.below(2) ? c.esi + random.below(16) - 8 : region + 0x100 + random.below(0x600);
    std::vector<u8> bytes;
    if (repeat) bytes.push_back(0xF3);
    if (width == 2) bytes.push_back(0x66);
    bytes.push_back(static_cast<u8>((is_move ? 0xA4 : 0xAA) | (width == 1 ? 0 : 1)));
    compare(t, bytes, [&](CpuState& c) {
      if (is_move)
        move_string_elements(c, width, repeat);
      else
        store_string_elements(c, width, repeat);
    }, std::string(is_move ? "movs" : "stos") + " width " + std::to_string(width) + " case " + std::to_string(n));
  }
}

}  // namespace
}  // namespace recomp
