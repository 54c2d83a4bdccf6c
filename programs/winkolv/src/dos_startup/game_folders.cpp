// The game folders: the game folder recorded at start, the disc folder and
// the level's folder, and the routine of each data category that makes its
// folder the current drive and folder (creating some sub-folders).
#include <algorithm>

#include "cpu/translated.h"
#include "dos_library/file_calls.h"
#include "dos_startup/data_files_dos.h"

namespace kolv {
namespace {

using L = Dos;
using dos_library::file_calls;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace values = dos_data_files;

// The common exit: result in EAX, the other kept registers as at entry. A routine that took stack
// space must give it back first, because the guest return address is expected at ESP.
void leave_with(CpuState& c, const DosKeptRegisters& kept, u32 result) {
  c.eax = result;
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

// The work path: the game folder followed by a sub-folder text of at most
// 20 characters.
[[nodiscard]] bool compose_work_path(CpuState& c, recomp::Routine self, u32 site, u32 subfolder) {
  // `site` numbers the return point within the calling routine. A false result means the guest
  // call didn't come back in the normal way; the caller must then return at once and leave the
  // registers alone.
  c.eax = L::folder_work_path;
  c.edx = L::game_folder_text;
  GUEST_CALL_OR(c, L::strcpy, return_point(self, site), false);
  file_calls().bounded_append(c, L::folder_work_path, subfolder, values::subfolder_limit);
  return true;
}

// Reads at most `limit` bytes, so a text without a terminator yields `limit` itself.
u32 text_length(CpuState& c, u32 text, u32 limit) {
  u32 length = 0;
  while (length < limit && rd8(c, text + length) != 0) ++length;
  return length;
}

// A routine that passes its sub-folder text to enter_or_create_subfolder.
void enter_subfolder_of_category(CpuState& c, recomp::Routine self, u32 subfolder) {
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  c.eax = subfolder;
  GUEST_CALL(c, L::enter_or_create_subfolder, return_point(self, 1));
  leave_with(c, kept, c.eax);
}

}  // namespace

// Takes the category in EAX and returns the chosen folder routine's result, where 0 is success.
// The compare is unsigned, so a negative category is refused with -1 as well.
void enter_data_folder(CpuState& c) {
  constexpr recomp::Routine self = L::enter_data_folder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 category = c.eax;
  if (category > values::last_category) return leave_with(c, kept, 0xFFFFFFFFu);
  static constexpr u32 labels[] = {L::data_folder_label_0, L::data_folder_label_1, L::data_folder_label_2,
                                   L::data_folder_label_3, L::data_folder_label_4, L::data_folder_label_5,
                                   L::data_folder_label_6, L::data_folder_label_7, L::data_folder_label_8};
  static constexpr recomp::Routine routines[] = {
      L::enter_game_folder,      L::enter_category1_folder, L::enter_category2_folder,
      L::enter_shared_data_folder, L::compose_drive_path_dos, L::enter_category5_folder,
      L::stay_in_current_folder, L::enter_priority_folder,  L::enter_game_folder};
  // `labels` and `routines` run in parallel, so their order must stay the same: label 3 calls
  // `enter_shared_data_folder` and comes back at return point 4. A table entry that matches none
  // of the labels gives a negative label, and control goes to the entry's own address.
  const recomp::SwitchTarget target = recomp::switch_target(c, L::data_folder_jump_table, category, labels);
  if (target.label < 0) return recomp::call_guest_address(c, target.address);
  const u32 label = static_cast<u32>(target.label);
  GUEST_CALL(c, routines[label], return_point(self, 1 + label));
  leave_with(c, kept, c.eax);
}

void enter_game_folder(CpuState& c) {
  constexpr recomp::Routine self = L::enter_game_folder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  // `record_game_folder` cut the final backslash off a root folder, so "C:\" is kept as "C:". To
  // DOS that means the current folder of drive C, not its root, so the root text is appended
  // again. This is done on a stack copy, because `compose_work_path` relies on the shortened
  // global.
  if (get(c, L::game_folder_is_root) == 1) {
    c.esp -= values::local_path_size;
    const u32 local = c.esp;
    c.eax = local;
    c.edx = L::game_folder_text;
    GUEST_CALL(c, L::strcpy, return_point(self, 1));
    file_calls().bounded_append(c, local, L::root_folder_text, values::root_text_limit);
    c.eax = local;
    GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 2));
    c.esp += values::local_path_size;
  } else {
    c.eax = L::game_folder_text;
    GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 3));
  }
  leave_with(c, kept, c.eax);
}

