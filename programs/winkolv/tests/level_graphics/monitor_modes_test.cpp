/*
 * Runs the routines behind the panel monitor once per release type and compares the memory,
 * registers and calls they leave with hand-worked values. The earlier fixtures test single
 * routines, with the callees that matter replaced by stubs: shade tables, channel switches, the
 * mode dispatcher, the two sweeps, graphic set selection and the set's sound. The last fixture
 * links the real dispatcher, sweeps and selection through the routine table and stubs only the row
 * drawing and the composition. What connects them is state in emulated memory: the mode, its start
 * tick, the set and the frame index. Selecting a mode stores the tick that later frames count
 * from, so it must come before them.
 */
#include <vector>

#include "monitor_fixture.h"

namespace kolv {
namespace {

template <class L>
class MonitorModes : public MonitorHarness<L> {};

TYPED_TEST_SUITE(MonitorModes, Releases);

// The palette holds three bytes per entry, and every entry becomes one colour in each of two ramps
// of 16: 0x30 to 0x3F in the first table and 0x50 to 0x5F in the second.
TYPED_TEST(MonitorModes, ShadeTablesMapThePaletteOntoTwoRamps) {
  using L = TypeParam;
  constexpr u32 palette = 0x3300000;
  struct Case {
    u8 r, g, b, first, second;
  };
  // Black and full white (63 per channel) give the two ends of each ramp, and the single channels
  // show that the tables weigh red, green and blue differently. Red 200 lies above the six-bit VGA
  // range; its results, 0x30 and 0x59, must still fall inside the ramps.
  const Case cases[] = {{0, 0, 0, 0x30, 0x50},    {63, 63, 63, 0x3F, 0x5F}, {63, 0, 0, 0x35, 0x57},
                        {0, 63, 0, 0x37, 0x53},   {0, 0, 63, 0x32, 0x53},   {200, 0, 0, 0x30, 0x59},
                        {10, 20, 30, 0x34, 0x54}};
  for (u32 i = 0; i < 256; ++i) {
    // The seven cases repeat over all 256 entries, so neighbouring entries differ and the last one
    // is covered too: entry 255 is 36 x 7 + 3 and takes case 3, pure green.
    const Case& k = cases[i % std::size(cases)];
    this->set_byte(palette + 3 * i, k.r);
    this->set_byte(palette + 3 * i + 1, k.g);
    this->set_byte(palette + 3 * i + 2, k.b);
  }
  this->t.poison_registers();
  this->t.c.esi = palette;
  // Taken after ESI is loaded, so the routine has to hand back the palette pointer as well as the
  // poisoned registers.
  const CpuState before = this->t.c;
  this->run(L::build_palette_shade_tables);
  this->expect_registers_kept(before);
  for (u32 i = 0; i < 256; ++i) {
    const Case& k = cases[i % std::size(cases)];
    EXPECT_EQ(this->byte(L::shade_table_1 + i), k.first) << i;
    EXPECT_EQ(this->byte(L::shade_table_2 + i), k.second) << i;
  }
}

// The live state and the stored one are 65 bytes each and get ranges that do not overlap, 0 to 64
// and 0x80 to 0xC0, so every byte shows which side it came from.
TYPED_TEST(MonitorModes, ChannelSwitchesSwapTheStatesOnce) {
  using L = TypeParam;
  for (u32 k = 0; k < 65; ++k) {
    this->set_byte(L::monitor_state + k, k);
    this->set_byte(L::stored_monitor_state + k, 0x80 + k);
  }
  this->put(L::monitor_sound_channel, 9);
  this->put(L::monitor_channel, 0);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::switch_to_monitor_channel_1);
  this->expect_registers_kept(before);
  // The channel is already 1, so this second call must change nothing. Another swap would put the
  // old bytes back and fail the checks below.
  this->run(L::switch_to_monitor_channel_1);
  EXPECT_EQ(this->get(L::monitor_channel), 1u);
  for (u32 k = 0; k < 65; ++k) {
    EXPECT_EQ(this->byte(L::monitor_state + k), 0x80 + k) << k;
    EXPECT_EQ(this->byte(L::stored_monitor_state + k), k) << k;
  }
  // The sound channel is not part of the swapped state, so it keeps its value across a switch.
  EXPECT_EQ(this->get(L::monitor_sound_channel), 9);
  // Any channel other than 0 switches back to 0 with a swap.
  this->put(L::monitor_channel, 5);
  this->run(L::switch_to_monitor_channel_0);
  this->run(L::switch_to_monitor_channel_0);
  EXPECT_EQ(this->get(L::monitor_channel), 0u);
  for (u32 k = 0; k < 65; ++k) EXPECT_EQ(this->byte(L::monitor_state + k), k) << k;
}

// The dispatcher picks a picture bank by channel, sets up the picture and panel pointers, then
// calls through a table of routine addresses indexed by mode.
TYPED_TEST(MonitorModes, DispatcherCallsTheRoutineOfTheMode) {
  using L = TypeParam;
  constexpr u32 mode_routine = L::draw_monitor_frame.address;
  constexpr u32 other_routine = L::run_monitor_sweep_to_mode_0.address;
  constexpr u32 main_files = 0x3400000, low_files = 0x3500000;
  this->put(L::main_picture_banks, main_files);
  this->put(L::low_resolution_picture_banks, low_files);
  for (u32 k = 0; k < 5; ++k) {
    // The entry for bank k lies 4 + 4 x k bytes past the global, after the dword that holds the
    // base. With bank index 2 the expected file is therefore the base plus 0x200.
    this->set_dword(L::main_picture_banks.address + 4 + 4 * k, main_files + 0x100 * k);
    this->set_dword(L::low_resolution_picture_banks.address + 4 + 4 * k, low_files + 0x100 * k);
  }
  // Table entries are four bytes, so offsets 0, 12 and 16 belong to modes 0, 3 and 4. Mode 0
  // points at the dispatcher's own closing return, which is why that case records no call.
  this->set_dword(L::monitor_mode_routines, L::select_render_mode_and_dispatch_return.address);
  this->set_dword(L::monitor_mode_routines + 12, mode_routine);
  this->set_dword(L::monitor_mode_routines + 16, other_routine);
  // The stubs are declared to keep no registers, so the dispatcher itself is responsible for what
  // expect_registers_kept checks after the run.
  this->stub(L::draw_monitor_frame, keeping(kept::none));
  this->stub(L::run_monitor_sweep_to_mode_0, keeping(kept::none));
  struct Case {
    u32 channel, mode;
    bool high;
    u32 called;
  };
  for (const Case& k : {Case{1, 3, false, mode_routine}, Case{0, 4, true, other_routine}, Case{1, 0, true, 0},
                        Case{2, 3, false, mode_routine}}) {
    SCOPED_TRACE(k.mode);
    this->t.forget_calls();
    // Cleared for every case, because a value left by the previous one could pass for a result or
    // break the check that the other bank stays 0.
    this->set_byte(L::panel_refresh_counters + 7, 0);
    this->put(L::monitor_part_bank_1, 0);
    this->put(L::monitor_part_bank_0, 0);
    this->put(L::monitor_channel, k.channel);
    this->put(L::monitor_mode, k.mode);
    this->put(L::monitor_bank_index, 2);
    this->put(L::high_resolution_flag, k.high ? 1 : 0);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::select_render_mode_and_dispatch);
    this->expect_registers_kept(before);
    // Only channel 1 uses the main banks, bank slot 1 and the refresh counter, whatever the
    // resolution. The picture follows another rule, channel 0 or not, so channel 2 combines a
    // low-resolution bank in slot 0 with picture 1.
    const bool main = k.channel == 1;
    const u32 file = (main ? main_files : low_files) + 0x200;
    EXPECT_EQ(this->byte(L::panel_refresh_counters + 7), main ? 3 : 0);
    EXPECT_EQ(this->get(L::monitor_part_bank_1), main ? file : 0);
    EXPECT_EQ(this->get(L::monitor_part_bank_0), main ? 0 : file);
    const u32 picture = k.channel != 0 ? MonitorHarness<L>::picture_1 : MonitorHarness<L>::picture_0;
    EXPECT_EQ(this->get(L::monitor_picture), picture);
    const auto calls = this->t.calls();
    if (k.called == 0) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].address, k.called);
    EXPECT_EQ(calls[0].eax, k.mode);
    EXPECT_EQ(calls[0].ebx, 2u);
    EXPECT_EQ(calls[0].ecx, file);
    // The picture pointer starts some rows of 96 bytes into the picture: four in high resolution
    // (384) and one in low resolution (96).
    EXPECT_EQ(calls[0].esi, picture + (k.high ? 384 : 96));
    EXPECT_EQ(calls[0].edi, MonitorHarness<L>::side_panel + (k.high ? 4034 : 1009));
  }
  // The closing return is an entry of its own.
  this->run(L::select_render_mode_and_dispatch_return);
}

