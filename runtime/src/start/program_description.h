// Everything particular to the game and its releases, as one constant record
// built at compile time. The main function hands it to start-up, which passes
// it by reference to the launcher, the game-file checks and the game thread.
//
// Texts are UTF-8 with an explicit length (no terminating zero); lists are
// spans over static arrays. Nothing here changes at run time.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"
#include "cpu/types.h"
#include "host/audio/audio_services.h"
#include "host/registry/registry_store.h"
#include "loader/build_descriptor.h"

namespace recomp {

// A command-line switch that sets the guest dword at `guest_address` to 1.
struct GuestSwitch {
  std::string_view argument;  // compared without regard to ASCII case
  u32 guest_address;
  std::string_view label;     // shown by the launcher beside its on/off value
};

// A renderer or language choice. "--renderer=" and "--language=" accept either
// text, without regard to ASCII case.
struct CommandChoice {
  std::string_view argument;  // the word the choice adds to the Windows release's command line
  std::string_view label;     // shown by the launcher
};

// A hand-written replacement the player can switch on or off.
struct ModDescriptor {
  std::string_view name;  // for "--mod-on=", "--mod-off=" and the settings file
  std::string_view label;
  bool default_on;
  bool on_first_screen;   // listed on the launcher's first screen, else among the advanced settings
};

// What the declarations of a build's translated code know of its main
// executable: the lowest and highest guest address of the routines they name
// and of the globals they name in the image; 0 for both when unknown.
struct ImageExtent {
  u32 code_low = 0, code_high = 0;
  u32 data_low = 0, data_high = 0;
};

struct ProgramDescription {
  std::string_view title;
  std::string_view version;
  std::string_view description;   // names the supported releases; ends the message for an unusable disc image
  std::string_view command_line;  // the Windows release's default command line, whitespace-separated words
  std::span<const GuestSwitch> switches;
  std::span<const CommandChoice> renderers;
  std::span<const CommandChoice> languages;
  std::span<const ModDescriptor> mods;
  std::span<const BuildDescriptor> builds;
  std::span<const std::span<const FunctionEntry>> function_tables;  // one per build
  std::span<const ImageExtent> image_extents;  // one per build, or fewer: the rest unknown
  std::span<const u8> icon_rgba;  // 64 x 64 RGBA, used only when exactly 16,384 bytes long
  std::span<const AudioTrackSource> audio_tracks;
  std::span<const RegistryDefault> registry_defaults;
  std::string_view cd_volume_label;
  std::string_view launcher_style;  // "key=value;..." colours of the launcher
};

}  // namespace recomp
