// A program shaped like the game's own, for the end-to-end tests: the same
// two builds and the same start-up and game thread, with a few hand-written
// routines in place of the translated game.
//
// The Windows executable that a test writes carries the scenario in the
// first dword of its data section (0x402000); the routine at its entry point
// (0x401000) acts on it:
//   0  returns with EAX 0x600DF00D;
//   1  calls the import whose slot address the second dword (0x402004)
//      holds, through that slot, then returns;
//   2  prints the display variables that start-up hands to the game thread,
//      then returns;
//   3  prints the size of the game thread's stack, then returns;
//   4  runs a message loop: calls the import whose slot address the second
//      dword holds (GetMessageA) with a MSG record on its stack until it
//      gives 0, printing each message's number, wParam and lParam;
//   5  opens dialog 0x65 of the executable's resources with DialogBoxParamA,
//      through the slot whose address the second dword holds, with the
//      dialog procedure at 0x401100; prints "dialog result {n}" and keeps the
//      result in the fifth dword (0x402010). When the fourth dword (0x40200C)
//      holds a slot address (GetMessageA's), it then runs the message loop of
//      scenario 4 through that slot; otherwise it returns.
//      The dialog procedure answers WM_INITDIALOG with TRUE and WM_COMMAND
//      from the OK button (id 1) by calling EndDialog(hDlg, 42) through the
//      slot whose address the third dword (0x402008) holds; it gives FALSE
//      for everything else.
//   6  draws with DirectDraw: DirectDrawCreate through the slot whose address
//      the second dword holds, a 640 x 480 x 8 display, a primary with a back
//      buffer and a palette of 16 colours (colour i is red 16 i, green
//      255 - 16 i, blue 64 (i & 3)); into the locked back buffer it draws
//      twelve bands of 40 rows in colours 0 to 11, fills the rectangle
//      (100, 100)-(200, 150) with colour 5 by Blt, flips, and then runs the
//      message loop of scenario 4 through the slot whose address the third
//      dword holds (GetMessageA's).
//   7  makes sound. The dwords from the second on hold the slots of
//      DirectSoundCreate, GetMessageA, midiStreamOpen, midiStreamOut and
//      midiStreamRestart. It creates a DirectSound buffer of 2205 bytes of
//      8-bit mono at 22050 Hz, writes a fading 441 Hz tone into it through
//      Lock, sets its volume to -600 and its pan to +300, opens a MIDI stream
//      and queues a C major chord held for half a second; then it runs a
//      message loop in which the key S (83) plays the buffer once and the key
//      M (77) starts the stream, each printing "playing" and the key.
//   8  tours the Windows release's paths in its window (see
//      `tour_the_windows_paths`). The dwords from the second on hold the
//      slots of the imports in the order of `TourImport`. It registers the
//      window class "Kolv" with the window procedure at 0x401300, loads menu
//      113 and creates the window as the game does (extended style
//      WS_EX_APPWINDOW, style WS_POPUP | WS_VISIBLE | WS_BORDER | WS_SYSMENU,
//      640 wide and 480 plus the menu bar high, centred on the screen, with
//      the menu). It shows scenario 6's DirectDraw picture (after setting the
//      cooperative level for the window), readies scenario 7's DirectSound
//      buffer, and runs the message loop, dispatching every message: the
//      space bar (once) opens Glide and draws three triangles with
//      grDrawTriangle and a frame and a row of colour blocks through the
//      linear frame buffer over them, then swaps; S (83) plays the sound
//      buffer; Escape (27) ends the loop, and the routine returns. The window
//      procedure answers the menu's command 40001 by opening dialog 0x65 (as
//      scenario 5, whose dialog procedure here also ends the dialog with 2 on
//      Cancel, id 2) and prints its result. What each step did is printed,
//      with what a person at the window can do next.
//
// The DOS executable carries its scenario in the first dword of its second
// page (0x1001000); the routine at its entry point (0x1000000) acts on it:
//   0  returns;
//   1  tours the DOS machine and exits through int 21h with code 7 (see
//      `dos_tour`).
#include <pthread.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "cpu/translated.h"
#include "host/dos/dos_state.h"
#include "start/program_description.h"
#include "start/startup.h"

