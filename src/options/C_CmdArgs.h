// The command-argument object: from executable name and argument vector to a populated option set.
//
// Processing (process(handler) or process(handler, parser)) runs once per argument vector: it applies the
// product defaults, clears the main-source-file registry, reads the product's configuration file (analyser
// sections first, then its option words) and the argument vector; via files are read where they are named.
// Configuration-file words are read first, so command-line options override them. Each word beginning with '-'
// is matched against the product's spelling table (longest spelling that is a case-insensitive prefix of the
// text after the dash) and handed to its option; any other word goes to the orphan handler.
//
// Errors: an unknown option is reported on standard error as C_InvalidArgException's text, or thrown when the
// option errorinvalidcfgarg is on; an invalid or missing value (C_InvalidArgValueException, C_InvalidViaException,
// C_ValueExpectedException) likewise, governed by errorinvalidcfgvalue. Other exceptions end processing. An
// unset binary-directory variable ends processing with C_ConfigurationException before any word is read.
//
// A C_CmdArgs of an invalid product (an executable name that selects no product) has no option set; processing
// it reads nothing, and validateCommandline reports the rename error.
#ifndef VELK_OPTIONS_C_CMDARGS_H
#define VELK_OPTIONS_C_CMDARGS_H

#include <iosfwd>
#include <vector>

#include "options/C_CmdArgParser.h"
#include "options/C_ConfigurationException.h"
#include "options/C_OptionBase.h"
#include "options/C_Options.h"
#include "options/C_OrphanHandler.h"
#include "options/C_Product.h"
#include "text/QL_String.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

// An analyser's arguments and the option set they give (see the file's description).
class C_CmdArgs : public U_Ref {
 public:
  typedef C_OptionCategoryTable const& (*CategoryTableFn)();  // a product's category table
  typedef void (*ResetDefaultsFn)(C_Options&);                // a product's defaults

  // No arguments yet, for product.
  explicit C_CmdArgs(C_Product const& product);
  // The product that executableName selects ("ruv", "duver", "ruv++", with or without a path); an invalid
  // product when it selects none.
  explicit C_CmdArgs(char const* executableName);
  // The argument forms append argv[0] .. argv[argc - 1]: the caller leaves out the program name.
  C_CmdArgs(C_Product const& product, int argc, char const* const* argv);
  // The same, the product selected by executableName.
  C_CmdArgs(char const* executableName, int argc, char const* const* argv);
  // Copies everything and deep-copies the option set, whose forgetall and undef then act on the copy.
  C_CmdArgs(C_CmdArgs const& other);
  ~C_CmdArgs() override;

  // Append arguments; the next process call starts afresh (defaults, configuration file, all arguments).
  void appendArgs(int argc, char const* const* argv);
  void appendArgs(U_String argument);                 // one argument
  void appendArgs(std::vector<U_String>& arguments);  // arguments in order

  // The whole pipeline on a new parser that expands environment variables in file words.
  void process(C_OrphanHandler& orphanHandler);
  // The whole pipeline on `parser`; a caller may push sources of its own first. Once processed, only the words
  // `parser` holds are read.
  void process(C_OrphanHandler& orphanHandler, C_CmdArgParser& parser);
  // The argument loop on a stream of line-separated words.
  void process(std::istream& words, C_OrphanHandler& orphanHandler);

  // After processing: with an invalid product writes "\n\nERROR: This executable must not be renamed!\n\n" to
  // standard error; with help on shows the help; with settings on lists the settings on standard output; with
  // no source files (and `allowNoSourceFiles` false) lists the settings on standard error. Each of these throws
  // C_ConfigurationException with an empty message; otherwise returns.
  void validateCommandline(C_OrphanHandler const& orphanHandler, bool allowNoSourceFiles);

