// The DOS session's start-up, the command-line timing run, the restart point
// that every abandoned pass comes back to, and the title with the intro.
#include "session_dos/startup.h"

#include "display_driver/driver.h"

namespace kolv::dos_session::startup {
namespace {

using recomp::return_point;

// The four letters of a start-up stage, as the tag stores them.
constexpr u32 stage_tag(const char (&text)[5]) {
  // The first letter goes into the lowest byte, so the tag reads in order in little-endian memory:
  // "sets" becomes 0x73746573. The array bound of 5 admits only four letters and their terminator.
  return static_cast<u32>(static_cast<u8>(text[0])) | static_cast<u32>(static_cast<u8>(text[1])) << 8 |
         static_cast<u32>(static_cast<u8>(text[2])) << 16 | static_cast<u32>(static_cast<u8>(text[3])) << 24;
}

// The tag is written through EAX, which keeps its address for the calls that
// follow.
void mark_stage(CpuState& c, u32 tag) {
  c.eax = L::checkpoint_tag.address;
  recomp::wr32(c, c.eax, tag);
}

// The start-up's reasons for leaving for DOS.
constexpr u32 exit_no_mouse = 3;
constexpr u32 exit_file_missing = 6;
constexpr u32 exit_sound_failed = 1;

// `data_file_exists_dos`'s answer for a file that cannot be opened, and the
// path variant the start-up asks it with.
constexpr u16 file_not_found = 0xFFFF;
constexpr u32 data_file_path_variant = 3;

// The serial port index runs round the four ports.
constexpr u8 serial_port_mask = 3;
constexpr u8 no_serial_port_chosen = 0xFF;

// The word that picks the fine-scroll start, and what the start-up stores
// for it.
constexpr u8 start_mode_plain = 3, start_mode_fine_scroll = 1;
constexpr i16 fine_scroll_limit = 6, fine_scroll_step = 2;

// The image the timing run draws, the results' offsets of the three timings
// in each display, and where the processor data go.
constexpr u32 timing_image_number = 0xB66;
// The results are 16-bit words: three for the low resolution at offsets 0, 2 and 4, three for the
// high one at 6, 8 and 10, then the family at 12 and the speed at 14. A change to one offset has
// to keep the others from overlapping.
constexpr u32 low_resolution_results = 0, high_resolution_results = 6;
constexpr u32 processor_family_result = 12, processor_speed_result = 14;

// The restart point's object-flag pass, the title wait and the intro.
constexpr u32 id_flag_count = 250;
constexpr u32 title_wait_frames = 300;
constexpr u8 escape_key = 27;
constexpr u16 fade_quick = 0x100, fade_slow = 0x300;
constexpr u16 show_at_once = 0x100, palette_at_once = 0x100;
constexpr u16 settle_frames = 3;
constexpr u32 intro_first_sequence = 2, intro_second_sequence = 3, intro_sequence_mode = 3;
constexpr u8 level_end_count_off = 0xFF;
constexpr u32 page_control_slot = 20;


// A call of the form PUSH CS; CALL near: the callee ends with a far return.
[[nodiscard]] bool far_body_call(CpuState& c, recomp::Routine callee, u32 return_address) {
  // The return address lies just behind a five-byte near CALL, so 5 less is the address of the
  // call itself. The current CS goes along as the selector half of the return address, which the
  // callee's far return takes off the stack again.
  recomp::check_flat_ds(c, return_address - 5);
  return recomp::call_guest_far(c, callee.address, c.selectors[recomp::seg_cs], return_address);
}

// The exit to DOS with a reason: a jump out of the body.
u32 leave_for_dos(CpuState& c, u32 reason, u32 at) {
  // The reason has to be in place before the jump. Callers return this value at once, so none of
  // their later steps run.
  put(c, L::dos_exit_reason, reason);
  return body_jump_out(c, at, L::exit_to_dos.address);
}

// PUSHAD; `data_file_exists_dos` with the file name; CMP AX, 0FFFFh; POPAD.
// Whether the caller goes on; `missing` tells the answer.
[[nodiscard]] bool check_file(CpuState& c, u32 name, u32 return_address, bool& missing) {
  // Two answers come back: the return value says whether the caller may go on at all, and
  // `missing` whether the file was absent. `missing` is taken before the registers are restored,
  // because the restore overwrites AX.
  recomp::push_all_registers(c);
  c.eax = name;
  c.edx = data_file_path_variant;
    DOS_BODY_CALL_OR(c, L::data_file_exists_in_category_dos, return_address, false);
  recomp::set_compare_flags(c, recomp::ax(c), file_not_found, 2);
  missing = recomp::ax(c) == file_not_found;
  recomp::pop_all_registers(c);
  return true;
}

// The language's text file name: languages 1-4 have their own, every other
// number the fifth.
u32 language_file_name(u8 language) {
  switch (language) {
    case 1: return L::language_archive_names_1;
    case 2: return L::language_archive_names_2;
    case 3: return L::language_archive_names_3;
    case 4: return L::language_archive_names_4;
    default: return L::language_archive_names_other;
  }
}

// Step 11 of the start-up: with no port chosen, the ports are tried round
// from the one after the first until one answers (the test leaves ZF clear)
// or ECX, as the processor probe left it, runs out; then the port is taken.
[[nodiscard]] bool choose_serial_port(CpuState& c, recomp::Routine self, u32 probe_site, u32 take_site) {
  // A port set beforehand is kept and not probed. Only the value 0xFF starts the search, and the
  // low byte of the default word then replaces it.
  if (get(c, L::serial_port_setting) != no_serial_port_chosen) return true;
  put(c, L::serial_port_setting, static_cast<u8>(get(c, L::serial_port_default_word)));
  put(c, L::serial_port_index, u8{0});
  while (true) {
    // The index is advanced before it is used, so from 0 the ports are tried in the order 1, 2, 3,
    // 0 and round again. The mask keeps it inside the four-entry interrupt table read below.
    const u8 index = static_cast<u8>((get(c, L::serial_port_index) + 1) & serial_port_mask);
    put(c, L::serial_port_index, index);
    c.ebx = index;
    put(c, L::com_port_irq, recomp::rd8(c, L::com_port_irq_table + c.ebx));
        DOS_BODY_CALL_OR(c, L::probe_serial_port, return_point(self, probe_site), false);
    --c.ecx;
    // Counting ECX down in C++ leaves `c.zf` as the probe set it, so both end conditions can be
    // tested after the count. When the count runs out, the port tried last is the one taken.
    if (c.ecx == 0 || !c.zf) break;
    recomp::service_check(c);
  }
    DOS_BODY_CALL_OR(c, L::take_serial_port, return_point(self, take_site), false);
  return true;
}

// The timings of one display: the three drawing entries, each storing its
// ticks at `results` + 0, 2 and 4.
[[nodiscard]] bool time_display(CpuState& c, recomp::Routine self, u32 site, u32 results) {
  // The order of this list fixes both the result slot and the return point of each timing. With
  // `site` 16 and `results` 6, the calls return at points 16, 17 and 18 and get the offsets 6, 8
  // and 10 in EAX.
  const recomp::Routine timings[] = {L::time_view_draw, L::time_image_draw, L::time_slot7_draw};
  for (u32 i = 0; i < 3; ++i) {
    c.eax = results + 2 * i;
        DOS_BODY_CALL_OR(c, timings[i], return_point(self, site + i), false);
  }
  return true;
}

// The title's wait: up to ECX frames, ended early by Escape. Other keys are
// taken and ignored. The loop's top is `title_wait_loop` in the plain title.
[[nodiscard]] bool wait_on_title(CpuState& c, recomp::Routine self, u32 poll_site, u32 frame_site) {
  // ECX is the caller's frame count and must be set on entry. A key is polled before each frame,
  // so an Escape already waiting ends the title without a frame, while 300 with no Escape gives
  // 300 frames. The registers are saved round the frame wait because the count lives in ECX.
  while (true) {
    DOS_BODY_CALL(c, L::poll_key, return_point(self, poll_site));
    if (c.cf && recomp::al(c) == escape_key) return true;
    recomp::push_all_registers(c);
    if (!body_call_slot(c, slot::wait_frame, return_point(self, frame_site))) return false;
    recomp::pop_all_registers(c);
    if (--c.ecx == 0) return true;
    recomp::service_check(c);
  }
}

// The intro sequence `sequence`.
[[nodiscard]] bool play_intro(CpuState& c, recomp::Routine self, u32 site, u32 sequence) {
  c.eax = sequence;
  c.ebx = 0;
  c.ecx = intro_sequence_mode;
    DOS_BODY_CALL_OR(c, L::play_intro_sequence, return_point(self, site), false);
  return true;
}

// The title picture `name` on the screen with its palette.
[[nodiscard]] bool show_title_picture(CpuState& c, recomp::Routine self, u32 site, u32 name) {
  c.edx = name;
    DOS_BODY_CALL_OR(c, L::load_lbm_picture, return_point(self, site), false);
  return true;
}

// The picture must have been loaded before this. Two return points are used, `site` and `site` +
// 1, so the caller's next one has to leave a gap: 15 here is followed by 17.
[[nodiscard]] bool show_title_screen(CpuState& c, recomp::Routine self, u32 site) {
  recomp::set_ax(c, show_at_once);
  if (!body_call_slot(c, slot::show_screen, return_point(self, site))) return false;
  c.esi = L::game_screen_palette;
  recomp::set_ax(c, palette_at_once);
    DOS_BODY_CALL_OR(c, L::set_picture_palette_dos, return_point(self, site + 1), false);
  return true;
}

// AX carries the fade's speed value. The demonstration title passes 0x100 after its wait; the
// plain title passes 0x300, once before its picture is loaded and once after the wait.
[[nodiscard]] bool fade_title(CpuState& c, recomp::Routine self, u32 site, u16 speed) {
  recomp::set_ax(c, speed);
    DOS_BODY_CALL_OR(c, L::fade_out_to_black, return_point(self, site), false);
  return true;
}

// The end of every pass: the intro is not shown again, and on to the front
// end.
u32 enter_front_end(CpuState& c) {
  // The flag makes later passes of an ordinary run skip the title altogether. A demonstration run
  // still shows its title and leaves out only the second sequence.
  put(c, L::intro_shown, u8{1});
  put(c, L::levels_won_counter, level_end_count_off);
  return L::front_end_restart.address;
}

}  // namespace

// Returns the address where control goes on: the restart point after a full start, the timing run
// when the switch asks for it, or the exit to DOS when the mouse, a data file or the sound is
// lacking. The steps depend on each other through guest memory and registers, so their order
// matters.
u32 start_up(CpuState& c) {
  constexpr recomp::Routine self = L::game_session_dos;
  DOS_BODY_CALL(c, L::reset_link_packet_state, return_point(self, 1));
  recomp::push_all_registers(c);
  // The stack mark is taken after the registers are pushed, so they lie above the marked ESP and
  // remain there when a restart goes back to it.
  put(c, L::startup_stack_pointer, c.esp);
  put(c, L::startup_ss_selector, c.selectors[recomp::seg_ss]);
  put(c, L::startup_ds_selector, c.selectors[recomp::seg_ds]);

  // DOS function 62h answers with the program segment prefix in BX, so EBX has to be stored before
  // another call can change it.
  recomp::set_ah(c, 0x62);
  recomp::raise_software_interrupt(c, 0x21);
  put(c, L::psp_selector, c.ebx);

  // Keeps the smaller of the two addresses: the first bound, but no more than the limit.
  c.eax = L::startup_bound_first;
  if (c.eax >= L::startup_bound_limit) c.eax = L::startup_bound_limit;
  put(c, L::startup_bound_address, c.eax);
  put(c, L::network_open, u8{0});
  put(c, L::overview_terrain_off, u8{1});
  put(c, L::overview_territory_on, u8{1});
  put(c, L::overview_labels_on, u8{1});
  recomp::wr8(c, L::panel_state_bytes, 0);
  recomp::wr8(c, L::panel_state_bytes + 2, 0);
  recomp::wr8(c, L::panel_state_bytes + 1, 0);
  put(c, L::movie_playing_flag, u8{0});
  put(c, L::levels_won_counter, level_end_count_off);
  put(c, L::memory_block_address, 0xFFFFFFFFu);
  put(c, L::memory_block_handle_low, u16{0xFFFF});
  put(c, L::memory_block_handle_low, u16{0xFFFF});
  put(c, L::startup_dword_1194200, L::startup_dword_1194200_value);

  DOS_BODY_CALL(c, L::get_time_seed, return_point(self, 2));
  // A time seed of 0 is stored as 1, so the stored 16-bit seed lies between 1 and 65535.
  if (recomp::dx(c) == 0) recomp::set_dx(c, 1);
  put(c, L::random_seed, recomp::dx(c));

  DOS_BODY_CALL(c, L::open_game_archive, return_point(self, 3));
  DOS_BODY_CALL(c, L::apply_switch_alternative_start, return_point(self, 4));
  // The timing run branches off after the archive is opened but before the settings, the memory
  // lock and the processor probe. It therefore has to do for itself whatever it needs of the later
  // steps.
  if (get(c, L::alternative_start_flag) != 0) return L::render_timing_run.address;

  DOS_BODY_CALL(c, L::init_language_texts, return_point(self, 5));
  DOS_BODY_CALL(c, L::save_video_mode, return_point(self, 6));
  DOS_BODY_CALL(c, L::install_critical_error_handler, return_point(self, 7));
  DOS_BODY_CALL(c, L::apply_switch_folder, return_point(self, 8));
  DOS_BODY_CALL(c, L::apply_switch_value, return_point(self, 9));
  // Where two of the following calls write the same setting, the later one wins. The defaults thus
  // have to come before the set, clear and byte switches, and the settings file is read after
  // those.
  DOS_BODY_CALL(c, L::set_default_settings, return_point(self, 10));
  DOS_BODY_CALL(c, L::apply_switch_set_option, return_point(self, 11));
  DOS_BODY_CALL(c, L::apply_switch_clear_option, return_point(self, 12));
  DOS_BODY_CALL(c, L::apply_switch_byte, return_point(self, 13));
  DOS_BODY_CALL(c, L::read_settings_file, return_point(self, 14));
  DOS_BODY_CALL(c, L::apply_demo_switch, return_point(self, 15));
  DOS_BODY_CALL(c, L::compute_start_crc, return_point(self, 16));

  // The level is fetched only now, after the defaults, the switches and the settings file have had
  // their turn, and goes to the table builder in EAX.
  c.eax = get(c, L::brightness_level);
  DOS_BODY_CALL(c, L::build_brightness_table, return_point(self, 17));
  put(c, L::startup_level_copy, get(c, L::current_level));
  DOS_BODY_CALL(c, L::select_language_tables, return_point(self, 18));
  DOS_BODY_CALL(c, L::init_svga_mode, return_point(self, 19));
  DOS_BODY_CALL(c, L::lock_program_memory, return_point(self, 20));

  // DPMI: the protected-mode vector of interrupt 0Bh; the answer isn't kept.
  c.eax = 0x0204;
  recomp::set_bl(c, 0x0B);
  recomp::raise_software_interrupt(c, 0x31);
  DOS_BODY_CALL(c, L::set_up_mouse_events, return_point(self, 21));

  if (get(c, L::mouse_present) == 0) return leave_for_dos(c, exit_no_mouse, return_point(self, 22));

  mark_stage(c, stage_tag("sets"));
  GUEST_GO_ON_OR(far_body_call(c, L::detect_cpu_type, return_point(self, 23)), body_leave);
  put(c, L::cpu_family, recomp::al(c));
  // ECX as this call leaves it is the limit on the port tries in `choose_serial_port`. A step put
  // in between must not change ECX.
  GUEST_GO_ON_OR(far_body_call(c, L::measure_cpu_speed, return_point(self, 24)), body_leave);
  put(c, L::cpu_speed, recomp::ax(c));

  GUEST_GO_ON_OR(choose_serial_port(c, self, 25, 26), body_leave);

  mark_stage(c, stage_tag("comp"));
  DOS_BODY_CALL(c, L::clear_work_area, return_point(self, 27));
  DOS_BODY_CALL(c, L::open_text_file, return_point(self, 28));
  mark_stage(c, stage_tag("rsc "));

  bool missing = false;
  GUEST_GO_ON_OR(check_file(c, L::main_archive_name, return_point(self, 29), missing), body_leave);
  if (missing) return leave_for_dos(c, exit_file_missing, return_point(self, 30));
  GUEST_GO_ON_OR(check_file(c, language_file_name(get(c, L::game_language)), return_point(self, 31), missing),
                 body_leave);
  if (missing) return leave_for_dos(c, exit_file_missing, return_point(self, 32));

  // The reason goes to 0 once both files have been found. If the sound then fails to start, which
  // carry reports, 1 takes its place before the exit.
  put(c, L::dos_exit_reason, 0);
  DOS_BODY_CALL(c, L::load_level_data, return_point(self, 33));
  mark_stage(c, stage_tag("levi"));
  DOS_BODY_CALL(c, L::copy_level_texts, return_point(self, 34));
  mark_stage(c, stage_tag("lfnm"));
  DOS_BODY_CALL(c, L::start_game_sound, return_point(self, 35));
  if (c.cf) return leave_for_dos(c, exit_sound_failed, return_point(self, 36));

  DOS_BODY_CALL(c, L::init_mouse_dos, return_point(self, 37));
  // With no settings, the first detail levels come from the grades found in a run with both driver
  // tables. A low grade of 2, say, goes into the low-resolution detail, its copy and the effects
  // detail alike. With settings present the whole block is skipped and their values stand.
  if (get(c, L::settings_missing) != 0) {
    DOS_BODY_CALL(c, L::run_with_both_driver_tables, return_point(self, 38));
    if (get(c, L::high_resolution_available) != 0) put(c, L::high_resolution_flag, u8{1});
    const u8 low = get(c, L::low_resolution_grade);
    put(c, L::detail_level_low_resolution, low);
    put(c, L::low_resolution_grade_copy, low);
    put(c, L::effects_detail_level, low);
    const u8 high = get(c, L::high_resolution_grade);
    put(c, L::detail_level_high_resolution, high);
    put(c, L::high_resolution_grade_copy, high);
    DOS_BODY_CALL(c, L::use_standard_render_drivers, return_point(self, 39));
  }

  DOS_BODY_CALL(c, L::load_data_table_1, return_point(self, 40));
  DOS_BODY_CALL(c, L::load_data_table_2, return_point(self, 41));
  DOS_BODY_CALL(c, L::read_indexed_section, return_point(self, 42));
  DOS_BODY_CALL(c, L::open_intro_file, return_point(self, 43));
  DOS_BODY_CALL(c, L::prepare_save_slots, return_point(self, 44));

  put(c, L::start_mode, start_mode_plain);
  if (get(c, L::fine_scroll_flag) != 0) {
    put(c, L::start_mode, start_mode_fine_scroll);
    put(c, L::key_scroll_limit, fine_scroll_limit);
    put(c, L::key_scroll_step, fine_scroll_step);
  }
  // The restart point tests this flag before its link packet step, so it is cleared before the
  // first pass.
  put(c, L::link_quit_flag, u8{0});
  return L::session_restart_point.address;
}

u32 timing_run(CpuState& c) {
  constexpr recomp::Routine self = L::render_timing_run;
  DOS_BODY_CALL(c, L::lock_program_memory, return_point(self, 1));
  DOS_BODY_CALL(c, L::install_timer_handler, return_point(self, 2));
  // ESI hands over the driver table. The table is installed before the driver's start is called by
  // slot, and the same two steps are repeated below for the alternate table.
  c.esi = L::standard_driver_table;
  DOS_BODY_CALL(c, L::install_render_driver_table, return_point(self, 3));
  GUEST_GO_ON_OR(body_call_slot(c, slot::init_driver, return_point(self, 4)), body_leave);
  DOS_BODY_CALL(c, L::clear_work_area, return_point(self, 5));
  DOS_BODY_CALL(c, L::open_text_file, return_point(self, 6));
  put(c, L::current_level, u8{1});
  DOS_BODY_CALL(c, L::load_level_data, return_point(self, 7));
  DOS_BODY_CALL(c, L::copy_level_texts, return_point(self, 8));
  DOS_BODY_CALL(c, L::load_level, return_point(self, 9));

  c.esi = get(c, L::timing_image_block);
  c.eax = 0;
  c.ebx = 0;
  c.ecx = timing_image_number;
  GUEST_GO_ON_OR(body_call_slot(c, 7, return_point(self, 10)), body_leave);
  GUEST_GO_ON_OR(time_display(c, self, 11, low_resolution_results), body_leave);

  put(c, L::timing_low_res_only, u8{0});
  // Without a high resolution the second set of timings is not made: this run writes nothing at
  // offsets 6 to 10, and the flag set to 1 tells that only the first set counts.
  if (get(c, L::high_resolution_available) != 0) {
    c.esi = L::alternate_driver_table;
    DOS_BODY_CALL(c, L::install_render_driver_table, return_point(self, 14));
    GUEST_GO_ON_OR(body_call_slot(c, slot::init_driver, return_point(self, 15)), body_leave);
    GUEST_GO_ON_OR(time_display(c, self, 16, high_resolution_results), body_leave);
  } else {
    put(c, L::timing_low_res_only, u8{1});
  }

  // The start-up branched off before its own processor probe, so this call comes first and the
  // family and speed are read after it. Both are stored as words, ahead of the call that writes
  // the results out.
  DOS_BODY_CALL(c, L::store_processor_data, return_point(self, 19));
  recomp::wr16(c, L::timing_results + processor_family_result, get(c, L::cpu_family));
  recomp::wr16(c, L::timing_results + processor_speed_result, get(c, L::cpu_speed));
  DOS_BODY_CALL(c, L::write_timing_results, return_point(self, 20));
  // The handler installed at the top is taken out before the exit, since an interrupt vector left
  // behind would point into memory that DOS takes back.
  DOS_BODY_CALL(c, L::remove_timer_handler, return_point(self, 21));
  return body_jump_out(c, return_point(self, 22), L::exit_to_dos.address);
}

u32 restart_point(CpuState& c) {
  constexpr recomp::Routine self = L::session_restart_point;
  put(c, L::session_active, u8{0});
  put(c, L::in_game_menu_open, u8{0});
  put(c, L::message_line_active, u8{0});
  put(c, L::direct_start_flag, u8{0});
  DOS_BODY_CALL(c, L::reset_link_packet_state, return_point(self, 1));
  // When this side has asked to quit, no ordinary packet step is sent; the second entry sends the
  // quit message instead.
  if (get(c, L::link_play_flag) != 0 && get(c, L::link_quit_flag) == 0)
    DOS_BODY_CALL(c, L::send_link_packet_step, return_point(self, 2));
  return L::session_restart_second.address;
}

// This entry can also be jumped to directly, past the packet step, so it repeats the clearing of
// the session and message flags and the packet reset.
u32 restart_second(CpuState& c) {
  constexpr recomp::Routine self = L::session_restart_second;
  put(c, L::front_end_sound_started, u8{0});
  put(c, L::session_active, u8{0});
  DOS_BODY_CALL(c, L::reset_link_packet_state, return_point(self, 1));
  put(c, L::message_line_active, u8{0});
  put(c, L::restart_byte_10fd40d, u8{1});
  const bool link = get(c, L::link_play_flag) != 0;
  // The mark of the current level is cleared before the settings are written, and only outside
  // link play.
  if (!link) recomp::wr8(c, L::level_mark_flags + get(c, L::current_level), 0);
  DOS_BODY_CALL(c, L::write_settings_file, return_point(self, 2));

  if (get(c, L::link_play_flag) != 0) {
    reset_link_game_state(c);
    // Only one message goes out: with both flags set, this side's quit wins over the abort. Both
    // flags are cleared afterwards, so the next pass does not send it again.
    if (get(c, L::link_quit_flag) != 0) {
      DOS_BODY_CALL(c, L::flush_link_packet, return_point(self, 3));
      DOS_BODY_CALL(c, L::send_link_quit, return_point(self, 4));
    } else if (get(c, L::peer_quit_seen) != 0) {
      DOS_BODY_CALL(c, L::flush_link_packet, return_point(self, 5));
      DOS_BODY_CALL(c, L::send_link_abort, return_point(self, 6));
    }
  }
  put(c, L::peer_quit_seen, u8{0});
  put(c, L::link_quit_flag, u8{0});
  c.eax = 0;
  DOS_BODY_CALL(c, L::stop_music_sequence_dos, return_point(self, 7));
  DOS_BODY_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 8));

  // Every nested call that led here is abandoned.
  reset_to_startup_stack(c);

  put(c, L::message_line_active, u8{0});
  put(c, L::level_loading, u8{0});
  put(c, L::front_end_countdown_action, u8{0});
  if (get(c, L::link_play_flag) != 0) {
    put(c, L::front_end_countdown_action, u8{1});
    put(c, L::session_link_dword_10e3fdc, 0);
  }

  // AL runs from 1 to 250 while ECX counts 250 down to 0. Both are saved on the guest stack round
  // the call, AX as a two-byte push, and taken back in reverse order so that ESP ends where it
  // began.
  recomp::set_al(c, 1);
  c.ecx = id_flag_count;
  while (true) {
    c.esp -= 2;
    recomp::wr16(c, c.esp, recomp::ax(c));
    recomp::push32(c, c.ecx);
    DOS_BODY_CALL(c, L::clear_id_flag, return_point(self, 9));
    c.ecx = recomp::pop32(c);
    recomp::set_ax(c, recomp::rd16(c, c.esp));
    c.esp += 2;
    recomp::set_al(c, static_cast<u8>(recomp::al(c) + 1));
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }

  put(c, L::screen_update_enabled, u8{0});
  // Putting the top back at the base gives up everything placed on the image heap in one store.
  put(c, L::image_heap_top, get(c, L::image_heap_base));
  DOS_BODY_CALL(c, L::reset_marker_table, return_point(self, 10));
  c.esi = L::restart_byte_list;
  DOS_BODY_CALL(c, L::apply_byte_list, return_point(self, 11));
  DOS_BODY_CALL(c, L::clear_move_records, return_point(self, 12));
  put(c, L::level_reset_byte_10ef20b, u8{0});

  // The demonstration is tested before `intro_shown`, which is why its title and first sequence
  // come at every pass.
  if (get(c, L::demo_run_flag) != 0) {
    // The demonstration title, at every pass.
    GUEST_GO_ON_OR(body_call_slot(c, slot::init_driver, return_point(self, 13)), body_leave);
    GUEST_GO_ON_OR(show_title_picture(c, self, 14, L::demo_title_picture_name), body_leave);
    GUEST_GO_ON_OR(show_title_screen(c, self, 15), body_leave);
    c.ecx = title_wait_frames;
    GUEST_GO_ON_OR(wait_on_title(c, self, 17, 18), body_leave);
    GUEST_GO_ON_OR(fade_title(c, self, 19, fade_quick), body_leave);
    GUEST_GO_ON_OR(play_intro(c, self, 20, intro_first_sequence), body_leave);
    if (get(c, L::intro_shown) == 0) GUEST_GO_ON_OR(play_intro(c, self, 21, intro_second_sequence), body_leave);
    return enter_front_end(c);
  }
  if (get(c, L::intro_shown) != 0) return enter_front_end(c);

  // The plain title, at the first pass only.
  GUEST_GO_ON_OR(fade_title(c, self, 22, fade_slow), body_leave);
  GUEST_GO_ON_OR(body_call_slot(c, slot::init_driver, return_point(self, 23)), body_leave);
  put(c, L::screen_update_enabled, u8{0});
  recomp::set_cx(c, settle_frames);
  DOS_BODY_CALL(c, L::wait_display_frames, return_point(self, 24));
  GUEST_GO_ON_OR(body_call_slot(c, page_control_slot, return_point(self, 25)), body_leave);
  put(c, L::screen_switch_flag, u8{0});
  // The flag is raised only for the loading of the picture and lowered before the screen is shown.
  put(c, L::picture_screen_path_flag, u8{1});
  GUEST_GO_ON_OR(show_title_picture(c, self, 26, L::plain_title_picture_name), body_leave);
  put(c, L::picture_screen_path_flag, u8{0});
  GUEST_GO_ON_OR(show_title_screen(c, self, 27), body_leave);
  // The wait is a label of its own and takes its frame count from ECX, so the count is set last,
  // with no call in between.
  c.ecx = title_wait_frames;
  return L::title_wait_loop.address;
}

// ECX is both the input and the running count, so a jump back to this label goes on with the
// frames that remain. The fade and both intro sequences follow whether the count ran out or Escape
// ended the wait.
u32 title_wait(CpuState& c) {
  constexpr recomp::Routine self = L::title_wait_loop;
  GUEST_GO_ON_OR(wait_on_title(c, self, 1, 2), body_leave);
  GUEST_GO_ON_OR(fade_title(c, self, 3, fade_slow), body_leave);
  GUEST_GO_ON_OR(play_intro(c, self, 4, intro_first_sequence), body_leave);
  GUEST_GO_ON_OR(play_intro(c, self, 5, intro_second_sequence), body_leave);
  return enter_front_end(c);
}

}  // namespace kolv::dos_session::startup
