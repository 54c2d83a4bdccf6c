#include "host/dialog_box/dialog_names.h"

#include "host/dialog_box/dialog_controls.h"
#include "host/dialog_box/modal_dialog.h"

namespace recomp {
namespace {

struct NamedHandler {
  std::string_view name;
  HostFunction handler;
};

constexpr NamedHandler table[] = {
    {"DialogBoxParamA", user32::DialogBoxParamA},
    {"EndDialog", user32::EndDialog},
    {"GetDlgItem", user32::GetDlgItem},
    {"SendDlgItemMessageA", user32::SendDlgItemMessageA},
    {"SetDlgItemTextA", user32::SetDlgItemTextA},
    {"GetDlgItemTextA", user32::GetDlgItemTextA},
    {"CheckRadioButton", user32::CheckRadioButton},
};

}  // namespace

HostFunction match_user32_dialog_name(std::string_view name) {
  for (const NamedHandler& entry : table)
    if (entry.name == name) return entry.handler;
  return nullptr;
}

}  // namespace recomp