namespace {

using namespace recomp;

constexpr Routine entry_point{0x401000};
constexpr Routine dialog_procedure{0x401100};
constexpr Routine window_procedure{0x401300};
constexpr Global<u32> scenario{0x402000};
constexpr Global<u32> import_slot{0x402004};
constexpr Global<u32> end_dialog_slot{0x402008};
constexpr Global<u32> message_slot{0x40200C};
constexpr Global<u32> dialog_result{0x402010};

constexpr u32 dialog_template_id = 0x65;
constexpr u32 ok_button = 1;
constexpr u32 cancel_button = 2;
constexpr u32 ok_result = 42;

enum Scenario : u32 {
  return_normally = 0,
  call_import = 1,
  print_display_variables = 2,
  print_stack_size = 3,
  message_loop = 4,
  open_dialog = 5,
  draw_with_directdraw = 6,
  make_sound = 7,
  windows_tour = 8,
};

// Scenario 8's imports: the dword of the data section that holds each one's
// slot address.
enum TourImport : u32 {
  register_class = 1,
  load_menu,
  get_system_metrics,
  create_window,
  update_window,
  set_focus,
  get_message,
  dispatch_message,
  post_quit_message,
  dialog_box,
  end_dialog,
  direct_draw_create,
  direct_sound_create,
  glide_init,
  sst_select,
  sst_win_open,
  buffer_clear,
  draw_triangle,
  lfb_lock,
  lfb_unlock,
  buffer_swap,
};

// Where the import's calls go in scenario 8.
u32 tour_target(CpuState& c, TourImport import) { return rd32(c, rd32(c, scenario.address + 4 * import)); }

void put_text(CpuState& c, u32 address, std::string_view text) {
  for (const char ch : text) wr8(c, address++, static_cast<u8>(ch));
  wr8(c, address, 0);
}

// A method of a guest COM object through its vtable; false when the guest
// stack didn't come back to the call.
bool call_method(CpuState& c, u32 object, u32 offset, std::initializer_list<u32> arguments, u32 call_site) {
  return call_com_method(c, object, offset, arguments, return_point(entry_point, call_site));
}

// Scenario 6: DirectDraw's objects, a drawing and a flip, with DirectDrawCreate
// at `create`; with a window, the cooperative level is set for it first, as
// the game does. False when the guest stack didn't come back to a call.
bool draw_with_ddraw(CpuState& c, u32 create, u32 window = 0) {
  constexpr u32 scratch_size = 0x600;
  c.esp -= scratch_size;
  const u32 scratch = c.esp;
  const u32 out = scratch, desc = scratch + 0x10, palette_table = scratch + 0x80, rect = scratch + 0x480,
            fx = scratch + 0x490;
  for (u32 i = 0; i < scratch_size; i += 4) wr32(c, scratch + i, 0);

  for (const u32 argument : {0u, out, 0u}) push32(c, argument);  // pushed last first: NULL, &dd, NULL
  if (!call_guest_indirect(c, create, return_point(entry_point, 5))) return false;
  const u32 dd = rd32(c, out);
  // Exclusive and full screen.
  if (window != 0 && !call_method(c, dd, 0x50, {window, 0x11}, 27)) return false;  // SetCooperativeLevel
  if (!call_method(c, dd, 0x54, {640, 480, 8}, 6)) return false;  // SetDisplayMode

  wr32(c, desc, 108);
  wr32(c, desc + 4, 0x21);      // DDSD_CAPS | DDSD_BACKBUFFERCOUNT
  wr32(c, desc + 20, 1);        // one back buffer
  wr32(c, desc + 104, 0x218);   // primary, flipping, complex
  if (!call_method(c, dd, 0x18, {desc, out, 0}, 7)) return false;  // CreateSurface
  const u32 primary = rd32(c, out);

  for (u32 i = 0; i < 256; ++i)
    wr32(c, palette_table + 4 * i, (16 * i & 0xFF) | ((255 - 16 * i) & 0xFF) << 8 | (64 * (i & 3)) << 16);
  if (!call_method(c, dd, 0x14, {0x44, palette_table, out, 0}, 8)) return false;  // CreatePalette
  const u32 palette = rd32(c, out);
  if (!call_method(c, primary, 0x7C, {palette}, 9)) return false;  // SetPalette

  wr32(c, scratch + 0x470, 4);  // DDSCAPS: the back buffer
  if (!call_method(c, primary, 0x30, {scratch + 0x470, out}, 10)) return false;  // GetAttachedSurface
  const u32 back = rd32(c, out);
  if (!call_method(c, back, 0x64, {0, desc, 1, 0}, 11)) return false;  // Lock
  const u32 pixels = rd32(c, desc + 36), pitch = rd32(c, desc + 16);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) wr8(c, pixels + y * pitch + x, y / 40);
  if (!call_method(c, back, 0x80, {0}, 12)) return false;  // Unlock

