// The question the save menu asks before it writes over a used slot, and
// the DOS release's other loop for the same box and its plain key wait.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Bytes of a slot's description that the question shows at most.
inline constexpr u32 slot_description_bytes = 40;
// Characters of the question's text that come before the slot number.
inline constexpr u32 overwrite_question_length = 22;
// Offset of the description in the second line.
inline constexpr u32 prompt_description_offset = 4;

template <class L>
void confirm_overwrite_slot(CpuState& c);
void confirm_slot_choice(CpuState& c);
template <class L>
void draw_overwrite_prompt(CpuState& c);
void wait_for_yes_key(CpuState& c);

}  // namespace kolv
