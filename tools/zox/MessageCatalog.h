// MessageCatalog: the message texts and levels the results client prints, taken from the library's process-wide
// message text table. The table is loaded either from a named message file (--msg-file) or from the product's
// message file that the product configuration locates: the C++ product's message file in the directory named by
// ZOCPPBIN, else the C product's in the directory named by ZOCBIN.
//
// Contract: load() is called once, after a ZOX object exists (the results interface installs the global option set
// that the table consults). When a message file was read, look-ups of numbers it does not hold give the library's
// fallback entry ("Unknown error", level "fatal"), marked as unknown. When no message file holds any entry, texts
// and levels are unavailable: every look-up gives the text "(text unknown)", the level name "unknown" and the level
// kUnknownLevel, and load() says so once in its warning.
#ifndef VELK_TOOLS_ZOX_MESSAGECATALOG_H
#define VELK_TOOLS_ZOX_MESSAGECATALOG_H

#include <map>
#include <string>

namespace zox {

// The level of every message when no message file is available.
int const kUnknownLevel = -1;

struct MessageInfo {
  std::string text;              // with its placeholders as written
  std::string extraText;         // the part after "@@", often a longer explanation
  std::string levelName;         // the level (group) name, e.g. "warning"
  std::string levelDescription;  // the level's description, or its name
  int level = 99;                // the level's number; 99 for an undefined level, kUnknownLevel without texts
  bool known = false;            // false when the table has no entry (the fallback entry is used)
};

class MessageCatalog {
 public:
  // Loads the table from msgFile when it is not empty, else through the product configuration. Returns false with a
  // reason in error when msgFile cannot be read; returns true with a warning in warning when no message file with
  // entries is found (texts and levels are then unavailable).
  bool load(std::string const& msgFile, std::string& error, std::string& warning);

  // The entry for a message number (within its language).
  MessageInfo const& lookup(int messageNumber);

  // The message file the texts came from; empty when none was found.
  std::string const& fileName() const { return m_fileName; }

  // False when no message file with entries was read: texts and levels are unknown.
  bool available() const { return m_available; }

 private:
  bool m_available = false;
  std::map<int, MessageInfo> m_cache;
  std::string m_fileName;
};

}  // namespace zox

#endif
