// The translated routines of the unrolled span and sprite loops of the DOS
// release's part, by release.
#include "function_tables.h"
#include "span_loops_dos/digits.h"
#include "span_loops_dos/span_copies.h"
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

// The overview box's span copies; their steps are registered beside them.
template <class L>
static constexpr recomp::FunctionEntry span_copy_functions[] = {
    {L::copy_span_unrolled.address, &copy_span_unrolled<L>},
    {L::copy_span_dwords.address, &copy_span_dwords<L>},
    {L::draw_span_remapped_unrolled.address, &draw_span_remapped_unrolled<L>},
};
// The DOS release's tables list the bases of the width tables, which hold
// step addresses and are never entered.
static constexpr recomp::FunctionEntry span_copy_table_traps_dos[] = {
    {Dos::span_copy_low_table, &code_table_entered<Dos::span_copy_low_table>},
    {Dos::span_copy_high_table, &code_table_entered<Dos::span_copy_high_table>},
    {Dos::remapped_span_high_table, &code_table_entered<Dos::remapped_span_high_table>},
    {Dos::remapped_span_low_table, &code_table_entered<Dos::remapped_span_low_table>},
};

const SubsystemFunctions span_loops_dos_table{
    "span_loops_dos",
    {digit_functions<Dos>, digit_traps_dos, span_copy_functions<Dos>, span_copy_step_entries<Dos>(),
     remapped_span_step_entries<Dos>(), span_copy_table_traps_dos},
    {digit_functions<Win>, span_copy_functions<Win>, span_copy_step_entries<Win>(), remapped_span_step_entries<Win>()},
};

}  // namespace kolv