// The sweeps with their callees as stubs.
template <class L>
class MonitorSweeps : public MonitorHarness<L> {
 public:
  MonitorSweeps() {
    this->stub(L::stop_graphic_set);
    this->stub(L::draw_monitor_bands, keeping(kept::none));
    this->stub(L::select_graphic_set);
  }
};

TYPED_TEST_SUITE(MonitorSweeps, Releases);

// With n ticks since the mode began, the sweep to mode 3 passes band n and colour 80 + n, the
// colour stopping at 95, and selects mode 3 from tick 16. The sweep to mode 0 passes band 15 - n,
// not below 0, with colour 80 + band, and selects mode 0 only from tick 17; at tick 16 it still
// selects nothing.
TYPED_TEST(MonitorSweeps, StepThroughTheBandsAndSelectTheirEndMode) {
  using L = TypeParam;
  struct Case {
    bool to_mode_3;
    u16 start, now;
    u32 band, colour;
    int end_mode;  // -1: none selected
  };
  const Case cases[] = {
      {true, 100, 100, 0, 80, -1},   {true, 100, 107, 7, 87, -1},  {true, 100, 115, 15, 95, -1},
      {true, 100, 116, 16, 95, 3},   {true, 100, 120, 20, 95, 3},  {true, 65530, 3, 9, 89, -1},
      {false, 100, 100, 15, 95, -1}, {false, 100, 115, 0, 80, -1}, {false, 100, 116, 0, 80, -1},
      {false, 100, 117, 0, 80, 0},   {false, 65530, 3, 6, 86, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.to_mode_3 << " " << k.now);
    this->t.forget_calls();
    this->put(L::monitor_mode_start, k.start);
    // The start tick is a 16-bit word, so the upper half of the game tick, 5 here, must not reach
    // the difference.
    this->set_game_tick(0x50000 + k.now);
    this->t.c.esi = 0x3100000;
    this->t.c.edi = 0x3200000;
    this->run(k.to_mode_3 ? L::run_monitor_sweep_to_mode_3 : L::run_monitor_sweep_to_mode_0);
    // The subtraction wraps at 16 bits: from 65530 to 3 is 9 ticks, which gives band 9 in one
    // direction and band 6 in the other.
    const u32 ticks = static_cast<u16>(k.now - k.start);
    EXPECT_EQ(this->get(L::monitor_mode_ticks), ticks);
    // Order matters: the graphic set is stopped before the bands are drawn, and the end mode is
    // selected only after the last bands are out.
    std::vector<u32> order{L::stop_graphic_set.address, L::draw_monitor_bands.address};
    if (k.end_mode >= 0) order.push_back(L::select_graphic_set.address);
    EXPECT_EQ(this->calls(), order);
    const auto bands = this->calls_of(L::draw_monitor_bands);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].ebp, k.band);
    EXPECT_EQ(bands[0].eax, k.colour);
    // ESI and EDI are the caller's picture and panel pointers; they have to reach the band drawing
    // unchanged even though stop_graphic_set is called first.
    EXPECT_EQ(bands[0].esi, 0x3100000u);
    EXPECT_EQ(bands[0].edi, 0x3200000u);
    if (k.end_mode >= 0) {
      EXPECT_EQ(this->calls_of(L::select_graphic_set)[0].eax, static_cast<u32>(k.end_mode));
    }
  }
}

