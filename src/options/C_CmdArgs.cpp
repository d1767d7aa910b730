// The command-argument object, the processing pipeline, the argument loop and option-name matching.
#include "options/C_CmdArgs.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "options/C_AnalyserConfig.h"
#include "options/C_MainSourceFiles.h"
#include "text/QL_FileStat.h"
#include "text/QL_Filename.h"
#include "util/U_Exception.h"

// ---- construction

C_CmdArgs::C_CmdArgs(C_Product const& product) : m_product(product) { init(0, nullptr); }

C_CmdArgs::C_CmdArgs(char const* executableName) : m_product(executableName) { init(0, nullptr); }

C_CmdArgs::C_CmdArgs(C_Product const& product, int argc, char const* const* argv) : m_product(product) {
  init(argc, argv);
}

C_CmdArgs::C_CmdArgs(char const* executableName, int argc, char const* const* argv) : m_product(executableName) {
  init(argc, argv);
}

// The option set starts empty and is deep-copied below only when the original has one, so a copy
// of an invalid-product object also has none.
C_CmdArgs::C_CmdArgs(C_CmdArgs const& other)
    : U_Ref(other),
      m_product(other.m_product),
      m_arguments(other.m_arguments),
      m_options(),
      m_valid(other.m_valid),
      m_processed(other.m_processed),
      m_reportedErrors(other.m_reportedErrors),
      m_categoryTableFn(other.m_categoryTableFn),
      m_resetDefaultsFn(other.m_resetDefaultsFn) {
  if (other.m_options.isSet()) {
    m_options = new C_Options(*other.m_options);
    // The copied forget and undef options must act on this object, not on the original or on nothing.
    m_options->setCmdArgs(this);
  }
}

C_CmdArgs::~C_CmdArgs() {}

// The flags and the override functions are reset here; an invalid product returns before an option
// set is created, so every later process call on this object returns early with m_valid false.
void C_CmdArgs::init(int argc, char const* const* argv) {
  m_valid = false;
  m_processed = false;
  m_categoryTableFn = nullptr;
  m_resetDefaultsFn = nullptr;
  if (!m_product.isValid()) return;
  m_options = new C_Options(this);
  // With a null argv, argc is ignored and no arguments are appended.
  if (argv != nullptr) appendArgs(argc, argv);
}

void C_CmdArgs::appendArgs(int argc, char const* const* argv) {
  // Null entries are skipped and a zero or negative argc gives no iterations; clearing m_processed
  // below makes the next process call start again from the defaults.
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    if (argv[i] != nullptr) m_arguments.push_back(U_String(argv[i]));
  }
  m_valid = false;
  m_processed = false;
}

void C_CmdArgs::appendArgs(U_String argument) {
  m_arguments.push_back(argument);
  m_valid = false;
  m_processed = false;
}

void C_CmdArgs::appendArgs(std::vector<U_String>& arguments) {
  m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
  m_valid = false;
  m_processed = false;
}

// ---- processing

void C_CmdArgs::process(C_OrphanHandler& orphanHandler) {
  // The parser is local, so any source it holds is dropped when this call returns.
  C_CmdArgParser parser(true);
  process(orphanHandler, parser);
}

void C_CmdArgs::process(C_OrphanHandler& orphanHandler, C_CmdArgParser& parser) {
  if (!m_options.isSet()) {
    m_valid = false;
    return;
  }
  // Only the first run resets, clears and pushes. The argv source is pushed before the
  // configuration-file source, and the parser always reads its top source, so the file's words are
  // read first and command-line options override them.
  if (!m_processed) {
    m_reportedErrors = 0;
    resetDefaultOptions(*m_options);
    C_clearMainSourceFileCache();
    parser.push(U_BPtr<C_ArgsSource>(new C_ArgvSource(m_arguments)));
    C_pushProductConfigFile(*this, parser);
  }
  // The buffer turns each word into one line, which the argument loop reads back with getline.
  C_CmdArgStreamBuffer buffer(&parser);
  std::istream words(&buffer);
  process(words, orphanHandler);
  // This is reached only when the loop returns normally; after an exception m_processed keeps its
  // old value.
  m_processed = true;

  // Runs after the words are read, so the last value given for the cross-module file wins; an
  // unset or empty value adds nothing.
  C_OptionFilename& crossModule = C_getArgCrossModuleAnalysisFile(*m_options);
  if (crossModule.isSet() && !crossModule.str().empty()) {
    C_addMainSourceFile(QL_Filename::create(QL_FileStat::getNormalisedFilename(crossModule.str())));
  }
}

