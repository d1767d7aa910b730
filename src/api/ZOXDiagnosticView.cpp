// ZOXDiagnosticView: the client's read-only view of a stored diagnostic, read in place. Its values follow the rules
// of DiagnosticParamVistor::convertMDiagToZOXDiag, which builds the owning records of getDiagnostics().
#include "api/ZOXDiagnosticView.h"

#include <typeinfo>

#include "api/DiagnosticParamVistor.h"
#include "location/U_Location.h"
#include "message/M_LanguageBand.h"
#include "message/M_ParamType.h"
#include "message/M_SubMsgs.h"

namespace VELK {
namespace ZOXAPI {

namespace {

// All four location histories: call, instantiation, inclusion and macro expansion.
constexpr unsigned int kAllLocationHistories = 30;

constexpr char kSubDiagnosticsText[] = "<subdiags>";

M_Diagnostic const* diagnosticOf(void const* p) { return static_cast<M_Diagnostic const*>(p); }
M_Suppression const& suppressionOf(void const* p) { return *static_cast<M_Suppression const*>(p); }

// The text a parameter shows to the client, read in place (see ZOXDiagnostic::parameters).
class ParamPeek : public M_ParamTypeNav {
 public:
  explicit ParamPeek(std::string_view& out) : m_Out(out) {}
  using M_ParamTypeNav::onNode;
  void onNode(M_ParamStringType const& p) const override { m_Out = p.text; }
  void onNode(M_ParamListType const& p) const override { m_Out = p.joined(); }
  void onNode(M_ParamMsgListType const&) const override { m_Out = kSubDiagnosticsText; }

 private:
  std::string_view& m_Out;
};

// The parameter as a message list, or null for every other kind.
class MsgListPeek : public M_ParamTypeNav {
 public:
  explicit MsgListPeek(M_ParamMsgListType const*& out) : m_Out(out) {}
  using M_ParamTypeNav::onNode;
  void onNode(M_ParamMsgListType const& p) const override { m_Out = &p; }

 private:
  M_ParamMsgListType const*& m_Out;
};

}  // namespace

ZOXSourceLanguage ZOXDiagnosticView::language() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  return d ? static_cast<ZOXSourceLanguage>(M_splitLanguageBand(d->msgId).language) : ZOX_LANGUAGE_0;
}

int ZOXDiagnosticView::messageNumber() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  return d ? M_splitLanguageBand(d->msgId).number : 0;
}

std::string_view ZOXDiagnosticView::fileName() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  if (!d || !d->location.getFilename().isSet()) return std::string_view();
  U_FileSingletonString const& path = d->location.getFilename().getAbsPath();
  return std::string_view(path.c_str(), path.length());
}

int ZOXDiagnosticView::line() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  return d ? d->location.getLine() : 0;
}

int ZOXDiagnosticView::column() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  return d ? d->location.getColumn() : 0;
}

unsigned int ZOXDiagnosticView::flags() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  return d ? DiagnosticParamVistor::recordFlags(*d, suppressionOf(m_Suppression)) : 0;
}

std::size_t ZOXDiagnosticView::parameterCount() const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  return d ? d->params.size() : 0;
}

std::string_view ZOXDiagnosticView::parameter(std::size_t index) const {
  U_BPtr<M_ParamType> const& p = diagnosticOf(m_Diagnostic)->params[index];
  if (!p.isSet()) return std::string_view();
  // Text parameters, nearly all of them, answer without the visitor's virtual calls.
  M_ParamType const& param = *p;
  if (typeid(param) == typeid(M_ParamStringType)) return static_cast<M_ParamStringType const&>(param).text;
  std::string_view text;
  param.navigate(ParamPeek(text));
  return text;
}

bool ZOXDiagnosticView::visitSubDiagnostics(ZOXDiagnosticVisitor& visitor) const {
  M_Diagnostic const* d = diagnosticOf(m_Diagnostic);
  if (!d) return true;
  for (auto const& p : d->params) {
    if (!p.isSet()) continue;
    M_ParamType const& param = *p;
    if (typeid(param) == typeid(M_ParamStringType)) continue;
    M_ParamMsgListType const* list = nullptr;
    param.navigate(MsgListPeek(list));
    if (!list) continue;
    for (auto const& sub : list->messages)
      if (!visitor.visit(ZOXDiagnosticView(sub.pointer(), m_Suppression))) return false;
  }
  if (!d->location.hasData()) return true;
  // The history is built for this call (as getDiagnostics() builds it); its diagnostics live until it returns.
  M_DiagnosticMsgList history;
  if (!M_getLocationSubMsgList(d->location, U_StrongType<unsigned int, M_SUBMSGFLAGS>(kAllLocationHistories), history))
    return true;
  for (auto const& sub : history)
    if (!visitor.visit(ZOXDiagnosticView(sub.pointer(), m_Suppression))) return false;
  return true;
}

ZOXDiagnostic* ZOXDiagnosticView::toRecord() const {
  U_BPtr<M_Diagnostic> const d(const_cast<M_Diagnostic*>(diagnosticOf(m_Diagnostic)));
  return DiagnosticParamVistor::convertMDiagToZOXDiag(d, suppressionOf(m_Suppression));
}

}  // namespace ZOXAPI
}  // namespace VELK
