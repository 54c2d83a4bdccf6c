// A guest machine with the DOS serial link's routines installed: the serial
// block's low-memory copy in place, a UART at COM2's base on interrupt line
// 3, stand-ins for the DOS and DPMI vector calls, and helpers for the port
// log, the rings and the callees' calls.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cpu/instructions.h"
#include "dos_blitters/serial_port.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::PortAccess;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;
namespace serial_kept = recomp::testing::kept_registers;

class DosSerialMachine {
 public:
  using L = Dos;
  GuestHarness t;

  // Where the low-memory segment's copy lies in these tests.
  static constexpr u32 segment_copy = 0x40000;
  static constexpr u16 base = 0x2F8;
  static constexpr u8 irq = 3;
  // The routine the render driver's show-screen slot names here.
  static constexpr u32 show_screen_routine = 0x10a0010;
  // What the vector calls hand back: the real-mode vector and the old
  // protected-mode handler.
  static constexpr u16 old_rm_segment = 0xF123, old_rm_offset = 0x0456;
  static constexpr u32 old_pm_offset = 0x00ABCDEF;
  static constexpr u16 old_pm_selector = 0x77;

  // The selector in DS at each INT 21h call, in order.
  std::vector<u16> ds_at_dos_calls;

  DosSerialMachine() {
    for (const auto& part : dos_blitters_serial_table.dos)
      for (const recomp::FunctionEntry& e : part) t.install(static_cast<u32>(e.address), e.function);
    put(L::low_memory_offset, segment_copy - 0x10b0000u);
    put(L::low_memory_linear, segment_copy);
    for (u32 i = 0; i < uart_register_count; ++i) recomp::wr16(t.c, L::uart_ports + 2 * i, static_cast<u16>(base + i));
    put(L::serial_irq, irq);
    recomp::wr32(t.c, L::render_driver_table + 4 * 23, show_screen_routine);
    t.stub(show_screen_routine, {.body = {}, .kept = serial_kept::none});
    t.interrupt(0x31, {.body = [](CpuState& c) {
                         if (recomp::ax(c) == 0x0200) {
                           recomp::set_cx(c, old_rm_segment);
                           recomp::set_dx(c, old_rm_offset);
                         }
                       }});
    t.interrupt(0x21, {.body = [this](CpuState& c) {
                         ds_at_dos_calls.push_back(c.selectors[recomp::seg_ds]);
                         if (recomp::ah(c) == 0x35) {
                           c.ebx = old_pm_offset;
                           c.selectors[recomp::seg_es] = old_pm_selector;
                         }
                       }});
  }

  template <class G>
  auto get(G g) {
    return recomp::get(t.c, g);
  }
  template <class G, class V>
  void put(G g, V v) {
    recomp::put(t.c, g, static_cast<decltype(recomp::get(t.c, g))>(v));
  }
  // A byte or word of the serial block, in its copy.
  static u32 block(u32 image_address) { return image_address - 0x10b0000u + segment_copy; }
  u8 block8(u32 image_address) { return recomp::rd8(t.c, block(image_address)); }
  u16 block16(u32 image_address) { return recomp::rd16(t.c, block(image_address)); }
  void set_block8(u32 image_address, u8 v) { recomp::wr8(t.c, block(image_address), v); }
  void set_block16(u32 image_address, u16 v) { recomp::wr16(t.c, block(image_address), v); }
  void write_text(u32 address, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) recomp::wr8(t.c, address + static_cast<u32>(i), static_cast<u8>(text[i]));
    recomp::wr8(t.c, address + static_cast<u32>(text.size()), 0);
  }
  std::string read_text(u32 address, u32 most = 512) {
    std::string out;
    for (u32 i = 0; i < most; ++i) {
      const u8 b = recomp::rd8(t.c, address + i);
      if (b == 0) break;
      out.push_back(static_cast<char>(b));
    }
    return out;
  }

  void stub(recomp::Routine r, StubOptions options = {}) { t.stub(r.address, std::move(options)); }
  // A stub that leaves the carry flag as given, keeping every register.
  void stub_carry(recomp::Routine r, bool carry) {
    t.stub(r.address, {.body = [carry](CpuState& c) { c.cf = carry ? 1 : 0; }});
  }
  std::vector<StubCall> calls_of(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }
  std::vector<StubCall> calls_of(recomp::Routine r) const { return calls_of(r.address); }

  // A near call; expects the routine back with the stack balanced.
  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }
  // An interrupt: the frame's EFLAGS and CS below the return address.
  void run_interrupt(recomp::Routine r, u32 eflags = 0x202) {
    recomp::push32(t.c, eflags);
    recomp::push32(t.c, 0x2B);
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }

  void expect_registers_kept(const CpuState& before, unsigned except = 0) const {
    const std::pair<unsigned, u32 CpuState::*> registers[] = {
        {serial_kept::eax, &CpuState::eax}, {serial_kept::ebx, &CpuState::ebx},
        {serial_kept::ecx, &CpuState::ecx}, {serial_kept::edx, &CpuState::edx},
        {serial_kept::esi, &CpuState::esi}, {serial_kept::edi, &CpuState::edi},
        {serial_kept::ebp, &CpuState::ebp}};
    for (const auto& [bit, field] : registers) {
      if ((except & bit) == 0) {
        EXPECT_EQ(t.c.*field, before.*field) << "register mask " << bit;
      }
    }
  }

  // The UART register of a port access (base + n).
  static PortAccess in(u32 reg, u32 value) { return {static_cast<u16>(base + reg), 1, false, value}; }
  static PortAccess out(u32 reg, u32 value) { return {static_cast<u16>(base + reg), 1, true, value}; }
  void script(u32 reg, std::vector<u32> answers) { t.script_port(static_cast<u16>(base + reg), std::move(answers)); }
};

}  // namespace kolv::testing
