// The game's own bytes, run one instruction at a time: a decoder of the
// 32-bit integer instructions that the game's compiler emits, carried out on
// the `CpuState` with the same helpers and rules as the translated code.
//
// Effective addresses add a segment base as the session code does: a data
// access (DS by default, or with a DS override) adds the DS base; an access
// based on ESP or EBP (SS by default) and the ES, CS and SS overrides add
// nothing, the game's segments being flat; FS and GS overrides add their
// bases. FS is the thread block at `fs_base` in the Windows release, where
// the runtime sets it up without a selector load (`read_fs`); the DOS release
// loads FS through `load_segment_register` like the other registers, so
// there it is `segment_bases[seg_fs]`. The string instructions take DS:ESI
// and ES:EDI themselves; an FS or GS override on them is refused.
#include "cpu/interpreter.h"

#include <cstdio>
#include <string>

#include "base/panic.h"
#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "cpu/interpreter_operations.h"
#include "cpu/string_instructions.h"

namespace recomp {

using namespace interpreter;

namespace {

// The longest x86 instruction, prefixes included.
constexpr u32 max_instruction_length = 15;

// A decoded ModRM operand; the address is computed when it is used, from the
// registers as they are then (POP r/m computes it after the pop).
struct ModRm {
  unsigned mod = 0, reg = 0, rm = 0;
  int base = -1, index = -1;
  unsigned scale = 0;
  u32 displacement = 0;
  bool is_register() const { return mod == 3; }
  // Based on ESP or EBP: SS is the default segment.
  bool stack_based() const { return base == 4 || base == 5; }
};

// Where an operand lives: a general register or a guest address.
struct Location {
  bool is_register;
  unsigned reg;
  u32 address;
};

// Whether a one-byte opcode is followed by a ModRM byte.
bool has_modrm(u8 opcode) {
  if (opcode < 0x40) return (opcode & 7) < 4;
  switch (opcode) {
    case 0x62: case 0x63: case 0x69: case 0x6B:
    case 0xC0: case 0xC1: case 0xC4: case 0xC5: case 0xC6: case 0xC7:
    case 0xD0: case 0xD1: case 0xD2: case 0xD3:
    case 0xF6: case 0xF7: case 0xFE: case 0xFF:
      return true;
  }
  return (opcode >= 0x80 && opcode <= 0x8F) || (opcode >= 0xD8 && opcode <= 0xDF);
}

// The stretch that `run_game_code_stretch` is running on this thread, if
// any: an instruction it can't run is then the game's own code, and the stop
// names the stretch.
thread_local const GameCodeStretch* running_stretch = nullptr;

[[noreturn]] void stop_unrunnable_in_stretch(const GameCodeStretch& s, u32 at, const std::string& instruction);
[[noreturn]] void stop_call_without_code(const GameCodeStretch& s, u32 at, u32 target);

u32 fs_segment_base(const CpuState& c) {
  return c.machine && c.machine->dos_release_running ? c.segment_bases[seg_fs] : c.fs_base;
}

struct Decoder {
  CpuState& c;
  u32 address;  // of the instruction's first byte
  u32 pos;      // of the next byte to fetch
  bool operand16 = false;
  bool address16 = false;
  int segment = -1;     // an override prefix, or -1
  unsigned repeat = 0;  // 0, 0xF2 or 0xF3

  // Stops the game with the bytes fetched so far.
  [[noreturn, gnu::noinline]] void fault() const {
    std::string text = "the instruction";
    char hex[4];
    for (u32 a = address; a != pos; ++a) {
      std::snprintf(hex, sizeof hex, " %02x", rd8(c, a));
      text += hex;
    }
    if (running_stretch) stop_unrunnable_in_stretch(*running_stretch, address, text);
    raise_guest_fault(c, address, text);
  }

  u8 fetch8() {
    if (pos - address >= max_instruction_length) fault();
    return rd8(c, pos++);
  }
  u32 fetch16() {
    const u32 low = fetch8();
    return low | u32{fetch8()} << 8;
  }
  u32 fetch32() {
    const u32 low = fetch16();
    return low | fetch16() << 16;
  }
  u32 fetch_immediate(unsigned width) { return width == 1 ? fetch8() : width == 2 ? fetch16() : fetch32(); }
  // An immediate byte sign-extended to the operand width.
  u32 fetch_signed8(unsigned width) { return static_cast<u32>(static_cast<i8>(fetch8())) & width_mask(width); }

