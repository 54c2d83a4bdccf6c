// Compiled code of the DOS release that prints through the game's own
// run-time library: texts from the game's data are passed to its print
// routines as they are. The routines keep a frame in EBP with the locals
// below it.
#include "object_geometry/diagnostics.h"

#include <initializer_list>
#include <iterator>
#include <vector>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using D = Dos;

namespace {

// Stride of the text table: code 2 starts at offset 70.
constexpr u32 ERROR_TEXT_SIZE = 35;
constexpr u32 ERROR_TEXT_COUNT = 13;
constexpr u32 PART_COUNT = 256;
constexpr u32 PART_RECORD_SIZE = 44;
constexpr u32 DETAIL_RECORD_SIZE = 42;
// Lines counted for one record: 2 for index and kind lead, 2 for kind and name, 9 for the table of
// levels, 2 for total and average, 2 for the separator, 17 in all. It has to follow any change to
// the prints, or the page breaks shift.
constexpr u32 RECORD_LINES = 17;
constexpr u32 HEADER_LINES = 3;
// Weight byte that leaves an attribute out of the total and the average; a weight of 0 still
// counts.
constexpr u32 no_weight = 255;

namespace Part {
constexpr u32 in_use = 0;
constexpr u32 kind = 1;
constexpr u32 name = 2;
constexpr u32 detail = 34;
}  // namespace Part
// Offset in the detail record of the byte that picks the row of weights.
constexpr u32 DETAIL_CLASS = 1;

// The prompt's frame, below its saved EBP.
namespace Prompt {
// Distances below the saved EBP, to be subtracted from the frame address.
constexpr u32 action = 4;
constexpr u32 key = 8;
constexpr u32 eax = 12;
constexpr u32 code = 16;
constexpr u32 cx = 20;
constexpr u32 ebx = 24;
constexpr u32 size = 24;
}  // namespace Prompt

// The report's frame.
namespace Report {
// How many attributes of the current record had a weight; the average's divisor.
constexpr u32 weighted = 4;
constexpr u32 lines = 8;
constexpr u32 index = 12;
constexpr u32 row = 16;
constexpr u32 detail = 20;
constexpr u32 record = 24;
constexpr u32 edx = 28;
constexpr u32 eax = 32;
constexpr u32 size = 32;
}  // namespace Report

// Prints to the report's stream; whether the routine goes on.
[[nodiscard]] bool print(CpuState& c, u32 return_address, u32 text, std::initializer_list<u32> values = {}) {
  std::vector<u32> arguments = {D::report_stream, text};
  arguments.insert(arguments.end(), values.begin(), values.end());
  // The library routine keeps EBX and EDX; the frame is the caller's EBP.
  const u32 frame = c.ebp;
  // Pushed last to first, so the stream ends up on top of the stack, then the text, then the
  // values.
  for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) push32(c, *it);
  const bool goes_on = recomp::call_guest(c, D::print_formatted_to_stream, return_address);
  // The caller removes the arguments: three values with stream and text make 20 bytes.
  c.esp += 4 * static_cast<u32>(arguments.size());
  c.ebp = frame;
  return goes_on;
}