// Selecting modes and graphic sets.
template <class L>
class MonitorGraphicSets : public MonitorHarness<L> {
 public:
  static constexpr u32 set_number = 3;
  MonitorGraphicSets() {
    this->stub(L::start_graphic_set_sound, keeping(kept::none));
    // The dword at offset 4 of a record is its frame count. Set 3 has 12 frames and set 5 has
    // none, which makes choice 2 the empty set.
    this->set_dword(set(set_number) + 4, 12);
    this->set_dword(set(5) + 4, 0);
    choice(1, set_number, 7, 40);
    choice(2, 5, 8, 41);
    choice(3, set_number, 255, 42);
    this->set_game_tick(0x4321);
    // The countdown, sound, ticks and frame index start at values that no choice here produces, so
    // a test can tell a field left alone from one written again.
    this->put(L::graphic_set_countdown, 99);
    this->put(L::monitor_sound, 0x77);
    this->put(L::monitor_mode_ticks, 50);
    this->set_frame_index(6);
  }
  // A set is identified by the address of its 552-byte record, not by its number, and 0xFFFFFFFF
  // stands for no set.
  static constexpr u32 set(u32 n) { return L::graphic_set_records + 552 * n; }
  // A choice takes four bytes, of which the first three are used here: set number, sound and
  // countdown. Sound 255 means silent.
  void choice(u32 b, u8 number, u8 sound, u8 countdown) {
    this->set_byte(L::graphic_set_choices + 4 * b, number);
    this->set_byte(L::graphic_set_choices + 4 * b + 1, sound);
    this->set_byte(L::graphic_set_choices + 4 * b + 2, countdown);
  }
  void select(u32 mode, u32 choice) {
    this->t.poison_registers();
    this->t.c.eax = mode;
    // The upper 24 bits of EBX are filled with junk because only its low byte carries the choice.
    this->t.c.ebx = 0x5A5A5A00u | choice;
    const CpuState before = this->t.c;
    this->run(L::select_graphic_set);
    this->expect_registers_kept(before);
  }
  u32 frame_index() { return this->get(monitor_frame_index_of<L>()); }
};

