#include <gtest/gtest.h>

#include "queued_record_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class QueuedRecordServicePoints : public QueuedRecordScene<L> {};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(QueuedRecordServicePoints, Releases);

// The short final step goes back to the common end through a service point,
// after its random draw and before the object's kind is set.
TYPED_TEST(QueuedRecordServicePoints, TheShortFinalStepPassesOneOnItsWayToTheEnd) {
  struct Case {
    u8 kind;
    bool plain;  // the record's +8 has bit 15 set
  };
  const Case cases[] = {{5, true}, {21, true}, {22, true}, {63, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(k.kind) << (k.plain ? " plain" : ""));
    TestFixture t;
    t.kind(k.kind);
    if (k.plain) t.set_word(t.record + 8, 0xFFFF);
    t.randoms = {0x1236};
    unsigned between = 0;
    t.t.count_service_points([&](CpuState& c) {
      if (t.draws == 1 && recomp::rd8(c, t.object + 48) != 255) ++between;
    });
    t.apply();
    t.t.stop_counting_service_points();
    EXPECT_EQ(t.byte(t.object + 48), 255);
    EXPECT_EQ(between, 1u);
  }
}

}  // namespace
}  // namespace kolv::testing
