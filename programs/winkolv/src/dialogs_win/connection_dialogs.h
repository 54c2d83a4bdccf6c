// The first dialogs of network play in the Windows release: the connection
// (a list of the DirectPlay service providers), the role (host or join) and
// the host-session dialog, with the provider list's enumeration callback and
// the release of the list's item data.
#pragma once

#include "layout/layout.h"

namespace kolv {

void connection_dialog_proc(CpuState& c);
void session_role_dialog_proc(CpuState& c);
void list_service_provider(CpuState& c);
void free_provider_list_data(CpuState& c);
void host_session_dialog_proc(CpuState& c);

namespace network_dialogs {
// The results the network dialogs leave for the network game sequence.
inline constexpr u32 result_cancel = 0, result_go_on = 1, result_back = 2, result_host = 3, result_join = 4,
                     result_again = 5;
inline constexpr u32 repaint_message = 0xF;  // WM_PAINT, sent to the game window as a dialog closes
// A ServiceProviderRecord: the provider's name, its identifier and the code
// of its first address type; the table holds five.
inline constexpr u32 provider_record_size = 277;
inline constexpr u32 provider_record_guid = 256;
inline constexpr u32 provider_record_address_type = 272;
inline constexpr u32 provider_record_slots = 5;
inline constexpr u32 guid_size = 16;
}  // namespace network_dialogs

// Ends a network dialog: the result word, EndDialog(dialog, value) and a
// repaint of the game window. Returns whether the caller goes on.
[[nodiscard]] inline bool end_network_dialog(CpuState& c, recomp::Routine self, u32 site, u32 dialog, u32 result,
                                             u32 value) {
  put(c, Win::NetworkStepResult, result);
  GUEST_GO_ON_OR(recomp::call_import(c, Win::import_EndDialog, {dialog, value}, recomp::return_point(self, site)),
                 false);
  return recomp::call_import(c, Win::import_SendMessageA,
                             {get(c, Win::main_window), network_dialogs::repaint_message, 0, 0},
                             recomp::return_point(self, site + 1));
}

}  // namespace kolv