TYPED_TEST_SUITE(MonitorGraphicSets, Releases);

// Modes 0, 1 and 3 are stored as given and leave the current set alone, while 5 and 9 are out of
// range, become mode 0 and clear the set. In each case the ticks go back to 0 and the start takes
// the game tick, but the frame index stays at 6 and no sound starts.
TYPED_TEST(MonitorGraphicSets, ModesRestartTheirTicksAndKeepAPlayingSet) {
  using L = TypeParam;
  struct Case {
    u32 mode, stored;
    u32 set;
  };
  for (const Case& k : {Case{0, 0, 0x1234}, Case{3, 3, 0x1234}, Case{1, 1, 0x1234}, Case{9, 0, 0xFFFFFFFFu},
                        Case{5, 0, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(k.mode);
    this->put(L::monitor_set, 0x1234);
    this->put(L::monitor_mode_start, 0);
    this->put(L::monitor_mode_ticks, 50);
    this->select(k.mode, 1);
    EXPECT_EQ(this->get(L::monitor_mode), k.stored);
    EXPECT_EQ(this->get(L::monitor_mode_ticks), 0u);
    EXPECT_EQ(this->get(L::monitor_mode_start), 0x4321);
    EXPECT_EQ(this->get(L::monitor_set), k.set);
    EXPECT_EQ(this->frame_index(), 6u);
  }
  EXPECT_TRUE(this->t.calls().empty());
}

// Mode 4 looks the choice up, points monitor_set at the record and copies its frame count, sound
// and countdown. The frame index returns to 0 so that the set plays from its first frame.
TYPED_TEST(MonitorGraphicSets, ModeFourStartsTheChosenSet) {
  using L = TypeParam;
  this->select(4, 1);
  EXPECT_EQ(this->get(L::monitor_mode), 4u);
  EXPECT_EQ(this->get(L::monitor_set), this->set(this->set_number));
  EXPECT_EQ(this->get(L::monitor_frame_count), 12u);
  EXPECT_EQ(this->frame_index(), 0u);
  EXPECT_EQ(this->get(L::monitor_sound), 7u);
  EXPECT_EQ(this->get(L::graphic_set_countdown), 40u);
  const auto sounds = this->calls_of(L::start_graphic_set_sound);
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].eax, 7u);

  // A silent set plays without a sound.
  this->t.forget_calls();
  this->select(4, 3);
  EXPECT_EQ(this->get(L::monitor_mode), 4u);
  EXPECT_EQ(this->get(L::monitor_sound), 255u);
  EXPECT_EQ(this->get(L::graphic_set_countdown), 42u);
  EXPECT_TRUE(this->t.calls().empty());
}

