// The entry routine of the Windows release, the start-up services only it
// calls, the game window and the message pump.
#include <cstdio>
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// WaitForSingleObject gives this result when the time runs out before the object is free; WinMain
// reads it as another running copy holding the mutex.
constexpr u32 wait_timeout = 0x102;
constexpr u32 wm_paint = 15;
constexpr u32 wm_sys_key_down = 0x104;

// The language files in the order of the language numbers 1 to 5.
constexpr u32 language_file_names[] = {L::first_language_file_name, L::second_language_file_name,
                                       L::third_language_file_name, L::fourth_language_file_name,
                                       L::fifth_language_file_name};

}  // namespace

// Returns 0 in eax through leave, whether start-up fails or the message loop ends. The guest
// return drops 16 bytes, the four stdcall arguments of a WinMain.
void WinMain(CpuState& c) {
  recomp::function_entry(c, L::WinMain);
  const u32 instance = stack_argument(c, 1);
  constexpr u32 frame_size = 12;  // SECURITY_ATTRIBUTES
  c.esp -= frame_size;
  const u32 attributes = c.esp;
  // Gives back the 12 bytes taken from the guest stack before returning. c.esp must therefore be
  // where it was after the frame was reserved, or the return address is read from the wrong place.
  const auto leave = [&] {
    c.eax = 0;
    c.esp += frame_size;
    recomp::guest_return(c, 16);
  };
  // The length, a null security descriptor and a handle that child processes do not inherit. The
  // structure lies on the guest stack because the call needs a guest address.
  wr32(c, attributes, 12);
  wr32(c, attributes + 4, 0);
  wr32(c, attributes + 8, 0);
  // The 1 asks for ownership at creation. Windows ignores it when the named mutex already exists,
  // so this call alone does not tell a first copy from a second one.
  GUEST_CALL_IMPORT(c, L::import_CreateMutexA, return_point(L::WinMain, 1), attributes, 1, L::instance_mutex_name);
  const u32 mutex = c.eax;
  if (mutex == 0) return leave();
  // A zero timeout tests without blocking. The creating thread already owns the mutex and passes
  // at once, while a second copy gets 0x102 and leaves.
  GUEST_CALL_IMPORT(c, L::import_WaitForSingleObject, return_point(L::WinMain, 2), mutex, 0);
  if (c.eax == wait_timeout) {
    GUEST_CALL_IMPORT(c, L::import_CloseHandle, return_point(L::WinMain, 3), mutex);
    return leave();
  }
  put(c, L::display_width, 640);
  put(c, L::display_height, 480);
  put(c, L::display_bits_per_pixel, 8);
  GUEST_CALL(c, L::open_midi_stream, return_point(L::WinMain, 4));
  put(c, L::instance_handle, instance);

  GUEST_CALL_IMPORT(c, L::import_GetSystemDefaultLangID, return_point(L::WinMain, 5));
  // The low ten bits of a language ID are the primary language and the rest is the regional
  // variant, so 0x0407 and 0x0C07 both give 7.
  const u32 primary = c.eax & 0x3FF;
  u32 language = primary;
  // The subtraction is unsigned, so one comparison covers 7 to 16: a primary language of 5 wraps
  // to 0xFFFFFFFE and skips the table. Values outside the range are stored as they are.
  if (primary - 7 <= 9) {
    static constexpr u32 labels[] = {L::system_language_1, L::system_language_2, L::system_language_3,
                                     L::system_language_4, L::system_language_5, L::system_language_store};
    const recomp::SwitchTarget target = recomp::switch_target(c, L::system_language_table, primary - 7, labels);
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    // Labels 0 to 4 become languages 1 to 5. The sixth label, 5, keeps the primary language
    // number.
    if (target.label < 5) language = static_cast<u32>(target.label) + 1;
  }
  put(c, L::language_number, language);

  GUEST_CALL(c, L::build_key_char_table, return_point(L::WinMain, 6));
  GUEST_CALL(c, L::load_settings, return_point(L::WinMain, 7));
  if (c.eax == 0) {
    GUEST_CALL(c, L::close_midi_stream, return_point(L::WinMain, 8));
    return leave();
  }
  GUEST_CALL(c, L::choose_language, return_point(L::WinMain, 9));
  // Only the low byte counts: when the preferred file opens, choose_language sets al alone, and
  // the upper bytes of eax still hold what fclose left there.
  put(c, L::chosen_language, recomp::al(c));
  put(c, L::language_number, recomp::al(c));
  GUEST_CALL_CDECL(c, L::start_game_window, return_point(L::WinMain, 10), instance);
  if (c.eax == 0) {
    GUEST_CALL(c, L::close_midi_stream, return_point(L::WinMain, 11));
    return leave();
  }
  // run_state is tested between the pump and WaitMessage, so a message that ends the game leaves
  // the loop without waiting for another one.
  for (;;) {
    GUEST_CALL(c, L::pump_one_message, return_point(L::WinMain, 12));
    if (get(c, L::run_state) == 1) break;
    GUEST_CALL_IMPORT(c, L::import_WaitMessage, return_point(L::WinMain, 13));
    recomp::service_check(c);
  }
  GUEST_CALL(c, L::free_video_playback, return_point(L::WinMain, 14));
  GUEST_CALL(c, L::close_midi_stream, return_point(L::WinMain, 15));
  GUEST_CALL_IMPORT(c, L::import_CloseHandle, return_point(L::WinMain, 16), mutex);
  leave();
}

