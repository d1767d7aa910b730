// The typed parameters of a diagnostic: the abstract M_ParamType, its four kinds (text, entity, string list and
// message list), the visitor M_ParamTypeNav, the M_createParamType factories and the conversion of a parameter to
// text (M_getParamAsString).
//
// Contract: parameters are immutable after creation and shared by handle (U_BPtr), so several diagnostics may hold
// the same parameter object. Copying a parameter copies its members; handles inside it are shared, not cloned.
#ifndef VELK_MESSAGE_M_PARAMTYPE_H
#define VELK_MESSAGE_M_PARAMTYPE_H

#include <cstddef>
#include <memory>
#include <vector>

#include "util/U_BPtr.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Identifier.h"
#include "util/U_String.h"
#include "util/U_StrongType.h"

class C_Options;
class M_Diagnostic;
class M_ParamTypeNav;
class QL_Filename;
class QL_String;

// Tag of the typed flag that says whether an entity parameter prints its qualified names.
struct PARAM_QUALIFIED_STRONG_TYPE {};
// Whether an entity parameter prints its qualified names.
using M_ParamQualified = U_StrongType<bool, PARAM_QUALIFIED_STRONG_TYPE>;

// An ordered list of diagnostics: the type of sub-message lists.
using M_DiagnosticMsgList = std::vector<U_BPtr<M_Diagnostic>>;

// Base of every parameter kind. navigate() calls the visitor's onNode overload for the object's own kind.
class M_ParamType : public U_Ref {
 public:
  M_ParamType() = default;
  M_ParamType(M_ParamType const&) = default;             // copies the members
  M_ParamType& operator=(M_ParamType const&) = default;  // copies the members
  ~M_ParamType() override;

  // Calls nav.onNode for this parameter's own kind.
  virtual void navigate(M_ParamTypeNav const& nav) const = 0;
};

// A text parameter.
class M_ParamStringType : public M_ParamType {
 public:
  // A parameter holding text.
  explicit M_ParamStringType(U_String text);
  // A copy is never a shared parameter (M_getSharedParamType), whatever the original is.
  M_ParamStringType(M_ParamStringType const& other);
  // Copies the text; this parameter stays shared or not as it was.
  M_ParamStringType& operator=(M_ParamStringType const& other);
  ~M_ParamStringType() override;
  void navigate(M_ParamTypeNav const& nav) const override;  // nav.onNode(*this)

  // Text parameters have storage of their own: a project's vocabulary of shared parameters, looked up once for
  // nearly every parameter read, then lies together in a few pages instead of scattered among the diagnostics.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  U_String text;  // the text

 private:
  friend U_BPtr<M_ParamType> M_getSharedParamType(char const* text, std::size_t length);
  friend U_BPtr<M_ParamType> M_getSharedParamType(U_String&& text);
  // The hash it is registered under with M_getSharedParamType (never 0), or 0 when it is not shared. The destructor
  // unregisters a shared parameter.
  std::size_t sharedHash = 0;
};

// A program entity, printed with its qualified or its plain names.
class M_ParamEntityType : public M_ParamType {
 public:
  // The entity, printed with its qualified names when qualified is true.
  M_ParamEntityType(U_BPtr<U_EntityDisplayName> entity, bool qualified);
  ~M_ParamEntityType() override;
  void navigate(M_ParamTypeNav const& nav) const override;  // nav.onNode(*this)
  bool isQualified() const { return qualified; }            // the qualified flag

  U_BPtr<U_EntityDisplayName> entity;  // the entity
  bool qualified;                      // whether it prints its qualified names
};

// A list of texts.
class M_ParamListType : public M_ParamType {
 public:
  // A parameter holding the texts strings.
  explicit M_ParamListType(std::vector<U_String> strings);
  ~M_ParamListType() override;
  void navigate(M_ParamTypeNav const& nav) const override;  // nav.onNode(*this)
  // The strings joined with ", ": made on the first call and kept with the list (a list nobody asks costs one
  // pointer), so the reference stays valid as long as the list lives. Not for use from two threads at once.
  U_String const& joined() const;

  std::vector<U_String> strings;  // the texts in order

 private:
  mutable std::unique_ptr<U_String> m_Joined;
};

