// The connection dialog (template 159): the service providers listed with a
// copy of each one's identifier as item data, the stored connection chosen
// again, and OK creating the DirectPlay object of the chosen provider. The
// role dialog (template 164): host a session or join one.
#include "dialogs_win/connection_dialogs.h"

#include <algorithm>

namespace kolv {
namespace {

using L = Win;
using namespace network_dialogs;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

constexpr u32 wm_init_dialog = 0x110, wm_command = 0x111;
constexpr u32 lbn_selchange = 1;
constexpr u32 lb_addstring = 0x180, lb_setcursel = 0x186, lb_getcursel = 0x188, lb_getcount = 0x18B,
              lb_getitemdata = 0x199, lb_setitemdata = 0x19A;
// Selections and counts are stored or compared as signed values, so this answer turns up further
// down as -1.
constexpr u32 lb_err = 0xFFFFFFFFu;
constexpr u32 bm_getcheck = 0xF0, bm_setcheck = 0xF1;

// Connection dialog controls.
constexpr u32 provider_list_control = 1021, connect_button = 1022, connection_cancel_button = 1023;
// Role dialog controls.
constexpr u32 host_check_box = 1027, join_check_box = 1028, role_ok_button = 1083, role_back_button = 1081,
              role_cancel_button = 1022;

// The connection setting: the identifier as braced text and its zero.
constexpr u32 connection_text_size = 39;

// The index is not checked here, so callers keep it below provider_record_slots. Record 2 starts 2
// * 277 = 554 bytes into the table and its identifier at 554 + 256 = 810.
u32 provider_record(u32 index) { return L::ServiceProviderTable + provider_record_size * index; }
u32 address_type_of(CpuState& c, u32 index) { return rd8(c, provider_record(index) + provider_record_address_type); }

// Bytes are copied one at a time, so neither address has to be aligned; with records 277 bytes
// apart, most identifiers in the table are not.
void copy_guid(CpuState& c, u32 to, u32 from) {
  for (u32 i = 0; i < guid_size; ++i) wr8(c, to + i, rd8(c, from + i));
}

}  // namespace

// Runs once per provider inside DirectPlayEnumerateA; the list box handle passed there as context
// comes back as the fifth argument. Returning 1 asks for the next provider, 0 ends the
// enumeration. Providers whose record has address type 1 are passed over.
void list_service_provider(CpuState& c) {
  constexpr recomp::Routine self = L::list_service_provider;
  recomp::function_entry(c, self);
  const u32 guid = stack_argument(c, 1), name = stack_argument(c, 2), list = stack_argument(c, 5);
  const auto leave = [&](u32 result) {
    c.eax = result;
    recomp::guest_return(c, 20);
  };
  // The number advances before the address type is tested, so a provider that is passed over still
  // uses up its record. If record 0 is skipped, the next call reads record 1, while its name
  // becomes the first one in the list.
  const i32 index = get(c, L::provider_callback_index);
  put(c, L::provider_callback_index, index + 1);
  // Providers past the table have no record and are listed.
  if (static_cast<u32>(index) < provider_record_slots && address_type_of(c, static_cast<u32>(index)) == 1)
    return leave(1);
  GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 1), list, lb_addstring, 0, name);
  // The position comes from the list box itself, because a sorting list box need not append the
  // new name at its end.
  const u32 item = c.eax;
  GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(self, 2), guid_size);
  const u32 block = c.eax;
  if (block == 0) return leave(0);
  // The item gets its own copy of the identifier, which outlives the callback and belongs to the
  // list until free_provider_list_data releases it.
  copy_guid(c, block, guid);
  if (item != lb_err) GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 3), list, lb_setitemdata, item, block);
  leave(1);
}

void free_provider_list_data(CpuState& c) {
  constexpr recomp::Routine self = L::free_provider_list_data;
  recomp::function_entry(c, self);
  const u32 list = get(c, L::provider_data_list_box);
  if (list != 0) {
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 1), list, lb_getcount, 0, 0);
    // As a signed number a failed count is -1, and the loop then does not run.
    const i32 count = static_cast<i32>(c.eax);
    for (i32 i = 0; i < count; ++i) {
      recomp::service_check(c);
      GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 2), list, lb_getitemdata, static_cast<u32>(i), 0);
      if (c.eax != 0) GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 3), c.eax);
    }
  }
  // With the handle cleared, a second call skips the loop and cannot free the same blocks again.
  put(c, L::provider_data_list_box, 0);
  recomp::guest_return(c);
}

