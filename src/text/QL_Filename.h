// QL_Filename: a file identity made from a QL_String path: the absolute (resolved) path and the path as given, both
// interned in the file domain. It is a U_Filename with the text-level operations added: equality and order use the
// absolute path's record only, so a relative and an absolute name of the same file are the same file, while
// getRelPath() still returns the text each was created from. Values convert freely to and from U_Filename.
//
// QL_getFilenameDisplayPath chooses the form a user sees, following the `expandfilenames` option of the global
// argument set. The option layer sits above this one, so it installs the rule that reads the option
// (QL_setExpandFilenamesRule) when it assigns the global argument set; until then, without a rule, and without a
// global argument set, the given path is shown. The overload that reads a given option set is declared with the
// option set (options/C_Options.h).
#ifndef VELK_TEXT_QL_FILENAME_H
#define VELK_TEXT_QL_FILENAME_H

#include "text/QL_String.h"
#include "util/U_Filename.h"

class QL_Filename : public U_Filename {
 public:
  QL_Filename() = default;
  QL_Filename(U_Filename const& file) : U_Filename(file) {}

  // The identity of the file named by name: the absolute path is the real path of the normalised name (the
  // directory part resolved, the file itself need not exist), the given path is the normalised name.
  static QL_Filename create(QL_String const& name);

  // The absolute path as UTF-8 text (empty when unset). Hides U_Filename::getAbsPath(), which gives the record.
  QL_String getAbsPath() const;
  // The path as given, as UTF-8 text (empty when unset).
  QL_String getRelPath() const;
};

// getAbsPath() when the process-wide option set's `expandfilenames` option is on, else getRelPath().
QL_String QL_getFilenameDisplayPath(QL_Filename const& file);

// Answers whether file names are shown expanded; null means never.
using QL_ExpandFilenamesRule = bool (*)();
// Installs the rule QL_getFilenameDisplayPath(file) follows and returns the one it replaces (never null before the
// first call: the rule in force at start shows the given path). The option layer installs its own whenever it
// assigns the global argument set.
QL_ExpandFilenamesRule QL_setExpandFilenamesRule(QL_ExpandFilenamesRule rule);

#endif  // VELK_TEXT_QL_FILENAME_H
