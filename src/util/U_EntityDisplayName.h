// Display names of program entities (functions, types, objects) carried by diagnostics and instantiation contexts.
// U_EntityDisplayName is the abstract shared kind, held through U_BPtr<U_EntityDisplayName>; ObjectDisplayName is
// the one concrete kind in this library, made by U_getObjectDisplayName. getId() is the 64-bit FNV-1a hash of the
// identity text, so equal identity texts give equal identities in every run.
#ifndef VELK_UTIL_U_ENTITYDISPLAYNAME_H
#define VELK_UTIL_U_ENTITYDISPLAYNAME_H

#include "util/U_BPtr.h"
#include "util/U_String.h"

class U_EntityDisplayName : public U_Ref {
 public:
  ~U_EntityDisplayName() override;

  virtual U_String getName() const = 0;
  virtual U_String getQualifiedName() const = 0;
  virtual U_String getFullName() const = 0;
  virtual U_String getQualifiedFullName() const = 0;
  // The text that identifies the entity.
  virtual U_String getIdText() const = 0;

  // U_getStringFNV64a of getIdText() (the whole text, without terminator).
  unsigned long getId() const;
};

namespace U_Internal {

// A display name given as plain texts: name (also the full name and the identity text) and qualified name (also
// the qualified full name).
class ObjectDisplayName : public U_EntityDisplayName {
 public:
  ObjectDisplayName(U_String const& name, U_String const& qualifiedName);
  ~ObjectDisplayName() override;

  U_String getName() const override { return name; }
  U_String getQualifiedName() const override { return qualifiedName; }
  U_String getFullName() const override { return name; }
  U_String getQualifiedFullName() const override { return qualifiedName; }
  U_String getIdText() const override { return name; }

 private:
  U_String name;
  U_String qualifiedName;
};

}  // namespace U_Internal

// A new ObjectDisplayName whose name and qualified name are both name.
U_BPtr<U_EntityDisplayName> U_getObjectDisplayName(U_String const& name);
// A new ObjectDisplayName with the two texts.
U_BPtr<U_EntityDisplayName> U_getObjectDisplayName(U_String const& name, U_String const& qualifiedName);

#endif
