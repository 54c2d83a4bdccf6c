#include "host/import_names.h"

namespace recomp {

// The handlers of comctl32.dll fill this table.
HostFunction match_comctl32_name(std::string_view) { return nullptr; }
// The handlers of winmm.dll fill this table.
HostFunction match_winmm_name(std::string_view) { return nullptr; }
// The handlers of audio.dll fill this table.
HostFunction match_audio_dll_name(std::string_view) { return nullptr; }
// The handlers of msvfw32.dll fill this table.
HostFunction match_msvfw32_name(std::string_view) { return nullptr; }
// The handlers of dplayx.dll (by ordinal: "#1", "#2", "#4") fill this table.
HostFunction match_dplayx_name(std::string_view) { return nullptr; }
// The handlers of glide2x.dll fill this table.
HostFunction match_glide_name(std::string_view) { return nullptr; }

}  // namespace recomp
