// The fatal sound error: prints the message for the code, shuts the sound
// system down and ends the program with status 1; and the sound-on query.
#include <iterator>

#include "dos_sound/sound_start.h"

namespace kolv::dos_sound {

using recomp::return_point;

namespace {

inline constexpr u32 fatal_sound_exit_status = 1;
// The table lists the blocks of the codes -7 to -1; its index is code + 7.
inline constexpr u32 fatal_sound_error_table_offset = 7;

// The blocks the table names, in table order, and each one's format.
struct FatalErrorBlock {
  u32 block;
  u32 format;
};
constexpr FatalErrorBlock fatal_error_blocks[] = {
    {Dos::fatal_sound_error_minus_7.address, Dos::sound_error_minus_7_format},
    {Dos::fatal_sound_error_minus_6.address, Dos::sound_error_minus_6_format},
    {Dos::fatal_sound_error_minus_5.address, Dos::sound_error_minus_5_format},
    {Dos::fatal_sound_error_minus_4.address, Dos::sound_error_minus_4_format},
    {Dos::fatal_sound_error_minus_3.address, Dos::sound_error_minus_3_format},
    {Dos::fatal_sound_error_minus_2.address, Dos::sound_error_minus_2_format},
    {Dos::fatal_sound_error_minus_1.address, Dos::sound_error_minus_1_format},
};
constexpr u32 fatal_error_labels[] = {
    fatal_error_blocks[0].block, fatal_error_blocks[1].block, fatal_error_blocks[2].block,
    fatal_error_blocks[3].block, fatal_error_blocks[4].block, fatal_error_blocks[5].block,
    fatal_error_blocks[6].block,
};

// The call sites: the code's print, the heading's, the other codes' and one
// per block, then the shut-down and the exit.
enum FatalErrorSite : u32 {
  print_code = 1,
  print_heading,
  print_other,
  print_block_first,  // + the block's place in the table
  shut_down = print_block_first + std::size(fatal_error_blocks),
  exit_program,
};

void push_kept_registers(CpuState& c) {
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ebp);
}
void close_frame_and_return(CpuState& c) {
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// The report from `at`: its entry, or one of the blocks its table names
// (which print their line and go on to the end).
void fatal_sound_error_body(CpuState& c, u32 at) {
  constexpr recomp::Routine self = Dos::report_fatal_sound_error;
  if (at == self.address) {
    push_kept_registers(c);
    c.ebp = c.esp;
    c.esp -= 8;
    recomp::wr32(c, c.ebp - 4, c.eax);
    const u32 code = c.eax;
    if (static_cast<i32>(code) >= 0) {
      GUEST_CALL_CDECL(c, Dos::printf, return_point(self, print_code), Dos::sound_error_code_format, code);
      at = 0;
    } else {
      GUEST_CALL_CDECL(c, Dos::printf, return_point(self, print_heading), Dos::sound_error_heading_format);
      const u32 index = code + fatal_sound_error_table_offset;
      recomp::wr32(c, c.ebp - 8, index);
      if (index > std::size(fatal_error_blocks) - 1) {
        GUEST_CALL_CDECL(c, Dos::printf, return_point(self, print_other), Dos::sound_error_other_format);
        at = 0;
      } else {
        const recomp::SwitchTarget target =
            recomp::switch_target(c, Dos::fatal_sound_error_blocks, index, fatal_error_labels);
        if (target.label < 0) {
          recomp::call_guest_address(c, target.address);
          return;
        }
        at = fatal_error_labels[target.label];
      }
    }
  }
  for (u32 i = 0; i < std::size(fatal_error_blocks); ++i) {
    if (fatal_error_blocks[i].block != at) continue;
    GUEST_CALL_CDECL(c, Dos::printf, return_point(self, print_block_first + i), fatal_error_blocks[i].format);
  }
  GUEST_CALL(c, Dos::shut_down_sound_dos, return_point(self, shut_down));
  c.eax = fatal_sound_exit_status;
  GUEST_CALL(c, Dos::exit, return_point(self, exit_program));
  close_frame_and_return(c);
}

}  // namespace

// EAX = the error code.
void report_fatal_sound_error(CpuState& c) {
  recomp::function_entry(c, Dos::report_fatal_sound_error);
  fatal_sound_error_body(c, Dos::report_fatal_sound_error.address);
}

void report_fatal_sound_error_from(CpuState& c, u32 block) {
  recomp::function_entry(c, recomp::Routine{block});
  fatal_sound_error_body(c, block);
}

// EAX = the sound-on flag's whole dword; keeps every other register.
void is_sound_on_dos(CpuState& c) {
  recomp::function_entry(c, Dos::is_sound_on_dos);
  push_kept_registers(c);
  c.ebp = c.esp;
  c.esp -= 4;
  recomp::wr32(c, c.ebp - 4, static_cast<u32>(get(c, Dos::sound_on_flag)));
  c.eax = recomp::rd32(c, c.ebp - 4);
  close_frame_and_return(c);
}

}  // namespace kolv::dos_sound
