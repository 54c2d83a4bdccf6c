// The DOS release's main routine: it chooses the language, refuses an old
// Windows host, installs the fault machinery, enters the game folder, sets
// the text mode, reads the options of the command line, prints the start
// message, runs the game session, prints the timing and exit reports and
// ends the program.
#include "dos_startup/main_routine.h"

#include <array>

#include "dos_library/program_calls.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::rd16;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// The helpers below build their return points from this routine, so print and quit serve only the
// call sites of dos_program_main.
constexpr recomp::Routine self = D::dos_program_main;

// The call sites of the main routine, in code order.
enum Site : u32 {
  // Each value is the number passed to return_point for that call, so the order of the entries
  // matters: one inserted in the middle renumbers all that follow.
  language = 1,
  windows_probe,
  old_windows_print,
  old_windows_quit,
  time_slice,
  fault_handlers,
  folder_record,
  folder_enter,
  text_mode,
  vesa_query,
  empty_line_help,
  empty_line_quit,
  version_print,
  version_quit,
  help_print,
  help_quit,
  start_message_print,
  session,
  timing_print,
  folder_enter_again,
  extra_print,
  exit_report_print,       // up to four prints
  // The exit report uses sites 22 to 25, one for each possible print, so this one is 26.
  final_quit = exit_report_print + 4,
};

// The library's formatted output with the format and dword arguments, which
// the caller removes after the call.
[[nodiscard]] bool print(CpuState& c, u32 site, u32 format, std::initializer_list<u32> values = {}) {
  // The saved ESP removes the format and any number of values at once after the call.
  const u32 esp = c.esp;
  // Values are pushed from last to first and the format last of all, so printf finds the format on
  // top; {index, value} pushes value, index, format.
  for (const u32* v = values.end(); v != values.begin();) recomp::push32(c, *--v);
  recomp::push32(c, format);
  if (!recomp::call_guest(c, D::printf, recomp::return_point(self, site))) return false;
  c.esp = esp;
  return true;
}

// The substring search of the command line for one keyword; the result also
// goes into the scratch dword.
u32 find_option(CpuState& c, u32 keyword) {
  // strstr takes the text in EAX and the keyword in EDX and leaves the address of the match, or 0,
  // in EAX. As a substring search it also finds a keyword inside a longer word.
  c.eax = D::command_line_buffer;
  c.edx = keyword;
  dos_library::program_calls().strstr(c);
  put(c, D::option_search_result, c.eax);
  return c.eax;
}

// The outer index is the language less one, the inner one the label that switch_target gives.
// These are the guest addresses the language's jump table is matched against.
constexpr std::array<std::array<u32, 12>, 5> start_message_blocks{{
    {D::start_message_block_1_0, D::start_message_block_1_1, D::start_message_block_1_2, D::start_message_block_1_3,
     D::start_message_block_1_4, D::start_message_block_1_5, D::start_message_block_1_6, D::start_message_block_1_7,
     D::start_message_block_1_8, D::start_message_block_1_9, D::start_message_block_1_10, D::start_message_block_1_11},
    {D::start_message_block_2_0, D::start_message_block_2_1, D::start_message_block_2_2, D::start_message_block_2_3,
     D::start_message_block_2_4, D::start_message_block_2_5, D::start_message_block_2_6, D::start_message_block_2_7,
     D::start_message_block_2_8, D::start_message_block_2_9, D::start_message_block_2_10, D::start_message_block_2_11},
    {D::start_message_block_3_0, D::start_message_block_3_1, D::start_message_block_3_2, D::start_message_block_3_3,
     D::start_message_block_3_4, D::start_message_block_3_5, D::start_message_block_3_6, D::start_message_block_3_7,
     D::start_message_block_3_8, D::start_message_block_3_9, D::start_message_block_3_10, D::start_message_block_3_11},
    {D::start_message_block_4_0, D::start_message_block_4_1, D::start_message_block_4_2, D::start_message_block_4_3,
     D::start_message_block_4_4, D::start_message_block_4_5, D::start_message_block_4_6, D::start_message_block_4_7,
     D::start_message_block_4_8, D::start_message_block_4_9, D::start_message_block_4_10, D::start_message_block_4_11},
    {D::start_message_block_5_0, D::start_message_block_5_1, D::start_message_block_5_2, D::start_message_block_5_3,
     D::start_message_block_5_4, D::start_message_block_5_5, D::start_message_block_5_6, D::start_message_block_5_7,
     D::start_message_block_5_8, D::start_message_block_5_9, D::start_message_block_5_10, D::start_message_block_5_11},
}};

