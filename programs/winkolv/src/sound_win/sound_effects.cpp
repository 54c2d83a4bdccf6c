// The sound-effect entries of the game modules and the 256 effect slots:
// each slot holds one ready buffer of the current sound set and the sample
// record it was made from. Playing an effect sets the buffer's volume from
// the effect level and the sample's own volume, rewinds it and plays it once
// or in a loop; DirectSound mixes whatever plays.
#include "sound_win/sound_effects.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest_cdecl;
using recomp::i32;
using recomp::Routine;
using recomp::return_point;
using recomp::stack_argument;

// Starts, stops, re-levels and releases the buffers of the effect slots. Two parallel tables share
// the slot number as index: one holds the buffer pointer, zero for an empty slot, the other the
// address of the sample record. The entries ending in _win pass their arguments on to the slot
// routines, and the bank entries first go through play_bank_sound, which turns a bank and a number
// into a slot. L::effects_settings holds the level in its low byte and the on switch in bit 0x100,
// and it is read anew whenever a volume is set.
u32 slot_buffer(CpuState& c, u32 slot) { return rd32(c, L::SoundBufferTable + 4 * slot); }
u32 slot_record(CpuState& c, u32 slot) { return rd32(c, L::SoundSampleTable + 4 * slot); }

// The volume of a slot's effect at the current effect level.
u32 slot_volume(CpuState& c, u32 slot) {
  // Valid only for a slot whose buffer entry is not zero: load_sound_set writes buffer and record
  // together, while clearing and releasing zero the buffer entry alone and leave the record
  // address as it was.
  return sound_effect_volume(get(c, L::effects_settings), rd32(c, slot_record(c, slot) + sound_sample_record::volume));
}

[[nodiscard]] bool set_slot_volume(CpuState& c, u32 slot, u32 return_address) {
  // A false result means that the calling routine has to return at once, without its own
  // guest_return; the three callers below do so.
  return call_com_method(c, slot_buffer(c, slot), sound_buffer_method::set_volume, {slot_volume(c, slot)},
                         return_address);
}

// The slot of an effect named by its bank and its number in the bank.
u32 bank_slot(u32 bank, u32 n) {
  // Bank 0 is split around bank 1: its numbers up to 60 end at slot 187 and 61 goes on at 208,
  // which leaves 188 to 207 for numbers 1 to 20 of bank 1. The comparison is signed, so a negative
  // number takes the first branch. The result is not checked here; play_bank_sound does that.
  if (bank == 0) return static_cast<i32>(n) <= 60 ? 127 + n : 147 + n;
  if (bank == 1) return 187 + n;
  return n;
}

}  // namespace

u32 sound_effect_volume(u32 effects_setting, u32 sample_volume) {
  // The mask drops the on bit, so 0x17f gives level 127.
  const u32 level = effects_setting & 0xff;
  // The sample volume is a fraction of 256: level 127 with volume 128 gives 16256 >> 8 = 63.
  const i32 heard = static_cast<i32>(level * sample_volume) >> 8;
  // The distance from 127 is scaled by 2000/128. For a heard level of 63 that is 64 * 2000 >> 7 =
  // 1000, so the function returns -1000, which is 10 dB down.
  const i32 drop = static_cast<i32>((127u - static_cast<u32>(heard)) * 2000u) >> 7;
  return 0u - static_cast<u32>(drop);
}

