// The Windows release's title sequence and one-time start-up against stubs
// of the routines they call, in their order.
#include <deque>
#include <string>

#include "display_driver/driver.h"
#include "display_win/mouse.h"
#include "game_module_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using W = Win;

constexpr u32 slot_routine_base = 0x3F0000;  // stand-ins for the driver slots
// The argument that asks for the whole title sequence. The tests with other arguments, such as
// 0x00020103 and 0, get a single intro part instead.
constexpr u32 full_sequence = 0xFFFFFFFFu;

// The sequence changes several flags only for the length of a call and restores them before it
// returns, so the stub bodies sample them at the moment of the call. Reading them afterwards would
// show only the final values.
class TitleSequence : public GameModuleHarness<Win> {
 protected:
  TitleSequence() {
    for (const u32 k : {slot::show_screen, slot::init_driver, slot::wait_frame}) {
      set_dword(W::render_driver_table + 4 * k, slot_routine(k));
      t.stub(slot_routine(k), {.body = {}, .kept = kept_registers::none});
    }
    // These stubs declare no register as kept, while run_sequence expects the sequence itself to
    // keep them all. The sequence therefore has to save what it needs around its calls.
    for (const recomp::Routine r : {W::fade_out_to_black, W::fade_to_palette_and_wait, W::build_shifted_hotspot_tables,
                                    W::reset_link_packet_state})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(W::present_frame, {.body = [this](CpuState&) { mouse_flag_at_present.push_back(mouse_flag()); },
                            .kept = kept_registers::none});
    stub(W::load_lbm_picture, {.body = [this](CpuState& c) { path_flag_at_load = recomp::get(c, W::picture_screen_path_flag); },
                               .kept = kept_registers::none});
    stub(W::play_intro_sequence, {.body = [this](CpuState& c) { intro_flag_at_play.push_back(recomp::get(c, W::intro_enabled)); },
                                  .kept = kept_registers::none});
    // Stands for the keyboard poll: carry set with the key in AL, or carry clear for no key. An
    // empty queue means no key, so a test that queues nothing gets the hold at its full length.
    stub(W::read_waiting_key, {.body =
                                   [this](CpuState& c) {
                                     ++polls;
                                     // Carry is cleared first so that a value left from earlier
                                     // code can't pass for a key press.
                                     c.cf = 0;
                                     if (!keys.empty()) {
                                       const int key = keys.front();
                                       keys.pop_front();
                                       // A negative entry is taken off the queue but leaves carry
                                       // clear, which uses up one poll without a key.
                                       if (key >= 0) {
                                         c.cf = 1;
                                         recomp::set_al(c, static_cast<u32>(key));
                                       }
                                     }
                                   },
                               .kept = kept_registers::none});
  }
  static constexpr u32 slot_routine(u32 k) { return slot_routine_base + 16 * k; }
  u32 mouse_flag() { return dword(W::mouse_state + mouse_field::pointer_shown); }
  // The snapshot is taken after the poisoning, so the comparison is against the poisoned values
  // and a register that was changed and not restored stands out.
  void run_sequence(u32 argument) {
    t.poison_registers();
    const CpuState before = t.c;
    call(W::run_title_sequence, {argument});
    expect_registers_kept(before);
  }
  // Counted from the call log, so forget_calls resets it. The polls counter is a plain member and
  // has to be zeroed by hand between runs.
  u32 frame_waits() const {
    u32 n = 0;
    for (const StubCall& call : t.calls()) n += call.address == slot_routine(slot::wait_frame);
    return n;
  }

  std::deque<int> keys;  // -1: no key at that poll
  u32 polls = 0;
  std::vector<u32> mouse_flag_at_present;
  u8 path_flag_at_load = 0;
  std::vector<u8> intro_flag_at_play;
};

