// The in-game frame of the DOS session: the frame head (the ambient-sound
// deadline, the hold loop, the tally copy) and the 119 wrapped steps from
// there to the frame-loop tail.
#include "session_dos/frame_steps.h"

#include "base/panic.h"

namespace kolv::dos_session::frame {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// The address of slot n of the render-driver table, called through.
constexpr u32 driver_slot(u32 n) { return L::render_driver_table + 4 * n; }

// The wrapper's code, in bytes from the wrapper's start: PUSHAD and the load
// of EDX (6), the two register clears (10), the heading call (returns at 15).
constexpr u32 heading_load_end = 6;
// Counted from the wrapper's start: after the 6 bytes of PUSHAD and the EDX load come two register
// clears of 2 bytes each, so the heading call sits at 10. As a five-byte call it returns at 15,
// which is how `run_frame_step` forms its return address.
constexpr u32 heading_call = 10;
// From the resume address: the five loads, REP MOVSD, the copy call (returns
// at 26), POPAD (27); the guarded form's compare and branch (9); the marker's
// PUSHAD and PUSHFD (2), its load and subtraction (10), one or two stores (5
// each); then POPFD.
constexpr u32 copy_call = 21;
// Counted from a step's resume address, not from its wrapper start, because the name texts between
// the two differ in length. The first step resumes at 0x10048b4, so its marker code begins 27
// bytes on, at 0x10048cf.
constexpr u32 marker_start = 27;
// Only the guarded form has these 9 bytes, and they move everything behind them. The eighth step
// resumes at 0x1004bbc: 27 + 9 + 12 + 5 for its one store + 2 for POPFD and POPAD makes 55, which
// gives 0x1004bf3, its first call.
constexpr u32 marker_guard = 9;
// Length of the marker code before its first store. A new entry point inside the marker has to be
// measured with this, or `frame_step_entry_address` will not match the address that is jumped to.
constexpr u32 marker_body = 12;
// An unguarded step has two stores and a guarded one has one. For the first step 27 + 12 + 2 * 5 +
// 2 makes 51, and 0x10048b4 + 51 is 0x10048e7, the address of its first call in the table.
constexpr u32 marker_store = 5;
// The name copy: 15 dwords into `frame_step_name`.
constexpr u32 frame_step_name_dwords = 15;
// EAX as the second `profile_hook` call of a wrapper finds it. Nothing between the load and that
// call changes it, and the POPAD behind the call discards it.
constexpr u32 frame_step_copy_eax = 12;
// The link end message's call behind the icon's call: MOV AL (5), CMP (7),
// JZ (2), CMP (7), JZ (2).
constexpr u32 link_end_message_call = 23;

// A call through the dword at `pointer`, a six-byte instruction at `at`.
[[nodiscard]] bool call_through(CpuState& c, u32 at, u32 pointer) {
  // The check uses the address of the call instruction itself and comes before the pointer is
  // read, in the order the guest code would meet them.
  recomp::check_flat_ds(c, at);
  // The pointer is read anew at each call, so a changed driver table entry takes effect at the
  // next step that uses it. The return address is six bytes on, not five as for a direct call: the
  // call at 0x1004bf3 returns at 0x1004bf9, where that step's `service_link` call stands.
  return recomp::call_guest_indirect(c, rd32(c, pointer), at + 6);
}

// The work of a step between its calls and its `service_link` call: gives
// `frame_step_done`, `body_leave` or a label to jump to.
u32 run_step_extra(CpuState& c, const FrameStep& s) {
  // Each case leaves the registers and flags as the guest instructions would, because the
  // `service_link` call that follows still sees them. A result other than `frame_step_done` makes
  // `run_frame_step` return without that call.
  switch (s.extra) {
    case FrameStepExtra::none:
      break;
    // Runs right behind `update_pointer_points`, so whatever that call left in the two pointer
    // flags is gone for the rest of the frame.
    case FrameStepExtra::pointer_resets:
      put(c, L::pointer_frame_flag_a, 0);
      put(c, L::pointer_frame_flag_b, 0);
      // An end pointer set to the start of its list makes the list empty. Steps that add sprites
      // must therefore come later in the table than this one, or their entries are lost.
      put(c, L::sprite_draw_list_end, L::sprite_draw_list);
      put(c, L::second_draw_list_end, L::sprite_part_area);
      // The flags are four single bytes, one for each side. They are cleared together before the
      // local side's flag is set, so after this case a change of local side leaves no old flag
      // behind.
      for (u32 side = 0; side < 4; ++side) wr8(c, L::side_frame_flags + side, 0);
      // EBX keeps the side number after the case ends. A side of 0 to 3 lands in the four bytes
      // just cleared; side 2, for example, leaves them as 0, 0, 1, 0.
      c.ebx = get(c, L::local_player_side);
      wr8(c, L::side_frame_flags + c.ebx, 1);
      break;
    // Set after the step's own call. The hold loop in `frame_hold_check` sets the same flag before
    // each of its key polls.
    case FrameStepExtra::key_read_flag:
      put(c, L::key_read_flag, 1);
      break;
    case FrameStepExtra::draw_list_mode:
      put(c, L::draw_list_mode_byte, 0);
      break;
    // CF must be read before anything else touches the flags, since it is the result of the call
    // just made. A jump from here would skip the step's `service_link` call and the rest of the
    // frame.
    case FrameStepExtra::carry_exit:
      // Never taken: the view's render returns with CF clear.
      if (c.cf) return L::fatal_error_exit_14.address;
      break;
    // The compare flags are taken from the value before the clear, because a store does not change
    // flags in the guest. Computing them after the store would show equality in both cases.
    case FrameStepExtra::clear_per_frame_flag: {
      const u8 flag = get(c, L::per_frame_clear_flag);
      recomp::set_compare_flags(c, flag, 0, 1);
      // The store is made only when the flag is set, as the guest's branch has it; memory is left
      // alone when the byte is already 0.
      if (flag != 0) put(c, L::per_frame_clear_flag, 0);
      break;
    }
    // Two conditions have to hold before the message is drawn: link play is on and the message
    // state is not 0. On either early exit the flags stay those of the compare that failed, with
    // ZF set.
    case FrameStepExtra::link_end_message: {
      // Only AL is replaced and the upper three bytes of EAX survive: 0x12345678 with a start mode
      // of 2 becomes 0x12345602. The load comes before both tests, so EAX changes even when no
      // message is drawn.
      c.eax = (c.eax & 0xFFFFFF00u) | get(c, L::start_mode);
      const u8 link = get(c, L::link_play_flag);
      recomp::set_compare_flags(c, link, 0, 1);
      if (link == 0) break;
      const u8 state = get(c, L::link_end_message_state);
      recomp::set_compare_flags(c, state, 0, 1);
      if (state == 0) break;
      // The return address is counted from the end of the icon's call. That call is at 0x100763c
      // and returns at 0x1007641; 23 bytes of tests lead to 0x1007658, and the five-byte call
      // there returns at 0x100765d, the step's `service_link` call.
      DOS_BODY_CALL(c, L::draw_two_line_message, s.calls[0].return_address() + link_end_message_call + 5);
      break;
    }
    // This is the count that `frame_ambient_deadline` adds its random distance to. It moves on
    // only in a frame that gets as far as this step, near the end of the table.
    case FrameStepExtra::frame_count: {
      const u32 count = get(c, L::frame_count);
      // The flags are worked out from the old count and the addend, so this has to use the value
      // read before the store. The count is 32 bits wide and goes from 0xFFFFFFFF back to 0.
      recomp::set_add_flags(c, count, 1, 4);
      put(c, L::frame_count, count + 1);
      break;
    }
  }
  // Also reached when a case did nothing, so the caller goes on to `service_link` in either event.
  return frame_step_done;
}

// The index of the step that has `address` as its entry point `entry`.
std::size_t step_entered_at(u32 address, FrameStepEntry entry) {
  // The address is compared for one kind of entry only. An address that is right for another kind
  // does not match, so the caller has to name the kind together with the address.
  for (std::size_t i = 0; i < frame_steps.size(); ++i)
    if (frame_step_entry_address(frame_steps[i], entry) == address) return i;
  // A jump address and the table disagree, for instance after an edit to a resume address or to
  // one of the byte counts above. Stopping here keeps the frame from going on at a wrong step.
  recomp::panic("no frame step is entered there");
}

// The special entry holds for the step that is found; `run_frame_steps` then runs the steps behind
// it from their wrappers up to the frame-loop tail.
u32 resume_frame_at(CpuState& c, u32 address, FrameStepEntry entry) {
  return run_frame_steps(c, step_entered_at(address, entry), entry);
}

}  // namespace

