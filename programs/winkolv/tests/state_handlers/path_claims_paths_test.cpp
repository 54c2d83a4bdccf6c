// The path node claim with the real path release behind it, the search
// counter it leaves in ECX, and the node that stays free while the old
// paths are released.
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

constexpr u32 nodes = 4800;
constexpr u32 queued_record = 8, group_path = 12, own_path = 20, side_flags = 49, group_link = 92;

template <class L>
class HandlersPathsPathClaims : public HandlerWorld<L> {
 public:
  static constexpr u32 node(u32 i) { return L::path_node_table + 8 * i; }
  static constexpr u32 record = L::queued_record_table + 44 * 6;

  HandlersPathsPathClaims() {
    for (u32 i = 0; i < nodes; ++i) this->set_dword(node(i) + 4, 0x1000 + i);
    // Own path: nodes 10 and 11; alternate path: node 20.
    this->set_dword(node(10) + 4, node(11));
    this->set_dword(node(11) + 4, 0);
    this->set_dword(node(20) + 4, 0);
    this->set_dword(this->object + own_path, node(10));
    this->set_dword(this->object + group_path, node(20));
    this->set_dword(this->object + queued_record, record);
    this->set_byte(record + 23, 0xFF);
  }
  void free_node(u32 i) { this->set_dword(node(i) + 4, 0xFFFFFFFF); }
  bool claim(recomp::Routine entry) {
    this->t.c.eax = 0x11110000u | 640;
    this->t.c.ebx = 0x22220000u | 480;
    this->run_on_object(entry);
    return this->t.c.cf;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsPathClaims, Releases);

// ECX is the search counter at the node taken: 4800 less the node's index.
TYPED_TEST(HandlersPathsPathClaims, TheSearchCounterNamesTheNodeFromTheEnd) {
  using L = TypeParam;
  for (u32 taken : {0u, 30u, 4799u}) {
    for (recomp::Routine entry : {L::claim_cell_entry_for_object_path, L::claim_cell_entry_clearing_mode}) {
      SCOPED_TRACE(::testing::Message() << taken << " at " << std::hex << entry.address);
      TestFixture w;
      w.free_node(taken);
      w.set_byte(w.object + side_flags, 0x24);
      EXPECT_FALSE(w.claim(entry));
      EXPECT_EQ(w.t.c.ecx, nodes - taken);
      EXPECT_EQ(w.t.c.edi, w.node(taken));
      EXPECT_EQ(w.t.c.ebx, 0x22220000u | 480);
    }
  }
}

// A new path from an object in play: the old nodes of both paths are free
// afterwards, the claimed node is the whole path, and the node was still
// marked free while the old paths were let go.
TYPED_TEST(HandlersPathsPathClaims, ANewPathFreesTheOldNodes) {
  using L = TypeParam;
  this->free_node(40);
  this->set_byte(this->object + side_flags, 0x25);
  this->stub(L::release_object_alternate_path);  // the insert entry's; never reached here
  this->t.stub(L::set_object_own_path.address,
               {.body = [](CpuState& c) { recomp::wr32(c, c.ebp + own_path, c.eax); }, .kept = kept_registers::all});
  EXPECT_FALSE(this->claim(L::claim_cell_entry_for_object_path));
  EXPECT_EQ(this->dword(this->object + own_path), this->node(40));
  EXPECT_EQ(this->dword(this->node(40) + 4), 0u);
  EXPECT_EQ(this->word(this->node(40)), 640);
  EXPECT_EQ(this->word(this->node(40) + 2), 480);
  for (u32 old : {10u, 11u, 20u}) EXPECT_EQ(this->dword(this->node(old) + 4), 0xFFFFFFFFu) << old;
  EXPECT_EQ(this->dword(this->object + group_path), 0u);
  EXPECT_EQ(this->byte(this->object + side_flags), 0x05);
  EXPECT_EQ(this->byte(TestFixture::record + 23), 0xFE) << "the own path's mark in the queued record";
  EXPECT_EQ(this->t.c.eax, 0x11110000u | 640);
  EXPECT_EQ(this->count(L::release_object_alternate_path), 0u);
}

// An object out of play that stands for its group keeps its old own-path
// nodes; the new one-node path replaces the head all the same.
TYPED_TEST(HandlersPathsPathClaims, ARepresentativeOutOfPlayKeepsItsOldNodes) {
  using L = TypeParam;
  this->free_node(40);
  this->set_byte(this->object + side_flags, 0x21);
  this->set_byte(this->object + group_link, 255);
  this->t.stub(L::set_object_own_path.address,
               {.body = [](CpuState& c) { recomp::wr32(c, c.ebp + own_path, c.eax); }, .kept = kept_registers::all});
  EXPECT_FALSE(this->claim(L::claim_cell_entry_for_object_path));
  EXPECT_EQ(this->dword(this->object + own_path), this->node(40));
  EXPECT_EQ(this->dword(this->node(40) + 4), 0u);
  EXPECT_EQ(this->dword(this->node(10) + 4), this->node(11));
  EXPECT_EQ(this->dword(this->node(11) + 4), 0u);
  EXPECT_EQ(this->dword(this->node(20) + 4), 0xFFFFFFFFu) << "the alternate path goes in any case";
  EXPECT_EQ(this->byte(this->object + side_flags), 0x01);
}

// The claimed node is still free when the release runs.
TYPED_TEST(HandlersPathsPathClaims, TheClaimedNodeIsStillFreeDuringTheRelease) {
  using L = TypeParam;
  this->free_node(40);
  u32 seen = 0;
  const u32 claimed = TestFixture::node(40);
  this->stub(L::release_object_paths, {.body = [&seen](CpuState& c) { seen = recomp::rd32(c, claimed + 4); },
                                       .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx});
  this->t.stub(L::set_object_own_path.address, {.body = {}, .kept = kept_registers::all});
  EXPECT_FALSE(this->claim(L::claim_cell_entry_for_object_path));
  EXPECT_EQ(seen, 0xFFFFFFFFu);
  EXPECT_EQ(this->dword(this->node(40) + 4), 0u);
}

}  // namespace
}  // namespace kolv::testing