// Returns in al the number of a language whose file can be opened. It tries the current
// language_number first, then the fixed list, and gives 0 when nothing opens.
void choose_language(CpuState& c) {
  recomp::function_entry(c, L::choose_language);
  GUEST_CALL(c, L::build_first_category_path, return_point(L::choose_language, 1));
  const u32 number = get(c, L::language_number);
  // A language number of 0 wraps to 0xFFFFFFFF and fails this test, as does anything above 5, so
  // the name array is indexed only with 0 to 4.
  if (number - 1 <= 4) {
    static constexpr u32 labels[] = {L::language_file_1, L::language_file_2, L::language_file_3, L::language_file_4,
                                     L::language_file_5};
    const recomp::SwitchTarget target = recomp::switch_target(c, L::language_file_table, number - 1, labels);
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    GUEST_CALL_CDECL(c, L::append_file_name_to_path, return_point(L::choose_language, 2),
                     language_file_names[target.label]);
  }
  GUEST_CALL_CDECL(c, L::fopen, return_point(L::choose_language, 3), L::data_file_path, L::read_mode_text);
  // The file is opened only to learn whether it is there, so it is closed at once and the language
  // number stands.
  if (const u32 stream = c.eax; stream != 0) {
    GUEST_CALL_CDECL(c, L::fclose, return_point(L::choose_language, 4), stream);
    recomp::set_al(c, get(c, L::language_number));
    return recomp::guest_return(c);
  }
  // The fallback order: 1, 2, 3, then the fifth name for 4 and the fourth
  // for 5, as the game has it.
  struct Try {
    u32 name, number;
  };
  static constexpr Try tries[] = {{L::first_language_file_name, 1},
                                  {L::second_language_file_name, 2},
                                  {L::third_language_file_name, 3},
                                  {L::fourth_language_file_name, 5},
                                  {L::fifth_language_file_name, 4}};
  // Return points 1 to 4 belong to the calls above. The five tries take 5 to 9 in list order, so
  // reordering the list also changes which return point goes with which name.
  u32 site = 5;
  for (const Try& t : tries) {
    GUEST_CALL_CDECL(c, L::data_file_exists, return_point(L::choose_language, site++), t.name);
    if (c.eax != 0) {
      c.eax = t.number;
      return recomp::guest_return(c);
    }
  }
  c.eax = 0;
  recomp::guest_return(c);
}

