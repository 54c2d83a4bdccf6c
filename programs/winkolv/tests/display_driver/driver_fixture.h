// A guest machine with one release's translated routines installed, for the
// display driver's tests: typed tests run each case over both releases.
// Render-driver slots are recording stubs at made-up addresses; the DOS
// copies' ports and interrupts reach the machine's VGA, video BIOS and
// devices unless a test scripts or stands in for them.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "display_driver/driver.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "host/vga/vga.h"
#include "host/vga/video_bios.h"
#include "panic_message.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::PortAccess;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;
namespace kept_registers = recomp::testing::kept_registers;

using Releases = ::testing::Types<Dos, Win>;

// Where the stubs standing in slot routines lie: no game code is there.
constexpr u32 slot_stub_address(u32 k) { return 0x0DD00000u + 0x10u * k; }

template <class L>
class DriverMachine {
 public:
  DriverMachine() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
  }

  // Runs a routine of this release and expects it back at its caller with
  // the stack balanced.
  void run(recomp::Routine r) {
    ASSERT_TRUE(r.exists());
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }
  // A cdecl call with dword arguments, removed after it came back.
  void run_cdecl(recomp::Routine r, std::initializer_list<u32> arguments) {
    recomp::push_arguments(t.c, arguments);
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }
  void stub(recomp::Routine r, StubOptions options = {}) { t.stub(r.address, std::move(options)); }
  // A stub in slot `k` of the active table.
  void stub_slot(u32 k, StubOptions options = {}) {
    set_dword(L::render_driver_table + 4 * k, slot_stub_address(k));
    t.stub(slot_stub_address(k), std::move(options));
  }
  // Every slot of the active table a stub that keeps all registers.
  void stub_all_slots() {
    for (u32 k = 0; k < driver_slots; ++k) stub_slot(k);
  }

  std::vector<u32> calls() const { return t.called_addresses(); }
  std::vector<StubCall> calls_of(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }
  std::vector<StubCall> calls_of(recomp::Routine r) const { return calls_of(r.address); }
  std::vector<StubCall> slot_calls(u32 k) const { return calls_of(slot_stub_address(k)); }
  // The port accesses to `port`, or the OUTs to it.
  std::vector<PortAccess> port_accesses(u16 port) const {
    std::vector<PortAccess> out;
    for (const PortAccess& a : t.ports())
      if (a.port == port) out.push_back(a);
    return out;
  }
  std::vector<u32> writes_to(u16 port) const {
    std::vector<u32> out;
    for (const PortAccess& a : t.ports())
      if (a.port == port && a.write) out.push_back(a.value);
    return out;
  }

  u8 byte(u32 address) { return recomp::rd8(t.c, address); }
  u16 word(u32 address) { return recomp::rd16(t.c, address); }
  u32 dword(u32 address) { return recomp::rd32(t.c, address); }
  void set_byte(u32 address, u32 v) { recomp::wr8(t.c, address, v); }
  void set_word(u32 address, u32 v) { recomp::wr16(t.c, address, v); }
  void set_dword(u32 address, u32 v) { recomp::wr32(t.c, address, v); }
  template <class T>
  T get(recomp::Global<T> g) {
    return recomp::get(t.c, g);
  }
  template <class T, class V>
  void put(recomp::Global<T> g, V v) {
    recomp::put(t.c, g, v);
  }

  // The machine's VGA in unchained mode 13h, as the game's mode set leaves it.
  void unchain_vga() {
    recomp::set_video_mode(t.c, 0x13);
    vga::out16(t.c, vga::sequencer_index, 0x0604);
    t.forget_ports();
  }
  recomp::VgaState& vga_state() { return t.machine.vga; }
  // Plane `p` of the planar window at `address`.
  u8 plane_byte(u32 address, u32 p) { return vga_state().planes[p * 0x10000 + (address & 0xFFFF)]; }
  void set_plane_byte(u32 address, u32 p, u8 v) { vga_state().planes[p * 0x10000 + (address & 0xFFFF)] = v; }
  // Pixel x of a planar row starting at `row`.
  u8 pixel(u32 row, u32 x) { return plane_byte(row + x / 4, x & 3); }

  GuestHarness t;
};

// The DOS draw page at 0xA4020 (segment 0xA402) over the machine's VGA in
// its unchained mode, rows 82 bytes apart, every slot a stub; the page and
// one row either side of it hold `background`.
class PlanarPageMachine : public DriverMachine<Dos> {
 public:
  static constexpr u32 page = 0xA4020;
  explicit PlanarPageMachine(u8 background) : background_(background) {
    unchain_vga();
    stub_all_slots();
    put(Dos::draw_page_segment, 0xA402);
    for (u32 y = 0; y < 200; ++y) set_dword(Dos::planar_row_offsets + 4 * y, y * planar_row_bytes);
    for (u32 i = 0; i < planar_page_bytes + 2 * planar_row_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(page - planar_row_bytes + i, p, background);
  }
  // Nothing was written in the rows either side of the page.
  void expect_page_kept_in() {
    for (u32 i = 0; i < planar_row_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) {
        ASSERT_EQ(plane_byte(page - planar_row_bytes + i, p), background_) << i;
        ASSERT_EQ(plane_byte(page + planar_page_bytes + i, p), background_) << i;
      }
  }

 private:
  u8 background_;
};

// The fixture of typed tests.
template <class L>
class DriverTest : public ::testing::Test, public DriverMachine<L> {};

}  // namespace kolv::testing