// A set without frames cannot play, so the request for mode 4 ends in mode 3 with a fresh start
// tick. Countdown, sound and frame index keep the values from the constructor.
TYPED_TEST(MonitorGraphicSets, AnEmptySetGivesModeThree) {
  using L = TypeParam;
  this->select(4, 2);
  EXPECT_EQ(this->get(L::monitor_mode), 3u);
  EXPECT_EQ(this->get(L::monitor_set), 0xFFFFFFFFu);
  EXPECT_EQ(this->get(L::monitor_mode_start), 0x4321);
  EXPECT_EQ(this->get(L::graphic_set_countdown), 99u);
  EXPECT_EQ(this->get(L::monitor_sound), 0x77u);
  EXPECT_EQ(this->frame_index(), 6u);
  EXPECT_TRUE(this->t.calls().empty());
}

// The roll row, row shift and line row are reset in both cases. The frame word becomes 15 only if
// a set was playing; with no set it keeps 0x4444.
TYPED_TEST(MonitorGraphicSets, StopEndsTheSetAndTheInterference) {
  using L = TypeParam;
  for (const u32 set : {0x1234u, 0xFFFFFFFFu}) {
    this->put(L::monitor_set, set);
    this->put(L::monitor_frame_word, 0x4444);
    this->put(L::monitor_roll_row, 5);
    this->put(L::monitor_row_shift, 3);
    this->put(L::monitor_line_row, 7);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::stop_graphic_set);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->get(L::monitor_roll_row), -1);
    EXPECT_EQ(this->get(L::monitor_row_shift), 0);
    EXPECT_EQ(this->get(L::monitor_line_row), -1);
    EXPECT_EQ(this->get(L::monitor_set), 0xFFFFFFFFu);
    EXPECT_EQ(this->get(L::monitor_frame_word), set == 0x1234u ? 15 : 0x4444);
  }
}

// Rows are five bytes long, so row 3 covers bytes 15 to 19 and yields 115 to 119.
TYPED_TEST(MonitorGraphicSets, LevelRowsLoadTheFiveLevels) {
  using L = TypeParam;
  for (u32 i = 0; i < 50; ++i) this->set_byte(L::monitor_level_rows + i, 100 + i);
  this->t.poison_registers();
  this->t.c.eax = 3;
  const CpuState before = this->t.c;
  this->run(L::select_monitor_levels);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::monitor_roll_level), 115);
  EXPECT_EQ(this->get(L::monitor_noise_level), 116);
  EXPECT_EQ(this->get(L::monitor_hold_level), 117);
  EXPECT_EQ(this->get(L::monitor_line_level), 118);
  EXPECT_EQ(this->get(L::monitor_jitter_level), 119);
  // The table has ten rows, 0 to 9. Row 10 is just past the end and 0x80000003 is negative as a
  // signed number, so it would slip through a signed test of the upper limit alone. Both must
  // leave the levels of row 3 in place.
  for (const u32 row : {10u, 0x80000003u}) {
    this->t.c.eax = row;
    this->run(L::select_monitor_levels);
    EXPECT_EQ(this->get(L::monitor_roll_level), 115);
    EXPECT_EQ(this->get(L::monitor_jitter_level), 119);
  }
}