// Returns 1 when the named file opens for reading and 0 when it does not. It changes the shared
// data_file_path on the way.
void data_file_exists(CpuState& c) {
  recomp::function_entry(c, L::data_file_exists);
  const u32 name = stack_argument(c, 1);
  GUEST_CALL_CDECL(c, L::append_file_name_to_path, return_point(L::data_file_exists, 1), name);
  GUEST_CALL_CDECL(c, L::fopen, return_point(L::data_file_exists, 2), L::data_file_path, L::read_mode_text);
  const u32 stream = c.eax;
  // eax still holds the null from fopen, which serves as the 0 result.
  if (stream == 0) return recomp::guest_return(c);
  GUEST_CALL_CDECL(c, L::fclose, return_point(L::data_file_exists, 3), stream);
  c.eax = 1;
  recomp::guest_return(c);
}

// Fills the table from scan code to character. map_char_to_scan_code writes only to empty entries,
// so the order matters: digits come before letters, and punctuation takes only what is left.
void build_key_char_table(CpuState& c) {
  recomp::function_entry(c, L::build_key_char_table);
  for (u32 ch = '0'; ch <= '9'; ++ch)
    GUEST_CALL_CDECL(c, L::map_char_to_scan_code, return_point(L::build_key_char_table, 1), ch);
  for (u32 ch = 'a'; ch <= 'z'; ++ch)
    GUEST_CALL_CDECL(c, L::map_char_to_scan_code, return_point(L::build_key_char_table, 2), ch);
  // These three writes are unconditional. They replace anything the digits or letters put there,
  // and being nonzero they also keep the punctuation below from claiming the entries.
  wr8(c, L::key_char_table + 0x01, 27);
  wr8(c, L::key_char_table + 0x48, 127);
  wr8(c, L::key_char_table + 0x50, 127);
  static constexpr u32 punctuation[] = {' ', 8, 9, 13, '.', '/', '\\'};
  u32 site = 3;
  for (u32 ch : punctuation)
    GUEST_CALL_CDECL(c, L::map_char_to_scan_code, return_point(L::build_key_char_table, site++), ch);
  recomp::guest_return(c);
}

// Stores the character under its scan code unless that entry is taken, and returns the scan code.
// For 'a' on a common US layout OemKeyScan gives 0x1E, so entry 0x1E becomes 0x61.
void map_char_to_scan_code(CpuState& c) {
  recomp::function_entry(c, L::map_char_to_scan_code);
  const u32 character = stack_argument(c, 1);
  GUEST_CALL_IMPORT(c, L::import_OemKeyScan, return_point(L::map_char_to_scan_code, 1), character);
  // The high word carries the shift state and is dropped. A character without a key gives -1,
  // which becomes 0xFFFF here and fails the 255 limit, so nothing is written outside the table.
  const u32 scan_code = c.eax & 0xFFFF;
  if (scan_code <= 255 && recomp::rd8(c, L::key_char_table + scan_code) == 0)
    wr8(c, L::key_char_table + scan_code, character);
  c.eax = scan_code;
  recomp::guest_return(c);
}

