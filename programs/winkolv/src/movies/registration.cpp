// The translated routines of the movie player, by release.
#include "function_tables.h"
#include "movies/accessors.h"

namespace kolv {

template <class L>
static constexpr recomp::FunctionEntry movies_functions[] = {
    {L::take_movie_error.address, &take_movie_error<L>},
    {L::take_movie_frame_flags.address, &take_movie_frame_flags<L>},
    {L::movie_has_ended.address, &movie_has_ended<L>},
};

static constexpr recomp::FunctionEntry movies_dos_only[] = {
    {Dos::get_movie_header_address.address, &get_movie_header_address},
};

const SubsystemFunctions movies_table{
    "movies",
    {movies_functions<Dos>, movies_dos_only},
    {movies_functions<Win>},
};

}  // namespace kolv
