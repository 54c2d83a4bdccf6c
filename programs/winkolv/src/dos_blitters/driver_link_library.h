// The communications library behind the driver link, as the connection step
// reaches it: its start-up and its kind query. The library belongs to the
// guest's run-time; here it is a record of host entries, so that tests can
// put a stand-in in a slot and put the old one back.
//
// Each entry takes its dword arguments on the guest stack (the first at
// ESP+4) above a return address, leaves them for the caller and returns its
// result in EAX.
#pragma once

#include <initializer_list>

#include "layout/layout.h"

namespace kolv::dos_blitters {

using DriverLinkEntry = void (*)(CpuState& c);

struct DriverLinkLibraryCalls {
  // Starts the library (one argument); AL = 0 when it is ready. The
  // transport here is a machine alone on its network
  // (dos_library/network_transport.h), which has nothing to start: the
  // default answers AL = 0.
  DriverLinkEntry initialise;
  // The kind of the link the library found (no arguments).
  DriverLinkEntry kind;
};

DriverLinkLibraryCalls& driver_link_library_calls();

// Pushes the arguments (the first ends at ESP+4) and the return address,
// runs the entry, removes the arguments and returns EAX.
u32 call_driver_link_library(CpuState& c, DriverLinkEntry entry, std::initializer_list<u32> arguments,
                             u32 return_address);

}  // namespace kolv::dos_blitters
