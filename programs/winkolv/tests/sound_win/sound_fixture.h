// A guest machine for the sound-effect routines: the Windows release's
// function table, a recording IDirectSound device and buffers whose method
// results a test chooses, sample records in guest memory, and recording
// stubs for the shell's debug hook, file and memory routines.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "guest_com_stub.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "sound_win/sound_effects.h"

namespace kolv::testing {

using recomp::i32;
using recomp::Routine;
using recomp::testing::ComCall;
using recomp::testing::GuestComInterface;
using recomp::testing::GuestHarness;

inline constexpr u32 minus(u32 v) { return 0u - v; }

class SoundTest : public ::testing::Test {
 public:
  SoundTest();

  // A cdecl call of the routine with dword arguments; expects it back at
  // its caller with the stack balanced and returns EAX.
  u32 call(Routine routine, std::initializer_list<u32> arguments = {});

  // The device object, stored in SoundDevice.
  u32 use_device();
  // A new buffer object (not in any slot).
  u32 make_buffer();
  // A sample record at `address`.
  void write_record(u32 address, u32 slot, const std::string& name, u32 loop_mark, u32 rate, u32 volume);
  // Puts a new buffer and a record (at a fixed place per slot) in the slot;
  // returns the buffer.
  u32 fill_slot(u32 slot, u32 loop_mark = 0, u32 volume = 256);
  u32 slot_buffer(u32 slot) { return recomp::rd32(c, Win::SoundBufferTable + 4 * slot); }
  u32 slot_record(u32 slot) { return recomp::rd32(c, Win::SoundSampleTable + 4 * slot); }

  // Makes every later call of the method return `result`.
  void answer(const GuestComInterface& interface, u32 offset, u32 result) { results_[interface.method_address(offset)] = result; }

  // The COM calls of both interfaces and the stub calls, in order, as
  // addresses (methods by their stub address).
  std::vector<u32> called() const { return t.called_addresses(); }
  // The arguments (after the object) of each call of a buffer method.
  std::vector<std::vector<u32>> buffer_calls(u32 offset) const;

  // The first four dwords passed to empty_hook, per call.
  std::vector<std::vector<u32>> hook_calls;

  GuestHarness t;
  CpuState& c = t.c;
  GuestComInterface device{t, {.table = 0x30000000, .code = 0x31000000, .slots = 16}};
  GuestComInterface buffer{t, {.table = 0x30001000, .code = 0x31001000, .slots = 24}};

  // The buffer objects CreateSoundBuffer handed out, and the description
  // (dwSize, dwFlags, dwBufferBytes, dwReserved) and format (tag, channels,
  // rate, bytes a second, block align, bits, extra size) of each request.
  std::vector<u32> created;
  std::vector<std::vector<u32>> descriptions, formats;

 private:
  u32 result_for(const GuestComInterface& interface, u32 offset) const;
  std::map<u32, u32> results_;
  u32 next_object_ = 0x32000000;
};

}  // namespace kolv::testing