// The frame of a routine of the module: `saved` pushed in order, EBP the
// frame, `locals` bytes below it; leaving it pops them back in reverse.
void enter_frame(CpuState& c, std::initializer_list<u32> saved, u32 locals) {
  // The values were all read before the first push, so an EBP in the list is still the caller's.
  for (const u32 v : saved) push32(c, v);
  c.ebp = c.esp;
  c.esp -= locals;
}
void leave_frame(CpuState& c, u32 frame, std::initializer_list<u32*> saved) {
  // Resetting ESP drops the locals; the pops then have to name the same registers as
  // `enter_frame`, or values land in the wrong ones.
  c.esp = frame;
  for (auto it = std::rbegin(saved); it != std::rend(saved); ++it) **it = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

// Asks for I(gnore), R(etry), A(bort) or F(ail) until one of the eight
// letters comes; the code's text is printed only for the 13 codes the table
// holds.
void ask_critical_error_action(CpuState& c) {
  constexpr recomp::Routine self = D::ask_critical_error_action;
  recomp::function_entry(c, self);
  enter_frame(c, {c.esi, c.edi, c.ebp}, Prompt::size);
  const u32 frame = c.ebp;
  wr32(c, frame - Prompt::eax, c.eax);
  wr32(c, frame - Prompt::code, c.edx);
  recomp::wr16(c, frame - Prompt::cx, recomp::cx(c));
  wr32(c, frame - Prompt::ebx, c.ebx);
  u32 action = 0;
  // The service check runs after each pass, so waiting for a valid key does not starve it.
  for (bool answered = false; !answered; recomp::service_check(c)) {
    GUEST_CALL_CDECL(c, D::print_formatted_to_console, return_point(self, 1), D::critical_error_lead_in);
    const u32 code = rd32(c, frame - Prompt::code);
    // The comparison is unsigned: 12 prints the text at offset 420, while 13 or a negative code
    // goes straight to the question.
    if (code < ERROR_TEXT_COUNT)
      GUEST_CALL_CDECL(c, D::print_formatted_to_console, return_point(self, 2),
                       D::critical_error_texts + ERROR_TEXT_SIZE * code);
    GUEST_CALL_CDECL(c, D::print_formatted_to_console, return_point(self, 3), D::critical_error_question);
    GUEST_CALL(c, D::read_key_without_echo, return_point(self, 4));
    wr32(c, frame - Prompt::key, c.eax);
    // Taken as answered unless the default case clears it, which asks the whole question again.
    answered = true;
    // All of EAX is compared, so a letter with higher bits set is not accepted. The results 0 to 3
    // are the action codes of the DOS critical-error handler.
    switch (c.eax) {
      case 'I':
      case 'i':
        action = 0;
        break;
      case 'R':
      case 'r':
        action = 1;
        break;
      case 'A':
      case 'a':
        action = 2;
        break;
      case 'F':
      case 'f':
        action = 3;
        break;
      default:
        answered = false;
    }
  }
  wr32(c, frame - Prompt::action, action);
  c.eax = action;
  leave_frame(c, frame, {&c.esi, &c.edi, &c.ebp});
}

// EAX is the first part record and EDX the base of the detail records. Both go into the frame, as
// do the counters, because the calls in between may change the registers. When a print says not to
// go on, the routine returns at once without unwinding its frame.
void print_part_table_report(CpuState& c) {
  constexpr recomp::Routine self = D::print_part_table_report;
  recomp::function_entry(c, self);
  enter_frame(c, {c.ebx, c.ecx, c.esi, c.edi, c.ebp}, Report::size);
  const u32 frame = c.ebp;
  const auto slot = [frame](u32 offset) { return frame - offset; };
  wr32(c, slot(Report::eax), c.eax);
  wr32(c, slot(Report::edx), c.edx);
  wr32(c, slot(Report::lines), 0);
  wr32(c, slot(Report::record), c.eax);
  const auto add_lines = [&c, &slot](u32 n) { wr32(c, slot(Report::lines), rd32(c, slot(Report::lines)) + n); };
  if (!print(c, return_point(self, 1), D::report_header_text)) return;
  add_lines(HEADER_LINES);
  // The page length is the signed upper half of the dword: 0x003C0000 gives 60 lines.
  const i32 page_length = static_cast<i32>(rd32(c, D::report_page_length_dword.address)) >> 16;
  for (wr32(c, slot(Report::index), 0); static_cast<i32>(rd32(c, slot(Report::index))) < static_cast<i32>(PART_COUNT);
       recomp::service_check(c)) {
    const u32 r = rd32(c, slot(Report::record));
    if (rd8(c, r + Part::in_use) != 0) {
      // A record is never begun unless it ends short of the page length. With 60 lines the header
      // leaves the count at 3, three records bring it to 54, and the fourth would reach 71, so the
      // break comes first.
      if (static_cast<i32>(rd32(c, slot(Report::lines)) + RECORD_LINES) >= page_length) {
        if (!print(c, return_point(self, 2), D::report_page_break_text)) return;
        wr32(c, slot(Report::lines), 0);
      }
      // The part's detail byte is an index: 3 selects the record 126 bytes past the base.
      const u32 detail = rd32(c, slot(Report::edx)) + DETAIL_RECORD_SIZE * rd8(c, r + Part::detail);
      wr32(c, slot(Report::detail), detail);
      wr32(c, slot(Report::row), rd32(c, D::class_weight_rows + 4 * rd8(c, detail + DETAIL_CLASS)));
      wr32(c, slot(Report::weighted), 0);
      // The total is a global because `print_weighted_attribute` adds to it; the count beside it
      // grows by that routine's return value. Both start afresh for each record.
      put(c, D::report_weighted_total, 0);
      // The record's lines: text, the byte shown (or none), the row byte
      // that weights it (or none).
      constexpr u32 none = 0xFFFFFFFFu;
      struct Line {
        u32 text, byte, weight;
      };
      // The detail and picture bytes have no weight, so the level at offset 36 takes row byte 6,
      // not 8.
      const Line levels[] = {
          {D::report_level_1_text, 28, 0}, {D::report_level_2_text, 29, 1},  {D::report_level_3_text, 30, 2},
          {D::report_level_4_text, 31, 3}, {D::report_level_5_text, 32, 4},  {D::report_level_6_text, 33, 5},
          {D::report_detail_text, 34, none}, {D::report_picture_text, 35, none}, {D::report_level_7_text, 36, 6},
      };
      // Each call needs its own return site, numbered in the order of the calls. A weighted line
      // uses two and an unweighted one, so the nine lines take 7 to 22 and the separator 25.
      u32 site = 3;
      if (!print(c, return_point(self, site++), D::report_index_text, {rd32(c, slot(Report::index))})) return;
      if (!print(c, return_point(self, site++), D::report_kind_lead_text)) return;
      add_lines(2);
      // Only AL is replaced; the upper 24 bits of EAX stay.
      c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, r + Part::kind);
      GUEST_CALL(c, D::print_part_kind_name, return_point(self, site++));
      // `print` preserves whatever EBP it finds, so the report's frame is put back after a direct
      // call.
      c.ebp = frame;
      add_lines(1);
      // The name is passed as an address inside the record, not as a value.
      if (!print(c, return_point(self, site++), D::report_name_text, {r + Part::name})) return;
      add_lines(1);
      for (const Line& line : levels) {
        const u32 value = rd8(c, r + line.byte);
        if (!print(c, return_point(self, site++), line.text, {value})) return;
        if (line.weight != none) {
          c.eax = value;
          c.edx = rd8(c, rd32(c, slot(Report::row)) + line.weight);
          GUEST_CALL(c, D::print_weighted_attribute, return_point(self, site++));
          c.ebp = frame;
          wr32(c, slot(Report::weighted), rd32(c, slot(Report::weighted)) + c.eax);
        }
        add_lines(1);
      }
      const u32 total = get(c, D::report_weighted_total);
      if (!print(c, return_point(self, site++), D::report_total_text, {total})) return;
      add_lines(1);
      // A signed division of the game's values: no weighted attribute stops
      // the game as a zero divisor does.
      c.eax = total;
      // EDX:EAX is the total sign-extended to 64 bits. The divisor is the number of weighted
      // attributes, not the sum of weights: 60 at weight 2 and 30 at weight 1 give 150 / 2 = 75.
      c.edx = static_cast<i32>(total) < 0 ? 0xFFFFFFFFu : 0;
      recomp::divide_i32(c, rd32(c, slot(Report::weighted)));
      if (!print(c, return_point(self, site++), D::report_average_text, {c.eax})) return;
      add_lines(1);
      if (!print(c, return_point(self, site++), D::report_separator_text)) return;
      add_lines(2);
    }
    // Unused records are stepped over too, so the printed index is the slot's place in the table.
    wr32(c, slot(Report::record), r + PART_RECORD_SIZE);
    wr32(c, slot(Report::index), rd32(c, slot(Report::index)) + 1);
  }
  leave_frame(c, frame, {&c.ebx, &c.ecx, &c.esi, &c.edi, &c.ebp});
}

