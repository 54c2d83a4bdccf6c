// The translated routines of orders, sides and announcements, by release.
#include "function_tables.h"
#include "orders/order_submission.h"

namespace kolv {
namespace {

template <class L>
constexpr recomp::FunctionEntry both_releases[] = {
    {L::run_link_sync.address, &run_link_sync<L>},
    {L::submit_order.address, &submit_order<L>},
    {L::build_order_packet.address, &build_order_packet<L>},
    {L::encode_link_frame.address, &encode_link_frame<L>},
    {L::decode_link_frame.address, &decode_link_frame<L>},
    {L::run_order_schedules.address, &run_order_schedules<L>},
};

}  // namespace

const SubsystemFunctions orders_table{
    "orders, sides and announcements",
    {both_releases<Dos>},
    {both_releases<Win>},
};

}  // namespace kolv