// No key is queued, so the hold runs out by itself after 600 passes. The flags and side picks
// start at values other than the expected ones, so that each change can be seen.
TEST_F(TitleSequence, TheTitlePictureIsFadedInHeldAndFollowedByTwoIntroParts) {
  put(W::intro_enabled, 0);
  put(W::display_live_flag, 1);
  set_dword(W::mouse_state + mouse_field::pointer_shown, 1);
  put(W::side_pick_run_1, 5);
  put(W::side_pick_run_2, 6);
  run_sequence(full_sequence);
  EXPECT_EQ(polls, 600u);
  EXPECT_EQ(frame_waits(), 600u);
  // The first nine calls end with one pass of the hold, which shows that the key is polled before
  // the frame is waited for. The repeated passes after it are covered by the two counts of 600.
  const std::vector<u32> expected_start = {W::fade_out_to_black.address,    slot_routine(slot::init_driver),
                                           W::present_frame.address,        W::present_frame.address,
                                           W::load_lbm_picture.address,     slot_routine(slot::show_screen),
                                           W::fade_to_palette_and_wait.address, W::read_waiting_key.address,
                                           slot_routine(slot::wait_frame)};
  const std::vector<u32> order = calls();
  EXPECT_EQ(std::vector<u32>(order.begin(), order.begin() + 9), expected_start);
  const std::vector<u32> expected_end = {W::fade_out_to_black.address, W::build_shifted_hotspot_tables.address,
                                         W::reset_link_packet_state.address, W::play_intro_sequence.address,
                                         W::play_intro_sequence.address};
  EXPECT_EQ(std::vector<u32>(order.end() - 5, order.end()), expected_end);

  // Only AX is compared, so the upper half of EAX may hold anything.
  EXPECT_EQ(calls_of(W::fade_out_to_black)[0].eax & 0xFFFF, 768u);
  EXPECT_EQ(calls_of(W::fade_out_to_black)[1].eax & 0xFFFF, 768u);
  EXPECT_EQ(calls_of(W::load_lbm_picture)[0].edx, W::title_picture_name);
  EXPECT_EQ(path_flag_at_load, 1);
  EXPECT_EQ(get(W::picture_screen_path_flag), 0);
  // Entry 5 of the log is the show_screen call, the sixth address in expected_start.
  EXPECT_EQ(t.calls()[5].eax & 0xFFFF, 256u) << "the screen shown with AX = 256";
  const StubCall fade_in = calls_of(W::fade_to_palette_and_wait)[0];
  EXPECT_EQ(fade_in.esi, W::game_screen_palette);
  EXPECT_EQ(fade_in.eax & 0xFFFF, 256u);
  // The flag was set to 1 before the run, so two zeros mean it was already down at the first
  // present.
  EXPECT_EQ(mouse_flag_at_present, (std::vector<u32>{0, 0}));
  EXPECT_EQ(get(W::display_live_flag), 0);
  EXPECT_EQ(get(W::side_pick_run_1), 0);
  EXPECT_EQ(get(W::side_pick_run_2), 0);
  // The full sequence plays its two parts with the register values that the arguments 0x00020003
  // and 0x00030003 would give under the split seen in the single-part test.
  const auto intro = calls_of(W::play_intro_sequence);
  EXPECT_EQ(intro[0].eax, 2u);
  EXPECT_EQ(intro[0].ecx, 3u);
  EXPECT_EQ(intro[0].ebx, 0u);
  EXPECT_EQ(intro[1].eax, 3u);
  EXPECT_EQ(intro[1].ecx, 3u);
  EXPECT_EQ(intro[1].ebx, 0u);
  EXPECT_EQ(intro_flag_at_play, (std::vector<u8>{1, 1}));
  EXPECT_EQ(get(W::intro_enabled), 0) << "put back";
}

// The fifth poll returns 27, which is Esc, and ends the hold before that pass waits for its frame:
// five polls, four waits. The closing fade and both intro parts still follow.
TEST_F(TitleSequence, EscEndsTheHoldAtOnceAndOtherKeysDoNot) {
  keys = {-1, 'a', 13, -1, 27};
  run_sequence(full_sequence);
  EXPECT_EQ(polls, 5u);
  EXPECT_EQ(frame_waits(), 4u);
  EXPECT_EQ(calls_of(W::fade_out_to_black).size(), 2u);
  EXPECT_EQ(calls_of(W::play_intro_sequence).size(), 2u);
  // A key other than Esc at every poll: the whole hold.
  t.forget_calls();
  polls = 0;
  keys.assign(600, 'x');
  run_sequence(full_sequence);
  EXPECT_EQ(polls, 600u);
  EXPECT_EQ(frame_waits(), 600u);
}

// The argument is split into fields: 0x00020103 gives EAX = 2 from the upper half, EBX = 1 from
// the second byte and ECX = 3 from the lowest.
TEST_F(TitleSequence, AnyOtherArgumentPlaysOneIntroPartWithoutTheTitle) {
  put(W::intro_enabled, 0);
  run_sequence(0x00020103);
  ASSERT_EQ(calls(), (std::vector<u32>{W::play_intro_sequence.address}));
  const StubCall part = calls_of(W::play_intro_sequence)[0];
  EXPECT_EQ(part.eax, 2u);
  EXPECT_EQ(part.ebx, 1u);
  EXPECT_EQ(part.ecx, 3u);
  EXPECT_EQ(intro_flag_at_play, (std::vector<u8>{1}));
  EXPECT_EQ(get(W::intro_enabled), 0);
  // A second starting value shows that the old flag is saved and restored, not simply set to 0.
  // During the call it still reads 1.
  put(W::intro_enabled, 7);
  run_sequence(0);
  EXPECT_EQ(get(W::intro_enabled), 7);
  EXPECT_EQ(intro_flag_at_play.back(), 1);
}

