// The table of the level records: per row the row's number, the title of
// the rating stored with the best result, the best score (5 digits) and its
// time (minutes and seconds, 2 digits each). The DOS release draws 20 rows
// for levels 1-20 on the screen in two columns of ten; the Windows release
// hands each text with its position to the records dialog, a page of rows
// 0-19 or 20-34 whose levels come from a row-to-level table.
#include "pictures/level_records_table.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 screen_width = 320;
constexpr u32 row_height = 10;
constexpr u32 first_line_y = 68;
constexpr u32 number_x = 34, title_x = 56, score_x = 101, time_x = 130;
constexpr i32 right_column_x = 140;
constexpr i32 right_column_y = -100;
constexpr i32 second_page_right_column_y = -80;
constexpr u32 second_page_start = 20;
constexpr u32 first_page_rows = 20;

enum Site : u32 {
  format_number = 1,
  draw_number,
  draw_title,
  format_score,
  draw_score,
  format_minutes,
  format_seconds,
  draw_time,
};

// One row of the table: the row index, its level and the first row of the
// page.
struct Row {
  u32 index, level, first;
};

// The digits of a value, exactly `digits` of them, into a text of the game's
// data (the routine writes no terminator).
template <class L>
[[nodiscard]] bool format_digits(CpuState& c, u32 value, u32 digits, u32 destination, Site site) {
  c.edx = value;
  recomp::set_cx(c, digits);
  c.edi = destination;
  GUEST_CALL_OR(c, L::write_decimal_digits, return_point(L::draw_level_records_table, site), false);
  return true;
}

// Hands one text to the screen or the dialog at (x, y) of the row.
template <class L>
[[nodiscard]] bool put_text(CpuState& c, const Row& row, u32 x, u32 text, Site site) {
  constexpr recomp::Routine self = L::draw_level_records_table;
  const u32 left = x + static_cast<u32>(i32{get(c, L::records_column_x)});
  const u32 line = (row.index - row.first) * row_height + first_line_y;
  const u32 y = line + static_cast<u32>(i32{get(c, L::records_column_y)});
  if constexpr (L::is_dos) {
    c.eax = left, c.ebx = y, c.esi = text;
    push32(c, row.index);
    GUEST_CALL_OR(c, L::draw_clipped_text_font_b, return_point(self, site), false);
    static_cast<void>(pop32(c));
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::set_records_dialog_text, {left, y, text}, return_point(self, site)),
                   false);
    recomp::pop_all_registers(c);
  }
  return true;
}

template <class L>
[[nodiscard]] bool draw_row(CpuState& c, const Row& row) {
  GUEST_GO_ON_OR(format_digits<L>(c, row.index + 1, 2, L::records_row_number_text, format_number), false);
  GUEST_GO_ON_OR(put_text<L>(c, row, number_x, L::records_row_number_text, draw_number), false);
  const u32 rating = rd32(c, L::level_rating_column + 4 * row.level);
  GUEST_GO_ON_OR(put_text<L>(c, row, title_x, rd32(c, L::rating_titles + 4 * rating), draw_title), false);
  GUEST_GO_ON_OR(format_digits<L>(c, rd32(c, L::level_score_column + 4 * row.level), 5, L::records_score_text,
                                  format_score),
                 false);
  GUEST_GO_ON_OR(put_text<L>(c, row, score_x, L::records_score_text, draw_score), false);
  const u32 time = L::level_time_column + 4 * row.level;
  GUEST_GO_ON_OR(format_digits<L>(c, rd16(c, time), 2, L::records_time_text, format_minutes), false);
  GUEST_GO_ON_OR(format_digits<L>(c, rd16(c, time + 2), 2, L::records_time_text + 3, format_seconds), false);
  GUEST_GO_ON_OR(put_text<L>(c, row, time_x, L::records_time_text, draw_time), false);
  return true;
}

}  // namespace

// The Windows page starts at row 0 or 20 (the records dialog sets no other);
// a start outside the 35 rows shows nothing.
template <class L>
void draw_level_records_table(CpuState& c) {
  recomp::function_entry(c, L::draw_level_records_table);
  if constexpr (L::is_dos) {
    put(c, L::view_width, screen_width);
    put(c, L::records_column_x, 0);
    put(c, L::records_column_y, 0);
    for (u32 r = 0; r < L::records_row_count; ++r) {
      if (r == first_page_rows / 2) {
        put(c, L::records_column_x, right_column_x);
        put(c, L::records_column_y, right_column_y);
      }
      if (!draw_row<L>(c, Row{r, r + 1, 0})) return;
      recomp::service_check(c);
    }
  } else {
    recomp::push_all_registers(c);
    put(c, L::view_width, screen_width);
    const u32 first = static_cast<u32>(get(c, L::records_page_start));
    put(c, L::records_column_x, 0);
    put(c, L::records_column_y, 0);
    for (u32 r = first; r < L::records_row_count;) {
      if (r == second_page_start + 8) {
        put(c, L::records_column_x, right_column_x);
        put(c, L::records_column_y, second_page_right_column_y);
      }
      if (r == first_page_rows / 2) {
        put(c, L::records_column_x, right_column_x);
        put(c, L::records_column_y, right_column_y);
      }
      if (!draw_row<L>(c, Row{r, rd8(c, L::records_row_level_map + r), first})) return;
      ++r;
      if (r == first_page_rows || r == L::records_row_count) break;
      recomp::service_check(c);
    }
    recomp::pop_all_registers(c);
  }
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_level_records_table)

}  // namespace kolv
