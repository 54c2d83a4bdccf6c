// The voice files: a language-dependent sound file chosen by number, loaded
// into sound request 0 (unless it already holds the wanted file) and played
// from there. The file's name comes from a format text per language,
// chosen through a jump table in the code; each block of that switch is
// also an entry of the routine.
#include <algorithm>
#include <string>
#include <vector>

#include "base/run_log.h"
#include "cpu/guest_strings.h"
#include "dos_sound/sound_data.h"
#include "game_library/library.h"

namespace kolv::dos_sound {
namespace {

using L = Dos;
using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

// The load of request 0: priority 255, mono, played once at 11025 Hz and
// full volume.
constexpr u32 voice_priority = 255;
constexpr u32 voice_rate = 11025;
constexpr u32 voice_volume = 127;
constexpr u32 languages_in_table = 4;
constexpr u32 name_buffer_bytes = 20;
constexpr u32 format_arguments = 3;

// What tells the two routines apart: their frames, the registers they save,
// their match test and their language switch.
struct VoiceRoutine {
  recomp::Routine self;
  bool saves_edx;
  u32 frame_bytes;
  u32 number_below_ebp;
  u32 buffer_below_ebp;
  u32 index_below_ebp;
  u32 language_table;
  u32 blocks[languages_in_table + 1];  // languages 2..5, then every other
  u32 formats[languages_in_table + 1];
  u32 named;                           // where the blocks join again
};

constexpr u32 result_below_ebp = 4;
constexpr u32 load_result_below_ebp = 8;
constexpr u32 key_below_ebp = 12;
constexpr u32 other_language = languages_in_table;

constexpr VoiceRoutine voice_file{
    L::play_voice_file, false, 40, 16, 36, 40, L::voice_file_language_table,
    {L::voice_file_language_2.address, L::voice_file_language_3.address, L::voice_file_language_4.address,
     L::voice_file_language_5.address, L::voice_file_language_other},
    {L::voice_file_format_2, L::voice_file_format_3, L::voice_file_format_4, L::voice_file_format_5,
     L::voice_file_format_other},
    L::voice_file_named};

constexpr VoiceRoutine voice_cue{
    L::play_voice_cue, true, 36, 12, 32, 36, L::voice_cue_language_table,
    {L::voice_cue_language_2.address, L::voice_cue_language_3.address, L::voice_cue_language_4.address,
     L::voice_cue_language_5.address, L::voice_cue_language_other},
    {L::voice_cue_format_2, L::voice_cue_format_3, L::voice_cue_format_4, L::voice_cue_format_5,
     L::voice_cue_format_other},
    L::voice_cue_named};

enum Site : u32 { release_site = 1, format_site, load_site, play_site };

// The end shared by every path: the result into its local and EAX, the
// frame dropped and the saved registers popped.
void finish(CpuState& c, const VoiceRoutine& v, u32 result) {
  wr32(c, c.ebp - result_below_ebp, result);
  c.eax = result;
  c.esp = c.ebp;
  c.ebp = pop32(c);
  c.edi = pop32(c);
  c.esi = pop32(c);
  if (v.saves_edx) c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

// The file's name into the buffer on the frame. The format texts are the
// game's data, and a name longer than the buffer's 19 characters would run
// on over the frame, the saved registers and the caller's stack: what lies
// behind the buffer, as far as the library's formatting says the name
// reaches, is kept before the call and put back after it, and the name is
// cut to the buffer's room (a cut name finds no file, and the load's
// failure is the result). Returns whether the routine goes on.
[[nodiscard]] bool format_name(CpuState& c, const VoiceRoutine& v, u32 block, u32 buffer) {
  const u32 format = v.formats[block];
  recomp::push_arguments(c, {buffer, format, rd32(c, c.ebp - v.number_below_ebp)});
  const u64 reach = library::format_print_text(c, format, c.esp + 8).size() + 1;
  const u32 behind = buffer + name_buffer_bytes;
  std::vector<u8> kept;
  if (reach > name_buffer_bytes) {
    kept.resize(static_cast<size_t>(std::min<u64>(reach - name_buffer_bytes, recomp::guest_room(behind))));
    recomp::copy_from_guest(c, behind, kept.data(), kept.size());
  }
  if (!recomp::call_guest(c, L::sprintf, return_point(v.self, format_site))) return false;
  c.esp += 4 * format_arguments;
  if (!kept.empty()) {
    recomp::copy_to_guest(c, behind, kept.data(), kept.size());
    wr8(c, behind - 1, 0);
    recomp::write_run_log_line("a voice file name of " + std::to_string(reach - 1) + " characters is cut to its first " +
                               std::to_string(name_buffer_bytes - 1) + ", \"" + recomp::read_guest_string(c, buffer) +
                               "\"");
  }
  return true;
}

// From a block of the switch: the name formatted, request 0 loaded and, when
// that worked, played.
void name_load_and_play(CpuState& c, const VoiceRoutine& v, u32 block) {
  const u32 buffer = c.ebp - v.buffer_below_ebp;
  if (!format_name(c, v, block, buffer)) return;
  c.eax = 0;
  c.edx = buffer;
  c.ebx = voice_priority;
  c.ecx = 0;
  recomp::push_arguments(c, {0, voice_rate, voice_volume});
  GUEST_CALL(c, L::load_sound_request, return_point(v.self, load_site));
  wr32(c, c.ebp - load_result_below_ebp, c.eax);
  if (c.eax != 0) return finish(c, v, c.eax);
  c.eax = 0;
  GUEST_CALL(c, L::play_sound_effect_dos, return_point(v.self, play_site));
  finish(c, v, 0);
}

bool request_matches(CpuState& c, const VoiceRoutine& v) {
  if (v.saves_edx) return get(c, L::voice_cue_match_number) == rd32(c, c.ebp - v.number_below_ebp);
  return get(c, L::voice_file_match_key) == rd32(c, c.ebp - key_below_ebp) &&
         get(c, L::voice_file_match_number) == rd32(c, c.ebp - v.number_below_ebp);
}

void play_voice(CpuState& c, const VoiceRoutine& v) {
  recomp::function_entry(c, v.self);
  push32(c, c.ebx);
  push32(c, c.ecx);
  if (v.saves_edx) push32(c, c.edx);
  push32(c, c.esi);
  push32(c, c.edi);
  push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= v.frame_bytes;
  if (v.saves_edx) {
    wr32(c, c.ebp - v.number_below_ebp, c.eax);
  } else {
    wr32(c, c.ebp - key_below_ebp, c.eax);
    wr32(c, c.ebp - v.number_below_ebp, c.edx);
  }
  if (get(c, L::sound_on_flag) == 0 || get(c, L::sound_effects_option) == 0) return finish(c, v, 0);
  const bool loaded = rd32(c, sound_request_address(0) + sound_request::data) != 0;
  if (loaded && request_matches(c, v)) {
    c.eax = 0;
    GUEST_CALL(c, L::play_sound_effect_dos, return_point(v.self, play_site));
    return finish(c, v, 0);
  }
  c.eax = 0;
  GUEST_CALL(c, L::release_sound_request, return_point(v.self, release_site));
  const u8 index = static_cast<u8>(get(c, L::game_language) - 2);
  wr8(c, c.ebp - v.index_below_ebp, index);
  u32 block = other_language;
  if (index < languages_in_table) {
    const recomp::SwitchTarget target = recomp::switch_target(c, v.language_table, index, v.blocks);
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    block = static_cast<u32>(target.label);
  }
  name_load_and_play(c, v, block);
}

// An entry at a block of the switch finds the routine's frame at EBP.
void enter_block(CpuState& c, const VoiceRoutine& v, recomp::Routine entry, u32 block) {
  recomp::function_entry(c, entry);
  name_load_and_play(c, v, block);
}

}  // namespace

void play_voice_file(CpuState& c) { play_voice(c, voice_file); }
void play_voice_cue(CpuState& c) { play_voice(c, voice_cue); }

void voice_file_language_2(CpuState& c) { enter_block(c, voice_file, L::voice_file_language_2, 0); }
void voice_file_language_3(CpuState& c) { enter_block(c, voice_file, L::voice_file_language_3, 1); }
void voice_file_language_4(CpuState& c) { enter_block(c, voice_file, L::voice_file_language_4, 2); }
void voice_file_language_5(CpuState& c) { enter_block(c, voice_file, L::voice_file_language_5, 3); }
void voice_cue_language_2(CpuState& c) { enter_block(c, voice_cue, L::voice_cue_language_2, 0); }
void voice_cue_language_3(CpuState& c) { enter_block(c, voice_cue, L::voice_cue_language_3, 1); }
void voice_cue_language_4(CpuState& c) { enter_block(c, voice_cue, L::voice_cue_language_4, 2); }
void voice_cue_language_5(CpuState& c) { enter_block(c, voice_cue, L::voice_cue_language_5, 3); }

}  // namespace kolv::dos_sound
