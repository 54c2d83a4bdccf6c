// The sound start-up and shut-down against stubs of the layer's other
// routines and logging stand-ins of the sound library's drivers; the
// library's timers on the machine's timer list, with the game's tick driven
// by the service point.
#include <chrono>
#include <thread>

#include "dos_sound/sound_start.h"
#include "host/machine_state.h"
#include "sound_start_fixture.h"

namespace kolv::testing {
namespace {

using dos_sound::SoundLibraryCalls;

constexpr u32 test_data_area = 0x1400000;
constexpr u32 game_tick = Dos::game_tick_dos.address;
// Preset in variables that start-up may write. If it is still there after the run, start-up didn't
// store to that variable.
constexpr u32 untouched = 0x5A5A5A5A;

class DosSoundStartTest : public ::testing::Test, public DosSoundStartMachine {
 protected:
  u32 digital_result = 0;
  u32 midi_result = 0;

  DosSoundStartTest() {
    put(Dos::sound_data_area_base, test_data_area);
    stub(Dos::change_to_game_folder_dos, "folder", [](CpuState& c) { c.eax = 1; });
    stub(Dos::clear_effect_channels_dos, "clear channels");
    stub(Dos::clear_music_slots_dos, "clear slots");
    stub(Dos::stop_all_music_sequences_dos, "stop music");
    stub(Dos::stop_all_sound_effects_dos, "stop effects");
    stub(Dos::release_all_music_sequences_dos, "release music");
    stub(Dos::release_all_sound_requests, "release requests");
    stub(Dos::clear_sound_block_table_dos, "clear blocks");
    stand_in<0>(&SoundLibraryCalls::install_driver_one, "driver one", [this](CpuState& c, const u32* a) {
      recomp::wr32(c, a[0], 0x4D440001);
      return digital_result;
    });
    stand_in<1>(&SoundLibraryCalls::install_driver_two, "driver two", [this](CpuState& c, const u32* a) {
      recomp::wr32(c, a[0], 0x4D440002);
      return midi_result;
    });
    for (const auto g : {Dos::sound_library_started, Dos::sound_timer_on, Dos::sound_timer_handle,
                         Dos::sound_system_timer_divisor, Dos::sound_music_on})
      put(g, untouched);
    put(Dos::digital_sound_on, untouched);
    put(Dos::digital_sound_available, 0x5A);
    put(Dos::midi_music_available, 0x5A);
  }

  // The library's own routines as logging stubs (in place of the built ones).
  void stub_library_routines() {
    stub(Dos::start_sound_library, "library start");
    stub(Dos::set_sound_library_setting, "setting");
    stub(Dos::shut_down_sound_library, "library shut-down");
    // The built routine would give 1 as its first handle, so a 9 in the later rate and start calls
    // shows that they pass on what this call returned.
    stub(Dos::register_library_timer, "register timer", [](CpuState& c) { c.eax = 9; });
    stub(Dos::set_library_timer_rate, "timer rate");
    stub(Dos::start_library_timer, "start timer");
    // 0x4295 = 17045, the divisor that the built routine gives for 70 Hz.
    stub(Dos::library_timer_divisor, "timer divisor", [](CpuState& c) { c.eax = 0x4295; });
    stub(Dos::release_library_timer, "release timer");
  }

