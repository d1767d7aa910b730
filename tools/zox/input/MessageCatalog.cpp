// The results client's message texts (see MessageCatalog.h).
#include "input/MessageCatalog.h"

#include <cstdlib>
#include <fstream>

#include "message/M_MessageTextInfo.h"
#include "message/M_SubMsgs.h"
#include "text/U_FileInput.h"

namespace zox {

namespace {

// How to supply message texts; ends the warning about missing texts.
char const* const kHowToSupplyTexts =
    "name a message file with --msg-file FILE, or set ZOCPPBIN (C++) or ZOCBIN (C) to the analyser's binary "
    "directory";

// The library's reason why the product's message file cannot be located, as one clause of the warning: without the
// surrounding blanks and the "ERROR: " it starts with.
std::string asClause(std::string reason) {
  while (!reason.empty() && (reason.front() == '\n' || reason.front() == ' ')) reason.erase(reason.begin());
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  if (reason.rfind("ERROR: ", 0) == 0) reason.erase(0, 7);
  return reason;
}

// path as an absolute name that stays meaningful in a report read elsewhere: its directory resolved (the current
// directory, ".." steps and links), its own name kept. path unchanged when the directory cannot be resolved.
std::string absoluteFileName(std::string const& path) {
  std::string::size_type const slash = path.rfind('/');
  std::string const directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  char* const resolved = ::realpath(directory.c_str(), nullptr);
  if (!resolved) return path;
  std::string result(resolved);
  std::free(resolved);
  if (result.back() != '/') result += '/';
  return result + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// Why the message file the product configuration names gave no entries, as the end of "the message file 'F' ...":
// looked at as a message file is read (a regular file of bounded size), so that a FIFO or a directory is not
// called missing.
std::string whyNoEntries(std::string const& file) {
  std::filebuf probe;
  U_FileInputStatus const status = U_openRegularFile(U_String(file), M_maxMessageFileBytes, probe);
  if (status == U_FileInputStatus::kOpened) return "holds no message entries";
  std::string reason = std::string("is ") + U_describeFileInputStatus(status);
  if (status == U_FileInputStatus::kTooLarge)
    reason += " (more than " + std::to_string(M_maxMessageFileBytes >> 20) + " MiB)";
  return reason;
}

}  // namespace

bool MessageCatalog::load(std::string const& msgFile, std::string& error, std::string& warning) {
  m_fileName.clear();
  if (!msgFile.empty()) {
    if (!m_texts.loadFile(msgFile, &error)) return false;
    m_fileName = absoluteFileName(msgFile);
    if (!available()) {
      warning = "message texts and levels are unknown: the message file '" + msgFile + "' holds no message entries";
    }
    return true;
  }
  std::string reason;
  if (!m_texts.loadProductFile(&reason)) {
    reason = asClause(reason);
  } else if (available()) {
    m_fileName = absoluteFileName(m_texts.fileName());
  } else {
    reason = "the message file '" + m_texts.fileName() + "' " + whyNoEntries(m_texts.fileName());
  }
  if (!available()) warning = "message texts and levels are unknown (" + reason + "); " + kHowToSupplyTexts;
  return true;
}

VELK::ZOXAPI::ZOXMessageInfo const& MessageCatalog::lookup(int messageNumber) const {
  static VELK::ZOXAPI::ZOXMessageInfo const unknown = [] {
    VELK::ZOXAPI::ZOXMessageInfo info;
    info.text = "(text unknown)";
    info.levelName = "unknown";
    info.levelDescription = "unknown";
    info.level = kUnknownLevel;
    return info;
  }();
  return available() ? m_texts.lookup(messageNumber) : unknown;
}

VELK::ZOXAPI::ZOXMessageInfo const& MessageCatalog::lookup(VELK::ZOXAPI::ZOXDiagnostic const& record) const {
  static VELK::ZOXAPI::ZOXMessageInfo const historyCut = [] {
    VELK::ZOXAPI::ZOXMessageInfo info;
    info.text = "%1: this history holds more than " + std::to_string(M_maxLocationSubMsgs) +
                " records; the rest is left out";
    info.levelName = "note";
    info.levelDescription = "note";
    info.level = kHistoryCutLevel;
    info.known = true;
    return info;
  }();
  return VELK::ZOXAPI::ZOXIsLocationHistoryCut(record) ? historyCut : lookup(record.messageNumber);
}

}  // namespace zox
