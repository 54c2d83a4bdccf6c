// A fresh guest machine per test, with recording stubs at callee addresses.
//
//   GuestHarness t;
//   t.install(0x401000, &my_routine);           // the routine under test
//   t.stub(0x402000, {.kept = kept_registers::all_but_eax});  // a callee
//   t.interrupt(0x21, {.body = …});             // a DOS service the routine reaches by INT
//   t.script_port(0x3DA, {8, 0, 1});            // the next answers of an IN
//   t.run(0x401000);                            // a guest CALL with a sentinel return
//   EXPECT_EQ(t.calls().size(), 1u);
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "cpu/calls.h"
#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "cpu/translated.h"
#include "host/machine_state.h"

namespace recomp::testing {

// Which general registers a stub leaves as it found them; the others get
// marker values, so a caller that wrongly relies on them fails.
namespace kept_registers {
enum : unsigned {
  eax = 1, ecx = 2, edx = 4, ebx = 8, ebp = 16, esi = 32, edi = 64,
  none = 0,
  all = 127,
  // The C calling convention of the game's Windows code.
  callee_saved = ebx | ebp | esi | edi,
};
}

struct StubOptions {
  std::function<void(CpuState&)> body = nullptr;  // runs after the clobbering, before the return: sets results
  unsigned kept = kept_registers::all;
  u32 popped_bytes = 0;                           // RET n
};

// One call a stub saw: the registers at its entry, its return address and
// the first stack dwords above it (the arguments). An interrupt stub's call
// has the vector as its address (below 0x100, where no routine lies) and
// return address 0.
struct StubCall {
  u32 address;
  u32 eax, ecx, edx, ebx, esp, ebp, esi, edi;
  u32 return_address;
  u8 cf;
  u32 arguments[12];
};

// One IN or OUT of translated code: the port, the width in bytes, the value
// written or the value the IN got.
struct PortAccess {
  u16 port;
  unsigned width;
  bool write;
  u32 value;
  bool operator==(const PortAccess&) const = default;
};

inline constexpr u32 initial_stack_pointer = 0x6FFFFF00u;
inline constexpr u32 sentinel_return_address = 0x7EADBEEFu;

class GuestHarness {
 public:
  GuestHarness();
  ~GuestHarness();
  GuestHarness(const GuestHarness&) = delete;
  GuestHarness& operator=(const GuestHarness&) = delete;

  CpuState c;
  MachineState machine;

  // Registers a host function at a guest address.
  void install(u32 address, HostFunction function);
  // Registers a recording stub at a guest address.
  void stub(u32 address, StubOptions options = {});
  // Stands in for the service of INT `vector`: the routine's INT records the
  // call, clobbers what `options.kept` doesn't keep and runs the body (no
  // return address is popped). Vectors without a stand-in reach the
  // runtime's interrupt services.
  void interrupt(u8 vector, StubOptions options = {});
  // Answers the next INs of `port` with `answers`, in order; once they are
  // used up the port's INs reach the machine again.
  void script_port(u16 port, std::vector<u32> answers);
  // Appends an import entry for `import` and writes its thunk address into
  // the import's slot when it has one: translated code then reaches it
  // through the slot or by the entry's name. Returns the thunk address.
  u32 bind_import(Import import, HostFunction handler);
  // Binds an import to a recording stub (recorded under the import's thunk
  // address, which it returns); `popped_bytes` removes its stdcall arguments.
  u32 stub_import(Import import, StubOptions options = {});

  // A guest CALL of `address` with the sentinel return address; returns
  // whether the routine came back to its caller.
  bool run(u32 address);

  // Every stub call in order.
  const std::vector<StubCall>& calls() const { return calls_; }
  std::vector<u32> called_addresses() const;
  void forget_calls() { calls_.clear(); }
  // Every IN and OUT of translated code in order; OUTs still reach the
  // machine, and so do INs that no script answers.
  const std::vector<PortAccess>& ports() const { return ports_; }
  void forget_ports() { ports_.clear(); }

  // Counts the service points that translated code passes from now on: the
  // service flag stays raised, so every loop back-edge visits the service
  // point, and each visit is counted (and shown to `each`, where given)
  // instead of running the timers and the device tick. Counting ends with
  // `stop_counting_service_points` or with the harness, which lower the flag.
  void count_service_points(std::function<void(CpuState&)> each = nullptr);
  void stop_counting_service_points();
  std::size_t service_points() const { return service_points_; }
  void forget_service_points() { service_points_ = 0; }
  // Runs the service point's stand-in (called from its trampoline).
  void visit_service_point(CpuState& c);

  // Sets EAX..EDI to distinct marker values (0x11110000 + register number),
  // so a routine that reads a register it shouldn't gets a recognisable value.
  void poison_registers();

  // Runs stub number `index` (called from its trampoline).
  void run_stub(std::size_t index, CpuState& c);
  // Serves INT `vector` when a stand-in was given for it.
  bool serve_interrupt(CpuState& c, u8 vector);
  // Records a port access; answers an IN from its script or the machine.
  u32 read_port(CpuState& c, u16 port, unsigned width);
  void watch_port_write(u16 port, unsigned width, u32 value);

 private:
  struct StubEntry {
    u32 address;
    StubOptions options;
  };
  std::vector<StubEntry> stubs_;
  std::vector<StubEntry> interrupts_;  // address = the vector
  std::vector<StubCall> calls_;
  std::vector<PortAccess> ports_;
  std::map<u16, std::deque<u32>> port_scripts_;
  std::size_t service_points_ = 0;
  std::function<void(CpuState&)> at_service_point_;
  // Records the call and clobbers the registers a stub doesn't keep.
  void enter_stub(const StubEntry& stub, CpuState& c, u32 return_address, u32 marker);
};

}  // namespace recomp::testing