  // EAX carries the sample rate, EDX the timer rate and EBX the timer callback, 0 for none. ECX,
  // ESI, EDI and EBP must come back as set; EAX brings the result, and EBX and EDX are not
  // checked. The result stays in the machine, so read it with result() before the next run.
  void start_up(u32 eax, u32 edx, u32 ebx) {
    t.c.eax = eax;
    t.c.edx = edx;
    t.c.ebx = ebx;
    t.c.ecx = 0x2B;
    t.c.esi = 0x66660001;
    t.c.edi = 0x77770001;
    t.c.ebp = 0x55550001;
    run(Dos::start_up_sound_dos);
    EXPECT_EQ(t.c.ecx, 0x2Bu);
    EXPECT_EQ(t.c.esi, 0x66660001u);
    EXPECT_EQ(t.c.edi, 0x77770001u);
    EXPECT_EQ(t.c.ebp, 0x55550001u);
  }
  u32 result() const { return t.c.eax; }
};

TEST_F(DosSoundStartTest, StartsTheLibraryDriversAndTimerInOrder) {
  stub_library_routines();
  // Both rates are taken from the low 16 bits: 0x2B11 is 11025 and 0x0046 is 70. The upper halves
  // are filled with other bits to show that they are dropped.
  start_up(0xABCD2B11, 0x12340046, game_tick);  // 11025 Hz, 70 Hz
  EXPECT_EQ(result(), 0u);
  struct Expected {
    u32 address;  // 0 for a library entry
    const char* entry;
    std::vector<u32> arguments;
  };
  // The order is part of the check: the library starts before its settings, and the timer gets its
  // rate before it is started. Only the arguments listed are compared, since the log keeps three
  // stack words of a call whether or not the routine takes that many.
  const Expected expected[] = {
      {Dos::change_to_game_folder_dos.address, "folder", {}},
      {Dos::clear_effect_channels_dos.address, "clear channels", {}},
      {Dos::clear_music_slots_dos.address, "clear slots", {}},
      {Dos::start_sound_library.address, "library start", {}},
      {Dos::set_sound_library_setting.address, "setting", {1, 11025}},
      {Dos::set_sound_library_setting.address, "setting", {7, 1}},
      {0, "driver one", {Dos::sound_digital_driver.address}},
      {0, "driver two", {Dos::sound_midi_driver.address}},
      {Dos::register_library_timer.address, "register timer", {game_tick}},
      {Dos::set_library_timer_rate.address, "timer rate", {9, 70}},
      {Dos::start_library_timer.address, "start timer", {9}},
      {Dos::library_timer_divisor.address, "timer divisor", {}},
  };
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(events[i].entry, expected[i].entry) << i;
    EXPECT_EQ(events[i].address, expected[i].address) << i;
    for (std::size_t a = 0; a < expected[i].arguments.size(); ++a)
      EXPECT_EQ(events[i].arguments[a], expected[i].arguments[a]) << expected[i].entry << " argument " << a + 1;
  }
  EXPECT_EQ(get(Dos::sound_library_started), 1u);
  EXPECT_EQ(get(Dos::digital_sound_on), 1);
  EXPECT_EQ(get(Dos::digital_sound_available), 1);
  EXPECT_EQ(get(Dos::sound_music_on), 1u);
  EXPECT_EQ(get(Dos::midi_music_available), 1);
  EXPECT_EQ(get(Dos::sound_digital_driver), 0x4D440001u);
  EXPECT_EQ(get(Dos::sound_midi_driver), 0x4D440002u);
  EXPECT_EQ(get(Dos::sound_timer_handle), 9u);
  EXPECT_EQ(get(Dos::sound_timer_on), 1u);
  EXPECT_EQ(get(Dos::sound_system_timer_divisor), 0x4295u);
}

TEST_F(DosSoundStartTest, PassesBothRatesSignExtended) {
  stub_library_routines();
  start_up(0x0000FFFF, 0xFFFF8000, game_tick);
  ASSERT_GE(events.size(), 10u);
  // Event 4 is the first setting call and event 9 the timer rate. 0xFFFF becomes 0xFFFFFFFF, where
  // a zero extension would leave 0x0000FFFF.
  EXPECT_EQ(events[4].arguments[1], 0xFFFFFFFFu) << "the data's rate";
  EXPECT_EQ(events[9].entry, "timer rate");
  EXPECT_EQ(events[9].arguments[1], 0xFFFF8000u);
}

TEST_F(DosSoundStartTest, WithoutADataAreaGivesUpBeforeAnything) {
  put(Dos::sound_data_area_base, 0);
  stub_library_routines();
  start_up(11025, 70, game_tick);
  EXPECT_EQ(result(), static_cast<u32>(-3));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(get(Dos::sound_library_started), untouched);
  EXPECT_EQ(get(Dos::digital_sound_on), static_cast<i32>(untouched));
  EXPECT_EQ(get(Dos::sound_timer_on), untouched);
}

TEST_F(DosSoundStartTest, WithoutATimerRoutineRegistersNoTimer) {
  stub_library_routines();
  start_up(22050, 70, 0);
  // Sound without a timer is a success: the drivers are in place and the result is 0.
  EXPECT_EQ(result(), 0u);
  EXPECT_EQ(entry_names().back(), "driver two");
  EXPECT_EQ(get(Dos::sound_timer_on), untouched);
  EXPECT_EQ(get(Dos::sound_timer_handle), untouched);
  EXPECT_EQ(get(Dos::sound_system_timer_divisor), untouched);
}

// The install results: 0 installs, 1 is a missing device, others fail.
TEST_F(DosSoundStartTest, InstallResultsSetTheFlagsOrFail) {
  struct Case {
    u32 digital, midi;
    u32 result;
    i32 sound_on;
    u32 music_on;
    u32 library_started;
    bool midi_installed, library_shut_down, timer_registered;
  };
  // A result of 1 turns off its half of the sound, and start-up goes on to the timer. The other
  // non-zero results stop it: -6 before the second driver is tried, -7 after it. In the -7 rows
  // the digital flag is already 1 or 0, because it is set before start-up gives up on the second
  // driver.
  const Case cases[] = {
      {0, 0, 0, 1, 1, 1, true, false, true},
      {1, 0, 0, 0, 1, 1, true, false, true},
      {0, 1, 0, 1, 0, 1, true, false, true},
      {1, 1, 0, 0, 0, 1, true, false, true},
      {2, 0, static_cast<u32>(-6), static_cast<i32>(untouched), untouched, 0, false, true, false},
      {0xFFFFFFFF, 0, static_cast<u32>(-6), static_cast<i32>(untouched), untouched, 0, false, true, false},
      {0, 5, static_cast<u32>(-7), 1, untouched, 0, true, true, false},
      {1, 0xFFFFFFFF, static_cast<u32>(-7), 0, untouched, 0, true, true, false},
  };
  stub_library_routines();
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "digital " << k.digital << ", midi " << k.midi);
    events.clear();
    // sound_library_started isn't preset. The fourth row leaves it at 1, so the 0 in the fifth
    // shows that a failing start-up clears it.
    put(Dos::digital_sound_on, untouched);
    put(Dos::sound_music_on, untouched);
    digital_result = k.digital;
    midi_result = k.midi;
    start_up(11025, 70, game_tick);
    EXPECT_EQ(result(), k.result);
    EXPECT_EQ(get(Dos::digital_sound_on), k.sound_on);
    EXPECT_EQ(get(Dos::sound_music_on), k.music_on);
    EXPECT_EQ(get(Dos::sound_library_started), k.library_started);
    // The availability flags keep values from earlier rows, so they are compared just where this
    // run wrote them.
    if (k.sound_on != static_cast<i32>(untouched)) {
      EXPECT_EQ(get(Dos::digital_sound_available), k.sound_on);
    }
    if (k.music_on != untouched) {
      EXPECT_EQ(get(Dos::midi_music_available), k.music_on);
    }
    const auto names = entry_names();
    const auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    EXPECT_EQ(has("driver two"), k.midi_installed);
    EXPECT_EQ(has("library shut-down"), k.library_shut_down);
    EXPECT_EQ(has("register timer"), k.timer_registered);
    if (k.library_shut_down) {
      EXPECT_EQ(names.back(), "library shut-down");
    }
  }
}

