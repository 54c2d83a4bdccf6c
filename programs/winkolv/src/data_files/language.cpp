// The language set-up. All of a language's data lies in the game's data
// image, one copy per language; the set-up selects the current language's
// copies and copies them into place: the keyboard layout (DOS release), the
// text table, five data-file names and a short list of texts.
#include "data_files/language.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u32 keyboard_layout_size = 178;
constexpr u32 text_table_limit = 300;
constexpr u32 text_list_limit = 16;
constexpr u32 text_list_stride = 56;

// The five file names: buffer, language 1's slot and the slot width.
struct NameSlots {
  u32 buffer, first_slot, width;
};

template <class L>
constexpr NameSlots name_slots[5] = {
    {L::archive_name_a, L::archive_name_a_slots, 11}, {L::archive_name_b, L::archive_name_b_slots, 12},
    {L::entry_name_c, L::entry_name_c_slots, 13},     {L::entry_name_d, L::entry_name_d_slots, 13},
    {L::entry_name_e, L::entry_name_e_slots, 12},
};

template <class L>
u32 keyboard_layout(u8 language) {
  switch (language) {
    case 2: return L::keyboard_layout_2;
    case 3: return L::keyboard_layout_3;
    case 4: return L::keyboard_layout_4;
    case 5: return L::keyboard_layout_5;
    default: return L::keyboard_layout_1;
  }
}

// The languages whose save-menu questions begin with "N".
template <class L>
bool questions_take_n(u8 language) {
  if constexpr (L::is_dos) return language == 2 || language == 4;
  return language == 2 || language == 4 || language == 6 || language == 7;
}

}  // namespace

template <class L>
void set_up_language(CpuState& c) {
  recomp::function_entry(c, L::set_up_language);
  GUEST_CALL(c, L::install_keyboard_layout, recomp::return_point(L::set_up_language, 1));
  const u8 language = get(c, L::game_language);
  if (language < 1 || language > L::supported_languages) return recomp::guest_return(c);

  // The five names. ECX is not loaded: each copy counts down what the
  // caller left in ECX and the copies before it left of that.
  for (u32 k = 0; k < 5; ++k) {
    const NameSlots& n = name_slots<L>[k];
    c.esi = n.first_slot + (language - 1u) * n.width;
    c.edi = n.buffer;
    GUEST_CALL(c, L::copy_name_string, recomp::return_point(L::set_up_language, 2 + k));
  }
  c.esi = L::language_text_sources + (language - 1u) * L::language_text_source_stride;
  GUEST_CALL(c, L::load_text_table, recomp::return_point(L::set_up_language, 7));
  if (language == 1) return recomp::guest_return(c);

  c.esi = L::text_list_sources_2 + (language - 2u) * text_list_stride;
  GUEST_CALL(c, L::copy_text_list, recomp::return_point(L::set_up_language, 8));
  if (questions_take_n<L>(language)) {
    wr8(c, L::slot_question_a_text, 'N');
    wr8(c, L::slot_question_b_text, 'N');
  }
  recomp::guest_return(c);
}

template <class L>
void install_keyboard_layout(CpuState& c) {
  recomp::function_entry(c, L::install_keyboard_layout);
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    c.esi = keyboard_layout<L>(get(c, L::keyboard_language));
    c.edi = L::keyboard_scan_code_table + get(c, L::keyboard_block_offset);
    c.ecx = keyboard_layout_size;
    recomp::move_string(c, 1, 1);
  } else {
    // The Windows release installs no layout: the block's address goes to
    // an empty hook. The block is no data this module reads.
    recomp::push32(c, 0);
    GUEST_CALL(c, L::empty_hook, recomp::return_point(L::install_keyboard_layout, 1));
    c.esp += 4;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void copy_name_string(CpuState& c) {
  recomp::function_entry(c, L::copy_name_string);
  for (;;) {
    const u8 byte = rd8(c, c.esi);
    wr8(c, c.edi, byte);
    ++c.esi, ++c.edi;
    if (byte == 0 || --c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void load_text_table(CpuState& c) {
  recomp::function_entry(c, L::load_text_table);
  c.edi = L::language_text_table;
  for (u32 copied = 0; copied < text_table_limit; ++copied) {
    const u32 entry = rd32(c, c.esi);
    if (entry == 0xFFFFFFFFu) break;
    wr32(c, c.edi, entry);
    c.esi += 4, c.edi += 4;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void copy_text_list(CpuState& c) {
  recomp::function_entry(c, L::copy_text_list);
  c.edi = L::text_list_destinations;
  for (c.ecx = text_list_limit; c.ecx != 0; --c.ecx) {
    const u32 destination = rd32(c, c.edi);
    if (destination == 0xFFFFFFFFu) return recomp::guest_return(c);
    const u32 source = rd32(c, c.esi);
    for (u32 i = 0; i < 16; ++i) {
      const u8 byte = rd8(c, source + i);
      wr8(c, destination + i, byte);
      if (byte == 0) break;
      recomp::service_check(c);
    }
    c.esi += 4, c.edi += 4;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template void set_up_language<Dos>(CpuState&);
template void set_up_language<Win>(CpuState&);
template void install_keyboard_layout<Dos>(CpuState&);
template void install_keyboard_layout<Win>(CpuState&);
template void copy_name_string<Dos>(CpuState&);
template void copy_name_string<Win>(CpuState&);
template void load_text_table<Dos>(CpuState&);
template void load_text_table<Win>(CpuState&);
template void copy_text_list<Dos>(CpuState&);
template void copy_text_list<Win>(CpuState&);

}  // namespace kolv
