// The session record: who the caller is, how the caller is connected, what the caller's terminal
// shows, how much time is left, and every value of the BBS's drop file that goes back to the BBS
// when the door ends. One record lives for the whole run, starts zero-filled, and is reached
// through the door's context object. It is grouped into parts (the drop file's image, the names,
// the connection, the terminal, the visit's log figures, the time account), so that a routine's
// use of `session.time` or `session.drop` shows what it touches.
//
// Texts are CP437 byte strings. The BBS's 16-bit and 32-bit numbers are held as int and
// std::int32_t; flags are bool.
#pragma once

#include "door/core/drop_format.h"
#include "platform/link/link.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace door {

// Which drop file was read at start-up; it selects the writer at exit.
enum DropFileKindNumber : int {
  kNoDropFile = 0,
  kPcboardSysKind = 1,
  kUsersSysKind = 2,
  kDoorSysKind = 3,
  kCallinfoBbsKind = 4,
  kDorinfoDefKind = 6,
  kSfdoorsDatKind = 7,
  kUserinfoDatKind = 8,
  kGtuserBbsKind = 9,
  kTribbsSysKind = 10,
  kDoor32SysKind = 11,
};

// A text drop file cut short by a Ctrl-Z (the DOS end of file) before more of the BBS's bytes:
// the lines read before it, the last of them ending at the Ctrl-Z when `WithinLine`, and the
// file's bytes from the Ctrl-Z on, which the write-back puts back as they stood. Empty `Rest`:
// the file had no such cut (a Ctrl-Z as its last bytes only ends it).
struct DropFileCut {
  std::vector<std::string> LinesRead;
  bool WithinLine = false;
  std::string Rest;
};

// The caller's account as the BBS's drop file gave it: identity, counters, and the record
// images and lines carried only so that the write-back puts them back as read.
struct DropImage {
  std::string UserName;
  std::string FirstName;
  std::string LastName;
  std::string AliasName;
  std::string City;
  std::string HomePhone;
  std::string DataPhone;
  std::string Password; // carried for the write-back only; never shown or logged
  std::string Birthday;
  std::string UserComment;
  int UserRecordNo = 0;
  std::int32_t SecurityLevel = 0;
  int TimesOn = 0;
  std::string LastDateOn;
  std::string LastCallTime;
  std::string LastScanDate;
  std::string ExpireDate;
  std::string ExpertMode;
  std::string Protocol;
  int PageLength = 0;
  std::string ConfsRegistered;
  std::string ConfNumber;
  std::int32_t Uploads = 0;
  std::int32_t Downloads = 0;
  std::int32_t DownloadKToday = 0;
  std::int32_t DownloadKLimit = 0;
  std::int32_t FilesToday = 0;
  std::int32_t UploadKTotal = 0;
  std::int32_t DownloadKTotal = 0;
  int FilesLimit = 0;
  int DoorsOpened = 0;
  int MessagesLeft = 0;
  int MessagesRead = 0;
  int DefaultColor = 0;
  int TimeCredits = 0;
  std::string RecordLocking;
  std::string AnsiNgText;
  std::string EventTime;
  std::string MainDir;
  std::string GenDir;
  std::string DropSysopName;
  std::string DropBbsName;
  std::string DropSysopFirst;
  std::string DropSysopLast;
  int ExpiredLevel = 0;
  int LastConference = 0;
  std::int32_t TotalDownloadBytes = 0;
  std::int32_t TotalUploadBytes = 0;
  std::int32_t DailyDownloadBytes = 0;
  std::int32_t DailyByteLimit = 0;
  int DeleteFlag = 0;
  std::string LastTimeOn;
  std::string LanguageExt;
  int UsersSysVersion = 0;
  std::string UsersFilePath;
  std::string SysopNext; // at most one character
  std::string NodeChat;
  std::vector<std::uint8_t> PcbSysRecord;   // 128 bytes as read
  std::vector<std::uint8_t> PcbUserRecord;  // 400 bytes as read
  std::vector<std::uint8_t> UsersSysRecord; // 258 or 285 bytes as read
  // Lines of the drop file that a reader keeps only so that its writer can put them back,
  // keyed by the format's own name and line ("DOOR.SYS:25"). Only that format's reader fills
  // its slots and only its writer reads them.
  std::map<std::string, std::string> Carried;
  // The text drop file's Ctrl-Z cut, if it has one; the last text drop file read, the one the
  // write-back replaces, sets it.
  DropFileCut Cut;
};