TEST_F(DosSoundStartTest, ShutDownStopsReleasesAndClearsInOrder) {
  stub_library_routines();
  put(Dos::sound_timer_on, 1);
  put(Dos::sound_timer_handle, 3);
  put(Dos::sound_library_started, 1);
  t.c.ebx = 0x88880001;
  t.c.ecx = 0x88880002;
  t.c.edx = 0x88880003;
  t.c.esi = 0x88880004;
  t.c.edi = 0x88880005;
  t.c.ebp = 0x88880006;
  run(Dos::shut_down_sound_dos);
  // The players stop and the timer is released before the library shuts down; the sequences,
  // requests and block table follow after it.
  EXPECT_EQ(entry_names(), (std::vector<std::string>{"stop music", "stop effects", "release timer",
                                                     "library shut-down", "release music", "release requests",
                                                     "clear blocks"}));
  EXPECT_EQ(events[2].arguments[0], 3u);
  EXPECT_EQ(get(Dos::sound_timer_on), 0u);
  EXPECT_EQ(get(Dos::sound_library_started), 1u) << "the flag keeps its value";
  EXPECT_EQ(t.c.ebx, 0x88880001u);
  EXPECT_EQ(t.c.ecx, 0x88880002u);
  EXPECT_EQ(t.c.edx, 0x88880003u);
  EXPECT_EQ(t.c.esi, 0x88880004u);
  EXPECT_EQ(t.c.edi, 0x88880005u);
  EXPECT_EQ(t.c.ebp, 0x88880006u);

  // The first run cleared the timer flag but not the library flag, so the library's shut-down is
  // called a second time.
  events.clear();
  run(Dos::shut_down_sound_dos);
  EXPECT_EQ(entry_names(), (std::vector<std::string>{"stop music", "stop effects", "library shut-down",
                                                     "release music", "release requests", "clear blocks"}))
      << "a second shut-down releases no timer";
}

