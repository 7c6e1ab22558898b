// Files attached to a node in the BSO outbound.
#include "league/outbound.h"

#include <cstdio>

namespace league {

namespace {

// Pads with zeros to at least `digits` and does not cut longer values: 250 in four digits is
// "00fa".
std::string Hex(int value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*x", digits, static_cast<unsigned>(value));
  return text;
}

std::string FolderOf(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash));
}

} // namespace

NodeFiles NodeFilesFor(std::string_view outbound, int own_zone, const FtnAddress& node) {
  std::string folder(outbound);
  // Another zone's suffix joins the folder's own name, so closing slashes must go first: "/ob/"
  // with zone 1 gives "/ob.001", not "/ob/.001". A lone "/" is kept.
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
    folder.pop_back();
  }
  if (node.zone != own_zone) {
    folder += "." + Hex(node.zone, 3);
  }
  std::string base = folder + "/" + Hex(node.net, 4) + Hex(node.node, 4);
  if (node.point != 0) {
    base += ".pnt/" + Hex(0, 4) + Hex(node.point, 4);
  }
  return {base + ".flo", base + ".bsy"};
}

AttachResult AttachFiles(platform::FileSystem& files, const NodeFiles& node,
                         const std::vector<std::string>& paths) {
  // The busy flag lies in the same folder as the flow file, so the folder must exist before the
  // flag can be created.
  files.MakeFolder(FolderOf(node.flow));
  if (!files.CreateNew(node.busy, "racelot-league\n", false)) {
    return AttachResult::kBusy;
  }
  try {
    std::string lines;
    for (const std::string& path : paths) {
      lines += "^" + path + "\n";
    }
    files.Append(node.flow, lines);
  } catch (...) {
    // A flag left behind by a failed append would make every later attach report the node as busy.
    files.Remove(node.busy);
    throw;
  }
  files.Remove(node.busy);
  return AttachResult::kAttached;
}

} // namespace league
