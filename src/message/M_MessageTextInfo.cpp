// Message text table, level maps and the message file reader.
#include "message/M_MessageTextInfo.h"

#include <climits>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <utility>

#include "options/C_Options.h"
#include "options/C_ProductConfigs.h"
#include "text/QL_FileStat.h"
#include "text/QL_IUTF8Streambuf.h"
#include "text/U_FileInput.h"

// The defaulted constructor leaves the level unset, so getLevel gives 99 and getGroup gives empty
// text.
M_MessageTextInfo::M_MessageTextInfo() = default;

M_MessageTextInfo::M_MessageTextInfo(U_String const& t, U_String const& extra, M_LevelString const& g)
    : text(t), extraText(extra), group(g) {}

U_String M_MessageTextInfo::getGroup() const { return group.isSet() ? group.str() : U_String(); }

// Because this goes through M_getLevelInfoNumber, the result depends on the shared level map at
// call time. store relies on this when it compares two entries while a file is still being read.
int M_MessageTextInfo::getLevel() const { return M_getLevelInfoNumber(group); }

U_String M_MessageTextInfo::getGroupDescription() const { return M_getLevelInfoDescription(group); }

void M_MessageTextInfo::setGroupDef(M_LevelString const& level, int number) { M_getLevelInfo()[level].number = number; }

void M_MessageTextInfo::setGroupDescription(M_LevelString const& level, U_String const& text) {
  M_getLevelInfo()[level].description = text;
}

// Function-local static built on first call. The file reader writes it through setGroupDef and
// setGroupDescription, and every level look-up reads it.
std::map<M_LevelString, M_LevelInfo, M_LevelStringLess>& M_getLevelInfo() {
  static std::map<M_LevelString, M_LevelInfo, M_LevelStringLess> levels;
  return levels;
}

std::map<int, U_String>& M_getLevelDescriptionInfo() {
  static std::map<int, U_String> descriptions;
  return descriptions;
}

int M_getLevelInfoNumber(M_LevelString const& level) {
  // An unset level and a level with no #define both give 99. A level defined with any lower number
  // therefore ranks before them when store compares entries.
  if (!level.isSet()) return 99;
  auto const& levels = M_getLevelInfo();
  auto const found = levels.find(level);
  return found == levels.end() ? 99 : found->second.number;
}

U_String M_getLevelInfoDescription(M_LevelString const& level) {
  if (!level.isSet()) return U_String();
  auto const& levels = M_getLevelInfo();
  auto const found = levels.find(level);
  // Only a non-empty description is returned. "#define fatal 1" with no trailing text describes
  // fatal as "fatal".
  if (found != levels.end() && !found->second.description.empty()) return found->second.description;
  return level.str();
}

U_String M_getLevelDescription(int number) { return M_getLevelDescriptionInfo()[number]; }

U_String M_getLevelDescription(M_LevelString const& level) {
  // An undefined level maps to 99, so its description is whatever "#levelname 99 ..." declared.
  return M_getLevelDescription(M_getLevelInfoNumber(level));
}

namespace {

// Byte-wise white space, independent of the process locale (the text is UTF-8).
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// A cursor over one complete line.
class LineScanner {
 public:
  // Holds a reference to the line, which must outlive the scanner. Both callers scan the caller's
  // string for the duration of one call.
  explicit LineScanner(std::string const& line) : m_line(line) {}

  void skipSpace() {
    while (m_pos < m_line.size() && isSpace(m_line[m_pos])) ++m_pos;
  }

  // The next run of non-space characters after white space; empty at the end of the line.
  std::string word() {
    skipSpace();
    size_t const start = m_pos;
    while (m_pos < m_line.size() && !isSpace(m_line[m_pos])) ++m_pos;
    return m_line.substr(start, m_pos - start);
  }

