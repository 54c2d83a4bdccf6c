// The DOS session's start-up, the timing run, the restart point and the
// title with the intro, over stubs of everything they call.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "../core_services/release_harness.h"
#include "../data_files/release_table.h"
#include "cpu/instructions.h"
#include "display_driver/driver.h"
#include "dos_startup/brightness_dos.h"
#include "panic_message.h"
#include "session_dos/key_poll.h"
#include "session_dos/startup.h"

namespace kolv::testing {
namespace {

using D = dos_session::StartupLayout;
using recomp::testing::initial_stack_pointer;
using recomp::testing::panic_message;

// Stand-in routines for the render-driver slots the pieces call.
constexpr u32 driver_stubs = 0x1fe0000;
// Stubs lie 16 bytes apart, so slot 7 is at 0x1fe0070 and slot 25 at 0x1fe0190. Tests recognise a
// driver call by this address.
constexpr u32 driver_stub(u32 slot) { return driver_stubs + 0x10 * slot; }
// Only these slots get a pointer in the guest's table; a test that exercises another slot must add
// it here first.
constexpr u32 driver_slots_used[] = {7, 20, 23, 24, 25};

// The interrupt 0x21 stub returns this in EBX, and the start-up test looks for it in
// `psp_selector`.
constexpr u32 psp = 0x24;
// Preloaded as the stack mark for tests that enter at the restart point; a run of the start-up
// overwrites it with its own.
constexpr u32 startup_mark = 0x6FFFF000u;

// Every routine the start-up calls, in the order it calls them on the usual
// path (no serial probe, no display test).
const std::vector<u32> start_up_calls = {
    D::reset_link_packet_state.address, 0x21, D::get_time_seed.address, D::open_game_archive.address,
    D::apply_switch_alternative_start.address, D::init_language_texts.address, D::save_video_mode.address,
    D::install_critical_error_handler.address, D::apply_switch_folder.address, D::apply_switch_value.address,
    D::set_default_settings.address, D::apply_switch_set_option.address, D::apply_switch_clear_option.address,
    D::apply_switch_byte.address, D::read_settings_file.address, D::apply_demo_switch.address,
    D::compute_start_crc.address, D::build_brightness_table.address, D::select_language_tables.address,
    D::init_svga_mode.address, D::lock_program_memory.address, 0x31, D::set_up_mouse_events.address,
    D::detect_cpu_type.address, D::measure_cpu_speed.address, D::clear_work_area.address,
    D::open_text_file.address, D::data_file_exists_in_category_dos.address,
    D::data_file_exists_in_category_dos.address, D::load_level_data.address, D::copy_level_texts.address,
    D::start_game_sound.address, D::init_mouse_dos.address, D::load_data_table_1.address,
    D::load_data_table_2.address, D::read_indexed_section.address, D::open_intro_file.address,
    D::prepare_save_slots.address};

// Builds a machine on which the start-up takes its usual path to the end, with stubs that record
// their calls. Tests change a field or a guest variable before running to steer it elsewhere, and
// the stub bodies read the fields at call time, so changes after construction count.
class DosBodyStartupWorld : public ReleaseHarness<D> {
 public:
  // The base is a test class and abstract without this body. Defining it empty lets a test create
  // the world as a plain local, a fresh one for each case.
  void TestBody() override {}
  DosBodyStartupWorld() {
    // Only EBX is declared as changed, so the start-up may rely on the other registers across this
    // interrupt.
    t.interrupt(0x21, {.body = [](CpuState& c) { c.ebx = psp; }, .kept = kept_registers::all & ~kept_registers::ebx});
    t.interrupt(0x31, {.body = {}, .kept = kept_registers::all});
    // These stubs only record their call; the ones below also have to return something that the
    // start-up acts on.
    for (const recomp::Routine r :
         {D::reset_link_packet_state, D::open_game_archive, D::apply_switch_alternative_start,
          D::init_language_texts, D::save_video_mode, D::install_critical_error_handler, D::apply_switch_folder,
          D::apply_switch_value, D::set_default_settings, D::apply_switch_set_option, D::apply_switch_clear_option,
          D::apply_switch_byte, D::read_settings_file, D::apply_demo_switch, D::compute_start_crc,
          D::build_brightness_table, D::select_language_tables, D::init_svga_mode, D::lock_program_memory,
          D::set_up_mouse_events, D::take_serial_port, D::clear_work_area, D::open_text_file, D::load_level_data,
          D::copy_level_texts, D::init_mouse_dos, D::run_with_both_driver_tables, D::use_standard_render_drivers,
          D::load_data_table_1, D::load_data_table_2, D::read_indexed_section, D::open_intro_file,
          D::prepare_save_slots, D::install_timer_handler, D::remove_timer_handler,
          D::install_render_driver_table, D::load_level, D::store_processor_data, D::write_timing_results,
          D::send_link_packet_step, D::write_settings_file, D::flush_link_packet, D::send_link_quit,
          D::send_link_abort, D::stop_music_sequence_dos, D::stop_all_sound_effects_dos, D::clear_id_flag,
          D::reset_marker_table, D::apply_byte_list, D::clear_move_records, D::load_lbm_picture,
          D::set_picture_palette_dos, D::fade_out_to_black, D::play_intro_sequence, D::wait_display_frames,
          D::save_name_buffer, D::restore_name_buffer, D::shut_down_dos_layer})
      stub(r);
    stub(D::get_time_seed, {.body = [this](CpuState& c) { recomp::set_dx(c, time_seed); },
                            .kept = kept_registers::all & ~kept_registers::edx});
    // The processor probes end with a far return: the selector goes too.
    stub(D::detect_cpu_type, {.body = [](CpuState& c) { recomp::set_al(c, 5); },
                              .kept = kept_registers::all & ~kept_registers::eax,
                              .popped_bytes = 4});
    // EAX supplies the speed that is stored as a word. The ECX left here matters too: the serial
    // port search later counts down from it.
    stub(D::measure_cpu_speed, {.body = [this](CpuState& c) {
                                  c.eax = 0x1234;
                                  c.ecx = speed_ecx;
                                },
                                .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ecx),
                                .popped_bytes = 4});
    // A set zero flag means no answer. With `answering_probe` at 6, probes 1 to 5 set it and the
    // sixth clears it; the default of 1 answers at once.
    stub(D::probe_serial_port, {.body = [this](CpuState& c) {
                                  ++probes;
                                  c.zf = probes < answering_probe ? 1 : 0;
                                }});
    // The call is already recorded when the body runs, so its EAX gives the name's guest address.
    // AX of 0xFFFF reports a missing file, and 3 one that was found.
    stub(D::data_file_exists_in_category_dos, {.body = [this](CpuState& c) {
                                                 const u32 name = t.calls().back().eax;
                                                 recomp::set_ax(c, missing_files.count(name) != 0 ? 0xFFFF : 3);
                                               },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    // Carry set reports failure, which sends the start-up to its exit with reason 1.
    stub(D::start_game_sound, {.body = [this](CpuState& c) { c.cf = sound_fails ? 1 : 0; }});
    // The count goes up before the comparison, so polls are numbered from 1 and an
    // `escape_at_poll` of 0 never matches. A hit sets carry and puts 27 in EAX.
    stub(D::poll_key, {.body = [this](CpuState& c) {
                         ++polls;
                         const bool escape = polls == escape_at_poll;
                         c.cf = escape ? 1 : 0;
                         c.eax = escape ? 27u : 0u;
                       },
                       .kept = kept_registers::all & ~kept_registers::eax});
    for (const u32 k : driver_slots_used) {
      t.stub(driver_stub(k));
      // The game calls the drivers through this table of dword pointers, so slot 7 is read from
      // offset 28.
      recomp::wr32(t.c, D::render_driver_table + 4 * k, driver_stub(k));
    }
    // These defaults keep the start-up on its usual path: a zero here would end it for want of a
    // mouse, and a port setting of 0xFF would start the port search.
    put(D::mouse_present, 2);
    put(D::serial_port_setting, 1);
    put(D::game_language, 1);
    put(D::startup_stack_pointer, startup_mark);
  }

  std::size_t count(u32 address) const {
    std::size_t n = 0;
    for (const StubCall& k : t.calls()) n += k.address == address;
    return n;
  }
  // The addresses called from the first call of `from` on.
  std::vector<u32> calls_from(u32 from) const {
    // The result includes the first call of `from` itself, so index 1 is the call right after it.
    // If `from` was not called the result is empty, and at() on it throws.
    std::vector<u32> all = t.called_addresses();
    for (std::size_t i = 0; i < all.size(); ++i)
      if (all[i] == from) return {all.begin() + static_cast<std::ptrdiff_t>(i), all.end()};
    return {};
  }

  u16 time_seed = 0x4321;
  u32 speed_ecx = 1000;
  u32 probes = 0, answering_probe = 1;
  // Holds guest addresses of file names, since the stub compares what it gets in EAX and does not
  // read the text.
  std::set<u32> missing_files;
  bool sound_fails = false;
  u32 polls = 0, escape_at_poll = 0;
};

// ---- the start-up ----

TEST(DosBodyStartup, PreparesTheSessionAndRunsIntoTheRestartPoint) {
  DosBodyStartupWorld h;
  put(h.t.c, D::current_level, 7);
  put(h.t.c, D::brightness_level, 0x33);
  // Differs from the 0x2B expected for DS, so a mix-up of the two saved selectors would show.
  h.t.c.selectors[recomp::seg_ss] = 0x3B;
  h.t.c.esp = initial_stack_pointer;
  // The piece is called directly and returns the address of the label where the body continues,
  // without running that label.
  EXPECT_EQ(dos_session::startup::start_up(h.t.c), D::session_restart_point.address);
  EXPECT_EQ(h.t.called_addresses(), start_up_calls);
  // The stack mark lies below the registers the start-up saved.
  EXPECT_EQ(get(h.t.c, D::startup_stack_pointer), initial_stack_pointer - 32);
  EXPECT_EQ(h.t.c.esp, initial_stack_pointer - 32);
  EXPECT_EQ(get(h.t.c, D::startup_ss_selector), 0x3B);
  EXPECT_EQ(get(h.t.c, D::startup_ds_selector), 0x2B);
  EXPECT_EQ(get(h.t.c, D::psp_selector), psp);
  EXPECT_EQ(h.calls_of(D::get_time_seed)[0].return_address, recomp::return_point(D::game_session_dos, 2));
  // Index 1 is the interrupt 0x21 entry of `start_up_calls`, and AH, bits 8 to 15 of EAX, carries
  // the function number.
  EXPECT_EQ((h.t.calls()[1].eax >> 8) & 0xFF, 0x62u);
  // Index 21 is the interrupt 0x31 entry. A call added to or removed from the list ahead of it
  // shifts this index.
  const StubCall dpmi = h.t.calls()[21];
  EXPECT_EQ(dpmi.eax & 0xFFFF, 0x0204u);
  EXPECT_EQ(dpmi.ebx & 0xFF, 0x0Bu);
  EXPECT_EQ(h.calls_of(D::build_brightness_table)[0].eax, 0x33u);

  EXPECT_EQ(get(h.t.c, D::startup_bound_address), D::startup_bound_first);
  EXPECT_EQ(get(h.t.c, D::random_seed), 0x4321);
  EXPECT_EQ(get(h.t.c, D::startup_level_copy), 7);
  EXPECT_EQ(get(h.t.c, D::cpu_family), 5);
  EXPECT_EQ(get(h.t.c, D::cpu_speed), 0x1234);
  EXPECT_EQ(get(h.t.c, D::checkpoint_tag), 0x6d6e666cu);  // "lfnm"
  EXPECT_EQ(get(h.t.c, D::dos_exit_reason), 0u);
  EXPECT_EQ(get(h.t.c, D::levels_won_counter), 255);
  EXPECT_EQ(get(h.t.c, D::memory_block_address), 0xFFFFFFFFu);
  EXPECT_EQ(get(h.t.c, D::memory_block_handle_low), 0xFFFF);
  EXPECT_EQ(get(h.t.c, D::startup_dword_1194200), D::startup_dword_1194200_value);
  EXPECT_EQ(get(h.t.c, D::overview_terrain_off), 1);
  EXPECT_EQ(get(h.t.c, D::overview_labels_on), 1);
  EXPECT_EQ(get(h.t.c, D::overview_territory_on), 1);
  EXPECT_EQ(get(h.t.c, D::start_mode), 3);
  EXPECT_EQ(get(h.t.c, D::link_quit_flag), 0);
  // The world presets a port, so the search does not run.
  EXPECT_EQ(h.count(D::probe_serial_port.address), 0u);
}

// The brightness step with the game's own table builder and the library's
// own power and truncation: the start-up runs past it with the table built.
TEST(DosBodyStartup, TheBrightnessStepBuildsTheTableWithTheLibrarysOwnPower) {
  DosBodyStartupWorld h;
  // Replaces the stub, so this test checks the numbers in the table and not just the call.
  h.t.install(D::build_brightness_table.address, &build_brightness_table_dos);
  const float exponents[] = {1.5f, 1.25f, 1.0f, 0.75f, 0.5f};
  // The exponents are 4-byte floats in a row, and brightness level 4 selects the last of them,
  // 0.5.
  for (u32 k = 0; k < 5; ++k) recomp::store_guest_float(h.t.c, D::brightness_exponents + 4 * k, exponents[k]);
  recomp::store_guest_double(h.t.c, D::brightness_index_divisor, 63.0);
  recomp::store_guest_float(h.t.c, D::brightness_level_factor, 63.0);
  put(h.t.c, D::brightness_level, 4);
  h.t.c.esp = initial_stack_pointer;
  // The builder works on the FPU stack, so the top must be back where it was or later
  // floating-point code would find stray values.
  const unsigned top = h.t.c.fpu_top;
  EXPECT_EQ(dos_session::startup::start_up(h.t.c), D::session_restart_point.address);
  EXPECT_EQ(h.t.c.fpu_top, top);
  for (u32 i = 0; i < 64; ++i) {
    // The power is narrowed to float before it is scaled, because truncation can turn a difference
    // in the last bit into a different byte. For i = 16, the root of 16/63 is about 0.504, times
    // 63 is about 31.7, and the table holds 31.
    const float y = static_cast<float>(std::pow(i / 63.0, 0.5));
    EXPECT_EQ(recomp::rd8(h.t.c, D::brightness_table + i), static_cast<u8>(std::trunc(static_cast<double>(y) * 63.0)))
        << i;
  }
  EXPECT_EQ(h.count(D::select_language_tables.address), 1u);  // and on past it
}

TEST(DosBodyStartup, TheStageTagsAddressTheCallsThatFollowThemInEax) {
  DosBodyStartupWorld h;
  dos_session::startup::start_up(h.t.c);
  for (const recomp::Routine r : {D::detect_cpu_type, D::clear_work_area, D::copy_level_texts, D::start_game_sound})
    EXPECT_EQ(h.calls_of(r)[0].eax, D::checkpoint_tag.address) << std::hex << r.address;
  // The data-file checks: the main archive, then the language's file, with
  // the path variant 3 and every register back after them.
  const std::vector<StubCall> checks = h.calls_of(D::data_file_exists_in_category_dos);
  // The indexing below would run past the end if a check were missing, so the size is asserted
  // first.
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].eax, D::main_archive_name);
  EXPECT_EQ(checks[1].eax, D::language_archive_names_1);
  EXPECT_EQ(checks[0].edx, 3u);
  // Only the 4-byte return address lies below the mark, which shows that the file checks before it
  // left nothing on the stack.
  EXPECT_EQ(h.calls_of(D::load_level_data)[0].esp, get(h.t.c, D::startup_stack_pointer) - 4);
}

// The normal seed 0x4321 is stored as it comes; zero is the one value tested here that is
// replaced.
TEST(DosBodyStartup, ATimeSeedOfZeroBecomesOne) {
  DosBodyStartupWorld h;
  h.time_seed = 0;
  dos_session::startup::start_up(h.t.c);
  EXPECT_EQ(get(h.t.c, D::random_seed), 1);
}

TEST(DosBodyStartup, TheLanguageNumberPicksTheLanguageFileAndAnyOtherTakesTheFifth) {
  // Numbers 1 to 4 have a name each. 5 is the regular fifth language, while 0 and 9 stand for
  // numbers outside the range and take the same name.
  const std::pair<u8, u32> cases[] = {{1, D::language_archive_names_1}, {2, D::language_archive_names_2},
                                      {3, D::language_archive_names_3}, {4, D::language_archive_names_4},
                                      {5, D::language_archive_names_other}, {0, D::language_archive_names_other},
                                      {9, D::language_archive_names_other}};
  for (const auto& [language, name] : cases) {
    DosBodyStartupWorld h;
    put(h.t.c, D::game_language, language);
    dos_session::startup::start_up(h.t.c);
    // The first check is for the main archive, so the language's file is the second, at index 1.
    EXPECT_EQ(h.calls_of(D::data_file_exists_in_category_dos).at(1).eax, name) << int{language};
  }
}

TEST(DosBodyStartup, TheFineScrollWordAloneDecidesTheStartMode) {
  // 0x8000 has a zero low byte, so it shows that the whole word is tested and not just its lower
  // half.
  for (const u16 word : {u16{0}, u16{1}, u16{0x8000}}) {
    DosBodyStartupWorld h;
    put(h.t.c, D::fine_scroll_flag, word);
    // With the word at zero, 0x55 must survive in both scroll values; otherwise they become 6 and
    // 2.
    put(h.t.c, D::key_scroll_limit, 0x55);
    put(h.t.c, D::key_scroll_step, 0x55);
    dos_session::startup::start_up(h.t.c);
    EXPECT_EQ(get(h.t.c, D::start_mode), word != 0 ? 1 : 3);
    EXPECT_EQ(get(h.t.c, D::key_scroll_limit), word != 0 ? 6 : 0x55);
    EXPECT_EQ(get(h.t.c, D::key_scroll_step), word != 0 ? 2 : 0x55);
  }
}

TEST(DosBodyStartup, TheDisplayTestAnswerCopiesTheGradesAndKeepsTheStandardDrivers) {
  for (const u8 high : {u8{0}, u8{1}}) {
    DosBodyStartupWorld h;
    // This flag brings on the display test. The grades 4 and 2 differ, so a copy into the wrong
    // resolution's variable would show.
    put(h.t.c, D::settings_missing, 1);
    put(h.t.c, D::high_resolution_available, high);
    put(h.t.c, D::high_resolution_flag, 0);
    put(h.t.c, D::low_resolution_grade, 4);
    put(h.t.c, D::high_resolution_grade, 2);
    dos_session::startup::start_up(h.t.c);
    // Index 1 is the call directly after the display test, so nothing may come between it and the
    // return to the standard drivers.
    EXPECT_EQ(h.calls_from(D::run_with_both_driver_tables.address).at(1), D::use_standard_render_drivers.address);
    EXPECT_EQ(get(h.t.c, D::high_resolution_flag), high);
    for (const auto g : {D::detail_level_low_resolution, D::low_resolution_grade_copy, D::effects_detail_level})
      EXPECT_EQ(get(h.t.c, g), 4);
    for (const auto g : {D::detail_level_high_resolution, D::high_resolution_grade_copy}) EXPECT_EQ(get(h.t.c, g), 2);
  }
  // Without the missing-settings flag there is no display test, and a detail level that is already
  // set, here 9, stays as it is.
  DosBodyStartupWorld h;
  put(h.t.c, D::detail_level_low_resolution, 9);
  dos_session::startup::start_up(h.t.c);
  EXPECT_EQ(h.count(D::run_with_both_driver_tables.address), 0u);
  EXPECT_EQ(h.count(D::use_standard_render_drivers.address), 0u);
  EXPECT_EQ(get(h.t.c, D::detail_level_low_resolution), 9);
}

TEST(DosBodyStartup, WithoutAChosenPortThePortsAreTriedRoundUntilOneAnswers) {
  DosBodyStartupWorld h;
  // 0xFF stands for no port chosen and starts the search.
  put(h.t.c, D::serial_port_setting, 0xFF);
  put(h.t.c, D::serial_port_default_word, 0x0302);
  // Each port gets its own number, 0x40 to 0x43, so the 0x42 read back below proves that the entry
  // of port 2 was used.
  for (u32 i = 0; i < 4; ++i) recomp::wr8(h.t.c, D::com_port_irq_table + i, 0x40 + i);
  h.answering_probe = 6;
  dos_session::startup::start_up(h.t.c);
  EXPECT_EQ(get(h.t.c, D::serial_port_setting), 2);
  const std::vector<StubCall> probes = h.calls_of(D::probe_serial_port);
  ASSERT_EQ(probes.size(), 6u);
  // The search starts at port 1 and wraps from 3 to 0, so the sixth probe, the one that answers,
  // is of port 2.
  const u32 order[] = {1, 2, 3, 0, 1, 2};
  for (u32 i = 0; i < 6; ++i) EXPECT_EQ(probes[i].ebx, order[i]) << i;
  EXPECT_EQ(get(h.t.c, D::serial_port_index), 2);
  EXPECT_EQ(get(h.t.c, D::com_port_irq), 0x42);
  // The six probes take indexes 0 to 5, so taking the port is the very next call.
  EXPECT_EQ(h.calls_from(D::probe_serial_port.address).at(6), D::take_serial_port.address);
}

TEST(DosBodyStartup, ThePortSearchEndsWhenTheCountTheSpeedProbeLeftRunsOut) {
  DosBodyStartupWorld h;
  put(h.t.c, D::serial_port_setting, 0xFF);
  h.answering_probe = 1000000;  // no port answers
  // The search has no limit of its own: it uses the ECX that the speed probe left, so 5 allows
  // five probes. The port is then taken once even though none answered.
  h.speed_ecx = 5;
  dos_session::startup::start_up(h.t.c);
  EXPECT_EQ(h.count(D::probe_serial_port.address), 5u);
  EXPECT_EQ(h.count(D::take_serial_port.address), 1u);
}

TEST(DosBodyStartup, TheAlternativeStartGoesToTheTimingRunAndSkipsTheRest) {
  DosBodyStartupWorld h;
  // The switch routine sets the flag itself, because the start-up reads it after this call.
  h.stub(D::apply_switch_alternative_start,
         {.body = [](CpuState& c) { put(c, D::alternative_start_flag, 1); }});
  EXPECT_EQ(dos_session::startup::start_up(h.t.c), D::render_timing_run.address);
  EXPECT_EQ(h.t.called_addresses().back(), D::apply_switch_alternative_start.address);
  // The switch is the fifth entry of `start_up_calls`, so five calls mean that the run left
  // directly after it.
  EXPECT_EQ(h.t.called_addresses().size(), 5u);
}

// The start-up's caller at 0x1000874: the exit to DOS comes back to it.
struct StartUpCaller {
  // The members are static because run() is installed as a plain guest routine with no object
  // behind it, so a test must reset them before it runs.
  static constexpr u32 routine = 0x1000800;
  static inline bool came_back = false;
  static inline u32 eax = 0, esp = 0;
  static inline u8 interrupts = 0;
  static void run(CpuState& c) {
    // True when the body came back to the continuation as a normal return would. The registers are
    // copied at once, before run() itself returns and moves ESP.
    came_back = recomp::call_guest(c, D::game_session_dos.address, D::session_call_continuation);
    eax = c.eax;
    esp = c.esp;
    interrupts = c.interrupts_disabled;
    recomp::guest_return(c);
  }
};

TEST(DosBodyStartup, EveryFailureLeavesForDosWithItsReasonAndTheRegistersOfTheStart) {
  struct Case {
    const char* what;
    u32 reason;
    std::size_t calls_before_exit;
  };
  // The count is the length of the part of `start_up_calls` that still runs. For the mouse it is
  // 23, since `set_up_mouse_events` is at index 22 and the check follows it; for the sound it is
  // 32, with `start_game_sound` at index 31.
  const Case cases[] = {{"no mouse", 3, 23}, {"no archive", 6, 28}, {"no language file", 6, 29},
                        {"no sound", 1, 32}};
  for (const Case& k : cases) {
    DosBodyStartupWorld h;
    const std::string what = k.what;
    if (what == "no mouse") put(h.t.c, D::mouse_present, 0);
    if (what == "no archive") h.missing_files.insert(D::main_archive_name);
    if (what == "no language file") h.missing_files.insert(D::language_archive_names_1);
    if (what == "no sound") h.sound_fails = true;
    h.t.install(StartUpCaller::routine, &StartUpCaller::run);
    StartUpCaller::came_back = false;
    // Neither 0 nor one of the expected reasons, so a reason that was not written would show.
    put(h.t.c, D::dos_exit_reason, 0x99);
    h.t.c.eax = 0x0000002A;
    h.t.c.esi = 0x5151;
    ASSERT_TRUE(h.t.run(StartUpCaller::routine)) << k.what;
    EXPECT_TRUE(StartUpCaller::came_back) << k.what;
    // `reset_link_packet_state` keeps EAX, so the exit hands back what the
    // start-up was entered with.
    EXPECT_EQ(StartUpCaller::eax, 0x2Au) << k.what;
    EXPECT_EQ(h.t.c.esi, 0x5151u) << k.what;
    // The caller is still inside its own call at this moment, so its 4-byte return address is on
    // the stack.
    EXPECT_EQ(StartUpCaller::esp, initial_stack_pointer - 4) << k.what;
    EXPECT_EQ(StartUpCaller::interrupts, 1) << k.what;  // the exit leaves them disabled
    EXPECT_EQ(get(h.t.c, D::dos_exit_reason), k.reason) << k.what;
    const std::vector<u32> called = h.t.called_addresses();
    // Strictly greater, because the element just past the shared calls is read below as the first
    // call of the exit.
    ASSERT_GT(called.size(), k.calls_before_exit) << k.what;
    EXPECT_EQ(std::vector<u32>(called.begin(), called.begin() + static_cast<std::ptrdiff_t>(k.calls_before_exit)),
              std::vector<u32>(start_up_calls.begin(),
                               start_up_calls.begin() + static_cast<std::ptrdiff_t>(k.calls_before_exit)))
        << k.what;
    // The exit to DOS writes the settings file on its way out.
    EXPECT_EQ(called[k.calls_before_exit], D::save_name_buffer.address) << k.what;
    // Leaving from the middle of the body must also wind back the host's bookkeeping, or later
    // runs on the same state would start with a stale depth.
    EXPECT_EQ(h.t.c.call_depth, 0u);
    EXPECT_EQ(h.t.c.body_activations, nullptr);
  }
}

// The program's status: the exit code the main routine hands to `exit`
// becomes the status of the process, through DOS's end of the program.
TEST(DosBodyStartup, TheExitCodeBecomesTheProcessStatus) {
  // Only the low byte of the code survives, so 0x12A ends the process with 0x2A, which is 42.
  for (const u32 code : {0u, 1u, 6u, 0x12Au}) {
    // The statement runs in a child process, so the whole machine is built inside it. The fallback
    // status 200 matches none of the expected ones, so a return from the guest's exit fails the
    // test.
    EXPECT_EXIT(
        {
          recomp::testing::GuestHarness t;
          install_release(t, true);
          put(t.c, D::exit_hook_first, 0);
          put(t.c, D::exit_hook_second, 0);
          t.c.eax = code;
          t.run(D::exit.address);
          std::_Exit(200);  // DOS came back
        },
        ::testing::ExitedWithCode(static_cast<int>(code & 0xFF)), "")
        << code;
  }
}

// ---- the timing run ----

TEST(DosBodyStartup, TheTimingRunTimesBothDisplaysAndLeavesForDos) {
  for (const u8 high : {u8{1}, u8{0}}) {
    DosBodyStartupWorld h;
    // With the exit stubbed, the timing run comes back here and reports that it leaves the body,
    // and no real exit unwinds the test.
    h.stub(D::exit_to_dos);
    for (const recomp::Routine r : {D::time_view_draw, D::time_image_draw, D::time_slot7_draw}) h.stub(r);
    put(h.t.c, D::high_resolution_available, high);
    // 7 is neither of the two results, so both the 0 and the 1 expected below must have been
    // written.
    put(h.t.c, D::timing_low_res_only, 7);
    put(h.t.c, D::timing_image_block, 0x2340000);
    put(h.t.c, D::cpu_family, 5);
    put(h.t.c, D::cpu_speed, 0xBEEF);
    // Fills the processor's two words with ones. The family 5 must then read as a full word, and a
    // byte store would leave 0xFF05.
    recomp::wr32(h.t.c, D::timing_results + 12, 0xFFFFFFFFu);
    EXPECT_EQ(dos_session::startup::timing_run(h.t.c), recomp::body_leave);
    std::vector<u32> expected = {D::lock_program_memory.address, D::install_timer_handler.address,
                                 D::install_render_driver_table.address, driver_stub(24),
                                 D::clear_work_area.address, D::open_text_file.address,
                                 D::load_level_data.address, D::copy_level_texts.address,
                                 D::load_level.address, driver_stub(7), D::time_view_draw.address,
                                 D::time_image_draw.address, D::time_slot7_draw.address};
    // With the high resolution available, the driver table is installed a second time and the
    // three timings repeat. The level is not loaded again.
    if (high != 0)
      for (const u32 a : {D::install_render_driver_table.address, driver_stub(24), D::time_view_draw.address,
                          D::time_image_draw.address, D::time_slot7_draw.address})
        expected.push_back(a);
    for (const u32 a : {D::store_processor_data.address, D::write_timing_results.address,
                        D::remove_timer_handler.address, D::exit_to_dos.address})
      expected.push_back(a);
    EXPECT_EQ(h.t.called_addresses(), expected) << int{high};
    EXPECT_EQ(get(h.t.c, D::current_level), 1);
    EXPECT_EQ(get(h.t.c, D::timing_low_res_only), high != 0 ? 0 : 1);
    const std::vector<StubCall> tables = h.calls_of(D::install_render_driver_table);
    // The standard table is first, and the alternate one follows only in the second round.
    EXPECT_EQ(tables[0].esi, D::standard_driver_table);
    if (high != 0) {
      EXPECT_EQ(tables.at(1).esi, D::alternate_driver_table);
    }
    const StubCall draw = h.calls_of(recomp::Routine{driver_stub(7)})[0];
    EXPECT_EQ(draw.esi, 0x2340000u);
    EXPECT_EQ(draw.eax, 0u);
    EXPECT_EQ(draw.ebx, 0u);
    EXPECT_EQ(draw.ecx, 0xB66u);
    std::vector<u32> offsets;
    for (const StubCall& k : h.t.calls())
      if (k.address == D::time_view_draw.address || k.address == D::time_image_draw.address ||
          k.address == D::time_slot7_draw.address)
        offsets.push_back(k.eax);
    // The offsets into the results go up by 2, a word for each timing. Two rounds fill bytes 0 to
    // 11, and the processor's words follow at 12 and 14.
    EXPECT_EQ(offsets, high != 0 ? (std::vector<u32>{0, 2, 4, 6, 8, 10}) : (std::vector<u32>{0, 2, 4}));
    EXPECT_EQ(recomp::rd16(h.t.c, D::timing_results + 12), 5);
    EXPECT_EQ(recomp::rd16(h.t.c, D::timing_results + 14), 0xBEEF);
  }
}

}  // namespace
}  // namespace kolv::testing