// Follows one wrapped step from any of its four entry points to the return of its `service_link`
// call. The switch falls through on purpose, so a later entry just leaves out the code before it.
// What that code would have pushed must then already be on the guest stack, since the pops further
// down are still made. Gives `frame_step_done`, or the result that ends the run of steps early.
u32 run_frame_step(CpuState& c, const FrameStep& s, FrameStepEntry entry) {
  const bool guarded = s.form == FrameStepForm::guarded;
  // True unless the guard below finds link play on. An entry at the marker itself comes in behind
  // the guard, so there the marker is stored, or its saved state popped, without a look at
  // `link_play_flag`.
  bool store_marker = true;
  switch (entry) {
    case FrameStepEntry::wrapper:
      // Saves the registers as the previous step left them. The matching pop comes after the name
      // copy, so both hook calls and the copy leave no trace in the registers that the step's own
      // calls receive.
      recomp::push_all_registers(c);
      c.edx = L::report_heading_text;
      [[fallthrough]];
    case FrameStepEntry::after_heading_load:
      // An entry after the heading load arrives here with EDX as the jump left it; only EBX and
      // EAX are given fixed values before the hook call.
      c.ebx = 0;
      c.eax = 0;
      DOS_BODY_CALL(c, L::profile_hook, s.wrapper_start() + heading_call + 5);
      c.edx = s.name_text;
      // At the resume address, behind the name text.
      c.eax = frame_step_copy_eax;
      // The length is fixed at 15 dwords, or 60 bytes, whatever the text's own length. The first
      // step has only 21 bytes from its name text to its resume address, so the copy also takes
      // bytes of the code behind the text. `frame_step_name` therefore needs room for 60 bytes.
      c.ecx = frame_step_name_dwords;
      c.ebx = 0;
      // The flags of a register cleared by XOR: a zero result of four bytes. The loads around it
      // do not change flags, so these are what the hook call sees.
      recomp::set_logic_flags(c, 0, 4);
      c.esi = c.edx;
      c.edi = L::frame_step_name;
      // The dword copy works from ESI, EDI and ECX, so the three must be loaded by now. It leaves
      // them changed, which the pop below undoes.
      recomp::move_string(c, 4, 1);
      DOS_BODY_CALL(c, L::profile_hook, s.resume + copy_call + 5);
      // For an entry at the wrapper this takes back the block pushed above. For an entry after the
      // heading load no push was made here, so the block must have been on the guest stack before
      // the jump.
      recomp::pop_all_registers(c);
      // A guarded step leaves out its marker while link play is on; the step's calls run in either
      // case. The compare flags set here outlive the marker, because the marker code saves and
      // restores them.
      if (guarded) {
        const u8 link = get(c, L::link_play_flag);
        recomp::set_compare_flags(c, link, 0, 1);
        store_marker = link == 0;
      }
      [[fallthrough]];
    case FrameStepEntry::marker_save:
      // The same variable decides the pushes here and the pops below. Testing `link_play_flag` a
      // second time instead could unbalance the guest stack if the two answers differed.
      if (store_marker) {
        recomp::push_all_registers(c);
        // The flags go on top of the register block, since the marker's subtraction would
        // otherwise destroy the flags of the guard's compare.
        recomp::push32(c, recomp::pack_eflags(c));
        c.eax = s.marker();
        // Both forms write the marker here, but only the unguarded form also writes
        // `frame_step_offset`. During a guarded step that variable still holds the marker of the
        // last unguarded one. This difference is the second five-byte store that
        // `frame_step_entry_address` counts.
        put(c, L::link_trace_address, c.eax);
        if (!guarded) put(c, L::frame_step_offset, c.eax);
      }
      [[fallthrough]];
    case FrameStepEntry::marker_restore:
      // An entry at this point has pushed nothing itself, so the saved flags must be on top of the
      // guest stack with the register block below them.
      if (store_marker) {
        // Pops in the reverse order of the pushes, flags first. Swapping the two would load the
        // flags word into a register and shift the others by four bytes.
        recomp::unpack_eflags(c, recomp::pop32(c));
        recomp::pop_all_registers(c);
      }
      break;
  }
  // The calls run in table order, and each starts with the registers and flags the one before it
  // left. A call that does not come back normally ends the step at once, without the extra work or
  // `service_link`.
  for (const FrameStepCall& call : s.step_calls()) {
    // A direct call is five bytes long and a call through a pointer six, so the two kinds form
    // their return addresses differently. The table's `at` is the address of the call instruction
    // in both.
    if (call.through_pointer) {
      GUEST_GO_ON_OR(call_through(c, call.at, call.target), body_leave);
    } else {
      DOS_BODY_CALL(c, recomp::Routine{call.target}, call.return_address());
    }
  }
  // Runs after the calls because `carry_exit` reads the CF that the last call left, and before
  // `service_link`, which could change it.
  const u32 next = run_step_extra(c, s);
  if (next != frame_step_done) return next;
  // The last act of a step that finishes normally. The call is five bytes long, so its return
  // address is the first byte behind the step: 0x10048ec + 5 gives 0x10048f1 for the first one.
  DOS_BODY_CALL(c, L::service_link, s.link_call + 5);
  return frame_step_done;
}