void connection_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::connection_dialog_proc;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), message = stack_argument(c, 2), w_param = stack_argument(c, 3);
  c.esp -= 124;
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  // The four pushes take 16 bytes, so the locals start at esp + 16 and end at esp + 140. The text
  // has 40 bytes from 20 to 60; its wide form needs 39 * 2 = 78 bytes and ends at 138, just inside
  // the frame.
  const u32 byte_count = c.esp + 16, setting_text = c.esp + 20, wide_text = c.esp + 60;
  const auto leave = [&](u32 result) {
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.esp += 124;
    c.eax = result;
    recomp::guest_return(c, 16);
  };
  // Each use takes two return points, site and site + 1. When it gives false the procedure must
  // return without leave, whose pops rely on the stack being where this procedure left it.
  const auto end = [&](u32 site, u32 result, u32 value) { return end_network_dialog(c, self, site, dialog, result, value); };

  if (message == wm_init_dialog) {
    GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 1), dialog, provider_list_control);
    const u32 list = c.eax;
    put(c, L::connection_list_box, list);
    if (list == 0) return leave(1);
    put(c, L::provider_data_list_box, list);
    // The records have to be filled before the enumeration below, since the callback reads address
    // types from them.
    if (get(c, L::service_providers_enumerated) == 0) {
      GUEST_CALL(c, L::enum_service_providers, return_point(self, 2));
      put(c, L::service_providers_enumerated, 1);
    }
    // Numbering restarts for each opening of the dialog. Left at 5 by an earlier run, it would put
    // every provider past the table and list those that should be skipped.
    put(c, L::provider_callback_index, 0);
    GUEST_CALL_IMPORT(c, L::import_DirectPlayEnumerateA, return_point(self, 3), L::list_service_provider.address, list);
    GUEST_CALL_IMPORT(c, L::import_SetFocus, return_point(self, 4), list);
    // The first item stays the choice when there is no key, no stored value or no matching
    // identifier.
    put(c, L::provider_list_selection, 0);
    if (get(c, L::NetworkKey) != 0) {
      wr32(c, byte_count, connection_text_size);
      GUEST_CALL_CDECL(c, L::read_network_value, return_point(self, 5), L::connection_value_name, setting_text,
                       byte_count);
      if (c.eax == 0) {
        wr8(c, setting_text + connection_text_size - 1, 0);  // the text stays in its field
        GUEST_CALL_CDECL(c, L::narrow_to_wide, return_point(self, 6), wide_text, setting_text, connection_text_size);
        GUEST_CALL_CDECL(c, L::text_to_guid, return_point(self, 7), wide_text, L::chosen_connection_guid);
        for (i32 i = 0;; ++i) {
          recomp::service_check(c);
          GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 8), list, lb_getcount, 0, 0);
          if (i >= static_cast<i32>(c.eax)) break;
          GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 9), list, lb_getitemdata, static_cast<u32>(i), 0);
          GUEST_CALL_CDECL(c, L::guids_equal, return_point(self, 10), L::chosen_connection_guid, c.eax);
          if (c.eax != 0) {
            put(c, L::provider_list_selection, i);
            break;
          }
        }
      }
    }
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 11), list, lb_setcursel,
                      static_cast<u32>(get(c, L::provider_list_selection)), 0);
    // The selection is read back because an empty list refuses item 0; the stored value then
    // becomes -1, which the connect button tests for.
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 12), list, lb_getcursel, 0, 0);
    put(c, L::provider_list_selection, static_cast<i32>(c.eax));
    return leave(1);
  }
  if (message != wm_command) return leave(0);

  if ((w_param >> 16) == lbn_selchange) {
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 13), get(c, L::connection_list_box), lb_getcursel,
                      0, 0);
    put(c, L::provider_list_selection, static_cast<i32>(c.eax));
    return leave(1);
  }
  const u32 id = w_param & 0xFFFF;
  if (id == connection_cancel_button) {
    put(c, L::NetworkStepResult, result_cancel);
    // The blocks are freed before EndDialog, while the list box can still report its item data.
    GUEST_CALL(c, L::free_provider_list_data, return_point(self, 14));
    GUEST_CALL(c, L::release_network_session, return_point(self, 15));
    if (!end(16, result_cancel, 0)) return;
    return leave(1);
  }
  if (id != connect_button) return leave(0);

  GUEST_CALL(c, L::release_network_session, return_point(self, 18));
  const i32 selection = get(c, L::provider_list_selection);
  if (selection == -1) {
    if (!end(19, result_again, 0)) return;
    return leave(1);
  }
  // The item data leads to the identifier; the list position cannot serve as a record number,
  // because skipped providers leave the two out of step.
  GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 21), get(c, L::connection_list_box), lb_getitemdata,
                    static_cast<u32>(selection), 0);
  const u32 block = c.eax;
  // The limit goes back to 2 for each attempt, so an earlier choice leaves no trace. It rises to 4
  // only if a record with the chosen identifier has address type 0 or 1.
  put(c, L::connection_player_limit, 2);
  const i32 records = get(c, L::service_provider_count);
  // A count of 7 is cut to 5 records. Zero or less gives 0; cast directly, -1 would become a huge
  // unsigned number and be cut to 5 instead.
  const u32 filled = records <= 0 ? 0 : std::min(static_cast<u32>(records), provider_record_slots);
  for (u32 i = 0; i < filled; ++i) {
    recomp::service_check(c);
    GUEST_CALL_CDECL(c, L::guids_equal, return_point(self, 22), provider_record(i) + provider_record_guid, block);
    if (c.eax != 0 && address_type_of(c, i) <= 1) put(c, L::connection_player_limit, 4);
  }
  if (block == 0) {
    if (!end(23, result_again, 0)) return;
    return leave(1);
  }
  // The choice is stored before the object is created, so it remains even if creation fails.
  copy_guid(c, L::chosen_connection_guid, block);
  GUEST_CALL_CDECL(c, L::create_direct_play, return_point(self, 25), block);
  const bool created = c.eax == 0;
  // Success leaves result_go_on and ends the box with 1; failure leaves result_again and ends it
  // with 0.
  if (!end(26, created ? result_go_on : result_again, created ? 1 : 0)) return;
  leave(1);
}