  const u32 fill_rect[] = {100, 100, 200, 150};  // left, top, right, bottom
  for (u32 i = 0; i < 4; ++i) wr32(c, rect + 4 * i, fill_rect[i]);
  wr32(c, fx, 100);
  wr32(c, fx + 80, 5);  // dwFillColor
  if (!call_method(c, back, 0x14, {rect, 0, 0, 0x400, fx}, 13)) return false;  // Blt with DDBLT_COLORFILL
  if (!call_method(c, primary, 0x2C, {0, 0}, 14)) return false;  // Flip
  c.esp += scratch_size;
  return true;
}

void print_variable(const char* name) {
  const char* value = std::getenv(name);
  std::printf("%s %s\n", name, value ? value : "(unset)");
}

// Takes messages through the GetMessageA slot until it gives 0, printing
// each one; false when the guest stack didn't come back to a call.
bool run_message_loop(CpuState& c, u32 slot, u32 call_site) {
  constexpr u32 msg_size = 28;
  c.esp -= msg_size;
  const u32 msg = c.esp;
  for (;;) {
    for (const u32 argument : {0u, 0u, 0u, msg}) push32(c, argument);
    if (!call_guest_indirect(c, rd32(c, slot), return_point(entry_point, call_site))) return false;
    if (c.eax == 0) break;
    std::printf("message 0x%x 0x%x 0x%x\n", rd32(c, msg + 4), rd32(c, msg + 8), rd32(c, msg + 12));
  }
  c.esp += msg_size;
  return true;
}

// hWnd, message, wParam, lParam above the return address; pops them.
void dialog_procedure_routine(CpuState& c) {
  function_entry(c, dialog_procedure);
  constexpr u32 wm_initdialog = 0x110;
  constexpr u32 wm_command = 0x111;
  const u32 window = rd32(c, c.esp + 4);
  const u32 message = rd32(c, c.esp + 8);
  const u32 w_param = rd32(c, c.esp + 12);
  const bool tour = get(c, scenario) == windows_tour;
  const u32 end_dialog_target = tour ? tour_target(c, end_dialog) : rd32(c, get(c, end_dialog_slot));
  u32 handled = 0;
  if (message == wm_initdialog) {
    handled = 1;
  } else if (message == wm_command && (w_param & 0xFFFF) == ok_button) {
    push32(c, ok_result);
    push32(c, window);
    GUEST_CALL_INDIRECT(c, end_dialog_target, return_point(dialog_procedure, 1));
    handled = 1;
  } else if (tour && message == wm_command && (w_param & 0xFFFF) == cancel_button) {
    push_arguments(c, {window, cancel_button});
    GUEST_CALL_INDIRECT(c, end_dialog_target, return_point(dialog_procedure, 2));
    handled = 1;
  }
  c.eax = handled;
  guest_return(c, 16);
}