// The formats run parallel to start_message_blocks: the same language and label must select the
// block and its text, so both arrays have to change together.
constexpr std::array<std::array<u32, 12>, 5> start_message_formats{{
    {D::start_message_format_1_0, D::start_message_format_1_1, D::start_message_format_1_2, D::start_message_format_1_3,
     D::start_message_format_1_4, D::start_message_format_1_5, D::start_message_format_1_6, D::start_message_format_1_7,
     D::start_message_format_1_8, D::start_message_format_1_9, D::start_message_format_1_10, D::start_message_format_1_11},
    {D::start_message_format_2_0, D::start_message_format_2_1, D::start_message_format_2_2, D::start_message_format_2_3,
     D::start_message_format_2_4, D::start_message_format_2_5, D::start_message_format_2_6, D::start_message_format_2_7,
     D::start_message_format_2_8, D::start_message_format_2_9, D::start_message_format_2_10, D::start_message_format_2_11},
    {D::start_message_format_3_0, D::start_message_format_3_1, D::start_message_format_3_2, D::start_message_format_3_3,
     D::start_message_format_3_4, D::start_message_format_3_5, D::start_message_format_3_6, D::start_message_format_3_7,
     D::start_message_format_3_8, D::start_message_format_3_9, D::start_message_format_3_10, D::start_message_format_3_11},
    {D::start_message_format_4_0, D::start_message_format_4_1, D::start_message_format_4_2, D::start_message_format_4_3,
     D::start_message_format_4_4, D::start_message_format_4_5, D::start_message_format_4_6, D::start_message_format_4_7,
     D::start_message_format_4_8, D::start_message_format_4_9, D::start_message_format_4_10, D::start_message_format_4_11},
    {D::start_message_format_5_0, D::start_message_format_5_1, D::start_message_format_5_2, D::start_message_format_5_3,
     D::start_message_format_5_4, D::start_message_format_5_5, D::start_message_format_5_6, D::start_message_format_5_7,
     D::start_message_format_5_8, D::start_message_format_5_9, D::start_message_format_5_10, D::start_message_format_5_11},
}};
// The guest address of each language's jump table, indexed by the language less one.
constexpr std::array<u32, 5> start_message_tables{D::start_message_table_1, D::start_message_table_2,
                                                  D::start_message_table_3, D::start_message_table_4,
                                                  D::start_message_table_5};

// The formats of one language's exit report.
struct ExitFormats {
  // Printed with the exit report code as its one value, and then nothing else of the report
  // follows.
  u32 code;
  std::array<u32, 4> memory;  // language 1 prints four memory lines, the others one
  // Entry n belongs to exit reason n + 1.
  std::array<u32, 7> reasons;
};
// Some texts are shared: languages 3 and 5 use the first memory format of language 1, and language
// 4 takes its second reason from language 1. Memory entries not listed are zero and are not
// reached, because only language 1 prints more than the first.
constexpr std::array<ExitFormats, 5> exit_formats{{
    {D::exit_code_format_1,
     {D::exit_memory_format_1, D::exit_memory_format_1_1, D::exit_memory_format_1_2, D::exit_memory_format_1_3},
     {D::exit_reason_format_1_1, D::exit_reason_format_1_2, D::exit_reason_format_1_3, D::exit_reason_format_1_4,
      D::exit_reason_format_1_5, D::exit_reason_format_1_6, D::exit_reason_format_1_7}},
    {D::exit_code_format_2,
     {D::exit_memory_format_2},
     {D::exit_reason_format_2_1, D::exit_reason_format_2_2, D::exit_reason_format_2_3, D::exit_reason_format_2_4,
      D::exit_reason_format_2_5, D::exit_reason_format_2_6, D::exit_reason_format_2_7}},
    {D::exit_code_format_3,
     {D::exit_memory_format_1},
     {D::exit_reason_format_3_1, D::exit_reason_format_3_2, D::exit_reason_format_3_3, D::exit_reason_format_3_4,
      D::exit_reason_format_3_5, D::exit_reason_format_3_6, D::exit_reason_format_3_7}},
    {D::exit_code_format_4,
     {D::exit_memory_format_4},
     {D::exit_reason_format_4_1, D::exit_reason_format_1_2, D::exit_reason_format_4_3, D::exit_reason_format_4_4,
      D::exit_reason_format_4_5, D::exit_reason_format_4_6, D::exit_reason_format_4_7}},
    {D::exit_code_format_5,
     {D::exit_memory_format_1},
     {D::exit_reason_format_5_1, D::exit_reason_format_5_2, D::exit_reason_format_5_3, D::exit_reason_format_5_4,
      D::exit_reason_format_5_5, D::exit_reason_format_5_6, D::exit_reason_format_5_7}},
}};
// The jump targets of the exit report, in language order, so that the label found is also the
// index into exit_formats.
constexpr std::array<u32, 5> exit_report_blocks{D::exit_report_block_1, D::exit_report_block_2, D::exit_report_block_3,
                                                D::exit_report_block_4, D::exit_report_block_5};

