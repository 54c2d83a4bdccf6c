#include "host/user32/windows/window_names.h"

namespace recomp {

// The window handlers fill this table.
HostFunction match_user32_window_name(std::string_view) { return nullptr; }

}  // namespace recomp
