/*
 * Gives the handler that stands in for a user32 window function when the guest asks for it by
 * name. The names and handlers are paired in one constant table, and the lookup is a search in it,
 * so nothing has to be set up first and no state changes.
 */
#include "host/user32/windows/window_names.h"

#include "host/user32/windows/window_handlers.h"
#include "cpu/name_table.h"

namespace recomp {
namespace {

// A handler declared in window_handlers.h can be found by name only if it has a row here.
constexpr NameTableEntry table[] = {
    {"CreateWindowExA", user32::CreateWindowExA},
    {"DestroyWindow", user32::DestroyWindow},
    {"ShowWindow", user32::ShowWindow},
    {"UpdateWindow", user32::UpdateWindow},
    {"RegisterClassA", user32::RegisterClassA},
    {"PeekMessageA", user32::PeekMessageA},
    {"GetMessageA", user32::GetMessageA},
    {"DispatchMessageA", user32::DispatchMessageA},
    {"SendMessageA", user32::SendMessageA},
    {"PostQuitMessage", user32::PostQuitMessage},
    {"WaitMessage", user32::WaitMessage},
    {"SetTimer", user32::SetTimer},
    {"KillTimer", user32::KillTimer},
    {"BeginPaint", user32::BeginPaint},
    {"LoadMenuA", user32::LoadMenuA},
    {"SetMenu", user32::SetMenu},
    {"GetMenu", user32::GetMenu},
    {"DestroyMenu", user32::DestroyMenu},
    {"EnableMenuItem", user32::EnableMenuItem},
    {"CheckMenuRadioItem", user32::CheckMenuRadioItem},
    {"SetMenuItemInfoA", user32::SetMenuItemInfoA},
    {"LoadAcceleratorsA", user32::LoadAcceleratorsA},
    {"TranslateAcceleratorA", user32::TranslateAcceleratorA},
};

}  // namespace

HostFunction match_user32_window_name(std::string_view name) { return find_named_handler(table, name); }

}  // namespace recomp