  C_Product const& getProd() const { return m_product; }                     // the product
  std::vector<U_String> const& getArguments() const { return m_arguments; }  // the arguments appended
  // The option set; requires a valid product.
  C_Options& getOptions() const { return *m_options; }
  bool hasOptions() const { return m_options.isSet(); }  // false for an invalid product
  // The product is valid and the last processing run completed.
  bool isValid() const { return m_product.isValid() && m_valid; }
  bool isProcessed() const { return m_processed; }  // whether a processing run began
  // The option errors written to standard error, rather than thrown, since the first processing run began
  // (errorinvalidcfgarg and errorinvalidcfgvalue off). Processing went on after them.
  int getReportedErrors() const { return m_reportedErrors; }
  // Counts one such error; called by the argument loop.
  void noteReportedError() { ++m_reportedErrors; }

  // Replaces the product row's category table and defaults functions (null keeps the row's).
  void setOptionTableCalls(CategoryTableFn categoryTableFn, ResetDefaultsFn resetDefaultsFn);
  C_OptionCategoryTable getOptionCategoryTable() const;  // the product's options in listing order
  void resetDefaultOptions(C_Options& options);          // applies the product's defaults to options

  // One line per listed option: "-", the name left-aligned in 23 columns, " ", its value. Options of
  // categories 2 and 3 only when the debug option holds "showhiddenoptions".
  void displaySettings(std::ostream& out);
  void displaySettings();  // on standard output
  // Makes this object the global instance and writes the configuration file's help text to standard error.
  void displayHelp();

  // Stores a copy of this object as the global instance, sets productIndex to its product and installs the rule by
  // which the text layer shows file names (QL_setExpandFilenamesRule): the global instance's `expandfilenames`.
  void assignToGlobalOptions();
  // The global instance's handle (empty until assignToGlobalOptions).
  static U_BPtr<C_CmdArgs>& getGlobalPtr();
  // The global instance. Throws U_AssertException when there is none.
  static C_CmdArgs& getGlobal();

 private:
  void init(int argc, char const* const* argv);

  C_Product m_product;
  std::vector<U_String> m_arguments;
  U_BPtr<C_Options> m_options;
  bool m_valid;
  bool m_processed;
  int m_reportedErrors = 0;
  CategoryTableFn m_categoryTableFn;
  ResetDefaultsFn m_resetDefaultsFn;
};

// The configuration-file stage of the first processing run: locates the product's configuration file (throws
// C_ConfigurationException when the binary-directory variable is unset), reads its analyser-configuration
// sections and pushes a C_FileSource for the option words that follow them on `parser`. Nothing is pushed when
// the file does not open.
void C_pushProductConfigFile(C_CmdArgs& cmdArgs, C_CmdArgParser& parser);

// The argument loop (see C_CmdArgs::process).
void processArguments(C_CmdArgs& cmdArgs, std::istream& words, C_OrphanHandler& orphanHandler);

// The option whose spelling is the longest case-insensitive prefix of `text` among the `tableSize` rows of
// `table` (sorted by spelling), reached on cmdArgs's option set; `matchedLength` is set to that spelling's length.
// Null (length 0) when no spelling matches or cmdArgs has no option set.
C_OptionBase* matchArg(C_CmdArgs const& cmdArgs, char const* text, int& matchedLength, C_OptionMapping const* table,
                       int tableSize);

// Reads one line from `stream` as the value of `optionName`, without one leading '='. Throws
// C_ValueExpectedException(optionName) when no line can be read.
QL_String expectArg(U_String const& optionName, std::istream& stream);

// Whether `keyword` is among the values of the debug option (exact comparison). False when there is no option
// set (no global instance, an empty handle, an invalid product).
bool C_hasDebug(C_Options& options, char const* keyword);
bool C_hasDebug(U_BPtr<C_CmdArgs> const& cmdArgs, char const* keyword);  // the same for cmdArgs' option set
bool C_hasDebug(char const* keyword);  // the same for the global option set

#endif  // VELK_OPTIONS_C_CMDARGS_H
