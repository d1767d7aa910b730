/*
 * Turns one library diagnostic into a ZOXDiagnostic record that the caller owns.
 * convertMDiagToZOXDiag fills the language and number from the message band, the flags from
 * recordFlags, and the position from the location. It then renders each parameter through
 * ParamRenderer, whose message-list case converts the nested diagnostics recursively. Last, it
 * appends one sub-record per diagnostic of the location's histories. Every sub-record is flagged
 * against the same suppression model as its parent.
 */
#include "api/DiagnosticParamVistor.h"

#include <string>

#include "location/U_Location.h"
#include "message/M_LanguageBand.h"
#include "message/M_ParamType.h"
#include "message/M_SubMsgs.h"
#include "suppression/M_SuppressionCollection.h"

namespace VELK {
namespace ZOXAPI {

namespace {

// All four location histories: call, instantiation, inclusion and macro expansion.
constexpr unsigned int kAllLocationHistories = 30;

// Renders one parameter as the client sees it and converts the diagnostics of a message list into sub-records.
class ParamRenderer : public M_ParamTypeNav {
 public:
  // Holds references only, so a renderer must not outlive the record or suppression model it was
  // built with.
  ParamRenderer(ZOXDiagnostic& record, M_Suppression const& suppression)
      : m_Record(record), m_Suppression(suppression) {}

  using M_ParamTypeNav::onNode;

  // Parameter kinds with no text still append an empty entry, keeping parameters index-aligned
  // with diag.params.
  void onNode(M_ParamType const&) const override { m_Record.parameters.emplace_back(); }
  void onNode(M_ParamStringType const& p) const override { m_Record.parameters.push_back(p.text); }
  void onNode(M_ParamEntityType const&) const override { m_Record.parameters.emplace_back(); }
  // Joined here rather than through M_ParamListType::joined(), which would keep the text with every list queried.
  void onNode(M_ParamListType const& p) const override {
    // Example: strings {"a","b","c"} give "a, b, c"; an empty list gives an empty text.
    std::string joined;
    for (auto const& s : p.strings) {
      if (!joined.empty()) joined += ", ";
      joined += s;
    }
    m_Record.parameters.push_back(std::move(joined));
  }
  void onNode(M_ParamMsgListType const& p) const override {
    // The placeholder text takes the parameter's slot, and each nested diagnostic becomes a
    // sub-record in list order, ahead of any location-history sub-records.
    m_Record.parameters.push_back("<subdiags>");
    for (auto const& sub : p.messages)
      m_Record.subDiagnostics.push_back(DiagnosticParamVistor::convertMDiagToZOXDiag(sub, m_Suppression));
  }

 private:
  ZOXDiagnostic& m_Record;
  M_Suppression const& m_Suppression;
};

}  // namespace

namespace {

unsigned int hiddenFlags(M_Diagnostic const& d) {
  return (d.pragmaHidden ? unsigned(ZOX_PRAGMA_HIDDEN) : 0u) | (d.macroHidden ? unsigned(ZOX_MACRO_HIDDEN) : 0u);
}

unsigned int suppressedFlags(M_SuppressionCollection::Flags const& suppressed) {
  return (suppressed.byComment ? unsigned(ZOX_SUPPRESSED_BY_COMMENT) : 0u) |
         (suppressed.byBaseline ? unsigned(ZOX_SUPPRESSED_BY_BASELINE) : 0u);
}

}  // namespace

unsigned int DiagnosticParamVistor::recordFlags(U_BPtr<M_Diagnostic> const& d, M_Suppression const& suppression) {
  // A null pointer has no diagnostic to flag, so it yields 0.
  if (!d.isSet()) return 0;
  // The suppression model answers a hard error with no flags.
  return hiddenFlags(*d) | suppressedFlags(suppression.suppressionFlags(d));
}

unsigned int DiagnosticParamVistor::recordFlags(M_Diagnostic const& d, M_Suppression const& suppression) {
  // A hard error skips the suppression lookup entirely and keeps only its hidden flags.
  if (d.hardError) return hiddenFlags(d);
  return hiddenFlags(d) | suppressedFlags(suppression.suppressionFlags(d.msgId, d.location));
}

ZOXDiagnostic* DiagnosticParamVistor::convertMDiagToZOXDiag(U_BPtr<M_Diagnostic> const& d,
                                                            M_Suppression const& suppression) {
  // Allocated before the null check so that a null d still returns a usable record of zeros and
  // empty texts.
  ZOXDiagnostic* record = new ZOXDiagnostic();
  if (!d.isSet()) return record;
  M_Diagnostic const& diag = *d;

  M_LanguageBandSplit const band = M_splitLanguageBand(diag.msgId);
  record->language = static_cast<ZOXSourceLanguage>(band.language);
  record->messageNumber = band.number;

  record->flags = recordFlags(d, suppression);

  record->line = diag.location.getLine();
  record->column = diag.location.getColumn();
  // Without a file name the record's fileName stays empty, while line and column still come from
  // the location.
  if (diag.location.getFilename().isSet()) record->fileName = diag.location.getFilename().getAbsPath().str();

  ParamRenderer renderer(*record, suppression);
  // One text per parameter, whatever its kind.
  record->parameters.reserve(diag.params.size());
  for (auto const& p : diag.params) {
    // An unset parameter still takes one empty slot, so positions stay aligned.
    if (p.isSet())
      p->navigate(renderer);
    else
      record->parameters.emplace_back();
  }

  if (diag.location.hasData()) {
    M_DiagnosticMsgList subs;
    // Nothing is appended when the lookup reports failure.
    if (M_getLocationSubMsgList(diag.location, U_StrongType<unsigned int, M_SUBMSGFLAGS>(kAllLocationHistories),
                                subs)) {
      for (auto const& sub : subs) record->subDiagnostics.push_back(convertMDiagToZOXDiag(sub, suppression));
    }
  }
  return record;
}

}  // namespace ZOXAPI
}  // namespace VELK
