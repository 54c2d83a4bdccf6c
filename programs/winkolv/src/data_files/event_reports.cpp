// Event reports and the event panel's per-frame steps.
//
// A report asks the animated event panel to show an event (kind, value)
// about a subject object. To a closed panel the report is kept pending
// while the panel opens; the per-frame step hands it on once the panel's
// mode is 3. Events of category 4 or 5 on show are not replaced by a later
// event entry, unless they were idle remarks.
#include "data_files/event_reports.h"

#include "data_files/common.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;
namespace field = object_field;

constexpr u32 panel_mode_offset = 4;
// The variant and the style are written as 32-bit values, so they fill bytes 53 to 56 and 57 to 60
// of the panel state, back to back.
constexpr u32 subject_variant_offset = 53;
constexpr u32 subject_style_offset = 57;
// The five frame bytes, in the order the clear writes them.
constexpr u32 frame_byte_offsets[5] = {31, 30, 32, 33, 34};
// Reloaded with 51 and lowered by one a step, the countdown reaches 0 after 51 steps and goes
// negative on the 52nd, which is the first step that may draw a remark.
constexpr u8 idle_remark_reload = 51;
// With kind 4 this value has category 0 (99 >> 8), so once shown it is not held against later
// events as categories 4 and 5 are.
constexpr u32 group_remark_value = 99;

template <class L>
u32 panel_mode(CpuState& c) {
  return rd32(c, L::panel_state + panel_mode_offset);
}

// The callee takes the kind in EAX and the value in EBX. On a false result callers return at once,
// with no register restore and no guest return of their own.
template <class L>
[[nodiscard]] bool select_graphic_set(CpuState& c, u32 kind, u32 value, u32 return_address) {
  c.eax = kind;
  c.ebx = value;
  return recomp::call_guest(c, L::select_graphic_set, return_address);
}

template <class L>
[[nodiscard]] bool call_random_second_stream(CpuState& c, u32 return_address) {
  return recomp::call_guest(c, L::random_second_stream, return_address);
}

// The remark of entry ((value >> 8) AND 63), 255 for none.
template <class L>
u8 remark_for(CpuState& c, u32 random) {
  // The index comes from bits 8 to 13, apart from the low bits that callers test for the chance of
  // a remark. A random value of 0x0A30 passes their low-four-bits test and picks entry 10.
  return rd8(c, L::remark_table + ((random >> 8) & 63));
}

}  // namespace

// Takes the kind in EAX and the value in EBX and gives all registers back unchanged. The event
// goes one of three ways: straight to the graphic set while the panel state flag is 0, into the
// pending pair while the panel is closed, or onto the open panel in place of what it shows.
template <class L>
void report_event(CpuState& c) {
  recomp::function_entry(c, L::report_event);
  const u32 kind = c.eax, value = c.ebx;
  recomp::push_all_registers(c);
  auto leave = [&] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  auto at = [](u32 call_site) { return recomp::return_point(L::report_event, call_site); };
  if (get(c, L::events_blocked_flag) != 0) return leave();
  // On this path the subject, the shown value and the pending pair all stay as they were.
  if (get(c, L::panel_state_flag) == 0) {
    if (!select_graphic_set<L>(c, kind, value, at(1))) return;
    return leave();
  }
  if (panel_mode<L>(c) == 0) {
    // A pending kind of 0 means that nothing waits, so a report of kind 0 cannot be kept and is
    // dropped.
    if (kind == 0) return leave();
    put(c, L::event_kind_pending, kind);
    put(c, L::event_value_pending, value);
    GUEST_CALL(c, L::capture_event_subject, at(2));
    put(c, L::event_value_shown, value);
    // The panel is sent kind 1 here, not the event's own kind. That one waits in
    // event_kind_pending until step_event_display finds mode 3.
    if (!select_graphic_set<L>(c, 1, value, at(3))) return;
    return leave();
  }
  // The category is the second byte of the value: 0x0512 gives 5. It must be read before the new
  // value overwrites event_value_shown below.
  const u8 shown_category = static_cast<u8>(get(c, L::event_value_shown) >> 8);
  if (kind == 4 && get(c, L::remark_made_flag) == 0 && panel_mode<L>(c) == 4 &&
      (shown_category == 4 || shown_category == 5))
    return leave();
  // Any report that gets this far ends the idle-remark state. step_event_display therefore sets
  // the flag after its own call of report_event, not before.
  put(c, L::remark_made_flag, 0);
  GUEST_CALL(c, L::capture_event_subject, at(4));
  put(c, L::event_value_shown, value);
  if (!select_graphic_set<L>(c, kind, value, at(5))) return;
  // An entry of kind 4 also cancels a report still waiting, which would otherwise be handed on
  // later and replace this one.
  if (kind == 4) {
    put(c, L::event_kind_pending, 0);
    put(c, L::event_value_pending, value);
  }
  leave();
}

