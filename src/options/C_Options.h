// The option set of both analyser products and everything that reaches its options.
//
// C_Options holds one option object per option of the vocabulary (C_OptionTable.def), in table order, each
// constructed with its own name and default. Each product exposes the subset it accepts through its spelling
// table (C_optionRUVTable, C_optionDUVERTable: rows sorted in ascending byte order of the lower-case spelling,
// several spellings may reach one option) and lists the options it shows through its category table.
//
// Accessors:
//   C_Options::getAsBaseArgX()  the member as C_OptionBase& (options some product spells); stored in the tables.
//   C_getArgX(C_Options&)       the member as its own kind.
//   C_getArgX()                 the same on the option set of the global C_CmdArgs (C_CmdArgs::getGlobal()).
#ifndef VELK_OPTIONS_C_OPTIONS_H
#define VELK_OPTIONS_C_OPTIONS_H

#include <utility>
#include <vector>

#include "options/C_OptionBase.h"
#include "text/QL_Filename.h"
#include "util/U_BPtr.h"

class C_CmdArgs;
class C_Options;

// Reaches one member of an option set as its base.
typedef C_OptionBase& (C_Options::*C_OptionAccessor)();

// One row of a product's spelling table.
struct C_OptionMapping {
  char const* spelling;  // lower case, the text accepted after '-'
  C_OptionAccessor accessor;  // the option it reaches
};

// Where a product lists an option.
struct C_OptionCategory {
  // The listing categories.
  enum Kind {
    Listed = 0,          // shown in the settings listing
    Hidden = 2,          // shown only when the debug option holds "showhiddenoptions"
    HiddenInternal = 3,  // likewise
  };
};

// A product's options in listing order, with their categories.
typedef std::vector<std::pair<C_OptionAccessor, C_OptionCategory::Kind> > C_OptionCategoryTable;

// The option set: one member per option of the vocabulary, reached with C_getArg<Name>(options), or
// C_getArg<Name>() for the global option set (C_getArgMaxErrors(), C_getArgOutputPath(), ...). Each member converts
// to its value (C_OptionInt to int, C_OptionBool to bool, ...).
class C_Options : public U_Ref {
 public:
  // Every member at its default; forgetall and undef bound to `cmdArgs` (may be null).
  explicit C_Options(C_CmdArgs* cmdArgs);
  // Copies every member; the copies of forgetall and undef are bound to no C_CmdArgs until setCmdArgs.
  C_Options(C_Options const& other);
  ~C_Options() override;

  // Binds the members that act on their C_CmdArgs (forgetall, undef).
  void setCmdArgs(C_CmdArgs* cmdArgs);

#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) C_OptionBase& getAsBaseArg##Accessor();
#include "options/C_OptionTable.def"

 private:
#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) \
  friend C_Option##Kind& C_getArg##Accessor(C_Options& options);
#define C_OPTION_UNSPELLED(Accessor, Name, Kind) friend C_Option##Kind& C_getArg##Accessor(C_Options& options);
#include "options/C_OptionTable.def"

#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) C_Option##Kind m_##Accessor;
#define C_OPTION_UNSPELLED(Accessor, Name, Kind) C_Option##Kind m_##Accessor;
#include "options/C_OptionTable.def"
};

// The member of `options` that `accessor` reaches.
C_OptionBase& C_getOptionBase(C_Options& options, C_OptionAccessor accessor);
// The same on the option set of the global C_CmdArgs.
C_OptionBase& C_getGlobalOptionBase(C_OptionAccessor accessor);

#define C_OPTION(Accessor, Name, Kind, CategoryC, CategoryCpp, Spellings) \
  C_Option##Kind& C_getArg##Accessor(C_Options& options);                 \
  C_Option##Kind& C_getArg##Accessor();
#define C_OPTION_UNSPELLED(Accessor, Name, Kind)          \
  C_Option##Kind& C_getArg##Accessor(C_Options& options); \
  C_Option##Kind& C_getArg##Accessor();
#include "options/C_OptionTable.def"

// The products' spelling tables, sorted by spelling.
extern C_OptionMapping const* const C_optionRUVTable;    // the C product's spellings
extern int const C_optionRUVTableSize;                    // its number of rows
extern C_OptionMapping const* const C_optionDUVERTable;  // the C++ product's spellings
extern int const C_optionDUVERTableSize;                  // its number of rows

// The products' category tables, built on the first call and kept for the process.
C_OptionCategoryTable const& C_getRUVOptionCategoryTable();    // the C product's
C_OptionCategoryTable const& C_getDUVEROptionCategoryTable();  // the C++ product's

// Product defaults, applied before any source is read. The C product changes nothing; the C++ product treats
// C++ keywords in preprocessing by default (preproccppkeywords, unless already given).
void C_resetRUVOptionDefaults(C_Options& options);    // the C product's defaults
void C_resetDUVEROptionDefaults(C_Options& options);  // the C++ product's defaults

// QL_Filename::getAbsPath() when the `expandfilenames` option of options is on, else getRelPath().
QL_String QL_getFilenameDisplayPath(C_Options& options, QL_Filename const& file);

#endif  // VELK_OPTIONS_C_OPTIONS_H
