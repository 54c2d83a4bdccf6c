// Sound effects on their prioritised channels, against the logging stand-in
// of the sound library, and once against the runtime's own library.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sound_layer_fixture.h"

namespace kolv::testing {
namespace {

using Calls = std::vector<LibraryCall>;
// Returned in eax when no effect was started. It is -1 as an unsigned value, so it cannot be
// mistaken for a channel index.
constexpr u32 no_channel = 0xFFFFFFFFu;
// Guest address from which the sounds are spaced 0x1000 apart, so sound 7 has its data at
// 0x1307000.
constexpr u32 effect_data = 0x1300000;

// Inherits two channels with digital sound on. Loading here fills in the request entry but no
// sample bytes, because the logged library calls carry the address and length and not the
// contents.
class DosSoundEffectChannels : public DosSoundLayerFixture {
 protected:
  // A loaded numbered sound.
  void load(u32 n, i32 priority, u32 stereo = 0, i32 repeats = 0, u32 rate = 22050, u32 volume = 100) {
    // Address and length both depend on the number, so a routine that read the wrong entry would
    // show up in the logged arguments. Sound 7 gives 0x1307000 and 0x807.
    wr32(t.c, request(n) + request_field::data, effect_data + n * 0x1000);
    wr32(t.c, request(n) + request_field::length, 0x800 + n);
    wr32(t.c, request(n) + request_field::priority, static_cast<u32>(priority));
    wr32(t.c, request(n) + request_field::stereo, stereo);
    wr32(t.c, request(n) + request_field::repeat_count, static_cast<u32>(repeats));
    wr32(t.c, request(n) + request_field::rate, rate);
    wr32(t.c, request(n) + request_field::volume, volume);
  }
  // The sound number goes in through eax, and the channel or `no_channel` comes back in the same
  // register.
  u32 play(u32 n) {
    t.c.eax = n;
    run(Dos::play_sound_effect_dos);
    return t.c.eax;
  }
};

TEST_F(DosSoundEffectChannels, StartSetsUpAFreshSampleInOrder) {
  load(7, 3, 1, 2, 22050, 100);
  // Distinct values make a swapped or lost register visible. eax is left out of the mask below
  // because it carries the result.
  t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
  t.c.eax = 7;
  run_keeping(Dos::play_sound_effect_dos, kept::all & ~kept::eax);
  EXPECT_EQ(t.c.eax, 0u);
  const u32 h = FakeSoundLibrary::sample(0);
  // Comparing the whole log checks the order as well as the arguments: the sample is allocated and
  // initialised before it is configured, and started last. The stereo flag of 1 becomes format 2,
  // and 2 repeats become a loop count of 3.
  EXPECT_EQ(library.calls, (Calls{{"allocate_sample", {digital_driver}},
                                  {"init_sample", {h}},
                                  {"set_sample_address", {h, effect_data + 0x7000, 0x807}},
                                  {"set_sample_pan", {h, 64}},
                                  {"set_sample_volume", {h, 100}},
                                  {"set_sample_playback_rate", {h, 22050}},
                                  {"set_sample_type", {h, 2, 0}},
                                  {"set_sample_loop_count", {h, 3}},
                                  {"start_sample", {h}}}));
  // The channel entry keeps the handle and the priority; later searches compare a new effect with
  // that priority.
  EXPECT_EQ(channel_handle(0), h);
  EXPECT_EQ(channel_priority(0), 3u);
  // Each call returns into the routine at a place of its own.
  for (const LibraryCall& call : library.calls) {
    EXPECT_GT(call.return_address, Dos::play_sound_effect_dos.address);
    EXPECT_LT(call.return_address, Dos::play_sound_effect_dos.address + 0x40);
  }
}

TEST_F(DosSoundEffectChannels, RepeatCountAndFormat) {
  struct Case {
    i32 repeats;
    u32 stereo;
    bool loop_set;
    u32 loop_count;
    u32 format;
  };
  // The loop count is the repeat count plus one, and the call is left out when the repeat count is
  // 0. So 2 gives 3, and -1 gives 0, which is still passed on. A nonzero stereo value selects
  // format 2, as 5 shows.
  const Case cases[] = {{0, 0, false, 0, 0}, {2, 5, true, 3, 2}, {-1, 0, true, 0, 0}, {1, 1, true, 2, 2}};
  for (const Case& k : cases) {
    library.forget();
    // Emptying channel 0 makes each case start there, with no earlier sample to ask about or
    // release.
    occupy(0, 0, 0);
    load(4, 1, k.stereo, k.repeats);
    EXPECT_EQ(play(4), 0u);
    const Calls loops = library.calls_of("set_sample_loop_count");
    // Asserted rather than expected, because the next check reads element 0.
    ASSERT_EQ(loops.size(), k.loop_set ? 1u : 0u) << k.repeats;
    if (k.loop_set) {
      EXPECT_EQ(loops[0].arguments[1], k.loop_count) << k.repeats;
    }
    EXPECT_EQ(library.calls_of("set_sample_type").at(0).arguments[1], k.format) << k.stereo;
  }
}

TEST_F(DosSoundEffectChannels, EffectsThatDoNotPlay) {
  // 249 is the last valid number. It is played at the end to show that the range check does not
  // stop one too early.
  load(249, 1);
  // Sound 0 is loaded so that the rows using it can fail only through the flag or the channel
  // count.
  load(0, 1);
  // The entry holds a data address, so it is the range check and not an empty entry that must turn
  // 250 away.
  wr32(t.c, request(250) + request_field::data, effect_data);  // past the table
  // A priority without a data address does not make an entry playable.
  wr32(t.c, request(12) + request_field::priority, 99);        // not loaded
  struct Case {
    const char* what;
    u32 number;
    i32 sound_on;
    i32 channels;
  };
  // Each row breaks a single condition and keeps the others valid. A negative channel count
  // behaves like zero channels.
  const Case cases[] = {{"sound off", 0, 0, 2},  {"number -1", 0xFFFFFFFF, 1, 2}, {"number 250", 250, 1, 2},
                        {"not loaded", 12, 1, 2}, {"no channels", 0, 1, 0},       {"negative count", 0, 1, -5}};
  for (const Case& k : cases) {
    library.forget();
    // Flag and count are written for each row because the rows before may have changed them.
    recomp::put(t.c, Dos::digital_sound_on, k.sound_on);
    recomp::put(t.c, Dos::effect_channel_count, k.channels);
    EXPECT_EQ(play(k.number), no_channel) << k.what;
    // The refusal comes before any library call, even a status query.
    EXPECT_TRUE(library.calls.empty()) << k.what;
  }
  recomp::put(t.c, Dos::digital_sound_on, 1);
  recomp::put(t.c, Dos::effect_channel_count, 2);
  // With flag and count restored, the last number plays, so the refusals above were not caused by
  // the setup.
  EXPECT_EQ(play(249), 0u);
}

TEST_F(DosSoundEffectChannels, ChoosingAChannelByPriority) {
  const u32 a = 0x53000100, b = 0x53000101;
  struct Case {
    const char* what;
    i32 priority0, priority1;
    u32 status0, status1;
    i32 priority;
    u32 channel;
  };
  // Status 2 is a finished sample and 4 a playing one. The finished channels are looked for first,
  // over all channels: in the fourth row priority 7 could displace channel 0, but channel 1 is
  // finished and is taken. After that, the first channel whose priority is not above the new one
  // is displaced: with 9 and 3 against 5, that is channel 1.
  const Case cases[] = {
      {"equal priority displaces the lowest channel", 5, 5, 4, 4, 5, 0},
      {"lower priority is not played", 5, 5, 4, 4, 4, no_channel},
      {"the first that the new effect outranks", 9, 3, 4, 4, 5, 1},
      {"a finished sample before any displacement", 1, 9, 4, 2, 7, 1},
      {"a finished channel 0 first", 1, 1, 2, 2, 0, 0},
  };
  for (const Case& k : cases) {
    library.forget();
    // The statuses are keyed by handle, so they follow the samples placed in the two channels
    // below.
    library.status_of = {{a, k.status0}, {b, k.status1}};
    // Restarting the allocation count makes `sample(0)` the handle expected for the new effect in
    // each row.
    library.samples_allocated = 0;
    occupy(0, a, k.priority0);
    occupy(1, b, k.priority1);
    load(3, k.priority);
    EXPECT_EQ(play(3), k.channel) << k.what;
    // A refused effect may have asked for statuses, but it must leave both playing samples and
    // their channels as they were.
    if (k.channel == no_channel) {
      // Nothing stopped, nothing allocated.
      for (const LibraryCall& call : library.calls) EXPECT_EQ(call.entry, "sample_status") << k.what;
      EXPECT_EQ(channel_handle(0), a) << k.what;
      EXPECT_EQ(channel_handle(1), b) << k.what;
      continue;
    }
    const u32 old = k.channel == 0 ? a : b;
    const std::vector<std::string> names = library.entries();
    // A varying number of status queries comes before the displacement, so the checks count
    // backwards from the allocation.
    const auto first_allocation = std::find(names.begin(), names.end(), "allocate_sample") - names.begin();
    ASSERT_GE(first_allocation, 2) << k.what;
    // The old sample is ended, then released, directly before the new one is allocated. This holds
    // for a finished sample too, since its handle is still held by the channel.
    EXPECT_EQ(library.calls[first_allocation - 2], (LibraryCall{"end_sample", {old}})) << k.what;
    EXPECT_EQ(library.calls[first_allocation - 1], (LibraryCall{"release_sample", {old}})) << k.what;
    EXPECT_EQ(channel_handle(k.channel), FakeSoundLibrary::sample(0)) << k.what;
    EXPECT_EQ(channel_priority(k.channel), static_cast<u32>(k.priority)) << k.what;
    // The other channel keeps its sample.
    EXPECT_EQ(channel_handle(1 - k.channel), k.channel == 0 ? b : a) << k.what;
  }
}

TEST_F(DosSoundEffectChannels, NoSampleHandleIsAFatalError) {
  load(2, 1);
  // Makes the library answer with handle 0, which the routine treats as a failed allocation.
  library.answers["allocate_sample"] = 0;
  play(2);
  ASSERT_EQ(calls_of(Dos::fatal_sound_error_dos).size(), 1u);
  // The error code is -8 in eax.
  EXPECT_EQ(calls_of(Dos::fatal_sound_error_dos)[0].eax, 0xFFFFFFF8u);
  // The stubbed error routine returns, so the effect routine may go on and make more calls. Only
  // the first two entries are compared, which shows that the error is raised straight after the
  // failed allocation.
  const std::vector<std::string> names = library.entries();
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2),
            (std::vector<std::string>{"allocate_sample", "fatal_sound_error"}));
}