// Scenario 7's records, in the executable's data section.
namespace sound {
constexpr u32 direct_sound_create_slot = 0x402004, get_message_slot = 0x402008, stream_open_slot = 0x40200C,
              stream_out_slot = 0x402010, stream_restart_slot = 0x402014;
constexpr u32 direct_sound = 0x402040, buffer = 0x402044, lock_answers = 0x402048, stream = 0x402058,
              device = 0x40205C, descriptor = 0x402060, format = 0x402080, msg = 0x4020A0, header = 0x402100,
              events = 0x402140;
constexpr u32 buffer_bytes = 2205;

u8 tone_sample(u32 i) {
  const double fade = 1.0 - static_cast<double>(i) / buffer_bytes;
  return static_cast<u8>(128 + std::lround(100.0 * fade * std::sin(2 * M_PI * 441.0 * i / 22050.0)));
}

// The DirectSound object and its buffer with the fading tone, at volume -600
// and pan +300, with DirectSoundCreate at `create`. `records` is laid out as
// from `direct_sound` above: the object, the buffer, Lock's answers, the
// buffer descriptor and the wave format. False when the guest stack didn't
// come back to a call.
bool ready_tone_buffer(CpuState& c, u32 create, u32 records) {
  const u32 object_out = records, buffer_out = records + 4, answers = records + 8, desc = records + 0x20,
            wave = records + 0x40;
  push_arguments(c, {0, object_out, 0});
  if (!call_guest_indirect(c, create, return_point(entry_point, 16))) return false;
  wr32(c, desc, 20);
  wr32(c, desc + 8, buffer_bytes);
  wr32(c, desc + 16, wave);
  wr16(c, wave + 2, 1);
  wr32(c, wave + 4, 22050);
  wr16(c, wave + 14, 8);
  if (!call_method(c, rd32(c, object_out), 0xc, {desc, buffer_out, 0}, 17)) return false;
  const u32 b = rd32(c, buffer_out);
  if (!call_method(c, b, 0x2c, {0, buffer_bytes, answers, answers + 4, answers + 8, answers + 12, 0}, 18))
    return false;
  for (u32 i = 0; i < rd32(c, answers + 4); ++i) wr8(c, rd32(c, answers) + i, tone_sample(i));
  if (!call_method(c, b, 0x4c, {rd32(c, answers), rd32(c, answers + 4), 0, 0}, 19)) return false;
  if (!call_method(c, b, 0x3c, {static_cast<u32>(-600)}, 20)) return false;
  return call_method(c, b, 0x40, {300}, 21);
}
}  // namespace sound

void make_sound_routine(CpuState& c) {
  using namespace sound;
  const auto slot = [&](u32 address) { return rd32(c, rd32(c, address)); };
  static_assert(buffer == direct_sound + 4 && lock_answers == direct_sound + 8 &&
                descriptor == direct_sound + 0x20 && format == direct_sound + 0x40);
  if (!ready_tone_buffer(c, slot(direct_sound_create_slot), direct_sound)) return;
  const u32 b = rd32(c, buffer);

  // A C major chord, let go after 96 ticks: half a second at the default tempo.
  const u32 chord[][3] = {{0, 0x643C90}, {0, 0x644090}, {0, 0x644390},
                          {96, 0x3C80}, {0, 0x4080}, {0, 0x4380}};
  u32 at = events;
  for (const auto& e : chord) {
    wr32(c, at, e[0]);
    wr32(c, at + 4, 0);
    wr32(c, at + 8, e[1]);
    at += 12;
  }
  wr32(c, header, events);
  wr32(c, header + 4, at - events);
  wr32(c, header + 8, at - events);
  push_arguments(c, {stream, device, 1, 0, 0, 0});
  GUEST_CALL_INDIRECT(c, slot(stream_open_slot), return_point(entry_point, 22));
  push_arguments(c, {rd32(c, stream), header, 48});
  GUEST_CALL_INDIRECT(c, slot(stream_out_slot), return_point(entry_point, 23));

  for (;;) {
    push_arguments(c, {msg, 0, 0, 0});
    GUEST_CALL_INDIRECT(c, slot(get_message_slot), return_point(entry_point, 24));
    if (c.eax == 0) break;
    if (rd32(c, msg + 4) != 0x100) continue;  // WM_KEYDOWN
    const u32 key = rd32(c, msg + 8);
    if (key == 'S') {
      GUEST_COM_CALL(c, b, 0x30, return_point(entry_point, 25), 0, 0, 0);
    } else if (key == 'M') {
      push_arguments(c, {rd32(c, stream)});
      GUEST_CALL_INDIRECT(c, slot(stream_restart_slot), return_point(entry_point, 26));
    } else {
      continue;
    }
    std::printf("playing %c\n", static_cast<char>(key));
    std::fflush(stdout);
  }
}