// A list of sub-messages. The special members are defined out of line because M_Diagnostic is incomplete here.
class M_ParamMsgListType : public M_ParamType {
 public:
  // A parameter holding messages, in the order given.
  explicit M_ParamMsgListType(M_DiagnosticMsgList messages);
  M_ParamMsgListType(M_ParamMsgListType const& other);             // shares other's messages
  M_ParamMsgListType& operator=(M_ParamMsgListType const& other);  // shares other's messages
  ~M_ParamMsgListType() override;
  void navigate(M_ParamTypeNav const& nav) const override;  // nav.onNode(*this)

  M_DiagnosticMsgList messages;  // the sub-messages in order
};

// Visitor over the parameter kinds. Every kind-specific overload forwards to onNode(M_ParamType const&), which does
// nothing, so a visitor overrides only the kinds it cares about.
class M_ParamTypeNav {
 public:
  virtual ~M_ParamTypeNav();
  virtual void onNode(M_ParamType const& node) const;         // does nothing
  virtual void onNode(M_ParamStringType const& node) const;   // a text parameter
  virtual void onNode(M_ParamEntityType const& node) const;   // an entity parameter
  virtual void onNode(M_ParamListType const& node) const;     // a text-list parameter
  virtual void onNode(M_ParamMsgListType const& node) const;  // a message-list parameter
};

// Parameter factories. Each returns a new parameter held by a handle.
// A text parameter.
U_BPtr<M_ParamType> M_createParamType(U_String const& text);
// A text parameter.
U_BPtr<M_ParamType> M_createParamType(char const* text);
// The text in UTF-8.
U_BPtr<M_ParamType> M_createParamType(QL_String const& text);
// The file's display path (absolute or as given, after the global "expandfilenames" option) in UTF-8.
U_BPtr<M_ParamType> M_createParamType(QL_Filename const& file);
// The identifier's text.
U_BPtr<M_ParamType> M_createParamType(U_Identifier const& id);
// The decimal text of the number.
U_BPtr<M_ParamType> M_createParamType(int number);
// An entity parameter (see M_ParamEntityType).
U_BPtr<M_ParamType> M_createParamType(U_BPtr<U_EntityDisplayName> const& entity, M_ParamQualified const& qualified);
// A text-list parameter.
U_BPtr<M_ParamType> M_createParamType(std::vector<U_String> const& strings);
// A message-list parameter. When the global "debug" option holds "sort-messages" (asked once per process) the
// list is first sorted with M_isDiagnosticLessByLoc.
U_BPtr<M_ParamType> M_createParamType(M_DiagnosticMsgList list);

// A text parameter of text, shared with every live parameter that this function returned for the same text: a
// project repeats the same identifiers and type names in a great many diagnostics, and one object per distinct text
// keeps that cheap in memory and time. Since parameters are immutable the sharing is invisible to callers (the
// text must not be changed through a shared parameter). The registry holds no reference: a shared parameter is
// deleted with its last handle, as any other.
U_BPtr<M_ParamType> M_getSharedParamType(U_String const& text);
// The same; a new parameter takes the text over instead of copying it (a large text is never held twice).
U_BPtr<M_ParamType> M_getSharedParamType(U_String&& text);
// The same for the length bytes at text (which need not end with a NUL), without making a string unless a new
// parameter is created.
U_BPtr<M_ParamType> M_getSharedParamType(char const* text, std::size_t length);

// The parameter as text: a text parameter's text; "Entity={name,fullName}" (qualified names when the parameter is
// qualified); "List={a,b,...}"; for a message list "MsgList={rep ; rep ...}" of the messages' representations when
// expandMsgLists is true, else the empty text.
U_String M_getParamAsString(C_Options& options, bool expandMsgLists, M_ParamType const& param);
// The same text appended to out.
void M_appendParamAsString(C_Options& options, bool expandMsgLists, M_ParamType const& param, U_String& out);
// The same with the global options; message lists are expanded exactly when the global "debug" option holds
// "expand-msg-lists" (asked once per process and remembered).
U_String M_getParamAsString(M_ParamType const& param);

// The text of a text parameter without copying it, or null for every other kind.
U_String const* M_getParamStringText(M_ParamType const& param);

#endif  // VELK_MESSAGE_M_PARAMTYPE_H