  ModRm fetch_modrm() {
    ModRm m;
    const u8 b = fetch8();
    m.mod = b >> 6;
    m.reg = (b >> 3) & 7;
    m.rm = b & 7;
    if (m.mod == 3) return m;
    if (address16) {
      // Refused, with its 16-bit displacement in the message.
      if (m.mod == 1)
        fetch8();
      else if (m.mod == 2 || m.rm == 6)
        fetch16();
      fault();
    }
    if (m.rm == 4) {
      const u8 sib = fetch8();
      m.scale = sib >> 6;
      const unsigned index = (sib >> 3) & 7, base = sib & 7;
      if (index != 4) m.index = static_cast<int>(index);
      if (base == 5 && m.mod == 0)
        m.displacement = fetch32();
      else
        m.base = static_cast<int>(base);
    } else if (m.rm == 5 && m.mod == 0) {
      m.displacement = fetch32();
    } else {
      m.base = static_cast<int>(m.rm);
    }
    if (m.mod == 1)
      m.displacement = static_cast<u32>(static_cast<i8>(fetch8()));
    else if (m.mod == 2)
      m.displacement = fetch32();
    return m;
  }

  // The offset within the segment, as LEA gives it.
  u32 offset(const ModRm& m) const {
    u32 a = m.displacement;
    if (m.base >= 0) a += get_register(c, static_cast<unsigned>(m.base), 4);
    if (m.index >= 0) a += get_register(c, static_cast<unsigned>(m.index), 4) << m.scale;
    return a;
  }

  u32 segment_base(bool stack_default) const {
    switch (segment) {
      case -1: return stack_default ? 0 : c.segment_bases[seg_ds];
      case seg_ds: return c.segment_bases[seg_ds];
      case seg_fs: return fs_segment_base(c);
      case seg_gs: return c.segment_bases[seg_gs];
      default: return 0;  // ES, CS, SS: flat
    }
  }

  u32 linear(const ModRm& m) const { return segment_base(m.stack_based()) + offset(m); }

  Location locate(const ModRm& m) const {
    if (m.is_register()) return {true, m.rm, 0};
    return {false, 0, linear(m)};
  }
  u32 get(const Location& l, unsigned width) const {
    return l.is_register ? get_register(c, l.reg, width) : read_guest_memory(c, l.address, width);
  }
  void put(const Location& l, unsigned width, u32 value) const {
    if (l.is_register)
      set_register(c, l.reg, width, value);
    else
      write_guest_memory(c, l.address, width, value);
  }
  u32 read_rm(const ModRm& m, unsigned width) const { return get(locate(m), width); }
  void write_rm(const ModRm& m, unsigned width, u32 value) const { put(locate(m), width, value); }

  unsigned operand_width() const { return operand16 ? 2 : 4; }
  // Bit 0 of most opcodes picks a byte or a full-width operand.
  unsigned width_of(u8 opcode) const { return (opcode & 1) ? operand_width() : 1; }