  // A signed decimal number after white space. False (position unchanged) when there is no number or it does not
  // fit an int.
  bool number(int& value) {
    // The scan uses a local position so that a failure leaves m_pos where it was.
    size_t pos = m_pos;
    while (pos < m_line.size() && isSpace(m_line[pos])) ++pos;
    bool negative = false;
    // A sign is consumed here. A lone "-" with no digits after it is rejected at the digit check
    // below.
    if (pos < m_line.size() && (m_line[pos] == '-' || m_line[pos] == '+')) negative = m_line[pos++] == '-';
    size_t const digits = pos;
    long long result = 0;
    while (pos < m_line.size() && m_line[pos] >= '0' && m_line[pos] <= '9') {
      result = result * 10 + (m_line[pos++] - '0');
      // Stopping just past INT_MAX + 1 keeps long digit runs from overflowing long long. It still
      // lets "-2147483648" through to become INT_MIN, while "2147483648" fails the range check
      // after negation.
      if (result > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (pos == digits) return false;
    if (negative) result = -result;
    if (result > INT_MAX || result < INT_MIN) return false;
    value = static_cast<int>(result);
    // The position advances only on success.
    m_pos = pos;
    return true;
  }

  // The rest of the line after white space.
  std::string rest() {
    skipSpace();
    return m_line.substr(m_pos);
  }

 private:
  std::string const& m_line;
  size_t m_pos = 0;
};

class MessageFileReader {
 public:
  MessageFileReader(M_MessageTextTable& table, bool standard) : m_table(table), m_standard(standard) {}

  void processLine(std::string const& line) {
    // Lines are judged by their first byte, so a '*' or '#' after leading spaces does not make a
    // comment or directive.
    if (line.empty() || line[0] == '*') return;
    if (line[0] == '#') {
      processDirective(line);
    } else {
      processEntry(line);
    }
  }

 private:
  void processDirective(std::string const& line) {
    LineScanner scan(line);
    std::string const directive = scan.word();
    if (directive == "#define") {
      std::string const name = scan.word();
      int number = 0;
      // A "#define" without a name or number adds nothing to the map. "#define warning 3 Warnings"
      // gives warning the number 3 and the description "Warnings".
      if (name.empty() || !scan.number(number)) return;
      M_LevelString const level = M_LevelString::getString(U_String(name));
      M_MessageTextInfo::setGroupDef(level, number);
      M_MessageTextInfo::setGroupDescription(level, U_String(scan.rest()));
    } else if (directive == "#levelname") {
      int number = 0;
      if (!scan.number(number)) return;
      // "#levelname 2 Serious" sets the entry for 2 to "Serious", overwriting any earlier text.
      M_getLevelDescriptionInfo()[number] = U_String(scan.rest());
    } else {
      std::cerr << "Warning - Unknown directive '" << directive << "'\n";
    }
  }

  void processEntry(std::string const& line) {
    LineScanner scan(line);
    int number = 0;
    // A line that does not begin with a number that fits an int is dropped.
    if (!scan.number(number)) return;
    std::string const level = scan.word();
    std::string text = scan.rest();
    std::string extra;
    // Only the first "@@" splits the text. "a@@b@@c" gives text "a" and extra text "b@@c".
    size_t const at = text.find("@@");
    if (at != std::string::npos) {
      extra = text.substr(at + 2);
      text.resize(at);
    }
    store(number, M_MessageTextInfo(U_String(text), U_String(extra), M_LevelString::getString(U_String(level))));
  }

  // The first entry for a number in this file replaces what the table holds (so a user file overrides the main
  // file); a repeated entry replaces the stored one only when its level is lower (higher when standard).
  void store(int number, M_MessageTextInfo info) {
    // m_seen is per reader, and each file gets its own reader. The first entry for a number in a
    // file therefore replaces the stored one whatever its level.
    if (m_seen.insert(number).second) {
      m_table.messages[number] = std::move(info);
      return;
    }
    M_MessageTextInfo& stored = m_table.messages[number];
    int const newLevel = info.getLevel();
    int const oldLevel = stored.getLevel();
    // A repeat with equal level keeps the earlier entry. Without standard, level 3 stored and 1
    // new replaces it; with standard, the higher number wins.
    if (m_standard ? newLevel > oldLevel : newLevel < oldLevel) stored = std::move(info);
  }

  // A reference to the caller's table, filled in place.
  M_MessageTextTable& m_table;
  bool m_standard;
  std::set<int> m_seen;
};

}  // namespace

void M_readMessageStream(M_MessageTextTable& table, std::istream& utf8Text, bool standard) {
  MessageFileReader reader(table, standard);
  std::string physical;
  std::string line;
  while (std::getline(utf8Text, physical)) {
    line += physical;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    size_t const n = line.size();
    // The two-backslash case must be tested first; otherwise one backslash would be dropped and
    // the other kept. "abc\\\\" followed by "def" becomes "abc@@def".
    if (n >= 2 && line[n - 1] == '\\' && line[n - 2] == '\\') {
      line.resize(n - 2);
      line += "@@";
      continue;
    }
    if (n >= 1 && line[n - 1] == '\\') {
      line.pop_back();
      continue;
    }
    // Runs only once a physical line ends without a continuation; the accumulated text is then
    // cleared.
    reader.processLine(line);
    line.clear();
  }
  // A continuation on the last line of the file still ends the entry.
  if (!line.empty()) reader.processLine(line);
}

void M_readMessageFile(M_MessageTextTable& table, QL_String const& fileName, bool standard) {
  if (fileName.empty()) return;
  // Only a regular file of bounded size is read: a FIFO would block and a device such as /dev/zero never ends.
  auto* file = new std::filebuf;
  if (U_openRegularFile(U_String(fileName.getSystem().data()), M_maxMessageFileBytes, *file) !=
      U_FileInputStatus::kOpened) {
    // The open failed, so the buffer is deleted here.
    delete file;
    return;
  }
  // The decoding buffer is owned by this unique_ptr; the istream only borrows it.
  std::unique_ptr<std::streambuf> decoded(QL_getIStreambufLocale(file, true));
  std::istream in(decoded.get());
  M_readMessageStream(table, in, standard);
}

namespace {

struct TableState {
  // Null until the first build.
  std::unique_ptr<M_MessageTextTable> table;
  // The standard value the table was built with. M_getMessageTextTable compares it to decide on a
  // rebuild.
  bool standard = false;
};

TableState& tableState() {
  static TableState state;
  return state;
}

// The main file is read before the user file. Since each file's first entry for a number replaces
// the stored one, user entries win.
std::unique_ptr<M_MessageTextTable> buildTable(QL_String const& mainFile, QL_String const& userFile, bool standard) {
  std::unique_ptr<M_MessageTextTable> table(new M_MessageTextTable);
  table->mainFile = mainFile;
  M_readMessageFile(*table, mainFile, standard);
  table->usingUserFile = false;
  if (userFile.empty()) return table;
  table->userFile = userFile;
  // usingUserFile follows the file's existence. userFile is recorded even when the file is
  // missing.
  if (QL_FileStat::exists(userFile)) {
    M_readMessageFile(*table, userFile, standard);
    table->usingUserFile = true;
  } else {
    std::cerr << "Warning - Can't open user defined message file " << userFile.getSystem() << "\n";
  }
  return table;
}

// The table of the current product, with the user file when the global "usrfile" option is set.
std::unique_ptr<M_MessageTextTable> buildProductTable(bool standard) {
  QL_String const mainFile = C_ProductConfigs::getMessageFilename();
  QL_String userFile;
  // The user file is taken only when the "usrfile" option is non-empty.
  if (!C_getArgUsrFile().str().empty()) userFile = C_ProductConfigs::getUserMessageFilename();
  return buildTable(mainFile, userFile, standard);
}

void replaceTable(std::unique_ptr<M_MessageTextTable> table, bool standard) {
  // Destroys the previous table, invalidating references into it.
  tableState().table = std::move(table);
  tableState().standard = standard;
}

}  // namespace

M_MessageTextTable const& M_getMessageTextTable(bool standard) {
  TableState& state = tableState();
  // This path keeps the level map. The update functions clear it first.
  if (!state.table || state.standard != standard) replaceTable(buildProductTable(standard), standard);
  return *state.table;
}

M_MessageTextTable const& M_getMessageTextTable() {
  return M_getMessageTextTable(static_cast<bool>(C_getArgStandard()));
}

void M_updateMessageTextTable(bool standard) {
  // Cleared before reading, so the level numbers store compares come only from the files now being
  // read.
  M_getLevelInfo().clear();
  replaceTable(buildProductTable(standard), standard);
}

void M_updateMessageTextTable(QL_String const& userFile, QL_String const& base, bool standard) {
  M_getLevelInfo().clear();
  QL_String const mainFile = C_ProductConfigs::getMessageFilename();
  QL_String const user = userFile.empty() ? QL_String() : C_ProductConfigs::getUserMessageFilename(userFile, base);
  replaceTable(buildTable(mainFile, user, standard), standard);
}

void M_setMessageTextTable(QL_String const& mainFile, QL_String const& userFile, bool standard) {
  M_getLevelInfo().clear();
  replaceTable(buildTable(mainFile, userFile, standard), standard);
}

M_MessageTextInfo const& M_getMessageTextInfo(int number) {
  // Built on the first unknown look-up and returned by reference for every unknown number.
  static M_MessageTextInfo const fallback(U_String("Unknown error"), U_String(),
                                          M_LevelString::getString(U_String("fatal")));
  M_MessageTextTable const& table = M_getMessageTextTable();
  auto const found = table.messages.find(number);
  return found == table.messages.end() ? fallback : found->second;
}

int M_getMaxMessageNumber() {
  M_MessageTextTable const& table = M_getMessageTextTable();
  // The map is ordered by key, so rbegin holds the largest number. With only negative numbers the
  // result is negative.
  return table.messages.empty() ? 0 : table.messages.rbegin()->first;
}

// Like the two functions below, this builds the table first when none exists.
QL_String M_getMainMessageFileName() { return M_getMessageTextTable().mainFile; }
QL_String M_getUserMessageFileName() { return M_getMessageTextTable().userFile; }
bool M_usingUserMessageFile() { return M_getMessageTextTable().usingUserFile; }