void session_role_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::session_role_dialog_proc;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), message = stack_argument(c, 2), w_param = stack_argument(c, 3);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  const auto leave = [&](u32 result) {
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.eax = result;
    recomp::guest_return(c, 16);
  };
  // The box always ends with value 0, so the role can be told only from NetworkStepResult.
  const auto end = [&](u32 site, u32 result) { return end_network_dialog(c, self, site, dialog, result, 0); };

  if (message == wm_init_dialog) {
    GUEST_CALL_IMPORT(c, L::import_SendDlgItemMessageA, return_point(self, 1), dialog, host_check_box, bm_setcheck, 1, 0);
    GUEST_CALL_IMPORT(c, L::import_SendDlgItemMessageA, return_point(self, 2), dialog, join_check_box, bm_setcheck, 0, 0);
    // Setting a check by message sends no click notification, so the flag is set here to agree
    // with the boxes.
    put(c, L::host_role_chosen, 1);
    return leave(1);
  }
  if (message != wm_command) return leave(0);
  const u32 id = w_param & 0xFFFF;
  if ((w_param >> 16) == 0 && (id == host_check_box || id == join_check_box)) {
    GUEST_CALL_IMPORT(c, L::import_SendDlgItemMessageA, return_point(self, id == host_check_box ? 3 : 4), dialog, id,
                      bm_getcheck, 1, 0);
    // Only a box that is now checked changes the role; a click that leaves it unchecked keeps the
    // earlier choice.
    if (c.eax == 1) put(c, L::host_role_chosen, id == host_check_box ? 1 : 0);
    return leave(1);
  }
  // Control 1022 cancels here, though the same number is the connect button in the connection
  // dialog.
  if (id == role_cancel_button || id == role_back_button) {
    const u32 result = id == role_cancel_button ? result_cancel : result_back;
    // Each button has its own run of four return points: 5 to 8 for cancel, 9 to 12 for back.
    const u32 site = id == role_cancel_button ? 5 : 9;
    put(c, L::NetworkStepResult, result);
    GUEST_CALL(c, L::free_provider_list_data, return_point(self, site));
    GUEST_CALL(c, L::release_network_session, return_point(self, site + 1));
    if (!end(site + 2, result)) return;
    return leave(1);
  }
  if (id == role_ok_button) {
    // Unlike cancel and back, OK does not release the network session, so the chosen connection
    // remains for hosting or joining.
    if (!end(13, get(c, L::host_role_chosen) != 0 ? result_host : result_join)) return;
    return leave(1);
  }
  leave(0);
}

}  // namespace kolv
