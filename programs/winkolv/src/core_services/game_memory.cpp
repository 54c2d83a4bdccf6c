// The Windows release's memory blocks: the temporary block of the loaders,
// the main block with the laid-out buffers, the display block of the
// 320 x 200 mode and an extra block for the shell. The platform's memory
// shims take sizes and give addresses in BX:CX and handles in SI:DI, with
// CF set on failure.
#include "core_services/game_memory.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

using W = Win;

// Block sizes in paragraphs of 16 bytes: 13140 is 210240 bytes, 8192 is 128 KB and 13877 is 222032
// bytes.
constexpr u32 fixed_buffer_paragraphs = 13140;
constexpr u32 high_resolution_paragraphs = 8192;
constexpr u32 display_block_paragraphs = 13877;

// The high half goes to BX and the low half to CX: 0x33540 gives BX = 3 and CX = 0x3540.
void set_bx_cx(CpuState& c, u32 value) {
  recomp::set_bx(c, value >> 16);
  recomp::set_cx(c, value);
}
u32 bx_cx(CpuState& c) { return u32{recomp::bx(c)} << 16 | recomp::cx(c); }

}  // namespace

// Takes the size in paragraphs in EBX. All registers are restored at the end, so the caller finds
// the block only through the globals, and these describe just the latest one.
void allocate_temp_block(CpuState& c) {
  recomp::function_entry(c, W::allocate_temp_block);
  recomp::push_all_registers(c);
  const u32 paragraphs = c.ebx;
  // Keeps the largest request so far, by a signed compare.
  if (!(static_cast<i32>(get(c, W::largest_temp_request)) > static_cast<i32>(paragraphs)))
    put(c, W::largest_temp_request, paragraphs);
  set_bx_cx(c, paragraphs * 16);
  GUEST_CALL(c, W::alloc_memory_shim, return_point(W::allocate_temp_block, 1));
  // This is a jump, not a call: the saved registers stay on the stack and the caller is not
  // returned to.
  if (c.cf) return recomp::enter_guest_function(c, W::out_of_memory_exit.address);
  const u32 address = bx_cx(c);
  put(c, W::temp_block_address, address);
  put(c, W::memory_block_handle_low, recomp::di(c));
  put(c, W::memory_block_handle_high, recomp::si(c));
  // The block is cleared dword by dword.
  c.eax = 0;
  recomp::fill_guest(c, address, 0, recomp::u64{paragraphs} * 16);
  put(c, W::temp_block_size, paragraphs * 16);
  c.edi = address;
  // The region to lock is passed as its address in EDI and its size less one in ECX.
  c.ecx = paragraphs * 16 - 1;
  GUEST_CALL(c, W::lock_memory_region, return_point(W::allocate_temp_block, 2));
  put(c, W::temp_block_locked, recomp::al(c));
  put(c, W::memory_block_count, get(c, W::memory_block_count) + 1);
  recomp::pop_all_registers(c);
  guest_return(c);
}

// Allocates the optional extra block, settles which display mode the memory budget allows, then
// allocates and lays out the main block. The mode flag is changed for the layout only and set
// again at the end.
void set_up_game_memory(CpuState& c) {
  recomp::function_entry(c, W::set_up_game_memory);
  const auto at = [](u32 site) { return return_point(W::set_up_game_memory, site); };
  if (const u32 extra = get(c, W::extra_block_size); extra != 0) {
    set_bx_cx(c, extra);
    GUEST_CALL(c, W::alloc_memory_shim, at(1));
    if (c.cf) return recomp::enter_guest_function(c, W::out_of_memory_exit.address);
    put(c, W::extra_block_handle_low, recomp::di(c));
    put(c, W::extra_block_handle_high, recomp::si(c));
  }
  // The layout is made for 640 x 480 whenever that budget fits.
  recomp::set_al(c, get(c, W::high_resolution_flag));
  // Keeps the mode flag found on entry until the pop near the end; pushes and pops in between must
  // balance.
  push32(c, c.eax);
  put(c, W::view_buffers_elsewhere, 0);
  put(c, W::high_resolution_available, 1);
  put(c, W::high_resolution_flag, 1);
  GUEST_CALL(c, W::check_memory_budget, at(2));
  if (c.cf) {
    put(c, W::high_resolution_available, 0);
    put(c, W::high_resolution_flag, 0);
    put(c, W::display_choice, get(c, W::saved_display_choice));
    GUEST_CALL(c, W::check_memory_budget, at(3));
    if (c.cf) {
      // The negated product turns a negative EAX in KB into a positive byte count: -300 gives
      // 307200.
      put(c, W::memory_shortfall, 0u - c.eax * 1024);
      GUEST_CALL(c, W::restore_video_mode, at(4));
      return recomp::enter_guest_function(c, W::quit_game_session.address);
    }
  }
  // Each step may be cut short by the message flag: the message is shown
  // and one key read instead of the rest.
  const auto stopped = [&c] { return get(c, W::memory_message_flag) != 0; };
  bool message = false;
  c.ebx = fixed_buffer_paragraphs;
  if (get(c, W::high_resolution_flag) != 0) c.ebx += high_resolution_paragraphs;
  // The three reserves are in KB, hence 64 paragraphs each. In high resolution with reserves of
  // 1000 KB in all, the request is 13140 + 8192 + 64000 = 85332 paragraphs.
  c.ebx += 64 * (get(c, W::display_reserve_kb) + get(c, W::image_cache_limit_kb) + get(c, W::second_cache_kb));
  GUEST_CALL(c, W::allocate_main_block, at(5));
  message = stopped();
  if (!message) {
    GUEST_CALL(c, W::layout_main_block, at(6));
    message = stopped();
  }
  if (!message) {
    put(c, W::memory_set_up_byte, 0);
    put(c, W::free_memory_kb_copy, get(c, W::free_memory_kb));
    message = stopped();
  }
  if (message) {
    c.edx = get(c, W::memory_message_text);
    GUEST_CALL(c, W::show_dollar_terminated_message, at(7));
    GUEST_CALL(c, W::forward_to_shared_routine, at(8));
  }
  c.eax = pop32(c);
  // The flag from entry returns even when the layout was made for 640 x 480, so a low-resolution
  // start keeps flag 0 with high resolution still available. If the larger budget did not fit, the
  // flag is forced to 0 whatever it was.
  put(c, W::high_resolution_flag, recomp::al(c));
  if (get(c, W::high_resolution_available) == 0) put(c, W::high_resolution_flag, 0);
  guest_return(c);
}