namespace kolv::testing {
namespace {

// ---- the restart point and the title ----

// What the restart point calls on every pass before the title.
std::vector<u32> restart_calls(bool link_step) {
  // The link packet state is reset twice, and in a link game the packet step goes between the two
  // resets unless this side's quit flag is set.
  std::vector<u32> calls = {D::reset_link_packet_state.address};
  if (link_step) calls.push_back(D::send_link_packet_step.address);
  for (const u32 a : {D::reset_link_packet_state.address, D::write_settings_file.address})
    calls.push_back(a);
  return calls;
}

std::vector<u32> after_link_calls() {
  std::vector<u32> calls = {D::stop_music_sequence_dos.address, D::stop_all_sound_effects_dos.address};
  // One call for each id from 1 to 250, which makes up nearly all of a restart's call list.
  calls.insert(calls.end(), 250, D::clear_id_flag.address);
  for (const u32 a : {D::reset_marker_table.address, D::apply_byte_list.address, D::clear_move_records.address})
    calls.push_back(a);
  return calls;
}

// Runs both entries of the restart point as the body would and gives the
// label the second leads to.
u32 run_restart(DosBodyStartupWorld& h) {
  // The first entry falls through to the second, and the tests rely on both having run. A wrong
  // label here is reported but does not stop the second call.
  EXPECT_EQ(dos_session::startup::restart_point(h.t.c), D::session_restart_second.address);
  return dos_session::startup::restart_second(h.t.c);
}

TEST(DosBodyStartupRestart, ARestartWithoutLinkPlayResetsTheSessionAndGoesToTheFrontEnd) {
  DosBodyStartupWorld h;
  // With the intro marked as shown, the restart passes over the title and the call list ends with
  // the reset steps.
  put(h.t.c, D::intro_shown, 1);
  put(h.t.c, D::current_level, 4);
  // Level 4 is the current one and loses its mark, while its neighbour 5 must keep it.
  recomp::wr8(h.t.c, D::level_mark_flags + 4, 1);
  recomp::wr8(h.t.c, D::level_mark_flags + 5, 1);
  for (u32 i = 0; i < 238; ++i) recomp::wr8(h.t.c, D::order_packet + i, 0x77);
  // All are set to 9, so a zero afterwards was written by the restart. `link_order_pending` is in
  // the list too but must keep its 9 without link play.
  for (const auto g : {D::session_active, D::in_game_menu_open, D::message_line_active, D::direct_start_flag,
                       D::front_end_sound_started, D::level_loading, D::screen_update_enabled,
                       D::level_reset_byte_10ef20b, D::link_order_pending, D::front_end_countdown_action,
                       D::peer_quit_seen, D::link_quit_flag})
    put(h.t.c, g, 9);
  put(h.t.c, D::image_heap_base, 0x2500000);
  // The top is brought back to the base, from 0x2512345 to 0x2500000, which drops what was
  // allocated above it.
  put(h.t.c, D::image_heap_top, 0x2512345);
  put(h.t.c, D::session_link_dword_10e3fdc, 0x66);
  // A restart may come from any depth, so it must load ESP from the stack mark and not count on
  // balanced pops.
  h.t.c.esp = initial_stack_pointer - 0x400;  // deep in some abandoned work

  EXPECT_EQ(run_restart(h), D::front_end_restart.address);
  std::vector<u32> expected = restart_calls(false);
  const std::vector<u32> tail = after_link_calls();
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(h.t.called_addresses(), expected);
  EXPECT_EQ(h.t.c.esp, startup_mark);
  // Of the 10 bytes below the mark, 4 are the return address, and the other 6 are what the loop
  // holds on the stack across the call.
  EXPECT_EQ(h.calls_of(D::clear_id_flag)[0].esp, startup_mark - 10);
  EXPECT_EQ(h.calls_of(D::stop_music_sequence_dos)[0].eax, 0u);
  EXPECT_EQ(h.calls_of(D::apply_byte_list)[0].esi, D::restart_byte_list);
  for (const auto g : {D::session_active, D::in_game_menu_open, D::message_line_active, D::direct_start_flag,
                       D::front_end_sound_started, D::level_loading, D::screen_update_enabled,
                       D::level_reset_byte_10ef20b, D::front_end_countdown_action, D::peer_quit_seen,
                       D::link_quit_flag})
    EXPECT_EQ(get(h.t.c, g), 0);
  EXPECT_EQ(get(h.t.c, D::restart_byte_10fd40d), 1);
  EXPECT_EQ(get(h.t.c, D::image_heap_top), 0x2500000u);
  EXPECT_EQ(recomp::rd8(h.t.c, D::level_mark_flags + 4), 0);
  EXPECT_EQ(recomp::rd8(h.t.c, D::level_mark_flags + 5), 1);
  // No link state is touched.
  EXPECT_EQ(get(h.t.c, D::link_order_pending), 9);
  EXPECT_EQ(get(h.t.c, D::session_link_dword_10e3fdc), 0x66u);
  for (u32 i = 0; i < 238; ++i) EXPECT_EQ(recomp::rd8(h.t.c, D::order_packet + i), 0x77) << i;
  EXPECT_EQ(get(h.t.c, D::intro_shown), 1);
  EXPECT_EQ(get(h.t.c, D::levels_won_counter), 255);
}

TEST(DosBodyStartupRestart, InALinkGameTheQuitOrTheAbortIsSentAndTheLinkStateCleared) {
  struct Case {
    u8 quit_flag, peer_quit;
    std::vector<u32> link_calls;
  };
  // The own quit flag decides first: with it set a quit is sent even if the peer has quit too, and
  // the abort is sent only when the peer's flag stands alone.
  const Case cases[] = {
      {0, 0, {}},
      {1, 0, {D::flush_link_packet.address, D::send_link_quit.address}},
      {1, 1, {D::flush_link_packet.address, D::send_link_quit.address}},
      {0, 1, {D::flush_link_packet.address, D::send_link_abort.address}},
  };
  for (const Case& k : cases) {
    DosBodyStartupWorld h;
    put(h.t.c, D::intro_shown, 1);
    put(h.t.c, D::link_play_flag, 1);
    put(h.t.c, D::link_quit_flag, k.quit_flag);
    put(h.t.c, D::peer_quit_seen, k.peer_quit);
    put(h.t.c, D::current_level, 4);
    recomp::wr8(h.t.c, D::level_mark_flags + 4, 1);
    // The fill goes two bytes past the cleared range, since 55 * 2 + 32 * 4 = 238, so byte 238
    // shows whether the clearing runs over.
    for (u32 i = 0; i < 240; ++i) recomp::wr8(h.t.c, D::order_packet + i, 0x77);
    put(h.t.c, D::link_byte_10ef33b, 5);
    put(h.t.c, D::link_hold, 5);
    put(h.t.c, D::session_link_dword_10e3fdc, 0x66);
    EXPECT_EQ(run_restart(h), D::front_end_restart.address);

    // The packet step belongs only to the cases where the own quit flag is 0.
    std::vector<u32> expected = restart_calls(k.quit_flag == 0);
    expected.insert(expected.end(), k.link_calls.begin(), k.link_calls.end());
    const std::vector<u32> tail = after_link_calls();
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(h.t.called_addresses(), expected) << int{k.quit_flag} << int{k.peer_quit};
    // 55 words and 32 dwords from the order packet are cleared, and no more.
    for (u32 i = 0; i < 238; ++i) EXPECT_EQ(recomp::rd8(h.t.c, D::order_packet + i), 0) << i;
    EXPECT_EQ(recomp::rd8(h.t.c, D::order_packet + 238), 0x77);
    // Unlike in a game without a link, the current level keeps its mark here.
    EXPECT_EQ(recomp::rd8(h.t.c, D::level_mark_flags + 4), 1);
    EXPECT_EQ(get(h.t.c, D::link_byte_10ef33b), 0);
    EXPECT_EQ(get(h.t.c, D::link_hold), 0);
    EXPECT_EQ(get(h.t.c, D::link_order_pending), 0xFF);
    EXPECT_EQ(get(h.t.c, D::front_end_countdown_action), 1);
    EXPECT_EQ(get(h.t.c, D::session_link_dword_10e3fdc), 0u);
    // The two quit flags choose the message before they are cleared, so clearing them earlier in
    // the restart would lose the quit or the abort.
    EXPECT_EQ(get(h.t.c, D::link_quit_flag), 0);
    EXPECT_EQ(get(h.t.c, D::peer_quit_seen), 0);
  }
}

TEST(DosBodyStartupRestart, TheIdFlagsAreClearedForOneTo250WhateverTheCalleeLeaves) {
  DosBodyStartupWorld h;
  // This stub keeps no registers, so the loop has to save both its count and its id around each
  // call.
  h.stub(D::clear_id_flag, {.body = {}, .kept = kept_registers::none});
  put(h.t.c, D::intro_shown, 1);
  run_restart(h);
  const std::vector<StubCall> calls = h.calls_of(D::clear_id_flag);
  ASSERT_EQ(calls.size(), 250u);
  for (u32 i = 0; i < 250; ++i) {
    // The id goes up in AL while the count in ECX goes down: the first call has id 1 with 250 to
    // go, and the last has id 250 with 1.
    EXPECT_EQ(calls[i].eax & 0xFF, i + 1) << i;
    EXPECT_EQ(calls[i].ecx, 250 - i) << i;
  }
  EXPECT_EQ(h.t.c.esp, startup_mark);
}

// The title's calls up to its wait, for the plain title.
std::vector<u32> plain_title_calls() {
  // The wait and the sequences are left out, because the plain title stops at the label of its
  // wait and the body enters that separately.
  return {D::fade_out_to_black.address,   driver_stub(24),           D::wait_display_frames.address,
          driver_stub(20),                D::load_lbm_picture.address, driver_stub(23),
          D::set_picture_palette_dos.address};
}

TEST(DosBodyStartupRestart, TheFirstPlainPassShowsTheTitleWaitsAndPlaysBothSequences) {
  for (const u32 escape_at : {0u, 1u, 40u}) {
    DosBodyStartupWorld h;
    h.escape_at_poll = escape_at;
    // The flag is 1 only while the picture loads and 0 again afterwards, so the stub has to sample
    // it during the call. It is static because the stub's body captures nothing.
    static u8 path_flag_at_load;
    h.stub(D::load_lbm_picture, {.body = [](CpuState& c) { path_flag_at_load = get(c, D::picture_screen_path_flag); }});
    put(h.t.c, D::screen_switch_flag, 1);
    EXPECT_EQ(run_restart(h), D::title_wait_loop.address);
    // ECX carries the length of the wait across the label, so the code at the wait depends on this
    // register and not on a variable.
    EXPECT_EQ(h.t.c.ecx, 300u);
    EXPECT_EQ(h.calls_from(D::fade_out_to_black.address), plain_title_calls());
    EXPECT_EQ(h.calls_of(D::fade_out_to_black)[0].eax & 0xFFFF, 0x300u);
    EXPECT_EQ(h.calls_of(D::wait_display_frames)[0].ecx & 0xFFFF, 3u);
    EXPECT_EQ(h.calls_of(D::load_lbm_picture)[0].edx, D::plain_title_picture_name);
    EXPECT_EQ(path_flag_at_load, 1);
    EXPECT_EQ(get(h.t.c, D::picture_screen_path_flag), 0);
    EXPECT_EQ(get(h.t.c, D::screen_switch_flag), 0);
    EXPECT_EQ(h.calls_of(recomp::Routine{driver_stub(23)})[0].eax & 0xFFFF, 0x100u);
    const StubCall palette = h.calls_of(D::set_picture_palette_dos)[0];
    EXPECT_EQ(palette.esi, D::game_screen_palette);
    EXPECT_EQ(palette.eax & 0xFFFF, 0x100u);

    // Drops the calls of the title's set-up, so the counts and the fade below belong to the wait
    // alone.
    h.t.forget_calls();
    EXPECT_EQ(dos_session::startup::title_wait(h.t.c), D::front_end_restart.address);
    // Each pass polls first and then waits a frame, so the poll that finds the key has no frame
    // after it: a key at poll 40 gives 39 frames, one at poll 1 gives none, and no key gives 300.
    const u32 frames = escape_at == 0 ? 300 : escape_at - 1;
    EXPECT_EQ(h.count(D::poll_key.address), escape_at == 0 ? 300u : escape_at) << escape_at;
    EXPECT_EQ(h.count(driver_stub(25)), frames) << escape_at;
    const std::vector<StubCall> intro = h.calls_of(D::play_intro_sequence);
    ASSERT_EQ(intro.size(), 2u);
    // The first sequence gets 2 in EAX and the second 3, with the same EBX and ECX for both.
    EXPECT_EQ(intro[0].eax, 2u);
    EXPECT_EQ(intro[1].eax, 3u);
    for (const StubCall& k : intro) {
      EXPECT_EQ(k.ebx, 0u);
      EXPECT_EQ(k.ecx, 3u);
    }
    EXPECT_EQ(h.calls_of(D::fade_out_to_black).at(0).eax & 0xFFFF, 0x300u);
    EXPECT_EQ(get(h.t.c, D::intro_shown), 1);
    EXPECT_EQ(get(h.t.c, D::levels_won_counter), 255);
    EXPECT_EQ(h.t.c.esp, startup_mark);
  }
}

TEST(DosBodyStartupRestart, TheTitleWaitKeepsEveryRegisterAroundTheFrameWait) {
  DosBodyStartupWorld h;
  // The frame wait keeps no registers here, so a count that title_wait does not save would be lost
  // after the first pass.
  h.t.stub(driver_stub(25), {.body = {}, .kept = kept_registers::none});
  h.escape_at_poll = 3;
  // The wait is entered directly, so the test supplies the count that the restart point would have
  // left in ECX.
  h.t.c.ecx = 300;
  EXPECT_EQ(dos_session::startup::title_wait(h.t.c), D::front_end_restart.address);
  const std::vector<StubCall> polls = h.calls_of(D::poll_key);
  ASSERT_EQ(polls.size(), 3u);
  // The first poll sees 300, and each frame takes one off, so the second sees 299 and the third
  // 298.
  EXPECT_EQ(polls[1].ecx, 299u);
  EXPECT_EQ(polls[2].ecx, 298u);
}

TEST(DosBodyStartupRestart, TheDemonstrationTitleShowsAtEveryPassWithTheSecondSequenceOnlyAtTheFirst) {
  for (const u8 shown : {u8{0}, u8{1}}) {
    DosBodyStartupWorld h;
    put(h.t.c, D::demo_run_flag, 1);
    put(h.t.c, D::intro_shown, shown);
    // A key at the second poll puts exactly one frame wait between two polls in the expected list.
    h.escape_at_poll = 2;
    // The demonstration title does its waiting inside the second entry, so the answer is already
    // the front end and not the label of the wait.
    EXPECT_EQ(run_restart(h), D::front_end_restart.address);
    std::vector<u32> expected = {driver_stub(24),  D::load_lbm_picture.address, driver_stub(23),
                                 D::set_picture_palette_dos.address, D::poll_key.address, driver_stub(25),
                                 D::poll_key.address, D::fade_out_to_black.address,
                                 D::play_intro_sequence.address};
    // The first sequence plays on every pass, while the second depends on `intro_shown` being 0 on
    // entry.
    if (shown == 0) expected.push_back(D::play_intro_sequence.address);
    EXPECT_EQ(h.calls_from(driver_stub(24)), expected) << int{shown};
    EXPECT_EQ(h.calls_of(D::load_lbm_picture)[0].edx, D::demo_title_picture_name);
    EXPECT_EQ(h.calls_of(D::fade_out_to_black)[0].eax & 0xFFFF, 0x100u);
    EXPECT_EQ(h.calls_of(D::play_intro_sequence)[0].eax, 2u);
    EXPECT_EQ(get(h.t.c, D::intro_shown), 1);
  }
}

TEST(DosBodyStartupRestart, LaterPlainPassesGoStraightToTheFrontEnd) {
  DosBodyStartupWorld h;
  // This flag alone turns the plain title off; the demonstration title would show regardless of
  // it.
  put(h.t.c, D::intro_shown, 1);
  EXPECT_EQ(run_restart(h), D::front_end_restart.address);
  EXPECT_EQ(h.count(D::poll_key.address), 0u);
  EXPECT_EQ(h.count(driver_stub(24)), 0u);
  EXPECT_EQ(h.count(D::play_intro_sequence.address), 0u);
}

// Where the front end's first call finds the guest stack: the front end
// starts on the start-up's stack mark.
u32 front_end_esp = 0;

// Ends a run of the whole body at a known place: the front end's first call notes the stack and
// panics, and the test catches the panic by its text.
void arrive_at_front_end(DosBodyStartupWorld& h) {
  front_end_esp = 0;
  h.stub(D::check_data_file, {.body = [](CpuState& c) {
                                // Adding 4 skips the return address that the call pushed, which
                                // gives ESP as it was in the front end itself.
                                front_end_esp = c.esp + 4;
                                recomp::panic("at the front end");
                              }});
}

// The start-up run through the body from the main routine's call to the
// front end, whose first call marks the arrival.
TEST(DosBodyStartupRestart, TheStartUpRunsThroughTheTitleToTheFrontEnd) {
  DosBodyStartupWorld h;
  // A key at the first poll ends the title at once, without a single frame wait.
  h.escape_at_poll = 1;
  arrive_at_front_end(h);
  h.t.install(StartUpCaller::routine, &StartUpCaller::run);
  // The body is entered as the main routine does it, so the moves from label to label run for real
  // here and are not called piece by piece.
  EXPECT_EQ(panic_message([&] { h.t.run(StartUpCaller::routine); }), "at the front end");
  EXPECT_EQ(h.count(D::play_intro_sequence.address), 2u);
  EXPECT_EQ(front_end_esp, get(h.t.c, D::startup_stack_pointer));
  // The panic leaves the body from deep inside, and its activation record must still be taken off
  // the state.
  EXPECT_EQ(h.t.c.body_activations, nullptr);
}

// The abort keys during the title wait restart the session through the key
// poll, a hundred times, at one host depth and one guest stack level.
std::set<std::uintptr_t> abort_depths;
// A set keeps equal values once, so one element after all the checks means that every check saw
// the same stack level.
std::set<u32> abort_esp;
u32 abort_checks = 0;

TEST(DosBodyStartupRestart, AHundredRestartsFromTheKeyPollKeepTheHostDepth) {
  DosBodyStartupWorld h;
  // These objects outlive the test, so a repeated run in the same process would otherwise add to
  // the old values.
  abort_depths.clear();
  abort_esp.clear();
  abort_checks = 0;
  // The real key poll replaces the world's stub, because the restart under test starts inside it.
  h.t.install(D::poll_key.address, &poll_key);
  put(h.t.c, D::keyboard_block_offset, 0);
  put(h.t.c, D::key_read_flag, 0);
  // The demonstration title waits for a key on every pass, so each restart comes back to the poll.
  put(h.t.c, D::demo_run_flag, 1);
  h.stub(D::check_abort_keys, {.body = [](CpuState& c) {
                                 volatile int here = 0;
                                 // The address of a local stands for the host's stack depth. If
                                 // each restart nested another host call, the addresses would
                                 // differ from one another.
                                 abort_depths.insert(reinterpret_cast<std::uintptr_t>(&here));
                                 abort_esp.insert(c.esp);
                                 // The first 100 checks report an abort and cause a restart. The
                                 // 101st reports none and supplies a key whose low byte, 0x1b, is
                                 // 27, which ends the title wait.
                                 c.cf = ++abort_checks <= 100 ? 1 : 0;
                                 if (abort_checks > 100) recomp::wr16(c, D::keyboard_last_key, 0x011b);
                               }});
  put(h.t.c, D::startup_stack_pointer, startup_mark);
  h.t.c.esp = startup_mark;
  arrive_at_front_end(h);
  // Running the body from the restart point lets it handle every jump back itself, which is what
  // keeps the host stack from growing.
  EXPECT_EQ(panic_message([&] { recomp::run_body(h.t.c, merged_session_body, D::session_restart_point.address); }),
            "at the front end");
  EXPECT_EQ(abort_checks, 101u);
  EXPECT_EQ(abort_depths.size(), 1u) << "the key poll ran at different host depths";
  EXPECT_EQ(abort_esp.size(), 1u) << "the key poll ran at different guest stack levels";
  // Each pass through the restart point writes the settings once: the first entry and the 100
  // restarts make 101.
  EXPECT_EQ(h.count(D::write_settings_file.address), 101u);
  EXPECT_EQ(get(h.t.c, D::session_exit_code) != 0, true);
  EXPECT_EQ(front_end_esp, startup_mark);
  EXPECT_EQ(h.t.c.body_activations, nullptr);
}

}  // namespace
}  // namespace kolv::testing
