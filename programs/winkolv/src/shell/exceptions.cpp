// The level session's exception filter and the report that its handler
// shows.
#include "display_win/directx.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;

// SavedException fields.
constexpr u32 code = 0, flags = 4, address = 8, parameter_count = 12, parameters = 16;
constexpr u32 parameter_room = 15;

constexpr u32 breakpoint = 0x80000003u;

}  // namespace

// At most 15 parameters are kept: the record has room for no more.
void record_exception(CpuState& c) {
  recomp::function_entry(c, L::record_exception);
  const u32 pointers = stack_argument(c, 1);
  // The argument points to a pair of pointers, the first of which leads to the system's exception
  // record.
  const auto record = [&] { return rd32(c, pointers); };
  wr32(c, L::saved_exception + code, rd32(c, record()));
  wr32(c, L::saved_exception + flags, rd32(c, record() + 4));
  // The chained-record pointer at offset 8 of the source is not kept, so what follows moves down
  // four bytes: the address goes from 12 to 8, the parameters from 20 to 16.
  wr32(c, L::saved_exception + address, rd32(c, record() + 12));
  wr32(c, L::saved_exception + parameter_count, rd32(c, record() + 16));
  // The count is saved as the record gives it; only the copying below is capped.
  const u32 count = rd32(c, L::saved_exception + parameter_count);
  for (u32 i = 0; i < count && i < parameter_room; ++i)
    wr32(c, L::saved_exception + parameters + 4 * i, rd32(c, record() + 20 + 4 * i));
  // As a filter result, 0xFFFFFFFF resumes the interrupted code and 1 lets the handler run, so a
  // breakpoint never reaches the report.
  c.eax = rd32(c, L::saved_exception + code) == breakpoint ? 0xFFFFFFFFu : 1;
  recomp::guest_return(c);
}

// Reads only what record_exception saved, so the filter must have run first. An exception that
// matches no case leaves text at 0 and shows no message.
void report_exception(CpuState& c) {
  constexpr recomp::Routine self = L::report_exception;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::suspend_directx_devices, return_point(self, 1));
  // The message box is drawn by GDI, so its surface must be the visible one first.
  if (const u32 direct_draw = get(c, L::direct_draw_object); direct_draw != 0)
    GUEST_COM_CALL(c, direct_draw, direct_draw_method::flip_to_gdi_surface, return_point(self, 2));
  const u32 exception = rd32(c, L::saved_exception + code);
  u32 text = 0;
  if (exception == 0xC0000005u) {
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 3), L::exception_text, L::access_violation_format,
                     rd32(c, L::saved_exception + address));
    text = L::exception_text;
  } else if (exception == 0x80000002u || exception == breakpoint) {
    text = L::breakpoint_text;
  } else if (exception == 0x80000004u) {
    text = L::single_step_text;
  } else if (exception - 0xC0000006u <= 0xC00000FDu - 0xC0000006u) {
    // The unsigned range test lets codes 0xC0000006 to 0xC00000FD in, since lower ones wrap to
    // large values. The two arrays run in parallel; the last label has text 0, which means no
    // message.
    static constexpr u32 labels[] = {
        L::exception_block_1, L::exception_block_2, L::exception_block_3, L::exception_block_4, L::exception_block_5,
        L::exception_block_6, L::exception_block_7, L::exception_block_8, L::exception_block_9, L::exception_block_end};
    static constexpr u32 texts[] = {
        L::breakpoint_text,  L::exception_text_2, L::exception_text_3, L::exception_text_4, L::exception_text_5,
        L::exception_text_6, L::exception_text_7, L::exception_text_8, L::exception_text_9, 0};
    // The byte table maps a code to its block: 0xC0000094 reads the byte at offset 0x8E.
    const u32 index = rd8(c, L::exception_message_index + (exception - 0xC0000006u));
    const recomp::SwitchTarget target = recomp::switch_target(c, L::exception_message_blocks, index, labels);
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    text = texts[target.label];
  }
  if (text != 0)
    GUEST_CALL_IMPORT(c, L::import_MessageBoxA, return_point(self, 4), get(c, L::main_window), text,
                      L::window_class_name, 0x40);
  recomp::guest_return(c);
}

}  // namespace kolv