TEST_F(DosSoundStartTest, ShutDownShutsTheLibraryOnlyWhenStartedIsExactlyOne) {
  stub_library_routines();
  put(Dos::sound_timer_on, 0);
  // The flag is compared with 1, not tested for non-zero: 2 and 0xFFFFFFFF count as not started.
  for (const u32 started : {0u, 2u, 0xFFFFFFFFu}) {
    events.clear();
    put(Dos::sound_library_started, started);
    run(Dos::shut_down_sound_dos);
    EXPECT_EQ(entry_names(), (std::vector<std::string>{"stop music", "stop effects", "release music",
                                                       "release requests", "clear blocks"}))
        << started;
  }
}

// The library's timers, built: handles, rates, the divisor and the release.
class DosSoundLibraryTimerTest : public ::testing::Test, public DosSoundStartMachine {
 protected:
  // Calls a routine that takes its arguments on the stack and leaves them there. The caller's part
  // is done here, 4 bytes for each argument, and the check of the stack pointer fails for a
  // routine that removes its own. EBX, ESI, EDI and EBP must be kept; ECX and EDX are not checked
  // here.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments) {
    t.c.ebx = 0x33330001;
    t.c.esi = 0x33330002;
    t.c.edi = 0x33330003;
    t.c.ebp = 0x33330004;
    recomp::push_arguments(t.c, arguments);
    EXPECT_TRUE(t.run(r.address));
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    EXPECT_EQ(t.c.ebx, 0x33330001u);
    EXPECT_EQ(t.c.esi, 0x33330002u);
    EXPECT_EQ(t.c.edi, 0x33330003u);
    EXPECT_EQ(t.c.ebp, 0x33330004u);
    return t.c.eax;
  }
  u32 divisor() { return call(Dos::library_timer_divisor, {}); }
  std::vector<recomp::TimerEntry>& timers() { return t.machine.timers.entries; }
};

