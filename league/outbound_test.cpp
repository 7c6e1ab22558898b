// The BSO outbound against a folder: the names binkd looks for, the flow file's lines and the
// node's busy flag.
#include "league/outbound.h"

#include "platform/environment.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

namespace league {
namespace {

TEST(LeagueOutbound, NodeFilesAreNamedAsTheMailerLooksForThem) {
  const struct {
    FtnAddress node;
    const char* flow;
    const char* busy;
  } cases[] = {
      {{2, 250, 1, 0}, "/ob/00fa0001.flo", "/ob/00fa0001.bsy"},
      {{2, 5020, 4095, 0}, "/ob/139c0fff.flo", "/ob/139c0fff.bsy"},
      {{2, 250, 1, 7}, "/ob/00fa0001.pnt/00000007.flo", "/ob/00fa0001.pnt/00000007.bsy"},
      {{1, 250, 1, 0}, "/ob.001/00fa0001.flo", "/ob.001/00fa0001.bsy"},
      {{21, 1, 2, 3}, "/ob.015/00010002.pnt/00000003.flo", "/ob.015/00010002.pnt/00000003.bsy"},
  };
  for (const auto& c : cases) {
    const NodeFiles files = NodeFilesFor("/ob/", 2, c.node);
    EXPECT_EQ(files.flow, c.flow) << FormatFtnAddress(c.node);
    EXPECT_EQ(files.busy, c.busy) << FormatFtnAddress(c.node);
  }
}

TEST(LeagueOutbound, AttachesUnderTheBusyFlagAndLeavesABusyNodeAlone) {
  platform::testing::TempDir dir;
  platform::MapEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment, dir.path().string());
  const NodeFiles node = NodeFilesFor("OUT", 2, {2, 250, 2, 1});

  // The flow file keeps what the mailer or a tosser put there before.
  dir.Write("OUT/00fa0002.pnt/00000001.flo", "#/ftn/mail/00000001.pkt\n");
  EXPECT_EQ(AttachFiles(*files, node, {"/door/LEAGUE/OUT/2/0010000A.RLP", "/door/x.RLP"}),
            AttachResult::kAttached);
  EXPECT_EQ(dir.Read("OUT/00fa0002.pnt/00000001.flo"),
            "#/ftn/mail/00000001.pkt\n^/door/LEAGUE/OUT/2/0010000A.RLP\n^/door/x.RLP\n");
  EXPECT_FALSE(files->Exists(node.busy)); // given back

  // The mailer is in session with the node: its flag stays, the flow file is not touched.
  dir.Write("OUT/00fa0002.pnt/00000001.bsy", "binkd\n");
  EXPECT_EQ(AttachFiles(*files, node, {"/door/y.RLP"}), AttachResult::kBusy);
  EXPECT_EQ(dir.Read("OUT/00fa0002.pnt/00000001.bsy"), "binkd\n");
  EXPECT_EQ(dir.Read("OUT/00fa0002.pnt/00000001.flo"),
            "#/ftn/mail/00000001.pkt\n^/door/LEAGUE/OUT/2/0010000A.RLP\n^/door/x.RLP\n");
}

} // namespace
} // namespace league
