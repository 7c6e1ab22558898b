// The receive ring's flow control, exactly at its thresholds.
#include "platform/link/link_ring.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// Stores `count` letters; returns how many XOFFs the ring asked for.
int Fill(ReceiveRing& ring, std::size_t count) {
  int stops = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The letters cycle from 'a' to 'z', so none is a NUL or a flow-control character and each one
    // counts towards the thresholds.
    const FlowActions actions = ring.Receive(static_cast<unsigned char>('a' + i % 26));
    EXPECT_EQ(actions.send_xoff, actions.lower_rts);
    stops += actions.send_xoff ? 1 : 0;
  }
  return stops;
}

TEST(ReceiveRing, StopsTheCallerOnceAbove1536AndLetsGoBelow512) {
  ReceiveRing ring;
  EXPECT_EQ(Fill(ring, 1536), 0) << "1536 waiting is not yet too many";
  EXPECT_EQ(Fill(ring, 1), 1) << "the 1537th asks the caller to stop";
  // This makes 1837 waiting, still under the capacity of 2048, so nothing has been dropped and the
  // counts below are exact.
  EXPECT_EQ(Fill(ring, 300), 0) << "only one XOFF while stopped";

  unsigned char byte = 0;
  FlowActions actions;
  int xons = 0;
  // Reads down to exactly 512, where the ring's test for fewer than 512 still fails; the next read
  // leaves 511 and brings the XON.
  while (ring.Count() > 512) {
    ASSERT_TRUE(ring.Take(byte, actions));
    xons += actions.send_xon ? 1 : 0;
  }
  EXPECT_EQ(xons, 0) << "512 waiting is not yet few enough";
  ASSERT_TRUE(ring.Take(byte, actions));
  EXPECT_EQ(ring.Count(), 511u);
  EXPECT_TRUE(actions.send_xon);
  EXPECT_TRUE(actions.raise_rts);
  ASSERT_TRUE(ring.Take(byte, actions));
  EXPECT_FALSE(actions.send_xon) << "XON only once";
}

TEST(ReceiveRing, KeepsOrderAcrossTheWrap) {
  ReceiveRing ring;
  unsigned char byte = 0;
  FlowActions actions;
  Fill(ring, 2000);
  while (ring.Take(byte, actions)) {
  }
  std::string in = "the quick brown fox";
  for (char c : in) {
    ring.Receive(static_cast<unsigned char>(c));
  }
  std::string out;
  while (ring.Take(byte, actions)) {
    out += static_cast<char>(byte);
  }
  EXPECT_EQ(out, in);
  EXPECT_FALSE(ring.Take(byte, actions));
}

TEST(ReceiveRing, CtrlSAndCtrlQHoldAndReleaseAndAreNotStored) {
  ReceiveRing ring;
  ring.Receive('\0'); // nor is a NUL, which would read as "nothing waiting"
  ring.Receive('a');
  ring.Receive(kXoff);
  EXPECT_TRUE(ring.Held());
  // The hold concerns the door's output only, so characters are still stored while it lasts.
  ring.Receive('b');
  ring.Receive(kXon);
  EXPECT_FALSE(ring.Held());
  ASSERT_EQ(ring.Count(), 2u);
  unsigned char byte = 0;
  FlowActions actions;
  ring.Take(byte, actions);
  EXPECT_EQ(byte, 'a');
  ring.Take(byte, actions);
  EXPECT_EQ(byte, 'b');
}

TEST(ReceiveRing, FlushEmptiesAndLetsAStoppedCallerGoOn) {
  ReceiveRing ring;
  // 1600 is past the stop mark, so an XOFF is outstanding and Flush has something to undo.
  Fill(ring, 1600);
  const FlowActions actions = ring.Flush();
  EXPECT_EQ(ring.Count(), 0u);
  EXPECT_TRUE(actions.send_xon);
  // Needs both the count and the stop flag reset: with the flag still set, no second XOFF would be
  // asked for.
  EXPECT_EQ(Fill(ring, 1537), 1) << "the next flood is stopped again";
}

TEST(ReceiveRing, AFullRingDropsTheNewestAndStillSeesFlowControl) {
  ReceiveRing ring;
  Fill(ring, ReceiveRing::kCapacity);
  ring.Receive('!');
  EXPECT_EQ(ring.Count(), ReceiveRing::kCapacity);
  // Flow control is handled before the capacity check, so a full ring cannot hide an XOFF.
  ring.Receive(kXoff);
  EXPECT_TRUE(ring.Held());
  unsigned char byte = 0;
  FlowActions actions;
  unsigned char last = 0;
  while (ring.Take(byte, actions)) {
    last = byte;
  }
  // The last letter stored has index 2047, and 2047 % 26 is 19, which gives 't'; a '!' here would
  // mean that the newest character had replaced a stored one.
  EXPECT_EQ(last, 'a' + (ReceiveRing::kCapacity - 1) % 26);
}

} // namespace
} // namespace platform
