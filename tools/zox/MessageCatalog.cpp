// The results client's view of the message text table (see MessageCatalog.h).
#include "MessageCatalog.h"

#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "message/M_MessageTextInfo.h"
#include "options/C_Options.h"
#include "options/C_Product.h"
#include "options/C_ProductConfigs.h"
#include "text/QL_String.h"
#include "text/U_FileInput.h"

namespace zox {

namespace {

// How to supply message texts; ends the warning about missing texts.
char const* const kHowToSupplyTexts =
    "name a message file with --msg-file FILE, or set ZOCPPBIN (C++) or ZOCBIN (C) to the analyser's binary "
    "directory";

std::string trimmed(std::string text) {
  while (!text.empty() && (text.front() == '\n' || text.front() == ' ')) text.erase(text.begin());
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace

bool MessageCatalog::load(std::string const& msgFile, std::string& error, std::string& warning) {
  m_cache.clear();
  m_fileName.clear();
  m_available = false;
  bool const standard = static_cast<bool>(C_getArgStandard());
  if (!msgFile.empty()) {
    // Checked before the library reads it, which skips unusable files silently: a FIFO or a device is refused
    // without being opened, and the size is bounded.
    std::filebuf probe;
    U_FileInputStatus const status = U_openRegularFile(U_String(msgFile), M_maxMessageFileBytes, probe);
    if (status != U_FileInputStatus::kOpened) {
      error = "cannot read message file '" + msgFile + "': " + U_describeFileInputStatus(status);
      if (status == U_FileInputStatus::kTooLarge)
        error += " (more than " + std::to_string(M_maxMessageFileBytes >> 20) + " MiB)";
      return false;
    }
    probe.close();
    M_setMessageTextTable(QL_String::createSystem(U_String(msgFile)), QL_String(), standard);
    m_fileName = msgFile;
    m_available = M_getMaxMessageNumber() != 0;
    if (!m_available) {
      warning = "message texts and levels are unknown: the message file '" + msgFile + "' holds no message entries";
    }
  } else {
    std::string reason;
    try {
      M_MessageTextTable const& table = M_getMessageTextTable(standard);
      m_fileName = table.mainFile.getUTF8();
      m_available = !table.messages.empty();
      reason = "the message file '" + m_fileName + "' is missing or empty";
    } catch (std::exception const& e) {
      // The product configuration cannot locate its files (typically the binary-directory variable is unset).
      reason = trimmed(e.what());
      if (reason.rfind("ERROR: ", 0) == 0) reason.erase(0, 7);
    }
    if (!m_available) {
      // The C product's message file, through its own binary-directory variable.
      char const* const cBin = std::getenv("ZOCBIN");
      if (cBin && *cBin) {
        try {
          std::string const cFile = C_ProductConfigs::getMessageFilename(C_Product("ruv")).getUTF8();
          if (::access(cFile.c_str(), R_OK) == 0) {
            M_setMessageTextTable(QL_String::createSystem(U_String(cFile)), QL_String(), standard);
            m_fileName = cFile;
            m_available = M_getMaxMessageNumber() != 0;
          }
        } catch (std::exception const&) {
        }
      }
    }
    if (!m_available) {
      m_fileName.clear();
      warning = "message texts and levels are unknown (" + reason + "); " + kHowToSupplyTexts;
    }
  }
  return true;
}

MessageInfo const& MessageCatalog::lookup(int messageNumber) {
  auto found = m_cache.find(messageNumber);
  if (found != m_cache.end()) return found->second;
  MessageInfo info;
  if (!m_available) {
    info.text = "(text unknown)";
    info.levelName = "unknown";
    info.levelDescription = "unknown";
    info.level = kUnknownLevel;
    return m_cache.emplace(messageNumber, info).first->second;
  }
  try {
    M_MessageTextTable const& table = M_getMessageTextTable();
    info.known = table.messages.count(messageNumber) != 0;
    M_MessageTextInfo const& entry = M_getMessageTextInfo(messageNumber);
    info.text = entry.text;
    info.extraText = entry.extraText;
    info.levelName = entry.getGroup();
    info.levelDescription = entry.getGroupDescription();
    info.level = entry.getLevel();
  } catch (std::exception const&) {
    // No table can be built (no product configuration): the same fallback as for an unknown number.
    info.known = false;
    info.text = "Unknown error";
    info.levelName = "fatal";
    info.levelDescription = "fatal";
    info.level = 99;
  }
  return m_cache.emplace(messageNumber, info).first->second;
}

}  // namespace zox
