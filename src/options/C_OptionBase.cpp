// The option value kinds.
#include "options/C_OptionBase.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "options/C_CmdArgParser.h"
#include "options/C_CmdArgs.h"
#include "options/C_ConfigurationException.h"
#include "text/QL_FileStat.h"
#include "util/U_NumberRangeList.h"
#include "util/U_StringUtil.h"

// ---- C_OptionBase

C_OptionBase::C_OptionBase(U_String const& name) : m_name(name), m_isSet(false) {}

C_OptionBase::C_OptionBase(C_OptionBase const& other) = default;

C_OptionBase& C_OptionBase::operator=(C_OptionBase const& other) = default;

C_OptionBase::~C_OptionBase() {}

void C_OptionBase::navigate(C_OptionBaseVisitor&) const {}

void C_OptionBase::doResetOption() {}

// The flag is set before the value is parsed, so an option whose argument throws is still reported
// as set.
void C_OptionBase::handleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) {
  m_isSet = true;
  doHandleArgument(stream, hasSuffix);
}

// The subclass resets its value first; the flag is cleared only afterwards.
void C_OptionBase::resetOption() {
  doResetOption();
  m_isSet = false;
}

// Only the name and the set flag are exchanged; values held by subclasses stay where they are.
void C_OptionBase::swap(C_OptionBase& other) {
  m_name.swap(other.m_name);
  std::swap(m_isSet, other.m_isSet);
}

// ---- C_OptionBool

C_OptionBool::C_OptionBool(U_String const& name, bool defaultValue)
    : C_OptionBase(name), m_value(defaultValue), m_defaultValue(defaultValue) {}

C_OptionBool& C_OptionBool::operator=(bool value) {
  m_value = value;
  return *this;
}

// The new default replaces the current value only when no argument has set the option, so an
// explicit "+" or "-" survives a later default change.
void C_OptionBool::resetDefault(bool defaultValue) {
  m_defaultValue = defaultValue;
  if (!isSet()) m_value = defaultValue;
}

U_String C_OptionBool::getValueRepresentation() const { return U_String(m_value ? "+ (on)" : "- (off)"); }

void C_OptionBool::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionBool::doResetOption() { m_value = m_defaultValue; }

// Without a suffix the option turns on; with one, a single non-blank character must follow: "+" is
// on, "-" is off, "x" throws with value "x", and an exhausted stream throws with an empty value.
void C_OptionBool::doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) {
  if (!hasSuffix.get()) {
    m_value = true;
    return;
  }
  char c = '\0';
  if (!(stream >> c)) throw C_InvalidArgValueException(getName(), U_String(""));
  if (c == '+') {
    m_value = true;
  } else if (c == '-') {
    m_value = false;
  } else {
    throw C_InvalidArgValueException(getName(), U_String(std::string(1, c)));
  }
}

// ---- C_OptionInt

C_OptionInt::C_OptionInt(U_String const& name, int defaultValue)
    : C_OptionBase(name), m_value(defaultValue), m_defaultValue(defaultValue) {}

U_String C_OptionInt::getValueRepresentation() const { return U_IntToString(m_value); }

void C_OptionInt::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionInt::doResetOption() { m_value = m_defaultValue; }

void C_OptionInt::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  U_String text = expectArg(getName(), stream).getUTF8();
  // Parsing stops at the first non-digit and unparsable text gives 0, so "12abc" yields 12 and
  // "abc" yields 0.
  long long number = std::strtoll(text.c_str(), nullptr, 10);
  // Values outside int are clamped rather than wrapped: "99999999999" becomes 2147483647.
  m_value = static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, number)));
}

// ---- C_OptionIntList

C_OptionIntList::C_OptionIntList(U_String const& name) : C_OptionBase(name) {}

void C_OptionIntList::Set(std::vector<int> const& values) { m_values = values; }

// Runs of consecutive values are collapsed: {1, 2, 3, 5, 7, 8} is shown as "1-3 5 7-8".
U_String C_OptionIntList::getValueRepresentation() const {
  U_String text;
  std::size_t i = 0;
  while (i < m_values.size()) {
    std::size_t last = i;
    while (last + 1 < m_values.size() && static_cast<long long>(m_values[last + 1]) == m_values[last] + 1LL) ++last;
    if (!text.empty()) text += " ";
    text += U_IntToString(m_values[i]);
    if (last != i) {
      text += "-";
      text += U_IntToString(m_values[last]);
    }
    i = last + 1;
  }
  return text;
}

void C_OptionIntList::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionIntList::doResetOption() { m_values.clear(); }

void C_OptionIntList::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  // The text is parsed as a range list by U_NumberRangeList, which works directly on m_values.
  U_NumberRangeList(m_values).parseRangeList(expectArg(getName(), stream).getUTF8());
}

// ---- C_OptionString

C_OptionString::C_OptionString(U_String const& name) : C_OptionBase(name) {}

C_OptionString::C_OptionString(U_String const& name, U_String const& defaultValue)
    : C_OptionBase(name), m_value(defaultValue), m_defaultValue(defaultValue) {}

