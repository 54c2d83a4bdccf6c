/*
 * Answers the game's winmm mixer and MCI calls from one stored volume and the CD track functions.
 * Each handler takes its arguments from the guest stack, fills guest structures by byte offset and
 * ends in finish_import with the number of argument dwords and the result. The line query gives
 * out the line id that the controls query then demands, and that query in turn describes control
 * 1, the id mixer_control_details accepts. Getting and setting the volume meet there, on
 * cd_audio.music_volume.
 */
#include "host/audio/mixer_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cpu/name_table.h"
#include "host/audio/cd_tracks.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 mmsyserr_invalparam = 11;
constexpr u32 mixerr_invalline = 1024;
constexpr u32 mixerr_invalcontrol = 1025;
constexpr u32 by_component_type = 3;  // MIXER_GETLINEINFOF_COMPONENTTYPE
constexpr u32 one_by_type = 2;        // MIXER_GETLINECONTROLSF_ONEBYTYPE

constexpr u32 mci_open = 0x803;
constexpr u32 mci_play = 0x806;
constexpr u32 mci_stop = 0x808;
constexpr u32 mci_status = 0x814;
constexpr u32 mci_status_item = 0x100;
constexpr u32 item_number_of_tracks = 3;
constexpr u32 item_mode = 4;

// Handle out-pointer, mixer id, callback, instance, flags.
void mixer_open(CpuState& c) {
  // A callback is refused because no handler here would ever call one; the mixer id and flags are
  // not looked at.
  if (stdcall_argument(c, 2) != 0) return finish_import(c, 5, mmsyserr_invalparam);
  wr32(c, stdcall_argument(c, 1), mixer_handle);
  finish_import(c, 5, 0);
}

// Object, MIXERLINEA, flags.
void mixer_get_line_info(CpuState& c) {
  const u32 line = stdcall_argument(c, 2);
  // The low four bits of the flags choose the kind of query, so higher bits, such as those telling
  // what the object argument is, don't disturb the comparison. Offset 24 is the component type the
  // game asks for.
  if ((stdcall_argument(c, 3) & 0xF) != by_component_type || rd32(c, line + 24) != mixer_component_compact_disc)
    return finish_import(c, 3, mixerr_invalline);
  wr32(c, line + 12, mixer_line_cd);
  wr32(c, line + 28, 2);  // channels
  wr32(c, line + 32, 0);  // connections
  wr32(c, line + 36, 1);  // controls
  finish_import(c, 3, 0);
}

// The one control, as MIXERCONTROLA.
void write_volume_control(CpuState& c, u32 at) {
  // Built on the host first, so every field not set below, and the end of both names, is zero. The
  // short name has 16 bytes from offset 20, the long one 64 from offset 36, and the volume's
  // bounds follow at 100.
  u8 record[mixer_control_size] = {};
  const auto put32 = [&](u32 offset, u32 v) { std::memcpy(record + offset, &v, 4); };
  put32(0, mixer_control_size);
  put32(4, 1);  // control id
  put32(8, mixer_control_volume);
  std::memcpy(record + 20, "CD Volume", 9);
  std::memcpy(record + 36, "CD Audio Volume", 15);
  put32(100, 0);
  put32(104, 0xFFFF);
  put32(124, 0xFFFF);  // steps
  for (u32 i = 0; i < mixer_control_size; ++i) wr8(c, at + i, record[i]);
}

// Object, MIXERLINECONTROLSA, flags.
void mixer_get_line_controls(CpuState& c) {
  const u32 controls = stdcall_argument(c, 2);
  if ((stdcall_argument(c, 3) & 0xF) != one_by_type || rd32(c, controls + 8) != mixer_control_volume ||
      rd32(c, controls + 4) != mixer_line_cd)
    return finish_import(c, 3, mixerr_invalcontrol);
  // Offset 16 is the size of one control record in the game's buffer and offset 20 the buffer's
  // address; a smaller size is refused before any of the 148 bytes is written.
  if (rd32(c, controls + 16) < mixer_control_size) return finish_import(c, 3, mmsyserr_invalparam);
  write_volume_control(c, rd32(c, controls + 20));
  finish_import(c, 3, 0);
}

void mixer_set_control_details(CpuState& c) {
  finish_import(c, 3, mixer_control_details(c, stdcall_argument(c, 2), true));
}

void mixer_get_control_details(CpuState& c) {
  finish_import(c, 3, mixer_control_details(c, stdcall_argument(c, 2), false));
}

// Device id, message, flags, parameter block. The play message's from and to
// are taken as track numbers whatever the flags say, and its notification
// comes whether asked for or not.
void mci_send_command(CpuState& c) {
  const u32 message = stdcall_argument(c, 2);
  const u32 flags = stdcall_argument(c, 3);
  const u32 block = stdcall_argument(c, 4);
  switch (message) {
    case mci_open: wr32(c, block + 4, mci_device_id); break;
    case mci_play: play_cd_tracks(c, rd32(c, block + 4), rd32(c, block + 8)); break;
    case mci_stop: stop_cd_tracks(*c.machine); break;
    case mci_status:
      if (flags & mci_status_item) {
        // The status block takes the item at offset 8 and gets the answer at offset 4; an item
        // other than mode or track count answers 0.
        const u32 item = rd32(c, block + 8);
        const u32 value = item == item_mode ? cd_mode() : item == item_number_of_tracks ? cd_track_count(*c.machine) : 0;
        wr32(c, block + 4, value);
      }
      break;
    default: break;
  }
  finish_import(c, 4, 0);
}

constexpr NameTableEntry table[] = {
    {"mixerOpen", mixer_open},
    {"mixerClose", constant_stub<0, 1>},  // shared with IDirectSound::Release
    {"mciSendCommandA", mci_send_command},
    {"mixerGetNumDevs", constant_stub<1, 0>},
    {"mixerGetLineInfoA", mixer_get_line_info},
    {"mixerGetLineControlsA", mixer_get_line_controls},
    {"mixerSetControlDetails", mixer_set_control_details},
    {"mixerGetControlDetailsA", mixer_get_control_details},
};
constexpr auto names = names_of(table);

}  // namespace

u32 mixer_control_details(CpuState& c, u32 details, bool set) {
  if (rd32(c, details + 4) != 1) return mixerr_invalcontrol;
  const u32 values = rd32(c, details + 20);
  u32& volume = c.machine->cd_audio.music_volume;
  if (set) {
    // Only the first channel's value is read, and it is capped: 70000 is stored as 65535.
    volume = std::min(rd32(c, values), 65535u);
    std::printf("  music volume %u\n", volume);
    std::fflush(stdout);
  } else {
    // As many values as the guest space holds from the address on.
    const u64 channels = std::min<u64>(std::max(rd32(c, details + 8), 1u), guest_room(values) / 4);
    // A channel count of 0 was raised to 1, and every channel gets the same volume since only one
    // is stored.
    for (u64 i = 0; i < channels; ++i) wr32(c, values + 4 * static_cast<u32>(i), volume);
  }
  return 0;
}

HostFunction match_audio_mixer_name(std::string_view name) { return find_named_handler(table, name); }

std::span<const std::string_view> audio_mixer_function_names() { return names; }

}  // namespace recomp
