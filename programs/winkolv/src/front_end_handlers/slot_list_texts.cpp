// Every save slot is a file that begins with a 43-byte header: format byte,
// 40-byte description, level word. The menus list the ten slots of the
// first set (and a slot screen of the running game the ten of a second
// set) from three tables: the description buffers, and per slot the
// header's format byte and the low byte of its level word, 255 marking a
// slot without a saved game.
//
// The header readers leave the format byte and level word of the last
// header read in two globals; the table scans copy them whether the read
// succeeded or not, so a slot that cannot be read shows what the last read
// left there. The slot files are kept readable instead: at start-up and
// after a failed save every slot whose header cannot be read gets a fresh
// file holding the empty-slot text.
//
// The list entry under the cursor has its first 16 bytes copied into the
// description buffer: a slot's description (or the empty-slot text), or,
// while the list shows levels, the start of the level's record.
#include "front_end_handlers/slot_list_texts.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::Routine;

constexpr u32 slot_count = 10;
constexpr u8 no_saved_game = 255;
constexpr u32 entry_text_bytes = 16;
constexpr u32 slot_entry_mask = 15;
constexpr u32 level_entry_mask = 63;
constexpr u32 level_record_size = 240;

u32 slot_pointer(CpuState& c, u32 table, u32 slot) { return recomp::rd32(c, table + 4 * slot); }

// The loop of the two table scans: each slot's header through `reader`,
// then its two bytes into the tables. `clear_level` (the Windows scan of
// the second set) first marks the level byte of the last header read as 255.
template <class L>
void scan_slot_headers(CpuState& c, Routine self, u32 descriptions, Routine reader, bool clear_level) {
  recomp::function_entry(c, self);
  c.eax = 0;
  for (;;) {
    c.esi = slot_pointer(c, descriptions, c.eax);
    recomp::push32(c, c.eax);
    if (clear_level) recomp::wr8(c, L::header_level_word.address, no_saved_game);
    GUEST_CALL(c, reader, return_point(self, 1));
    c.eax = recomp::pop32(c);
    recomp::wr8(c, L::slot_format_bytes + c.eax, get(c, L::header_format_byte));
    recomp::set_bl(c, static_cast<u8>(get(c, L::header_level_word)));
    recomp::wr8(c, L::slot_level_bytes + c.eax, recomp::bl(c));
    if (++c.eax == slot_count) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// REP MOVSB of an entry's first 16 bytes into the description buffer.
template <class L>
void copy_entry_text(CpuState& c, u32 source) {
  c.esi = source;
  c.edi = L::description_buffer;
  c.ecx = entry_text_bytes;
  recomp::move_string(c, 1, 1);
}

}  // namespace

template <class L>
void read_slot_headers(CpuState& c) {
  scan_slot_headers<L>(c, L::read_slot_headers, L::slot_description_ptrs, L::read_save_slot_header, false);
}

template <class L>
void read_alt_slot_headers(CpuState& c) {
  scan_slot_headers<L>(c, L::read_alt_slot_headers, L::alt_slot_description_ptrs, L::read_alt_save_slot_header,
                       !L::is_dos);
}

template <class L>
void prepare_save_slots(CpuState& c) {
  constexpr Routine self = L::prepare_save_slots;
  recomp::function_entry(c, self);
  c.eax = 0;
  for (;;) {
    c.esi = slot_pointer(c, L::slot_description_ptrs, c.eax);
    recomp::push32(c, c.eax);
    GUEST_CALL(c, L::read_save_slot_header, return_point(self, 1));
    c.eax = recomp::pop32(c);
    if (c.cf) {
      // Whether the fresh file could be written is not looked at.
      recomp::push32(c, c.eax);
      c.esi = get(c, L::empty_slot_text_ptr);
      GUEST_CALL(c, L::create_save_slot_file, return_point(self, 2));
      c.eax = recomp::pop32(c);
    }
    if (++c.eax == slot_count) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void fetch_list_entry_text(CpuState& c) {
  recomp::function_entry(c, L::fetch_list_entry_text);
  if (get(c, L::level_list_mode) != 0) {
    c.eax &= level_entry_mask;
    c.ecx = c.eax;
    if constexpr (!L::is_dos) c.eax = recomp::rd8(c, L::level_list_order + c.eax);
    const u32 level = c.eax;
    // AX = AL x 240; the upper half is already 0.
    c.eax = (c.eax & 0xFF) * level_record_size;
    copy_entry_text<L>(c, L::level_records + c.eax);
    c.eax = level;
    return recomp::guest_return(c);
  }
  c.eax &= slot_entry_mask;
  c.ecx = c.eax;
  u32 text;
  if (get(c, L::slot_description_select) != 0) {
    text = slot_pointer(c, L::alt_slot_description_ptrs, c.ecx);
  } else {
    text = slot_pointer(c, L::slot_description_ptrs, c.ecx);
    if (recomp::rd8(c, L::slot_level_bytes + c.ecx) == no_saved_game) text = get(c, L::empty_slot_text_ptr);
  }
  copy_entry_text<L>(c, text);
  recomp::guest_return(c);
}

template <class L>
void fetch_alt_slot_text(CpuState& c) {
  recomp::function_entry(c, L::fetch_alt_slot_text);
  c.eax &= slot_entry_mask;
  c.ecx = c.eax;
  copy_entry_text<L>(c, slot_pointer(c, L::alt_slot_description_ptrs, c.eax));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(read_slot_headers)
KOLV_FOR_BOTH_RELEASES(read_alt_slot_headers)
KOLV_FOR_BOTH_RELEASES(prepare_save_slots)
KOLV_FOR_BOTH_RELEASES(fetch_list_entry_text)
KOLV_FOR_BOTH_RELEASES(fetch_alt_slot_text)

}  // namespace kolv
