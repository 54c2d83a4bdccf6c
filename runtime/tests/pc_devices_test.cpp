// The PC timer, interrupt controller and keyboard controller, hardware
// interrupts and the device tick, on a clock of the test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "dos_test_support.h"
#include "host/machine_state.h"
#include "host/pc/pc_devices.h"

namespace recomp {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

constexpr u32 timer_handler = 0x1001000;
constexpr u32 keyboard_handler = 0x1002000;

// The device services with the test's clock and recorders of the calls out.
struct PcServicesStandIn {
  MonotonicClock::time_point now = MonotonicClock::time_point{} + 1000s;
  std::vector<std::string> calls;
  PcHostServices saved = pc_host_services;

  PcServicesStandIn() {
    pc_host_services = {
        .present_and_pump = [this](CpuState&) { calls.push_back("present"); },
        .push_audio = [this](CpuState&) { calls.push_back("audio"); },
        .step_script = [this](CpuState&) { calls.push_back("script"); },
        .now = [this] { return now; },
        .sleep = [this](MonotonicClock::duration d) { now += d; },
    };
  }
  ~PcServicesStandIn() { pc_host_services = saved; }
};

// What the guest's handlers saw, for the handlers below.
std::vector<u8> keys_seen;
u32 timer_calls = 0;
MonotonicClock::duration timer_handler_takes{};
PcServicesStandIn* clock_of_handlers = nullptr;

void timer_routine(CpuState& c) {
  ++timer_calls;
  if (clock_of_handlers) clock_of_handlers->now += timer_handler_takes;
  interrupt_return(c);
}

void keyboard_routine(CpuState& c) {
  keys_seen.push_back(static_cast<u8>(read_io_port(c, 0x60, 1)));
  write_io_port(c, 0x20, 1, 0x20);  // end of interrupt
  interrupt_return(c);
}

class PcDevicesTest : public ::testing::Test {
 protected:
  PcDevicesTest() {
    keys_seen.clear();
    timer_calls = 0;
    timer_handler_takes = {};
    clock_of_handlers = &services;
    t.machine.pc = new_pc_devices(services.now);
    t.install(timer_handler, timer_routine);
    t.install(keyboard_handler, keyboard_routine);
  }
  ~PcDevicesTest() override { clock_of_handlers = nullptr; }

  void install_vectors() {
    t.machine.dos.vectors[8] = {true, 0x2B, timer_handler};
    t.machine.dos.vectors[9] = {true, 0x2B, keyboard_handler};
  }
  void out(u16 port, u8 value) { write_io_port(t.c, port, 1, value); }
  u32 in(u16 port) { return read_io_port(t.c, port, 1); }
  u32 bios_ticks() { return rd32(t.c, 0x46C); }

