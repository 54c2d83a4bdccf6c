// The fault machinery of the DOS release. At start the run-time signals 1 to
// 7 get `jump_to_fault_point` as their handler, the processor exceptions get
// the session's exception handlers, and the fault return point is set with
// the run-time's set-jump; a signal then long-jumps back to it and the
// session ends through `fault_exit` and `abort_to_dos`.
#include "dos_startup/fault_handlers.h"

#include "cpu/instructions.h"
#include "dos_library/program_calls.h"

namespace kolv {
namespace {

using D = Dos;

void push_kept_registers(CpuState& c) {
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
}

void pop_kept_registers(CpuState& c) {
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
}

struct ExceptionHandler {
  u8 exception;
  u32 handler;
};
constexpr ExceptionHandler exception_handlers[] = {
    {6, D::invalid_opcode_handler.address},
    {0, D::divide_error_handler.address},
    {14, D::page_fault_handler.address},
    {13, D::general_protection_handler.address},
};

// The order in which the signals get their handler.
constexpr u32 fault_signals[] = {1, 7, 2, 3, 4, 5, 6};

}  // namespace

void install_fault_handlers(CpuState& c) {
  constexpr recomp::Routine self = D::install_fault_handlers;
  recomp::function_entry(c, self);
  GUEST_CALL(c, D::install_signal_handlers, recomp::return_point(self, 1));
  if (get(c, D::exception_handlers_off) == 0) {
    for (const ExceptionHandler& h : exception_handlers) {
      // DPMI: set the processor exception handler; the result isn't looked at.
      c.eax = 0x0203;
      recomp::set_low8(c.ebx, h.exception);
      recomp::set_low16(c.ecx, c.selectors[recomp::seg_cs]);
      c.edx = h.handler;
      recomp::raise_software_interrupt(c, 0x31);
    }
  }
  recomp::set_low16(c.eax, c.selectors[recomp::seg_ss]);
  put(c, D::fault_stack_selector, static_cast<u16>(c.eax));
  put(c, D::fault_stack_pointer, c.esp);
  // The code behind this call is `fault_exit`: the two share it.
  GUEST_CALL(c, D::set_fault_return_point, D::fault_exit.address);
  recomp::enter_guest_function(c, D::fault_exit.address);
}

void install_signal_handlers(CpuState& c) {
  recomp::function_entry(c, D::install_signal_handlers);
  push_kept_registers(c);
  c.ebp = c.esp;
  for (const u32 number : fault_signals) {
    c.eax = number;
    c.edx = D::jump_to_fault_point.address;
    dos_library::program_calls().signal(c);
  }
  pop_kept_registers(c);
  recomp::guest_return(c);
}

void set_fault_return_point(CpuState& c) {
  recomp::function_entry(c, D::set_fault_return_point);
  push_kept_registers(c);
  c.ebp = c.esp;
  c.esp -= 4;
  c.eax = D::fault_jump_buffer;
  dos_library::program_calls().setjmp(c, fault_return_point_resume_address);
  fault_return_point_resume(c);
}

void fault_return_point_resume(CpuState& c) {
  recomp::wr32(c, c.ebp - 4, c.eax);  // the set-jump's result
  GUEST_CALL(c, D::fault_exit, recomp::return_point(D::set_fault_return_point, 2));
  // `fault_exit` does not come back here.
  c.eax = recomp::rd32(c, c.ebp - 4);
  c.esp = c.ebp;
  pop_kept_registers(c);
  recomp::guest_return(c);
}

void jump_to_fault_point(CpuState& c) {
  recomp::function_entry(c, D::jump_to_fault_point);
  recomp::push32(c, c.eax);  // the signal number
  c.edx = c.eax;
  c.eax = D::fault_jump_buffer;
  // Goes on at the fault return point; nothing of this routine runs after it.
  dos_library::program_calls().longjmp(c);
}

void null_code_trap(CpuState& c) {
  recomp::function_entry(c, D::null_code_trap);
  recomp::raise_guest_fault(c, D::null_code_trap.address, "Int3");
}

void null_code_trap_jump(CpuState& c) {
  recomp::function_entry(c, D::null_code_trap_jump);
  // The short jump back to the int 3 passes the service point.
  recomp::service_check(c);
  null_code_trap(c);
}

}  // namespace kolv
