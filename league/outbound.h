// The BinkleyTerm-style outbound (BSO) as binkd and other FTN mailers read it. A node's files
// are named after its net and node in lower-case hex, "NNNNnnnn", in the outbound folder of its
// zone ("outbound" for this board's own zone, "outbound.ZZZ" with the zone in three hex digits
// for another); a point's live in "NNNNnnnn.pnt/0000pppp". The flow file ".flo" (normal
// flavour) lists the files to send, one a line; a line "^PATH" asks the mailer to delete the file
// once it is sent. While a program changes a node's flow file it holds the node's busy flag
// ".bsy", created only when no one else holds it, and removes it afterwards; a mailer in session
// with the node holds the same flag.
#pragma once

#include "league/config.h"
#include "platform/files/files.h"

#include <string>
#include <string_view>
#include <vector>

namespace league {

struct NodeFiles {
  std::string flow; // the normal-flavour flow file
  std::string busy; // the busy flag
};
NodeFiles NodeFilesFor(std::string_view outbound, int own_zone, const FtnAddress& node);

enum class AttachResult { kAttached, kBusy };

// Appends "^PATH" lines for the files (Linux paths, absolute) to the node's flow file under its
// busy flag. kBusy, with nothing changed, when another program holds the flag.
AttachResult AttachFiles(platform::FileSystem& files, const NodeFiles& node,
                         const std::vector<std::string>& paths);

} // namespace league