void C_CmdArgs::process(std::istream& words, C_OrphanHandler& orphanHandler) {
  m_valid = false;
  if (!m_options.isSet()) return;
  // productIndex is switched to this product for the loop and restored on both the normal and the
  // exceptional path. m_valid becomes true only when the loop completes.
  int savedIndex = productIndex;
  productIndex = m_product.getIndex();
  try {
    processArguments(*this, words, orphanHandler);
  } catch (...) {
    productIndex = savedIndex;
    throw;
  }
  productIndex = savedIndex;
  m_valid = true;
}

namespace {

// Lets an exception raised while a word is being read (an unterminated quote in a file source) reach the caller
// instead of being absorbed into the stream's state, and restores the stream's exception mask afterwards.
class RethrowReadErrors {
 public:
  explicit RethrowReadErrors(std::istream& stream) : m_stream(stream), m_saved(stream.exceptions()) {
    // With badbit in the mask, the istream rethrows an exception raised inside the buffer instead
    // of only setting badbit. processArguments returns on a bad stream before this runs, so
    // setting the mask here cannot throw.
    m_stream.exceptions(m_saved | std::ios::badbit);
  }
  ~RethrowReadErrors() {
    // Restoring a mask that covers a state bit now set, for example eofbit after the last getline,
    // throws std::ios::failure, which is caught here.
    try {
      m_stream.exceptions(m_saved);
    } catch (std::exception const&) {
      // The mask the caller chose reports the stream's final state; it must not escape a destructor.
    }
  }

 private:
  std::istream& m_stream;
  std::ios::iostate m_saved;
};

// The rule the text layer follows when it shows a file name: `expandfilenames` of the global argument set.
bool globalExpandFilenames() {
  // False when there is no global instance or it has no option set.
  U_BPtr<C_CmdArgs> const& global = C_CmdArgs::getGlobalPtr();
  return global.isSet() && global->hasOptions() && C_getArgExpandFilenames(global->getOptions());
}

void report(C_CmdArgs& cmdArgs, std::exception const& error) {
  cmdArgs.noteReportedError();
  std::cerr << error.what() << std::flush;
}

}  // namespace

void processArguments(C_CmdArgs& cmdArgs, std::istream& words, C_OrphanHandler& orphanHandler) {
  if (!cmdArgs.hasOptions() || words.bad()) return;
  C_Options& options = cmdArgs.getOptions();
  C_ProductTableEntry const& row = cmdArgs.getProd().getTableEntry();
  RethrowReadErrors rethrow(words);

  std::string line;
  // An empty line is skipped, so it never reaches the orphan handler or the matcher.
  while (std::getline(words, line)) {
    U_String word(line);
    if (word.empty()) continue;
    if (word[0] != '-') {
      orphanHandler.handleArg(cmdArgs, word);
      continue;
    }

    int matchedLength = 0;
    // Matching starts after the dash. If the table held spellings "d" and "debug", the word
    // "-DEBUGfoo" would match both; the longer one wins, matchedLength is 5 and the suffix below
    // is "foo".
    C_OptionBase* option = matchArg(cmdArgs, word.c_str() + 1, matchedLength, row.optionTable, row.optionTableSize);
    if (option == nullptr) {
      C_InvalidArgException error(word);
      // With errorinvalidcfgarg off, the error is written to standard error, counted, and the loop
      // goes on with the next word.
      if (C_getArgErrorInvalidCfgArg(options)) throw error;
      report(cmdArgs, error);
      continue;
    }

    U_String suffix(word.substr(1 + static_cast<std::size_t>(matchedLength)));
    try {
      C_OptionVia* via = dynamic_cast<C_OptionVia*>(option);
      // A via option with no suffix falls through to the last branch and reads its file name from
      // the following words.
      if (!suffix.empty() && via != nullptr) {
        // The via file must be pushed on the main stream's parser, so the name never goes through a suffix
        // stream; it loses one leading '=' as every other attached value does.
        if (suffix[0] == '=') suffix.erase(0, 1);
        via->openViaFile(QL_String::createUTF8(suffix), words);
      } else if (!suffix.empty()) {
        // An attached value gets a stream of its own, so the option reads the suffix and not the
        // next word.
        std::istringstream suffixStream(suffix);
        option->handleArgument(suffixStream, C_HasSuffix(true));
      } else {
        option->handleArgument(words, C_HasSuffix(false));
      }
    } catch (C_InvalidArgValueException const& error) {
      if (C_getArgErrorInvalidCfgValue(options)) throw;
      report(cmdArgs, error);
    } catch (C_ValueExpectedException const& error) {
      if (C_getArgErrorInvalidCfgValue(options)) throw;
      report(cmdArgs, error);
    }
  }
}

