/*
 * Finds the handler of a user32 dialog function by looking its name up in one constant table.
 */
#include "host/dialog_box/dialog_names.h"

#include "host/dialog_box/dialog_controls.h"
#include "host/dialog_box/modal_dialog.h"
#include "cpu/name_table.h"

namespace recomp {
namespace {

// The handlers share one signature; a further function needs its own entry here.
constexpr NameTableEntry table[] = {
    {"DialogBoxParamA", user32::DialogBoxParamA},
    {"EndDialog", user32::EndDialog},
    {"GetDlgItem", user32::GetDlgItem},
    {"SendDlgItemMessageA", user32::SendDlgItemMessageA},
    {"SetDlgItemTextA", user32::SetDlgItemTextA},
    {"GetDlgItemTextA", user32::GetDlgItemTextA},
    {"CheckRadioButton", user32::CheckRadioButton},
};

}  // namespace

HostFunction match_user32_dialog_name(std::string_view name) { return find_named_handler(table, name); }

}  // namespace recomp