// The block of language `index` (0 to 4) of the exit report.
[[nodiscard]] bool print_exit_report(CpuState& c, u32 index) {
  const ExitFormats& f = exit_formats[index];
  const u32 site = exit_report_print;
  // The report has a fixed precedence: a non-zero code is printed alone, then the memory figures
  // are considered, and the exit reason comes last.
  if (const u32 code = get(c, D::exit_report_code); code != 0) return print(c, site, f.code, {code});
  if (const u32 peak = get(c, D::memory_report_peak); peak != 0) {
    // With a peak recorded but the memory report switched off, nothing is printed, not even the
    // exit reason.
    if (get(c, D::memory_report_off) != 0) return true;
    GUEST_GO_ON_OR(print(c, site, f.memory[0], {peak}), false);
    // Each further line has its own site number, since each call returns to a different place in
    // the routine.
    if (index == 0) {
      GUEST_GO_ON_OR(print(c, site + 1, f.memory[1], {get(c, D::memory_report_first)}), false);
      GUEST_GO_ON_OR(print(c, site + 2, f.memory[2], {get(c, D::memory_report_second)}), false);
      GUEST_GO_ON_OR(print(c, site + 3, f.memory[3], {get(c, D::memory_report_third)}), false);
    }
    return true;
  }
  const u32 reason = get(c, D::exit_reason);
  // Reason 6 is the one text that takes a value, the data file name, so it has to be handled
  // before the general case.
  if (reason == 6) return print(c, site, f.reasons[5], {D::data_file_name_buffer});
  // Reasons count from 1, the array from 0: reason 3 prints reasons[2]. Reason 0 and those above 7
  // print nothing.
  if (reason >= 1 && reason <= 7) return print(c, site, f.reasons[reason - 1]);
  return true;
}

// Ends the program with the status.
void quit(CpuState& c, u32 site, u32 status) {
  // quit_to_dos expects the exit status in EAX.
  c.eax = status;
  GUEST_CALL(c, D::quit_to_dos, recomp::return_point(self, site));
}

}  // namespace

