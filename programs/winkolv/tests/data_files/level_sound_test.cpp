/*
 * Runs the guest routines that start, select, restart and pan a level's sound and music, with the
 * routines they call replaced by logging stubs, and compares the order and arguments of those
 * calls. The typed tests run once with the DOS table and once with the Windows table; DOS
 * arguments are read from logged registers, Windows arguments from the logged argument list. The
 * fixture fills guest memory with a level, name tables and volume settings, then a test changes
 * what it needs, runs a routine and reads the log, registers and memory. The log keeps growing
 * across runs, so loops clear it before each case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "call_log.h"
#include "data_files/level_sound.h"
#include "fake_files.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::guest_text;
using testing::LoggedCall;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

// Guest address of the name strings, in 16-byte slots: level music from +0, fixed music from
// +0x100 and the DOS sound list names from +0x200. Five slots take 0x50 bytes, so the groups
// cannot overlap.
constexpr u32 names_at = 0x00680000;

template <class L>
class LevelSound : public ::testing::Test {
 protected:
  // The stubs must be in place before a test runs a routine. They only log the call and, where a
  // routine's result matters, set EAX.
  LevelSound() : log(t) {
    testing::install_release(t, L::is_dos);
    if constexpr (L::is_dos) {
      for (recomp::Routine r :
           {Dos::init_sound_manager_dos, Dos::release_all_sound_requests, Dos::stop_all_sound_effects_dos,
            Dos::set_sound_effect_pan_dos, Dos::set_sound_effects_volume_dos, Dos::release_all_music_sequences_dos,
            Dos::start_music_sequence_dos, Dos::select_music_section_dos, Dos::play_music_sequence_dos,
            Dos::stop_music_sequence_dos, Dos::stop_all_music_sequences_dos, Dos::set_music_volume_dos,
            Dos::fade_music_sequence_dos, Dos::play_music_interlude_dos})
        log.stub(r.address);
      // Returns 0 in EAX, which is therefore the one register left out of the kept mask.
      log.stub(Dos::load_sound_list_dos.address, 0, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
      // Keeps EAX too: this is the last call of the DOS start-up, made with EAX 2, and the
      // start-up test expects 2 in EAX at the end.
      log.stub(Dos::set_sound_channel_count_dos.address, 0, {.body = nullptr, .kept = kept::all});
      // Reads start_up_result when the guest makes the call, not when the stub is installed.
      log.stub(Dos::start_up_sound_dos.address, 0,
               {.body = [this](CpuState& c) { c.eax = start_up_result; }, .kept = kept::all & ~kept::eax});
    } else {
      // The number beside a routine is how many arguments the log records for it. empty_hook is
      // logged with two for whoever calls it, so a check for a single value looks at arguments[0]
      // only.
      const std::pair<recomp::Routine, unsigned> stubs[] = {
          {Win::stop_music_win, 1},           {Win::play_selected_music_win, 1}, {Win::select_music_file_win, 2},
          {Win::select_music_section_win, 3}, {Win::stop_and_unload_music_win, 1}, {Win::set_music_volume_win, 1},
          {Win::stop_all_sound_effects_win, 0}, {Win::load_world_sound_set_win, 1}, {Win::release_all_sound_buffers_entry, 0},
          {Win::set_sound_effects_volume_win, 1}, {Win::empty_hook, 2},          {Win::return_zero_stub, 4}};
      for (auto [r, n] : stubs) log.stub(r.address, n, {.body = nullptr, .kept = kept::callee_saved});
    }
    // The frame wait is reached through entry 25 of the driver table, not by a fixed address. Its
    // stub keeps no register, so a loop around it has to save its own counter.
    wr32(t.c, L::render_driver_table + 25 * 4, frame_wait);
    log.stub(frame_wait, 0, {.body = nullptr, .kept = kept::none});
    // Level 3 of world type 2.
    put(t.c, L::current_level_number, 3);
    // Level records are 240 bytes long and hold the world type at 0x6E. Level 3 therefore has it
    // at offset 720 + 110 = 830, and type 2 leads to ICE.XMI, FIXED2.XMI's neighbour tables being
    // indexed the same way.
    wr8(t.c, L::level_records + 3 * 240 + 0x6E, 2);
    const char* level_music[] = {"SAND.XMI", "FIRE.XMI", "ICE.XMI", "GREEN.XMI", "TOWN.XMI"};
    // The guest tables hold four-byte pointers, so the text goes into its own slot and the table
    // entry gets that slot's address.
    for (u32 w = 0; w < 5; ++w) {
      put_text(t.c, names_at + 16 * w, level_music[w]);
      wr32(t.c, L::level_music_names + 4 * w, names_at + 16 * w);
      put_text(t.c, names_at + 0x100 + 16 * w, "FIXED" + std::to_string(w) + ".XMI");
      wr32(t.c, L::fixed_music_names + 4 * w, names_at + 0x100 + 16 * w);
      if constexpr (L::is_dos) {
        put_text(t.c, names_at + 0x200 + 16 * w, "WORLD" + std::to_string(w) + ".LST");
        wr32(t.c, Dos::level_sound_list_names + 4 * w, names_at + 0x200 + 16 * w);
        // A signed byte for each world type: 0, -3, -6, -9, -12. World type 2 thus lowers the DOS
        // level music by 6.
        wr8(t.c, Dos::level_music_volume_adjust + w, static_cast<u8>(-3 * static_cast<int>(w)));
      }
    }
    // The request text begins with this byte; the expected requests are '*' followed by the chosen
    // file name.
    wr8(t.c, L::level_music_request, '*');
    // Both settings have bit 7 set, so a volume passed on unmasked (228) can be told from a masked
    // one (100).
    put(t.c, L::music_volume_setting, 0x80 | 100);
    put(t.c, L::sound_effects_volume_setting, 0x80 | 90);
  }

  std::string request() { return guest_text(t.c, L::level_music_request); }
  // The volumes the release's layer was given, in order: "fx" or "music"
  // and the value.
  std::vector<std::pair<std::string, u32>> volumes() {
    // Picks the volume calls out of the whole log and keeps their order. The value comes from EAX
    // on DOS and from the first argument on Windows, which lets both releases share one expected
    // list.
    std::vector<std::pair<std::string, u32>> out;
    for (const LoggedCall& call : log.calls()) {
      if constexpr (L::is_dos) {
        if (call.address == Dos::set_sound_effects_volume_dos.address) out.push_back({"fx", call.eax});
        if (call.address == Dos::set_music_volume_dos.address) out.push_back({"music", call.eax});
      } else {
        if (call.address == Win::set_sound_effects_volume_win.address) out.push_back({"fx", call.arguments[0]});
        if (call.address == Win::set_music_volume_win.address) out.push_back({"music", call.arguments[0]});
      }
    }
    return out;
  }

  static constexpr u32 frame_wait = L::is_dos ? 0x1070000u : 0x470000u;
  // Declared before log, because members are built in declaration order and log is constructed
  // with a reference to this harness.
  GuestHarness t;
  CallLog log;
  u32 start_up_result = 0;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LevelSound, Releases);

// Checks a successful start, then runs the routine again without resetting guest memory, so that
// the started flag from the first run is what the second one meets.
TYPED_TEST(LevelSound, SoundStartsOnceWithTheGamesTimer) {
  using L = TypeParam;
  put(this->t.c, L::sample_memory_address, 0x00A00000);
  put(this->t.c, L::sample_memory_length, 0x40000);
  put(this->t.c, L::sound_effects_enabled_setting, 1);
  // A recognisable code selector: the DOS start-up call has to receive it in CX, next to the tick
  // routine's address in EBX.
  this->t.c.selectors[recomp::seg_cs] = 0x0167;
  this->t.poison_registers();
  // Copied after the registers are poisoned, so the later comparisons are against values the
  // routine could not produce by chance.
  const recomp::CpuState before = this->t.c;
  ASSERT_TRUE(this->t.run(L::start_up_game_sound.address));
  EXPECT_EQ(this->t.c.eax, 2u);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(get(this->t.c, L::game_sound_started), 1);
  EXPECT_EQ(get(this->t.c, L::sound_timer_mode_word), 2);
  const std::vector<LoggedCall>& calls = this->log.calls();
  if constexpr (L::is_dos) {
    // Entries 2 and 3 are the two volume calls; they are checked through volumes() further down,
    // for both releases at once.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].address, Dos::init_sound_manager_dos.address);
    EXPECT_EQ(calls[0].eax, 0x00A00000u);
    EXPECT_EQ(calls[0].edx, 0x40000u);
    EXPECT_EQ(calls[1].address, Dos::start_up_sound_dos.address);
    EXPECT_EQ(calls[1].eax, 11025u);
    EXPECT_EQ(calls[1].edx, 70u);
    EXPECT_EQ(calls[1].ebx, 0x105e84cu) << "the DOS timer tick routine";
    EXPECT_EQ(calls[1].ecx & 0xFFFF, 0x0167u);
    EXPECT_EQ(calls[4].address, Dos::set_sound_channel_count_dos.address);
    EXPECT_EQ(calls[4].eax, 2u);
  } else {
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].address, Win::empty_hook.address);
    EXPECT_EQ(calls[0].arguments, (std::vector<u32>{0x00A00000, 0x40000}));
    EXPECT_EQ(calls[1].address, Win::return_zero_stub.address);
    EXPECT_EQ(calls[1].arguments[0], 11025u);
    EXPECT_EQ(calls[1].arguments[1], 70u);
    EXPECT_EQ(calls[1].arguments[2], Win::game_timer_tick.address);
    // Only the low 16 bits are compared, since a selector fills just half of the pushed dword.
    EXPECT_EQ(calls[1].arguments[3] & 0xFFFF, 0x2Bu);
    EXPECT_EQ(calls[4].address, Win::empty_hook.address);
    EXPECT_EQ(calls[4].arguments[0], 2u);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.esi, before.esi);
  }
  EXPECT_EQ(this->volumes(), (std::vector<std::pair<std::string, u32>>{{"fx", 90}, {"music", 100}}));
  EXPECT_EQ(this->t.c.esp, before.esp);

  // A second call returns at once with EAX as it was.
  this->log.clear();
  // Differs from the 2 that a real start returns, so an unchanged value shows that the early
  // return leaves EAX alone.
  this->t.c.eax = 0x1234;
  ASSERT_TRUE(this->t.run(L::start_up_game_sound.address));
  EXPECT_EQ(this->t.c.eax, 0x1234u);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->log.calls().empty());
}

// Uses its own harness with only two stubs, because a refused start-up makes no call after
// start_up_sound_dos: no volumes and no channel count.
TEST(LevelSoundDos, ARefusedStartUpReportsCarryAndMayBeTriedAgain) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, true);
  log.stub(Dos::init_sound_manager_dos.address);
  // A nonzero result, -3 as a signed number, stands for the refusal; the fixture's default of 0 is
  // the success case.
  log.stub(Dos::start_up_sound_dos.address, 0, {.body = [](CpuState& c) { c.eax = 0xFFFFFFFDu; }, .kept = kept::none});
  put(t.c, Dos::sound_effects_enabled_setting, 1);
  ASSERT_TRUE(t.run(Dos::start_up_game_sound.address));
  EXPECT_EQ(t.c.cf, 1);
  // EAX is 2 after a success as well, so the carry flag is what tells the two outcomes apart.
  EXPECT_EQ(t.c.eax, 2u);
  // The flag has to stay 0, since a set flag makes the next call return at once without trying
  // again.
  EXPECT_EQ(get(t.c, Dos::game_sound_started), 0);
  EXPECT_EQ(get(t.c, Dos::sound_timer_mode_word), 0);
  EXPECT_EQ(log.calls().size(), 2u);
}

TYPED_TEST(LevelSound, MusicSelections) {
  using L = TypeParam;
  struct Case {
    u32 selection;
    const char* request;
  };
  // Selection 0 takes the music of the level's world type, here entry 2. Selections 1 to 4 index
  // the fixed names, and a number past the table, such as 5 or 99, falls back to entry 1.
  const Case cases[] = {{0, "*ICE.XMI"}, {1, "*FIXED1.XMI"}, {4, "*FIXED4.XMI"}, {5, "*FIXED1.XMI"}, {99, "*FIXED1.XMI"}};
  for (const Case& k : cases) {
    this->log.clear();
    this->t.poison_registers();
    this->t.c.eax = k.selection;
    const recomp::CpuState before = this->t.c;
    ASSERT_TRUE(this->t.run(L::select_level_music.address));
    EXPECT_EQ(this->request(), k.request) << k.selection;
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    EXPECT_EQ(this->t.c.esp, before.esp);
    std::vector<u32> expected;
    if constexpr (L::is_dos) {
      expected = {Dos::stop_music_sequence_dos.address, Dos::play_music_interlude_dos.address,
                  Dos::start_music_sequence_dos.address};
      // Only the level's own music gets an extra volume call before the usual pair for effects and
      // music.
      if (k.selection == 0) expected.push_back(Dos::set_music_volume_dos.address);
      expected.push_back(Dos::set_sound_effects_volume_dos.address);
      expected.push_back(Dos::set_music_volume_dos.address);
      const LoggedCall start = this->log.calls_to(Dos::start_music_sequence_dos.address)[0];
      EXPECT_EQ(start.eax, 0u);
      // The call receives the address of the request buffer, not of the name in the table, so the
      // buffer must be filled before this point.
      EXPECT_EQ(start.edx, Dos::level_music_request);
    } else {
      expected = {Win::stop_and_unload_music_win.address, Win::select_music_file_win.address};
      if (k.selection == 0) expected.push_back(Win::set_music_volume_win.address);
      expected.push_back(Win::set_sound_effects_volume_win.address);
      expected.push_back(Win::set_music_volume_win.address);
      EXPECT_EQ(this->log.calls_to(Win::select_music_file_win.address)[0].arguments,
                (std::vector<u32>{0, Win::level_music_request}));
    }
    EXPECT_EQ(this->log.addresses(), expected) << k.selection;
  }
  // The level's music: its own volume first, the setting's afterwards.
  this->log.clear();
  this->t.c.eax = 0;
  ASSERT_TRUE(this->t.run(L::select_level_music.address));
  // The setting is 0x80 | 100 = 228. DOS adds the world's adjustment, 228 - 6 = 222, while Windows
  // passes 228 as it stands. Both first values still carry bit 7; the closing pair has it removed,
  // giving 90 and 100.
  if constexpr (L::is_dos)
    EXPECT_EQ(this->volumes(), (std::vector<std::pair<std::string, u32>>{{"music", 128 + 100 - 6}, {"fx", 90}, {"music", 100}}));
  else
    EXPECT_EQ(this->volumes(), (std::vector<std::pair<std::string, u32>>{{"music", 228}, {"fx", 90}, {"music", 100}}));
}

// Playing comes before the section selection, and the volumes are applied last, in the same order
// as apply_volume_settings gives them.
TYPED_TEST(LevelSound, StartingTheSelectedMusic) {
  using L = TypeParam;
  this->t.poison_registers();
  const recomp::CpuState before = this->t.c;
  ASSERT_TRUE(this->t.run(L::start_selected_music.address));
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->log.addresses(), (std::vector<u32>{Dos::play_music_sequence_dos.address,
                                                       Dos::select_music_section_dos.address,
                                                       Dos::set_sound_effects_volume_dos.address,
                                                       Dos::set_music_volume_dos.address}));
    const LoggedCall section = this->log.calls()[1];
    EXPECT_EQ(section.eax, 0u);
    EXPECT_EQ(section.edx, 0xFFFFFFFFu);
    EXPECT_EQ(section.ebx, 0u);
  } else {
    EXPECT_EQ(this->log.addresses(), (std::vector<u32>{Win::play_selected_music_win.address,
                                                       Win::select_music_section_win.address,
                                                       Win::set_sound_effects_volume_win.address,
                                                       Win::set_music_volume_win.address}));
    EXPECT_EQ(this->log.calls()[1].arguments, (std::vector<u32>{0, 0xFFFFFFFFu, 0}));
    // The Windows stubs keep only the callee-saved registers, so EAX, ECX and EDX survive only if
    // the routine saves them itself.
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
  }
  EXPECT_EQ(this->t.c.esp, before.esp);
}

TYPED_TEST(LevelSound, TheVolumesKeepBitSevenFromTheLayer) {
  using L = TypeParam;
  // The two ends of the range: 0xFF & 0x7F = 127 and 0x80 & 0x7F = 0. Effects are set before
  // music.
  put(this->t.c, L::music_volume_setting, 0xFF);
  put(this->t.c, L::sound_effects_volume_setting, 0x80);
  this->t.poison_registers();
  const recomp::CpuState before = this->t.c;
  ASSERT_TRUE(this->t.run(L::apply_volume_settings.address));
  EXPECT_EQ(this->volumes(), (std::vector<std::pair<std::string, u32>>{{"fx", 0}, {"music", 127}}));
  if constexpr (!L::is_dos) {
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.edx, before.edx);
  }
  EXPECT_EQ(this->t.c.esp, before.esp);
}

TYPED_TEST(LevelSound, RestartingAtALevelChange) {
  using L = TypeParam;
  // The second round, with music off, must make the same calls up to the point where playing would
  // begin.
  for (u8 music_on : {1, 0}) {
    this->log.clear();
    put(this->t.c, L::music_enabled_setting, music_on);
    // Set again in each round, since the routine resets the deadline to 0 and a leftover 0 would
    // prove nothing.
    put(this->t.c, L::random_event_deadline, 777);
    ASSERT_TRUE(this->t.run(L::restart_level_sound_and_music.address));
    EXPECT_EQ(get(this->t.c, L::random_event_deadline), 0u);
    std::vector<u32> expected;
    if constexpr (L::is_dos) {
      expected = {Dos::fade_music_sequence_dos.address};
      // The 120 frame waits come between the start of the fade and the first stop, so the music is
      // still there while it fades.
      expected.insert(expected.end(), 120, this->frame_wait);
      // After the stops and releases, the second release and the list load match
      // load_level_sound_set. The remaining six calls are those of select_level_music with
      // selection 0, including its extra volume call.
      for (recomp::Routine r : {Dos::stop_all_music_sequences_dos, Dos::stop_all_sound_effects_dos,
                                Dos::release_all_music_sequences_dos, Dos::release_all_sound_requests,
                                Dos::release_all_sound_requests, Dos::load_sound_list_dos,
                                Dos::stop_music_sequence_dos, Dos::play_music_interlude_dos,
                                Dos::start_music_sequence_dos, Dos::set_music_volume_dos,
                                Dos::set_sound_effects_volume_dos, Dos::set_music_volume_dos})
        expected.push_back(r.address);
      // With music on, four calls like those of start_selected_music follow, then one more effects
      // and music volume pair. With music off, neither group appears.
      if (music_on)
        for (recomp::Routine r : {Dos::play_music_sequence_dos, Dos::select_music_section_dos,
                                  Dos::set_sound_effects_volume_dos, Dos::set_music_volume_dos,
                                  Dos::set_sound_effects_volume_dos, Dos::set_music_volume_dos})
          expected.push_back(r.address);
      const LoggedCall fade = this->log.calls()[0];
      EXPECT_EQ(fade.eax, 0u);
      EXPECT_EQ(fade.edx, 2u);
      EXPECT_EQ(guest_text(this->t.c, this->log.calls_to(Dos::load_sound_list_dos.address)[0].eax), "WORLD2.LST");
    } else {
      expected = {Win::stop_music_win.address};
      expected.insert(expected.end(), 120, this->frame_wait);
      // The same stages on Windows. The buffers are released twice, and the sound set is loaded by
      // its world type number, 2, where DOS passes a list name.
      for (recomp::Routine r : {Win::stop_and_unload_music_win, Win::stop_all_sound_effects_win,
                                Win::stop_and_unload_music_win, Win::release_all_sound_buffers_entry,
                                Win::release_all_sound_buffers_entry, Win::load_world_sound_set_win,
                                Win::stop_and_unload_music_win, Win::select_music_file_win, Win::set_music_volume_win,
                                Win::set_sound_effects_volume_win, Win::set_music_volume_win})
        expected.push_back(r.address);
      if (music_on)
        for (recomp::Routine r : {Win::play_selected_music_win, Win::select_music_section_win,
                                  Win::set_sound_effects_volume_win, Win::set_music_volume_win,
                                  Win::set_sound_effects_volume_win, Win::set_music_volume_win})
          expected.push_back(r.address);
      EXPECT_EQ(this->log.calls()[0].arguments, (std::vector<u32>{0}));
      EXPECT_EQ(this->log.calls_to(Win::load_world_sound_set_win.address)[0].arguments, (std::vector<u32>{2}));
    }
    EXPECT_EQ(this->log.addresses(), expected) << "music " << int{music_on};
    // The request is rebuilt with music off too, so the selected file is known even though nothing
    // plays.
    EXPECT_EQ(this->request(), "*ICE.XMI");
  }
}

TYPED_TEST(LevelSound, WaitingCallsTheFrameWaitOneHundredAndTwentyTimes) {
  using L = TypeParam;
  // An entry value other than 120 shows that the count is not taken from the caller; ECX ends at
  // 0.
  this->t.c.ecx = 5;
  ASSERT_TRUE(this->t.run(L::wait_120_frames.address));
  EXPECT_EQ(this->log.calls().size(), 120u);
  EXPECT_EQ(this->t.c.ecx, 0u);
}

TYPED_TEST(LevelSound, EffectChannelPan) {
  using L = TypeParam;
  struct Case {
    u32 al;
    recomp::i16 pan;
    bool passed;
    u32 channel, value;
  };
  // AL 255 means no channel and makes no call. AL 6 reaches channel 2, which is its low two bits.
  // The pan is clamped to 0..255: -5 becomes 0, 300 becomes 255 and 200 passes unchanged.
  const Case cases[] = {{255, 100, false, 0, 0}, {6, 200, true, 2, 200}, {1, -5, true, 1, 0},
                        {0, 300, true, 0, 255},   {3, 255, true, 3, 255}};
  for (const Case& k : cases) {
    this->log.clear();
    put(this->t.c, L::sound_pan_position, k.pan);
    this->t.poison_registers();
    // The upper half is filled so that a routine using more than AL would pass a wrong channel,
    // and so that the whole of EAX can be checked afterwards.
    this->t.c.eax = 0xABCD0000u | k.al;
    const recomp::CpuState before = this->t.c;
    ASSERT_TRUE(this->t.run(L::set_effect_channel_pan.address));
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.esp, before.esp);
    // An assertion, because the code below reads the first log entry and must not do so on an
    // empty log.
    ASSERT_EQ(this->log.calls().size(), k.passed ? 1u : 0u) << k.al;
    if (!k.passed) continue;
    const LoggedCall call = this->log.calls()[0];
    if constexpr (L::is_dos) {
      EXPECT_EQ(call.address, Dos::set_sound_effect_pan_dos.address);
      EXPECT_EQ(call.eax, k.channel);
      EXPECT_EQ(call.edx, k.value);
    } else {
      EXPECT_EQ(call.address, Win::empty_hook.address);
      EXPECT_EQ(call.arguments, (std::vector<u32>{k.channel, k.value}));
    }
  }
}

TEST(LevelSoundDos, SoundListsOfTheWorldAndTheFixedList) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, true);
  log.stub(Dos::release_all_sound_requests.address);
  log.stub(Dos::load_sound_list_dos.address);
  put(t.c, Dos::current_level_number, 7);
  wr8(t.c, Dos::level_records + 7 * 240 + 0x6E, 4);
  // World type 4 uses table entry 4, at byte offset 16. No text is stored there, because the stub
  // only logs the pointer.
  wr32(t.c, Dos::level_sound_list_names + 16, 0x00680000);
  ASSERT_TRUE(t.run(Dos::load_level_sound_set.address));
  ASSERT_TRUE(t.run(Dos::load_fixed_sound_list.address));
  EXPECT_EQ(log.addresses(), (std::vector<u32>{Dos::release_all_sound_requests.address, Dos::load_sound_list_dos.address,
                                               Dos::release_all_sound_requests.address, Dos::load_sound_list_dos.address}));
  EXPECT_EQ(log.calls()[1].eax, 0x00680000u);
  // The fixed list does not depend on the level: its name's own address is passed, again after a
  // release.
  EXPECT_EQ(log.calls()[3].eax, Dos::fixed_sound_list_name);
}

}  // namespace
}  // namespace kolv
