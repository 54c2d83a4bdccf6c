// The PC's timer (PIT channel 0), interrupt controller mask and keyboard
// controller as the DOS release programs them, and the device tick that
// delivers their interrupts.
//
// Interrupts are never asynchronous: the service point runs `dos_pc_tick`
// on the game thread about once a millisecond while the DOS release runs,
// and the tick calls the guest's handlers as nested host calls. The same
// tick shows the frame, feeds the sound output and steps the automation
// script, so a DOS game that spins waiting for its timer keeps the machine
// alive.
//
// Where this differs from a PC: after the game thread was held up (a slow
// host, a stop in a debugger) a PC would have raised every timer interrupt
// that fell due meanwhile; one tick here delivers at most
// `timer_interrupts_per_tick` of them and leaves the rest due for the next
// tick (and a backlog of more than a quarter of a second is dropped), so a
// long stall never turns into a burst of handlers that starves the game's own
// code.
#pragma once

#include <deque>
#include <functional>
#include <optional>

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

struct CpuState;

struct PendingScanCode {
  u8 code = 0;
  MonotonicClock::time_point due{};  // not delivered before this
};

struct PcDevices {
  std::deque<PendingScanCode> key_queue;
  MonotonicClock::time_point pit_deadline{};   // the next timer interrupt
  MonotonicClock::time_point bios_deadline{};  // the next BIOS tick
  u32 pit_reload = 65536;                      // 1 to 65536
  bool pit_high_next = false;                  // port 40h waits for the high byte
  u8 pit_low = 0;
  bool in_tick = false;
  u8 pic_mask = 0;   // bit 0 masks the timer, bit 1 the keyboard
  u8 key_latch = 0;  // what port 60h answers: the last code delivered
};

// Both deadlines at `start`, the reload 65536.
PcDevices new_pc_devices(MonotonicClock::time_point start);

// The PIT's input clock and the BIOS tick.
inline constexpr u64 pit_frequency = 1193182;
inline constexpr auto bios_tick_period = std::chrono::nanoseconds(54925400);
// Timer interrupts one tick raises at most; the rest stay due for the next.
inline constexpr u32 timer_interrupts_per_tick = 16;

// The port's value when it is one of these devices'.
std::optional<u8> pc_port_read(CpuState& c, u16 port);
// Whether the port is one of these devices'.
bool pc_port_write(CpuState& c, u16 port, u8 value);

// Appends a key press or release to the keyboard controller's queue, due now
// or at `due`. Bit 7 of the code marks an extended key: 0xE0 goes first, then
// the code without bit 7, with bit 7 set for a release.
void queue_keyboard_scan_code(CpuState& c, u8 key_code, bool pressed);
void queue_keyboard_scan_code_at(CpuState& c, u8 key_code, bool pressed, MonotonicClock::time_point due);

// Calls the guest's protected-mode handler of the vector as the interrupt
// would: registers, flags and x87 state kept around it, an interrupt frame on
// the guest stack, interrupts off while it runs. False when no handler is
// installed.
bool raise_hardware_interrupt(CpuState& c, u8 vector);

// One device tick.
void dos_pc_tick(CpuState& c);

// What the tick reaches outside the DOS machine, and the clock the devices
// read. The program uses the real ones; tests put stand-ins here.
struct PcHostServices {
  std::function<void(CpuState&)> present_and_pump;
  std::function<void(CpuState&)> push_audio;
  std::function<void(CpuState&)> step_script;
  std::function<MonotonicClock::time_point()> now;
  std::function<void(MonotonicClock::duration)> sleep;
};

PcHostServices real_pc_host_services();
extern PcHostServices pc_host_services;

}  // namespace recomp