// Three states are told apart: a non-empty value, an empty string when the option was set to an
// empty value, and null when it is empty and was never set.
char const* C_OptionString::c_str() const {
  if (!m_value.empty()) return m_value.c_str();
  return isSet() ? "" : nullptr;
}

U_String C_OptionString::getValueRepresentation() const { return m_value; }

void C_OptionString::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionString::doResetOption() { m_value = m_defaultValue; }

void C_OptionString::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  m_value = expectArg(getName(), stream).getUTF8();
}

// ---- C_OptionStringList

C_OptionStringList::C_OptionStringList(U_String const& name) : C_OptionBase(name) {}

C_OptionStringList& C_OptionStringList::operator=(Values const& values) {
  m_values = values;
  return *this;
}

// Every value, the last included, is followed by ", ": {"a", "b"} is shown as "a, b, ".
U_String C_OptionStringList::getValueRepresentation() const {
  U_String text;
  for (U_String const& value : m_values) {
    text += value;
    text += ", ";
  }
  return text;
}

void C_OptionStringList::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionStringList::doResetOption() { m_values.clear(); }

void C_OptionStringList::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  m_values.push_back(expectArg(getName(), stream).getUTF8());
}

// ---- C_OptionFilename

C_OptionFilename::C_OptionFilename(U_String const& name) : C_OptionBase(name) {}

C_OptionFilename::C_OptionFilename(U_String const& name, U_String const& defaultValue)
    : C_OptionBase(name), m_value(QL_String::createSystem(defaultValue)), m_defaultValue(m_value) {}

U_String C_OptionFilename::getValueRepresentation() const { return m_value.getLocale8Bit(); }

void C_OptionFilename::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

// The default is normalised on each reset, not when it is stored.
void C_OptionFilename::doResetOption() { m_value = QL_FileStat::getNormalisedFilename(m_defaultValue); }

void C_OptionFilename::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  m_value = QL_FileStat::getNormalisedFilename(expectArg(getName(), stream));
}

// ---- C_OptionFilenameList

C_OptionFilenameList::C_OptionFilenameList(U_String const& name) : C_OptionBase(name) {}

C_OptionFilenameList& C_OptionFilenameList::operator=(Files const& files) {
  m_files = files;
  return *this;
}

// Relative paths are shown, separated by ", " with no trailing separator.
U_String C_OptionFilenameList::getValueRepresentation() const {
  U_String text;
  for (QL_Filename const& file : m_files) {
    if (!text.empty()) text += ", ";
    text += file.getRelPath().getLocale8Bit();
  }
  return text;
}

void C_OptionFilenameList::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionFilenameList::doResetOption() { m_files.clear(); }

void C_OptionFilenameList::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  m_files.push_back(QL_Filename::create(QL_FileStat::getNormalisedFilename(expectArg(getName(), stream))));
}

// ---- C_OptionForget

C_OptionForget::C_OptionForget(U_String const& name) : C_OptionBase(name), m_cmdArgs(nullptr) {}

// A copy starts unbound, and until it is bound again its arguments are rejected, because no
// product table can be searched.
C_OptionForget::C_OptionForget(C_OptionForget const& other) : C_OptionBase(other), m_cmdArgs(nullptr) {}

U_String C_OptionForget::getValueRepresentation() const { return U_String(); }

void C_OptionForget::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

// The value is looked up as an option spelling in the product's table; the option found returns to
// its default and counts as unset, and an unknown spelling throws.
void C_OptionForget::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  U_String value = expectArg(getName(), stream).getUTF8();
  C_OptionBase* option = nullptr;
  if (m_cmdArgs != nullptr && m_cmdArgs->getProd().isValid()) {
    C_ProductTableEntry const& row = m_cmdArgs->getProd().getTableEntry();
    int matchedLength = 0;
    option = matchArg(*m_cmdArgs, value.c_str(), matchedLength, row.optionTable, row.optionTableSize);
  }
  if (option == nullptr) throw C_InvalidArgValueException(getName(), value);
  option->resetOption();
}

// ---- C_OptionUndef

C_OptionUndef::C_OptionUndef(U_String const& name) : C_OptionStringList(name), m_cmdArgs(nullptr) {}

// Like forget, a copy starts unbound; its arguments are then checked but remove nothing.
C_OptionUndef::C_OptionUndef(C_OptionUndef const& other) : C_OptionStringList(other), m_cmdArgs(nullptr) {}

void C_OptionUndef::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

namespace {

// Whether `spelling` is a row of the product's spelling table.
bool tableSpells(C_ProductTableEntry const& row, char const* spelling) {
  // A linear scan over the product's spelling table, comparing whole spellings.
  for (int i = 0; i < row.optionTableSize; ++i) {
    if (std::string(row.optionTable[i].spelling) == spelling) return true;
  }
  return false;
}

// The macro name of a define entry: its text up to the first '='.
U_String macroName(U_String const& entry) { return U_String(entry.substr(0, entry.find('='))); }

}  // namespace