// Scenario 8's records, in the executable's data section (after the slots).
namespace tour {
constexpr Global<u32> main_window{0x402100};
constexpr Global<u32> glide_open{0x402104};
constexpr u32 class_name = 0x402120;  // "Kolv"
constexpr u32 msg = 0x402140;
constexpr u32 lfb_info = 0x402160;
constexpr u32 sound_records = 0x402180;  // as `sound::direct_sound`'s
constexpr u32 vertices = 0x402200;       // nine of 60 bytes

constexpr u32 instance = 0x400000;
constexpr u32 menu_id = 113;
constexpr u32 campaign_command = 40001;

constexpr u32 wm_keydown = 0x100;
constexpr u32 wm_command = 0x111;

// The three triangles: corners in the 640 x 480 picture and one colour each.
struct Triangle {
  float corners[3][2];
  float red, green, blue;
};
constexpr Triangle triangles[] = {
    {{{80, 400}, {200, 120}, {320, 400}}, 255, 64, 32},
    {{{260, 380}, {380, 100}, {500, 380}}, 48, 224, 96},
    {{{420, 420}, {560, 160}, {600, 420}}, 64, 96, 255},
};

// The linear frame buffer's drawing in RGB565: a white frame 4 pixels wide
// around the picture and eight blocks of 40 x 20 from (40, 20) on, 60 apart.
constexpr u16 white = 0xFFFF;
constexpr u16 block_colours[] = {0xF800, 0xFC00, 0xFFE0, 0x07E0, 0x07FF, 0x001F, 0x801F, 0x8410};

bool call(CpuState& c, TourImport import, std::initializer_list<u32> arguments, u32 site) {
  push_arguments(c, arguments);
  return call_guest_indirect(c, tour_target(c, import), return_point(entry_point, site));
}

void say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

// The window class, the menu and the window, as the game's start-up makes them.
bool create_game_window(CpuState& c) {
  put_text(c, class_name, "Kolv");
  constexpr u32 class_size = 40;  // WNDCLASS
  c.esp -= class_size;
  const u32 window_class = c.esp;
  const u32 fields[10] = {0x48, window_procedure.address, 0, 0, instance, 0, 0, 0, 0, class_name};
  for (u32 i = 0; i < 10; ++i) wr32(c, window_class + 4 * i, fields[i]);
  if (!call(c, register_class, {window_class}, 40)) return false;
  c.esp += class_size;
  if (!call(c, load_menu, {instance, menu_id}, 41)) return false;
  const u32 menu = c.eax;
  if (!call(c, get_system_metrics, {15}, 42)) return false;  // SM_CYMENU
  const u32 height = 480 + c.eax;
  if (!call(c, get_system_metrics, {1}, 43)) return false;  // SM_CYSCREEN
  const u32 y = static_cast<u32>(static_cast<i32>(c.eax - height) >> 1);
  if (!call(c, get_system_metrics, {0}, 44)) return false;  // SM_CXSCREEN
  const u32 x = static_cast<u32>(static_cast<i32>(c.eax - 640) >> 1);
  if (!call(c, create_window, {0x40000, class_name, class_name, 0x90880000u, x, y, 640, height, 0, menu, instance, 0},
            45))
    return false;
  put(c, main_window, c.eax);
  if (!call(c, update_window, {c.eax}, 46)) return false;
  return call(c, set_focus, {get(c, main_window)}, 47);
}

void put_float(CpuState& c, u32 address, float value) { wr32(c, address, std::bit_cast<u32>(value)); }

// Glide opened on the window, cleared, three triangles, the frame buffer's
// drawing over them, and a swap.
bool draw_with_glide(CpuState& c) {
  if (!call(c, glide_init, {}, 50)) return false;
  if (!call(c, sst_select, {0}, 51)) return false;
  // 640 x 480, 60 Hz, ARGB, upper-left origin, two colour buffers and one auxiliary.
  if (!call(c, sst_win_open, {get(c, main_window), 7, 0, 0, 0, 2, 1}, 52)) return false;
  put(c, glide_open, 1);
  if (!call(c, buffer_clear, {0x00203040, 0, 0xFFFF}, 53)) return false;

  u32 vertex = vertices;
  for (const Triangle& t : triangles) {
    const u32 first = vertex;
    for (const auto& corner : t.corners) {
      for (u32 i = 0; i < 60; i += 4) wr32(c, vertex + i, 0);
      put_float(c, vertex, corner[0]);
      put_float(c, vertex + 4, corner[1]);
      put_float(c, vertex + 12, t.red);
      put_float(c, vertex + 16, t.green);
      put_float(c, vertex + 20, t.blue);
      put_float(c, vertex + 28, 255);
      put_float(c, vertex + 32, 1);  // 1/w
      vertex += 60;
    }
    if (!call(c, draw_triangle, {first, first + 60, first + 120}, 54)) return false;
  }

  wr32(c, lfb_info, 20);  // the record's size
  // A write lock of the back buffer, RGB565, upper-left origin, no pixel pipeline.
  if (!call(c, lfb_lock, {1, 1, 0, 0, 0, lfb_info}, 55)) return false;
  const u32 pixels = rd32(c, lfb_info + 4), stride = rd32(c, lfb_info + 8);
  const auto pixel = [&](u32 x, u32 y, u16 colour) { wr16(c, pixels + y * stride + 2 * x, colour); };
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x)
      if (x < 4 || x >= 636 || y < 4 || y >= 476) pixel(x, y, white);
  for (u32 b = 0; b < 8; ++b)
    for (u32 y = 20; y < 40; ++y)
      for (u32 x = 40 + 60 * b; x < 80 + 60 * b; ++x) pixel(x, y, block_colours[b]);
  if (!call(c, lfb_unlock, {1, 1}, 56)) return false;
  return call(c, buffer_swap, {1}, 57);
}

}  // namespace tour

