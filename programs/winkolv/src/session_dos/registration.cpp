// The translated routines of the DOS release's session code that run as
// plain routines of their own.
#include "function_tables.h"
#include "session_dos/order_executor.h"

namespace kolv {

// The order executor, with its special order codes.
static constexpr recomp::FunctionEntry dos_session_orders_routines[] = {
    {Dos::execute_order.address, &execute_order_dos},
};

const SubsystemFunctions dos_session_orders_table{
    "DOS session: order executor",
    {dos_session_orders_routines},
    {},
};

}  // namespace kolv
