// The reload of a temporary slot and the restart of its level, in both
// releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "pictures/slot_reload.h"

namespace kolv::testing {
namespace {

// Runs the reload routine of either release over stubbed callees and checks which calls it makes,
// in what order and with what registers, and the state it leaves. The stub bodies read the
// fixture's fields when they are called, so a test may change `scanned`, `load_fails` or
// `log_state_after` up to the run. reload() starts from an empty call record and returns the carry
// flag: clear when the level was restarted, set when the reload stopped early.
constexpr u32 description_buffers = 0x00E00000;
// Added to the play time of 100 that the fixture sets, this gives the playback end time of 130
// that the tests look for.
constexpr u32 span = 30;

template <class L>
class SlotReload : public ReleaseHarness<L> {
 public:
  SlotReload() {
    // The scan finds the levels that the test put in `scanned`.
    this->stub(L::scan_temp_save_slots, {.body =
                                             [this](CpuState&) {
                                               // One level byte per slot, ten in a row; slot 3 gets
                                               // scanned[3], which is 7.
                                               for (u32 i = 0; i < 10; ++i)
                                                 this->set_byte(L::slot_level_bytes + i, scanned[i]);
                                             },
                                         .kept = kept_registers::none});
    this->stub(L::load_game, {.body = [this](CpuState& c) { c.cf = load_fails; }, .kept = kept_registers::none});
    // The clean-up after the load changes the flags.
    this->stub(L::adjust_camera_for_display_mode,
               {.body = [](CpuState& c) { c.cf = !c.cf; }, .kept = kept_registers::none});
    // The state left here decides what follows: with the default 2 the restart goes on, with 0 the
    // DOS copy stops.
    this->stub(L::reset_event_log, {.body = [this](CpuState&) { this->put(L::event_log_state, log_state_after); },
                                    .kept = kept_registers::none});
    for (recomp::Routine r : callees()) this->stub(r, {.kept = kept_registers::none});

    // The descriptions lie 64 bytes apart, so slot 3's pointer is 0x00E000C0 and the pointer
    // handed to the loader tells the slot.
    for (u32 i = 0; i < 10; ++i) this->set_dword(L::temp_slot_description_ptrs + 4 * i, description_buffers + 64 * i);
    this->put(L::play_time_seconds, 100);
    this->put(L::music_on_flag, 1);
    this->put(L::level_music_section, 0x1234);
    // Differs from each slot the tests reload (0, 1, 2, 3 and 9), so a selection overwritten with
    // the slot number shows.
    this->put(L::chooser_selected, 6);
  }

  // Every callee after the load but the camera adjustment and the event
  // log, as recording stubs.
  static std::vector<recomp::Routine> callees() {
    std::vector<recomp::Routine> r = {L::close_info_panel, L::deselect_current_object, L::clear_tracked_object,
                                      L::select_level_string, L::reset_mover_pool, L::load_level_graphics,
                                      L::clear_span_table, L::init_view_row_tables, L::build_map_overview_image,
                                      L::reset_render_state, L::fade_in_palette, L::build_palette_shade_tables,
                                      L::build_shade_table, L::play_level_sound, L::start_level_music,
                                      L::play_prepared_music};
    if constexpr (L::is_dos) {
      for (recomp::Routine s : {L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos,
                                L::release_all_music_sequences_dos, L::release_all_sound_requests,
                                L::select_music_section_dos})
        r.push_back(s);
    } else {
      for (recomp::Routine s : {L::stop_midi_playback, L::stop_all_sound_effects_win, L::release_all_sound_buffers,
                                L::select_music_section_win})
        r.push_back(s);
    }
    return r;
  }

  // Runs the reload of `slot` with the time span in EBX; the carry flag it
  // returns. EBX comes back as it went in.
  bool reload(u32 slot) {
    this->t.forget_calls();
    // Poisoned before EAX and EBX are set, so that a result depending on another register's old
    // value shows up. The carry is cleared too, so a set one comes from the run.
    this->t.poison_registers();
    this->t.c.eax = slot;
    this->t.c.ebx = span;
    this->t.c.cf = 0;
    this->run(L::reload_temporary_slot);
    EXPECT_EQ(this->t.c.ebx, span);
    return this->t.c.cf;
  }

