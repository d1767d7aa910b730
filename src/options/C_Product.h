// Product identity: the product table and the product an executable name selects.
//
// productTable has one row per analyser product and a terminating all-zero row; everything product-specific
// (environment variables, configuration name, option tables, category table, defaults) is reached through the
// row. The executable name selects the row: at most its first 9 characters, every '+' read as 'P', compared with
// the row's name ignoring case and length included; the C++ row also answers to DUVER_PRODUCT ("RUV++") in the
// same way. No directory or extension is removed: callers pass the bare executable name.
//
// Constructing a valid C_Product makes a copy of it the process-wide current product (C_Product::getGlobal())
// and prepares the codec plug-ins for it. Construction never throws.
#ifndef VELK_OPTIONS_C_PRODUCT_H
#define VELK_OPTIONS_C_PRODUCT_H

#include <cstdint>

#include "options/C_Options.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

struct sCfgDef;

// The kind of a productTable row.
enum C_ProductKind : int {
  C_PRODUCT_END = 0,  // the terminating row
  C_PRODUCT_C = 1,    // the C analyser, RUV
  C_PRODUCT_CPP = 2,  // the C++ analyser, DUVER (also installed as RUV++)
};

struct C_ProductTableEntry {
  int kind;  // a C_ProductKind; C_PRODUCT_END ends the table
  char const* name;
  char const* binEnvVariable;
  char const* helpEnvVariable;
  char const* configName;
  sCfgDef* config;  // analyser-configuration sections of the configuration file
  char const* outputPathEnvVariable;
  char const* keyName;
  C_OptionMapping const* optionTable;
  int optionTableSize;
  C_OptionCategoryTable const& (*categoryTableFn)();
  void (*resetDefaultsFn)(C_Options&);
};

// Row 0: DUVER (C_PRODUCT_CPP); row 1: RUV (C_PRODUCT_C); row 2: terminator (C_PRODUCT_END).
extern C_ProductTableEntry const productTable[3];

// Index of the product whose arguments are being processed; -1 outside processing until validateProduct.
extern int productIndex;

extern char const* const RUV_PRODUCT;    // "RUV"
extern char const* const RUV_BASE;       // "ruv"
extern char const* const DUVER_PRODUCT;  // "RUV++"
extern char const* const DUVER_BASE;     // "ruv++"

// The row index the name selects, or -1 (also for a null name).
int C_getProductIndex(char const* name);
// Sets productIndex to C_getProductIndex(name); returns whether it is not -1.
bool validateProduct(char const* name);

class C_Product {
 public:
  // An invalid product (no name).
  C_Product();
  // Selects the row for `name` (null gives an invalid product). A valid product becomes the current product.
  explicit C_Product(char const* name);

  U_String const& getName() const { return m_name; }
  std::int32_t getIndex() const { return m_index; }
  bool isValid() const { return m_index != -1; }
  // The row's kind; requires isValid().
  int getKind() const;
  // The product's row; requires isValid().
  C_ProductTableEntry const& getTableEntry() const;

  // The owner of the current product; empty until a valid product was constructed.
  static U_XPtr<C_Product>& getGlobalPtr();
  // The current product. Throws U_AssertException when no valid product was constructed yet.
  static C_Product const& getGlobal();

 private:
  U_String m_name;
  std::int32_t m_index;
};

// Prepares the codec plug-ins for `product` (QT_initialize) with the product's binary directory, or without one
// when the product is invalid or its binary-directory variable is unset. Returns QT_initialize's result.
bool QL_initializeQTSupport(C_Product const& product);

#endif  // VELK_OPTIONS_C_PRODUCT_H