// Returns 1 once the window is up and the start session has run, or 0 when the class or the window
// cannot be created; WinMain then shuts down.
void start_game_window(CpuState& c) {
  recomp::function_entry(c, L::start_game_window);
  const u32 instance = stack_argument(c, 1);
  constexpr u32 frame_size = 40;  // WNDCLASS
  c.esp -= frame_size;
  const u32 window_class = c.esp;
  const auto leave = [&](u32 result) {
    c.eax = result;
    c.esp += frame_size;
    recomp::guest_return(c);
  };
  u32 site = 1;
  // Hands out return point numbers in call order, so adding, removing or moving a call shifts
  // those after it. After a conditional call, site is set outright so that later numbers do not
  // depend on whether it ran.
  const auto at = [&] { return return_point(L::start_game_window, site++); };

  put(c, L::network_guid_address, L::network_session_guid);
  GUEST_CALL_IMPORT(c, L::import_RegisterWindowMessageA, at(), L::registered_message_name);
  put(c, L::registered_message_id, c.eax);
  if (c.eax != 0) GUEST_CALL_CDECL(c, L::empty_hook, at(), L::registered_message_text);
  GUEST_CALL_IMPORT(c, L::import_LoadMenuA, return_point(L::start_game_window, 3), instance, 113);
  put(c, L::main_menu, c.eax);
  site = 4;
  GUEST_CALL(c, L::save_settings_and_check_movie_mode, at());
  GUEST_CALL(c, L::update_save_slot_menu, at());
  GUEST_CALL(c, L::update_level_menu, at());

  GUEST_CALL_IMPORT(c, L::import_LoadAcceleratorsA, at(), instance, 129);
  put(c, L::accelerator_table, c.eax);
  GUEST_CALL_IMPORT(c, L::import_LoadCursorA, at(), instance, 104);
  put(c, L::window_cursor, c.eax);
  GUEST_CALL_IMPORT(c, L::import_LoadIconA, at(), instance, 105);
  const u32 icon = c.eax;
  GUEST_CALL_IMPORT(c, L::import_GetStockObject, at(), 4);
  // The ten WNDCLASS fields in memory order. c.eax is still the stock black brush from the call
  // just above, used as the background, so no guest call may come between them.
  const u32 fields[10] = {0x48, L::game_window_procedure.address, 0,     30, instance,
                          icon, get(c, L::window_cursor),         c.eax, 0,  L::window_class_name};
  for (u32 i = 0; i < 10; ++i) wr32(c, window_class + 4 * i, fields[i]);
  GUEST_CALL_IMPORT(c, L::import_RegisterClassA, at(), window_class);
  // RegisterClassA returns a 16-bit atom, so only ax is tested.
  if (recomp::ax(c) == 0) return leave(0);

  // Metric 15 is the height of a menu bar. It is added so that the client area keeps about 480
  // lines: a 20-pixel menu gives a height of 500.
  GUEST_CALL_IMPORT(c, L::import_GetSystemMetrics, at(), 15);
  const u32 height = c.eax + 480;
  put(c, L::window_frame_height, height);
  put(c, L::window_frame_width, 640);
  GUEST_CALL_IMPORT(c, L::import_GetSystemMetrics, at(), 1);
  // Centres the window. The signed shift keeps a negative offset when the screen is smaller than
  // the window: 480 - 500 = -20 gives -10, where an unsigned shift would give a huge position. A
  // 1080-line screen gives 290.
  const u32 y = static_cast<u32>(static_cast<recomp::i32>(c.eax - height) >> 1);
  GUEST_CALL_IMPORT(c, L::import_GetSystemMetrics, at(), 0);
  const u32 x = static_cast<u32>(static_cast<recomp::i32>(c.eax - 640) >> 1);
  // The style makes a visible popup with a border and a system menu. Windows sends the first
  // messages to the window procedure before this call returns, thus before main_window holds the
  // new handle.
  GUEST_CALL_IMPORT(c, L::import_CreateWindowExA, at(), 0x40000, L::window_class_name, L::window_class_name,
                    0x90880000u, x, y, 640, height, 0, get(c, L::main_menu), instance, 0);
  put(c, L::main_window, c.eax);
  if (c.eax == 0) return leave(0);

  GUEST_CALL(c, L::set_up_display, at());
  GUEST_CALL(c, L::init_game, at());
  // The game goes on when its start-up misses a data file; the log says so.
  if (c.eax == 0) std::fprintf(stderr, "the game's start-up did not find one of its data files; it goes on\n");
  GUEST_CALL_CDECL(c, L::paint_window, at(), get(c, L::main_window));
  put(c, L::first_start, 0);
  // The flag is 1 only while the timer, the frame buffer and the start session are set up. It is
  // cleared before the paint message below, which SendMessageA delivers before it returns.
  put(c, L::starting_up, 1);
  GUEST_CALL(c, L::start_game_timer, at());
  GUEST_CALL(c, L::allocate_frame_buffer, at());
  GUEST_CALL_CDECL(c, L::run_start_session, at(), 0xFFFFFFFFu);
  put(c, L::starting_up, 0);
  GUEST_CALL_IMPORT(c, L::import_SendMessageA, at(), get(c, L::main_window), wm_paint, 0, 0);
  if (get(c, L::audio_settings) & 0x100) GUEST_CALL_CDECL(c, L::update_music_state, at(), 1);
  site = 26;
  GUEST_CALL_IMPORT(c, L::import_UpdateWindow, at(), get(c, L::main_window));
  GUEST_CALL_IMPORT(c, L::import_SetFocus, at(), get(c, L::main_window));
  leave(1);
}