  PcServicesStandIn services;
  testing::DosHarness t;
};

TEST_F(PcDevicesTest, ThePitTakesItsReloadInPairsOfBytes) {
  PcDevices& pc = t.machine.pc;
  out(0x43, 0x36);
  out(0x40, 0x9C);
  EXPECT_EQ(pc.pit_reload, 65536u);  // half a pair changes nothing
  out(0x40, 0x2E);
  EXPECT_EQ(pc.pit_reload, 11932u);  // 100 Hz
  EXPECT_EQ(pc.pit_deadline, services.now + std::chrono::nanoseconds(11932ull * 1000000000 / 1193182));
  out(0x40, 0);
  out(0x40, 0);
  EXPECT_EQ(pc.pit_reload, 65536u);

  out(0x40, 0x34);
  out(0x43, 0x36);  // a new pair
  out(0x40, 0x9C);
  out(0x43, 0x80);  // channel 2: the pair goes on
  out(0x40, 0x2E);
  EXPECT_EQ(pc.pit_reload, 11932u);

  // The counter reads the count left until the next interrupt.
  services.now = pc.pit_deadline - std::chrono::microseconds(100);
  EXPECT_EQ(in(0x40), 119u);  // 119.3 counts
  services.now = pc.pit_deadline + 1ms;
  EXPECT_EQ(in(0x40), 0u);
}

TEST_F(PcDevicesTest, PortsOfTheControllers) {
  out(0x21, 0xFE);
  struct Case {
    u16 port;
    u32 value;
  };
  for (const Case k : {Case{0x20, 0}, Case{0x21, 0xFE}, Case{0x61, 0x20}, Case{0xA0, 0}, Case{0xA1, 0}, Case{0x64, 0},
                       Case{0x60, 0}})
    EXPECT_EQ(in(k.port), k.value) << std::hex << k.port;
  for (const u16 port : {0x20, 0x42, 0x61, 0xA0, 0xA1, 0x43}) EXPECT_TRUE(pc_port_write(t.c, port, 0)) << port;
  EXPECT_FALSE(pc_port_write(t.c, 0x60, 0));
  EXPECT_FALSE(pc_port_write(t.c, 0x64, 0));
  EXPECT_FALSE(pc_port_read(t.c, 0x42).has_value());
  EXPECT_FALSE(pc_port_read(t.c, 0x43).has_value());
}

TEST_F(PcDevicesTest, ExtendedKeysComeWithTheirPrefix) {
  queue_keyboard_scan_code(t.c, 0xC8, true);  // the up arrow
  queue_keyboard_scan_code(t.c, 0xC8, false);
  queue_keyboard_scan_code(t.c, 0x1E, true);
  queue_keyboard_scan_code_at(t.c, 0x1E, false, services.now + 50ms);
  std::vector<u8> codes;
  for (const PendingScanCode& entry : t.machine.pc.key_queue) codes.push_back(entry.code);
  EXPECT_THAT(codes, ElementsAre(0xE0, 0x48, 0xE0, 0xC8, 0x1E, 0x9E));
  EXPECT_EQ(t.machine.pc.key_queue.back().due, services.now + 50ms);
}

TEST_F(PcDevicesTest, OneScanCodeATickWhileTheKeyboardIsUnmasked) {
  install_vectors();
  out(0x21, 0x03);  // both masked
  for (const u8 code : {0x10, 0x11, 0x12}) queue_keyboard_scan_code(t.c, code, true);
  dos_pc_tick(t.c);
  dos_pc_tick(t.c);
  EXPECT_TRUE(keys_seen.empty());
  EXPECT_EQ(in(0x64), 1u);

  out(0x21, 0x01);
  dos_pc_tick(t.c);
  EXPECT_THAT(keys_seen, ElementsAre(0x10));
  dos_pc_tick(t.c);
  dos_pc_tick(t.c);
  EXPECT_THAT(keys_seen, ElementsAre(0x10, 0x11, 0x12));
  EXPECT_EQ(in(0x64), 0u);
  EXPECT_EQ(in(0x60), 0x12u);

  // A code not due yet waits.
  queue_keyboard_scan_code_at(t.c, 0x13, true, services.now + 10ms);
  dos_pc_tick(t.c);
  EXPECT_EQ(keys_seen.size(), 3u);
  EXPECT_EQ(in(0x64), 0u);
  services.now += 10ms;
  EXPECT_EQ(in(0x64), 1u);

  // Without a handler the code is taken all the same; the trace says so.
  t.machine.dos.vectors[9] = {};
  t.c.import_trace = true;
  CaptureStdout();
  dos_pc_tick(t.c);
  EXPECT_EQ(GetCapturedStdout(), "keyboard: scan code 13, handler missing\n");
  EXPECT_EQ(in(0x60), 0x13u);
  EXPECT_TRUE(t.machine.pc.key_queue.empty());
}

TEST_F(PcDevicesTest, TheBiosTickRunsWithoutATimerHandler) {
  services.now += 120ms;
  dos_pc_tick(t.c);
  EXPECT_EQ(bios_ticks(), 3u);  // at 0, 54.9 and 109.9 ms
  EXPECT_EQ(timer_calls, 0u);
  services.now += 10ms;
  dos_pc_tick(t.c);
  EXPECT_EQ(bios_ticks(), 3u);
}

TEST_F(PcDevicesTest, TheTimerCatchesUpBoundedly) {
  install_vectors();
  PcDevices& pc = t.machine.pc;
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, 1u);  // the first deadline is the machine's start

