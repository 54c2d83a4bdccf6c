// Running one instruction of guest code in a test, with the state before and
// after it written as words:
//
//   eax=0x5 ... edi=1                the general registers
//   cf=1 zf= sf= of= df= pf= if=     the flags (if: interrupts disabled)
//   [0x2000]=5 w[0x2000]= b[0x2000]= a dword, word or byte of guest memory
//   dsbase= esbase= fsbase= gsbase=  segment bases (before only)
//   tib=0x5000 dos=1                 `fs_base`, and the DOS release running
//   next=+2 next=0x1050000           where the step goes on (after only),
//                                    from the instruction's address or absolute
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/guest_memory.h"
#include "cpu/interpreter.h"
#include "guest_harness.h"
#include "panic_message.h"

namespace recomp::interpreter_testing {

using testing::GuestHarness;

// Where the instruction under test lies: inside the DOS release's image.
inline constexpr u32 code_address = 0x01001000;

inline void put_code(GuestHarness& t, const std::vector<u8>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) t.c.memory[code_address + i] = bytes[i];
}

// The registers and flags, with the parity flag in place of the byte it
// comes from.
struct Snapshot {
  u32 regs[8];
  u8 cf, zf, sf, of, df, interrupts_disabled, pf;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot snapshot(const CpuState& c) {
  return {{c.eax, c.ecx, c.edx, c.ebx, c.esp, c.ebp, c.esi, c.edi},
          c.cf, c.zf, c.sf, c.of, c.df, c.interrupts_disabled, parity_flag(c)};
}

inline constexpr const char* register_names[8] = {"eax", "ecx", "edx", "ebx", "esp", "ebp", "esi", "edi"};
inline constexpr const char* flag_names[7] = {"cf", "zf", "sf", "of", "df", "if", "pf"};

inline u8* flag_in(Snapshot& s, int i) {
  u8* flags[7] = {&s.cf, &s.zf, &s.sf, &s.of, &s.df, &s.interrupts_disabled, &s.pf};
  return flags[i];
}

template <class F>
void for_each_word(std::string_view text, F&& f) {
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    if (word.empty()) continue;
    const std::size_t equals = word.find('=');
    const std::string key(word.substr(0, equals));
    const std::string value(word.substr(equals + 1));
    f(key, value);
  }
}

inline int index_of(const char* const* names, int count, const std::string& key) {
  for (int i = 0; i < count; ++i)
    if (key == names[i]) return i;
  return -1;
}

// A memory word's width and address: "[a]" 4, "w[a]" 2, "b[a]" 1; 0 when the
// key is none.
inline unsigned memory_key(const std::string& key, u32& address) {
  unsigned width = 4;
  std::string rest = key;
  if (rest.starts_with("w[")) width = 2, rest = rest.substr(1);
  if (rest.starts_with("b[")) width = 1, rest = rest.substr(1);
  if (!rest.starts_with("[") || !rest.ends_with("]")) return 0;
  address = static_cast<u32>(std::stoul(rest.substr(1, rest.size() - 2), nullptr, 0));
  return width;
}

inline u32 number(const std::string& value) { return static_cast<u32>(std::stoul(value, nullptr, 0)); }

inline void set_snapshot(CpuState& c, const Snapshot& s) {
  c.eax = s.regs[0], c.ecx = s.regs[1], c.edx = s.regs[2], c.ebx = s.regs[3];
  c.esp = s.regs[4], c.ebp = s.regs[5], c.esi = s.regs[6], c.edi = s.regs[7];
  c.cf = s.cf, c.zf = s.zf, c.sf = s.sf, c.of = s.of, c.df = s.df, c.interrupts_disabled = s.interrupts_disabled;
  c.last_result = s.pf ? 0 : 1;
}

