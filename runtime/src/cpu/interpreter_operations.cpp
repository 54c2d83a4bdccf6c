// The operations behind the interpreter's decoder. Flags that x86 leaves
// undefined for an operation are left as they were; AF is not kept.
#include "cpu/interpreter_operations.h"

#include "cpu/instructions.h"

namespace recomp::interpreter {
namespace {

// Indexed by the register number of the instruction encoding, so the order matters:
// `multiply_accumulator` relies on 0 being EAX and 2 being EDX.
constexpr u32 CpuState::* general_registers[8] = {&CpuState::eax, &CpuState::ecx, &CpuState::edx,
                                                   &CpuState::ebx, &CpuState::esp, &CpuState::ebp,
                                                   &CpuState::esi, &CpuState::edi};

// ZF, SF and the parity byte of a result.
void set_result_flags(CpuState& c, u32 result, unsigned width) {
  result &= width_mask(width);
  c.zf = result == 0;
  c.sf = (result & width_top(width)) != 0;
  // Parity depends on the low byte alone at every width, so the byte is stored and the flag worked
  // out from it on demand.
  c.last_result = static_cast<u8>(result);
}

bool top_bit(u32 v, unsigned width) { return (v & width_top(width)) != 0; }

}  // namespace

u32 get_register(const CpuState& c, unsigned n, unsigned width) {
  // Byte encodings 4-7 name bits 8-15 of the first four registers: n = 5 reads CH out of ECX, not
  // a byte of EBP.
  if (width == 1) return n < 4 ? c.*general_registers[n] & 0xFFu : (c.*general_registers[n - 4] >> 8) & 0xFFu;
  return c.*general_registers[n] & width_mask(width);
}

void set_register(CpuState& c, unsigned n, unsigned width, u32 value) {
  if (width == 1) {
    if (n < 4)
      set_low8(c.*general_registers[n], value);
    else
      set_high8(c.*general_registers[n - 4], value);
  } else if (width == 2) {
    set_low16(c.*general_registers[n], value);
  } else {
    c.*general_registers[n] = value;
  }
}

bool condition_holds(const CpuState& c, unsigned code) {
  bool holds = false;
  // Conditions come in pairs, the odd code being the negation of the even one. Code 13 (GE) picks
  // case 6, SF != OF, and bit 0 inverts it to SF == OF.
  switch (code >> 1) {
    case 0: holds = c.of; break;
    case 1: holds = c.cf; break;
    case 2: holds = c.zf; break;
    case 3: holds = c.cf || c.zf; break;
    case 4: holds = c.sf; break;
    case 5: holds = parity_flag(c); break;
    case 6: holds = c.sf != c.of; break;
    case 7: holds = c.zf || c.sf != c.of; break;
  }
  return (code & 1) ? !holds : holds;
}

u32 arithmetic(CpuState& c, unsigned operation, u32 a, u32 b, unsigned width) {
  const u32 mask = width_mask(width), top = width_top(width);
  // The carry and borrow tests below compare whole values, so stray bits above the width have to
  // go first.
  a &= mask;
  b &= mask;
  switch (operation) {
    case alu_add: set_add_flags(c, a, b, width); return (a + b) & mask;
    case alu_or: set_logic_flags(c, a | b, width); return a | b;
    case alu_adc: {
      // Summed in 64 bits so that the carry out of bit 31 survives: FFFFFFFF + 0 + CF 1 gives
      // 100000000, which exceeds the mask, so CF is set and the result is 0.
      const u64 sum = u64{a} + b + c.cf;
      const u32 r = static_cast<u32>(sum) & mask;
      c.cf = sum > mask;
      // Signed overflow needs operands of equal sign and a result of the other: 7F + 0 + CF 1
      // gives 80 at byte width and sets OF.
      c.of = (~(a ^ b) & (a ^ r) & top) != 0;
      set_result_flags(c, r, width);
      return r;
    }
    case alu_sbb: {
      // Kept in 64 bits because FFFFFFFF plus a borrow would wrap to 0 in 32, and the borrow out
      // would be lost.
      const u64 subtrahend = u64{b} + c.cf;
      const u32 r = static_cast<u32>(u64{a} - subtrahend) & mask;
      c.cf = a < subtrahend;
      c.of = ((a ^ b) & (a ^ r) & top) != 0;
      set_result_flags(c, r, width);
      return r;
    }
    case alu_and: set_logic_flags(c, a & b, width); return a & b;
    case alu_sub: set_compare_flags(c, a, b, width); return (a - b) & mask;
    case alu_xor: set_logic_flags(c, a ^ b, width); return a ^ b;
    default: set_compare_flags(c, a, b, width); return a;
  }
}

u32 step_by_one(CpuState& c, u32 value, unsigned width, bool down) {
  // The flag helpers below serve ADD and SUB, which write CF; INC and DEC must leave it alone, so
  // it is saved here and put back.
  const u8 cf = c.cf;
  if (down)
    set_compare_flags(c, value, 1, width);
  else
    set_add_flags(c, value, 1, width);
  c.cf = cf;
  return (down ? value - 1 : value + 1) & width_mask(width);
}

void multiply_accumulator(CpuState& c, u32 source, unsigned width, bool is_signed) {
  const u32 a = get_register(c, 0, width);
  u64 product;
  bool wide;
  if (is_signed) {
    const i64 p = i64{sign_extend(a, width)} * sign_extend(source, width);
    product = static_cast<u64>(p);
    // The product fits when sign-extending its low part gives it back. For bytes 80 * FF, -128 *
    // -1 = 128, but the low byte 80 extends to -128, so CF and OF are set.
    wide = p != sign_extend(static_cast<u32>(p), width);
  } else {
    product = u64{a} * (source & width_mask(width));
    wide = (product >> (8 * width)) != 0;
  }
  // A byte product goes to AX as a whole; the register pair written in the other branch would put
  // its upper half in DL.
  if (width == 1) {
    set_ax(c, static_cast<u32>(product));
  } else {
    set_register(c, 0, width, static_cast<u32>(product));
    set_register(c, 2, width, static_cast<u32>(product >> (8 * width)));
  }
  c.cf = c.of = wide;
}

u32 multiply_signed(CpuState& c, u32 a, u32 b, unsigned width) {
  const i64 p = i64{sign_extend(a, width)} * sign_extend(b, width);
  const u32 r = static_cast<u32>(p) & width_mask(width);
  c.cf = c.of = p != sign_extend(r, width);
  return r;
}

u32 shift(CpuState& c, unsigned operation, u32 value, unsigned count, unsigned width) {
  const unsigned bits = 8 * width;
  const u32 mask = width_mask(width);
  const u32 a = value & mask;
  count &= 31;
  // Returns before any flag is touched, and lets the code below shift by count - 1.
  if (count == 0) return a;
  switch (operation) {
    case 0: {  // ROL
      // A byte rotated by 8 has n = 0 and keeps its value, yet CF is still taken from the result.
      // The n = 0 test also avoids a shift by the full 32 bits, which C++ leaves undefined.
      const unsigned n = count % bits;
      const u32 r = n ? ((a << n) | (a >> (bits - n))) & mask : a;
      c.cf = r & 1;
      if (count == 1) c.of = top_bit(r, width) != (c.cf != 0);
      return r;
    }
    case 1: {  // ROR
      const unsigned n = count % bits;
      const u32 r = n ? ((a >> n) | (a << (bits - n))) & mask : a;
      c.cf = top_bit(r, width);
      if (count == 1) c.of = top_bit(r, width) != top_bit(r << 1, width);
      return r;
    }
    case 2:    // RCL
    case 3: {  // RCR: through CF, as one value of bits + 1
      const unsigned total = bits + 1;
      // CF makes the ring 9, 17 or 33 bits long. A masked count never reaches 33, so only the
      // narrow widths need reducing; a byte rotated by 9 comes back to its start with CF
      // unchanged.
      const unsigned n = width == 4 ? count : count % total;
      if (n == 0) return a;
      // RCR's OF uses the incoming CF, so it is set before CF is replaced; RCL's uses the outgoing
      // one and waits until after.
      if (operation == 3 && count == 1) c.of = top_bit(a, width) != (c.cf != 0);
      const u64 all = (u64{1} << total) - 1;
      const u64 v = u64{c.cf} << bits | a;
      const u64 r = (operation == 2 ? (v << n | v >> (total - n)) : (v >> n | v << (total - n))) & all;
      c.cf = (r >> bits) & 1;
      const u32 result = static_cast<u32>(r) & mask;
      if (operation == 2 && count == 1) c.of = top_bit(result, width) != (c.cf != 0);
      return result;
    }
    case 4:
    case 6: {  // SHL, SAL
      const u64 wide = u64{a} << count;
      const u32 r = static_cast<u32>(wide) & mask;
      // The last bit shifted out lands just above the operand: byte 81 shifted by 1 is 102, so the
      // result is 02 and CF is 1.
      c.cf = (wide >> bits) & 1;
      if (count == 1) c.of = top_bit(r, width) != (c.cf != 0);
      set_result_flags(c, r, width);
      return r;
    }
    case 5: {  // SHR
      const u32 r = count >= bits ? 0 : a >> count;
      // At count == bits the result is 0 but the last bit out is still the top bit: byte 80
      // shifted by 8 sets CF. Beyond that only zeros leave.
      c.cf = count <= bits ? (a >> (count - 1)) & 1 : 0;
      if (count == 1) c.of = top_bit(a, width);
      set_result_flags(c, r, width);
      return r;
    }
    default: {  // SAR
      // Extending to 32 bits lets counts past a narrow width go on shifting in the sign: byte 80
      // by 12 gives FF with CF set.
      const i32 s = sign_extend(a, width);
      const u32 r = static_cast<u32>(s >> count) & mask;
      c.cf = (s >> (count - 1)) & 1;
      if (count == 1) c.of = 0;
      set_result_flags(c, r, width);
      return r;
    }
  }
}

u32 double_shift(CpuState& c, bool left, u32 destination, u32 source, unsigned count, unsigned width) {
  const u32 mask = width_mask(width);
  const u64 d = destination & mask, s = source & mask;
  count &= 31;
  if (count == 0) return static_cast<u32>(d);
  u32 r;
  if (width == 4) {
    // The destination takes the half the result is read from, and the source lies on the side its
    // bits enter from. Shifting by count - 1 leaves the last bit out at the edge, where CF picks
    // it up.
    const u64 v = left ? (d << 32 | s) : (s << 32 | d);
    r = static_cast<u32>(left ? (v << count) >> 32 : v >> count);
    c.cf = left ? (v << (count - 1)) >> 63 : (v >> (count - 1)) & 1;
  } else {
    // Past 16 the count reaches the destination's bits again, as the
    // processor does it.
    const u64 v = left ? (d << 48 | s << 32 | d << 16) : (d << 32 | s << 16 | d);
    r = static_cast<u32>(left ? (v << count) >> 48 : v >> count) & mask;
    c.cf = left ? (v << (count - 1)) >> 63 : (v >> (count - 1)) & 1;
  }
  // OF reports a change of sign between the old destination and the result.
  if (count == 1) c.of = top_bit(r ^ static_cast<u32>(d), width);
  set_result_flags(c, r, width);
  return r;
}

u32 test_bit(CpuState& c, unsigned operation, u32 value, unsigned bit) {
  // `bit` must be 0-31, already reduced by the caller, as a larger shift of a 32-bit value is
  // undefined.
  const u32 m = 1u << bit;
  c.cf = (value & m) != 0;
  switch (operation) {
    case 1: return value | m;
    case 2: return value & ~m;
    case 3: return value ^ m;
    default: return value;
  }
}

}  // namespace recomp::interpreter