void enter_category1_folder(CpuState& c) {
  enter_subfolder_of_category(c, L::enter_category1_folder, L::category1_subfolder_text);
}
void enter_category2_folder(CpuState& c) {
  enter_subfolder_of_category(c, L::enter_category2_folder, L::category2_subfolder_text);
}
void enter_category5_folder(CpuState& c) {
  enter_subfolder_of_category(c, L::enter_category5_folder, L::category5_subfolder_text);
}

// A zero `disc_folder_switch` takes the shared data from the game folder, any other value from the
// disc folder.
void enter_shared_data_folder(CpuState& c) {
  constexpr recomp::Routine self = L::enter_shared_data_folder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (get(c, L::disc_folder_switch) == 0) {
    GUEST_CALL(c, L::enter_game_folder, return_point(self, 1));
  } else {
    c.eax = L::disc_folder_text;
    GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 2));
  }
  leave_with(c, kept, c.eax);
}

// Formats the level's folder name from the current level, then makes that folder current. With the
// disc switch at zero it is a sub-folder of the game folder and is created when missing; on the
// disc it is only entered.
void compose_drive_path_dos(CpuState& c) {
  constexpr recomp::Routine self = L::compose_drive_path_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), L::level_folder_text, L::level_folder_number_format,
                   u32{get(c, L::current_level)});
  if (get(c, L::disc_folder_switch) == 0) {
    c.eax = L::level_folder_text;
    GUEST_CALL(c, L::enter_or_create_subfolder, return_point(self, 2));
    return leave_with(c, kept, c.eax);
  }
  c.esp -= values::local_path_size;
  const u32 local = c.esp;
  c.eax = local;
  c.edx = L::disc_folder_text;
  GUEST_CALL(c, L::strcpy, return_point(self, 3));
  // The level text goes in only as far as the local buffer has room.
  const u32 used = text_length(c, local, values::local_path_size);
  // One byte is held back for the terminator. With a buffer of S bytes, a disc text of S - 1
  // characters or more leaves room 0; without the test the unsigned subtraction could wrap to a
  // huge count.
  const u32 room = used + 1 < values::local_path_size ? values::local_path_size - 1 - used : 0;
  file_calls().bounded_append(c, local, L::level_folder_text, std::min(values::level_text_limit, room));
  c.eax = local;
  GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 4));
  c.esp += values::local_path_size;
  leave_with(c, kept, c.eax);
}

// Reports success without touching drive or folder, so the file is looked for wherever the program
// stands.
void stay_in_current_folder(CpuState& c) {
  recomp::function_entry(c, L::stay_in_current_folder);
  c.eax = 0;
  recomp::guest_return(c);
}

// Unlike the routines built on `enter_or_create_subfolder`, this one never makes the folder; a
// failed change comes back as 1.
void enter_priority_folder(CpuState& c) {
  constexpr recomp::Routine self = L::enter_priority_folder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!compose_work_path(c, self, 1, L::priority_subfolder_text)) return;
  c.eax = L::folder_work_path;
  GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 2));
  leave_with(c, kept, c.eax);
}

// The folder change, and when it fails the folder made and the change tried
// once more.
void enter_or_create_subfolder(CpuState& c) {
  constexpr recomp::Routine self = L::enter_or_create_subfolder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (!compose_work_path(c, self, 1, c.eax)) return;
  c.eax = L::folder_work_path;
  GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 2));
  // Zero means the folder already existed and is now current, so nothing is created.
  if (c.eax == 0) return leave_with(c, kept, 0);
  if (file_calls().make_folder(c, L::folder_work_path) != 0) return leave_with(c, kept, 0xFFFFFFFFu);
  c.eax = L::folder_work_path;
  GUEST_CALL(c, L::change_drive_and_folder, return_point(self, 3));
  // The change reports failure as 1, but this routine's callers get 0 or -1, the same value as
  // when the folder can't be made.
  leave_with(c, kept, c.eax == 0 ? 0 : 0xFFFFFFFFu);
}