  Step go_on() const { return {pos, StepEnd::next}; }
  // A branch taken to `target`; a backward one visits the service point.
  Step branch_to(u32 target) const {
    if (target < address) service_check(c);
    return {target, StepEnd::next};
  }
  Step branch_if(bool taken, u32 displacement) const {
    return taken ? branch_to(pos + displacement) : go_on();
  }
  // Near branches with a 16-bit operand size would cut EIP to 16 bits.
  void refuse_operand16() const {
    if (operand16) fault();
  }
};

Step run_two_byte(Decoder& d);

Step call_to(Decoder& d, u32 target) {
  CpuState& c = d.c;
  check_flat_ds(c, d.address);
  // The stretch's own callees are the game's routines, which the program
  // knows; one that isn't there means other bytes than the expected ones.
  if (running_stretch && target < import_thunk_base && !find_function(c.function_table, target)) [[unlikely]]
    stop_call_without_code(*running_stretch, d.address, target);
  if (!call_guest_indirect(c, target, d.pos)) return {d.pos, StepEnd::unwound};
  return d.go_on();
}

Step return_with(Decoder& d, u32 popped_bytes) {
  d.refuse_operand16();
  check_flat_ds(d.c, d.address);
  guest_return(d.c, popped_bytes);
  return {d.c.return_check, StepEnd::returned};
}

void push_value(CpuState& c, unsigned width, u32 value) {
  if (width == 2) {
    c.esp -= 2;
    wr16(c, c.esp, value);
  } else {
    push32(c, value);
  }
}

u32 pop_value(CpuState& c, unsigned width) {
  if (width != 2) return pop32(c);
  const u32 v = rd16(c, c.esp);
  c.esp += 2;
  return v;
}

// String instructions; the override prefixes of the flat segments change
// nothing, FS and GS are refused.
Step run_string(Decoder& d, u8 opcode) {
  if (d.segment == seg_fs || d.segment == seg_gs) d.fault();
  CpuState& c = d.c;
  const unsigned width = d.width_of(opcode);
  const unsigned rep = d.repeat != 0 ? 1u : 0u;
  const unsigned conditional = d.repeat == 0xF3 ? 1u : d.repeat == 0xF2 ? 2u : 0u;
  switch (opcode & 0xFE) {
    case 0xA4: move_string_elements(c, width, rep); break;
    case 0xA6: compare_strings(c, width, conditional); break;
    case 0xAA: store_string_elements(c, width, rep); break;
    case 0xAC: load_string(c, width, rep); break;
    case 0xAE: scan_string(c, width, conditional); break;
  }
  return d.go_on();
}

// One of the eight operations of 00-3D and 80-83 on its target; CMP writes
// nothing back.
void arithmetic_to(Decoder& d, unsigned operation, const Location& target, unsigned width, u32 source) {
  const u32 result = arithmetic(d.c, operation, d.get(target, width), source, width);
  if (operation != alu_cmp) d.put(target, width, result);
}

Step run_group3(Decoder& d, u8 opcode) {
  CpuState& c = d.c;
  const unsigned width = d.width_of(opcode);
  const ModRm m = d.fetch_modrm();
  switch (m.reg) {
    case 0: {  // TEST r/m, imm
      const u32 immediate = d.fetch_immediate(width);
      set_logic_flags(c, d.read_rm(m, width) & immediate, width);
      break;
    }
    case 2: {  // NOT
      const Location l = d.locate(m);
      d.put(l, width, ~d.get(l, width));
      break;
    }
    case 3: {  // NEG
      const Location l = d.locate(m);
      const u32 v = d.get(l, width);
      set_compare_flags(c, 0, v, width);
      d.put(l, width, 0u - v);
      break;
    }
    case 4: multiply_accumulator(c, d.read_rm(m, width), width, false); break;
    case 5: multiply_accumulator(c, d.read_rm(m, width), width, true); break;
    case 6: {
      const u32 divisor = d.read_rm(m, width);
      width == 1 ? divide_u8(c, divisor) : width == 2 ? divide_u16(c, divisor) : divide_u32(c, divisor);
      break;
    }
    case 7: {
      const u32 divisor = d.read_rm(m, width);
      width == 1 ? divide_i8(c, divisor) : width == 2 ? divide_i16(c, divisor) : divide_i32(c, divisor);
      break;
    }
    default: d.fault();
  }
  return d.go_on();
}

Step run_group5(Decoder& d, u8 opcode) {
  CpuState& c = d.c;
  const unsigned width = d.width_of(opcode);
  const ModRm m = d.fetch_modrm();
  switch (m.reg) {
    case 0:
    case 1: {  // INC, DEC
      const Location l = d.locate(m);
      d.put(l, width, step_by_one(c, d.get(l, width), width, m.reg == 1));
      return d.go_on();
    }
    case 2:  // CALL r/m
      if (width != 4) d.fault();
      return call_to(d, d.read_rm(m, 4));
    case 4:  // JMP r/m
      if (width != 4) d.fault();
      return d.branch_to(d.read_rm(m, 4));
    case 6:  // PUSH r/m
      if (opcode == 0xFE) d.fault();
      push_value(c, width, d.read_rm(m, width));
      return d.go_on();
    default: d.fault();
  }
}

}  // namespace

Step run_one_instruction(CpuState& c, u32 address) {
  Decoder d{c, address, address};
  u8 opcode;
  for (;;) {
    opcode = d.fetch8();
    switch (opcode) {
      case 0x26: d.segment = seg_es; continue;
      case 0x2E: d.segment = seg_cs; continue;
      case 0x36: d.segment = seg_ss; continue;
      case 0x3E: d.segment = seg_ds; continue;
      case 0x64: d.segment = seg_fs; continue;
      case 0x65: d.segment = seg_gs; continue;
      case 0x66: d.operand16 = true; continue;
      case 0x67: d.address16 = true; continue;
      case 0xF0: continue;  // LOCK: one thread runs the game
      case 0xF2:
      case 0xF3: d.repeat = opcode; continue;
    }
    break;
  }
  // 16-bit addressing is not the game's: refused, shown with its operand.
  if (d.address16) {
    if (has_modrm(opcode)) d.fetch_modrm();
    d.fault();
  }

  const unsigned ow = d.operand_width();

  if (opcode < 0x40 && (opcode & 7) < 6) {  // ADD OR ADC SBB AND SUB XOR CMP
    const unsigned operation = opcode >> 3;
    const unsigned width = d.width_of(opcode);
    if ((opcode & 7) >= 4) {
      const u32 immediate = d.fetch_immediate(width);
      arithmetic_to(d, operation, {true, 0, 0}, width, immediate);
      return d.go_on();
    }
    const ModRm m = d.fetch_modrm();
    const Location rm = d.locate(m), reg{true, m.reg, 0};
    if (opcode & 2)
      arithmetic_to(d, operation, reg, width, d.get(rm, width));
    else
      arithmetic_to(d, operation, rm, width, d.get(reg, width));
    return d.go_on();
  }

  switch (opcode) {
    case 0x06: push_value(c, ow, c.selectors[seg_es]); return d.go_on();
    case 0x0E: push_value(c, ow, c.selectors[seg_cs]); return d.go_on();
    case 0x16: push_value(c, ow, c.selectors[seg_ss]); return d.go_on();
    case 0x1E: push_value(c, ow, c.selectors[seg_ds]); return d.go_on();
    case 0x07: load_segment_register(c, seg_es, static_cast<u16>(pop_value(c, ow))); return d.go_on();
    case 0x17: load_segment_register(c, seg_ss, static_cast<u16>(pop_value(c, ow))); return d.go_on();
    case 0x1F: load_segment_register(c, seg_ds, static_cast<u16>(pop_value(c, ow))); return d.go_on();
    case 0x0F: return run_two_byte(d);

    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F: {
      const unsigned r = opcode & 7;
      set_register(c, r, ow, step_by_one(c, get_register(c, r, ow), ow, opcode >= 0x48));
      return d.go_on();
    }
    case 0x50: case 0x51: case 0x52: case 0x53: case 0x54: case 0x55: case 0x56: case 0x57:
      push_value(c, ow, get_register(c, opcode & 7, ow));
      return d.go_on();
    case 0x58: case 0x59: case 0x5A: case 0x5B: case 0x5C: case 0x5D: case 0x5E: case 0x5F: {
      const u32 v = pop_value(c, ow);
      set_register(c, opcode & 7, ow, v);
      return d.go_on();
    }
    case 0x60:
      d.refuse_operand16();
      push_all_registers(c);
      return d.go_on();
    case 0x61:
      d.refuse_operand16();
      pop_all_registers(c);
      return d.go_on();
    case 0x68: push_value(c, ow, d.fetch_immediate(ow)); return d.go_on();
    case 0x6A: push_value(c, ow, d.fetch_signed8(ow)); return d.go_on();
    case 0x69:
    case 0x6B: {
      const ModRm m = d.fetch_modrm();
      const u32 source = d.read_rm(m, ow);
      const u32 immediate = opcode == 0x69 ? d.fetch_immediate(ow) : d.fetch_signed8(ow);
      set_register(c, m.reg, ow, multiply_signed(c, source, immediate, ow));
      return d.go_on();
    }

    case 0x70: case 0x71: case 0x72: case 0x73: case 0x74: case 0x75: case 0x76: case 0x77:
    case 0x78: case 0x79: case 0x7A: case 0x7B: case 0x7C: case 0x7D: case 0x7E: case 0x7F: {
      d.refuse_operand16();
      const u32 displacement = static_cast<u32>(static_cast<i8>(d.fetch8()));
      return d.branch_if(condition_holds(c, opcode & 15), displacement);
    }

    case 0x80:
    case 0x81:
    case 0x82:  // the old alias of 80
    case 0x83: {
      const unsigned width = opcode == 0x81 || opcode == 0x83 ? ow : 1;
      const ModRm m = d.fetch_modrm();
      const Location l = d.locate(m);
      const u32 immediate = opcode == 0x81 ? d.fetch_immediate(width) : d.fetch_signed8(width);
      arithmetic_to(d, m.reg, l, width, immediate);
      return d.go_on();
    }
    case 0x84:
    case 0x85: {
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      set_logic_flags(c, d.read_rm(m, width) & get_register(c, m.reg, width), width);
      return d.go_on();
    }
    case 0x86:
    case 0x87: {
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      const Location l = d.locate(m);
      const u32 a = d.get(l, width), b = get_register(c, m.reg, width);
      d.put(l, width, b);
      set_register(c, m.reg, width, a);
      return d.go_on();
    }
    case 0x88:
    case 0x89: {
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      d.write_rm(m, width, get_register(c, m.reg, width));
      return d.go_on();
    }
    case 0x8A:
    case 0x8B: {
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      set_register(c, m.reg, width, d.read_rm(m, width));
      return d.go_on();
    }
    case 0x8C: {  // MOV r/m, Sreg
      const ModRm m = d.fetch_modrm();
      if (m.reg > 5) d.fault();
      // A register gets the selector zero-extended; memory always 16 bits.
      d.write_rm(m, m.is_register() ? ow : 2, c.selectors[m.reg]);
      return d.go_on();
    }
    case 0x8D: {
      const ModRm m = d.fetch_modrm();
      if (m.is_register()) d.fault();
      set_register(c, m.reg, ow, d.offset(m));
      return d.go_on();
    }
    case 0x8E: {  // MOV Sreg, r/m
      const ModRm m = d.fetch_modrm();
      if (m.reg > 5 || m.reg == seg_cs) d.fault();
      load_segment_register(c, m.reg, static_cast<u16>(d.read_rm(m, 2)));
      return d.go_on();
    }
    case 0x8F: {  // POP r/m: the address is taken after ESP moved
      const ModRm m = d.fetch_modrm();
      if (m.reg != 0) d.fault();
      const u32 v = pop_value(c, ow);
      d.write_rm(m, ow, v);
      return d.go_on();
    }
    case 0x90: return d.go_on();  // NOP, and PAUSE with F3
    case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97: {
      const unsigned r = opcode & 7;
      const u32 a = get_register(c, 0, ow);
      set_register(c, 0, ow, get_register(c, r, ow));
      set_register(c, r, ow, a);
      return d.go_on();
    }
    case 0x98:
      if (d.operand16)
        set_ax(c, static_cast<u32>(static_cast<i8>(al(c))));
      else
        c.eax = static_cast<u32>(static_cast<i16>(ax(c)));
      return d.go_on();
    case 0x99:
      if (d.operand16)
        set_dx(c, (ax(c) & 0x8000) ? 0xFFFF : 0);
      else
        c.edx = (c.eax & 0x80000000u) ? 0xFFFFFFFFu : 0;
      return d.go_on();
    case 0x9B: return d.go_on();  // WAIT: the x87 has no pending exceptions
    case 0x9C: push_value(c, ow, pack_eflags(c)); return d.go_on();
    case 0x9D:
      if (d.operand16)
        unpack_eflags(c, (pack_eflags(c) & 0xFFFF0000u) | pop_value(c, 2));
      else
        unpack_eflags(c, pop32(c));
      return d.go_on();
    case 0x9E: {  // SAHF
      const u32 flags = ah(c);
      c.sf = (flags >> 7) & 1;
      c.zf = (flags >> 6) & 1;
      c.last_result = (flags & 4) ? 0 : 1;  // a byte whose parity gives PF
      c.cf = flags & 1;
      return d.go_on();
    }
    case 0x9F:  // LAHF
      set_ah(c, u32{c.sf} << 7 | u32{c.zf} << 6 | u32{parity_flag(c)} << 2 | 2u | c.cf);
      return d.go_on();

    case 0xA0:
    case 0xA1:
    case 0xA2:
    case 0xA3: {  // MOV between the accumulator and a fixed address
      const unsigned width = d.width_of(opcode);
      const u32 where = d.segment_base(false) + d.fetch32();
      if (opcode & 2)
        write_guest_memory(c, where, width, get_register(c, 0, width));
      else
        set_register(c, 0, width, read_guest_memory(c, where, width));
      return d.go_on();
    }
    case 0xA4: case 0xA5: case 0xA6: case 0xA7:
    case 0xAA: case 0xAB: case 0xAC: case 0xAD: case 0xAE: case 0xAF:
      return run_string(d, opcode);
    case 0xA8:
    case 0xA9: {
      const unsigned width = d.width_of(opcode);
      set_logic_flags(c, get_register(c, 0, width) & d.fetch_immediate(width), width);
      return d.go_on();
    }
    case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7:
      set_register(c, opcode & 7, 1, d.fetch8());
      return d.go_on();
    case 0xB8: case 0xB9: case 0xBA: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF:
      set_register(c, opcode & 7, ow, d.fetch_immediate(ow));
      return d.go_on();

    case 0xC0:
    case 0xC1:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3: {
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      const Location l = d.locate(m);
      const unsigned count = opcode <= 0xC1 ? d.fetch8() : opcode <= 0xD1 ? 1u : cl(c);
      const u32 v = d.get(l, width);
      const u32 r = shift(c, m.reg, v, count, width);
      if ((count & 31) != 0) d.put(l, width, r);
      return d.go_on();
    }
    case 0xC2: {
      const u32 popped = d.fetch16();
      return return_with(d, popped);
    }
    case 0xC3: return return_with(d, 0);
    case 0xC6:
    case 0xC7: {
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      if (m.reg != 0) d.fault();
      const Location l = d.locate(m);
      d.put(l, width, d.fetch_immediate(width));
      return d.go_on();
    }
    case 0xC8: {  // ENTER
      d.refuse_operand16();
      const u32 size = d.fetch16();
      const unsigned level = d.fetch8() & 31;
      push32(c, c.ebp);
      const u32 frame = c.esp;
      for (unsigned i = 1; i < level; ++i) {
        c.ebp -= 4;
        push32(c, rd32(c, c.ebp));
      }
      if (level > 0) push32(c, frame);
      c.ebp = frame;
      c.esp -= size;
      return d.go_on();
    }
    case 0xC9:  // LEAVE
      d.refuse_operand16();
      c.esp = c.ebp;
      c.ebp = pop32(c);
      return d.go_on();
    case 0xCD: raise_software_interrupt(c, d.fetch8()); return d.go_on();
    case 0xD7:  // XLAT
      set_al(c, rd8(c, d.segment_base(false) + c.ebx + al(c)));
      return d.go_on();

    case 0xE0:
    case 0xE1:
    case 0xE2: {  // LOOPNE, LOOPE, LOOP
      d.refuse_operand16();
      const u32 displacement = static_cast<u32>(static_cast<i8>(d.fetch8()));
      c.ecx -= 1;
      const bool taken = c.ecx != 0 && (opcode == 0xE2 || (opcode == 0xE1) == (c.zf != 0));
      return d.branch_if(taken, displacement);
    }
    case 0xE3: {
      d.refuse_operand16();
      const u32 displacement = static_cast<u32>(static_cast<i8>(d.fetch8()));
      return d.branch_if(c.ecx == 0, displacement);
    }
    case 0xE4:
    case 0xE5:
    case 0xEC:
    case 0xED: {
      const unsigned width = d.width_of(opcode);
      const u16 port = opcode <= 0xE5 ? d.fetch8() : dx(c);
      set_register(c, 0, width, read_io_port(c, port, width));
      return d.go_on();
    }
    case 0xE6:
    case 0xE7:
    case 0xEE:
    case 0xEF: {
      const unsigned width = d.width_of(opcode);
      const u16 port = opcode <= 0xE7 ? d.fetch8() : dx(c);
      write_io_port(c, port, width, get_register(c, 0, width));
      return d.go_on();
    }
    case 0xE8: {
      d.refuse_operand16();
      const u32 displacement = d.fetch32();
      return call_to(d, d.pos + displacement);
    }
    case 0xE9: {
      d.refuse_operand16();
      const u32 displacement = d.fetch32();
      return d.branch_to(d.pos + displacement);
    }
    case 0xEB: {
      d.refuse_operand16();
      const u32 displacement = static_cast<u32>(static_cast<i8>(d.fetch8()));
      return d.branch_to(d.pos + displacement);
    }

    case 0xF5: c.cf ^= 1; return d.go_on();
    case 0xF6:
    case 0xF7: return run_group3(d, opcode);
    case 0xF8: c.cf = 0; return d.go_on();
    case 0xF9: c.cf = 1; return d.go_on();
    case 0xFA: c.interrupts_disabled = 1; return d.go_on();
    case 0xFB: c.interrupts_disabled = 0; return d.go_on();
    case 0xFC: c.df = 0; return d.go_on();
    case 0xFD: c.df = 1; return d.go_on();
    case 0xFE:
    case 0xFF: return run_group5(d, opcode);

    // Instructions with a ModRM byte that the game's code doesn't use: the
    // whole instruction goes into the message. BOUND, ARPL, LES, LDS, the
    // x87.
    case 0x62: case 0x63: case 0xC4: case 0xC5:
    case 0xD8: case 0xD9: case 0xDA: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
      d.fetch_modrm();
      d.fault();
    // And those with immediates: AAM, AAD, RETF n, the far CALL and JMP.
    case 0xD4: case 0xD5: d.fetch8(); d.fault();
    case 0xCA: d.fetch16(); d.fault();
    case 0x9A: case 0xEA: d.fetch32(); d.fetch16(); d.fault();
    default: d.fault();
  }
}

namespace {

Step run_two_byte(Decoder& d) {
  CpuState& c = d.c;
  const unsigned ow = d.operand_width();
  const u8 opcode = d.fetch8();
  switch (opcode) {
    case 0x80: case 0x81: case 0x82: case 0x83: case 0x84: case 0x85: case 0x86: case 0x87:
    case 0x88: case 0x89: case 0x8A: case 0x8B: case 0x8C: case 0x8D: case 0x8E: case 0x8F: {
      d.refuse_operand16();
      const u32 displacement = d.fetch32();
      return d.branch_if(condition_holds(c, opcode & 15), displacement);
    }
    case 0x90: case 0x91: case 0x92: case 0x93: case 0x94: case 0x95: case 0x96: case 0x97:
    case 0x98: case 0x99: case 0x9A: case 0x9B: case 0x9C: case 0x9D: case 0x9E: case 0x9F: {
      const ModRm m = d.fetch_modrm();
      d.write_rm(m, 1, condition_holds(c, opcode & 15) ? 1 : 0);
      return d.go_on();
    }
    case 0xA0: push_value(c, ow, c.selectors[seg_fs]); return d.go_on();
    case 0xA8: push_value(c, ow, c.selectors[seg_gs]); return d.go_on();
    case 0xA1: load_segment_register(c, seg_fs, static_cast<u16>(pop_value(c, ow))); return d.go_on();
    case 0xA9: load_segment_register(c, seg_gs, static_cast<u16>(pop_value(c, ow))); return d.go_on();

    case 0xA3:
    case 0xAB:
    case 0xB3:
    case 0xBB: {  // BT BTS BTR BTC r/m, reg
      const ModRm m = d.fetch_modrm();
      const u32 bit_offset = get_register(c, m.reg, ow);
      Location l = d.locate(m);
      if (!l.is_register) {
        // Memory: the offset is signed and reaches any word or dword.
        const i32 signed_offset = sign_extend(bit_offset, ow);
        l.address += static_cast<u32>((signed_offset >> (ow == 4 ? 5 : 4)) * static_cast<i32>(ow));
      }
      const unsigned operation = (opcode >> 3) & 3;  // A3 0, AB 1, B3 2, BB 3
      const u32 v = d.get(l, ow);
      const u32 r = test_bit(c, operation, v, bit_offset & (ow * 8 - 1));
      if (operation != 0) d.put(l, ow, r);
      return d.go_on();
    }
    case 0xBA: {  // BT BTS BTR BTC r/m, imm8
      const ModRm m = d.fetch_modrm();
      if (m.reg < 4) d.fault();
      const Location l = d.locate(m);
      const unsigned bit = d.fetch8() & (ow * 8 - 1);
      const u32 r = test_bit(c, m.reg - 4, d.get(l, ow), bit);
      if (m.reg != 4) d.put(l, ow, r);
      return d.go_on();
    }
    case 0xA4:
    case 0xA5:
    case 0xAC:
    case 0xAD: {  // SHLD, SHRD
      const ModRm m = d.fetch_modrm();
      const Location l = d.locate(m);
      const unsigned count = (opcode & 1) ? cl(c) : d.fetch8();
      const u32 r = double_shift(c, opcode <= 0xA5, d.get(l, ow), get_register(c, m.reg, ow), count, ow);
      if ((count & 31) != 0) d.put(l, ow, r);
      return d.go_on();
    }
    case 0xAF: {
      const ModRm m = d.fetch_modrm();
      set_register(c, m.reg, ow, multiply_signed(c, get_register(c, m.reg, ow), d.read_rm(m, ow), ow));
      return d.go_on();
    }
    case 0xB0:
    case 0xB1: {  // CMPXCHG
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      const Location l = d.locate(m);
      const u32 accumulator = get_register(c, 0, width), v = d.get(l, width);
      set_compare_flags(c, accumulator, v, width);
      if (accumulator == v)
        d.put(l, width, get_register(c, m.reg, width));
      else
        set_register(c, 0, width, v);
      return d.go_on();
    }
    case 0xB6:
    case 0xB7:
    case 0xBE:
    case 0xBF: {  // MOVZX, MOVSX
      const unsigned source_width = (opcode & 1) ? 2 : 1;
      const ModRm m = d.fetch_modrm();
      const u32 v = d.read_rm(m, source_width);
      set_register(c, m.reg, ow, opcode >= 0xBE ? static_cast<u32>(sign_extend(v, source_width)) : v);
      return d.go_on();
    }
    case 0xBC:
    case 0xBD: {  // BSF, BSR: a zero source sets ZF and leaves the register
      const ModRm m = d.fetch_modrm();
      const u32 v = d.read_rm(m, ow);
      c.zf = v == 0;
      if (v != 0) set_register(c, m.reg, ow, opcode == 0xBC ? __builtin_ctz(v) : 31 - __builtin_clz(v));
      return d.go_on();
    }
    case 0xC0:
    case 0xC1: {  // XADD
      const unsigned width = d.width_of(opcode);
      const ModRm m = d.fetch_modrm();
      const Location l = d.locate(m);
      const u32 destination = d.get(l, width), source = get_register(c, m.reg, width);
      set_add_flags(c, destination, source, width);
      set_register(c, m.reg, width, destination);
      d.put(l, width, destination + source);
      return d.go_on();
    }
    case 0xC8: case 0xC9: case 0xCA: case 0xCB: case 0xCC: case 0xCD: case 0xCE: case 0xCF:
      d.refuse_operand16();
      set_register(c, opcode & 7, 4, __builtin_bswap32(get_register(c, opcode & 7, 4)));
      return d.go_on();

    // SLDT, SGDT, INVLPG and the rest of groups 6 and 7: shown whole.
    case 0x00:
    case 0x01:
      d.fetch_modrm();
      d.fault();
    default: d.fault();
  }
}

// The stretch's name and place, for its messages.
std::string describe_stretch(const GameCodeStretch& s) {
  char text[160];
  std::snprintf(text, sizeof text, "the game's own code at 0x%08x (%s)", s.start, s.name);
  return text;
}

constexpr const char* other_copy = ": this copy of the game differs from the one this program knows";

[[noreturn, gnu::noinline]] void stop_left_stretch(const GameCodeStretch& s, u32 at) {
  char text[128];
  std::snprintf(text, sizeof text, " went on at 0x%08x, outside its bytes 0x%08x-0x%08x", at, s.start, s.resume - 1);
  panic(describe_stretch(s) + text + other_copy);
}

[[noreturn, gnu::noinline]] void stop_ran_too_long(const GameCodeStretch& s) {
  char text[128];
  std::snprintf(text, sizeof text, " ran %u instructions without reaching its end at 0x%08x", max_stretch_instructions,
                s.resume);
  panic(describe_stretch(s) + text + other_copy);
}

[[noreturn, gnu::noinline]] void stop_unrunnable_in_stretch(const GameCodeStretch& s, u32 at,
                                                            const std::string& instruction) {
  char text[64];
  std::snprintf(text, sizeof text, " at 0x%08x, which this program can't run", at);
  panic(describe_stretch(s) + " has " + instruction + text + other_copy);
}

[[noreturn, gnu::noinline]] void stop_call_without_code(const GameCodeStretch& s, u32 at, u32 target) {
  char text[96];
  std::snprintf(text, sizeof text, " calls 0x%08x at 0x%08x, where there is no recompiled code", target, at);
  panic(describe_stretch(s) + text + other_copy);
}

[[noreturn, gnu::noinline]] void stop_returned(const GameCodeStretch& s, u32 at, u32 to) {
  char text[160];
  std::snprintf(text, sizeof text, " returned at 0x%08x to 0x%08x instead of running on to 0x%08x", at, to,
                s.resume);
  panic(describe_stretch(s) + text + other_copy);
}

[[noreturn, gnu::noinline]] void stop_routine_entry(u32 entry, u32 first, u32 end, const char* what, u32 at) {
  char text[160];
  std::snprintf(text, sizeof text, "the game's own code entered at 0x%08x (in its routine at 0x%08x-0x%08x) %s at 0x%08x",
                entry, first, end - 1, what, at);
  panic(std::string(text) + other_copy);
}

}  // namespace

void run_game_code_to_return(CpuState& c, u32 entry, u32 first, u32 end) {
  u32 at = entry;
  for (u32 count = 0;; ++count) {
    if (at < first || at >= end) stop_routine_entry(entry, first, end, "went on outside the routine", at);
    if (count == max_routine_instructions) stop_routine_entry(entry, first, end, "ran without returning, last", at);
    const Step step = run_one_instruction(c, at);
    if (step.end != StepEnd::next) return;  // the routine's return, or a call that came back elsewhere
    at = step.next;
  }
}

void run_game_code_stretch(CpuState& c, const GameCodeStretch& stretch) {
  // Kept for the stop of an instruction that can't run; a call out of the
  // stretch may run another one, so the outer one comes back after it.
  struct Running {
    const GameCodeStretch* outer;
    explicit Running(const GameCodeStretch& s) : outer(running_stretch) { running_stretch = &s; }
    ~Running() { running_stretch = outer; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
  } running(stretch);
  u32 at = stretch.start;
  for (u32 count = 0; at != stretch.resume; ++count) {
    if (at < stretch.start || at >= stretch.resume) stop_left_stretch(stretch, at);
    if (count == max_stretch_instructions) stop_ran_too_long(stretch);
    const Step step = run_one_instruction(c, at);
    if (step.end == StepEnd::unwound) return;
    if (step.end == StepEnd::returned) stop_returned(stretch, at, step.next);
    at = step.next;
  }
  check_flat_ds(c, stretch.resume);
  call_guest_address(c, stretch.resume);
}

}  // namespace recomp