// Fills in the panel's data about the subject. The steps work from the current object id, so the
// subject's id is put there for the duration, and every normal exit restores both ids through
// leave.
template <class L>
void capture_event_subject(CpuState& c) {
  recomp::function_entry(c, L::capture_event_subject);
  const u16 current = get(c, L::current_object_id), last_selected = get(c, L::last_selected_object_id);
  auto leave = [&] {
    put(c, L::last_selected_object_id, last_selected);
    put(c, L::current_object_id, current);
    recomp::guest_return(c);
  };
  if (get(c, L::events_blocked_flag) != 0) return leave();

  // A subject already on record goes before the current object. Its id is worked back from its
  // address and counts from 1: a record at object_table + 2 * object_record_size divides to 2 and
  // gives id 3.
  if (const u32 record = get(c, L::event_object_record); record != 0) {
    const u32 eax = c.eax, edx = c.edx;
    recomp::set_ax(c, record - L::object_table);
    recomp::divide_u8(c, object_record_size);
    const u16 id = static_cast<u16>(recomp::al(c) + 1);
    put(c, L::current_object_id, id);
    put(c, L::last_selected_object_id, id);
    c.eax = eax, c.edx = edx;
  }

  recomp::push_all_registers(c);
  GUEST_CALL(c, L::fetch_subject_entry_byte, recomp::return_point(L::capture_event_subject, 1));
  const u8 entry = get(c, L::subject_entry_byte);
  const recomp::i8 signed_entry = static_cast<recomp::i8>(entry);
  // The comparison is signed. Entries 0 to 4 stay, 5 to 127 become 4, and bytes from 128 up count
  // as negative and pass unchanged: 7 gives 4, but 0x80 stays 128.
  const u32 variant = signed_entry >= 5 ? 4u : entry;
  recomp::wr32(c, L::panel_state + subject_variant_offset, variant);
  recomp::pop_all_registers(c);
  if (get(c, L::current_object_id) == 0) return leave();

  recomp::push_all_registers(c);
  GUEST_CALL(c, L::current_object_record, recomp::return_point(L::capture_event_subject, 2));
  // current_object_record leaves the record's address in EBP. Storing it makes this object the
  // subject that later captures and per-frame checks start from.
  const u32 subject = c.ebp;
  put(c, L::event_object_record, subject);
  // A subject in mode 1 gets style 2 whatever the style byte holds.
  const u32 style = rd8(c, subject + field::mode) == 1 ? 2u : get(c, L::subject_style_byte);
  recomp::wr32(c, L::panel_state + subject_style_offset, style);
  // Only a non-zero group link makes the group index count. A group record of 0 tells
  // step_group_event_remark that there is no group.
  if (rd8(c, subject + field::group_link) != 0)
    put(c, L::event_group_record, L::group_table + rd8(c, subject + field::group_index) * group_record_size);
  else
    put(c, L::event_group_record, 0);
  recomp::pop_all_registers(c);
  leave();
}