  // The program's own routine at `r` in place of the test's stub.
  void install_program_routine(recomp::Routine r) {
    // Looks the address up in the release's own function table. Without a match nothing is
    // installed and the stub stays in place.
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      if (static_cast<u32>(e.address) == r.address) this->t.install(r.address, e.function);
  }

  std::vector<u32> addresses(std::initializer_list<recomp::Routine> routines) const {
    std::vector<u32> out;
    for (recomp::Routine r : routines) out.push_back(r.address);
    return out;
  }
  // The clean-up that follows every load.
  std::vector<u32> load_and_clean_up() const {
    return addresses({L::scan_temp_save_slots, L::load_game, L::adjust_camera_for_display_mode, L::close_info_panel,
                      L::deselect_current_object, L::clear_tracked_object});
  }

  // Slots 0 and 1 hold the two values that count as no level, 0 and 255. Slots 2, 3 and 9 hold
  // levels 3, 7 and 12 and are the ones the other tests load.
  u8 scanned[10] = {0, 255, 3, 7, 0, 0, 0, 0, 0, 12};
  bool load_fails = false;
  u8 log_state_after = 2;
};
TYPED_TEST_SUITE(SlotReload, Releases);

TYPED_TEST(SlotReload, ASlotWithoutALevelReloadsNothing) {
  using L = TypeParam;
  for (const u32 slot : {0u, 1u}) {
    SCOPED_TRACE(slot);
    // 77 is not the 130 that a restart would store, so finding it again shows that the field was
    // left alone.
    this->put(L::playback_end_time, 77);
    this->put(L::event_log_state, 0);
    EXPECT_TRUE(this->reload(slot));
    EXPECT_EQ(this->calls(), this->addresses({L::scan_temp_save_slots}));
    EXPECT_EQ(this->get(L::playback_end_time), 77u);
    EXPECT_EQ(this->get(L::event_log_state), 0);
    // The Windows copy takes the slot as the chooser's selection first.
    EXPECT_EQ(this->get(L::chooser_selected), L::is_dos ? 6 : slot);
    // Undoes the Windows copy's write, so that the second slot starts from 6 as the first did.
    this->put(L::chooser_selected, 6);
  }
}

TYPED_TEST(SlotReload, ALoadedSlotRestartsTheLevelWithItsMusic) {
  using L = TypeParam;
  EXPECT_FALSE(this->reload(3));

  std::vector<u32> expected = this->load_and_clean_up();
  for (u32 a : this->addresses({L::reset_event_log, L::select_level_string, L::reset_mover_pool,
                                L::load_level_graphics, L::clear_span_table, L::init_view_row_tables,
                                L::build_map_overview_image, L::reset_render_state, L::fade_in_palette,
                                L::build_palette_shade_tables, L::build_shade_table}))
    expected.push_back(a);
  if constexpr (L::is_dos) {
    for (u32 a : this->addresses({L::stop_all_music_sequences_dos, L::stop_all_sound_effects_dos,
                                  L::release_all_music_sequences_dos, L::release_all_sound_requests}))
      expected.push_back(a);
  } else {
    // The Windows copy stops MIDI playback twice, before and after the sound effects, so the
    // routine stands in the list twice.
    for (u32 a : this->addresses({L::stop_midi_playback, L::stop_all_sound_effects_win, L::stop_midi_playback,
                                  L::release_all_sound_buffers}))
      expected.push_back(a);
  }
  const recomp::Routine section_request = L::is_dos ? L::select_music_section_dos : L::select_music_section_win;
  const u32 section = section_request.address;
  for (u32 a : this->addresses({L::play_level_sound, L::start_level_music, L::play_prepared_music}))
    expected.push_back(a);
  expected.push_back(section);
  EXPECT_EQ(this->calls(), expected);

  const StubCall load = this->calls_of(L::load_game)[0];
  // The temporary set is marked by 0x100 and the slot is added to it: 0x100 + 3.
  EXPECT_EQ(load.eax, 0x103u) << "slot 3 of the temporary set";
  EXPECT_EQ(load.esi, description_buffers + 3 * 64);
  EXPECT_EQ(this->get(L::playback_end_time), 130u);
  EXPECT_EQ(this->get(L::event_log_state), 2) << "the event log plays back";
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->calls_of(L::reset_event_log)[0].eax & 0xFF, 6u) << "the chooser's selection";
  } else {
    EXPECT_EQ(this->get(L::chooser_selected), 3);
  }
  const StubCall fade = this->calls_of(L::fade_in_palette)[0];
  EXPECT_EQ(fade.esi, L::game_screen_palette);
  EXPECT_EQ(fade.eax, 0x100u);
  EXPECT_EQ(this->calls_of(L::build_palette_shade_tables)[0].esi, L::working_palette);
  EXPECT_EQ(this->calls_of(L::start_level_music)[0].eax, 0u);
  const StubCall request = this->calls_of(section_request)[0];
  // Both copies pass the same three values, the DOS one in registers and the Windows one as
  // arguments: 0, the section 0x1234 and 1.
  if constexpr (L::is_dos) {
    EXPECT_EQ(request.eax, 0u);
    EXPECT_EQ(request.ebx, 1u);
    EXPECT_EQ(request.edx, 0x1234u);
  } else {
    EXPECT_EQ(request.arguments[0], 0u);
    EXPECT_EQ(request.arguments[1], 0x1234u);
    EXPECT_EQ(request.arguments[2], 1u);
  }
}

