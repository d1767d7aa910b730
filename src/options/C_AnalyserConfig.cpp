// Reader of the analyser-configuration sections and the definitions of their variables and section tables.
#include "options/C_AnalyserConfig.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "util/U_String.h"
#include "util/U_StringUtil.h"

// Defaults of the text variables live in writable arrays so that the variables can be plain char*.
#define CFG_TEXT_VAR(name, def) static char s_default_##name[] = def;
#define CFG_NULL_TEXT_VAR(name)
#define CFG_INT_VAR(name, def)
#define CFG_TEXT_ARRAY_VAR(name, size)
#include "options/C_AnalyserConfig.def"
#undef CFG_TEXT_VAR
#undef CFG_NULL_TEXT_VAR
#undef CFG_INT_VAR
#undef CFG_TEXT_ARRAY_VAR

#define CFG_TEXT_VAR(name, def) char* name = s_default_##name;
#define CFG_NULL_TEXT_VAR(name) char* name = nullptr;
#define CFG_INT_VAR(name, def) int name = def;
#define CFG_TEXT_ARRAY_VAR(name, size) char* name[size] = {};
#include "options/C_AnalyserConfig.def"
#undef CFG_TEXT_VAR
#undef CFG_NULL_TEXT_VAR
#undef CFG_INT_VAR
#undef CFG_TEXT_ARRAY_VAR

// Builders for section-table entries. The tables below list one section per line.
// clang-format off
#define CFG_SECTION(name) {sCfgDef::Section, const_cast<char*>(name), 0}
#define CFG_FINAL(name) {sCfgDef::FinalSection, const_cast<char*>(name), 0}
#define CFG_TEXT(var) {sCfgDef::Text, &var, 0}
#define CFG_INT(var) {sCfgDef::Int, &var, 0}
#define CFG_TEXTS(var) {sCfgDef::TextArray, var, static_cast<int>(sizeof(var) / sizeof(var[0]))}
#define CFG_END {sCfgDef::End, nullptr, 0}

// Sections shared by several tables.
#define CFG_MESSAGES CFG_SECTION("messages"), CFG_TEXT(cfgErrorText), CFG_TEXT(cfgWarningText), CFG_TEXT(cfgMsgFormat)
#define CFG_DEVELOPMENT CFG_SECTION("development"), CFG_INT(developmentScaling), CFG_INT(basicPortPercent), \
    CFG_INT(minPortPerDay), CFG_INT(maxPortPerDay)
#define CFG_PATHS CFG_SECTION("paths"), CFG_INT(highPaths), CFG_INT(veryHighPaths), CFG_INT(extremelyHighPaths)

// The C product and zof share their first sections.
#define CFG_C_HEAD CFG_SECTION("help"), CFG_TEXTS(cfgHelp), \
    CFG_MESSAGES, \
    CFG_SECTION("levels"), CFG_TEXTS(cfgLevelText), \
    CFG_DEVELOPMENT, \
    CFG_SECTION("cyclomatic"), CFG_INT(highCyclomatic), CFG_INT(veryHighCyclomatic), CFG_INT(extremelyHighCyclomatic), \
        CFG_INT(minOutlier), CFG_INT(maxOutlier), \
    CFG_PATHS

sCfgDef ruv1Config[] = {
    CFG_C_HEAD,
    CFG_SECTION("general"), CFG_INT(triggerLines), CFG_INT(maxLinesPerFunction), CFG_INT(minLength),
        CFG_INT(maxLength), CFG_INT(maxBackJumps), CFG_INT(minKnotDensity), CFG_INT(medKnotDensity),
        CFG_INT(maxKnotDensity),
    CFG_SECTION("comments"), CFG_INT(minCommentDensity), CFG_INT(maxCommentDensity),
    CFG_SECTION("format"), CFG_TEXTS(printfSpecs), CFG_TEXTS(scanfSpecs),
    CFG_FINAL("options"), CFG_END};