// Scenario 8: the window, its DirectDraw picture and the message loop; false
// when the guest stack didn't come back to a call.
bool tour_the_windows_paths(CpuState& c) {
  using namespace tour;
  if (!create_game_window(c)) return false;
  say("the game window is open: Alt opens its menu");
  if (!draw_with_ddraw(c, tour_target(c, direct_draw_create), get(c, main_window))) return false;
  say("DirectDraw shows its picture: space draws with Glide, S plays a sound, Escape ends");
  if (!sound::ready_tone_buffer(c, tour_target(c, direct_sound_create), sound_records)) return false;
  for (;;) {
    if (!call(c, get_message, {msg, 0, 0, 0}, 60)) return false;
    if (c.eax == 0) break;
    if (rd32(c, msg + 4) == wm_keydown) {
      const u32 key = rd32(c, msg + 8);
      if (key == ' ' && get(c, glide_open) == 0) {
        if (!draw_with_glide(c)) return false;
        say("Glide shows its picture");
      } else if (key == 'S') {
        if (!call_method(c, rd32(c, sound_records + 4), 0x30, {0, 0, 0}, 61)) return false;  // Play
        say("playing S");
      } else if (key == 27) {
        if (!call(c, post_quit_message, {0}, 62)) return false;
      }
    }
    if (!call(c, dispatch_message, {msg}, 63)) return false;
  }
  say("the tour ended");
  return true;
}

// hWnd, message, wParam, lParam above the return address; pops them. The
// menu's command opens the dialog; every message gets 0.
void window_procedure_routine(CpuState& c) {
  function_entry(c, window_procedure);
  using namespace tour;
  const u32 window = rd32(c, c.esp + 4), message = rd32(c, c.esp + 8), w_param = rd32(c, c.esp + 12);
  if (message == wm_command && (w_param & 0xFFFF) == campaign_command) {
    // DialogBoxParamA(hInstance, template, hWndParent, procedure, init param)
    push_arguments(c, {instance, dialog_template_id, window, dialog_procedure.address, 0});
    GUEST_CALL_INDIRECT(c, tour_target(c, dialog_box), return_point(window_procedure, 1));
    std::printf("dialog result %u\n", c.eax);
    std::fflush(stdout);
  }
  c.eax = 0;
  guest_return(c, 16);
}

void windows_entry(CpuState& c) {
  function_entry(c, entry_point);
  switch (get(c, scenario)) {
    case call_import:
      GUEST_CALL_INDIRECT(c, rd32(c, get(c, import_slot)), return_point(entry_point, 1));
      break;
    case print_display_variables:
      for (const char* name : {"RECOMP_SCALE", "RECOMP_FULLSCREEN", "RECOMP_GLIDE"}) print_variable(name);
      std::fflush(stdout);
      break;
    case print_stack_size: {
      pthread_attr_t attributes;
      std::size_t size = 0;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
      }
      std::printf("stack %zu\n", size);
      break;
    }
    case message_loop:
      if (!run_message_loop(c, get(c, import_slot), 2)) return;
      break;
    case open_dialog: {
      // DialogBoxParamA(hInstance, template, hWndParent, procedure, init param)
      for (const u32 argument : {0u, dialog_procedure.address, 0u, dialog_template_id, 0x400000u}) push32(c, argument);
      GUEST_CALL_INDIRECT(c, rd32(c, get(c, import_slot)), return_point(entry_point, 3));
      put(c, dialog_result, c.eax);
      std::printf("dialog result %u\n", c.eax);
      std::fflush(stdout);
      if (get(c, message_slot) != 0 && !run_message_loop(c, get(c, message_slot), 4)) return;
      break;
    }
    case draw_with_directdraw:
      if (!draw_with_ddraw(c, rd32(c, get(c, import_slot)))) return;
      if (!run_message_loop(c, get(c, end_dialog_slot), 15)) return;
      break;
    case make_sound:
      make_sound_routine(c);
      break;
    case windows_tour:
      if (!tour_the_windows_paths(c)) return;
      break;
    default:
      break;
  }
  c.eax = 0x600DF00D;
  guest_return(c);
}

