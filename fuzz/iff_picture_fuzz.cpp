// Feeds arbitrary bytes to the game's IFF picture decoder as a loaded picture
// file, in both releases (the DOS copy drawing into the unchained VGA page,
// the Windows copy into its screen buffer), and checks what it promises: it
// comes back and it writes nothing past the palette, the row buffer or the
// screen buffer (the memory behind the file holds all five ids, which a scan
// that runs on past the file's end may find).
//
// The first input byte sets up the Windows copy's screen: bits 0-1 where the
// screen buffer lies (0 and 3 far above the row buffer, 1 below it, 2 over
// it, starting 8 times the byte's bits 3-7 bytes into it, so that its first
// row is drawn over the rows' own planes), bit 2 the flag that keeps a PBM
// picture from being shown. The rest is the file.
//
// Parser file: programs/winkolv/src/display_driver/pictures.cpp
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cpu/translated.h"
#include "display_driver/driver.h"
#include "function_tables.h"
#include "host/machine_state.h"
#include "host/vga/video_bios.h"

namespace {

using namespace kolv;
using recomp::u32;
using recomp::u8;

constexpr u32 file_address = 0x01200000, palette_address = 0x01300000, screen_above = 0x01400000;
constexpr u32 screen_bytes = 64000;
constexpr u32 stack_top = 0x6FFFFF00, return_address = 0x7EADBEEF;
constexpr u32 stub_address = 0x0DD00000;
constexpr std::size_t max_input = 256 * 1024;
constexpr u8 canary = 0x5A;
constexpr std::string_view tempting = "FORMxxxxPBM BMHDxxxxCMAPxxxxBODYxxxx";

void return_at_once(recomp::CpuState& c) { recomp::guest_return(c); }

template <class L>
struct FuzzMachine {
  recomp::MachineState machine;
  recomp::CpuState c;
  FuzzMachine() {
    c.memory = recomp::reserve_guest_space();
    if (!c.memory) std::abort();
    c.machine = &machine;
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      recomp::insert_function(c.function_table, static_cast<u32>(e.address), e.function);
    recomp::insert_function(c.function_table, stub_address, &return_at_once);
    if constexpr (L::is_dos) {
      recomp::set_video_mode(c, 0x13);
      recomp::write_io_port(c, vga::sequencer_index, 2, 0x0604);
      recomp::wr32(c, L::render_driver_table + 4 * slot::begin_direct_drawing, stub_address);
      recomp::put(c, L::draw_page_segment, 0xA402);
    } else {
      recomp::insert_function(c.function_table, L::blit_picture_doubled.address, &return_at_once);
    }
  }

  // `screen` chooses the Windows copy's screen buffer and whether a PBM
  // picture is shown, as the input's first byte does.
  void decode(const std::uint8_t* data, std::size_t size, u8 screen) {
    // Below the row buffer it ends a page before the flags that lie just
    // under the row buffer; over it, it starts inside it.
    const u32 row_buffer = L::picture_row_buffer;
    const u32 placement = screen & 3;
    const u32 screen_buffer = placement == 1   ? row_buffer - 4096 - screen_bytes
                              : placement == 2 ? row_buffer + 8u * (screen >> 3)
                                               : screen_above;
    if constexpr (!L::is_dos) {
      recomp::put(c, L::draw_page_buffer, screen_buffer);
      recomp::put(c, L::picture_no_show_flag, static_cast<u8>((screen >> 2) & 1));
    }
    // The bytes just past each area the decoder may write; past the row
    // buffer only when the screen buffer doesn't lie there.
    const u32 guarded[] = {palette_address + 768, L::is_dos || placement != 2 ? row_buffer + 320 : 0u,
                           L::is_dos ? 0u : screen_buffer + screen_bytes};
    std::memcpy(c.memory + file_address, data, size);
    std::memcpy(c.memory + file_address + size, tempting.data(), tempting.size());
    for (const u32 at : guarded)
      if (at) std::memset(c.memory + at, canary, 16);
    recomp::put(c, L::last_read_byte_count, static_cast<u32>(size));
    c.esp = stack_top;
    c.esi = file_address;
    c.edi = palette_address;
    if (!recomp::call_guest(c, L::decode_ilbm_picture, return_address)) std::abort();
    for (const u32 at : guarded)
      for (u32 i = 0; at && i < 16; ++i)
        if (c.memory[at + i] != canary) std::abort();
    std::memset(c.memory + file_address, 0, size + tempting.size());
  }
};

// A whole picture is drawn for nearly every input. Both releases parse the
// file with the same code and differ in where the rows go, and the DOS
// copy's rows (a port write and a planar store a pixel) take about three
// times as long as the Windows copy's. While libFuzzer mutates, each input
// goes to one release, chosen by its length, which the mutations change as
// often as they insert or erase a byte: a quarter of the inputs to the DOS
// copy, the rest to the Windows copy, so that each release has about half
// the time and both releases' edges guide the search. Given inputs to run as
// they are (a corpus replayed with -runs=0, or files named on the command
// line), every input goes to both.
bool both_releases = true;

bool names_a_file(const char* argument) {
  struct stat status {};
  return argument[0] != '-' && stat(argument, &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  bool replay = false;
  for (int i = 1; i < *argc; ++i) {
    const std::string_view argument = (*argv)[i];
    if (argument == "-runs=0" || names_a_file((*argv)[i])) replay = true;
  }
  both_releases = replay;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzMachine<Dos> dos;
  static FuzzMachine<Win> windows;
  if (size == 0 || size > max_input + 1) return 0;
  const bool dos_turn = size % 4 == 0;
  if (both_releases || dos_turn) dos.decode(data + 1, size - 1, data[0]);
  if (both_releases || !dos_turn) windows.decode(data + 1, size - 1, data[0]);
  return 0;
}