void set_sound_effect_level_win(CpuState& c) {
  constexpr Routine self = L::set_sound_effect_level_win;
  recomp::function_entry(c, self);
  // The argument is a slot, not a level: the slot's volume is worked out again from the current
  // setting.
  GUEST_CALL_CDECL(c, L::apply_sound_buffer_volume, return_point(self, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

void stop_all_sound_effects_win(CpuState& c) {
  recomp::function_entry(c, L::stop_all_sound_effects_win);
  // Control passes to stop_all_sound_buffers without a return point here, so that routine's return
  // also ends this entry.
  return recomp::enter_guest_function(c, L::stop_all_sound_buffers.address);
}

void stop_sound_effect_win(CpuState& c) {
  constexpr Routine self = L::stop_sound_effect_win;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::stop_sound_buffer, return_point(self, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

void load_sound_set_win(CpuState& c) {
  constexpr Routine self = L::load_sound_set_win;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::load_sound_set, return_point(self, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

void play_bank1_sound_win(CpuState& c) {
  constexpr Routine self = L::play_bank1_sound_win;
  recomp::function_entry(c, self);
  // The effect number goes second and the bank third, as play_bank_sound reads them.
  GUEST_CALL_CDECL(c, L::play_bank_sound, return_point(self, 1), 0, stack_argument(c, 1), 1);
  recomp::guest_return(c);
}

void play_sound_effect_win(CpuState& c) {
  constexpr Routine self = L::play_sound_effect_win;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::start_sound_buffer, return_point(self, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

void release_sound_effects_win(CpuState& c) {
  recomp::function_entry(c, L::release_sound_effects_win);
  return recomp::enter_guest_function(c, L::release_all_sound_buffers.address);
}

void set_sound_effects_volume_win(CpuState& c) {
  recomp::function_entry(c, L::set_sound_effects_volume_win);
  const u32 level = stack_argument(c, 1);
  // A level outside 0 to 127 leaves the setting and the buffers untouched. A larger one could
  // spill into the on bit.
  if (static_cast<i32>(level) < 0 || static_cast<i32>(level) > 127) return recomp::guest_return(c);
  // Only the on bit of the old setting is kept: 0x140 with a new level of 100 becomes 0x164. The
  // setting has to be stored before the buffers are re-levelled, since they read it from there.
  put(c, L::effects_settings, (get(c, L::effects_settings) & sound_effects_on_bit) + level);
  return recomp::enter_guest_function(c, L::apply_all_sound_buffer_volumes.address);
}

void play_bank0_sound_win(CpuState& c) {
  constexpr Routine self = L::play_bank0_sound_win;
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::play_bank_sound, return_point(self, 1), stack_argument(c, 1), stack_argument(c, 2), 0);
  recomp::guest_return(c);
}

void start_sound_buffer(CpuState& c) {
  constexpr Routine self = L::start_sound_buffer;
  recomp::function_entry(c, self);
  const u32 slot = stack_argument(c, 1);
  // The range test stands before the table read, so a slot of 256 or more never indexes the table.
  if (get(c, L::SoundDevice) == 0 || slot >= sound_slot_count || slot_buffer(c, slot) == 0) {
    c.eax = 0xffffffff;
    return recomp::guest_return(c);
  }
  // With effects switched off the slot is still returned, as for a started effect; -1 is kept for
  // a slot that cannot play or a call that fails.
  if ((get(c, L::effects_settings) & sound_effects_on_bit) == 0) {
    c.eax = slot;
    return recomp::guest_return(c);
  }
  // The volume is set at each start, so a level changed since the last one takes hold before the
  // effect is heard.
  if (!set_slot_volume(c, slot, return_point(self, 1))) return;
  const u32 buffer = slot_buffer(c, slot);
  // Play goes on from the buffer's current position, so without the rewind a stopped effect would
  // resume midway and a playing one would not start again. A slot has one buffer and cannot
  // overlap itself.
  GUEST_COM_CALL(c, buffer, sound_buffer_method::set_current_position, return_point(self, 2), 0);
  const bool loops = rd32(c, slot_record(c, slot) + sound_sample_record::loop_mark) == 0xffffffff;
  GUEST_COM_CALL(c, buffer, sound_buffer_method::play, return_point(self, 3), 0, 0,
                 loops ? sound_play_looping : 0);
  if (c.eax == sound_buffer_lost) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 4), L::text_sound_buffer_lost, slot);
    GUEST_COM_CALL(c, buffer, sound_buffer_method::restore, return_point(self, 5));
  }
  // For a lost buffer c.eax now holds the result of the restore call, not that of play.
  c.eax = c.eax == 0 ? slot : 0xffffffff;
  recomp::guest_return(c);
}

void stop_sound_buffer(CpuState& c) {
  constexpr Routine self = L::stop_sound_buffer;
  recomp::function_entry(c, self);
  const u32 slot = stack_argument(c, 1);
  // A missing device, a bad slot or an empty one is passed over silently. Stop leaves the play
  // position where it is; start_sound_buffer does the rewinding.
  if (get(c, L::SoundDevice) != 0 && slot < sound_slot_count && slot_buffer(c, slot) != 0)
    GUEST_COM_CALL(c, slot_buffer(c, slot), sound_buffer_method::stop, return_point(self, 1));
  recomp::guest_return(c);
}

void apply_sound_buffer_volume(CpuState& c) {
  constexpr Routine self = L::apply_sound_buffer_volume;
  recomp::function_entry(c, self);
  const u32 slot = stack_argument(c, 1);
  // The on bit is not looked at, so a buffer gets its volume even while effects are switched off.
  if (get(c, L::SoundDevice) != 0 && slot < sound_slot_count && slot_buffer(c, slot) != 0 &&
      !set_slot_volume(c, slot, return_point(self, 1)))
    return;
  recomp::guest_return(c);
}

void apply_all_sound_buffer_volumes(CpuState& c) {
  constexpr Routine self = L::apply_all_sound_buffer_volumes;
  recomp::function_entry(c, self);
  if (get(c, L::SoundDevice) != 0) {
    for (u32 slot = 0; slot < sound_slot_count; ++slot) {
      // The volume is computed for each slot anew because every sample record has its own volume.
      if (slot_buffer(c, slot) != 0 && !set_slot_volume(c, slot, return_point(self, 1))) return;
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

void stop_all_sound_buffers(CpuState& c) {
  constexpr Routine self = L::stop_all_sound_buffers;
  recomp::function_entry(c, self);
  if (get(c, L::SoundDevice) != 0) {
    for (u32 slot = 0; slot < sound_slot_count; ++slot) {
      if (const u32 buffer = slot_buffer(c, slot); buffer != 0)
        GUEST_COM_CALL(c, buffer, sound_buffer_method::stop, return_point(self, 1));
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

void clear_sound_buffer_table(CpuState& c) {
  recomp::function_entry(c, L::clear_sound_buffer_table);
  // The table is zeroed once only. On later calls it may hold live buffers, and wiping it again
  // would lose the pointers that release_all_sound_buffers needs.
  if (get(c, L::SoundTableCleared) == 0) {
    for (u32 slot = 0; slot < sound_slot_count; ++slot) wr32(c, L::SoundBufferTable + 4 * slot, 0);
    put(c, L::SoundTableCleared, 1);
  }
  recomp::guest_return(c);
}

void release_all_sound_buffers(CpuState& c) {
  constexpr Routine self = L::release_all_sound_buffers;
  recomp::function_entry(c, self);
  // Makes sure that entries never written read as empty before the loop takes them for buffers.
  GUEST_CALL(c, L::clear_sound_buffer_table, return_point(self, 1));
  // Nothing is released once L::SoundDevice is zero, so this has to run before
  // release_direct_sound.
  if (get(c, L::SoundDevice) != 0) {
    for (u32 slot = 0; slot < sound_slot_count; ++slot) {
      if (const u32 buffer = slot_buffer(c, slot); buffer != 0) {
        GUEST_COM_CALL(c, buffer, sound_buffer_method::release, return_point(self, 2));
        // An emptied entry makes the other slot routines skip the slot and keeps a second call
        // from releasing the buffer twice.
        wr32(c, L::SoundBufferTable + 4 * slot, 0);
      }
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

void play_bank_sound(CpuState& c) {
  constexpr Routine self = L::play_bank_sound;
  recomp::function_entry(c, self);
  const u32 slot = bank_slot(stack_argument(c, 3), stack_argument(c, 2));
  if (slot >= sound_slot_count || slot_buffer(c, slot) == 0) {
    c.eax = 0xffffffff;
    return recomp::guest_return(c);
  }
  GUEST_CALL_CDECL(c, L::start_sound_buffer, return_point(self, 1), slot);
  // The slot replaces the result of start_sound_buffer, so a caller gets it even when that call
  // returned -1.
  c.eax = slot;
  recomp::guest_return(c);
}

void apply_front_end_sound_options(CpuState& c) {
  recomp::function_entry(c, L::apply_front_end_sound_options);
  const auto level_word = [&](u8 level, u8 on) {
    // The level byte is sign-extended and any non-zero switch adds 0x100: level 100 switched on
    // gives 0x164.
    return static_cast<u32>(static_cast<i32>(static_cast<std::int8_t>(level))) + (on != 0 ? sound_effects_on_bit : 0);
  };
  // Only the setting changes here. Buffers already playing keep their volume until it is applied
  // again or the effect is started again.
  put(c, L::effects_settings, level_word(get(c, L::sound_effects_volume), get(c, L::sound_effects_on)));
  put(c, L::audio_settings, level_word(get(c, L::music_volume), get(c, L::music_on_flag)));
  recomp::guest_return(c);
}

}  // namespace kolv
