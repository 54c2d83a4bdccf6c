// The timer: channel 0's rate, the interrupt-8 routine that counts and
// passes on to the previous handler at the standard rate, the wait for a
// number of ticks, and the 70 Hz game tick.
#include "dos_startup/devices.h"

namespace kolv {

using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

namespace {

// Runs the game's time from the hardware timer. install_timer_handler_dos hooks interrupt 8 and
// speeds channel 0 up to 70 interrupts a second; timer_irq_handler_dos then counts each one and
// hands about every fourth to the previous handler, so that one still runs at its old rate.
// game_tick_dos is a separate entry that calls the drawing routines and moves on the clocks,
// countdowns and blink state that wait_ticks_dos and the play time depend on. The stored divisor
// links the two sides, so the rate should be changed only through set_timer_rate_dos.
// restore_timer_handler_dos undoes the hook and the rate.
inline constexpr u16 timer_control_port = 0x43;
inline constexpr u16 timer_channel_0_port = 0x40;
inline constexpr u8 timer_channel_0_mode_3 = 0x36;  // low byte then high byte, square wave, binary
inline constexpr u16 interrupt_controller_port = 0x20;
inline constexpr u8 end_of_interrupt = 0x20;
inline constexpr u16 game_timer_divisor = 0x4295;  // 1193182 / 17045 = 70 ticks a second
inline constexpr u32 game_stack_depth = 0x1800;
inline constexpr u16 ticks_a_second = 70;
inline constexpr i32 longest_play_seconds = 35999;
inline constexpr u8 blink_reload_switch = 7;

template <class G>
void add_one(CpuState& c, G global) {
  // The sum is cast back to the counter's own type, so a byte counter goes from 255 to 0.
  put(c, global, static_cast<decltype(get(c, global))>(get(c, global) + 1));
}

void restore_interrupted_stack(CpuState& c) {
  // SS and ESP must change as a pair; an interrupt between the two would push onto a stack made of
  // one old and one new half.
  c.interrupts_disabled = 1;
  recomp::load_segment_register(c, recomp::seg_ss, get(c, Dos::timer_saved_ss));
  c.esp = get(c, Dos::timer_saved_esp);
  c.interrupts_disabled = 0;
}

void push_data_segments(CpuState& c) {
  push_segment(c, recomp::seg_ds);
  push_segment(c, recomp::seg_es);
  // The interrupted code may have had other selectors loaded, so DS and ES are set only after both
  // are saved. pop_data_segments takes them back in reverse order.
  recomp::load_segment_register(c, recomp::seg_ds, DOS_DEVICE_DATA_SELECTOR);
  recomp::load_segment_register(c, recomp::seg_es, DOS_DEVICE_DATA_SELECTOR);
}

void pop_data_segments(CpuState& c) {
  pop_segment(c, recomp::seg_es);
  pop_segment(c, recomp::seg_ds);
}

// The per-tick counters and clocks (steps after the calls).
void count_tick(CpuState& c) {
  // Falls below 0 without a stop; wait_ticks_dos waits for just that.
  put(c, Dos::tick_countdown_dos, get(c, Dos::tick_countdown_dos) - 1);
  add_one(c, Dos::frame_tick_counter);
  add_one(c, Dos::monitor_frame_index);
  add_one(c, Dos::tick_counter_b);
  add_one(c, Dos::timer_tick_count);
  add_one(c, Dos::render_ticks);
  add_one(c, Dos::click_timer);
  // Runs from 0 to 31 and starts again.
  put(c, Dos::blink_phase_counter, static_cast<u8>((get(c, Dos::blink_phase_counter) + 1) & 0x1F));
  add_one(c, Dos::silence_counter);
  add_one(c, Dos::tick_word_counter_b);
  add_one(c, Dos::tick_word_counter_c);
  add_one(c, Dos::tick_word_counter_d);
  // Unlike the wait countdown, this one stops at 0.
  if (get(c, Dos::cue_hold_countdown) != 0) put(c, Dos::cue_hold_countdown, get(c, Dos::cue_hold_countdown) - 1);
  // While the hold is set, the play time stands still and the part of a second already counted is
  // kept.
  if (get(c, Dos::timer_count_hold) == 0) {
    add_one(c, Dos::ticks_in_second);
    if (get(c, Dos::ticks_in_second) == ticks_a_second) {
      // The play time stops at 35999 seconds, which is 9:59:59.
      if (static_cast<i32>(get(c, Dos::play_time_seconds)) < longest_play_seconds) add_one(c, Dos::play_time_seconds);
      put(c, Dos::ticks_in_second, 0);
    }
  }
  if (get(c, Dos::alternating_timer_enable) != 0 || get(c, Dos::blink_countdown_running) != 0) {
    // A countdown of 1 reaches 0 here and is reloaded; a countdown of 0 wraps to 255 first.
    put(c, Dos::blink_countdown, static_cast<u8>(get(c, Dos::blink_countdown) - 1));
    if (get(c, Dos::blink_countdown) == 0) {
      const u8 reload = get(c, Dos::blink_reload);
      recomp::set_al(c, reload);
      // The XOR with 7 makes the reload alternate between two values: 3 becomes 4, and 4 becomes 3
      // again. The countdown takes the value from before the switch.
      put(c, Dos::blink_reload, static_cast<u8>(reload ^ blink_reload_switch));
      put(c, Dos::blink_countdown, reload);
    } else {
      recomp::set_ah(c, 2);
      put(c, Dos::blink_tick_flag, 0);
    }
  }
}

}  // namespace

void set_timer_rate_dos(CpuState& c) {
  recomp::function_entry(c, Dos::set_timer_rate_dos);
  // timer_irq_handler_dos adds up this stored divisor, so it must match what the ports are given.
  put(c, Dos::timer_rate_divisor, recomp::cx(c));
  recomp::set_al(c, timer_channel_0_mode_3);
  recomp::write_io_port(c, timer_control_port, 1, timer_channel_0_mode_3);
  recomp::set_al(c, recomp::cl(c));
  // Mode byte 36h makes channel 0 expect the low byte first, then the high one.
  recomp::write_io_port(c, timer_channel_0_port, 1, recomp::cl(c));
  recomp::set_al(c, recomp::ch(c));
  recomp::write_io_port(c, timer_channel_0_port, 1, recomp::ch(c));
  recomp::guest_return(c);
}

void install_timer_handler_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::install_timer_handler_dos;
  recomp::function_entry(c, self);
  // A saved offset other than 0 means the handler is in place. A second install would save this
  // handler as its own previous one and pass interrupts round in a circle.
  if (get(c, Dos::previous_timer_offset) != 0) {
    recomp::guest_return(c);
    return;
  }
  // DOS function 35h returns the vector in ES:EBX, so ES is saved around the call.
  push_segment(c, recomp::seg_es);
  recomp::set_ax(c, 0x3508);
  recomp::raise_software_interrupt(c, 0x21);
  put(c, Dos::previous_timer_offset, c.ebx);
  put(c, Dos::previous_timer_selector, c.selectors[recomp::seg_es]);
  pop_segment(c, recomp::seg_es);
  c.eax = 0x2508;
  c.ebx = c.ecx = c.edx = Dos::timer_irq_handler_dos.address;
  push_segment(c, recomp::seg_ds);
  // DOS function 25h takes the new vector from DS:EDX, and the handler lies in the code segment,
  // so DS borrows CS for the call.
  push_segment(c, recomp::seg_cs);
  pop_segment(c, recomp::seg_ds);
  recomp::raise_software_interrupt(c, 0x21);
  pop_segment(c, recomp::seg_ds);
  // The rate goes up last, when the handler that holds back the extra interrupts is already in
  // place.
  c.ecx = game_timer_divisor;
  GUEST_CALL(c, Dos::set_timer_rate_dos, return_point(self, 1));
  recomp::guest_return(c);
}