// Takes the level in EAX and the weight in EDX, and returns 1 in EAX if it added to the total,
// otherwise 0.
void print_weighted_attribute(CpuState& c) {
  constexpr recomp::Routine self = D::print_weighted_attribute;
  recomp::function_entry(c, self);
  // EDX is not among the saved registers, so it is held here and put back before leaving.
  const u32 edx = c.edx;
  enter_frame(c, {c.ebx, c.ecx, c.esi, c.edi, c.ebp}, 12);
  const u32 frame = c.ebp;
  wr32(c, frame - 12, c.eax);
  wr32(c, frame - 8, c.edx);
  const u32 level = c.eax, weight = c.edx;
  u32 result = 0;
  if (weight == no_weight) {
    if (!print(c, return_point(self, 1), D::report_no_weight_text)) return;
  } else {
    const u32 product = static_cast<u32>(static_cast<i32>(level) * static_cast<i32>(weight));
    if (!print(c, return_point(self, 2), D::report_weighting_text, {level, weight, product})) return;
    put(c, D::report_weighted_total, get(c, D::report_weighted_total) + product);
    result = 1;
  }
  wr32(c, frame - 4, result);
  c.eax = result;
  c.edx = edx;
  leave_frame(c, frame, {&c.ebx, &c.ecx, &c.esi, &c.edi, &c.ebp});
}