// The BBS's and the sysop's names, and the game's own title, file base name and version.
struct DoorNames {
  std::string BbsName;
  std::string SysopFirstName;
  std::string SysopLastName;
  std::string SysopName;
  std::string GameTitle;
  std::string GameFileName;
  std::string GameVersion;
};

// How the caller is connected: the command line, the drop file's port and rate, the node, and
// the link as start-up opened it.
struct Connection {
  // The configuration file's name, the command tail's first word as written (letter case kept).
  std::string CommandTail;
  int CommandLineNode = 0; // "/N<number>" on the command line; 0 without
  // Configuration line 1 as the sysop wrote it: trimmed, the tokens put in, the letter case kept.
  // The door opens, logs and shows this path; the file layer looks a name up case-blind only
  // when it does not exist as written.
  std::string DropFilePath;
  // The file start-up opened for the drop file when its names differ in letter case from the
  // path as written; empty otherwise.
  std::string DropFileOpened;
  int DropFileKind = kNoDropFile;
  // The registry's entry for the drop file start-up chose; nullptr before (and in local mode).
  const DropFormat* DropFileFormat = nullptr;
  std::string ComPortText;
  int ComPort = 0;
  int Irq = 0;
  bool UseFossil = false;
  int FossilStatus = 0;
  bool LocalMode = false;
  std::string ConnectRate;
  std::string PortRate;
  std::string BaudText;
  std::string BaudLine;
  int DataBits = 0;
  int NodeNumber = 0;
  bool ErrorCorrected = false;
  std::string ConnectType;
  std::string FossilLine;
  int SocketHandle = -1; // DOOR32.SYS line 2 for comm type 2
  // What door start-up opened the link with; the idle port refresh re-opens it the same way.
  platform::LinkSettings OpenedLinkSettings;
  // "LOCAL" on the command line: no configuration file, no drop file read or written back.
  bool LocalByCommandLine = false;
  // Start-up has chosen the link: from then on UseFossil without LocalByCommandLine says that the
  // door's own terminal is the caller's, never the sysop's.
  bool LinkChosen = false;
  bool CarrierEventArmed = false;  // a lost carrier found by the link ends the session
  bool CarrierLostRunning = false; // the carrier-lost exit is under way: not delivered again
};

// What the caller's terminal can do and shows, the sysop's toggles, and the line editor's
// state.
struct TerminalState {
  bool AnsiDetected = false;
  // The caller's terminal's character set, chosen with the ANSI detection (RACELOT_CHARSET).
  platform::Charset Charset = platform::Charset::kCp437;
  bool ColorOn = false;
  std::string GraphicsText;
  bool LocalDisplay = false;
  bool PrinterOn = false;
  bool PageBell = false;
  bool CallerAlarm = false;
  int CursorRow = 0;
  int CursorCol = 0;
  std::string CrLf;
  std::string EscChar;
  std::string SpaceChar;
  std::string LastInput;
  int LastKeyCode = 0;
  bool NoFinalNewLine = false;
  bool ChatActive = false;
  bool HelpLineShown = false;
};

// What the visit did, for the session log (RACELOT.LOG). The game fills its own figures here,
// so that the door logs them without knowing the game: the races run this visit, and the
// caller's cash in the player file when the visit began and when it was last saved (-1 until
// known).
struct VisitLog {
  int RacesRun = 0;
  std::int64_t CashBefore = -1;
  std::int64_t CashAfter = -1;
  // Why start-up gave up where no run-time error says so, in plain words ("configuration line 1
  // names no drop file the door knows: ...").
  std::string StartFailure;
  // Remarks of the door's parts for the visit's log line, one note="..." each.
  std::vector<std::string> LogNotes;
};

// The caller's time: minutes left and used, the log-on clock, the last key and the inactivity
// limit (minutes since midnight are 0..1439).
struct TimeAccount {
  int KeyTimeout = 0;
  int MinutesInDoor = 0;
  int LogonMinutesLeft = 0;
  std::string LogonTime;
  int LogonMinute = 0;
  int StartMinute = 0;
  std::int32_t LastKeySecond = 0;
  int MinutesUsed = 0;
  int MinutesLeft = 0;
  int SysopTimeAdjust = 0;
  int TimeWarningGiven = 0; // the minutes of the last time warning on row 24; 0 when none
  int ElapsedToday = 0;
  int TimeAllowed = 0;
  std::string SecondsLeftText;
};

// The one session record: its parts say who touches what.
struct SessionInfo {
  DropImage drop;
  DoorNames names;
  Connection connection;
  TerminalState terminal;
  VisitLog visit;
  TimeAccount time;

  // Scoreboard: the plain bulletin's path as last read from the score file (empty until then).
  std::string BulletinPath;
};

} // namespace door