// The C++ product and its sibling zoj share one layout.
#define CFG_DUVER_LAYOUT \
    CFG_SECTION("help"), CFG_TEXTS(cfgHelp), \
    CFG_SECTION("characters"), CFG_TEXT(legalCharConstants), \
    CFG_SECTION("internal"), CFG_INT(scopeHashSize), \
    CFG_MESSAGES, \
    CFG_SECTION("levels"), CFG_TEXTS(cfgLevelText), \
    CFG_DEVELOPMENT, \
    CFG_SECTION("cyclomatic"), CFG_INT(highCyclomatic), CFG_INT(veryHighCyclomatic), \
        CFG_INT(extremelyHighCyclomatic), CFG_INT(lowCycPercent), CFG_INT(highCycPercent), \
    CFG_PATHS, \
    CFG_SECTION("debugging"), CFG_TEXT(cfgDebuggingKey), \
    CFG_SECTION("general"), CFG_INT(triggerLines), CFG_INT(maxLinesPerFunction), CFG_INT(minLength), \
        CFG_INT(maxLength), CFG_INT(maxOverscoping), \
    CFG_SECTION("comments"), CFG_INT(minCommentDensity), CFG_INT(maxCommentDensity), \
    CFG_SECTION("bathtub"), CFG_INT(lowbathtub), CFG_INT(highbathtub), \
    CFG_FINAL("options"), CFG_END

sCfgDef duverConfig[] = {CFG_DUVER_LAYOUT};
sCfgDef zojConfig[] = {CFG_DUVER_LAYOUT};

sCfgDef zofConfig[] = {
    CFG_C_HEAD,
    CFG_SECTION("general"), CFG_INT(triggerLines), CFG_INT(maxBetweenComments), CFG_INT(minLength),
        CFG_INT(maxLength), CFG_INT(maxBackJumps), CFG_INT(minKnotDensity), CFG_INT(medKnotDensity),
        CFG_INT(maxKnotDensity),
    CFG_SECTION("comments"), CFG_INT(minCommentDensity), CFG_INT(maxCommentDensity), CFG_INT(ratCommentDensity),
    CFG_FINAL("options"), CFG_END};

sCfgDef zodConfig[] = {CFG_SECTION("help"), CFG_TEXTS(cfgHelp), CFG_FINAL("options"), CFG_END};
// clang-format on

namespace {

// Characters of one line without its line feed; the line buffer of the file format is 1024 bytes including the
// line feed and the terminator.
constexpr std::size_t kLineChars = 1023;

// Every text stored by a read. A later read replaces the variable's pointer but keeps the old text alive, so that
// a caller holding a pointer from an earlier read never sees it freed; only cfgResetDefaults releases them.
std::vector<std::unique_ptr<char[]>>& storedTexts() {
  static std::vector<std::unique_ptr<char[]>> texts;
  return texts;
}

void storeText(char** slot, const std::string& text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  *slot = copy.get();
  storedTexts().push_back(std::move(copy));
}

// Appends to `line` the characters of the input up to the next line feed, at most `room` of them. Returns whether
// the line feed was reached (it is consumed, not appended); a carriage return right before it is dropped.
bool readPiece(std::istream& in, std::string& line, std::size_t room) {
  std::streambuf* buf = in.rdbuf();
  std::size_t taken = 0;
  while (taken < room) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      return false;
    }
    if (c == '\n') return true;
    if (c == '\r' && buf->sgetc() == '\n') {
      buf->sbumpc();
      return true;
    }
    line.push_back(static_cast<char>(c));
    ++taken;
  }
  // The buffer is full: a line feed that follows at once still belongs to this line.
  int c = buf->sgetc();
  if (c == '\n') {
    buf->sbumpc();
    return true;
  }
  if (c == '\r') {
    buf->sbumpc();
    if (buf->sgetc() == '\n') {
      buf->sbumpc();
      return true;
    }
    buf->sungetc();
  }
  return false;
}

// Reads one line (without its line feed) into `line`, joining lines that end with a backslash while the text fits
// the line buffer. A line longer than the buffer is returned in pieces.
void readLine(std::istream& in, std::string& line) {
  line.clear();
  bool sawLineFeed = readPiece(in, line, kLineChars);
  while (sawLineFeed && !line.empty() && line.back() == '\\' && line.size() + 1 <= kLineChars - 1) {
    line.pop_back();
    sawLineFeed = readPiece(in, line, kLineChars - line.size());
  }
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Appends `text` to `out` without letting `out` exceed the line buffer.
void appendBounded(std::string& out, const char* text, std::size_t length) {
  std::size_t room = kLineChars - std::min(out.size(), kLineChars);
  out.append(text, std::min(length, room));
}

void appendVariable(std::string& out, const std::string& name) {
  if (name.empty()) return;
  const char* value = U_SystemEnvStrings(U_String(name));
  if (value) appendBounded(out, value, std::strlen(value));
}

// The value a text line gives: the line itself, or with expandVariables its substitutions made.
std::string expandLine(const std::string& line, bool expandVariables) {
  if (!expandVariables) return line.substr(0, kLineChars);
  std::string out;
  for (std::size_t i = 0; i < line.size() && out.size() < kLineChars;) {
    char c = line[i];
    if (c != '$') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '$') {
      out.push_back('$');
      i += 2;
      continue;
    }
    if (i + 1 < line.size() && line[i + 1] == '{') {
      std::size_t close = line.find('}', i + 2);
      if (close == std::string::npos) {
        std::cout << "\nERROR: Badly formed variable substitution:\n\t" << line << "\n\n";
        std::cout.flush();
        break;
      }
      appendVariable(out, line.substr(i + 2, close - i - 2));
      i = close + 1;
      continue;
    }
    std::size_t end = i + 1;
    while (end < line.size() && isNameChar(line[end])) ++end;
    appendVariable(out, line.substr(i + 1, end - i - 1));
    i = end;
  }
  return out;
}