// Entered at the start, it builds the frame and picks a block; entered at a block, it relies on
// EBP already holding that frame. Both ways leave through the same unwinding.
void print_name_by_index(CpuState& c, const NamePrint& names, int block) {
  if (block < 0) {
    enter_frame(c, {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}, 8);
    const u32 frame = c.ebp;
    recomp::wr8(c, frame - 4, recomp::al(c));
    recomp::wr8(c, frame - 8, rd8(c, frame - 4));
    const u8 code = rd8(c, frame - 8);
    // For a larger code `block` stays -1, so the print is skipped and the frame still unwound.
    if (code <= 4) {
      c.eax = code;
      const recomp::SwitchTarget target = recomp::switch_target(c, names.jumps, code, names.labels);
      // With no matching label, control passes to the target address with the frame still in
      // place.
      if (target.label < 0) return recomp::call_guest_address(c, target.address);
      block = target.label;
    }
  }
  // A print block finds the frame that the routine's start made.
  const u32 frame = c.ebp;
  // Block 3 prints `texts[3]` and returns to site 4.
  if (block >= 0 && !print(c, return_point(names.routine, 1 + static_cast<u32>(block)), names.texts[block])) return;
  leave_frame(c, frame, {&c.ebx, &c.ecx, &c.edx, &c.esi, &c.edi, &c.ebp});
}

void print_part_kind_name(CpuState& c) {
  static constexpr NamePrint names{
      D::print_part_kind_name,
      D::part_kind_name_jumps,
      {D::print_part_kind_0, D::print_part_kind_1, D::print_part_kind_2, D::print_part_kind_3, D::print_part_kind_4},
      {D::part_kind_name_0, D::part_kind_name_1, D::part_kind_name_2, D::part_kind_name_3, D::part_kind_name_4}};
  recomp::function_entry(c, names.routine);
  print_name_by_index(c, names, -1);
}

}  // namespace kolv