// The start-up's callees, in the order it calls them, up to the two files
// that must exist, and the loads after them.
const recomp::Routine set_up_callees[] = {
    W::get_psp_selector,      W::fill_offset_tables,    W::read_elapsed_ms,       W::load_two_button_panel_files,
    W::set_up_language,       W::save_video_mode,       W::set_up_level_defaults, W::build_brightness_table,
    W::start_game_platform,   W::select_language_block, W::clear_session_record_block, W::open_language_file,
};
// The order matters: start_up_game_sound can fail, and the entries after it must then not be
// called.
const recomp::Routine load_callees[] = {
    W::load_level_data,       W::copy_level_texts,      W::start_up_game_sound,   W::load_fixed_table_file,
    W::load_start_word_table, W::read_image_group_list, W::load_level_records,    W::prepare_save_slots,
};

// Runs init_game with its callees stubbed. The members clock, exists and sound_fails are read when
// a stub is called, so a test can set them after construction and change them between runs.
class GameStartUp : public GameModuleHarness<Win> {
 protected:
  GameStartUp() {
    // The plain stubs go in first because some of the same routines get a body of their own below,
    // and the later stub has to be the one that counts.
    for (const recomp::Routine r : set_up_callees) stub(r, {.body = {}, .kept = kept_registers::none});
    for (const recomp::Routine r : load_callees) stub(r, {.body = {}, .kept = kept_registers::none});
    stub(W::get_psp_selector, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept_registers::none});
    stub(W::read_elapsed_ms, {.body = [this](CpuState& c) { c.eax = clock; }, .kept = kept_registers::none});
    // The start-up reuses one tag field for both tagged loads, so each stub copies the tag while
    // its own load is being called.
    stub(W::copy_level_texts, {.body = [this](CpuState& c) { tag_at_texts = recomp::get(c, W::data_load_tag); },
                               .kept = kept_registers::none});
    stub(W::start_up_game_sound, {.body =
                                      [this](CpuState& c) {
                                        tag_at_sound = recomp::get(c, W::data_load_tag);
                                        // A failed load is reported through the carry flag, not
                                        // through EAX.
                                        c.cf = sound_fails;
                                      },
                                  .kept = kept_registers::none});
    stub(W::data_file_exists_win, {.body =
                                       [this](CpuState& c) {
                                         // Answers are used up in order, one per file check. Once
                                         // the queue is empty each file counts as found, so tests
                                         // that don't set it pass both checks.
                                         c.eax = exists.empty() ? 1 : exists.front();
                                         if (!exists.empty()) exists.pop_front();
                                       },
                                   .kept = cdecl_kept});
  }
  // EAX carries the result, 1 for success and 0 for failure, so it is the one register left out of
  // the kept check.
  u32 start() {
    t.poison_registers();
    const CpuState before = t.c;
    run(W::init_game);
    expect_registers_kept(before, kept_registers::eax);
    return t.c.eax;
  }
  std::vector<u32> order_of(std::initializer_list<recomp::Routine> routines) const {
    std::vector<u32> out;
    for (const recomp::Routine r : routines) out.push_back(r.address);
    return out;
  }

  u32 clock = 0x00051234;
  std::deque<u32> exists;
  bool sound_fails = false;
  u32 tag_at_texts = 0, tag_at_sound = 0;
};

