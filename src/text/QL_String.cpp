// Immutable UTF-8 text; see QL_String.h for the contract.
#include "text/QL_String.h"

#include <cstring>

#include "text/QT_Locale.h"

namespace {

// The UTF-8 text held by impl, or a shared empty text.
U_String const& textOf(U_BPtr<QL_String::Impl> const& impl) {
  // A function-local static, so the returned reference stays valid after the call; an unset impl
  // and an empty text both read as this same "".
  static const U_String empty("");
  return impl.isSet() ? impl->utf8 : empty;
}

}  // namespace

QL_String::Impl::~Impl() = default;

// Each call allocates a new Impl; only copies of the result share it.
QL_String QL_String::createUTF8(U_String const& utf8) { return QL_String(U_BPtr<Impl>(new Impl(utf8))); }

QL_String QL_String::createSystem(U_String const& bytes) { return createUTF8(QT_Locale::localeToUtf8(bytes)); }

QL_String QL_String::createSystem(QT_SystemStringType<std::string> const& text) {
  return createUTF8(QT_Locale::systemToUtf8(text));
}

// The wide text is ignored and the default value is returned, which empty() reports as true.
QL_String QL_String::createSystem(U_WideString const&) { return QL_String(); }

bool QL_String::empty() const { return textOf(m_impl).empty(); }

U_String QL_String::getUTF8() const { return textOf(m_impl); }

QT_SystemStringType<std::string> QL_String::getSystem() const {
  // An empty text returns before any locale codec is looked up.
  if (empty()) return QT_SystemStringType<std::string>();
  return QT_Locale::utf8ToSystem(textOf(m_impl));
}

U_String QL_String::getLocale8Bit() const {
  if (empty()) return U_String("");
  return QT_Locale::utf8ToLocale(textOf(m_impl));
}

// Because textOf maps an unset impl to "", a default QL_String equals createUTF8("").
bool QL_String::compare_not_eq(QL_String const& other) const { return textOf(m_impl) != textOf(other.m_impl); }

bool QL_String::compare_less(QL_String const& other) const {
  // std::string compares its bytes as unsigned characters.
  return textOf(m_impl).compare(textOf(other.m_impl)) < 0;
}
