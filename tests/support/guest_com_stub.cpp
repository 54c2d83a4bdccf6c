/*
 * Fakes a COM interface in guest memory and logs the calls made through it. The constructor fills
 * the method table with code addresses, and method() puts a harness stub at one of them. Objects
 * share the table, so the first recorded argument tells them apart. The stubs hold a pointer to
 * this interface, which must outlive the guest's calls.
 */
#include "guest_com_stub.h"

#include <utility>

namespace recomp::testing {

GuestComInterface::GuestComInterface(GuestHarness& harness, ComInterfaceLayout layout)
    : harness_(harness), layout_(layout) {
  // Table and code advance in step, so a method's table offset also locates its stub: offset 0x1c
  // is slot 7, at code + 0x1c.
  for (u32 slot = 0; slot < layout_.slots; ++slot) wr32(harness_.c, layout_.table + 4 * slot, layout_.code + 4 * slot);
}

void GuestComInterface::method(u32 offset, u32 stack_dwords, ComMethodBody body) {
  harness_.stub(layout_.code + offset, {.body =
                                            [this, offset, stack_dwords, body = std::move(body)](CpuState& c) {
                                              ComCall call{offset, {}, rd32(c, c.esp)};
                                              // ESP still points at the return address here, so
                                              // the object is at ESP + 4.
                                              for (u32 i = 1; i <= stack_dwords; ++i)
                                                call.arguments.push_back(rd32(c, c.esp + 4 * i));
                                              calls_.push_back(call);
                                              c.eax = body ? body(c, call) : 0;
                                            },
                                        .kept = kept_registers::callee_saved,
                                        .popped_bytes = 4 * stack_dwords});
}

u32 GuestComInterface::object(u32 address) {
  wr32(harness_.c, address, layout_.table);
  return address;
}

std::vector<ComCall> GuestComInterface::calls_to(u32 offset) const {
  std::vector<ComCall> out;
  for (const ComCall& call : calls_)
    if (call.offset == offset) out.push_back(call);
  return out;
}

}  // namespace recomp::testing
