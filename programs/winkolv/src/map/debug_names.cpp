// The DOS release's debugging print of one of five texts by the index in
// AL, to the run-time library's report stream; its print blocks are
// entries of their own that find the frame of the routine's start.
#include "map/debug_names.h"

#include "object_geometry/diagnostics.h"

namespace kolv {
namespace {

using D = Dos;

constexpr NamePrint debug_names{
    D::print_debug_name,
    D::debug_name_jumps,
    {D::print_debug_name_block_0.address, D::print_debug_name_block_1.address, D::print_debug_name_block_2.address,
     D::print_debug_name_block_3.address, D::print_debug_name_block_4.address},
    {D::debug_name_text_0, D::debug_name_text_1, D::debug_name_text_2, D::debug_name_text_3, D::debug_name_text_4}};

}  // namespace

void print_debug_name(CpuState& c) {
  recomp::function_entry(c, debug_names.routine);
  print_name_by_index(c, debug_names, -1);
}

template <int block>
void print_debug_name_block(CpuState& c) {
  recomp::function_entry(c, recomp::Routine{debug_names.labels[block]});
  print_name_by_index(c, debug_names, block);
}

template void print_debug_name_block<0>(CpuState&);
template void print_debug_name_block<1>(CpuState&);
template void print_debug_name_block<2>(CpuState&);
template void print_debug_name_block<3>(CpuState&);
template void print_debug_name_block<4>(CpuState&);

}  // namespace kolv