TEST_F(DosSoundEffectChannels, PanVolumeAndMasterVolume) {
  const u32 h = 0x53000004;
  // Channel 0 stays empty and serves as the quiet case further down.
  occupy(1, h, 2);
  struct Pan {
    u32 pan, library_pan;
  };
  // The pan is halved with the remainder dropped, which maps 0 to 255 onto 0 to 127: 255 gives
  // 127, and 1 gives 0.
  for (const Pan& k : {Pan{255, 127}, Pan{1, 0}, Pan{128, 64}, Pan{0, 0}}) {
    library.forget();
    t.c.eax = 1, t.c.edx = k.pan, t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x51, t.c.edi = 0xD1, t.c.ebp = 0xB9;
    // eax and edx are not in the mask, because the pan routine may change them when it makes the
    // call.
    run_keeping(Dos::set_sound_effect_pan_dos, kept::ebx | kept::ecx | kept::esi | kept::edi | kept::ebp);
    EXPECT_EQ(library.calls, (Calls{{"set_sample_pan", {h, k.library_pan}}})) << k.pan;
  }
  library.forget();
  // The volume is passed through without a limit, so 300 arrives as 300. Unlike the pan routine,
  // this one also gives back eax and edx.
  t.c.eax = 1, t.c.edx = 300;
  run_keeping(Dos::set_effect_channel_volume_dos, kept::all);
  EXPECT_EQ(library.calls, (Calls{{"set_sample_volume", {h, 300}}}));

  // Empty channels, channels past the table and sound off make no call.
  struct Quiet {
    const char* what;
    u32 channel;
    i32 sound_on;
  };
  // The last row names the occupied channel, so the flag alone must hold the call back.
  for (const Quiet& k : {Quiet{"empty", 0, 1}, Quiet{"channel 16", 16, 1}, Quiet{"channel -1", 0xFFFFFFFF, 1},
                         Quiet{"sound off", 1, 0}}) {
    library.forget();
    recomp::put(t.c, Dos::digital_sound_on, k.sound_on);
    // Puts a handle where entry 16 would lie. Without a range check the routines would find it and
    // call the library.
    wr32(t.c, channel(16) + channel_field::handle, 0x53000009);
    for (const recomp::Routine r : {Dos::set_sound_effect_pan_dos, Dos::set_effect_channel_volume_dos}) {
      t.c.eax = k.channel, t.c.edx = 77;
      // On the quiet path both routines, the pan one included, leave all the checked registers
      // alone.
      run_keeping(r, kept::all);
    }
    EXPECT_TRUE(library.calls.empty()) << k.what;
  }

  library.forget();
  recomp::put(t.c, Dos::digital_sound_on, 1);
  t.c.eax = 90;
  run_keeping(Dos::set_sound_effects_volume_dos, kept::all & ~kept::eax);
  // The master volume goes to the digital driver and not to a sample, with its value unchanged.
  EXPECT_EQ(library.calls, (Calls{{"set_digital_master_volume", {digital_driver, 90}}}));
  library.forget();
  recomp::put(t.c, Dos::digital_sound_on, 0);
  run(Dos::set_sound_effects_volume_dos);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(DosSoundEffectChannels, StoppingChannels) {
  // Channels 0 to 2 are in use by count, with channel 1 left empty between two occupied ones.
  recomp::put(t.c, Dos::effect_channel_count, 3);
  occupy(0, 0x53000010, 4);
  occupy(2, 0x53000012, 6);
  occupy(3, 0x53000013, 6);  // past the count

  // The count itself, an empty channel and a negative one are left alone.
  for (const u32 ch : {3u, 1u, 0xFFFFFFFFu}) {
    t.c.eax = ch;
    run_keeping(Dos::stop_sound_effect_dos, kept::all);
  }
  EXPECT_TRUE(library.calls.empty());

  t.c.eax = 2, t.c.edx = 0xD0;
  run_keeping(Dos::stop_sound_effect_dos, kept::all);
  EXPECT_EQ(library.calls, (Calls{{"end_sample", {0x53000012}}, {"release_sample", {0x53000012}}}));
  // Handle and priority are both cleared, which makes the channel free for the next search.
  EXPECT_EQ(channel_handle(2), 0u);
  EXPECT_EQ(channel_priority(2), 0u);

  library.forget();
  run_keeping(Dos::stop_all_sound_effects_dos, kept::all & ~kept::eax);
  // Channel 2 was cleared above, so its sample is not ended and released a second time.
  EXPECT_EQ(library.calls, (Calls{{"end_sample", {0x53000010}}, {"release_sample", {0x53000010}}}));
  // Stopping all channels goes no further than the count, so channel 3 keeps its sample.
  EXPECT_EQ(channel_handle(3), 0x53000013u);

  // No interface call with sound off.
  occupy(0, 0x53000010, 4);
  library.forget();
  recomp::put(t.c, Dos::digital_sound_on, 0);
  run(Dos::stop_all_sound_effects_dos);
  t.c.eax = 0;
  run(Dos::stop_sound_effect_dos);
  EXPECT_TRUE(library.calls.empty());
}

TEST_F(DosSoundEffectChannels, ChannelCount) {
  struct Case {
    u32 wanted, stored;
  };
  // The wanted count is limited to 0 to 16 as a signed value: 20 becomes 16, and 0xFFFFFFFD, which
  // is -3, becomes 0. Asking for the present count of 2 still stops both effects.
  for (const Case& k : {Case{20, 16}, Case{0xFFFFFFFD, 0}, Case{16, 16}, Case{1, 1}, Case{0, 0}, Case{2, 2}}) {
    // The old count decides which channels are stopped, so it is put back to 2 before each case.
    recomp::put(t.c, Dos::effect_channel_count, 2);
    occupy(0, 0x53000020, 1);
    occupy(1, 0x53000021, 1);
    library.forget();
    t.c.eax = k.wanted;
    run_keeping(Dos::set_effect_channel_count_dos, kept::all & ~kept::eax);
    // The limited count is returned as well as stored, so a caller can see what it got.
    EXPECT_EQ(t.c.eax, k.stored) << k.wanted;
    EXPECT_EQ(recomp::get(t.c, Dos::effect_channel_count), static_cast<i32>(k.stored)) << k.wanted;
    // Every effect of the old count is stopped first.
    EXPECT_EQ(library.calls, (Calls{{"end_sample", {0x53000020}},
                                    {"release_sample", {0x53000020}},
                                    {"end_sample", {0x53000021}},
                                    {"release_sample", {0x53000021}}}))
        << k.wanted;
    run(Dos::get_effect_channel_count_dos);
    EXPECT_EQ(t.c.eax, k.stored);
  }
  recomp::put(t.c, Dos::digital_sound_on, 0);
  t.c.eax = 5;
  run(Dos::set_effect_channel_count_dos);
  EXPECT_EQ(t.c.eax, 0u);
  // With sound off the request is ignored. The stored count stays at 2 from the last case, while
  // both the setter and the getter answer 0.
  EXPECT_EQ(recomp::get(t.c, Dos::effect_channel_count), 2);
  run(Dos::get_effect_channel_count_dos);
  EXPECT_EQ(t.c.eax, 0u);
}

TEST_F(DosSoundEffectChannels, FreeAndBusyQueries) {
  const u32 a = 0x53000030, b = 0x53000031;
  occupy(0, a, 1);
  occupy(1, b, 1);
  struct Case {
    const char* what;
    u32 status0, status1;
    u32 free0, busy;
  };
  // The free query concerns channel 0 alone, and the busy query is 1 while at least one channel
  // plays. With channel 0 done and channel 1 playing, both therefore answer 1.
  const Case cases[] = {{"both playing", 4, 4, 0, 1}, {"one done", 2, 4, 1, 1}, {"both done", 2, 2, 1, 0}};
  for (const Case& k : cases) {
    library.status_of = {{a, k.status0}, {b, k.status1}};
    t.c.eax = 0;
    run_keeping(Dos::effect_channel_free_dos, kept::all & ~kept::eax);
    EXPECT_EQ(t.c.eax, k.free0) << k.what;
    run(Dos::effect_channels_busy_dos);
    EXPECT_EQ(t.c.eax, k.busy) << k.what;
  }
  // An empty channel is free without asking; with sound off every channel
  // is free and the channels count as busy.
  library.forget();
  occupy(1, 0, 0);
  t.c.eax = 1;
  run(Dos::effect_channel_free_dos);
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_TRUE(library.calls.empty());
  recomp::put(t.c, Dos::digital_sound_on, 0);
  t.c.eax = 0;
  run(Dos::effect_channel_free_dos);
  EXPECT_EQ(t.c.eax, 1u);
  run(Dos::effect_channels_busy_dos);
  EXPECT_EQ(t.c.eax, 1u);
  EXPECT_TRUE(library.calls.empty());
  // The finder does not test the flag: channel 0 then.
  t.c.eax = 0x80000000u;
  // The lowest signed priority outranks nothing, so the finder cannot reach channel 0 by
  // displacement. It gets there because the free query calls every channel free with sound off.
  run(Dos::find_effect_channel_dos);
  EXPECT_EQ(t.c.eax, 0u);
}

TEST_F(DosSoundEffectChannels, TheNoOperationKeepsEverything) {
  t.poison_registers();
  run_keeping(Dos::sound_noop_dos, kept::all);
  EXPECT_TRUE(library.calls.empty());
}

// The runtime's own library: a started effect plays, and a new channel
// count ends and releases it.
TEST(DosSoundEffectsOnTheRuntimeLibrary, EffectPlaysAndIsReleased) {
  // This test does not use the fixture, so it sets the flag, the channel count and the driver
  // itself, and no library entry is replaced.
  recomp::testing::GuestHarness t;
  install_release(t, true);
  recomp::put(t.c, Dos::digital_sound_on, 1);
  recomp::put(t.c, Dos::effect_channel_count, 2);
  const dos_sound::SoundLibraryCalls& library = dos_sound::sound_library_calls();
  const u32 driver = 0x11d0000;
  // The install call writes the driver handle to guest memory at `driver`. It must come before the
  // next line, which copies that handle to where the sound layer reads it.
  dos_sound::call_sound_library(t.c, library.install_driver_one, {driver}, 0x1012700);
  recomp::put(t.c, Dos::sound_digital_driver, rd32(t.c, driver));
  const u32 request = Dos::sound_request_table + 5 * request_field::bytes;
  // A repeating ramp from 0x80 to 0xBF gives the sample real bytes to play.
  for (u32 i = 0; i < 0x1000; ++i) wr8(t.c, effect_data + i, 0x80 + (i & 0x3F));
  wr32(t.c, request + request_field::data, effect_data);
  wr32(t.c, request + request_field::length, 0x1000);
  wr32(t.c, request + request_field::rate, 11025);
  wr32(t.c, request + request_field::volume, 127);
  t.c.eax = 5;
  ASSERT_TRUE(t.run(Dos::play_sound_effect_dos.address));
  ASSERT_EQ(t.c.eax, 0u);
  const u32 sample = rd32(t.c, Dos::effect_channel_table);
  // Sample handles of this library carry 0x53 in the top byte.
  EXPECT_EQ(sample & 0xFF000000u, 0x53000000u);
  EXPECT_EQ(dos_sound::call_sound_library(t.c, library.sample_status, {sample}, 0x1012700), 4u);
  // Setting the count it already has is enough to end and release the effect.
  t.c.eax = 2;
  ASSERT_TRUE(t.run(Dos::set_effect_channel_count_dos.address));
  EXPECT_EQ(rd32(t.c, Dos::effect_channel_table), 0u);
  // The released handle can still be asked about, and answers 2 like a finished sample.
  EXPECT_EQ(dos_sound::call_sound_library(t.c, library.sample_status, {sample}, 0x1012700), 2u);
  // The harness is run directly here, so the stack pointer is checked once for all the calls
  // above.
  EXPECT_EQ(t.c.esp, initial_stack_pointer);
}

}  // namespace
}  // namespace kolv::testing