// Takes paragraphs in EBX and leaves the block's address in EAX. The layout end starts at that
// same address.
void allocate_main_block(CpuState& c) {
  recomp::function_entry(c, W::allocate_main_block);
  put(c, W::main_block_size, c.ebx * 16);
  set_bx_cx(c, get(c, W::main_block_size));
  GUEST_CALL(c, W::alloc_memory_shim, return_point(W::allocate_main_block, 1));
  if (c.cf) return recomp::enter_guest_function(c, W::out_of_memory_exit.address);
  put(c, W::main_block_handle_low, recomp::di(c));
  put(c, W::main_block_handle_high, recomp::si(c));
  c.eax = bx_cx(c);
  put(c, W::main_block_address, c.eax);
  put(c, W::memory_layout_end, c.eax);
  guest_return(c);
}

void allocate_display_block(CpuState& c) {
  recomp::function_entry(c, W::allocate_display_block);
  put(c, W::display_block_size, display_block_paragraphs);
  put(c, W::display_block_size, display_block_paragraphs * 16);
  // Unlike the other shim, this one takes its size in paragraphs in EBX and gives the address in
  // EAX.
  c.ebx = display_block_paragraphs;
  GUEST_CALL(c, W::alloc_paragraphs_shim, return_point(W::allocate_display_block, 1));
  if (c.cf) {
    c.edx = get(c, W::display_block_message_text);
    GUEST_CALL(c, W::show_dollar_terminated_message, return_point(W::allocate_display_block, 2));
    // Back on the session entry's stack mark: the session entry returns to
    // its caller.
    c.esp = get(c, W::session_stack_pointer);
    // The stack mark must lie directly below a full set of saved registers with the return address
    // above it, since the pop and the return use up both. Nothing after the call to this routine
    // runs in its caller.
    recomp::pop_all_registers(c);
    return guest_return(c);
  }
  put(c, W::display_block_address, c.eax);
  GUEST_CALL(c, W::layout_display_buffers, return_point(W::allocate_display_block, 3));
  // EAX now holds the result of the layout, no longer the block address, which is why the address
  // was stored before the call.
  put(c, W::display_layout_end, c.eax);
  guest_return(c);
}

void release_display_block(CpuState& c) {
  recomp::function_entry(c, W::release_display_block);
  GUEST_CALL(c, W::free_paragraphs_shim, return_point(W::release_display_block, 1));
  guest_return(c);
}

void release_game_memory(CpuState& c) {
  recomp::function_entry(c, W::release_game_memory);
  const auto at = [](u32 site) { return return_point(W::release_game_memory, site); };
  // The extra block is optional, so it is freed only when either half of its handle is set. The
  // main block is freed without a test and must have been allocated before.
  if ((get(c, W::extra_block_handle_low) | get(c, W::extra_block_handle_high)) != 0) {
    recomp::set_si(c, get(c, W::extra_block_handle_high));
    recomp::set_di(c, get(c, W::extra_block_handle_low));
    GUEST_CALL(c, W::free_memory_shim, at(1));
  }
  recomp::set_si(c, get(c, W::main_block_handle_high));
  recomp::set_di(c, get(c, W::main_block_handle_low));
  GUEST_CALL(c, W::free_memory_shim, at(2));
  GUEST_CALL(c, W::release_display_block, at(3));
  guest_return(c);
}

// The allocators jump here when a request fails. The video mode is restored before the message is
// printed, and control then passes on to the error report instead of returning.
void out_of_memory_exit(CpuState& c) {
  recomp::function_entry(c, W::out_of_memory_exit);
  const auto at = [](u32 site) { return return_point(W::out_of_memory_exit, site); };
  GUEST_CALL(c, W::restore_video_mode, at(1));
  // EDX gets the message's own address here, while the other messages are reached through a
  // pointer read from a global.
  c.edx = W::out_of_memory_message;
  GUEST_CALL(c, W::show_dollar_terminated_message, at(2));
  GUEST_CALL(c, W::forward_to_shared_routine, at(3));
  recomp::enter_guest_function(c, W::fatal_error_report.address);
}

}  // namespace kolv