// The frame holds six saved registers and 24 bytes of locals below EBP: the dwords at EBP-4 to
// EBP-20 belong to the start messages of languages 1 to 5, the byte at EBP-24 to the exit report.
// No path here pops the registers, because the normal ends go through quit.
void dos_program_main(CpuState& c) {
  recomp::function_entry(c, self);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
  c.ebp = c.esp;
  c.esp -= 24;

  // The command line is fetched before anything else, because the language choice and all option
  // searches depend on it.
  c.eax = D::command_line_buffer;
  dos_library::program_calls().getcmd(c);
  GUEST_CALL(c, D::select_language_from_command_line, recomp::return_point(self, language));
  put(c, D::newer_windows_flag, 0);

  GUEST_CALL(c, D::probe_windows_version, recomp::return_point(self, windows_probe));
  put(c, D::windows_version, c.eax);
  // The refusal compares the whole of EAX, so it must come before the shift below throws the low
  // half away.
  if (c.eax == 0x200) {
    if (!print(c, old_windows_print, D::old_windows_message)) return;
    return quit(c, old_windows_quit, 0);
  }
  // From here on the stored version is the upper half of the probe's result: 00040000h becomes 4,
  // which sets the flag for newer Windows.
  put(c, D::windows_version, get(c, D::windows_version) >> 16);
  if (get(c, D::windows_version) >= 4) put(c, D::newer_windows_flag, 1);

  GUEST_CALL(c, D::release_time_slice, recomp::return_point(self, time_slice));
  c.eax = D::environment_name;
  dos_library::program_calls().getenv(c);
  // getenv gives the address of the value, or 0 when the variable is not set; it is stored as it
  // comes.
  put(c, D::environment_value, c.eax);

  // Returns through the fault return point with EBP moved (the locals below
  // then lie in free stack space under ESP).
  GUEST_CALL(c, D::install_fault_handlers, recomp::return_point(self, fault_handlers));

  GUEST_CALL(c, D::record_game_folder, recomp::return_point(self, folder_record));
  GUEST_CALL(c, D::enter_game_folder, recomp::return_point(self, folder_enter));
  GUEST_CALL(c, D::set_text_video_mode, recomp::return_point(self, text_mode));

  put(c, D::svga_display_choice, 0);
  // The memory request starts at 0 and stays so unless the memory option is given.
  put(c, D::game_memory_request, get(c, D::svga_display_choice));
  // EAX is cleared before the query, and whatever it holds afterwards is taken as the version.
  c.eax = 0;
  GUEST_CALL(c, D::query_vesa_version, recomp::return_point(self, vesa_query));
  put(c, D::vesa_version, c.eax);
  // VESA versions have the major number in the high byte, so 102h is 1.2: 102h and 200h choose
  // SVGA, 100h does not. The compare is signed, and this is only a default that the options below
  // can change.
  if (static_cast<recomp::i32>(get(c, D::vesa_version)) >= 0x102) put(c, D::svga_display_choice, 1);

  // An empty command line shows the help and ends the program with status 0 before any option is
  // looked at.
  if (rd8(c, D::command_line_buffer) == 0) {
    GUEST_CALL(c, D::print_start_help, recomp::return_point(self, empty_line_help));
    return quit(c, empty_line_quit, 0);
  }
  // The buffer itself is changed to upper case, so options may be typed in either case, while the
  // letters of the keywords must be upper case to match.
  c.eax = D::command_line_buffer;
  dos_library::program_calls().strupr(c);

  // The number starts four bytes after the start of the match.
  if (const u32 p = find_option(c, D::memory_option_keyword); p != 0) {
    // Up to three digits after the keyword; only a zero byte ends them early.
    u32 n = rd8(c, p + 4) - 48u;
    // Each further digit shifts the number by one decimal place: "16" gives 1, then 16, and the
    // zero byte after it stops there.
    if (rd8(c, p + 5) != 0) {
      n = n * 10 + (rd8(c, p + 5) - 48u);
      if (rd8(c, p + 6) != 0) n = n * 10 + (rd8(c, p + 6) - 48u);
    }
    put(c, D::option_number, n);
    // The request is the number times 10240, so 16 asks for 163840, while option_number keeps the
    // 16.
    put(c, D::game_memory_request, n * 10240);
  }
  // 2E8h is the customary I/O base of COM4.
  if (find_option(c, D::com4_option_keyword) != 0) put(c, D::fourth_com_port_base, 0x2E8);
  if (find_option(c, D::svga_option_keyword) != 0) put(c, D::svga_display_choice, 1);
  put(c, D::option_four_flag, 0);
  if (find_option(c, D::option_four_keyword) != 0) put(c, D::option_four_flag, 1);
  // This search runs after the SVGA one and after the VESA default, so it has the last word: when
  // both keywords are found the choice is 0.
  if (find_option(c, D::vga_option_keyword) != 0) put(c, D::svga_display_choice, 0);
  // The version is looked for before the help, so a line with both prints only the version.
  if (find_option(c, D::version_option_keyword) != 0) {
    if (!print(c, version_print, D::version_format, {D::version_text})) return;
    return quit(c, version_quit, 0);
  }
  if (find_option(c, D::help_option_keyword) != 0) {
    GUEST_CALL(c, D::print_start_help, recomp::return_point(self, help_print));
    return quit(c, help_quit, 0);
  }

  // The start message of the language, by the display choice.
  for (u32 l = 1; l <= 5; ++l) {
    // At most one language matches; a number outside 1 to 5 prints no start message.
    if (get(c, D::language_number) != l) continue;
    const u32 index = get(c, D::svga_display_choice);
    // Every language has its own local for the switch value: language 2 stores it at EBP-8. The
    // store comes before the range check, so it happens for a choice above 11 too.
    wr32(c, c.ebp - 4 * l, index);
    if (index > 11) break;
    const recomp::SwitchTarget target =
        recomp::switch_target(c, start_message_tables[l - 1], index, start_message_blocks[l - 1]);
    // A negative label means that the table entry is none of the known blocks; control then goes
    // to that address and does not come back to this routine.
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    // The format follows the label and not the display choice, since the table decides which block
    // a choice leads to.
    if (!print(c, start_message_print, start_message_formats[l - 1][static_cast<u32>(target.label)])) return;
    break;
  }

  GUEST_CALL(c, D::game_session_dos, recomp::return_point(self, session));
  // The session's result is kept because the reports overwrite EAX; it becomes the exit status at
  // the end.
  put(c, D::session_result, c.eax);

  // The timing report: every non-zero word, sign-extended.
  for (put(c, D::timing_report_index, u8{0}); get(c, D::timing_report_index) < 32;
       put(c, D::timing_report_index, static_cast<u8>(get(c, D::timing_report_index) + 1))) {
    const u32 index = get(c, D::timing_report_index);
    // The results are 16-bit words, so entry 5 lies 10 bytes into the table.
    const u16 w = rd16(c, D::timing_results + 2 * index);
    if (w == 0) continue;
    // The sign has to survive the widening to a dword: FFFEh becomes FFFFFFFEh and is still -2.
    const u32 value = static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i16>(w)));
    bool went_on;
    // Entries 6 and 7 have formats of their own that take the value alone; the general format also
    // takes the index.
    if (index == 6)
      went_on = print(c, timing_print, D::timing_format_six, {value});
    else if (index == 7)
      went_on = print(c, timing_print, D::timing_format_seven, {value});
    else
      went_on = print(c, timing_print, D::timing_format, {index, value});
    if (!went_on) return;
  }

  GUEST_CALL(c, D::enter_game_folder, recomp::return_point(self, folder_enter_again));
  // The message is printed only when the flag is set; the routine stops here if that print does
  // not come back.
  if (get(c, D::extra_report_flag) != 0 && !print(c, extra_print, D::extra_report_message)) return;

  // The exit report of the language.
  const u8 language_index = static_cast<u8>(get(c, D::language_number) - 1);
  // As a byte, language 0 becomes 255 and fails the test below, so the one compare covers both
  // ends of the range.
  wr8(c, c.ebp - 24, language_index);
  if (language_index <= 4) {
    const recomp::SwitchTarget target = recomp::switch_target(c, D::exit_report_table, language_index,
                                                              exit_report_blocks);
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    // The label, not language_index, selects the formats, because the jump table decides which
    // block runs.
    if (!print_exit_report(c, static_cast<u32>(target.label))) return;
  }

  // The exit status is the session's result, whatever the exit report has printed.
  quit(c, final_quit, get(c, D::session_result));
}

