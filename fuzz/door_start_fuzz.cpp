// Door start-up fed any command tail, configuration file and drop file. Input layout: the first
// line is what follows the configuration file's name on the command line, then the
// configuration file's lines up to a line holding only GS (0x1d), then the drop file's bytes,
// stored under the file name that the configuration file's first line ends in. Start-up
// either ends cleanly (a run-time error, the session's end, the program's end) or hands over a
// session that names its drop-file kind, keeps the cursor on the screen and has the link open
// unless it is local.
#include "door/core/session_info.h"
#include "door/session/door_start.h"
#include "door/session/drop_files.h"
#include "fuzz/fuzz_support.h"
#include "platform/runtime_error.h"
#include "platform/text/ascii.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

void WriteFile(const std::filesystem::path& folder, const std::string& name,
               std::string_view bytes) {
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The name under which the drop file is found in the folder: the format's own name, or for a
// format chosen by a part of the name (DORINFO3.DEF) the path from that part on.
std::string DropFileName(const std::string& configured_path) {
  const std::string path = ascii::Upper(configured_path);
  const door::DropFormat* format = door::DropFormatOf(path);
  if (format == nullptr) {
    return "";
  }
  if (format->test == door::NameTest::kEndsWith) {
    return std::string(format->name);
  }
  return path.substr(path.rfind(format->chosen_by));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto rig = fuzz::MakeFuzzDoor();
  const std::filesystem::path& folder = rig->dir.path();
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t tail_end = std::min(all.find('\n'), all.size());
  const std::string tail_words(all.substr(0, tail_end));
  std::string_view rest = all.substr(std::min(tail_end + 1, all.size()));
  std::string_view config = rest, drop;
  if (const auto mark = rest.find("\n\x1d\n"); mark != std::string_view::npos) {
    config = rest.substr(0, mark + 1);
    drop = rest.substr(mark + 3);
  }
  WriteFile(folder, "RACELOT.CFG", config);
  const auto config_lines = fuzz::LinesOf(config);
  if (!config_lines.empty()) {
    const std::string name = DropFileName(config_lines[0]);
    if (!name.empty()) {
      WriteFile(folder, name, drop);
      if (name == "USERINFO.DAT") {
        WriteFile(folder, "DOOR.SYS", drop);
      }
    }
  }

  rig->link.Close();
  rig->environment.values["PCBDRIVE"] = "";
  rig->environment.values["PCBDIR"] = "";
  rig->environment.values["PCBNODE"] = "1";
  const std::string tail = "RACELOT.CFG " + tail_words;
  try {
    door::DoorStart(rig->door, tail);
  } catch (const platform::RuntimeError&) {
    return 0;
  } catch (const door::SessionEnd&) {
    return 0;
  } catch (const door::ProgramEnd&) {
    return 0;
  }
  const auto& s = rig->door.session;
  FUZZ_CHECK(fuzz::CursorOnScreen(rig->door.screen()));
  FUZZ_CHECK(s.connection.LocalByCommandLine ==
             (ascii::Upper(tail).find("LOCAL") != std::string::npos));
  if (!s.connection.LocalByCommandLine) {
    FUZZ_CHECK(s.connection.DropFileKind != door::kNoDropFile);
    FUZZ_CHECK(rig->door.config_file != nullptr);
  }
  FUZZ_CHECK(rig->link.IsOpen() == !s.connection.LocalMode);
  return 0;
}