// The graphic set's sound with the sound layer as stubs.
template <class L>
class MonitorSetSound : public MonitorHarness<L> {
 public:
  MonitorSetSound() {
    this->put(L::monitor_channel, 1);
    this->put(L::monitor_sound, 21);
    // Sounds 1 and 3 share channel 5, the one the play stub returns later, while 2 and 4 sit on
    // other channels. All four are marked as playing.
    this->put(L::looping_sound_1_channel, 5);
    this->put(L::looping_sound_2_channel, 4);
    this->put(L::looping_sound_3_channel, 5);
    this->put(L::looping_sound_4_channel, 6);
    for (auto f : flags()) this->put(f, 1);
  }
  // The flags come in the order of looping sounds 1 to 4, which the expected values rely on. The
  // releases that are not DOS keep the second and third under other names.
  static std::vector<recomp::Global<u8>> flags() {
    if constexpr (L::is_dos)
      return {L::looping_sound_1_playing, L::looping_sound_2_playing, L::looping_sound_3_playing,
              L::looping_sound_4_playing};
    else
      return {L::looping_sound_1_playing, L::level_byte_59d9d9, L::level_byte_59d9d8, L::looping_sound_4_playing};
  }
  recomp::Routine stop() { return L::is_dos ? L::stop_sound_effect_dos : L::stop_sound_effect_win; }
  recomp::Routine play() { return L::is_dos ? L::play_sound_on_channel_dos : L::play_sound_on_channel_win; }
  void stub_play(u32 result) {
    this->stub(stop(), keeping(kept::none));
    this->stub(play(), keeping(kept::none, [result](CpuState& c) { c.eax = result; }));
  }
};

TYPED_TEST_SUITE(MonitorSetSound, Releases);

// The sound on the recorded channel is stopped first, then the new one starts and its channel is
// recorded. A looping sound that was on that channel no longer plays, so its flag is cleared.
TYPED_TEST(MonitorSetSound, StopsTheLastSoundAndTakesTheNewChannel) {
  using L = TypeParam;
  // Only the low byte of the result is the channel: 0xABCD0005 has to be recorded as 5.
  this->stub_play(0xABCD0005u);
  this->put(L::monitor_sound_channel, 2);
  this->t.c.eax = 30;
  this->run(L::start_graphic_set_sound);
  EXPECT_EQ(this->calls(), (std::vector<u32>{this->stop().address, this->play().address}));
  const auto stop = this->calls_of(this->stop())[0];
  const auto play = this->calls_of(this->play())[0];
  // The two platforms pass arguments differently: registers on DOS, argument slots on Windows. The
  // sound to play comes from monitor_sound (21) on both, but the 30 in EAX is passed on only by
  // Windows, where DOS has 0.
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->byte(L::effect_channel_states + 2), 33);
    EXPECT_EQ(stop.eax, 2u);
    EXPECT_EQ(play.eax, 0u);
    EXPECT_EQ(play.edx, 21u);
  } else {
    EXPECT_EQ(stop.arguments[0], 2u);
    EXPECT_EQ(play.arguments[0], 30u);
    EXPECT_EQ(play.arguments[1], 21u);
  }
  EXPECT_EQ(this->get(L::monitor_sound_channel), 5);
  const auto flags = this->flags();
  const u8 expected[] = {0, 1, 0, 1};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(this->get(flags[i]), expected[i]) << i;
}