// Every define whose name before '=' equals the value is removed from the define and system-define
// lists the product spells; the removed entries are kept here. With defines {"A=1", "B", "A"},
// undefining "A" leaves {"B"} and records "A=1" and "A".
void C_OptionUndef::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  U_String value = expectArg(getName(), stream).getUTF8();
  if (value.empty()) return;
  // A value with '=' is not a bare macro name and is rejected; an empty value changes nothing.
  if (value.find('=') != U_String::npos) throw C_InvalidArgValueException(getName(), value);
  if (m_cmdArgs == nullptr || !m_cmdArgs->hasOptions()) return;

  C_Options& options = m_cmdArgs->getOptions();
  C_ProductTableEntry const& row = m_cmdArgs->getProd().getTableEntry();
  C_OptionStringList* lists[] = {tableSpells(row, "d") ? &C_getArgDefines(options) : nullptr,
                                 tableSpells(row, "systemdefine") ? &C_getArgSystemDefine(options) : nullptr};
  for (C_OptionStringList* list : lists) {
    if (list == nullptr) continue;
    Values kept;
    for (U_String const& entry : *list) {
      if (macroName(entry) == value) {
        values().push_back(entry);
      } else {
        kept.push_back(entry);
      }
    }
    // Swapping in the kept entries replaces the list's values, while its name and its set flag
    // stay as they were.
    list->swap(kept);
  }
}

// ---- C_OptionEcho

C_OptionEcho::C_OptionEcho(U_String const& name) : C_OptionStringList(name) {}

U_String C_OptionEcho::getValueRepresentation() const { return U_String(); }

void C_OptionEcho::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

// The text is printed in the locale's encoding as soon as the option is processed and flushed at
// once, and it is also recorded as UTF-8.
void C_OptionEcho::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  QL_String text = expectArg(getName(), stream);
  std::cout << text.getLocale8Bit() << '\n' << std::flush;
  values().push_back(text.getUTF8());
}

// ---- C_OptionVia

C_OptionVia::C_OptionVia(U_String const& name) : C_OptionStringList(name) {}

U_String C_OptionVia::getValueRepresentation() const { return U_String(); }

void C_OptionVia::navigate(C_OptionBaseVisitor& visitor) const { visitor.visit(*this); }

void C_OptionVia::doHandleArgument(std::istream& stream, C_HasSuffix const&) {
  openViaFile(expectArg(getName(), stream), stream);
}

void C_OptionVia::openViaFile(QL_String const& file, std::istream const& stream) {
  QL_String normalised = QL_FileStat::getNormalisedFilename(file);
  // The name is recorded before any check, so a via file that is then rejected still appears among
  // the values.
  values().push_back(file.getUTF8());
  C_CmdArgStreamBuffer* buffer = dynamic_cast<C_CmdArgStreamBuffer*>(stream.rdbuf());
  // Via files can be opened only while arguments come through the parser's stream buffer; from any
  // other stream, or for a missing, unreadable or non-regular file, the option throws.
  if (buffer == nullptr || !QL_FileStat::isRegularFile(normalised) || !QL_FileStat::canRead(normalised)) {
    throw C_InvalidViaException(normalised.getLocale8Bit());
  }
  // A via file that names itself, directly or through others, would be read without end.
  C_CmdArgParser* parser = buffer->getParser();
  QL_String const real = QL_FileStat::getRealPath(normalised);
  // The comparison uses the real path, so two different spellings of one file are still recognised
  // as the same file.
  if (parser->isReadingFile(real)) {
    // The files from the first reading of this one to the one that names it again.
    std::vector<QL_String> const reading = parser->readingFiles();
    U_String chain;
    bool inCycle = false;
    // With files a, b and c being read and the real path b, the chain is "b -> c -> " and the
    // message ends in "b -> c -> b".
    for (QL_String const& name : reading) {
      inCycle = inCycle || name == real;
      if (inCycle) chain += name.getLocale8Bit() + " -> ";
    }
    throw C_InvalidViaException(normalised.getLocale8Bit(),
                                "The via file is already being read, so the via files form a cycle: " + chain +
                                    real.getLocale8Bit());
  }
  // The depth counts every active argument source, the command line and the configuration file
  // included, so the limit is reached before that many via files are nested.
  if (parser->depth() >= static_cast<std::size_t>(kMaxViaDepth)) {
    throw C_InvalidViaException(normalised.getLocale8Bit(),
                                "Via files are nested too deeply: at most " + std::to_string(kMaxViaDepth) +
                                    " argument sources (the command line, the configuration file and via files) "
                                    "are read at once.");
  }
  // The file becomes the newest source, so the next words come from it until it is exhausted.
  buffer->openViaFile(normalised);
}

// ---- C_OptionBaseVisitor

C_OptionBaseVisitor::~C_OptionBaseVisitor() {}

// The fallback does nothing, so a visitor handles only the kinds it overrides.
void C_OptionBaseVisitor::visit(C_OptionBase const&) {}
