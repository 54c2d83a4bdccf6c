#include "host/import_names.h"

namespace recomp {

// The handlers of glide2x.dll fill this table.
HostFunction match_glide_name(std::string_view) { return nullptr; }

}  // namespace recomp
