// Closing the DOS release's open data file handles.
#include "machine.h"

namespace kolv {
namespace {

using testing::addresses;

TEST(DataFileHandles, BothHandlesAreClosedInTurnKeepingTheRegisters) {
  testing::Machine<Dos> h;
  h.stub(Dos::close_file_handle_dos);
  h.stub(Dos::close_write_file_handle_dos);
  h.t.c.eax = 0xA;
  h.t.c.ebx = 0xB;
  h.t.c.esi = 0x5;
  const CpuState before = h.t.c;
  h.run(Dos::close_data_file_handles_dos);
  EXPECT_EQ(h.calls(), addresses({Dos::close_file_handle_dos, Dos::close_write_file_handle_dos}));
  h.expect_registers_kept(before);
}

}  // namespace
}  // namespace kolv
