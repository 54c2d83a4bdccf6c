// The centred prompt line of the DOS release.
#include "level_loading/prompt_line.h"

namespace kolv {

using recomp::return_point;

namespace {

// The copy loop uses this as its counter, so with the terminator the text buffer needs 81 bytes.
constexpr u32 prompt_text_room = 80;  // characters, the terminator after them
constexpr u16 prompt_x_offset = 8;    // left of the centred x
// The prompt line record: x, length, then twelve bytes set to 0xFF.
constexpr u32 prompt_line_x = 0;
constexpr u32 prompt_line_length = 2;
constexpr u32 prompt_line_marks = 4;
constexpr u8 pointer_mode_8 = 8;

}  // namespace

// Takes the text address in esi and the display time in cl. centre_text_x must leave esi on the
// text, because the copy starts from it.
void show_centred_prompt(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::show_centred_prompt;
  recomp::function_entry(c, self);
  // Both arguments are used after the stub call, so they wait on the guest stack and come back in
  // reverse order.
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::prompt_end_stub, return_point(self, 1));
  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  // One unit of cl is 16 counts: 5 gives 80, and the largest value, 255, gives 4080, within 16
  // bits.
  recomp::set_ax(c, static_cast<u16>(recomp::cl(c) << 4));
  put(c, L::prompt_countdown, recomp::ax(c));
  put(c, L::prompt_start_cleared, 0);
  put(c, L::prompt_active, 1);
  GUEST_CALL(c, L::centre_text_x, return_point(self, 2));
  const u32 record = L::prompt_line_record.address;
  recomp::wr16(c, record + prompt_line_x, static_cast<u16>(recomp::ax(c) - prompt_x_offset));
  c.edi = L::prompt_text;
  c.ecx = prompt_text_room;
  recomp::set_al(c, 0);
  while (recomp::rd8(c, c.esi) != 0) {
    recomp::wr8(c, c.edi++, recomp::rd8(c, c.esi++));
    // A text of 80 or more characters is cut here, with edi on the byte after the 80th for the
    // terminator.
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::wr8(c, c.edi, 0);
  // ecx holds the room left: a five-character text leaves 75, so the length is 5.
  recomp::wr16(c, record + prompt_line_length, static_cast<u16>(prompt_text_room - c.ecx));
  c.eax = 0xFFFFFFFF;
  c.edi = record + prompt_line_marks;
  for (c.ecx = 3; c.ecx != 0; --c.ecx, c.edi += 4) recomp::wr32(c, c.edi, c.eax);
  recomp::guest_return(c);
}

void enter_pointer_mode_8(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::enter_pointer_mode_8;
  recomp::function_entry(c, self);
  put(c, L::pointer_mode_8_cleared, 0);
  put(c, L::selection_state, pointer_mode_8);
  c.esi = L::pointer_mode_8_text;
  c.ecx = 0xFFFFFFFF;
  GUEST_CALL(c, L::prompt_stub, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace kolv
