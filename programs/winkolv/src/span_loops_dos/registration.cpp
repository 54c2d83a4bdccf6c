// The translated routines of the unrolled span and sprite loops of the DOS
// release's part, by release.
#include "function_tables.h"
#include "span_loops_dos/digits.h"
#include "text/entry_traps.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry digit_functions[] = {
    {L::enter_unrolled_sprite_routine.address, &enter_unrolled_sprite_routine<L>},
    {L::draw_units_digit.address, &draw_units_digit<L>},
};

// Addresses inside the DOS two-digit routine that no code enters.
static constexpr recomp::FunctionEntry digit_traps_dos[] = {
    {Dos::two_digit_inner_ff.address, &entry_inside_code<Dos::two_digit_inner_ff>},
    {Dos::two_digit_inner_100.address, &entry_inside_code<Dos::two_digit_inner_100>},
    {Dos::two_digit_inner_101.address, &entry_inside_code<Dos::two_digit_inner_101>},
    {Dos::two_digit_inner_102.address, &entry_inside_code<Dos::two_digit_inner_102>},
    {Dos::two_digit_inner_105.address, &entry_inside_code<Dos::two_digit_inner_105>},
    {Dos::two_digit_inner_112.address, &entry_inside_code<Dos::two_digit_inner_112>},
};

const SubsystemFunctions span_loops_dos_table{
    "span_loops_dos",
    {digit_functions<Dos>, digit_traps_dos},
    {digit_functions<Win>},
};

}  // namespace kolv