// Must agree with the fallthrough order in `run_frame_step`, since `step_entered_at` finds a step
// by comparing these results with a jump address.
u32 frame_step_entry_address(const FrameStep& s, FrameStepEntry entry) {
  // The guard's 9 bytes lie before the marker, so they count only for the guarded form. The
  // guarded step with resume address 0x1004e1e has its marker at 0x1004e1e + 27 + 9, which is
  // 0x1004e42.
  const u32 marker = s.resume + marker_start + (s.form == FrameStepForm::guarded ? marker_guard : 0);
  switch (entry) {
    case FrameStepEntry::wrapper:
      return s.wrapper_start();
    case FrameStepEntry::after_heading_load:
      return s.wrapper_start() + heading_load_end;
    case FrameStepEntry::marker_save:
      return marker;
    // This is the address of the POPFD, behind the last store. For the unguarded step that resumes
    // at 0x1005226 the marker is at 0x1005241, and 12 + 2 * 5 bytes on gives 0x1005257, two bytes
    // before its first call at 0x1005259.
    case FrameStepEntry::marker_restore:
      return marker + marker_body + marker_store * (s.form == FrameStepForm::guarded ? 1 : 2);
  }
  // Reached only with a value that is none of the four entries. No step has the address 0, so a
  // search with it finds nothing.
  return 0;
}

// Finds a step by the address of its name text and not by a number, so inserting a step in the
// table does not upset callers. 0x1004907, for example, gives index 1. An unknown address ends in
// a panic, not in a default index.
std::size_t frame_step_index(u32 name_text) {
  for (std::size_t i = 0; i < frame_steps.size(); ++i)
    if (frame_steps[i].name_text == name_text) return i;
  recomp::panic("no frame step has that name text");
}

// Runs the table from `first` to its end and gives the label where the frame goes on. With `first`
// equal to the table's size no step runs and the result is the frame-loop tail at once.
u32 run_frame_steps(CpuState& c, std::size_t first, FrameStepEntry entry) {
  for (std::size_t i = first; i < frame_steps.size(); ++i) {
    // Only the first step may start in its middle. Using `entry` for the later ones too would skip
    // their pushes and leave their pops to take foreign data off the guest stack.
    const u32 next = run_frame_step(c, frame_steps[i], i == first ? entry : FrameStepEntry::wrapper);
    // Either a label to jump to or `body_leave`. It goes to the caller unchanged, and the
    // remaining steps of this frame do not run.
    if (next != frame_step_done) return next;
  }
  return L::frame_loop_tail;
}

// 0x1004808: the ambient-sound deadline is reached; a new one 0 to 127
// frames on.
u32 frame_ambient_deadline(CpuState& c) {
  // The call is the first instruction at the label and five bytes long, hence the return address.
  // It comes first because the random number it leaves in EAX is the distance used below.
  DOS_BODY_CALL(c, L::random_second_stream, L::frame_ambient_deadline_label + 5);
  // Keeps the low seven bits of the random number: 300 becomes 44, so at a frame count of 1000 the
  // next deadline is 1044. A result of 0 puts the deadline on the current frame.
  c.eax &= 127;
  put(c, L::ambient_sound_deadline, get(c, L::frame_count) + c.eax);
  // Set together with the new deadline, then control runs on into the hold check just as the guest
  // code does.
  put(c, L::ambient_sound_due, 1);
  return frame_hold_check(c);
}

// 0x1004822: the hold loop while `frame_hold_flag` is set (Alt lets the game
// run on, Ctrl one frame), the tally copy, then the steps.
u32 frame_hold_check(CpuState& c) {
  // Gives only the address that the numbered return points of this piece belong to. The numbers
  // follow the order of its calls, so adding or moving a call means numbering them again.
  constexpr recomp::Routine self{L::frame_hold_check_label};
  // The flag is tested once, before the loop. Inside the loop only the two keys decide, so a
  // change of the flag by one of the calls does not end the hold by itself.
  if (get(c, L::frame_hold_flag) != 0) {
    // No step of the frame runs while this loop turns, so the frame count stands still too. It
    // ends on Alt or Ctrl, or when one of its calls leaves the body.
    for (;;) {
      // Set again on each pass, before the poll, so that a poll which changes the flag does not
      // affect the next one.
      put(c, L::key_read_flag, 1);
      // Gives its answer in two parts that are tested together below: AL counts only when CF is
      // set.
      DOS_BODY_CALL(c, L::poll_key, recomp::return_point(self, 1));
      if (c.cf && (c.eax & 0xFF) == 91) DOS_BODY_CALL(c, L::profile_hook, recomp::return_point(self, 2));
      // Loaded again on each pass because the calls above may have changed ESI. It is the offset
      // to be added to the addresses of the key bytes.
      c.esi = get(c, L::keyboard_block_offset);
      // Alt is tested before Ctrl, so with both held the hold ends for good. Clearing the flag is
      // what makes the next frame pass the check above without stopping.
      if (rd8(c, L::keyboard_alt_key + c.esi) != 0) {
        put(c, L::frame_hold_flag, 0);
        break;
      }
      // Ctrl leaves `frame_hold_flag` set, so one frame runs and the next check holds again. The
      // wait for the key's release comes first; without it a key held down would let frame after
      // frame through. `service_check` is the only call in that wait.
      if (rd8(c, L::keyboard_ctrl_key + c.esi) != 0) {
        while (rd8(c, L::keyboard_ctrl_key + c.esi) != 0) recomp::service_check(c);
        break;
      }
      // Reached when neither key is down. It gives the hold loop a service point on each pass, as
      // the wait for Ctrl has on its own.
      recomp::service_check(c);
    }
  }
  // Taken after the hold has ended, so a change of `running_tally` during the hold belongs to the
  // start value and not to this frame.
  put(c, L::tally_at_frame_start, get(c, L::running_tally));
  if (get(c, L::frame_debug_switch) != 0) DOS_BODY_CALL(c, L::profile_hook, recomp::return_point(self, 3));
  // The call stands directly before the first step's wrapper, so the wrapper's start is its return
  // address. The other steps follow the `service_link` call of the step before them in the same
  // way.
  DOS_BODY_CALL(c, L::service_link, frame_steps[0].wrapper_start());
  return run_frame_steps(c, 0);
}