// Sets up the state the words give.
inline void apply_words(GuestHarness& t, std::string_view text) {
  CpuState& c = t.c;
  Snapshot s = snapshot(c);
  for_each_word(text, [&](const std::string& key, const std::string& value) {
    u32 address = 0;
    if (const int r = index_of(register_names, 8, key); r >= 0)
      s.regs[r] = number(value);
    else if (const int f = index_of(flag_names, 7, key); f >= 0)
      *flag_in(s, f) = number(value) != 0;
    else if (const unsigned width = memory_key(key, address))
      write_guest_memory(c, address, width, number(value));
    else if (key == "dsbase")
      c.segment_bases[seg_ds] = number(value);
    else if (key == "esbase")
      c.segment_bases[seg_es] = number(value);
    else if (key == "fsbase")
      c.segment_bases[seg_fs] = number(value);
    else if (key == "gsbase")
      c.segment_bases[seg_gs] = number(value);
    else if (key == "tib")
      c.fs_base = number(value);
    else if (key == "dos")
      t.machine.dos_release_running = number(value) != 0;
    else
      throw std::invalid_argument("unknown word " + key);
  });
  set_snapshot(c, s);
}

inline std::string hex(u32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", v);
  return text;
}

// What differs from the expected state: the state before with the words'
// changes; "" when nothing does.
inline std::string check_words(GuestHarness& t, const Snapshot& before, std::string_view text, const Step& step,
                               u32 length) {
  CpuState& c = t.c;
  Snapshot want = before;
  std::string problems;
  u32 next = code_address + length;
  for_each_word(text, [&](const std::string& key, const std::string& value) {
    u32 address = 0;
    if (const int r = index_of(register_names, 8, key); r >= 0) {
      want.regs[r] = number(value);
    } else if (const int f = index_of(flag_names, 7, key); f >= 0) {
      *flag_in(want, f) = number(value) != 0;
    } else if (const unsigned width = memory_key(key, address)) {
      const u32 got = read_guest_memory(c, address, width);
      if (got != number(value)) problems += key + " is " + hex(got) + "; ";
    } else if (key == "next") {
      next = value.starts_with("+") ? code_address + number(value.substr(1)) : number(value);
    } else {
      throw std::invalid_argument("unknown word " + key);
    }
  });
  Snapshot got = snapshot(c);
  for (int r = 0; r < 8; ++r)
    if (got.regs[r] != want.regs[r])
      problems += std::string(register_names[r]) + " is " + hex(got.regs[r]) + ", not " + hex(want.regs[r]) + "; ";
  for (int f = 0; f < 7; ++f)
    if (*flag_in(got, f) != *flag_in(want, f))
      problems += std::string(flag_names[f]) + " is " + std::to_string(*flag_in(got, f)) + "; ";
  if (step.end != StepEnd::next) problems += "the step didn't end in `next`; ";
  if (step.next != next) problems += "next is " + hex(step.next) + ", not " + hex(next) + "; ";
  return problems;
}

// Runs the instruction from `bytes` on marker registers (0x11110000 + the
// register's number; ESP is the harness's) and the words of `before`, and
// says what differs from `after` (nothing checked when it is null).
// `just_before` runs between the set-up and the instruction.
inline std::string run_case(GuestHarness& t, const std::vector<u8>& bytes, const char* before, const char* after,
                            const std::function<void()>& just_before = {}) {
  CpuState& c = t.c;
  c.eax = 0x11110000, c.ecx = 0x11110001, c.edx = 0x11110002, c.ebx = 0x11110003;
  c.ebp = 0x11110005, c.esi = 0x11110006, c.edi = 0x11110007;
  apply_words(t, before);
  put_code(t, bytes);
  const Snapshot s = snapshot(c);
  if (just_before) just_before();
  Step step{};
  const std::string message = testing::panic_message([&] { step = run_one_instruction(c, code_address); });
  if (!message.empty()) return "stopped: " + message;
  if (!after) return "";
  return check_words(t, s, after, step, static_cast<u32>(bytes.size()));
}

}  // namespace recomp::interpreter_testing