  services.now += 100ms;  // at 18.2 Hz the next deadline (54.9 ms) has passed
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, 2u);
  services.now += 100ms;  // now 200 ms: those at 109.9 and 164.8 ms
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, 4u);

  services.now += 2s;  // a long pause counts once
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, 5u);
  EXPECT_GT(pc.pit_deadline, services.now);

  // A handler slower than the period: each tick raises a bounded number and
  // leaves the timer due.
  out(0x40, 0x9C);
  out(0x40, 0x2E);  // 100 Hz
  services.now = pc.pit_deadline;
  timer_handler_takes = 20ms;
  timer_calls = 0;
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, timer_interrupts_per_tick);
  EXPECT_LE(pc.pit_deadline, services.now);

  // Masked, nothing.
  timer_handler_takes = {};
  timer_calls = 0;
  out(0x21, 0x01);
  services.now += 1s;
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, 0u);
}

TEST_F(PcDevicesTest, TheTickServesTheHostFirstAndDeliversOnlyWithInterruptsOn) {
  install_vectors();
  queue_keyboard_scan_code(t.c, 0x1C, true);
  t.c.interrupts_disabled = 1;
  services.now += 60ms;
  dos_pc_tick(t.c);
  EXPECT_THAT(services.calls, ElementsAre("present", "audio", "script"));
  EXPECT_TRUE(keys_seen.empty());
  EXPECT_EQ(timer_calls, 0u);
  EXPECT_EQ(bios_ticks(), 0u);

  t.c.interrupts_disabled = 0;
  dos_pc_tick(t.c);
  EXPECT_EQ(keys_seen.size(), 1u);
  EXPECT_EQ(timer_calls, 2u);
  EXPECT_EQ(bios_ticks(), 2u);
}

// A handler that reaches a tick of its own: nothing happens inside it.
void nested_tick_routine(CpuState& c) {
  ++timer_calls;
  dos_pc_tick(c);
  interrupt_return(c);
}

TEST_F(PcDevicesTest, ATickInsideAHandlerDoesNothing) {
  t.install(0x1003000, nested_tick_routine);
  t.machine.dos.vectors[8] = {true, 0x2B, 0x1003000};
  dos_pc_tick(t.c);
  EXPECT_EQ(timer_calls, 1u);
  EXPECT_THAT(services.calls, ElementsAre("present", "audio", "script"));
  EXPECT_FALSE(t.machine.pc.in_tick);
}

struct SeenAtEntry {
  u32 eflags, selector, return_address;
  u8 interrupts_disabled, df;
};
SeenAtEntry seen_at_entry;

void clobbering_routine(CpuState& c) {
  seen_at_entry = {rd32(c, c.esp + 8), rd32(c, c.esp + 4), rd32(c, c.esp), c.interrupts_disabled, c.df};
  c.eax = c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0xDEAD;
  c.cf = c.zf = c.sf = c.of = 1;
  c.fpu_top = 3;
  c.fpu_stack[0] = 9.5;
  c.fpu_control = 0x0C7F;
  c.esp -= 64;  // whatever the handler leaves on the stack
  c.return_check = 0;
}

