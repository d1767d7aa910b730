// The results client's view of the message text table (see MessageCatalog.h).
#include "MessageCatalog.h"

#include <exception>
#include <fstream>
#include <string>

#include "message/M_MessageTextInfo.h"
#include "options/C_Options.h"
#include "text/QL_String.h"
#include "text/U_FileInput.h"

namespace zox {

bool MessageCatalog::load(std::string const& msgFile, std::string& error, std::string& warning) {
  m_cache.clear();
  m_fileName.clear();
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
    if (M_getMaxMessageNumber() == 0) warning = "message file '" + msgFile + "' holds no message entries";
    return true;
  }
  try {
    M_MessageTextTable const& table = M_getMessageTextTable(standard);
    m_fileName = table.mainFile.getUTF8();
    if (table.messages.empty()) {
      warning =
          "no message texts: the product's message file '" + m_fileName + "' is missing or empty (use --msg-file FILE)";
    }
  } catch (std::exception const& e) {
    // The product configuration cannot locate its files (typically the binary-directory variable is unset).
    std::string reason = e.what();
    while (!reason.empty() && (reason.front() == '\n')) reason.erase(reason.begin());
    while (!reason.empty() && (reason.back() == '\n')) reason.pop_back();
    warning = "no message texts (" + reason + "; use --msg-file FILE)";
    m_fileName.clear();
  }
  return true;
}

MessageInfo const& MessageCatalog::lookup(int messageNumber) {
  auto found = m_cache.find(messageNumber);
  if (found != m_cache.end()) return found->second;
  MessageInfo info;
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
