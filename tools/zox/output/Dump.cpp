// The readable dump of an error file (see Dump.h). Every text taken from the file or the command line (names,
// parameters, tags, message ranges) passes the one-line rule of the text form (TextSafety.h) before it is written,
// so that no record can break a line, forge another line or send control sequences to a terminal.
#include "output/Dump.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "api/M_DiagnosticManager.h"
#include "message/M_Diagnostic.h"
#include "message/M_InputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SubMsgs.h"
#include "message/M_SuppressionRecord.h"
#include "model/Report.h"
#include "options/C_CmdArgs.h"
#include "output/TextSafety.h"
#include "text/QL_String.h"

namespace zox {

namespace {

// Nesting bound of location histories in the dump: deeper ones are cut off with "...". Message lists are shown to
// any depth (the reader bounds it), indented by at most this many levels.
int const kMaxDepth = 64;

std::string indent(int depth) { return std::string(static_cast<std::size_t>(std::min(depth, kMaxDepth)) * 2, ' '); }

// The location-history lines one record may still write. Shared history can describe a tree far larger than the
// file; like the sub-message trees of the results interface, a record shows at most M_maxLocationSubMsgs of them
// and then one line with the cut marker.
struct HistoryBudget {
  std::size_t lines = M_maxLocationSubMsgs;
  bool cut = false;

  // True when one more history line may be written; else writes the marker (once) at depth.
  bool take(std::ostream& out, int depth) {
    if (lines > 0) {
      --lines;
      return true;
    }
    if (!cut) out << indent(depth) << "... " << M_locationHistoryCutText << "\n";
    cut = true;
    return false;
  }
};

// text in double quotes: '"' and '\\' escaped with a backslash, then the one-line rule applied (its escapes start
// with a backslash too, so a literal backslash in the text is always doubled and cannot imitate one).
std::string quoted(std::string const& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return '"' + singleLine(escaped) + '"';
}

std::string fileName(U_Filename const& f) { return f.isSet() ? singleLine(f.getAbsPath().str()) : "<no file>"; }

std::string position(U_Location const& loc) {
  if (!loc.hasData()) return "<no location>";
  std::ostringstream out;
  out << fileName(loc.getFilename()) << ":" << loc.getLine() << ":" << loc.getColumn();
  return out.str();
}

// The location and, one line each beneath it, its context properties (followed recursively); level counts the
// history steps from the record's own location.
void writeLocation(std::ostream& out, char const* label, U_Location const& loc, int depth, HistoryBudget& budget,
                   int level = 0) {
  out << indent(depth) << label << ": " << position(loc) << "\n";
  if (!loc.hasData()) return;
  if (level >= kMaxDepth) {
    out << indent(depth + 1) << "...\n";
    return;
  }
  if (loc.hasInclLocation() && budget.take(out, depth + 1))
    writeLocation(out, "included from", loc.getInclLocation(), depth + 1, budget, level + 1);
  if (loc.isFromMacro()) {
    for (U_MacroHistoryNode const& node : loc.getMacroHistory()) {
      if (!budget.take(out, depth + 1)) break;
      std::string const text = "in expansion of macro " + quoted(node.macro.str());
      writeLocation(out, text.c_str(), node.location, depth + 1, budget, level + 1);
    }
  }
  if (loc.isFromHashLine()) {
    out << indent(depth + 1) << "#line: " << fileName(loc.getHashLineFilename()) << ":" << loc.getHashLineLine()
        << "\n";
  }
  if (loc.isFromInstantiation() && budget.take(out, depth + 1)) {
    U_BPtr<U_EntityDisplayName> const args = loc.getInstArgs();
    std::string const text = "instantiated (depth " + std::to_string(loc.getInstDepth()) + ") as " +
                             quoted(args.isSet() ? std::string(args->getFullName()) : std::string()) + " from";
    writeLocation(out, text.c_str(), loc.getInstLocation(), depth + 1, budget, level + 1);
  }
  if (loc.isFromFnCall() && budget.take(out, depth + 1))
    writeLocation(out, "called from", loc.getFnCallLocation(), depth + 1, budget, level + 1);
}

void writeDiagnostic(std::ostream& out, std::string const& label, M_Diagnostic const& d, int depth);

// Writes one parameter by kind.
class ParameterWriter : public M_ParamTypeNav {
 public:
  ParameterWriter(std::ostream& out, std::string const& label, int depth)
      : m_out(out), m_label(label), m_depth(depth) {}

  void onNode(M_ParamType const&) const override { m_out << indent(m_depth) << m_label << ": unknown kind\n"; }
  void onNode(M_ParamStringType const& p) const override {
    m_out << indent(m_depth) << m_label << ": text " << quoted(p.text) << "\n";
  }
  void onNode(M_ParamEntityType const& p) const override {
    m_out << indent(m_depth) << m_label << ": entity " << (p.isQualified() ? "(qualified) " : "")
          << quoted(p.entity.isSet() ? std::string(p.entity->getFullName()) : std::string()) << "\n";
  }
  void onNode(M_ParamListType const& p) const override {
    m_out << indent(m_depth) << m_label << ": list [";
    for (std::size_t i = 0; i < p.strings.size(); ++i) m_out << (i ? ", " : "") << quoted(p.strings[i]);
    m_out << "]\n";
  }
  void onNode(M_ParamMsgListType const& p) const override {
    m_out << indent(m_depth) << m_label << ": message list of " << p.messages.size() << "\n";
    int n = 0;
    for (U_BPtr<M_Diagnostic> const& sub : p.messages) {
      ++n;
      if (sub.isSet()) writeDiagnostic(m_out, "message " + std::to_string(n), *sub, m_depth + 1);
    }
  }

