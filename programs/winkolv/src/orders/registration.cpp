// The routines of orders and sides that are written so far.
#include "function_tables.h"
#include "orders/side_elimination.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::queue_side_elimination.address, &queue_side_elimination<L>},
};

}  // namespace

const SubsystemFunctions orders_table{
    "orders, sides and announcements",
    {both_releases<Dos>},
    {both_releases<Win>},
};

}  // namespace kolv