// 255 means that no channel is recorded, so there is nothing to stop. A play result of 0xFFFFFFFF
// is stored as 255 again, and the next start will skip the stop as well.
TYPED_TEST(MonitorSetSound, StartsWithoutAStopWhenNoChannelIsRecorded) {
  using L = TypeParam;
  this->stub_play(0xFFFFFFFFu);
  this->put(L::monitor_sound_channel, 255);
  this->t.c.eax = 21;
  this->run(L::start_graphic_set_sound);
  EXPECT_EQ(this->calls(), std::vector<u32>{this->play().address});
  EXPECT_EQ(this->get(L::monitor_sound_channel), 255);
}

// On monitor channel 0 the routine leaves before the stop, so even the recorded channel 2 and the
// playing flags stay as they were.
TYPED_TEST(MonitorSetSound, ChannelZeroPlaysNothing) {
  using L = TypeParam;
  this->stub_play(5);
  this->put(L::monitor_channel, 0);
  this->put(L::monitor_sound_channel, 2);
  this->run(L::start_graphic_set_sound);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::monitor_sound_channel), 2);
  for (auto f : this->flags()) EXPECT_EQ(this->get(f), 1);
}

}  // namespace
}  // namespace kolv

namespace kolv {
namespace {

// The monitor through its dispatcher from frame to frame, with the rows and
// the composition as stubs: the sweeps step their bands tick by tick and
// select their end modes.
template <class L>
class MonitorRun : public MonitorHarness<L> {
 public:
  MonitorRun() {
    // Entries are indexed by mode: 0 returns at once, 1 and 2 are the sweeps, and 3 and 4 share
    // the frame routine.
    const u32 routines[] = {L::select_render_mode_and_dispatch_return.address,
                            L::run_monitor_sweep_to_mode_3.address, L::run_monitor_sweep_to_mode_0.address,
                            L::draw_monitor_frame.address, L::draw_monitor_frame.address};
    for (u32 i = 0; i < 5; ++i) this->set_dword(L::monitor_mode_routines + 4 * i, routines[i]);
    // Each band entry holds three row counts, top, middle and bottom, which add up to 37. Entry 0
    // is 18, 1, 18 and entry 15 is 3, 31, 3, so the middle band grows by two rows per entry.
    for (u32 e = 0; e < 16; ++e) {
      this->set_byte(L::monitor_band_table_low + 3 * e, 18 - e);
      this->set_byte(L::monitor_band_table_low + 3 * e + 1, 1 + 2 * e);
      this->set_byte(L::monitor_band_table_low + 3 * e + 2, 18 - e);
    }
    this->stub_rows();
    this->stub(L::compose_monitor_picture);
    this->put(L::monitor_channel, 1);
    this->put(L::monitor_roll_row, -1);
    this->put(L::monitor_line_row, -1);
  }
  // EBX is left as the caller set it, which matters for mode 4, where it carries the choice.
  void select(u32 mode) {
    this->t.c.eax = mode;
    this->run(L::select_graphic_set);
  }
  // One frame at `tick`: the codes of the rows drawn.
  std::vector<u32> frame(u32 tick) {
    this->t.forget_calls();
    this->set_game_tick(tick);
    this->run(L::select_render_mode_and_dispatch);
    // EAX of each row call is the code of that row, so the list shows the frame from its first row
    // to its last.
    std::vector<u32> codes;
    for (const auto& call : this->calls_of(L::draw_monitor_row)) codes.push_back(call.eax);
    return codes;
  }
  // The rows of band entry e with middle colour `colour`.
  static std::vector<u32> bands(u32 e, u32 colour) {
    std::vector<u32> codes(18 - e, 0);
    codes.insert(codes.end(), 1 + 2 * e, colour);
    codes.insert(codes.end(), 18 - e, 0);
    return codes;
  }
};

TYPED_TEST_SUITE(MonitorRun, Releases);

// Tick t draws entry t in colour 80 + t, so the bright band widens from 1 row to 31 over 16 frames
// before the picture takes over.
TYPED_TEST(MonitorRun, SwitchesOnThroughTheBandsIntoThePicture) {
  using L = TypeParam;
  using H = MonitorRun<L>;
  this->set_game_tick(1000);
  this->select(1);
  for (u32 t = 0; t < 16; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(this->frame(1000 + t), H::bands(t, 80 + t));
    EXPECT_EQ(this->get(L::monitor_mode), 1u);
    EXPECT_EQ(this->get(L::monitor_mode_ticks), t);
  }
  // At 16 ticks the last sweep frame (entry 0) and mode 3.
  EXPECT_EQ(this->frame(1016), H::bands(0, 95));
  EXPECT_EQ(this->get(L::monitor_mode), 3u);
  // In picture mode all 37 rows carry code 256, which no byte-sized colour can equal, and the
  // composition has to run before the first row is drawn.
  EXPECT_EQ(this->frame(1017), std::vector<u32>(37, 256));
  EXPECT_EQ(this->calls().front(), L::compose_monitor_picture.address);
}

TYPED_TEST(MonitorRun, SwitchesOffThroughTheBandsIntoNothing) {
  using L = TypeParam;
  using H = MonitorRun<L>;
  // Starting at 0xFFF8 makes the game tick pass 0x10000 after 8 frames, so the sweep has to go on
  // counting across the 16-bit wrap.
  this->set_game_tick(0xFFF8);
  this->select(2);
  for (u32 t = 0; t < 17; ++t) {
    SCOPED_TRACE(t);
    // The band shrinks from entry 15 in colour 95 to entry 0 in colour 80 at tick 15, then holds
    // there for ticks 15 to 17. Mode 0 follows at tick 17, and after that a frame makes no calls.
    EXPECT_EQ(this->frame(0xFFF8 + t), H::bands(t < 15 ? 15 - t : 0, 95 - (t < 15 ? t : 15)));
    EXPECT_EQ(this->get(L::monitor_mode), 2u);
  }
  EXPECT_EQ(this->frame(0xFFF8 + 17), H::bands(0, 80));
  EXPECT_EQ(this->get(L::monitor_mode), 0u);
  EXPECT_TRUE(this->frame(0xFFF8 + 18).empty());
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(MonitorRun, AGraphicSetPlaysAndFallsBackToThePicture) {
  using L = TypeParam;
  constexpr u32 set = 2;
  const u32 record = L::graphic_set_records + 552 * set;
  this->set_dword(record + 4, 2);
  // The frame words start at offset 40 of the record, two bytes per frame, and the frame index
  // selects among them.
  this->set_word(record + 40, 0x1111);
  this->set_word(record + 42, 0x2222);
  this->set_byte(L::graphic_set_choices + 4 * 6, set);
  // Sound 255 keeps the selection silent, so start_graphic_set_sound, which has no stub in this
  // fixture, is not entered.
  this->set_byte(L::graphic_set_choices + 4 * 6 + 1, 255);
  this->t.c.ebx = 6;
  this->select(4);
  EXPECT_EQ(this->frame(50).size(), 37u);
  EXPECT_EQ(this->get(L::monitor_frame_word), 0x1111);
  // Drawing does not advance the frame index in this test, so the test moves it on by hand.
  this->set_frame_index(1);
  this->frame(51);
  EXPECT_EQ(this->get(L::monitor_frame_word), 0x2222);
  // Index 2 equals the frame count, so the set is over: the frame word goes to 15, the set is
  // cleared and mode 3 is selected, while the same frame still draws its 37 rows.
  this->set_frame_index(2);
  EXPECT_EQ(this->frame(52).size(), 37u);
  EXPECT_EQ(this->get(L::monitor_frame_word), 15);
  EXPECT_EQ(this->get(L::monitor_mode), 3u);
  EXPECT_EQ(this->get(L::monitor_set), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace kolv