// Draws nothing itself. The BeginPaint and EndPaint pair marks the window's update region as
// valid; without it Windows would keep sending paint messages.
void paint_window(CpuState& c) {
  recomp::function_entry(c, L::paint_window);
  const u32 window = stack_argument(c, 1);
  constexpr u32 frame_size = 64;  // PAINTSTRUCT
  c.esp -= frame_size;
  const u32 paint = c.esp;
  GUEST_CALL_IMPORT(c, L::import_BeginPaint, return_point(L::paint_window, 1), window, paint);
  GUEST_CALL_IMPORT(c, L::import_EndPaint, return_point(L::paint_window, 2), window, paint);
  c.esp += frame_size;
  c.eax = 1;
  recomp::guest_return(c);
}

// Returns 1 when both steps succeed and 0 otherwise. If DirectDraw fails, its 0 is passed on and
// there are no surfaces to release.
void set_up_display(CpuState& c) {
  recomp::function_entry(c, L::set_up_display);
  GUEST_CALL(c, L::set_up_directdraw, return_point(L::set_up_display, 1));
  if (c.eax == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::create_display_surfaces, return_point(L::set_up_display, 2));
  if (c.eax != 0) {
    c.eax = 1;
    return recomp::guest_return(c);
  }
  // Undoes the display set-up after the surfaces fail. eax is set to 0 afterwards because the
  // release call may change it.
  GUEST_CALL_CDECL(c, L::release_display_surfaces, return_point(L::set_up_display, 3), 1);
  c.eax = 0;
  recomp::guest_return(c);
}

// Handles at most one message. Returns 1 in eax when GetMessageA reports WM_QUIT, and 0 when the
// queue was empty or a message was handled.
void pump_one_message(CpuState& c) {
  recomp::function_entry(c, L::pump_one_message);
  if (get(c, L::wait_for_message) != 0)
    GUEST_CALL_IMPORT(c, L::import_WaitMessage, return_point(L::pump_one_message, 1));
  // The last 0 leaves the message in the queue, so this only checks that one is there. GetMessageA
  // then removes it without blocking the game on an empty queue.
  GUEST_CALL_IMPORT(c, L::import_PeekMessageA, return_point(L::pump_one_message, 2), L::pump_message, 0, 0, 0, 0);
  if (c.eax == 0) return recomp::guest_return(c);
  GUEST_CALL_IMPORT(c, L::import_GetMessageA, return_point(L::pump_one_message, 3), L::pump_message, 0, 0, 0);
  if (c.eax == 0) {
    c.eax = 1;
    return recomp::guest_return(c);
  }
  GUEST_CALL_IMPORT(c, L::import_TranslateAcceleratorA, return_point(L::pump_one_message, 4), get(c, L::main_window),
                    get(c, L::accelerator_table), L::pump_message);
  if (c.eax == 0 && get(c, L::run_state) != 2)
    GUEST_CALL_IMPORT(c, L::import_TranslateMessage, return_point(L::pump_one_message, 5), L::pump_message);
  // Offset 4 is the message number in the MSG structure. While run_state is 2, Alt key presses end
  // here and are not dispatched to the window procedure.
  if (get(c, L::run_state) == 2 && recomp::rd32(c, L::pump_message + 4) == wm_sys_key_down) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL_IMPORT(c, L::import_DispatchMessageA, return_point(L::pump_one_message, 6), L::pump_message);
  c.eax = 0;
  recomp::guest_return(c);
}

}  // namespace kolv
