// Message texts and levels: the process-wide message text table read from the product's message file and an
// optional user message file, the level maps that those files declare (#define and #levelname), and the look-ups
// by message number and by level.
//
// Message file format (decoded through the locale's codec, a byte-order mark honoured): one entry per line,
// "number level text"; a line ending in one backslash continues on the next line (the backslash is dropped), a line
// ending in two backslashes continues with "@@" in their place; the text after the first "@@" is the entry's extra
// text. Empty lines and lines starting with '*' are ignored; lines starting with '#' are directives:
// "#define level number description" and "#levelname number description". A line that does not start with a
// readable number is skipped.
//
// Contract: the table is built on first use and replaced as a whole when rebuilt; references to entries of an old
// table are then invalid. The level-name map is cleared by the update functions; the level-number description map
// is only ever added to. Nothing here is locked.
#ifndef VELK_MESSAGE_M_MESSAGETEXTINFO_H
#define VELK_MESSAGE_M_MESSAGETEXTINFO_H

#include <cstdint>
#include <istream>
#include <map>
#include <memory>

#include "text/QL_String.h"
#include "util/U_SingletonString.h"
#include "util/U_String.h"

// An interned message level name such as "fatal".
using M_LevelString = U_SingletonString<U_SingletonStringStore<SimpleStringCompare>, LevelStringDomain>;

// Orders level names by identity.
struct M_LevelStringLess {
  bool operator()(M_LevelString const& a, M_LevelString const& b) const { return a.compare_less(b); }
};

// One message's text, extra text and level.
class M_MessageTextInfo {
 public:
  M_MessageTextInfo();
  M_MessageTextInfo(U_String const& text, U_String const& extraText, M_LevelString const& group);

  // The level name as text (empty when unset).
  U_String getGroup() const;
  // The level's number; 99 when the level is not defined.
  int getLevel() const;
  // The level's description, or its name when it has none.
  U_String getGroupDescription() const;

  // Sets the level's number, adding the level with an empty description when absent.
  static void setGroupDef(M_LevelString const& level, int number);
  // Sets the level's description, adding the level with number 0 when absent.
  static void setGroupDescription(M_LevelString const& level, U_String const& text);

  U_String text;
  U_String extraText;
  M_LevelString group;
};

// A level's number and description.
struct M_LevelInfo {
  int number = 0;
  U_String description;
};

// The message texts of one product with the files they came from.
struct M_MessageTextTable {
  std::map<int, M_MessageTextInfo> messages;
  QL_String mainFile;
  QL_String userFile;
  bool usingUserFile = false;
};

// Level name -> number and description; lives from first use to process exit.
std::map<M_LevelString, M_LevelInfo, M_LevelStringLess>& M_getLevelInfo();
// Level number -> description; lives from first use to process exit and is never cleared.
std::map<int, U_String>& M_getLevelDescriptionInfo();

// The current table; built first (from the product's message file and, when the "usrfile" option is set, the user
// message file) when there is none or when it was built with the other `standard` value.
M_MessageTextTable const& M_getMessageTextTable(bool standard);
// M_getMessageTextTable with the value of the global "standard" option.
M_MessageTextTable const& M_getMessageTextTable();
// Clears the level-name map and rebuilds the table as M_getMessageTextTable does.
void M_updateMessageTextTable(bool standard);
// Clears the level-name map and rebuilds the table from the product's message file and, when userFile is not
// empty, the user message file C_ProductConfigs::getUserMessageFilename(userFile, base).
void M_updateMessageTextTable(QL_String const& userFile, QL_String const& base, bool standard);

// Clears the level-name map and makes the current table from the named files: mainFile, then userFile when it is
// not empty. A user file that does not exist gets the warning "Warning - Can't open user defined message file
// <name>" on the standard error stream. This is the common step of the update functions, callable without a
// product configuration.
void M_setMessageTextTable(QL_String const& mainFile, QL_String const& userFile, bool standard);

// Largest message file that is read: a product's file holds a few thousand entries, far below this.
constexpr std::uint64_t M_maxMessageFileBytes = std::uint64_t(64) << 20;

// Reads one message file into `table` (see the file format above). A file that cannot be opened, is no regular
// file (a FIFO, a device) or is larger than M_maxMessageFileBytes adds nothing and reports nothing. Unknown directives get the warning "Warning - Unknown directive '<word>'" on the standard error
// stream; unreadable lines are skipped.
void M_readMessageFile(M_MessageTextTable& table, QL_String const& fileName, bool standard);
// The same for text already decoded to UTF-8.
void M_readMessageStream(M_MessageTextTable& table, std::istream& utf8Text, bool standard);

// The entry for `number` in the current table; for an unknown number one shared entry with the text
// "Unknown error", no extra text and the level "fatal".
M_MessageTextInfo const& M_getMessageTextInfo(int number);
// The largest message number in the current table; 0 when it is empty.
int M_getMaxMessageNumber();
QL_String M_getMainMessageFileName();
QL_String M_getUserMessageFileName();
bool M_usingUserMessageFile();

// The level's number; 99 when the level is not defined.
int M_getLevelInfoNumber(M_LevelString const& level);
// The level's description when it is defined with a non-empty one; otherwise the level's name.
U_String M_getLevelInfoDescription(M_LevelString const& level);
// The description declared for a level number with #levelname. An unknown number gets an empty entry and yields the
// empty text.
U_String M_getLevelDescription(int number);
U_String M_getLevelDescription(M_LevelString const& level);

#endif  // VELK_MESSAGE_M_MESSAGETEXTINFO_H
