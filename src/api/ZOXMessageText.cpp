// Message texts for results clients (see ZOXMessageText.h).
#include "api/ZOXMessageText.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <fstream>

#include "api/M_DiagnosticManager.h"
#include "message/M_MessageTextInfo.h"
#include "options/C_Options.h"
#include "options/C_Product.h"
#include "options/C_ProductConfigs.h"
#include "text/QL_String.h"
#include "text/U_FileInput.h"
#include "util/U_StringUtil.h"

namespace VELK {
namespace ZOXAPI {

char const* const ZOX_SUBDIAGNOSTICS_PARAMETER = "<subdiags>";

// The header names this bound.
static_assert(M_maxMessageFileBytes == ZOX_MAX_MESSAGE_FILE_BYTES, "message files are read up to 64 MiB");

namespace {

// Reads the digits at text[pos...]; returns how many there are and sets number (saturated, never overflows).
std::size_t readNumber(std::string const& text, std::size_t pos, std::size_t& number) {
  std::size_t count = 0;
  number = 0;
  while (pos + count < text.size() && std::isdigit(static_cast<unsigned char>(text[pos + count]))) {
    if (number < 1000000) number = number * 10 + static_cast<std::size_t>(text[pos + count] - '0');
    ++count;
  }
  return count;
}

// The entry of a table message as plain strings; its level as the level maps define it now.
ZOXMessageInfo toInfo(M_MessageTextInfo const& entry, bool known) {
  ZOXMessageInfo info;
  info.text = entry.text;
  info.extraText = entry.extraText;
  info.levelName = entry.getGroup();
  info.levelDescription = entry.getGroupDescription();
  info.level = entry.getLevel();
  info.known = known;
  return info;
}

// The entry for unknown numbers before anything is loaded: no level is defined.
ZOXMessageInfo fallbackInfo() {
  ZOXMessageInfo info;
  info.text = "Unknown error";
  info.levelName = "fatal";
  info.levelDescription = "fatal";
  info.level = 99;
  return info;
}

// The "standard" option decides which of two entries of one number a message file keeps. The results manager
// installs the global option set that holds it.
bool standardOption() {
  M_DiagnosticManager::getInstance();
  return static_cast<bool>(C_getArgStandard());
}

// The library's texts begin and end with line feeds for the standard error stream; a reason is one line.
std::string trimmedReason(std::string reason) {
  while (!reason.empty() && reason.front() == '\n') reason.erase(reason.begin());
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  return reason;
}

// Why the message file at path cannot be read, or "" when it can: checked before the library reads it, because the
// library skips an unusable file without a word. A FIFO or a device is refused without being opened.
std::string unreadableReason(std::string const& path) {
  std::filebuf probe;
  U_FileInputStatus const status = U_openRegularFile(U_String(path), M_maxMessageFileBytes, probe);
  if (status == U_FileInputStatus::kOpened) return std::string();
  std::string reason = "cannot read message file '" + path + "': " + U_describeFileInputStatus(status);
  if (status == U_FileInputStatus::kTooLarge)
    reason += " (more than " + std::to_string(M_maxMessageFileBytes >> 20) + " MiB)";
  return reason;
}

// Naming a product makes it the current product, which other look-ups of the configuration follow. The C analyser's
// row is only consulted for its message file, so the current product is put back when this goes out of scope.
class CurrentProductKeeper {
 public:
  CurrentProductKeeper() : m_saved(C_Product::getGlobalPtr()) {}
  ~CurrentProductKeeper() { C_Product::getGlobalPtr() = m_saved; }
  CurrentProductKeeper(CurrentProductKeeper const&) = delete;
  CurrentProductKeeper& operator=(CurrentProductKeeper const&) = delete;