// Nothing needs to be on the guest stack beforehand: the step is entered at its wrapper and makes
// its own pushes. The steps before it in the table are left out.
u32 frame_resume_side_end_tests(CpuState& c) {
  return resume_frame_at(c, L::frame_resume_side_end_tests.address, FrameStepEntry::wrapper);
}

// The jump must come with a PUSHAD block on the guest stack, because this entry lies behind the
// wrapper's push and the pop after the name copy still takes one. EDX is passed to the first hook
// call as it stands.
u32 frame_resume_hidden_message(CpuState& c) {
  return resume_frame_at(c, L::frame_resume_hidden_message.address, FrameStepEntry::after_heading_load);
}

// Enters behind the name copy and behind any guard, so `frame_step_name` keeps its old text and
// the marker is written even in link play. The registers and flags of the jump are saved and
// restored around the marker and reach the step's calls unchanged.
u32 frame_resume_side_order_words(CpuState& c) {
  return resume_frame_at(c, L::frame_resume_side_order_words.address, FrameStepEntry::marker_save);
}

// Enters behind the stores, so no marker is written. The guest stack must hold the saved flags on
// top of a PUSHAD block, and the step's calls then run with the registers and flags taken from
// there.
u32 frame_resume_view_size_keep(CpuState& c) {
  return resume_frame_at(c, L::frame_resume_view_size_keep.address, FrameStepEntry::marker_restore);
}

