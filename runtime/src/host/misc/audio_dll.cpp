/*
 * Looks a name up in two stages: the sound host's mixer table first, then the single entry kept
 * here.
 */
#include "host/misc/audio_dll.h"

#include "cpu/name_table.h"
#include "host/audio/mixer_names.h"

namespace recomp {
namespace {

// Every MCI error reads as an empty text.
void mci_get_error_string(CpuState& c) {
  // One zero byte at the buffer's start empties the text, so its length isn't needed.
  wr8(c, stdcall_argument(c, 2), 0);
  finish_import(c, 3, 1);
}

constexpr NameTableEntry table[] = {
    {"mciGetErrorStringA", mci_get_error_string},
};
constexpr auto names = names_of(table);

}  // namespace

HostFunction match_audio_dll_name(std::string_view name) {
  if (HostFunction handler = match_audio_mixer_name(name)) return handler;
  return find_named_handler(table, name);
}

std::span<const std::string_view> audio_dll_function_names() { return names; }

}  // namespace recomp
