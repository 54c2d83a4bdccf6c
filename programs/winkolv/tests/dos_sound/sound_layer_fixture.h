// A DOS guest with the release's table installed, the sound library's entry
// points replaced by the logging stand-in, digital sound and music on and
// two effect channels.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "layout/layout.h"
#include "../data_files/release_table.h"
#include "dos_sound/sound_effects.h"
#include "fake_sound_library.h"
#include "guest_harness.h"

namespace kolv::testing {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::initial_stack_pointer;
using recomp::testing::StubCall;
namespace kept = recomp::testing::kept_registers;
namespace channel_field = dos_sound::effect_channel;
namespace request_field = dos_sound::sound_request;
namespace slot_field = dos_sound::music_slot;

inline constexpr u32 digital_driver = 0x4D440001u, midi_driver = 0x4D440002u;

class DosSoundLayerFixture : public ::testing::Test {
 protected:
  recomp::testing::GuestHarness t;
  InstalledRelease installed{t, true};
  FakeSoundLibrary library;

  DosSoundLayerFixture() {
    recomp::put(t.c, Dos::digital_sound_on, 1);
    recomp::put(t.c, Dos::sound_music_on, 1);
    recomp::put(t.c, Dos::sound_digital_driver, digital_driver);
    recomp::put(t.c, Dos::sound_midi_driver, midi_driver);
    recomp::put(t.c, Dos::effect_channel_count, 2);
    // Reached only when the library has no handle to give.
    stub(Dos::fatal_sound_error_dos, {.body = [this](CpuState&) { library.note("fatal_sound_error"); }});
  }

  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, initial_stack_pointer) << std::hex << r.address;
  }
  // Runs `r` with distinct values in every register and expects those of
  // `kept_mask` back.
  void run_keeping(recomp::Routine r, unsigned kept_mask) {
    const CpuState before = t.c;
    run(r);
    const std::pair<unsigned, u32 CpuState::*> registers[] = {
        {kept::eax, &CpuState::eax}, {kept::ebx, &CpuState::ebx}, {kept::ecx, &CpuState::ecx},
        {kept::edx, &CpuState::edx}, {kept::esi, &CpuState::esi}, {kept::edi, &CpuState::edi},
        {kept::ebp, &CpuState::ebp}};
    for (const auto& [bit, field] : registers)
      if ((kept_mask & bit) != 0) {
        EXPECT_EQ(t.c.*field, before.*field) << "register mask " << bit;
      }
  }
  void stub(recomp::Routine r, recomp::testing::StubOptions options = {}) { t.stub(r.address, std::move(options)); }
  std::vector<StubCall> calls_of(recomp::Routine r) const {
    std::vector<StubCall> out;
    for (const StubCall& k : t.calls())
      if (k.address == r.address) out.push_back(k);
    return out;
  }

  static u32 channel(u32 ch) { return Dos::effect_channel_table + ch * channel_field::size; }
  static u32 request(u32 n) { return Dos::sound_request_table + n * request_field::bytes; }
  static u32 slot(u32 k) { return Dos::music_slot_table + k * slot_field::size; }

  // A channel that holds sample `handle` of an effect of `priority`.
  void occupy(u32 ch, u32 handle, i32 priority) {
    wr32(t.c, channel(ch) + channel_field::handle, handle);
    wr32(t.c, channel(ch) + channel_field::priority, static_cast<u32>(priority));
  }
  u32 channel_handle(u32 ch) { return rd32(t.c, channel(ch) + channel_field::handle); }
  u32 channel_priority(u32 ch) { return rd32(t.c, channel(ch) + channel_field::priority); }
};

}  // namespace kolv::testing