// The status comes in EAX. The SVGA buffer is released and the library's clean_up runs before the
// exit call, since nothing after that call can be counted on.
void quit_to_dos(CpuState& c) {
  constexpr recomp::Routine quit_self = D::quit_to_dos;
  recomp::function_entry(c, quit_self);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
  c.ebp = c.esp;
  // The push puts the status at EBP-4, where it outlasts the two calls that follow.
  recomp::push32(c, c.eax);  // the exit code
  GUEST_CALL(c, D::release_svga_buffer, recomp::return_point(quit_self, 1));
  dos_library::program_calls().clean_up(c);
  // Read through EBP, so it does not depend on where ESP stands now.
  c.eax = recomp::rd32(c, c.ebp - 4);
  GUEST_CALL(c, D::exit, recomp::return_point(quit_self, 2));
  // The exit does not come back; the code behind it releases the frame.
  c.esp = c.ebp;
  // The registers come back in the reverse order of the pushes, EBP first and EBX last.
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

// Prints one help text chosen by the language number and returns with all registers but EAX
// restored; ending the program is left to the caller.
void print_start_help(CpuState& c) {
  constexpr recomp::Routine help_self = D::print_start_help;
  recomp::function_entry(c, help_self);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp}) recomp::push32(c, r);
  c.ebp = c.esp;
  c.esp -= 4;
  // Language 0 wraps to 255 here, so like any number above 5 it prints nothing.
  const u8 index = static_cast<u8>(get(c, D::language_number) - 1);
  wr8(c, c.ebp - 4, index);
  if (index <= 4) {
    static constexpr u32 blocks[] = {D::start_help_block_1, D::start_help_block_2, D::start_help_block_3,
                                     D::start_help_block_4, D::start_help_block_5};
    // Same order as blocks, because the label found there is the index here.
    static constexpr u32 formats[] = {D::start_help_format_1, D::start_help_format_2, D::start_help_format_3,
                                      D::start_help_format_4, D::start_help_format_5};
    const recomp::SwitchTarget target = recomp::switch_target(c, D::start_help_table, index, blocks);
    // This check has to stand before the label is used as an array index.
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    recomp::push32(c, formats[target.label]);
    GUEST_CALL(c, D::printf, recomp::return_point(help_self, 1));
    c.esp += 4;
  }
  // Resetting ESP to EBP frees the local dword, whether or not a text was printed.
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
