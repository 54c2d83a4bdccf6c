// The translated routines of the map items, checksums and link routines, by
// release.
#include "function_tables.h"
#include "link_play/checksums.h"

namespace kolv {

// The 16-bit CRC of a memory block.
template <class L>
static constexpr recomp::FunctionEntry checksum_functions[] = {
    {L::crc16_block.address, &crc16_block<L>},
};

const SubsystemFunctions link_play_checksums_table{
    "link_play (checksums)",
    {checksum_functions<Dos>},
    {checksum_functions<Win>},
};

}  // namespace kolv