TEST_F(PcDevicesTest, AHardwareInterruptKeepsTheInterruptedState) {
  t.install(0x1004000, clobbering_routine);
  EXPECT_FALSE(raise_hardware_interrupt(t.c, 8));
  t.machine.dos.vectors[8] = {true, 0x2B, 0};
  EXPECT_FALSE(raise_hardware_interrupt(t.c, 8));  // offset 0: none
  t.machine.dos.vectors[8] = {true, 0x88, 0x1004000};

  CpuState& c = t.c;
  c.eax = 1, c.ebx = 2, c.ecx = 3, c.edx = 4, c.esi = 5, c.edi = 6, c.ebp = 7;
  c.cf = 1, c.zf = 0, c.sf = 0, c.of = 0, c.df = 1;
  c.fpu_stack[0] = 1.5;
  const u32 esp = c.esp;
  EXPECT_TRUE(raise_hardware_interrupt(c, 8));
  EXPECT_EQ(seen_at_entry.eflags, 0x603u);  // CF, the reserved bit, IF, DF
  EXPECT_EQ(seen_at_entry.selector, 0x2Bu);
  EXPECT_EQ(seen_at_entry.return_address, 0u);
  EXPECT_EQ(seen_at_entry.interrupts_disabled, 1);
  EXPECT_EQ(seen_at_entry.df, 0);

  EXPECT_EQ(c.eax, 1u);
  EXPECT_EQ(c.ebp, 7u);
  EXPECT_EQ(c.edi, 6u);
  EXPECT_EQ(c.esp, esp);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(c.zf, 0);
  EXPECT_EQ(c.df, 1);
  EXPECT_EQ(c.fpu_top, 0u);
  EXPECT_EQ(c.fpu_stack[0], 1.5);
  EXPECT_EQ(c.fpu_control, 0x027F);
  EXPECT_EQ(c.interrupts_disabled, 0);
}

// DOS's console input without echo (int 21h, 07h and 08h) takes key presses
// from the keyboard controller's queue before the game's keyboard handler
// sees them; shift keys count through the BIOS keyboard flags, keys without
// a character are passed over.
TEST_F(PcDevicesTest, ConsoleInputTakesThePressedKeysCharacters) {
  install_vectors();
  const auto key = [&](u8 code, bool pressed) { queue_keyboard_scan_code(t.c, code, pressed); };
  key(0x13, true);   // r
  key(0x13, false);
  key(0x2A, true);   // shift
  key(0x1E, true);   // A
  key(0x02, true);   // !
  key(0x2A, false);
  key(0x41, true);   // F7: no character
  key(0xC8, true);   // the extended up arrow, after E0h
  key(0x21, true);   // f
  key(0x1C, true);   // Enter
  const auto read = [&](u32 function) {
    EXPECT_EQ(t.interrupt(0x21, function << 8 | 0x55), "");
    return t.c.eax & 0xFF;
  };
  const std::vector<u32> got = {read(8), read(8), read(7), read(8), read(8)};
  EXPECT_THAT(got, ElementsAre('r', 'A', '!', 'f', 13u));
  EXPECT_EQ(rd8(t.c, 0x417) & 3, 0) << "the shift key was let go";
  EXPECT_TRUE(keys_seen.empty()) << "the game's handler saw none of them";
  EXPECT_TRUE(t.machine.pc.key_queue.empty());
}

// With no key pressed the read waits: the machine ticks on (the host is
// served, the timer interrupts come) until the host delivers a key, which
// the read takes and the game's keyboard handler never sees.
TEST_F(PcDevicesTest, ConsoleInputWaitsWhileTheMachineTicksOn) {
  install_vectors();
  u32 pumps = 0;
  pc_host_services.present_and_pump = [&](CpuState& c) {
    if (++pumps == 40) queue_keyboard_scan_code(c, 0x15, true);  // y
  };
  EXPECT_EQ(t.interrupt(0x21, 0x0800), "");
  EXPECT_EQ(t.c.eax & 0xFF, u32{'y'});
  EXPECT_EQ(pumps, 40u);
  EXPECT_GT(timer_calls, 0u);
  EXPECT_TRUE(keys_seen.empty());
  EXPECT_EQ(t.machine.pc.pic_mask, 0) << "the keyboard's interrupt is unmasked again";
}

}  // namespace
}  // namespace recomp