TYPED_TEST(SlotReload, TheMusicIsChosenAgainOnlyWhenItPlays) {
  using L = TypeParam;
  struct Case {
    u8 music;
    u32 section;
    bool prepared, requested;
  };
  const recomp::Routine section = L::is_dos ? L::select_music_section_dos : L::select_music_section_win;
  // Music off suppresses both calls even with a section set. Music on with section 0 plays the
  // prepared music and requests no section; section 5 adds the request.
  for (const Case k : {Case{0, 0x1234, false, false}, Case{1, 0, true, false}, Case{1, 5, true, true}}) {
    SCOPED_TRACE(::testing::Message() << int{k.music} << " " << k.section);
    this->put(L::music_on_flag, k.music);
    this->put(L::level_music_section, k.section);
    EXPECT_FALSE(this->reload(2));
    EXPECT_EQ(this->calls_of(L::play_prepared_music).size(), k.prepared ? 1u : 0u);
    EXPECT_EQ(this->calls_of(section).size(), k.requested ? 1u : 0u);
    EXPECT_EQ(this->calls().back(),
              k.requested ? section.address : k.prepared ? L::play_prepared_music.address : L::start_level_music.address);
  }
}

TYPED_TEST(SlotReload, AFailedLoadStillCleansUpAndStops) {
  using L = TypeParam;
  // Slot 9 has a level, so the load is tried. Its carry is set and the camera stub then inverts
  // it, so the routine cannot simply return the flag as the clean-up leaves it.
  this->load_fails = true;
  this->put(L::playback_end_time, 77);
  EXPECT_TRUE(this->reload(9)) << "the loader's carry, whatever the clean-up left";
  EXPECT_EQ(this->calls(), this->load_and_clean_up());
  EXPECT_EQ(this->get(L::playback_end_time), 77u);
}

using SlotReloadDos = SlotReload<Dos>;

TEST_F(SlotReloadDos, AnEventLogThatCannotBeArmedStopsBeforeTheLevelSetUp) {
  // The load itself succeeds here, yet the carry comes back set, the same answer as for a failed
  // load. The end time is already stored by then, so this stop leaves 130 behind.
  log_state_after = 0;
  EXPECT_TRUE(reload(3));
  std::vector<u32> expected = load_and_clean_up();
  expected.push_back(Dos::reset_event_log.address);
  EXPECT_EQ(calls(), expected);
  EXPECT_EQ(get(Dos::playback_end_time), 130u);
}

using SlotReloadWin = SlotReload<Win>;

// The Windows release's log reset only returns, so the playback it arms
// stays armed and the level restarts.
TEST_F(SlotReloadWin, TheLogResetLeavesThePlaybackArmedAndTheLevelRestarts) {
  // The program's routine is not recorded in calls() as its stub was, so the entry right after the
  // clean-up is select_level_string.
  install_program_routine(Win::reset_event_log);
  put(Win::event_log_state, 0);
  EXPECT_FALSE(reload(3));
  EXPECT_EQ(get(Win::event_log_state), 2);
  EXPECT_EQ(get(Win::playback_end_time), 130u);
  const std::vector<u32> seen = calls();
  ASSERT_GT(seen.size(), load_and_clean_up().size());
  EXPECT_EQ(seen[load_and_clean_up().size()], Win::select_level_string.address) << "the level set-up runs";
  EXPECT_EQ(seen.back(), Win::select_music_section_win.address);
}

}  // namespace
}  // namespace kolv::testing