TEST_F(DosSoundLibraryTimerTest, HandlesAreTheLowestFreeSlotPlusOne) {
  for (u32 k = 0; k < dos_sound::library_timer_count; ++k)
    EXPECT_EQ(call(Dos::register_library_timer, {0x1070000 + k}), k + 1);
  EXPECT_EQ(call(Dos::register_library_timer, {0x1071000}), dos_sound::no_library_timer) << "all taken";
  EXPECT_EQ(timers().size(), dos_sound::library_timer_count);
  call(Dos::release_library_timer, {5});
  // The second release of the same handle has no effect: the list has lost one entry, not two.
  call(Dos::release_library_timer, {5});
  EXPECT_EQ(timers().size(), dos_sound::library_timer_count - 1);
  EXPECT_EQ(call(Dos::register_library_timer, {0x1072000}), 5u);
  // Handles that name no timer change nothing.
  for (const u32 bad : {0u, 17u, 0xFFFFFFFFu}) {
    call(Dos::set_library_timer_rate, {bad, 70});
    call(Dos::start_library_timer, {bad});
    call(Dos::release_library_timer, {bad});
  }
  EXPECT_EQ(timers().size(), dos_sound::library_timer_count);
  // 0x10000 is the answer when no timer runs, so the bad handles started none.
  EXPECT_EQ(divisor(), 0x10000u) << "nothing started";
  for (const recomp::TimerEntry& e : timers()) EXPECT_EQ(e.next_deadline, recomp::MonotonicClock::time_point::max());
}

TEST_F(DosSoundLibraryTimerTest, OnlyAStartedTimerWithARateIsDue) {
  const u32 handle = call(Dos::register_library_timer, {game_tick});
  ASSERT_EQ(timers().size(), 1u);
  EXPECT_EQ(timers()[0].callback, game_tick);
  EXPECT_TRUE(timers()[0].periodic);
  // The order here is the reverse of start-up's: started first, rate later. The deadline is set as
  // soon as both are there.
  call(Dos::start_library_timer, {handle});
  EXPECT_EQ(timers()[0].next_deadline, recomp::MonotonicClock::time_point::max()) << "no rate yet";
  EXPECT_EQ(divisor(), 0x10000u);
  const auto before = recomp::MonotonicClock::now();
  call(Dos::set_library_timer_rate, {handle, 70});
  // 1,000,000,000 / 70 = 14285714.28, rounded down to whole nanoseconds.
  EXPECT_EQ(timers()[0].period, std::chrono::nanoseconds(14285714));
  EXPECT_GT(timers()[0].next_deadline, before);
  EXPECT_LE(timers()[0].next_deadline, recomp::MonotonicClock::now() + timers()[0].period);
  call(Dos::set_library_timer_rate, {handle, 0});
  EXPECT_EQ(timers()[0].next_deadline, recomp::MonotonicClock::time_point::max()) << "rate 0 stops it";
}

TEST_F(DosSoundLibraryTimerTest, TheDivisorIsTheClockOverTheFastestRunningRate) {
  struct Case {
    u32 rate;
    u32 divisor;
  };
  // 1193182 divided by the rate and rounded down, but at least 1: 1193182 / 70 gives 17045, and
  // 2000000 gives 1 where the division alone gives 0. 18 Hz gives 66287, more than 16 bits hold
  // and more than the 0x10000 of an idle library.
  const Case cases[] = {{70, 17045}, {18, 66287}, {1000, 1193}, {1193182, 1}, {0xFFFFFFFF, 1}, {2000000, 1}};
  for (const Case& k : cases) {
    const u32 handle = call(Dos::register_library_timer, {game_tick});
    call(Dos::set_library_timer_rate, {handle, k.rate});
    call(Dos::start_library_timer, {handle});
    EXPECT_EQ(divisor(), k.divisor) << k.rate;
    call(Dos::release_library_timer, {handle});
  }
  const u32 slow = call(Dos::register_library_timer, {game_tick});
  const u32 fast = call(Dos::register_library_timer, {game_tick});
  const u32 idle = call(Dos::register_library_timer, {game_tick});
  call(Dos::set_library_timer_rate, {slow, 70});
  call(Dos::set_library_timer_rate, {fast, 140});
  call(Dos::set_library_timer_rate, {idle, 1000});
  call(Dos::start_library_timer, {slow});
  call(Dos::start_library_timer, {fast});
  // The higher of the two running rates counts: 1193182 / 140 = 8522. The idle timer's 1000 would
  // give 1193.
  EXPECT_EQ(divisor(), 8522u) << "the one not started doesn't count";
}