// ---- matching and values

namespace {

// ASCII only, so the result does not depend on the locale.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the first `length` characters of `text` equal `spelling` ignoring ASCII case; `text` may be shorter.
bool prefixMatches(char const* text, char const* spelling, std::size_t length) {
  // The check stops at the end of text before reading past it; the spelling's length bounds the
  // index.
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\0' || asciiLower(text[i]) != asciiLower(spelling[i])) return false;
  }
  return true;
}

// The cast matches the one used for the looked-up byte, so both binary searches need the table
// ordered by this signed first byte.
signed char firstByte(char const* text) { return static_cast<signed char>(text[0]); }

}  // namespace

C_OptionBase* matchArg(C_CmdArgs const& cmdArgs, char const* text, int& matchedLength, C_OptionMapping const* table,
                       int tableSize) {
  matchedLength = 0;
  if (!cmdArgs.hasOptions() || text == nullptr || table == nullptr || tableSize <= 0) return nullptr;

  // Only the text's first byte is lowered. Rows are selected by their stored first byte, so a row
  // is searched only when its first byte equals the lowered one.
  signed char first = static_cast<signed char>(asciiLower(text[0]));
  C_OptionMapping const* end = table + tableSize;
  C_OptionMapping const* from = std::lower_bound(
      table, end, first, [](C_OptionMapping const& row, signed char c) { return firstByte(row.spelling) < c; });
  C_OptionMapping const* to = std::upper_bound(
      from, end, first, [](signed char c, C_OptionMapping const& row) { return c < firstByte(row.spelling); });

  C_OptionMapping const* best = nullptr;
  std::size_t bestLength = 0;
  // The comparison is strict, so an empty spelling is never chosen and, among equally long
  // matches, the earliest row is kept.
  for (C_OptionMapping const* row = from; row != to; ++row) {
    std::size_t length = std::strlen(row->spelling);
    if (length > bestLength && prefixMatches(text, row->spelling, length)) {
      best = row;
      bestLength = length;
    }
  }
  if (best == nullptr) return nullptr;
  matchedLength = static_cast<int>(bestLength);
  return &C_getOptionBase(cmdArgs.getOptions(), best->accessor);
}

QL_String expectArg(U_String const& optionName, std::istream& stream) {
  std::string line;
  // An empty line is still a value; only a failed read throws. Exactly one '=' is removed, so
  // "==x" gives "=x".
  if (!std::getline(stream, line)) throw C_ValueExpectedException(optionName);
  if (!line.empty() && line[0] == '=') line.erase(0, 1);
  return QL_String::createUTF8(U_String(line));
}

bool C_hasDebug(C_Options& options, char const* keyword) {
  if (keyword == nullptr) return false;
  C_OptionStringList const& debug = C_getArgDebug(options);
  // The comparison is case-sensitive.
  return std::find(debug.begin(), debug.end(), U_String(keyword)) != debug.end();
}

bool C_hasDebug(U_BPtr<C_CmdArgs> const& cmdArgs, char const* keyword) {
  return cmdArgs.isSet() && cmdArgs->hasOptions() && C_hasDebug(cmdArgs->getOptions(), keyword);
}