// ---- The DOS program ----

constexpr Routine dos_entry_point{0x1000000};
constexpr Routine dos_timer_handler{0x1000100};
constexpr Routine dos_keyboard_handler{0x1000200};
constexpr Global<u32> dos_scenario{0x1001000};
constexpr Global<u32> timer_count{0x1001004};
constexpr Global<u8> last_scan_code{0x1001008};
constexpr u32 dos_scratch = 0x1100000;  // texts and buffers
constexpr u32 dos_text = 0x1108000;     // the "$" texts printed

// int 8: counts, acknowledges, returns.
void dos_timer_routine(CpuState& c) {
  function_entry(c, dos_timer_handler);
  put(c, timer_count, get(c, timer_count) + 1);
  write_io_port(c, 0x20, 1, 0x20);
  interrupt_return(c);
}

// int 9: keeps the scan code, acknowledges, returns.
void dos_keyboard_routine(CpuState& c) {
  function_entry(c, dos_keyboard_handler);
  put(c, last_scan_code, read_io_port(c, 0x60, 1));
  write_io_port(c, 0x20, 1, 0x20);
  interrupt_return(c);
}

// int 21h with DS:EDX at a text of its own.
void dos_call(CpuState& c, u32 eax, std::string_view text = {}) {
  if (!text.empty()) {
    put_text(c, dos_scratch, text);
    c.edx = dos_scratch;
  }
  c.eax = eax;
  raise_software_interrupt(c, 0x21);
}

void print(CpuState& c, std::string_view text) {
  put_text(c, dos_text, text);
  wr8(c, dos_text + static_cast<u32>(text.size()), '$');
  c.edx = dos_text;
  dos_call(c, 0x0900);
}

std::string guest_text(CpuState& c, u32 address, u32 count) {
  std::string text;
  for (u32 i = 0; i < count; ++i) text += static_cast<char>(rd8(c, address + i));
  return text;
}

// Spins, as the game does, until the keyboard handler saw the space bar.
void wait_for_space(CpuState& c) {
  put(c, last_scan_code, 0);
  while (get(c, last_scan_code) != 0x39) service_check(c);
}

void set_colour(CpuState& c, u8 index, u8 red, u8 green, u8 blue) {
  write_io_port(c, 0x3C8, 1, index);
  for (const u8 component : {red, green, blue}) write_io_port(c, 0x3C9, 1, component);
}

// The files: a folder, a file written, sought and read back, a file the
// test wrote, and a folder listed.
void dos_files(CpuState& c) {
  dos_call(c, 0x3900, "OUT");
  dos_call(c, 0x3C00, "OUT\\RESULT.TXT");
  const u32 out = c.eax & 0xFFFF;
  put_text(c, dos_scratch + 0x100, "kolv");
  c.ebx = out, c.ecx = 4, c.edx = dos_scratch + 0x100;
  dos_call(c, 0x4000);
  c.ebx = out, c.ecx = 0, c.edx = 1;
  dos_call(c, 0x4200);
  c.ebx = out, c.ecx = 3, c.edx = dos_scratch + 0x200;
  dos_call(c, 0x3F00);
  print(c, "read back " + guest_text(c, dos_scratch + 0x200, c.eax) + "\r\n");
  c.ebx = out;
  dos_call(c, 0x3E00);

  dos_call(c, 0x3D00, "c:\\data\\..\\DATA\\input.dat");
  const u32 input = c.eax & 0xFFFF;
  c.ebx = input, c.ecx = 100, c.edx = dos_scratch + 0x200;
  dos_call(c, 0x3F00);
  print(c, "input " + guest_text(c, dos_scratch + 0x200, c.eax) + "\r\n");
  c.ebx = input;
  dos_call(c, 0x3E00);

  c.edx = dos_scratch + 0x400;
  dos_call(c, 0x1A00);
  std::string names;
  c.ecx = 0x10;
  for (dos_call(c, 0x4E00, "DATA\\*.*"); !c.cf; dos_call(c, 0x4F00)) {
    names += " ";
    names += guest_text(c, dos_scratch + 0x400 + 0x1E, 13).c_str();  // up to its zero
  }
  print(c, "listed" + names + "\r\n");
}

