// MessageCatalog: the message texts and levels the results client prints, from the library's message-text interface,
// with the client's own wording for when there are none. The texts come either from a named message file
// (--msg-file) or from the product's message file as the library finds it (ZOCPPBIN for the C++ analyser, else
// ZOCBIN for the C analyser).
//
// When a message file was read, look-ups of numbers it does not hold give the library's fallback entry ("Unknown
// error", level "fatal"), marked as unknown. When no message file holds any entry, texts and levels are unavailable:
// every look-up gives the text "(text unknown)", the level name "unknown" and the level kUnknownLevel, and load()
// says so once in its warning.
//
// The marker that ends a cut location history (VELK::ZOXAPI::ZOXIsLocationHistoryCut) is not a message of any file:
// the look-up of a record gives it a built-in entry, the same with or without a message file: level name "note" at
// level kHistoryCutLevel (a note in every form), and a text that reads "<location history cut>: this history holds
// more than 256 records; the rest is left out" once its parameter is placed.
#ifndef VELK_TOOLS_ZOX_INPUT_MESSAGECATALOG_H
#define VELK_TOOLS_ZOX_INPUT_MESSAGECATALOG_H

#include <string>

#include "api/ZOX.h"
#include "api/ZOXMessageText.h"

namespace zox {

// The level of every message when no message file is available.
int const kUnknownLevel = -1;
// The level of the built-in entry of the location-history-cut marker: below every band but "note".
int const kHistoryCutLevel = 0;

class MessageCatalog {
 public:
  // Loads the texts from msgFile when it is not empty, else from the product's message file. Returns false with a
  // reason in error when msgFile cannot be read; returns true with a warning in warning when no message file with
  // entries is found (texts and levels are then unavailable). Called once, after a ZOX object exists.
  bool load(std::string const& msgFile, std::string& error, std::string& warning);

  // The entry for a message number (within its language).
  VELK::ZOXAPI::ZOXMessageInfo const& lookup(int messageNumber) const;
  // The entry for a record: the built-in one for the location-history-cut marker, else that of its message number.
  // Every look-up for a client record goes through this one.
  VELK::ZOXAPI::ZOXMessageInfo const& lookup(VELK::ZOXAPI::ZOXDiagnostic const& record) const;

  // The message file the texts came from, as an absolute name (its directory resolved, its own name kept): the
  // named one even when it holds no entries, else empty when no message file with entries was found.
  std::string const& fileName() const { return m_fileName; }

  // False when no message file with entries was read: texts and levels are unknown.
  bool available() const { return !m_texts.empty(); }

 private:
  VELK::ZOXAPI::ZOXMessageCatalog m_texts;
  std::string m_fileName;
};

}  // namespace zox

#endif
