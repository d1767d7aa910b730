// Message texts for results clients (see ZOXMessageText.h).
#include "api/ZOXMessageText.h"

#include <unistd.h>

#include <cctype>
#include <exception>

#include "api/M_DiagnosticManager.h"
#include "message/M_MessageTextInfo.h"
#include "options/C_Options.h"
#include "text/QL_String.h"

namespace VELK {
namespace ZOXAPI {

char const* const ZOX_SUBDIAGNOSTICS_PARAMETER = "<subdiags>";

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
  std::string out;
  out.reserve(text.size());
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
  std::string listed;
  for (std::string const& p : parameters) {
    if (p.empty() || p == ZOX_SUBDIAGNOSTICS_PARAMETER) continue;
    if (!listed.empty()) listed += ", ";
    listed += p;
  }
  if (!listed.empty()) out += (out.empty() ? "[" : " [") + listed + "]";
  return out;
}

ZOXMessageCatalog::ZOXMessageCatalog() : m_fallback(fallbackInfo()) {}

bool ZOXMessageCatalog::loadFile(std::string const& path, std::string* error) {
  m_messages.clear();
  m_fileName.clear();
  m_fallback = fallbackInfo();
  if (path.empty() || ::access(path.c_str(), R_OK) != 0) {
    if (error) *error = "cannot read message file '" + path + "'";
    return false;
  }
  M_setMessageTextTable(QL_String::createSystem(U_String(path)), QL_String(), standardOption());
  takeCurrentTable(path);
  return true;
}

bool ZOXMessageCatalog::loadProductFile(std::string* error) {
  m_messages.clear();
  m_fileName.clear();
  m_fallback = fallbackInfo();
  try {
    M_updateMessageTextTable(standardOption());
    takeCurrentTable(M_getMainMessageFileName().getUTF8());
  } catch (std::exception const& e) {
    // The product configuration cannot locate its files (typically the binary-directory variable is unset).
    m_messages.clear();
    if (error) *error = trimmedReason(e.what());
    return false;
  }
  return true;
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