TEST_F(GameStartUp, SetsTheDefaultsChecksTheFilesAndLoadsTheTables) {
  // Both settings must reach later calls: language 2 selects language_archive_names_2 and
  // brightness 3 becomes the argument of build_brightness_table.
  put(W::language_number, 2);
  put(W::brightness_level, 3);
  set_byte(W::panel_state_bytes + 1, 9);
  EXPECT_EQ(start(), 1u);
  // The full order is 12 set-up calls, two file checks and 8 loads, 22 calls in all.
  std::vector<u32> expected;
  for (const recomp::Routine r : set_up_callees) expected.push_back(r.address);
  expected.push_back(W::data_file_exists_win.address);
  expected.push_back(W::data_file_exists_win.address);
  for (const recomp::Routine r : load_callees) expected.push_back(r.address);
  EXPECT_EQ(calls(), expected);

  // The seed is the low 16 bits of the clock reading: 0x00051234 gives 0x1234.
  EXPECT_EQ(get(W::random_seed), 0x1234);
  EXPECT_EQ(get(W::data_base_pointer), W::colour_remap_table);
  EXPECT_EQ(get(W::render_option_value), 0u);
  EXPECT_EQ(get(W::overview_terrain_off), 1);
  EXPECT_EQ(get(W::overview_labels_on), 1);
  EXPECT_EQ(get(W::overview_territory_on), 1);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(byte(W::panel_state_bytes + i), 0) << i;
  EXPECT_EQ(get(W::requested_level), 255);
  EXPECT_EQ(get(W::memory_block_address), 0xFFFFFFFFu);
  EXPECT_EQ(get(W::memory_block_handle_low), 0xFFFF);
  EXPECT_EQ(get(W::start_up_dword_54a7c8), W::start_up_record_4d749a);
  EXPECT_EQ(get(W::screen_height), 480u);
  EXPECT_EQ(get(W::processor_family), 5);
  EXPECT_EQ(get(W::start_up_word_5d31b6), 90);
  EXPECT_EQ(calls_of(W::build_brightness_table)[0].arguments[0], 3u);
  const auto files = arguments_of(W::data_file_exists_win, 2);
  EXPECT_EQ(files[0], (std::vector<u32>{W::main_archive_name, 3}));
  EXPECT_EQ(files[1], (std::vector<u32>{W::language_archive_names_2, 3}));
  // EAX holds the address of the tag field, not the tag's text, so the text is checked separately
  // from the copies taken in the stubs.
  EXPECT_EQ(calls_of(W::copy_level_texts)[0].eax, W::data_load_tag.address);
  EXPECT_EQ(calls_of(W::start_up_game_sound)[0].eax, W::data_load_tag.address);
  // The four characters are read in memory order, so on a little-endian host "levi" is the dword
  // 0x6976656C.
  const auto text = [](u32 tag) { return std::string(reinterpret_cast<const char*>(&tag), 4); };
  EXPECT_EQ(text(tag_at_texts), "levi");
  EXPECT_EQ(text(tag_at_sound), "lfnm");
}

// The whole reading isn't zero, only its low 16 bits are. The test for zero therefore applies to
// the seed after the cut.
TEST_F(GameStartUp, AClockReadingOfZeroSeedsWithOne) {
  clock = 0x00070000;
  start();
  EXPECT_EQ(get(W::random_seed), 1);
}

// Languages 1 to 4 have names of their own. The other values tried, 0 and 5 to 7, share the fifth,
// so 0 isn't refused.
TEST_F(GameStartUp, TheLanguageByteChoosesTheSecondRequiredFile) {
  const std::pair<u8, u32> names[] = {{1, W::language_archive_names_1}, {2, W::language_archive_names_2},
                                      {3, W::language_archive_names_3}, {4, W::language_archive_names_4},
                                      {5, W::language_archive_names_5}, {6, W::language_archive_names_5},
                                      {7, W::language_archive_names_5}, {0, W::language_archive_names_5}};
  for (const auto& [language, name] : names) {
    t.forget_calls();
    put(W::language_number, language);
    start();
    // The last check recorded is the one for the language's file, and its first argument is the
    // name's address.
    EXPECT_EQ(arguments_of(W::data_file_exists_win, 1).back()[0], name) << int{language};
  }
}

// The three failures come in the order the start-up would meet them, and each must stop the calls
// that follow it.
TEST_F(GameStartUp, AMissingFileOrAFailedLoadEndsWithZero) {
  // The first file missing: the second isn't asked for and nothing loads.
  exists = {0};
  EXPECT_EQ(start(), 0u);
  EXPECT_EQ(calls_of(W::data_file_exists_win).size(), 1u);
  for (const recomp::Routine r : load_callees) EXPECT_TRUE(calls_of(r).empty());
  EXPECT_EQ(get(W::screen_height), 480u) << "the defaults stay set";
  // The language's file missing.
  t.forget_calls();
  // The first answer lets the main archive pass, so the 0 falls on the language's file.
  exists = {1, 0};
  EXPECT_EQ(start(), 0u);
  EXPECT_EQ(calls_of(W::data_file_exists_win).size(), 2u);
  EXPECT_TRUE(calls_of(W::load_level_data).empty());
  // The tagged data failing: nothing after it.
  t.forget_calls();
  // Both queued answers are used up by now, so the file checks succeed and the run gets as far as
  // the sound load.
  sound_fails = true;
  EXPECT_EQ(start(), 0u);
  EXPECT_EQ(calls_of(W::start_up_game_sound).size(), 1u);
  // The call right after the failed one and the last of the list are both checked for absence.
  EXPECT_TRUE(calls_of(W::load_fixed_table_file).empty());
  EXPECT_TRUE(calls_of(W::prepare_save_slots).empty());
}

}  // namespace
}  // namespace kolv