void restore_timer_handler_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::restore_timer_handler_dos;
  recomp::function_entry(c, self);
  // Read before DS is changed for the DOS call; 0 means nothing was installed and the timer is
  // left alone.
  c.edx = get(c, Dos::previous_timer_offset);
  if (c.edx != 0) {
    push_segment(c, recomp::seg_ds);
    recomp::load_segment_register(c, recomp::seg_ds, get(c, Dos::previous_timer_selector));
    c.eax = 0x2508;
    recomp::raise_software_interrupt(c, 0x21);
    pop_segment(c, recomp::seg_ds);
    // The timer takes 0 as 65536, which is the standard rate of about 18.2 interrupts a second.
    c.ecx = 0;
    GUEST_CALL(c, Dos::set_timer_rate_dos, return_point(self, 1));
  }
  // Lets install_timer_handler_dos hook the interrupt again.
  put(c, Dos::previous_timer_offset, 0);
  recomp::guest_return(c);
}

// EAX = n returns after n + 1 ticks; a negative EAX at once.
void wait_ticks_dos(CpuState& c) {
  recomp::function_entry(c, Dos::wait_ticks_dos);
  // count_tick lowers this value from game_tick_dos, so the wait ends only if game ticks keep
  // arriving during it.
  put(c, Dos::tick_countdown_dos, c.eax);
  while (static_cast<i32>(get(c, Dos::tick_countdown_dos)) >= 0) recomp::service_check(c);
  recomp::guest_return(c);
}

