// Message texts for results clients: the text, level and level name of a diagnostic's message, with the
// diagnostic's parameters filled in. Beside ZOX in namespace VELK::ZOXAPI; like ZOX.h this header uses nothing but
// the standard library.
//
// Placeholder syntax of message texts: "%N" (N one or more decimal digits, counting from 1) stands for the N-th
// parameter; "%%" stands for a single '%'. A '%' followed by anything else is kept as written, and so is a "%N"
// whose N is 0 or larger than the number of parameters. A text with at least one "%N" (N from 1) gets its
// parameters placed into it; after a text without any, the non-empty parameters are listed as
// " [first, second, ...]", leaving out the "<subdiags>" stand-in of a sub-diagnostic list (its entries are the
// record's sub-diagnostics instead).
#ifndef VELK_API_ZOXMESSAGETEXT_H
#define VELK_API_ZOXMESSAGETEXT_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "api/ZOX.h"

namespace VELK {
namespace ZOXAPI {

/// The parameter text that stands for a sub-diagnostic list in a client record ("<subdiags>").
extern char const* const ZOX_SUBDIAGNOSTICS_PARAMETER;

/// Returns @p text with its "%N" placeholders replaced by @p parameters, or, when it has none, with the non-empty
/// parameters listed after it in brackets (see the placeholder syntax at the top of this header).
std::string ZOXFormatMessageText(std::string const& text, std::vector<std::string> const& parameters);

/// True when @p text holds at least one "%N" placeholder with N from 1.
bool ZOXHasPlaceholders(std::string const& text);

/// The largest message file that is read: 64 MiB (a product's file holds a few thousand entries, far below this).
inline constexpr std::uint64_t ZOX_MAX_MESSAGE_FILE_BYTES = std::uint64_t(64) << 20;

/// One message of a message file: its text as written and its level.
struct ZOXMessageInfo {
  std::string text;              ///< the message text, placeholders as written
  std::string extraText;         ///< the part of the entry after "@@", often a longer explanation; may be empty
  std::string levelName;         ///< the level (group) the message belongs to, such as "warning"
  std::string levelDescription;  ///< the level's description from "#define", or its name when it has none
  int level = 99;                ///< the level's number from "#define"; 99 when the level is not defined
  bool known = false;            ///< false for a number the file does not hold (the fallback entry)
};

/// The message texts and levels of one message file, copied out of the file when it is loaded.
///
/// Loading replaces the library's process-wide message text table (the one the analysers' own code reads) and
/// takes a snapshot of it: a catalog stays valid and unchanged when the table is loaded again. A catalog that
/// holds nothing answers every look-up with the fallback entry: the text "Unknown error" at the level "fatal" (99),
/// marked as not known. For use from one thread at a time, like ZOX.
class ZOXMessageCatalog {
 public:
  /// An empty catalog (every look-up gives the fallback entry).
  ZOXMessageCatalog();

  /// Loads the message file at @p path (in the locale's encoding or with a byte-order mark). The file must be a
  /// regular file of at most 64 MiB; a FIFO or a device is refused without being opened, so loading never blocks.
  /// Returns false, with the reason in @p error when it is not null, when the file cannot be read; the catalog is
  /// then empty. The reason reads "cannot read message file 'PATH': WHY", with the path as given and WHY one of
  /// "missing", "a directory", "not a regular file", "not readable" and "too large (more than 64 MiB)". A readable
  /// file without entries gives true and an empty catalog.
  bool loadFile(std::string const& path, std::string* error = nullptr);

  /// Loads the product's message file as the library finds it: the C++ analyser's message file in the directory
  /// that the ZOCPPBIN environment variable names (a localised variant where the locale selects one), with the
  /// user message file when the global options name one. When that gives no entries and the ZOCBIN environment
  /// variable names a directory, the C analyser's message file there is taken instead if it holds entries.
  /// Returns false, with the library's reason for the C++ analyser in @p error when it is not null, when neither
  /// gives entries and the C++ analyser's message file cannot be located; the catalog is then empty. A located
  /// file that is missing or holds no entries (with no C analyser's file to take instead) gives true, an empty
  /// catalog and that file's name.
  bool loadProductFile(std::string* error = nullptr);

  /// The message file the texts came from; empty before a successful load.
  std::string const& fileName() const { return m_fileName; }
  /// True when the catalog holds no message.
  bool empty() const { return m_messages.empty(); }
  /// The number of messages held.
  std::size_t size() const { return m_messages.size(); }

  /// The entry of a message number (the number within its language, as ZOXDiagnostic::messageNumber); the fallback
  /// entry for a number the catalog does not hold.
  ZOXMessageInfo const& lookup(int messageNumber) const;

  /// The diagnostic's message text with its parameters filled in.
  std::string text(ZOXDiagnostic const& diagnostic) const;
  /// The number of the diagnostic's level (99 when the level is not defined).
  int level(ZOXDiagnostic const& diagnostic) const { return lookup(diagnostic.messageNumber).level; }
  /// The name of the diagnostic's level, such as "warning".
  std::string const& levelName(ZOXDiagnostic const& diagnostic) const {
    return lookup(diagnostic.messageNumber).levelName;
  }

 private:
  void clear();
  void takeCurrentTable(std::string const& fileName);
  bool takeCProductTable(bool standard);

  std::map<int, ZOXMessageInfo> m_messages;
  ZOXMessageInfo m_fallback;
  std::string m_fileName;
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
