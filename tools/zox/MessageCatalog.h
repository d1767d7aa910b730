// MessageCatalog: the message texts and levels the results client prints, from the library's message-text interface,
// with the client's own wording for when there are none. The texts come either from a named message file
// (--msg-file) or from the product's message file as the library finds it (ZOCPPBIN for the C++ analyser, else
// ZOCBIN for the C analyser).
//
// When a message file was read, look-ups of numbers it does not hold give the library's fallback entry ("Unknown
// error", level "fatal"), marked as unknown. When no message file holds any entry, texts and levels are unavailable:
// every look-up gives the text "(text unknown)", the level name "unknown" and the level kUnknownLevel, and load()
// says so once in its warning.
#ifndef VELK_TOOLS_ZOX_MESSAGECATALOG_H
#define VELK_TOOLS_ZOX_MESSAGECATALOG_H

#include <string>

#include "api/ZOXMessageText.h"

namespace zox {

// The level of every message when no message file is available.
int const kUnknownLevel = -1;

class MessageCatalog {
 public:
  // Loads the texts from msgFile when it is not empty, else from the product's message file. Returns false with a
  // reason in error when msgFile cannot be read; returns true with a warning in warning when no message file with
  // entries is found (texts and levels are then unavailable). Called once, after a ZOX object exists.
  bool load(std::string const& msgFile, std::string& error, std::string& warning);

  // The entry for a message number (within its language).
  VELK::ZOXAPI::ZOXMessageInfo const& lookup(int messageNumber) const;

  // The message file the texts came from: the named one even when it holds no entries, else empty when no message
  // file with entries was found.
  std::string const& fileName() const { return m_fileName; }

  // False when no message file with entries was read: texts and levels are unknown.
  bool available() const { return !m_texts.empty(); }

 private:
  VELK::ZOXAPI::ZOXMessageCatalog m_texts;
  std::string m_fileName;
};

}  // namespace zox

#endif
