/*
 * Gives every display name an identity hashed from its identity text, and builds plain-text
 * display names that callers hold only through shared handles.
 */
#include "util/U_EntityDisplayName.h"

#include "util/U_Hash.h"

U_EntityDisplayName::~U_EntityDisplayName() {}

unsigned long U_EntityDisplayName::getId() const {
  U_String text = getIdText();
  return U_getStringFNV64a(text.data(), text.size());
}

namespace U_Internal {

ObjectDisplayName::ObjectDisplayName(U_String const& name, U_String const& qualifiedName)
    : name(name), qualifiedName(qualifiedName) {}

ObjectDisplayName::~ObjectDisplayName() {}

}  // namespace U_Internal

U_BPtr<U_EntityDisplayName> U_getObjectDisplayName(U_String const& name) {
  // The handle takes the first reference, so the new object lives until the last copy of the
  // returned handle lets go.
  return U_BPtr<U_EntityDisplayName>(new U_Internal::ObjectDisplayName(name, name));
}

U_BPtr<U_EntityDisplayName> U_getObjectDisplayName(U_String const& name, U_String const& qualifiedName) {
  return U_BPtr<U_EntityDisplayName>(new U_Internal::ObjectDisplayName(name, qualifiedName));
}