// Takes a path in EAX that begins with a drive letter and returns 0 when both folder and drive are
// set, otherwise 1. The folder is changed first, with retries on critical errors, and the drive is
// selected after that.
void change_drive_and_folder(CpuState& c) {
  constexpr recomp::Routine self = L::change_drive_and_folder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 path = c.eax;
  u32 repeats = 0;
  // Set only to get into the loop. It is cleared before each attempt, so a nonzero value
  // afterwards was raised during that attempt.
  put(c, L::critical_error_flag, 1);
  while (get(c, L::critical_error_flag) != 0) {
    put(c, L::critical_error_flag, 0);
    const bool changed = file_calls().change_folder(c, path) == 0;
    const bool critical = get(c, L::critical_error_flag) != 0;
    // A failure without a critical error, such as a folder that doesn't exist, won't improve by
    // repeating and ends the routine at once.
    if (!changed && !critical) return leave_with(c, kept, 1);
    // The first characters of the two paths are compared, that is, their drive letters. On the
    // disc drive the player is asked for the CD, and the change is repeated until it works or the
    // prompt returns 0; these rounds don't count towards `repeats`.
    if (critical && !changed && rd8(c, path) == rd8(c, L::disc_folder_text)) {
      GUEST_CALL(c, L::prompt_for_game_cd, return_point(self, 1));
      if (c.eax == 0) return leave_with(c, kept, 1);
    } else if (critical) {
      // Off the disc drive (or a change that went through but reported an
      // error) the change is repeated without asking, a few times only.
      if (repeats == values::critical_error_repeats) {
        // A limit of N repeats allows N + 1 attempts. After the last one, a change that did go
        // through is accepted in spite of the reported error.
        if (!changed) return leave_with(c, kept, 1);
        break;
      }
      ++repeats;
    }
    recomp::service_check(c);
  }
  // Changing the folder of a drive doesn't make that drive current in DOS, so it is selected
  // separately. Drives count from 1: 'c' becomes 'C', 67, and 67 - 64 gives 3.
  const i32 letter = file_calls().to_upper(c, rd8(c, path));
  const u32 drive = static_cast<u32>(letter - 64);
  c.esp -= 8;
  const u32 drive_count = c.esp, current = c.esp + 4;
  file_calls().select_drive(c, drive, drive_count);
  file_calls().query_drive(c, current);
  // Success is judged by asking for the current drive again, since the select call's own outcome
  // isn't used. The value is read before its stack slot is given back.
  const u32 now = recomp::rd32(c, current);
  c.esp += 8;
  leave_with(c, kept, now == drive ? 0 : 1);
}

// Stores the folder that is current at the call, so it has to run before anything changes folder.
// "D:\" is kept as "D:" with the root flag at 1; "C:\GAME" stays whole with the flag at 0.
void record_game_folder(CpuState& c) {
  constexpr recomp::Routine self = L::record_game_folder;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  put(c, L::game_folder_is_root, 0);
  file_calls().current_folder(c, L::game_folder_text, values::name_buffer_size);
  c.eax = L::game_folder_text;
  GUEST_CALL(c, L::strlen, return_point(self, 1));
  const u32 length = c.eax;
  // The length test keeps an empty text from reading the byte in front of the buffer.
  if (length != 0 && rd8(c, L::game_folder_text + length - 1) == '\\') {
    put(c, L::game_folder_is_root, 1);
    wr8(c, L::game_folder_text + length - 1, 0);
  }
  // EAX is put back too: the caller gets no result, only the two globals.
  c.eax = kept.eax;
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

// Puts the disc folder's drive letter into the test path and tries to open that file. Returns 1
// when the open works, after closing the handle again, and 0 when it doesn't.
void game_cd_present(CpuState& c) {
  recomp::function_entry(c, L::game_cd_present);
  const DosKeptRegisters kept(c);
  wr8(c, L::disc_test_path, rd8(c, L::disc_folder_text));
  const i32 handle = file_calls().open(c, L::disc_test_path, values::read_binary, 0);
  u32 present = 0;
  if (handle != -1) {
    file_calls().close(c, handle);
    present = 1;
  }
  leave_with(c, kept, present);
}

}  // namespace kolv
