// M_Diagnostic: one message instance (a message number at a source location, its typed parameters and four
// flags), its three-way comparison, its debugging representation and the diagnostic orderings used by sorted
// containers.
//
// Contract: diagnostics are shared objects held by U_BPtr<M_Diagnostic>. Assignment copies the location's data,
// line and column but keeps the target's archive id; copy construction copies the whole location. The ordering
// functions without a C_Options argument read the process-wide option set (C_CmdArgs::getGlobal()).
#ifndef VELK_MESSAGE_M_DIAGNOSTIC_H
#define VELK_MESSAGE_M_DIAGNOSTIC_H

#include <cstddef>
#include <vector>

#include "location/U_Location.h"
#include "message/M_DiagnosticParams.h"
#include "message/M_ParamType.h"
#include "util/U_BPtr.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_FixedPool.h"
#include "util/U_String.h"

class C_Options;

// One diagnostic (see the file's description).
class M_Diagnostic : public U_Ref {
 public:
  // A location comparison returning -1, 0 or 1.
  using LocationCompare = U_Comparison (&)(U_Location const&, U_Location const&);

  // Message number 0 at the empty location; no parameters, every flag false, sequence 0.
  M_Diagnostic();
  // Message msgId at the empty location.
  explicit M_Diagnostic(int msgId);
  // Message msgId at loc.
  M_Diagnostic(int msgId, U_Location const& loc);
  // Shares other's parameter objects (they are immutable) and copies the location whole.
  M_Diagnostic(M_Diagnostic const& other);
  // Shares other's parameter objects; the location as U_Location's assignment copies it (archive id kept).
  M_Diagnostic& operator=(M_Diagnostic const& other);
  ~M_Diagnostic() override;

  // Diagnostics are created by the million: their storage comes from the pool of blocks of their size.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;

  void setUserHidden(bool hidden) { userHidden = hidden; }    // sets userHidden
  void setMacroHidden(bool hidden) { macroHidden = hidden; }  // sets macroHidden

  // Number of parameters.
  int parameters() const { return static_cast<int>(params.size()); }
  // REQUIRES: 0 <= i < parameters() (not checked).
  M_ParamType const& parameter(int i) const { return *params[static_cast<size_t>(i)]; }

  // Appends a parameter of any kind (see M_createParamType).
  void addParameter(U_BPtr<M_ParamType> const& param);
  // Takes the handle over (param is left unset).
  void addParameter(U_BPtr<M_ParamType>&& param);
  // Appends a text parameter; T is U_String or char const* (other types do not compile).
  template <typename T>
  void addParameter(T) {
    static_assert(sizeof(T) == 0, "addParameter<T>: T must be U_String or char const*");
  }
  // Appends an entity parameter, printed with its qualified names when qualified is true.
  void addParameter(U_BPtr<U_EntityDisplayName> const& entity, M_ParamQualified const& qualified);
  // Appends a message-list parameter (sorted when "sort-messages" is set, see M_createParamType).
  void addParameter(M_DiagnosticMsgList list);
  // Appends a message-list parameter holding just that diagnostic.
  void addParameter(U_BPtr<M_Diagnostic> const& subMessage);

  // True when some parameter is a message list with at least one message.
  bool hasSubMessages() const;

  // Three-way comparison with other: location (by locCompare), then message number, then the number of
  // parameters, then the parameter texts (message lists expanded) byte by byte. Returns -1, 0 or 1.
  // REQUIRES: other is set.
  int compareDiagnostic(C_Options& options, U_BPtr<M_Diagnostic> const& other, LocationCompare locCompare) const;
  // compareDiagnostic with the top-level-only location order is 0.
  bool isSameAs(C_Options& options, M_Diagnostic const& other) const;
  // The same with the global options.
  bool isSameAs(M_Diagnostic const& other) const;

  // Debugging text: "path:line[:column]: Msg=N #params=K {item, item, ...}", the items being the parameter texts
  // and the chains and flags selected by the "debug" keywords showInclLoc, showInstLoc, showCallLoc,
  // showMacroHistory and showDiagFlags. A location without data prints as "nofile.cc:0".
  // A chain is cut after M_maxLocationSubMsgs locations; its last entry then holds M_locationHistoryCutText.
  U_String getRepresentation(C_Options& options) const;
  // The same with the global options.
  U_String getRepresentation() const;
  // Appends the debugging text to out. With expandMsgLists false a message-list parameter prints as an empty text
  // and its messages are not visited, so the cost is that of this diagnostic alone; nested representations are
  // appended in place, so a deep nesting costs time linear in the text's length.
  void appendRepresentation(C_Options& options, bool expandMsgLists, U_String& out) const;

  // The members are ordered so that the 4-byte ones fill the space after the 12-byte parameter list: a diagnostic
  // takes 64 bytes on a 64-bit platform.
  U_Location location;
  // The parameters. A few per diagnostic: their storage comes from the small-block pools.
  using Params = M_DiagnosticParams;
  Params params;      // the parameters in order
  int msgId;          // the message number
  int sequence;       // the order in which a reader met the diagnostic (not written to error files)
  bool pragmaHidden;  // hidden by a pragma in the source
  bool userHidden;    // hidden by the user
  bool macroHidden;   // hidden because it lies in a macro expansion (not written to error files)
  bool hardError;     // a syntax error: the analysis of the file stopped; never suppressed

 private:
  int compareWith(C_Options& options, M_Diagnostic const& other, LocationCompare locCompare) const;
};

// Appends a text parameter.
template <>
void M_Diagnostic::addParameter<U_String>(U_String text);
// Appends a text parameter.
template <>
void M_Diagnostic::addParameter<char const*>(char const* text);

// An M_DiagnosticMsgList holding that one diagnostic.
M_DiagnosticMsgList M_getMsgList(U_BPtr<M_Diagnostic> const& diagnostic);

// a->compareDiagnostic(options, b, U_orderLocationByTopLevelOnly). REQUIRES: a and b set.
int M_orderDiagnosticByLoc(C_Options& options, U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b);
// The same with the global options.
int M_orderDiagnosticByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b);
// a->compareDiagnostic(options, b, U_compareLocation). REQUIRES: a and b set.
int M_compareDiagnosticByLoc(C_Options& options, U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b);
// The same with the global options.
int M_compareDiagnosticByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b);
// Strict order by the full location comparison (global options).
bool M_isDiagnosticLessByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b);
// Equality by the top-level-only location order (global options).
bool M_isDiagnosticEqualByLoc(U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b);

#endif  // VELK_MESSAGE_M_DIAGNOSTIC_H
