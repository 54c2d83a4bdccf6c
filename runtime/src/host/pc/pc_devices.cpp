/*
 * Answers the guest's port accesses from PcDevices and turns host time and queued keys into calls
 * of its interrupt 8 and 9 handlers. Port writes only change the mask and the timer's reload and
 * deadline; dos_pc_tick later compares the deadlines with the clock and delivers what is due and
 * not masked. Scan codes wait in key_queue until a tick moves one into key_latch, where the
 * handler reads it through port 60h. Every time here comes from pc_host_services.now, so the
 * deadlines and the clock they are compared with stay on one time base.
 */
#include "host/pc/pc_devices.h"

#include <cstdio>
#include <thread>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "cpu/trace.h"
#include "cpu/instructions.h"
#include "host/audio/audio_services.h"
#include "host/dos/mouse.h"
#include "host/machine_state.h"
#include "host/script/script_player.h"
#include "host/video/display_services.h"

namespace recomp {
namespace {

constexpr u32 bios_tick_count = 0x46C;
// Time that passed without ticks is caught up to this much at the timer.
constexpr auto longest_timer_catch_up = std::chrono::milliseconds(250);

// The reload is widened first because the product passes 32 bits from a reload of 5 on. A reload
// of 65536 gives about 54.9 ms, one of 1193 just under 1 ms.
MonotonicClock::duration timer_period(const PcDevices& pc) {
  return std::chrono::nanoseconds(u64{pc.pit_reload} * 1000000000u / pit_frequency);
}

// The low byte of the PIT's count left until the next timer interrupt.
u8 pit_counter(const PcDevices& pc, MonotonicClock::time_point now) {
  if (pc.pit_deadline <= now) return 0;
  const u64 nanoseconds = static_cast<u64>(std::chrono::nanoseconds(pc.pit_deadline - now).count());
  // The 128-bit product can't overflow however far off the deadline is. With 1 ms left the count
  // is 1193 (0x4A9), so the port reads 0xA9.
  const u64 counts = static_cast<u64>(static_cast<unsigned __int128>(nanoseconds) * pit_frequency / 1000000000u);
  return static_cast<u8>(counts > 0xFFFFFFFFu ? 0xFFFFFFFFu : counts);
}

// Delivers at most one code per tick, so the handler can read the latch before the next code
// replaces it. The latch is set before the interrupt for the same reason. Without a handler the
// code still leaves the queue and stays readable in the latch.
void deliver_scan_code(CpuState& c, PcDevices& pc, MonotonicClock::time_point now) {
  if ((pc.pic_mask & 2) || pc.key_queue.empty() || pc.key_queue.front().due > now) return;
  pc.key_latch = pc.key_queue.front().code;
  pc.key_queue.pop_front();
  const bool called = raise_hardware_interrupt(c, 9);
  if (tracing_everything(c)) {
    std::printf("keyboard: scan code %02x, handler %s\n", pc.key_latch, called ? "called" : "missing");
    std::fflush(stdout);
  }
}

void deliver_timer_interrupts(CpuState& c, PcDevices& pc) {
  if ((pc.pic_mask & 1) || !c.machine->dos.vectors[8].installed) return;
  auto now = pc_host_services.now();
  if (now - pc.pit_deadline > longest_timer_catch_up) pc.pit_deadline = now;
  // A handler slower than the timer's period would keep it due for ever: past
  // the limit the rest waits for the next tick.
  for (u32 raised = 0; raised < timer_interrupts_per_tick; ++raised) {
    if (pc.pit_deadline > now) break;
    // Stepping from the old deadline, not from the current time, keeps the average rate exact. It
    // happens before the call, so a deadline the handler sets through port 40h isn't moved
    // afterwards.
    pc.pit_deadline += timer_period(pc);
    raise_hardware_interrupt(c, 8);
    now = pc_host_services.now();
  }
}

}  // namespace

PcDevices new_pc_devices(MonotonicClock::time_point start) {
  PcDevices pc;
  pc.pit_deadline = start;
  pc.bios_deadline = start;
  return pc;
}

std::optional<u8> pc_port_read(CpuState& c, u16 port) {
  PcDevices& pc = c.machine->pc;
  switch (port) {
    case 0x20:
    case 0xA0:
    case 0xA1: return 0;
    case 0x21: return pc.pic_mask;
    case 0x40: return pit_counter(pc, pc_host_services.now());
    case 0x60: return pc.key_latch;
    case 0x61: return 0x20;
    // Bit 0 is set while a due code still waits in the queue; the one already in the latch doesn't
    // count.
    case 0x64: return !pc.key_queue.empty() && pc.key_queue.front().due <= pc_host_services.now() ? 1 : 0;
    default: return std::nullopt;
  }
}

bool pc_port_write(CpuState& c, u16 port, u8 value) {
  PcDevices& pc = c.machine->pc;
  switch (port) {
    case 0x20:  // end of interrupt
    case 0x42:
    case 0x61:
    case 0xA0:
    case 0xA1: return true;
    case 0x21: pc.pic_mask = value; return true;
    // The low byte is only stored; the high byte completes the pair and restarts the period from
    // now. 0xA9 then 0x04 gives 4 * 256 + 169 = 1193. A pair of zeros means 65536, which also
    // keeps the period from being zero.
    case 0x40:
      if (!pc.pit_high_next) {
        pc.pit_low = value;
        pc.pit_high_next = true;
      } else {
        const u32 reload = u32{value} * 256 + pc.pit_low;
        pc.pit_reload = reload == 0 ? 65536 : reload;
        pc.pit_deadline = pc_host_services.now() + timer_period(pc);
        pc.pit_high_next = false;
      }
      return true;
    case 0x43:
      if (value < 64) pc.pit_high_next = false;  // channel 0: a new pair of bytes
      return true;
    default: return false;
  }
}

void queue_keyboard_scan_code(CpuState& c, u8 key_code, bool pressed) {
  queue_keyboard_scan_code_at(c, key_code, pressed, pc_host_services.now());
}

void queue_keyboard_scan_code_at(CpuState& c, u8 key_code, bool pressed, MonotonicClock::time_point due) {
  auto& queue = c.machine->pc.key_queue;
  const u8 released = pressed ? 0 : 0x80;
  // Both bytes get the same due time but reach the guest in separate ticks. Pressing 0xC8 queues
  // E0 48, releasing it E0 C8.
  if (key_code & 0x80) queue.push_back({0xE0, due});
  queue.push_back({static_cast<u8>((key_code & 0x7F) | released), due});
}

bool raise_hardware_interrupt(CpuState& c, u8 vector) {
  const ProtectedModeVector& handler = c.machine->dos.vectors[vector];
  if (!handler.installed || handler.offset == 0) return false;
  const u32 offset = handler.offset;
  const SavedGuestState saved = save_guest_state(c);
  // The frame is laid out as IRET pops it: offset, selector, flags from the top. The offset is 0
  // because control comes back to this host call, not to a guest address.
  push32(c, pack_eflags(c));
  push32(c, flat_selector);
  push32(c, 0);
  c.interrupts_disabled = 1;
  c.df = 0;
  if (++c.call_depth > c.max_call_depth) stop_runaway_recursion(c);
  call_guest_address(c, offset);  // the guest space is flat: the selector isn't used
  --c.call_depth;
  restore_guest_state(c, saved);
  c.interrupts_disabled = 0;
  return true;
}

void dos_pc_tick(CpuState& c) {
  PcDevices& pc = c.machine->pc;
  // A handler called below may reach the service point again; the nested tick returns here, so
  // interrupts and host work don't recurse.
  if (pc.in_tick) return;
  pc.in_tick = true;
  pc_host_services.present_and_pump(c);
  pc_host_services.push_audio(c);
  pc_host_services.step_script(c);
  if (!c.interrupts_disabled) {
    deliver_mouse_events(c);
    const auto now = pc_host_services.now();
    // Unlike the timer interrupts, missed BIOS ticks are all counted, also those from a time with
    // interrupts off, so the guest's clock doesn't fall behind.
    while (pc.bios_deadline <= now) {
      pc.bios_deadline += bios_tick_period;
      wr32(c, bios_tick_count, rd32(c, bios_tick_count) + 1);
    }
    deliver_scan_code(c, pc, now);
    deliver_timer_interrupts(c, pc);
  }
  pc.in_tick = false;
}

PcHostServices real_pc_host_services() {
  return {
      .present_and_pump = present_and_pump_events,
      .push_audio = pump_audio,
      .step_script = step_automation_script,
      .now = [] { return MonotonicClock::now(); },
      .sleep = [](MonotonicClock::duration time) { std::this_thread::sleep_for(time); },
  };
}

PcHostServices pc_host_services = real_pc_host_services();

}  // namespace recomp
