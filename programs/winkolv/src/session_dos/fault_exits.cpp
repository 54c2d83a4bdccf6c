// The DOS session's exits after a processor exception or an impossible
// state: each records the registers and a reason code, puts the stack back
// where the session began and joins the recovery path, which shows the fault
// report in text mode, waits for a key and starts the front end again. Also
// the session wrapper's return point after its set-jump, which returns to the
// DOS main routine in the ordinary case.
#include "session_dos/fault_exits.h"

namespace kolv::dos_session::fault_exits {
namespace {

using recomp::return_point;

// The reason codes the fault report picks its message by.
enum FaultCode : u8 {
  invalid_opcode_code = 8,
  divide_error_code = 9,
  page_fault_code = 10,
  general_protection_code = 11,
  sprite_list_code = 13,
  code_14 = 14,
  code_15 = 15,
  code_16 = 16,
  code_17 = 17,
  code_18 = 18,
  code_20 = 20,
  code_21 = 21,
};

// The DPMI exception frame: the faulting instruction's address lies above
// the handler's far return address and the error code.
constexpr u32 exception_frame_address_offset = 12;
// The return point finds the address above the set-jump's frame.
constexpr u32 return_point_address_offset = 20;

// What every exit does first: the eight registers, ESP as on entry.
void dump_registers(CpuState& c) {
  const u32 values[] = {c.eax, c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp, c.esp};
  for (u32 i = 0; i < 8; ++i) recomp::wr32(c, L::fault_register_dump + 4 * i, values[i]);
}

// What each exit puts back before it stores its code.
enum class Reloads { none, stack, all };

void reload(CpuState& c, Reloads what) {
  if (what == Reloads::none) return;
  c.interrupts_disabled = 1;
  if (what == Reloads::all) {
    const u16 selector = get(c, L::program_data_selector);
    recomp::load_segment_register(c, recomp::seg_ds, selector);
    recomp::load_segment_register(c, recomp::seg_es, selector);
    // The faulting address goes through EAX.
    c.eax = recomp::rd32(c, c.esp + exception_frame_address_offset);
    put(c, L::fault_address, c.eax);
  }
  recomp::load_segment_register(c, recomp::seg_ss, get(c, L::session_saved_ss));
  c.esp = get(c, L::startup_stack_pointer);
  c.interrupts_disabled = 0;
}

u32 exit_with(CpuState& c, Reloads what, u8 code) {
  dump_registers(c);
  reload(c, what);
  put(c, L::fault_code, code);
  return L::fault_recovery_path.address;
}

}  // namespace

u32 invalid_opcode_exit(CpuState& c) { return exit_with(c, Reloads::all, invalid_opcode_code); }
u32 divide_error_exit(CpuState& c) { return exit_with(c, Reloads::all, divide_error_code); }
u32 page_fault_exit(CpuState& c) { return exit_with(c, Reloads::all, page_fault_code); }
u32 general_protection_exit(CpuState& c) { return exit_with(c, Reloads::all, general_protection_code); }

u32 fatal_exit_13(CpuState& c) {
  dump_registers(c);
  put(c, L::fault_code_13_mark, 1);
  put(c, L::fault_code, sprite_list_code);
  return L::fault_recovery_path.address;
}

u32 fatal_exit_14(CpuState& c) { return exit_with(c, Reloads::none, code_14); }
u32 fatal_exit_15(CpuState& c) { return exit_with(c, Reloads::stack, code_15); }
u32 fatal_exit_16(CpuState& c) { return exit_with(c, Reloads::all, code_16); }

// Keeps a code that an earlier exit set.
u32 fatal_exit_17(CpuState& c) {
  dump_registers(c);
  reload(c, Reloads::stack);
  if (get(c, L::fault_code) == 0) put(c, L::fault_code, code_17);
  return L::fault_recovery_path.address;
}

u32 fatal_exit_18(CpuState& c) { return exit_with(c, Reloads::stack, code_18); }
u32 fatal_exit_20(CpuState& c) { return exit_with(c, Reloads::stack, code_20); }
u32 fatal_exit_21(CpuState& c) { return exit_with(c, Reloads::stack, code_21); }

u32 fault_recovery(CpuState& c) {
  static constexpr recomp::Routine self = L::fault_recovery_path;
  const auto at = [](u32 n) { return return_point(self, n); };
  const u16 selector = get(c, L::program_data_selector);
  recomp::load_segment_register(c, recomp::seg_ds, selector);
  recomp::load_segment_register(c, recomp::seg_es, selector);
  reset_to_startup_stack(c);
  DOS_BODY_CALL(c, L::release_memory_block, at(1));
  put(c, L::structure_draw_byte_4e15b7, 0);
  DOS_BODY_CALL(c, L::enter_text_screen, at(2));
  c.eax = 0;
  DOS_BODY_CALL(c, L::stop_music_sequence_dos, at(3));
  DOS_BODY_CALL(c, L::stop_all_sound_effects_dos, at(4));
  DOS_BODY_CALL(c, L::draw_fault_report_frame, at(5));
  DOS_BODY_CALL(c, L::park_text_cursor, at(6));
  DOS_BODY_CALL(c, L::show_fault_report, at(7));
  for (;;) {
    DOS_BODY_CALL(c, L::poll_key, at(8));
    if (c.cf) break;
    recomp::service_check(c);
  }
  return L::fault_recovery_front_end_jump;
}

u32 fault_recovery_front_end(CpuState&) { return L::front_end_restart.address; }

u32 fault_return_point(CpuState& c) {
  static constexpr recomp::Routine self = L::fault_exit;
  dump_registers(c);
  // The address goes through EBX, which comes back holding it.
  c.ebx = recomp::rd32(c, c.esp + return_point_address_offset);
  put(c, L::fault_address, c.ebx);
  c.interrupts_disabled = 1;
  c.esp = get(c, L::session_saved_esp);
  c.interrupts_disabled = 0;
  // The stack now holds the return address of the session wrapper's caller.
  if (c.eax == 0) return body_return(c, L::fault_exit_return);
  put(c, L::fault_code, recomp::al(c));
  DOS_BODY_CALL(c, L::install_signal_handlers, return_point(self, 1));
  // The game calls this point (from its set-jump), perhaps from inside the
  // running session: the recovery runs in the outermost activation.
  jump_to_dos_session(c, L::fault_recovery_path.address);
  return body_leave;
}

}  // namespace kolv::dos_session::fault_exits