// EAX comes back holding the return address, as the routine's POPAD finds
// it in the EAX it saved.
void game_tick_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::game_tick_dos;
  recomp::function_entry(c, self);
  // Must come before the registers are pushed, while ESP still points at the return address.
  c.eax = rd32(c, c.esp);
  put(c, Dos::last_tick_return_address, c.eax);
  c.df = 0;
  recomp::push_all_registers(c);
  push_data_segments(c);
  // Set for as long as the drawing routines and the counters run, and cleared before the registers
  // come back.
  put(c, Dos::in_timer_callback, 1);
  if (get(c, Dos::display_reset_suppressed) == 0 && get(c, Dos::message_line_active) != 0)
    GUEST_CALL(c, Dos::update_status_line, return_point(self, 1));
  GUEST_CALL_INDIRECT(c, get(c, Dos::render_driver_tick_slot), return_point(self, 2));
  if (get(c, Dos::chat_close_keys_enabled) == 0 && get(c, Dos::high_resolution_flag) == 0 &&
      get(c, Dos::blink_enabled) != 0)
    GUEST_CALL(c, Dos::draw_blink_element, return_point(self, 3));
  count_tick(c);
  put(c, Dos::in_timer_callback, 0);
  c.interrupts_disabled = 0;
  pop_data_segments(c);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Runs on the game's stack; every interrupt in which the divisor sum carries
// (and every one at divisor 0) goes on to the previous handler, which sends
// the end of interrupt itself.
void timer_irq_handler_dos(CpuState& c) {
  recomp::function_entry(c, Dos::timer_irq_handler_dos);
  recomp::push_all_registers(c);
  push_data_segments(c);
  add_one(c, Dos::frame_tick_counter);
  add_one(c, Dos::timer_tick_count);
  c.interrupts_disabled = 1;
  // The registers and segments just pushed stay on the interrupted stack; this pair is the way
  // back to them.
  put(c, Dos::timer_saved_ss, c.selectors[recomp::seg_ss]);
  put(c, Dos::timer_saved_esp, c.esp);
  recomp::load_segment_register(c, recomp::seg_ss, get(c, Dos::session_stack_selector));
  // Starts 1800h (6144) bytes below the session's stack pointer, clear of what the game has in use
  // above that.
  c.esp = get(c, Dos::session_stack_pointer) - game_stack_depth;
  c.interrupts_disabled = 0;
  add_one(c, Dos::timer_interrupt_count);
  recomp::set_ax(c, get(c, Dos::timer_rate_divisor));
  bool pass_on = recomp::ax(c) == 0;
  if (!pass_on) {
    // With divisor 17045 the sum goes 17045, 34090, 51135, 68180: the fourth passes 65535, is
    // handed on, and leaves 2644 for the next round. That keeps the average at one in 65536 timer
    // clocks.
    const u32 sum = u32{get(c, Dos::timer_divisor_sum)} + recomp::ax(c);
    put(c, Dos::timer_divisor_sum, static_cast<u16>(sum));
    pass_on = sum > 0xFFFF;
  }
  if (!pass_on) {
    // The saved registers are on the interrupted stack, so it must be back before anything is
    // popped.
    restore_interrupted_stack(c);
    recomp::set_al(c, end_of_interrupt);
    recomp::write_io_port(c, interrupt_controller_port, 1, end_of_interrupt);
    pop_data_segments(c);
    recomp::pop_all_registers(c);
    recomp::interrupt_return(c);
    return;
  }
  add_one(c, Dos::timer_passed_on_count);
  restore_interrupted_stack(c);
  // The saved ECX and EAX take the previous handler's offset and selector.
  c.ecx = get(c, Dos::previous_timer_offset);
  c.eax = get(c, Dos::previous_timer_selector);
  c.ebp = c.esp;
  // Above ES and DS (8 bytes) the pushed registers lie as EDI, ESI, EBP, ESP, EBX, EDX, ECX, EAX,
  // which puts ECX at 32 and EAX at 36.
  const u32 ecx_slot = c.ebp + 32;
  const u32 eax_slot = c.ebp + 36;
  const u32 interrupted_ecx = rd32(c, ecx_slot);
  wr32(c, ecx_slot, c.ecx);
  // ECX and EAX get their interrupted values here because their slots now hold the address to jump
  // to.
  c.ecx = interrupted_ecx;
  const u32 interrupted_eax = rd32(c, eax_slot);
  wr32(c, eax_slot, c.eax);
  c.eax = interrupted_eax;
  pop_data_segments(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);  // the saved ESP, dropped
  c.ebx = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  // RETF into the previous handler, the interrupt frame left above it.
  const u32 previous = recomp::pop32(c);
  // The offset came off first and the selector second, the order in which a far return takes them.
  recomp::load_segment_register(c, recomp::seg_cs, static_cast<u16>(recomp::pop32(c)));
  recomp::call_guest_address(c, previous);
}

}  // namespace kolv