// Mode 13h: four colours in vertical stripes of 80 columns.
void dos_mode_13h(CpuState& c) {
  c.eax = 0x0013;
  raise_software_interrupt(c, 0x10);
  set_colour(c, 1, 63, 0, 0);
  set_colour(c, 2, 0, 63, 0);
  set_colour(c, 3, 0, 0, 63);
  set_colour(c, 4, 63, 63, 63);
  for (u32 y = 0; y < 200; ++y)
    for (u32 x = 0; x < 320; ++x) wr8(c, 0xA0000 + y * 320 + x, static_cast<u8>(1 + x / 80));
  print(c, "mode 13h\r\n");
}

// VBE 101h through its linear buffer: the four colours in 160 x 120 tiles.
void dos_vbe_mode(CpuState& c) {
  c.eax = 0x4F02, c.ebx = 0x4101;
  raise_software_interrupt(c, 0x10);
  c.eax = 0x4F01, c.ecx = 0x0101, c.edi = dos_scratch + 0x800;
  raise_software_interrupt(c, 0x10);
  const u32 physical = rd32(c, dos_scratch + 0x800 + 40);
  c.eax = 0x0800, c.ebx = physical >> 16, c.ecx = physical & 0xFFFF;
  raise_software_interrupt(c, 0x31);
  const u32 frame = (c.ebx & 0xFFFF) << 16 | (c.ecx & 0xFFFF);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x) wr8(c, frame + y * 640 + x, static_cast<u8>(1 + ((x / 160 + y / 120) & 3)));
  print(c, "vbe 640x480\r\n");
}

void dos_tour(CpuState& c) {
  c.segment_bases[seg_es] = 0;  // flat, as the game's start-up code leaves it
  c.selectors[seg_es] = flat_selector;
  c.edx = dos_timer_handler.address;
  dos_call(c, 0x2508);
  c.edx = dos_keyboard_handler.address;
  dos_call(c, 0x2509);
  write_io_port(c, 0x43, 1, 0x36);  // 100 Hz
  write_io_port(c, 0x40, 1, 0x9C);
  write_io_port(c, 0x40, 1, 0x2E);

  dos_files(c);
  while (get(c, timer_count) < 10) service_check(c);
  print(c, "ten timer interrupts\r\n");

  dos_mode_13h(c);
  wait_for_space(c);
  dos_vbe_mode(c);
  wait_for_space(c);

  c.eax = 0;
  raise_software_interrupt(c, 0x33);
  print(c, (c.eax & 0xFFFF) == 0xFFFF ? "a mouse\r\n" : "no mouse\r\n");
  dos_call(c, 0x4C07);
}

void dos_entry(CpuState& c) {
  function_entry(c, dos_entry_point);
  if (get(c, dos_scenario) == 1) dos_tour(c);
  guest_return(c);
}

constexpr FunctionEntry windows_table[] = {
    {0x401000, windows_entry}, {0x401100, dialog_procedure_routine}, {0x401300, window_procedure_routine}};
constexpr FunctionEntry dos_table[] = {
    {0x1000000, dos_entry}, {0x1000100, dos_timer_routine}, {0x1000200, dos_keyboard_routine}};
constexpr std::span<const FunctionEntry> function_tables[] = {windows_table, dos_table};

constexpr BuildDescriptor builds[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};

constexpr RegistryDefault registry_defaults[] = {
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
};

const ProgramDescription description{
    .title = "Kolv",
    .version = "0.0-test",
    .description = "the test program's two releases",
    .command_line = "Kolv\\WINKOLV.EXE",
    .switches = {},
    .renderers = {},
    .languages = {},
    .mods = {},
    .builds = builds,
    .function_tables = function_tables,
    .image_extents = {},
    .icon_rgba = {},
    .audio_tracks = {},
    .registry_defaults = registry_defaults,
    .cd_volume_label = "KOLV95VOLUME",
    .launcher_style = "style=iron",
};

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = recomp::collect_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "an argument isn't valid UTF-8 text\n");
    return 101;
  }
  return recomp::run_program(description, *arguments);
}
