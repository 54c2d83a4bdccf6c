/*
 * Keeps one writable record of host entries shared by its callers, with defaults that answer 0,
 * and runs an entry as a guest call.
 */
#include "dos_blitters/driver_link_library.h"

#include "cpu/calls.h"

namespace kolv::dos_blitters {
namespace {

void lone_machine_initialise(CpuState& c) {
  c.eax = 0;
  recomp::guest_return(c);
}

void lone_machine_kind(CpuState& c) {
  c.eax = 0;
  recomp::guest_return(c);
}

}  // namespace

DriverLinkLibraryCalls& driver_link_library_calls() {
  static DriverLinkLibraryCalls calls{&lone_machine_initialise, &lone_machine_kind};
  return calls;
}

u32 call_driver_link_library(CpuState& c, DriverLinkEntry entry, std::initializer_list<u32> arguments,
                             u32 return_address) {
  recomp::push_arguments(c, arguments);
  recomp::push32(c, return_address);
  entry(c);
  // The entry must already have popped the return address; with one argument, 4 bytes remain to
  // drop.
  c.esp += 4 * static_cast<u32>(arguments.size());
  return c.eax;
}

}  // namespace kolv::dos_blitters
