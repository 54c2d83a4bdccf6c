// The translated routines of the DOS release's run-time library.
#include "dos_library/library_routines.h"
#include "dos_library/network_transport.h"
#include "dos_library/streams.h"
#include "dos_library/text_routines.h"
#include "function_tables.h"

namespace kolv {

// The library's routines of known address: formatted output, the console's
// print and key read, exit, text, memory, interrupt calls, ports and the
// truncation.
static constexpr recomp::FunctionEntry dos_library_routines[] = {
    {Dos::printf.address, &dos_library::dos_printf},
    {Dos::sprintf.address, &dos_library::dos_sprintf},
    {Dos::print_formatted_to_console.address, &dos_library::dos_print_formatted_to_console},
    {Dos::read_key_without_echo.address, &dos_library::dos_read_key_without_echo},
    {Dos::exit.address, &dos_library::dos_exit},
    {Dos::strcpy.address, &dos_library::dos_strcpy},
    {Dos::strcat.address, &dos_library::dos_strcat},
    {Dos::strcmp.address, &dos_library::dos_strcmp},
    {Dos::memcpy.address, &dos_library::dos_memcpy},
    {Dos::memset.address, &dos_library::dos_memset},
    {Dos::int386.address, &dos_library::dos_int386},
    {Dos::int386x.address, &dos_library::dos_int386x},
    {Dos::inp.address, &dos_library::dos_inp},
    {Dos::outp.address, &dos_library::dos_outp},
    {Dos::far_memcpy.address, &dos_library::dos_far_memcpy},
    {Dos::truncate_toward_zero.address, &dos_library::dos_truncate_toward_zero},
};

// The library's streams and the text routines that read the sound lists:
// seek, tell, read, line read, character and formatted output, close, length, bounded
// compares, the path splitter and the formatted scan.
static constexpr recomp::FunctionEntry dos_library_streams[] = {
    {Dos::fseek.address, &dos_library::dos_fseek},
    {Dos::ftell.address, &dos_library::dos_ftell},
    {Dos::fread.address, &dos_library::dos_fread},
    {Dos::fclose.address, &dos_library::dos_fclose},
    {Dos::fgets.address, &dos_library::dos_fgets},
    {Dos::fputc.address, &dos_library::dos_fputc},
    {Dos::print_formatted_to_stream.address, &dos_library::dos_print_formatted_to_stream},
    {Dos::strlen.address, &dos_library::dos_strlen},
    {Dos::strncmp.address, &dos_library::dos_strncmp},
    {Dos::strnicmp.address, &dos_library::dos_strnicmp},
    {Dos::_splitpath.address, &dos_library::dos_splitpath},
    {Dos::sscanf.address, &dos_library::dos_sscanf},
};

// The network transport of a machine alone on its network: the driver
// table's operations, the node list calls and the packet copy.
static constexpr recomp::FunctionEntry dos_network_transport[] = {
    {Dos::transport_close.address, &dos_library::transport_close},
    {Dos::transport_send.address, &dos_library::transport_send},
    {Dos::net_local_node.address, &dos_library::net_local_node},
    {Dos::net_node_count.address, &dos_library::net_node_count},
    {Dos::net_add_node.address, &dos_library::net_add_node},
    {Dos::net_sort_nodes.address, &dos_library::net_sort_nodes},
    {Dos::transport_service.address, &dos_library::transport_service},
    {Dos::net_get_local_address.address, &dos_library::net_get_local_address},
    {Dos::net_copy_packet_body.address, &dos_library::net_copy_packet_body},
    {Dos::transport_receive.address, &dos_library::transport_receive},
};

const SubsystemFunctions dos_library_table{
    "DOS run-time library",
    {dos_library_routines, dos_library_streams, dos_network_transport},
    {},
};

}  // namespace kolv