// The steps: name text, resume address, form, calls (at, routine or pointer
// variable), extra work, `service_link` call.
constexpr std::array<FrameStep, 119> frame_steps{{
    {L::frame_step_name_text_100489f.address, 0x10048b4, FrameStepForm::unguarded, 1, {{{0x10048e7, L::reclaim_unused_path_nodes.address, false}}}, FrameStepExtra::none, 0x10048ec},  // first 1
    {L::frame_step_name_text_1004907.address, 0x100491b, FrameStepForm::unguarded, 1, {{{0x100494e, L::reset_frame_cue_bytes.address, false}}}, FrameStepExtra::none, 0x1004953},  // first 2
    {L::frame_step_name_text_100496e.address, 0x100497d, FrameStepForm::unguarded, 4, {{{0x10049b0, L::update_selection_band.address, false}, {0x10049b5, L::check_side_order_253.address, false}, {0x10049ba, L::check_order_245.address, false}, {0x10049bf, L::update_band_corners.address, false}}}, FrameStepExtra::none, 0x10049c4},  // first 3
    {L::frame_step_name_text_10049df.address, 0x10049f7, FrameStepForm::unguarded, 1, {{{0x1004a2a, L::release_button_latch.address, false}}}, FrameStepExtra::none, 0x1004a2f},  // first 4
    {L::frame_step_name_text_1004a4a.address, 0x1004a54, FrameStepForm::unguarded, 1, {{{0x1004a87, L::advance_frame_phase_counters.address, false}}}, FrameStepExtra::none, 0x1004a8c},  // first 5
    {L::frame_step_name_text_1004aa7.address, 0x1004ab4, FrameStepForm::unguarded, 1, {{{0x1004ae7, L::process_pending_point.address, false}}}, FrameStepExtra::none, 0x1004aec},  // first 6
    {L::frame_step_name_text_1004b07.address, 0x1004b15, FrameStepForm::unguarded, 1, {{{0x1004b48, L::update_pointer_points.address, false}}}, FrameStepExtra::pointer_resets, 0x1004b9a},  // first 7
    {L::frame_step_name_text_1004bb5.address, 0x1004bbc, FrameStepForm::guarded, 1, {{{0x1004bf3, driver_slot(10), true}}}, FrameStepExtra::none, 0x1004bf9},  // first 8
    {L::frame_step_name_text_1004c14.address, 0x1004c21, FrameStepForm::guarded, 1, {{{0x1004c58, L::update_map_cells_step.address, false}}}, FrameStepExtra::none, 0x1004c5d},  // first 9
    {L::frame_step_name_text_1004c78.address, 0x1004c8b, FrameStepForm::guarded, 1, {{{0x1004cc2, L::draw_structures.address, false}}}, FrameStepExtra::none, 0x1004cc7},  // first 10
    {L::frame_step_name_text_1004ce2.address, 0x1004cec, FrameStepForm::guarded, 1, {{{0x1004d23, L::add_terrain_sprites.address, false}}}, FrameStepExtra::none, 0x1004d28},  // first 11
    {L::frame_step_name_text_1004d43.address, 0x1004d58, FrameStepForm::guarded, 1, {{{0x1004d8f, L::play_terrain_sounds.address, false}}}, FrameStepExtra::none, 0x1004d94},  // first 12
    {L::frame_step_name_text_1004daf.address, 0x1004dbc, FrameStepForm::guarded, 1, {{{0x1004df3, L::update_map_areas.address, false}}}, FrameStepExtra::none, 0x1004df8},  // first 13
    {L::frame_step_name_text_1004e13.address, 0x1004e1e, FrameStepForm::guarded, 1, {{{0x1004e55, L::update_side_order_words.address, false}}}, FrameStepExtra::none, 0x1004e5a},  // first 14
    {L::frame_step_name_text_1004e75.address, 0x1004e87, FrameStepForm::guarded, 1, {{{0x1004ebe, L::track_pointer_regions.address, false}}}, FrameStepExtra::none, 0x1004ec3},  // first 15
    {L::frame_step_name_text_1004ede.address, 0x1004eed, FrameStepForm::guarded, 1, {{{0x1004f24, L::draw_status_panel.address, false}}}, FrameStepExtra::none, 0x1004f29},  // first 16
    {L::frame_step_name_text_1004f44.address, 0x1004f59, FrameStepForm::guarded, 1, {{{0x1004f90, L::draw_map_items.address, false}}}, FrameStepExtra::none, 0x1004f95},  // first 17
    {L::frame_step_name_text_1004fb0.address, 0x1004fc3, FrameStepForm::guarded, 1, {{{0x1004ffa, L::draw_object_overlays.address, false}}}, FrameStepExtra::none, 0x1004fff},  // first 18
    {L::frame_step_name_text_100501a.address, 0x1005024, FrameStepForm::unguarded, 1, {{{0x1005057, L::run_event_log_step.address, false}}}, FrameStepExtra::none, 0x100505c},  // first 19
    {L::frame_step_name_text_1005077.address, 0x100508f, FrameStepForm::unguarded, 1, {{{0x10050c2, L::update_side_territory_bytes.address, false}}}, FrameStepExtra::none, 0x10050c7},  // first 20
    {L::frame_step_name_text_10050e2.address, 0x10050f3, FrameStepForm::guarded, 1, {{{0x100512a, L::update_pointer_targets.address, false}}}, FrameStepExtra::key_read_flag, 0x1005136},  // first 21
    {L::frame_step_name_text_1005151.address, 0x1005160, FrameStepForm::unguarded, 1, {{{0x1005193, L::poll_hotspots.address, false}}}, FrameStepExtra::none, 0x1005198},  // first 22
    {L::frame_step_name_text_10051b3.address, 0x10051c7, FrameStepForm::unguarded, 1, {{{0x10051fa, L::space_select_step.address, false}}}, FrameStepExtra::none, 0x10051ff},  // first 23
    {L::frame_step_name_text_100521a.address, 0x1005226, FrameStepForm::unguarded, 1, {{{0x1005259, L::view_size_keep_step.address, false}}}, FrameStepExtra::none, 0x100525e},  // first 24
    {L::frame_step_name_text_1005279.address, 0x100528b, FrameStepForm::unguarded, 1, {{{0x10052be, L::check_frame_deadline.address, false}}}, FrameStepExtra::none, 0x10052c3},  // first 25
    {L::frame_step_name_text_10052de.address, 0x10052e9, FrameStepForm::unguarded, 1, {{{0x100531c, L::side_cue_step_a.address, false}}}, FrameStepExtra::none, 0x1005321},  // first 26
    {L::frame_step_name_text_100533c.address, 0x1005347, FrameStepForm::unguarded, 1, {{{0x100537a, L::side_report_step_a.address, false}}}, FrameStepExtra::none, 0x100537f},  // first 27
    {L::frame_step_name_text_100539a.address, 0x10053ad, FrameStepForm::unguarded, 1, {{{0x10053e0, L::side_cue_step_b.address, false}}}, FrameStepExtra::none, 0x10053e5},  // first 28
    {L::frame_step_name_text_1005400.address, 0x100540a, FrameStepForm::unguarded, 1, {{{0x100543d, L::random_event_step.address, false}}}, FrameStepExtra::none, 0x1005442},  // first 29
    {L::frame_step_name_text_100545d.address, 0x1005473, FrameStepForm::unguarded, 1, {{{0x10054a6, L::side_report_step_b.address, false}}}, FrameStepExtra::none, 0x10054ab},  // first 30
    {L::frame_step_name_text_10054c6.address, 0x10054da, FrameStepForm::unguarded, 1, {{{0x100550d, L::side_report_step_c.address, false}}}, FrameStepExtra::none, 0x1005512},  // first 31
    {L::frame_step_name_text_100552d.address, 0x100553d, FrameStepForm::unguarded, 1, {{{0x1005570, L::submit_unit_task_orders.address, false}}}, FrameStepExtra::none, 0x1005575},  // first 32
    {L::frame_step_name_text_1005590.address, 0x10055a4, FrameStepForm::unguarded, 1, {{{0x10055d7, L::update_object_action_timers.address, false}}}, FrameStepExtra::none, 0x10055dc},  // first 33
    {L::frame_step_name_text_10055f7.address, 0x1005601, FrameStepForm::unguarded, 1, {{{0x1005634, L::update_all_objects.address, false}}}, FrameStepExtra::none, 0x1005639},  // first 34
    {L::frame_step_name_text_1005654.address, 0x100565f, FrameStepForm::unguarded, 1, {{{0x1005692, L::run_computer_player.address, false}}}, FrameStepExtra::none, 0x1005697},  // first 35
    {L::frame_step_name_text_10056b2.address, 0x10056c3, FrameStepForm::unguarded, 1, {{{0x10056f6, L::update_structure_markers.address, false}}}, FrameStepExtra::none, 0x10056fb},  // first 36
    {L::frame_step_name_text_1005716.address, 0x1005721, FrameStepForm::guarded, 1, {{{0x1005758, L::update_map_display.address, false}}}, FrameStepExtra::none, 0x100575d},  // first 37
    {L::frame_step_name_text_1005778.address, 0x1005786, FrameStepForm::unguarded, 1, {{{0x10057b9, L::update_side_states.address, false}}}, FrameStepExtra::none, 0x10057be},  // first 38
    {L::frame_step_name_text_10057d9.address, 0x10057e4, FrameStepForm::unguarded, 1, {{{0x1005817, L::update_group_routes.address, false}}}, FrameStepExtra::none, 0x100581c},  // first 39
    {L::frame_step_name_text_1005837.address, 0x1005841, FrameStepForm::unguarded, 1, {{{0x1005874, L::update_timed_sprites.address, false}}}, FrameStepExtra::none, 0x1005879},  // middle 1
    {L::frame_step_name_text_1005894.address, 0x10058a1, FrameStepForm::guarded, 1, {{{0x10058d8, L::update_all_map_items.address, false}}}, FrameStepExtra::none, 0x10058dd},  // middle 2
    {L::frame_step_name_text_10058f8.address, 0x1005906, FrameStepForm::unguarded, 1, {{{0x1005939, L::update_combat_visuals.address, false}}}, FrameStepExtra::none, 0x100593e},  // middle 3
    {L::frame_step_name_text_1005959.address, 0x100596a, FrameStepForm::unguarded, 1, {{{0x100599d, L::update_map_marks.address, false}}}, FrameStepExtra::none, 0x10059a2},  // middle 4
    {L::frame_step_name_text_10059bd.address, 0x10059cc, FrameStepForm::unguarded, 1, {{{0x10059ff, L::update_oneshot_animations.address, false}}}, FrameStepExtra::none, 0x1005a04},  // middle 5
    {L::frame_step_name_text_1005a1f.address, 0x1005a35, FrameStepForm::guarded, 1, {{{0x1005a6c, L::update_map_sprites.address, false}}}, FrameStepExtra::none, 0x1005a71},  // middle 6
    {L::frame_step_name_text_1005a8c.address, 0x1005a9f, FrameStepForm::unguarded, 1, {{{0x1005ad2, L::update_route_hop_table.address, false}}}, FrameStepExtra::none, 0x1005ad7},  // middle 7
    {L::frame_step_name_text_1005af2.address, 0x1005afd, FrameStepForm::guarded, 1, {{{0x1005b34, L::update_all_movers.address, false}}}, FrameStepExtra::none, 0x1005b39},  // middle 8
    {L::frame_step_name_text_1005b54.address, 0x1005b5d, FrameStepForm::guarded, 1, {{{0x1005b94, L::run_movers_effects_pass.address, false}}}, FrameStepExtra::none, 0x1005b99},  // middle 9
    {L::frame_step_name_text_1005bb4.address, 0x1005bbf, FrameStepForm::unguarded, 1, {{{0x1005bf2, L::draw_side_sprite_lists.address, false}}}, FrameStepExtra::none, 0x1005bf7},  // middle 10
    {L::frame_step_name_text_1005c12.address, 0x1005c1f, FrameStepForm::guarded, 1, {{{0x1005c56, L::spawn_level_movers.address, false}}}, FrameStepExtra::none, 0x1005c5b},  // middle 11
    {L::frame_step_name_text_1005c76.address, 0x1005c89, FrameStepForm::unguarded, 1, {{{0x1005cbc, L::draw_marker_sprites.address, false}}}, FrameStepExtra::none, 0x1005cc1},  // middle 12
    {L::frame_step_name_text_1005cdc.address, 0x1005ce6, FrameStepForm::unguarded, 1, {{{0x1005d19, L::update_wandering_sprites.address, false}}}, FrameStepExtra::draw_list_mode, 0x1005d25},  // middle 13
    {L::frame_step_name_text_1005d40.address, 0x1005d4f, FrameStepForm::unguarded, 1, {{{0x1005d82, L::draw_sprite_draw_list.address, false}}}, FrameStepExtra::none, 0x1005d87},  // middle 14
    {L::frame_step_name_text_1005da2.address, 0x1005dae, FrameStepForm::unguarded, 1, {{{0x1005de1, L::update_effects.address, false}}}, FrameStepExtra::none, 0x1005de6},  // middle 15
    {L::frame_step_name_text_1005e01.address, 0x1005e0c, FrameStepForm::unguarded, 1, {{{0x1005e3f, L::update_pixel_particles.address, false}}}, FrameStepExtra::none, 0x1005e44},  // middle 16
    {L::frame_step_name_text_1005e5f.address, 0x1005e6d, FrameStepForm::unguarded, 1, {{{0x1005ea0, L::pulse_counter_step.address, false}}}, FrameStepExtra::none, 0x1005ea5},  // middle 17
    {L::frame_step_name_text_1005ec0.address, 0x1005ed2, FrameStepForm::unguarded, 1, {{{0x1005f05, L::update_small_animations.address, false}}}, FrameStepExtra::none, 0x1005f0a},  // middle 18
    {L::frame_step_name_text_1005f25.address, 0x1005f34, FrameStepForm::unguarded, 1, {{{0x1005f67, L::update_all_shots.address, false}}}, FrameStepExtra::none, 0x1005f6c},  // middle 19
    {L::frame_step_name_text_1005f87.address, 0x1005f96, FrameStepForm::unguarded, 1, {{{0x1005fc9, L::update_local_structures_kind8.address, false}}}, FrameStepExtra::none, 0x1005fce},  // middle 20
    {L::frame_step_name_text_1005fe9.address, 0x1005ffc, FrameStepForm::unguarded, 1, {{{0x100602f, L::check_selected_object.address, false}}}, FrameStepExtra::none, 0x1006034},  // middle 21
    {L::frame_step_name_text_100604f.address, 0x1006065, FrameStepForm::unguarded, 1, {{{0x1006098, L::check_pointer_over_structure.address, false}}}, FrameStepExtra::none, 0x100609d},  // middle 22
    {L::frame_step_name_text_10060b8.address, 0x10060c3, FrameStepForm::unguarded, 1, {{{0x10060f6, L::apply_pending_delta.address, false}}}, FrameStepExtra::none, 0x10060fb},  // middle 23
    {L::frame_step_name_text_1006116.address, 0x1006127, FrameStepForm::unguarded, 1, {{{0x100615a, L::run_side_end_tests.address, false}}}, FrameStepExtra::none, 0x100615f},  // middle 24
    {L::frame_step_name_text_100617a.address, 0x1006186, FrameStepForm::guarded, 1, {{{0x10061bd, L::update_map_triggers.address, false}}}, FrameStepExtra::none, 0x10061c2},  // middle 25
    {L::frame_step_name_text_10061dd.address, 0x10061e8, FrameStepForm::guarded, 1, {{{0x100621f, L::draw_selection_marks.address, false}}}, FrameStepExtra::none, 0x1006224},  // middle 26
    {L::frame_step_name_text_100623f.address, 0x100624d, FrameStepForm::unguarded, 1, {{{0x1006280, L::draw_selection_band.address, false}}}, FrameStepExtra::none, 0x1006285},  // middle 27
    {L::frame_step_name_text_10062a0.address, 0x10062b4, FrameStepForm::unguarded, 1, {{{0x10062e7, L::draw_pointer_circle.address, false}}}, FrameStepExtra::none, 0x10062ec},  // middle 28
    {L::frame_step_name_text_1006307.address, 0x1006316, FrameStepForm::unguarded, 1, {{{0x1006349, L::draw_pointer_image_step.address, false}}}, FrameStepExtra::none, 0x100634e},  // middle 29
    {L::frame_step_name_text_1006369.address, 0x1006378, FrameStepForm::guarded, 1, {{{0x10063af, L::draw_usage_meter.address, false}}}, FrameStepExtra::none, 0x10063b4},  // middle 30
    {L::frame_step_name_text_10063cf.address, 0x10063e0, FrameStepForm::guarded, 1, {{{0x1006417, L::update_pointer_targets.address, false}}}, FrameStepExtra::none, 0x100641c},  // middle 31
    {L::frame_step_name_text_1006437.address, 0x100644a, FrameStepForm::guarded, 1, {{{0x1006481, L::draw_current_object_marks.address, false}}}, FrameStepExtra::none, 0x1006486},  // middle 32
    {L::frame_step_name_text_10064a1.address, 0x10064b3, FrameStepForm::guarded, 1, {{{0x10064ea, L::draw_object_marks.address, false}}}, FrameStepExtra::none, 0x10064ef},  // middle 33
    {L::frame_step_name_text_100650a.address, 0x100651b, FrameStepForm::guarded, 1, {{{0x1006552, L::draw_pointed_object_label.address, false}}}, FrameStepExtra::none, 0x1006557},  // middle 34
    {L::frame_step_name_text_1006572.address, 0x100657e, FrameStepForm::unguarded, 1, {{{0x10065b1, L::key_sequence_step_a.address, false}}}, FrameStepExtra::none, 0x10065b6},  // middle 35
    {L::frame_step_name_text_10065d1.address, 0x10065db, FrameStepForm::unguarded, 1, {{{0x100660e, L::key_sequence_step_b.address, false}}}, FrameStepExtra::none, 0x1006613},  // middle 36
    {L::frame_step_name_text_100662e.address, 0x1006641, FrameStepForm::guarded, 1, {{{0x1006678, L::run_panel_pointer_step.address, false}}}, FrameStepExtra::none, 0x100667d},  // middle 37
    {L::frame_step_name_text_1006698.address, 0x10066a7, FrameStepForm::guarded, 1, {{{0x10066de, driver_slot(28), true}}}, FrameStepExtra::none, 0x10066e4},  // middle 38
    {L::frame_step_name_text_10066ff.address, 0x100670f, FrameStepForm::guarded, 1, {{{0x1006746, driver_slot(31), true}}}, FrameStepExtra::none, 0x100674c},  // middle 39
    {L::frame_step_name_text_1006767.address, 0x100677a, FrameStepForm::unguarded, 1, {{{0x10067ad, L::update_sound_cues.address, false}}}, FrameStepExtra::none, 0x10067b2},  // middle 40
    {L::frame_step_name_text_10067cd.address, 0x10067e2, FrameStepForm::unguarded, 1, {{{0x1006815, L::empty_frame_step_last.address, false}}}, FrameStepExtra::none, 0x100681a},  // middle 41
    {L::frame_step_name_text_1006835.address, 0x1006844, FrameStepForm::unguarded, 1, {{{0x1006877, L::choose_panel_graphic_set.address, false}}}, FrameStepExtra::none, 0x100687c},  // last 1
    {L::frame_step_name_text_1006897.address, 0x10068aa, FrameStepForm::unguarded, 1, {{{0x10068dd, L::copy_panel_blocks_step.address, false}}}, FrameStepExtra::none, 0x10068e2},  // last 2
    {L::frame_step_name_text_10068fd.address, 0x100690f, FrameStepForm::unguarded, 1, {{{0x1006942, L::play_random_ambient_sound.address, false}}}, FrameStepExtra::none, 0x1006947},  // last 3
    {L::frame_step_name_text_1006962.address, 0x1006970, FrameStepForm::unguarded, 1, {{{0x10069a3, L::draw_second_hidden_message.address, false}}}, FrameStepExtra::none, 0x10069a8},  // last 4
    {L::frame_step_name_text_10069c3.address, 0x10069cf, FrameStepForm::unguarded, 1, {{{0x1006a02, L::draw_hidden_message_step.address, false}}}, FrameStepExtra::none, 0x1006a07},  // last 5
    {L::frame_step_name_text_1006a22.address, 0x1006a34, FrameStepForm::guarded, 1, {{{0x1006a6b, L::draw_object_number_labels.address, false}}}, FrameStepExtra::none, 0x1006a70},  // last 6
    {L::frame_step_name_text_1006a8b.address, 0x1006a9d, FrameStepForm::guarded, 1, {{{0x1006ad4, L::draw_saved_sprite.address, false}}}, FrameStepExtra::none, 0x1006ad9},  // last 7
    {L::frame_step_name_text_1006af4.address, 0x1006aff, FrameStepForm::guarded, 1, {{{0x1006b36, L::format_counter_if_enabled.address, false}}}, FrameStepExtra::none, 0x1006b3b},  // last 8
    {L::frame_step_name_text_1006b56.address, 0x1006b67, FrameStepForm::guarded, 1, {{{0x1006b9e, L::draw_group_info_text.address, false}}}, FrameStepExtra::none, 0x1006ba3},  // last 9
    {L::frame_step_name_text_1006bbe.address, 0x1006bd2, FrameStepForm::guarded, 1, {{{0x1006c09, L::draw_map_info_text.address, false}}}, FrameStepExtra::none, 0x1006c0e},  // last 10
    {L::frame_step_name_text_1006c29.address, 0x1006c3b, FrameStepForm::guarded, 1, {{{0x1006c72, L::empty_ai_step.address, false}}}, FrameStepExtra::none, 0x1006c77},  // last 11
    {L::frame_step_name_text_1006c92.address, 0x1006ca7, FrameStepForm::guarded, 1, {{{0x1006cde, L::layout_structure_icons.address, false}}}, FrameStepExtra::none, 0x1006ce3},  // last 12
    {L::frame_step_name_text_1006cfe.address, 0x1006d0c, FrameStepForm::guarded, 1, {{{0x1006d43, L::draw_value_text.address, false}}}, FrameStepExtra::none, 0x1006d48},  // last 13
    {L::frame_step_name_text_1006d63.address, 0x1006d75, FrameStepForm::guarded, 1, {{{0x1006dac, L::object_type_update_hub.address, false}}}, FrameStepExtra::none, 0x1006db1},  // last 14
    {L::frame_step_name_text_1006dcc.address, 0x1006de8, FrameStepForm::guarded, 1, {{{0x1006e1f, L::pointer_panel_step.address, false}}}, FrameStepExtra::none, 0x1006e24},  // last 15
    {L::frame_step_name_text_1006e3f.address, 0x1006e52, FrameStepForm::guarded, 1, {{{0x1006e89, L::update_side1_structures.address, false}}}, FrameStepExtra::none, 0x1006e8e},  // last 16
    {L::frame_step_name_text_1006ea9.address, 0x1006ec6, FrameStepForm::unguarded, 1, {{{0x1006ef9, L::side_music_step.address, false}}}, FrameStepExtra::none, 0x1006efe},  // last 17
    {L::frame_step_name_text_1006f19.address, 0x1006f2f, FrameStepForm::unguarded, 1, {{{0x1006f62, L::update_map_item_flags.address, false}}}, FrameStepExtra::none, 0x1006f67},  // last 18
    {L::frame_step_name_text_1006f82.address, 0x1006f8f, FrameStepForm::unguarded, 2, {{{0x1006fc2, L::tick_frame_countdown.address, false}, {0x1006fc7, L::flag_local_marked_objects.address, false}}}, FrameStepExtra::none, 0x1006fcc},  // last 19
    {L::frame_step_name_text_1006fe7.address, 0x1006ffa, FrameStepForm::unguarded, 3, {{{0x100702d, L::level_statistics_step.address, false}, {0x1007032, driver_slot(32), true}, {0x1007038, L::call_player_type_handler.address, false}}}, FrameStepExtra::none, 0x100703d},  // last 20
    {L::frame_step_name_text_1007058.address, 0x100706b, FrameStepForm::guarded, 1, {{{0x10070a2, L::render_game_view.address, false}}}, FrameStepExtra::carry_exit, 0x10070ad},  // last 21
    {L::frame_step_name_text_10070c8.address, 0x10070dd, FrameStepForm::guarded, 1, {{{0x1007114, L::draw_screen_messages.address, false}}}, FrameStepExtra::none, 0x1007119},  // last 22
    {L::frame_step_name_text_1007134.address, 0x1007146, FrameStepForm::guarded, 1, {{{0x100717d, L::draw_link_message_input.address, false}}}, FrameStepExtra::none, 0x1007182},  // last 23
    {L::frame_step_name_text_100719d.address, 0x10071ab, FrameStepForm::guarded, 1, {{{0x10071e2, L::empty_pointer_step_a.address, false}}}, FrameStepExtra::none, 0x10071e7},  // last 24
    {L::frame_step_name_text_1007202.address, 0x1007213, FrameStepForm::guarded, 1, {{{0x100724a, L::empty_pointer_step_b.address, false}}}, FrameStepExtra::clear_per_frame_flag, 0x100725f},  // last 25
    {L::frame_step_name_text_100727a.address, 0x100728f, FrameStepForm::unguarded, 1, {{{0x10072c2, L::panel_animation_step.address, false}}}, FrameStepExtra::none, 0x10072c7},  // last 26
    {L::frame_step_name_text_10072e2.address, 0x10072f3, FrameStepForm::unguarded, 1, {{{0x1007326, L::call_player_type_handler.address, false}}}, FrameStepExtra::none, 0x100732b},  // last 27
    {L::frame_step_name_text_1007346.address, 0x100735b, FrameStepForm::unguarded, 1, {{{0x100738e, L::process_link_player_records.address, false}}}, FrameStepExtra::none, 0x1007393},  // last 28
    {L::frame_step_name_text_10073ae.address, 0x10073c2, FrameStepForm::unguarded, 1, {{{0x10073f5, L::send_queued_link_packet.address, false}}}, FrameStepExtra::none, 0x10073fa},  // last 29
    {L::frame_step_name_text_1007415.address, 0x1007428, FrameStepForm::unguarded, 1, {{{0x100745b, L::process_player_link_buffers.address, false}}}, FrameStepExtra::none, 0x1007460},  // last 30
    {L::frame_step_name_text_100747b.address, 0x1007485, FrameStepForm::unguarded, 1, {{{0x10074b8, L::empty_link_step.address, false}}}, FrameStepExtra::none, 0x10074bd},  // last 31
    {L::frame_step_name_text_10074d8.address, 0x10074e8, FrameStepForm::unguarded, 1, {{{0x100751b, L::empty_map_setup_step.address, false}}}, FrameStepExtra::none, 0x1007520},  // last 32
    {L::frame_step_name_text_100753b.address, 0x1007545, FrameStepForm::unguarded, 1, {{{0x1007578, L::link_check_step.address, false}}}, FrameStepExtra::none, 0x100757d},  // last 33
    {L::frame_step_name_text_1007598.address, 0x10075a1, FrameStepForm::unguarded, 1, {{{0x10075d4, L::run_palette_fade_step.address, false}}}, FrameStepExtra::none, 0x10075d9},  // last 34
    {L::frame_step_name_text_10075f4.address, 0x1007609, FrameStepForm::unguarded, 1, {{{0x100763c, L::draw_record_state_icon.address, false}}}, FrameStepExtra::link_end_message, 0x100765d},  // last 35
    {L::frame_step_name_text_1007678.address, 0x1007682, FrameStepForm::unguarded, 2, {{{0x10076b5, driver_slot(23), true}, {0x10076bb, L::schedule_time_order.address, false}}}, FrameStepExtra::none, 0x10076c0},  // last 36
    {L::frame_step_name_text_10076db.address, 0x10076f1, FrameStepForm::unguarded, 1, {{{0x1007724, L::cycle_palette_entries.address, false}}}, FrameStepExtra::frame_count, 0x100772f},  // last 37
    {L::frame_step_name_text_100774a.address, 0x100775c, FrameStepForm::unguarded, 1, {{{0x100778f, L::link_end_sequence_step.address, false}}}, FrameStepExtra::none, 0x1007794},  // last 38
    {L::frame_step_name_text_10077af.address, 0x10077c6, FrameStepForm::unguarded, 1, {{{0x10077f9, L::deselect_on_right_hold.address, false}}}, FrameStepExtra::none, 0x10077fe},  // last 39
}};

}  // namespace kolv::dos_session::frame
