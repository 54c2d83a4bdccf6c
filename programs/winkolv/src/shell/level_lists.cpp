// The list boxes of the level dialogs: the level table's lines joined from
// its cells, and the levels that a kind of network game offers.
#include "shell/guest_text.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

constexpr u32 lb_add_string = 0x180;
// Ends a level list, so 0xFF can't be a level number in one.
constexpr u32 list_end = 0xFF;
constexpr u32 list_entry_room = 100;

// The code-page 1252 character of each code-page 437 character from 0x80 to
// 0xA8; the peseta sign, which 1252 lacks, becomes P.
constexpr u8 code_page_1252[41] = {0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC,
                                   0xC4, 0xC5, 0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2,
                                   0xA3, 0xA5, 'P',  0x83, 0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF};

// The record size is read from guest memory at each call, so it must be set before a level's
// address is worked out.
u32 level_record(CpuState& c, u32 level) { return L::level_records + level * get(c, L::level_record_size); }

}  // namespace

// Builds one list line over several calls, with the column position x choosing the step. The
// unfinished line stays in the data_file_path buffer between calls, so a row's cells must come in
// order and nothing else may write that buffer until the row is sent.
void add_column_text_to_list(CpuState& c) {
  constexpr recomp::Routine self = L::add_column_text_to_list;
  recomp::function_entry(c, self);
  const u32 x = stack_argument(c, 1), text = stack_argument(c, 3);
  // The unsigned test passes x from 34 to 270; 33 wraps to a huge value and is turned away too.
  if (x - 34 > 236) return recomp::guest_return(c);
  static constexpr u32 labels[] = {L::column_row_start, L::column_cell, L::column_row_end, L::column_nothing};
  const u32 index = rd8(c, L::column_action_index + (x - 34));
  const recomp::SwitchTarget target = recomp::switch_target(c, L::column_action_blocks, index, labels);
  if (target.label < 0) return recomp::call_guest_address(c, target.address);
  const u32 line = L::data_file_path;
  switch (target.label) {
    case 0:
      // The sprintf overwrites the buffer, which drops the previous row; the other cases only
      // append.
      GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), line, L::list_separator_text);
      append_guest_text(c, line, text);
      append_guest_text(c, line, L::first_cell_suffix_text);
      break;
    case 1:
      append_guest_text(c, line, L::list_separator_text);
      append_guest_text(c, line, text);
      break;
    case 2:
      append_guest_text(c, line, L::list_separator_text);
      append_guest_text(c, line, text);
      // Only the row's last column sends the line, so a row without it never appears in the list
      // box.
      GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 2), get(c, L::level_table_list_box),
                        lb_add_string, 0, line);
      break;
    default:
      break;
  }
  recomp::guest_return(c);
}

// A game type without a list counts as an empty list; the lines stop where
// the table of list entries ends.
void fill_level_list(CpuState& c) {
  recomp::function_entry(c, L::fill_level_list);
  // The calls in the loop may change ECX, so the caller's value is put back at the end.
  const u32 ecx = c.ecx;
  const u32 type = get(c, L::network_game_type);
  const u32 list = type == 2   ? L::network_level_list_2
                   : type == 3 ? L::network_level_list_3
                   : type == 4 ? L::network_level_list_4
                               : 0;
  // The list's first byte is also the result in EAX: 0xFF tells the caller that there was nothing
  // to list.
  const u32 first = list != 0 ? rd8(c, list) : list_end;
  if (first != list_end) {
    const u64 room = recomp::guest_room(list);
    u32 lines = 0;
    for (u64 i = 0; i < room && lines < list_entry_room; ++i) {
      const u32 level = rd8(c, static_cast<u32>(list + i));
      if (level == list_end) break;
      if (rd8(c, L::level_available_table + level) != 0) {
        wr32(c, L::level_list_entries + 4 * lines++, level);
        GUEST_CALL_CDECL(c, L::add_level_name_to_list, return_point(L::fill_level_list, 1), level_record(c, level));
      }
      recomp::service_check(c);
    }
  }
  c.eax = first;
  c.ecx = ecx;
  recomp::guest_return(c);
}

void level_at_list_index(CpuState& c) {
  recomp::function_entry(c, L::level_at_list_index);
  // The index must be that of a line which fill_level_list stored.
  c.eax = rd32(c, L::level_list_entries + 4 * stack_argument(c, 1));
  recomp::guest_return(c);
}

void select_level_record(CpuState& c) {
  recomp::function_entry(c, L::select_level_record);
  const u32 level = stack_argument(c, 1);
  const u32 available = rd8(c, L::level_available_table + level);
  // An unavailable level selects a fixed text in place of a record, so the selected pointer still
  // leads to something that can be shown.
  c.eax = available != 0 ? level_record(c, level) : L::missing_level_text;
  put(c, L::selected_level_record, c.eax);
  // CL carries the availability byte next to the pointer in EAX, which is nonzero in both cases.
  recomp::set_cl(c, available);
  recomp::guest_return(c);
}

void add_level_name_to_list(CpuState& c) {
  recomp::function_entry(c, L::add_level_name_to_list);
  const u32 name = stack_argument(c, 1);
  // The conversion never makes a zero byte, so the length stays as it was.
  const u32 length = guest_text_length(c, name);
  for (u32 i = 0; i < length; ++i) {
    const u32 at = name + i;
    // The name is changed in place, before the copy below takes it. Byte 0x81 reads entry 1 and
    // becomes 0xFC; bytes outside 0x80 to 0xA8 stay as they are.
    if (const u8 byte = rd8(c, at); byte >= 0x80 && byte <= 0xA8) wr8(c, at, code_page_1252[byte - 0x80]);
    recomp::service_check(c);
  }
  // This is the same buffer in which add_column_text_to_list gathers its rows, so a name added in
  // the middle of a row would overwrite it.
  copy_guest_text(c, L::data_file_path, name);
  GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(L::add_level_name_to_list, 1), get(c, L::level_list_box),
                    lb_add_string, 0, L::data_file_path);
  recomp::guest_return(c);
}

}  // namespace kolv