bool C_hasDebug(char const* keyword) { return C_hasDebug(C_CmdArgs::getGlobalPtr(), keyword); }

// ---- validation, listings, global instance

void C_CmdArgs::validateCommandline(C_OrphanHandler const& orphanHandler, bool allowNoSourceFiles) {
  // The checks run in a fixed order: rename, help, settings, then missing source files. The first
  // that applies throws.
  if (!m_product.isValid() || !m_options.isSet()) {
    std::cerr << "\n\nERROR: This executable must not be renamed!\n\n" << std::flush;
    throw C_ConfigurationException(U_String(""));
  }
  if (C_getArgHelp(*m_options)) {
    displayHelp();
    throw C_ConfigurationException(U_String(""));
  }
  if (C_getArgSettings(*m_options)) {
    std::cout << "Current option settings:\n";
    displaySettings(std::cout);
    throw C_ConfigurationException(U_String(""));
  }
  // Returns normally only when no source files are allowed or the orphan handler holds some.
  if (allowNoSourceFiles || !orphanHandler.empty()) return;
  std::cerr << "Current option settings:\n";
  displaySettings(std::cerr);
  throw C_ConfigurationException(U_String(""));
}

void C_CmdArgs::setOptionTableCalls(CategoryTableFn categoryTableFn, ResetDefaultsFn resetDefaultsFn) {
  m_categoryTableFn = categoryTableFn;
  m_resetDefaultsFn = resetDefaultsFn;
}

C_OptionCategoryTable C_CmdArgs::getOptionCategoryTable() const {
  // An installed override wins; otherwise the product row is used, and an invalid product gives an
  // empty table.
  if (m_categoryTableFn != nullptr) return m_categoryTableFn();
  if (!m_product.isValid()) return C_OptionCategoryTable();
  return m_product.getTableEntry().categoryTableFn();
}

void C_CmdArgs::resetDefaultOptions(C_Options& options) {
  if (m_resetDefaultsFn != nullptr) {
    m_resetDefaultsFn(options);
  } else if (m_product.isValid()) {
    m_product.getTableEntry().resetDefaultsFn(options);
  }
}

void C_CmdArgs::displaySettings(std::ostream& out) {
  if (!m_options.isSet()) return;
  // A 5-character name gets 18 spaces, so after the dash and one more space the value starts in
  // column 26; a name of 23 or more characters gets no padding.
  static const std::size_t kNameWidth = 23;
  C_OptionCategoryTable table = getOptionCategoryTable();
  bool showHidden = C_hasDebug(*m_options, "showhiddenoptions");
  for (auto const& entry : table) {
    C_OptionBase& option = C_getOptionBase(*m_options, entry.first);
    bool hidden = entry.second == C_OptionCategory::Hidden || entry.second == C_OptionCategory::HiddenInternal;
    if (hidden && !showHidden) continue;
    U_String const& name = option.getName();
    out << "-" << name;
    if (name.size() < kNameWidth) out << std::string(kNameWidth - name.size(), ' ');
    out << " " << option.getValueRepresentation() << "\n" << std::flush;
  }
}

void C_CmdArgs::displaySettings() { displaySettings(std::cout); }

void C_CmdArgs::displayHelp() {
  // The global instance is set first, so the help display sees this object's options.
  assignToGlobalOptions();
  cfgDisplayHelp();
}

void C_CmdArgs::assignToGlobalOptions() {
  // The copy constructor deep-copies the option set, so later changes to this object do not reach
  // the global instance.
  getGlobalPtr() = new C_CmdArgs(*this);
  productIndex = m_product.getIndex();
  // From now on the text layer shows file names as the global instance's `expandfilenames` says.
  QL_setExpandFilenamesRule(&globalExpandFilenames);
}

U_BPtr<C_CmdArgs>& C_CmdArgs::getGlobalPtr() {
  // A function-local static, created empty on the first call and shared by every caller.
  static U_BPtr<C_CmdArgs> global;
  return global;
}

C_CmdArgs& C_CmdArgs::getGlobal() {
  U_BPtr<C_CmdArgs>& global = getGlobalPtr();
  if (!global.isSet()) throw U_AssertException();
  return *global;
}
