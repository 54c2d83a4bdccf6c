// The translated routines of the DOS release's session code.
#include "function_tables.h"
#include "session_dos/network_join.h"

namespace kolv {

// The join of a network game.
static constexpr recomp::FunctionEntry network_join_routines[] = {
    {Dos::join_network_session_dos.address, &join_network_session_dos},
};

const SubsystemFunctions dos_session_network_join_table{
    "DOS session: network join",
    {network_join_routines},
    {},
};

}  // namespace kolv
