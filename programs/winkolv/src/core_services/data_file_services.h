// The Windows release's data-file services.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Arguments and results travel in the guest registers and memory behind `c`, so the signatures
// show none of them.
void read_from_data_file(CpuState& c);
void load_data_file(CpuState& c);
void write_to_data_file(CpuState& c);
void close_current_data_file(CpuState& c);
void data_file_error_exit(CpuState& c);
void load_start_word_table(CpuState& c);
void play_movie_if_present(CpuState& c);

}  // namespace kolv
