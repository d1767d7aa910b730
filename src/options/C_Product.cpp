// The product table and product identification.
#include "options/C_Product.h"

#include <cstring>

#include "options/C_AnalyserConfig.h"
#include "text/QT_Locale.h"
#include "text/U_FileStat.h"
#include "util/U_Exception.h"
#include "util/U_StringUtil.h"

// Lookups walk the rows until kind is C_PRODUCT_END, so the terminating row must stay last.
C_ProductTableEntry const productTable[3] = {
    {C_PRODUCT_CPP, "DUVER", "ZOCPPBIN", "ZOCPPHELPFILES", "duver", duverConfig, "ZOCPPOUTPATH", "duver",
     C_optionDUVERTable, C_optionDUVERTableSize, &C_getDUVEROptionCategoryTable, &C_resetDUVEROptionDefaults},
    {C_PRODUCT_C, "RUV", "ZOCBIN", "ZOCHELPFILES", "ruv", ruv1Config, "ZOCOUTPATH", "ruv", C_optionRUVTable,
     C_optionRUVTableSize, &C_getRUVOptionCategoryTable, &C_resetRUVOptionDefaults},
    {C_PRODUCT_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr},
};

int productIndex = -1;

char const* const RUV_PRODUCT = "RUV";
char const* const RUV_BASE = "ruv";
char const* const DUVER_PRODUCT = "RUV++";
char const* const DUVER_BASE = "ruv++";

namespace {

// Names longer than this are cut before comparison.
const std::size_t kMaxNameLength = 9;

// At most the first kMaxNameLength characters of `name`, every '+' replaced by 'P'.
U_String identificationForm(char const* name) {
  // strnlen reads at most 9 bytes, so a longer name is cut. For example "ruv++" becomes "ruvPP".
  U_String form(std::string(name, strnlen(name, kMaxNameLength)));
  for (char& c : form) {
    if (c == '+') c = 'P';
  }
  return form;
}

bool sameName(U_String const& form, char const* rowName) {
  U_String row = identificationForm(rowName);
  // Requires equal lengths as well as a case-insensitive match. With the name "ruv++" (form
  // "ruvPP"), the row name "RUV" has length 3 and fails, while DUVER_PRODUCT "RUV++" gives "RUVPP"
  // and matches.
  return row.size() == form.size() && U_strnicmp(form, row, form.size()) == 0;
}

}  // namespace

// Returns the first matching row, tried in table order.
int C_getProductIndex(char const* name) {
  if (name == nullptr) return -1;
  U_String form = identificationForm(name);
  for (int i = 0; productTable[i].kind != C_PRODUCT_END; ++i) {
    bool matches = sameName(form, productTable[i].name);
    // The C++ analyser is installed as ruv++ (DUVER_PRODUCT, DUVER_BASE) as well as under its row's own name.
    if (!matches && productTable[i].kind == C_PRODUCT_CPP) matches = sameName(form, DUVER_PRODUCT);
    if (matches) return i;
  }
  return -1;
}

bool validateProduct(char const* name) {
  productIndex = C_getProductIndex(name);
  return productIndex != -1;
}

C_Product::C_Product() : m_name(), m_index(-1) {}

C_Product::C_Product(char const* name) : m_name(name != nullptr ? name : ""), m_index(C_getProductIndex(name)) {
  if (!isValid()) return;
  // Stores a copy as the current product, replacing any earlier one, then prepares the codec
  // plug-ins for it.
  getGlobalPtr() = U_XPtr<C_Product>(new C_Product(*this));
  QL_initializeQTSupport(*this);
}

int C_Product::getKind() const { return getTableEntry().kind; }

// Indexes without a check: an invalid product's m_index of -1 is outside the table.
C_ProductTableEntry const& C_Product::getTableEntry() const { return productTable[m_index]; }

U_XPtr<C_Product>& C_Product::getGlobalPtr() {
  static U_XPtr<C_Product> global;
  return global;
}

C_Product const& C_Product::getGlobal() {
  U_XPtr<C_Product>& global = getGlobalPtr();
  if (!global.isSet()) throw U_AssertException();
  return *global;
}

bool QL_initializeQTSupport(C_Product const& product) {
  U_String binDir;
  if (product.isValid()) {
    // When the product's binary-directory variable is unset, binDir stays empty and QT_initialize
    // gets an empty directory.
    char const* value = U_SystemEnvStrings(product.getTableEntry().binEnvVariable);
    if (value != nullptr) binDir = U_FileStat::getNormalisedFilename(U_String(value));
  }
  return QT_initialize(binDir);
}