// The whole way: the start-up with the built library routines and the host's
// sound library registers the game's tick, the service point calls it at
// 70 Hz, and the shut-down takes it off again.
TEST_F(DosSoundLibraryTimerTest, TheGameTickRunsAtTheServicePointUntilTheShutDown) {
  put(Dos::sound_data_area_base, test_data_area);
  for (const recomp::Routine r : {Dos::change_to_game_folder_dos, Dos::clear_effect_channels_dos,
                                  Dos::clear_music_slots_dos, Dos::stop_all_music_sequences_dos,
                                  Dos::stop_all_sound_effects_dos, Dos::release_all_music_sequences_dos,
                                  Dos::release_all_sound_requests, Dos::clear_sound_block_table_dos})
    t.stub(r.address);
  int ticks = 0;
  // The tick is declared to keep no registers, so the values compared after the service point must
  // be restored by the runtime.
  t.stub(game_tick, {.body = [&ticks](CpuState&) { ++ticks; }, .kept = sound_start_kept::none});
  t.c.eax = 11025;
  t.c.edx = 70;
  t.c.ebx = game_tick;
  run(Dos::start_up_sound_dos);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(get(Dos::sound_timer_handle), 1u);
  EXPECT_EQ(get(Dos::sound_system_timer_divisor), 17045u);
  EXPECT_EQ(get(Dos::sound_music_on), 1u);
  EXPECT_EQ(get(Dos::digital_sound_on), 1);
  ASSERT_EQ(timers().size(), 1u);

  const CpuState before = t.c;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  // One service point makes up for the periods that passed during the sleep: 60 / 14.29 is a
  // little over 4. The upper limit of 30 ticks, about 430 ms, allows for a sleep that lasts longer
  // than asked.
  recomp::run_service_point(t.c);
  EXPECT_GE(ticks, 4) << "60 ms at 70 Hz";
  EXPECT_LE(ticks, 30);
  EXPECT_EQ(t.c.esp, before.esp);
  EXPECT_EQ(t.c.eax, before.eax);
  const auto calls = t.calls();
  EXPECT_EQ(calls.back().address, game_tick);
  EXPECT_EQ(calls.back().return_address, 0u) << "called by the runtime";

  run(Dos::shut_down_sound_dos);
  EXPECT_TRUE(timers().empty());
  const int after_shut_down = ticks;
  // 20 ms is more than one period of 14.3 ms, so a timer still on the list would have ticked.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  recomp::run_service_point(t.c);
  EXPECT_EQ(ticks, after_shut_down);
}

TEST_F(DosSoundLibraryTimerTest, StartUpSettingsAndShutDownDoNothing) {
  const CpuState before = t.c;
  // `call` doesn't set EAX, so this value goes into the three routines in turn and must come out
  // of each one. The copy above is taken before it and serves for ECX and EDX.
  t.c.eax = 0x12345678;
  EXPECT_EQ(call(Dos::start_sound_library, {}), 0x12345678u);
  EXPECT_EQ(call(Dos::set_sound_library_setting, {1, 11025}), 0x12345678u);
  EXPECT_EQ(call(Dos::shut_down_sound_library, {}), 0x12345678u);
  EXPECT_TRUE(timers().empty());
  EXPECT_EQ(t.c.ecx, before.ecx);
  EXPECT_EQ(t.c.edx, before.edx);
}

}  // namespace
}  // namespace kolv::testing
