// The text fields of the link set-up screens: the telephone number, the
// three modem strings and the link set-up screen's text row.
//
// A click on a field starts its entry: the press routine notes the field,
// its saved copy, how many characters it may hold and whether it may be
// left empty, counts the characters already in it (typing appends), drops
// the waiting keys and takes the pointer off the display. From then on the
// screen hands each frame's key to a key editor until Enter keeps the text
// or Esc puts the saved copy back. While an entry runs (`text_entry_flag`
// holds the field's number) the screens' hot-spot handlers do nothing.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u8 key_backspace = 8, key_enter = 13, key_comma = ',', key_caret = '^';
inline constexpr u8 no_screen_key = 255;
inline constexpr u8 extra_text_chars_end = 255;
inline constexpr u8 telephone_number_capacity = 14, link_text_entry_capacity = 5;
inline constexpr u8 modem_text_1_capacity = 32, modem_text_2_capacity = 12, modem_text_3_capacity = 12;
// Where the second and third modem strings' copies lie after the first's.
inline constexpr u32 modem_text_2_snapshot_offset = 35, modem_text_3_snapshot_offset = 52;

// The press routines that start an entry.
template <class L>
void begin_telephone_number_entry(CpuState& c);
template <class L>
void begin_link_text_entry(CpuState& c);
template <class L>
void begin_modem_text_1_entry(CpuState& c);
template <class L>
void begin_modem_text_2_entry(CpuState& c);
template <class L>
void begin_modem_text_3_entry(CpuState& c);
// Hover over modem string field 1..4: its look for the next frame.
template <class L>
void hover_modem_text_1(CpuState& c);
template <class L>
void hover_modem_text_2(CpuState& c);
template <class L>
void hover_modem_text_3(CpuState& c);
template <class L>
void hover_modem_text_4(CpuState& c);

// The key editors (DOS only), on `screen_key_char`: the telephone number
// takes digits and commas; the modem strings take digits, letters (stored
// as capitals, or as control codes with Ctrl) and the characters of
// `extra_text_chars`, and a Backspace takes a caret with the character
// after it.
void edit_telephone_number_key(CpuState& c);
void edit_text_field_key(CpuState& c);
// CF = 1 when AL is one of `extra_text_chars` (DOS only).
void is_extra_text_char(CpuState& c);

}  // namespace kolv
