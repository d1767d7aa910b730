// The analyser configuration: the process-wide variables that the first region of a product's configuration file
// sets (help text, message decoration, level names, metric thresholds), the five section tables that say which
// data line of which section fills which variable, and the reader of that region.
//
// Contract: the variables hold their defaults (listed once in C_AnalyserConfig.def) until readConfiguration stores
// values read from a file; each read overwrites, it does not reset. Texts stored by a read are owned by this module
// and stay valid when a later read replaces them (a caller may keep a stored char*); only cfgResetDefaults()
// releases them. Nothing here throws on bad input: unknown sections, surplus data and malformed substitutions are
// reported on standard output.
// Single-threaded, like the rest of the option machinery.
#ifndef VELK_OPTIONS_C_ANALYSERCONFIG_H
#define VELK_OPTIONS_C_ANALYSERCONFIG_H

#include <iosfwd>

// One entry of a section table.
struct sCfgDef {
  // Entry kinds, the values of `type`.
  enum {
    End = -1,         // ends the table
    Section = 0,      // a section header; data is the section name
    Text = 1,         // data is a char* variable
    Int = 2,          // data is an int variable
    TextArray = 3,    // data is an array of count char* texts
    IntArray = 4,     // data is an array of count ints
    FinalSection = 5  // the header after which the option words begin ("options")
  };
  int type;
  void* data;  // section name (lower case, no '#') for headers, else the variable's address
  int count;   // number of lines an array entry takes; 0 otherwise
};

// The variables, one definition per line of the vocabulary.
#define CFG_TEXT_VAR(name, def) extern char* name;
#define CFG_NULL_TEXT_VAR(name) extern char* name;
#define CFG_INT_VAR(name, def) extern int name;
#define CFG_TEXT_ARRAY_VAR(name, size) extern char* name[size];
#include "options/C_AnalyserConfig.def"
#undef CFG_TEXT_VAR
#undef CFG_NULL_TEXT_VAR
#undef CFG_INT_VAR
#undef CFG_TEXT_ARRAY_VAR

// The section tables: the C product, the C++ product, and three sibling products.
extern sCfgDef ruv1Config[];
extern sCfgDef duverConfig[];
extern sCfgDef zojConfig[];
extern sCfgDef zofConfig[];
extern sCfgDef zodConfig[];

// Reads the analyser-configuration sections from `in` into the variables `table` names, stopping right after the
// header line of the table's final section ("#options"), or at the end of input. With expandVariables, text values
// have "$$", "$NAME" and "${NAME}" replaced ("$$" by '$', names by the environment variable's value or nothing).
// A line holds at most 1023 characters (longer lines are read in pieces); a backslash before the line end joins the
// next line; a carriage return before a line feed is ignored; expanded texts are cut at 1023 bytes; a last line
// without a line feed is read like any other. REQUIRES: table ends with a FinalSection or End entry.
void readConfiguration(std::istream& in, sCfgDef* table, bool expandVariables);

// Writes each help line (cfgHelp, up to its first null entry) to standard error, each followed by a line feed.
void cfgDisplayHelp();

// Restores every variable to its default and releases the texts earlier reads stored.
void cfgResetDefaults();

// Whether `name` identifies a product; sets productIndex to the product's row (or -1). Defined with the product
// table.
bool validateProduct(const char* name);

#endif