 private:
  U_XPtr<C_Product> m_saved;
};

}  // namespace

bool ZOXHasPlaceholders(std::string const& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (text[i + 1] == '%') {
      ++i;
      continue;
    }
    std::size_t number = 0;
    if (readNumber(text, i + 1, number) > 0 && number >= 1) return true;
  }
  return false;
}

std::string ZOXFormatMessageText(std::string const& text, std::vector<std::string> const& parameters) {
  // Room for the text with every parameter once (and the separators of the listed form), so that a very large
  // parameter is copied once rather than again at each growth of the string.
  std::size_t room = text.size() + 2;
  for (std::string const& p : parameters) room += p.size() + 2;
  std::string out;
  out.reserve(room);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (c != '%' || i + 1 == text.size()) {
      out += c;
      continue;
    }
    if (text[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    std::size_t number = 0;
    std::size_t const digits = readNumber(text, i + 1, number);
    if (digits > 0 && number >= 1 && number <= parameters.size()) {
      out += parameters[number - 1];
      i += digits;
    } else {
      out += c;  // kept as written; the digits follow as ordinary characters
    }
  }
  if (ZOXHasPlaceholders(text)) return out;
  // Appended in place: a parameter may be very large, and each temporary would copy it once more.
  bool listed = false;
  for (std::string const& p : parameters) {
    if (p.empty() || p == ZOX_SUBDIAGNOSTICS_PARAMETER) continue;
    out += listed ? ", " : (out.empty() ? "[" : " [");
    out += p;
    listed = true;
  }
  if (listed) out += "]";
  return out;
}

ZOXMessageCatalog::ZOXMessageCatalog() : m_fallback(fallbackInfo()) {}

void ZOXMessageCatalog::clear() {
  m_messages.clear();
  m_fileName.clear();
  m_fallback = fallbackInfo();
}

bool ZOXMessageCatalog::loadFile(std::string const& path, std::string* error) {
  clear();
  std::string const reason = unreadableReason(path);
  if (!reason.empty()) {
    if (error) *error = reason;
    return false;
  }
  M_setMessageTextTable(QL_String::createSystem(U_String(path)), QL_String(), standardOption());
  takeCurrentTable(path);
  return true;
}

bool ZOXMessageCatalog::loadProductFile(std::string* error) {
  clear();
  bool const standard = standardOption();
  bool located = true;
  std::string reason;
  try {
    M_updateMessageTextTable(standard);
    takeCurrentTable(M_getMainMessageFileName().getUTF8());
  } catch (std::exception const& e) {
    // The product configuration cannot locate its files (typically the binary-directory variable is unset).
    clear();
    located = false;
    reason = trimmedReason(e.what());
  }
  if (empty() && takeCProductTable(standard)) return true;
  if (!located && error) *error = reason;
  return located;
}

bool ZOXMessageCatalog::takeCProductTable(bool standard) {
  try {
    CurrentProductKeeper const keeper;
    C_Product const product("ruv");
    // An empty variable would name the current directory; like an unset one it names no binary directory.
    char const* const binDirectory = U_SystemEnvStrings(C_ProductConfigs::getBinEnvVariable(product));
    if (!binDirectory || !*binDirectory) return false;
    QL_String const file = C_ProductConfigs::getMessageFilename(product);
    M_setMessageTextTable(file, QL_String(), standard);
    if (M_getMessageTextTable(standard).messages.empty()) return false;
    clear();
    takeCurrentTable(file.getUTF8());
    return true;
  } catch (std::exception const&) {
    return false;
  }
}

void ZOXMessageCatalog::takeCurrentTable(std::string const& fileName) {
  M_MessageTextTable const& table = M_getMessageTextTable();
  for (auto const& entry : table.messages) m_messages.emplace(entry.first, toInfo(entry.second, true));
  // The library's entry for unknown numbers, with the level that the file may define for "fatal".
  M_MessageTextInfo const unknown(U_String("Unknown error"), U_String(), M_LevelString::getString(U_String("fatal")));
  m_fallback = toInfo(unknown, false);
  m_fileName = fileName;
}

ZOXMessageInfo const& ZOXMessageCatalog::lookup(int messageNumber) const {
  auto const found = m_messages.find(messageNumber);
  return found == m_messages.end() ? m_fallback : found->second;
}

std::string ZOXMessageCatalog::text(ZOXDiagnostic const& diagnostic) const {
  return ZOXFormatMessageText(lookup(diagnostic.messageNumber).text, diagnostic.parameters);
}

}  // namespace ZOXAPI
}  // namespace VELK