 private:
  std::ostream& m_out;
  std::string m_label;
  int m_depth;
};

void writeDiagnostic(std::ostream& out, std::string const& label, M_Diagnostic const& d, int depth) {
  // Each nested message prints its own representation below, so this one leaves message lists out: the dump of a
  // deep nesting stays linear in its size. Beyond the indentation limit the label carries the depth.
  out << indent(depth) << label;
  if (depth > kMaxDepth) out << " (depth " << depth << ")";
  {
    U_String representation;
    d.appendRepresentation(C_CmdArgs::getGlobal().getOptions(), false, representation);
    out << ": " << singleLine(representation) << "\n";
  }
  HistoryBudget budget;
  writeLocation(out, "location", d.location, depth + 1, budget);
  std::string flags;
  if (d.pragmaHidden) flags += " pragma-hidden";
  if (d.userHidden) flags += " user-hidden";
  if (d.macroHidden) flags += " macro-hidden";
  if (d.hardError) flags += " hard-error";
  out << indent(depth + 1) << "flags:" << (flags.empty() ? " none" : flags) << "\n";
  for (int i = 0; i < d.parameters(); ++i) {
    if (!d.params[static_cast<std::size_t>(i)].isSet()) continue;
    d.parameter(i).navigate(ParameterWriter(out, "parameter " + std::to_string(i + 1), depth + 1));
  }
}

char const* kindName(unsigned kind) {
  switch (kind) {
    case M_SUPPRESSION_COMMENT:
      return "comment";
    case M_SUPPRESSION_BASELINE:
      return "baseline";
    default:
      return "other (ignored)";
  }
}

void writeSuppression(std::ostream& out, int number, M_SuppressionRecord const& r) {
  out << "  suppression " << number << ": kind " << r.getKind() << " (" << kindName(r.getKind()) << "), tag "
      << quoted(r.getTag()) << "\n";
  std::string messages;
  for (auto const& m : r.getMessages()) {
    if (!messages.empty()) messages += ", ";
    messages += singleLine(m.first);
    if (!m.second.empty()) messages += "-" + singleLine(m.second);
  }
  out << "    messages: " << (messages.empty() ? "none" : messages) << "\n";
  HistoryBudget budget;
  writeLocation(out, "tag at", r.getTagLocation(), 2, budget);
  writeLocation(out, "from", r.getStartLocation(), 2, budget);
  if (r.getEndLocation().hasData()) writeLocation(out, "to", r.getEndLocation(), 2, budget);
}

}  // namespace

bool dumpErrorFile(std::ostream& out, std::string const& errorFile, std::string& reason) {
  M_ErrorFileFailure failure;
  U_BPtr<M_InputRavedi> const input = M_InputRavedi::open(QL_String::createSystem(U_String(errorFile)), &failure);
  if (!input.isSet()) {
    std::string detail;
    reason = describeLoadFailure(VELK::ZOXAPI::M_DiagnosticManager::toLoadFailure(failure, errorFile), &detail);
    if (!detail.empty()) reason += " (" + detail + ")";
    return false;
  }
  char version[16];
  std::snprintf(version, sizeof version, "%x", input->version());
  out << "error file: " << singleLine(errorFile) << "\n";
  if (input->version() == 0) {
    out << "version: none (empty file)\n";
  } else {
    out << "version: " << version << " (record format " << input->getFormat() << "), header word "
        << input->getHeaderWord() << "\n";
  }
  auto const& sessions = input->getSessions();
  std::size_t const diagnosticCount = static_cast<std::size_t>(input->getDiagEnd() - input->getDiagBegin());
  std::size_t const suppressionCount = static_cast<std::size_t>(input->getSuppEnd() - input->getSuppBegin());
  out << "sessions: " << sessions.size() << ", diagnostics: " << diagnosticCount
      << ", suppression records: " << suppressionCount << "\n";

  // Records are printed grouped by the session they follow; records before the first session come first.
  std::size_t nextDiagnostic = 0;
  std::size_t nextSuppression = 0;
  auto writeUpTo = [&](std::size_t diagnosticEnd, std::size_t suppressionEnd) {
    for (; nextDiagnostic < diagnosticEnd; ++nextDiagnostic) {
      U_BPtr<M_Diagnostic> const& d = *(input->getDiagBegin() + static_cast<std::ptrdiff_t>(nextDiagnostic));
      if (d.isSet()) writeDiagnostic(out, "diagnostic " + std::to_string(nextDiagnostic + 1), *d, 1);
    }
    for (; nextSuppression < suppressionEnd; ++nextSuppression) {
      U_BPtr<M_SuppressionRecord> const& r = *(input->getSuppBegin() + static_cast<std::ptrdiff_t>(nextSuppression));
      if (r.isSet()) writeSuppression(out, static_cast<int>(nextSuppression + 1), *r);
    }
  };
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    writeUpTo(sessions[s].firstDiagnostic, sessions[s].firstSuppression);
    out << "session " << s + 1 << " (" << sessions[s].skippedBytes << " bytes of session data)\n";
  }
  writeUpTo(diagnosticCount, suppressionCount);
  return true;
}

}  // namespace zox
