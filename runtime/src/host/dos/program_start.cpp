// What a DOS extender gives its program before the entry point runs.
#include <cctype>
#include <optional>
#include <string>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "host/dos/dos.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 command_tail_length = psp_address + 0x80;
constexpr u32 command_tail = psp_address + 0x81;
constexpr std::size_t longest_tail = 126;

// The drive of the first word "/CD:<letter>" (any case) of the arguments;
// that word ends the search even when its fifth character is no letter.
std::optional<u8> cd_drive_of(std::string_view arguments) {
  std::size_t at = 0;
  while (at < arguments.size()) {
    while (at < arguments.size() && std::isspace(static_cast<unsigned char>(arguments[at]))) ++at;
    std::size_t end = at;
    while (end < arguments.size() && !std::isspace(static_cast<unsigned char>(arguments[end]))) ++end;
    std::string word(arguments.substr(at, end - at));
    for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (word.size() > 4 && word.starts_with("/CD:")) {
      const u8 drive = static_cast<u8>(word[4] - 'A');
      if (drive < 26) return drive;
      return std::nullopt;
    }
    at = end;
  }
  return std::nullopt;
}

void write_bytes(CpuState& c, u32 address, std::string_view bytes) {
  for (const char ch : bytes) wr8(c, address++, static_cast<u8>(ch));
}

void write_string(CpuState& c, u32 address, std::string_view text) {
  write_bytes(c, address, text);
  wr8(c, address + static_cast<u32>(text.size()), 0);
}

void write_environment(CpuState& c, std::string_view program_path) {
  write_string(c, 0x5200, "COMSPEC=C:\\COMMAND.COM");
  write_string(c, 0x5217, "PATH=C:\\");
  write_string(c, 0x5220, "DOS4G=QUIET");
  wr8(c, 0x522C, 0);  // the end of the variables
  wr16(c, 0x522D, 1);  // one string follows: the program's path
  write_string(c, 0x522F, program_path);
}

}  // namespace

void start_dos_program(CpuState& c, const LoadedImage& image, std::string_view program_path,
                       std::string_view arguments) {
  MachineState& m = *c.machine;
  DosState& dos = m.dos;
  dos.selectors[psp_selector] = psp_address;
  dos.selectors[environment_selector] = environment_address;
  for (const auto& [selector, base] : image.selectors16) dos.selectors[selector] = base;

  m.dos_drives.program_running = true;
  m.dos_drives.current_drive = 2;  // C:

  wr8(c, 0x449, 3);       // text mode 3
  wr16(c, 0x44A, 80);     // columns
  wr16(c, 0x463, 0x3D4);  // the CRT controller's port
  wr8(c, 0x484, 24);      // rows - 1

  m.dos_drives.cd_drive = cd_drive_of(arguments);

  fill_guest(c, psp_address, 0, 256);
  wr8(c, psp_address, 0xCD);  // int 20h
  wr8(c, psp_address + 1, 0x20);
  wr16(c, psp_address + 0x2C, environment_selector);
  std::string tail;
  if (!arguments.empty()) tail = " " + std::string(arguments.substr(0, longest_tail - 1));
  wr8(c, command_tail_length, static_cast<u8>(tail.size()));
  write_bytes(c, command_tail, tail);
  wr8(c, command_tail + static_cast<u32>(tail.size()), 0x0D);

  write_environment(c, program_path);

  load_segment_register(c, seg_es, psp_selector);
  for (const int segment : {seg_cs, seg_ss, seg_ds, seg_fs}) load_segment_register(c, segment, flat_selector);
  load_segment_register(c, seg_gs, 0);
  c.esp = image.initial_esp;

  dos.dta = command_tail_length;  // the tail area of the PSP, as DOS has it

  dos.default_vector_offset = import_thunk_base + static_cast<u32>(c.imports.size());
  c.imports.push_back({"dos!previous_handler", previous_handler_return});

  m.dos_release_running = true;
  update_timer_deadline(m.timers, true);

  if (!m.video) m.video = create_game_window(m.title, m.icon_rgba);
}

}  // namespace recomp