// Reads a decimal integer from the start of `line` as "%d" does (leading white space, optional sign, digits).
// Values beyond the int range are clamped. Returns false when the line does not start with a number.
bool readInt(const std::string& line, int& value) {
  std::size_t i = 0;
  while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  if (i >= line.size() || !std::isdigit(static_cast<unsigned char>(line[i]))) return false;
  long long v = 0;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    if (v <= static_cast<long long>(INT_MAX) + 1) v = v * 10 + (line[i] - '0');
  }
  if (negative) v = -v;
  value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, v)));
  return true;
}

bool isHeader(const sCfgDef& entry) { return entry.type == sCfgDef::Section || entry.type == sCfgDef::FinalSection; }

// Case-insensitive: does `name` begin with the section name `section`?
bool sectionMatches(const char* section, const std::string& name) {
  return U_strnicmp(U_String(section), U_String(name), std::strlen(section)) == 0;
}

}  // namespace

void readConfiguration(std::istream& in, sCfgDef* table, bool expandVariables) {
  if (!table || !in.rdbuf()) return;
  sCfgDef* current = nullptr;
  int position = 0;
  std::string line;
  while (in && in.rdbuf()->sgetc() != std::char_traits<char>::eof()) {
    readLine(in, line);
    if (!line.empty() && line[0] == '#') {
      std::size_t end = 1;
      while (end < line.size() && std::isalnum(static_cast<unsigned char>(line[end]))) ++end;
      std::string name = line.substr(1, end - 1);
      sCfgDef* match = nullptr;
      for (sCfgDef* e = table; e->type != sCfgDef::End; ++e) {
        if (isHeader(*e) && sectionMatches(static_cast<const char*>(e->data), name)) {
          match = e;
          break;
        }
      }
      if (!match) {
        std::cout << "\nERROR: Unknown section " << line.substr(0, end) << "\n";
        std::cout.flush();
        continue;
      }
      if (match->type == sCfgDef::FinalSection) return;
      current = match + 1;
      position = 0;
      continue;
    }
    if (!line.empty() && line[0] == '*') continue;
    if (!current) continue;
    switch (current->type) {
      case sCfgDef::Text:
        storeText(static_cast<char**>(current->data), expandLine(line, expandVariables));
        ++current;
        break;
      case sCfgDef::Int:
        readInt(line, *static_cast<int*>(current->data));
        ++current;
        break;
      case sCfgDef::TextArray:
      case sCfgDef::IntArray:
        if (current->type == sCfgDef::TextArray)
          storeText(static_cast<char**>(current->data) + position, expandLine(line, expandVariables));
        else
          readInt(line, static_cast<int*>(current->data)[position]);
        if (++position >= current->count) {
          ++current;
          position = 0;
        }
        break;
      default:
        std::cout << "\nERROR: Unexpected configuration data: " << line << "\n\n";
        std::cout.flush();
        break;
    }
  }
}

void cfgDisplayHelp() {
  for (char* line : cfgHelp) {
    if (!line) break;
    std::cerr << line << '\n';
  }
  std::cerr.flush();
}

void cfgResetDefaults() {
#define CFG_TEXT_VAR(name, def) name = s_default_##name;
#define CFG_NULL_TEXT_VAR(name) name = nullptr;
#define CFG_INT_VAR(name, def) name = def;
#define CFG_TEXT_ARRAY_VAR(name, size) \
  for (char*& slot : name) slot = nullptr;
#include "options/C_AnalyserConfig.def"
#undef CFG_TEXT_VAR
#undef CFG_NULL_TEXT_VAR
#undef CFG_INT_VAR
#undef CFG_TEXT_ARRAY_VAR
  storedTexts().clear();
}