// Follows the current object's record to its type entry number, then reads byte 35 of that 44-byte
// entry in the type block. Type entry 3 is read at offset 3 * 44 + 35 = 167.
template <class L>
void fetch_subject_entry_byte(CpuState& c) {
  recomp::function_entry(c, L::fetch_subject_entry_byte);
  const u8 index = static_cast<u8>(get(c, L::current_object_id) - 1);
  put(c, L::subject_index_byte, index);
  const u8 type_entry = rd8(c, L::object_table + index * object_record_size + field::type_entry);
  const u32 entry_address = get(c, L::object_type_block_pointer) + 44u * type_entry;
  const u8 byte = rd8(c, entry_address + 35);
  put(c, L::subject_entry_byte, byte);
  // EAX ends as the entry's address with its low byte replaced by the byte read, as a load into AL
  // would leave it.
  c.eax = (entry_address & 0xFFFFFF00u) | byte;
  recomp::guest_return(c);
}

// Answers in the carry flag. Clear means that EBP holds the subject or, for a grouped subject, the
// group's first member. Set means no usable subject, and event_object_record has been zeroed; EBP
// may then still hold the old record or 0.
template <class L>
void validate_event_subject(CpuState& c) {
  recomp::function_entry(c, L::validate_event_subject);
  c.ebp = get(c, L::event_object_record);
  auto fail = [&] {
    put(c, L::event_object_record, 0);
    c.cf = 1;
    recomp::guest_return(c);
  };
  if (c.ebp == 0 || !(rd8(c, c.ebp + field::side_flags) & 4)) return fail();
  if (rd8(c, c.ebp + field::group_link) != 0) {
    c.eax = rd8(c, c.ebp + field::group_index) * group_record_size;
    c.esi = L::group_table + c.eax;
    const u8 first = rd8(c, c.esi + group_field::members);
    // A group without members, or with 0xFF as its first member, counts as a lost subject, since
    // no object record could be formed from it.
    if (rd8(c, c.esi + group_field::member_count) == 0 || first == 0xFF) return fail();
    c.ebp = L::object_table + first * object_record_size;
  }
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void clear_panel_frame_bytes(CpuState& c) {
  recomp::function_entry(c, L::clear_panel_frame_bytes);
  recomp::set_al(c, 0);
  for (u32 offset : frame_byte_offsets) wr8(c, L::panel_state + offset, 0);
  // The flags are left as a zero result sets them, to go with the zero in AL.
  c.zf = 1, c.cf = 0, c.sf = 0, c.of = 0;
  c.last_result = 0;
  recomp::guest_return(c);
}

void empty_event_stub(CpuState& c) {
  recomp::function_entry(c, Dos::empty_event_stub);
  recomp::guest_return(c);
}

// Works in a fixed order each frame: hand on a pending report, wait while the panel is in mode 1
// or 2, check that the subject still exists, then count towards an idle remark. Each stage can end
// the step before the next is reached.
template <class L>
void step_event_display(CpuState& c) {
  recomp::function_entry(c, L::step_event_display);
  auto at = [](u32 call_site) { return recomp::return_point(L::step_event_display, call_site); };

  if (const u32 pending = get(c, L::event_kind_pending); pending != 0) {
    if (panel_mode<L>(c) != 3) return recomp::guest_return(c);
    // Kind 2 is what subject_gone queues when there is no current object either, so the subject is
    // dropped with it.
    if (pending == 2) put(c, L::event_object_record, 0);
    const u32 value = get(c, L::event_value_pending);
    put(c, L::event_value_shown, value);
    if (!select_graphic_set<L>(c, pending, value, at(1))) return;
    // Cleared only after the hand-over has returned normally; until then the report stays pending.
    put(c, L::event_kind_pending, 0);
    return recomp::guest_return(c);
  }
  if (const u32 mode = panel_mode<L>(c); mode == 1 || mode == 2) return recomp::guest_return(c);

  // Replaces a lost subject. With a current object it reports a remark about that object; without
  // one it sends kind 2 with value 0 and clears the subject.
  auto subject_gone = [&] {
    put(c, L::event_group_record, 0);
    if (get(c, L::current_object_id) != 0) {
      GUEST_CALL(c, L::clear_panel_frame_bytes, at(10));
      GUEST_CALL(c, L::random_second_stream, at(11));
      // The remark is one of table bytes 2 to 5: a random value of 7 gives 7 & 3 = 3 and so byte
      // 5.
      c.ebx = rd8(c, L::remark_table + 2 + (c.eax & 3));
      c.eax = 4;
      // Must be zero before the report, so that capture_event_subject takes the current object and
      // not the lost one.
      put(c, L::event_object_record, 0);
      GUEST_CALL(c, L::report_event, at(12));
    } else {
      GUEST_CALL(c, L::clear_panel_frame_bytes, at(13));
      // Kind 2 is sent now and also left pending, so a later step sends it again once the panel is
      // in mode 3.
      put(c, L::event_kind_pending, 2);
      put(c, L::event_value_pending, 0);
      put(c, L::event_value_shown, 0);
      if (!select_graphic_set<L>(c, 2, 0, at(14))) return;
      put(c, L::event_object_record, 0);
    }
    recomp::guest_return(c);
  };
  // The carry has to be tested first, because EBP can be 0 after a failed validation.
  auto subject_visible = [&] { return !c.cf && (rd8(c, c.ebp + field::side_flags) & 4); };

  GUEST_CALL(c, L::validate_event_subject, at(2));
  if (!subject_visible()) return subject_gone();
  if (static_cast<u16>(get(c, L::event_panel_lock)) != 0) return recomp::guest_return(c);

  bool check_again = true;
  // With bit 7 of flags103 clear, the subject must also be the current object, or it counts as
  // lost. If there is no current object, this comparison and the second check are both skipped.
  if (!(rd8(c, c.ebp + field::flags103) & 0x80)) {
    if (get(c, L::current_object_id) == 0) {
      check_again = false;
    } else {
      const u32 subject = c.ebp;
      GUEST_CALL(c, L::current_object_record, at(3));
      if (c.eax != subject) return subject_gone();
    }
  }
  if (check_again) {
    // current_object_record changes EBP, so validating again puts the subject back there.
    GUEST_CALL(c, L::validate_event_subject, at(4));
    if (!subject_visible()) return subject_gone();
  }

  // The idle remark of the subject at EBP.
  const u32 subject = c.ebp;
  auto reload = [&] {
    put(c, L::idle_remark_countdown, idle_remark_reload);
    recomp::guest_return(c);
  };
  if (panel_mode<L>(c) == 0) return reload();
  const u8 state = rd8(c, subject + field::state);
  // A panel whose state flag is set, with a subject in a state other than 0 or 1, counts down only
  // if the subject's mode is 1 or 2, bit 0 of the queued record's byte 23 is clear and side flag
  // 0x10 is clear. Otherwise the countdown starts again from 51.
  if (get(c, L::panel_state_flag) != 0 && state != 0 && state != 1) {
    const u8 mode = rd8(c, subject + field::mode);
    if (mode != 1 && mode != 2) return reload();
    u32 queued = rd32(c, subject + field::queued_record);
    if constexpr (!L::is_dos) {
      // In the Windows release both 0 and all ones stand for no queued record; the standby record
      // gives the next read a real address.
      if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::standby_queued_record;
    }
    if (rd8(c, queued + 23) & 1) return reload();
    if (rd8(c, subject + field::side_flags) & 0x10) return reload();
  }
  // Count down.
  const u8 left = static_cast<u8>(get(c, L::idle_remark_countdown) - 1);
  put(c, L::idle_remark_countdown, left);
  if (static_cast<recomp::i8>(left) >= 0) return recomp::guest_return(c);
  // Held at 0, the countdown goes negative again on the next step, so each further step draws
  // until something reloads it.
  put(c, L::idle_remark_countdown, 0);
  GUEST_CALL(c, L::random_second_stream, at(5));
  // One low-nibble value in 16 passes, so most steps end here without a remark.
  if ((c.eax & 0x0F) != 0) return recomp::guest_return(c);
  const u8 remark = remark_for<L>(c, c.eax);
  if (remark == 0xFF) return recomp::guest_return(c);
  c.eax = 4;
  c.ebx = remark;
  GUEST_CALL(c, L::report_event, at(6));
  put(c, L::remark_made_flag, 1);
  recomp::guest_return(c);
}

// Draws remarks for the info panel with its own countdown, between two panel-block copies. It
// sends them straight to select_graphic_set, so report_event's pending pair, shown value and
// subject are not involved.
template <class L>
void step_info_panel_remark(CpuState& c) {
  recomp::function_entry(c, L::step_info_panel_remark);
  auto at = [](u32 call_site) { return recomp::return_point(L::step_info_panel_remark, call_site); };
  if (get(c, L::info_panel_subject) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::copy_panel_block_cleared, at(1));
  if (const u32 mode = panel_mode<L>(c); mode != 0 && mode != 2 && mode != 4) {
    const u8 left = static_cast<u8>(get(c, L::info_remark_countdown) - 1);
    put(c, L::info_remark_countdown, left);
    if (static_cast<recomp::i8>(left) < 0) {
      put(c, L::info_remark_countdown, 0);
      GUEST_CALL(c, L::random_second_stream, at(2));
      if ((c.eax & 0x0F) == 0) {
        if (const u8 remark = remark_for<L>(c, c.eax); remark != 0xFF)
          if (!select_graphic_set<L>(c, 4, remark, at(3))) return;
      }
    }
  }
  // Reached whether or not a remark was drawn, so the first copy is matched by this one.
  GUEST_CALL(c, L::copy_panel_block, at(4));
  recomp::guest_return(c);
}

template <class L>
void step_group_event_remark(CpuState& c) {
  recomp::function_entry(c, L::step_group_event_remark);
  auto at = [](u32 call_site) { return recomp::return_point(L::step_group_event_remark, call_site); };
  const u32 group = get(c, L::event_group_record);
  if (get(c, L::events_blocked_flag) != 0 || group == 0) {
    GUEST_CALL(c, L::clear_panel_frame_bytes, at(1));
    return recomp::guest_return(c);
  }
  c.eax = rd8(c, group + group_field::countdown);
  recomp::set_bl(c, 14);
  // The quotient by 14 is the level passed on in EAX: a countdown of 30 gives 2, and anything
  // below 14 gives 0 and clears the frame bytes instead.
  recomp::divide_u8(c, 14);
  c.eax = recomp::al(c);
  if (c.eax == 0) {
    GUEST_CALL(c, L::clear_panel_frame_bytes, at(2));
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::set_panel_frame_bytes, at(3));
  GUEST_CALL(c, L::validate_event_subject, at(4));
  if (c.cf || !(rd8(c, c.ebp + field::side_flags) & 4) || static_cast<u16>(get(c, L::event_panel_lock)) != 0)
    return recomp::guest_return(c);
  GUEST_CALL(c, L::random_second_stream, at(5));
  // One value in 32 passes, half as often as the idle remark's draw.
  if ((c.eax & 0x1F) != 0) return recomp::guest_return(c);
  c.eax = 4;
  c.ebx = group_remark_value;
  GUEST_CALL(c, L::report_event, at(6));
  recomp::guest_return(c);
}

// The templates are defined in this source file, so both releases must be instantiated here for
// other files to link against them.
template void report_event<Dos>(CpuState&);
template void report_event<Win>(CpuState&);
template void capture_event_subject<Dos>(CpuState&);
template void capture_event_subject<Win>(CpuState&);
template void fetch_subject_entry_byte<Dos>(CpuState&);
template void fetch_subject_entry_byte<Win>(CpuState&);
template void validate_event_subject<Dos>(CpuState&);
template void validate_event_subject<Win>(CpuState&);
template void clear_panel_frame_bytes<Dos>(CpuState&);
template void clear_panel_frame_bytes<Win>(CpuState&);
template void step_event_display<Dos>(CpuState&);
template void step_event_display<Win>(CpuState&);
template void step_info_panel_remark<Dos>(CpuState&);
template void step_info_panel_remark<Win>(CpuState&);
template void step_group_event_remark<Dos>(CpuState&);
template void step_group_event_remark<Win>(CpuState&);

}  // namespace kolv
