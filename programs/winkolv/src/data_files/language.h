// The game's language: its set-up at start-up, and the level and object
// names put into the language each time their data is loaded.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void set_up_language(CpuState& c);
template <class L> void install_keyboard_layout(CpuState& c);
template <class L> void copy_name_string(CpuState& c);
template <class L> void load_text_table(CpuState& c);
template <class L> void copy_text_list(CpuState& c);

template <class L> void localise_level_names(CpuState& c);
template <class L> void copy_level_name_list(CpuState& c);
void copy_numbered_level_names(CpuState& c);  // Windows only
template <class L> void rename_world_levels(CpuState& c);

template <class L> void localise_object_names(CpuState& c);
template <class L> void copy_object_type_names(CpuState& c);
template <class L> void load_object_text_table(CpuState& c);

}  // namespace kolv
