// Parameter kinds, their factories and their text form.
#include "message/M_ParamType.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "message/M_Diagnostic.h"
#include "options/C_CmdArgs.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"
#include "util/U_StringUtil.h"

M_ParamType::~M_ParamType() = default;

namespace {

// The live shared text parameters by text. Created on first use and never destroyed, so that parameters released
// during static destruction still find it.
std::unordered_map<U_String, M_ParamStringType*>& sharedStringParams() {
  static auto* registry = new std::unordered_map<U_String, M_ParamStringType*>;
  return *registry;
}

}  // namespace

M_ParamStringType::M_ParamStringType(U_String t) : text(std::move(t)) {}
M_ParamStringType::M_ParamStringType(M_ParamStringType const& other) : M_ParamType(other), text(other.text) {}
M_ParamStringType& M_ParamStringType::operator=(M_ParamStringType const& other) {
  text = other.text;
  return *this;
}
M_ParamStringType::~M_ParamStringType() {
  if (!shared) return;
  auto& registry = sharedStringParams();
  auto it = registry.find(text);
  if (it != registry.end() && it->second == this) {
    registry.erase(it);
    return;
  }
  // The text was changed after sharing (callers must not do that): find the entry by object instead.
  for (it = registry.begin(); it != registry.end(); ++it) {
    if (it->second == this) {
      registry.erase(it);
      return;
    }
  }
}

U_BPtr<M_ParamType> M_getSharedParamType(U_String const& text) {
  auto& registry = sharedStringParams();
  auto it = registry.find(text);
  if (it != registry.end()) return U_BPtr<M_ParamType>(it->second);
  M_ParamStringType* param = new M_ParamStringType(text);
  U_BPtr<M_ParamType> handle(param);
  registry.emplace(text, param);
  param->shared = true;
  return handle;
}
void M_ParamStringType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }

M_ParamEntityType::M_ParamEntityType(U_BPtr<U_EntityDisplayName> e, bool q) : entity(std::move(e)), qualified(q) {}
M_ParamEntityType::~M_ParamEntityType() = default;
void M_ParamEntityType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }

M_ParamListType::M_ParamListType(std::vector<U_String> s) : strings(std::move(s)) {}
M_ParamListType::~M_ParamListType() = default;
void M_ParamListType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }

M_ParamMsgListType::M_ParamMsgListType(M_DiagnosticMsgList m) : messages(std::move(m)) {}
M_ParamMsgListType::M_ParamMsgListType(M_ParamMsgListType const& other) = default;
M_ParamMsgListType& M_ParamMsgListType::operator=(M_ParamMsgListType const& other) = default;
M_ParamMsgListType::~M_ParamMsgListType() = default;
void M_ParamMsgListType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }

M_ParamTypeNav::~M_ParamTypeNav() = default;
void M_ParamTypeNav::onNode(M_ParamType const&) const {}
void M_ParamTypeNav::onNode(M_ParamStringType const& node) const { onNode(static_cast<M_ParamType const&>(node)); }
void M_ParamTypeNav::onNode(M_ParamEntityType const& node) const { onNode(static_cast<M_ParamType const&>(node)); }
void M_ParamTypeNav::onNode(M_ParamListType const& node) const { onNode(static_cast<M_ParamType const&>(node)); }
void M_ParamTypeNav::onNode(M_ParamMsgListType const& node) const { onNode(static_cast<M_ParamType const&>(node)); }

U_BPtr<M_ParamType> M_createParamType(U_String const& text) { return U_BPtr<M_ParamType>(new M_ParamStringType(text)); }

U_BPtr<M_ParamType> M_createParamType(char const* text) { return M_createParamType(U_String(text ? text : "")); }

U_BPtr<M_ParamType> M_createParamType(QL_String const& text) { return M_createParamType(text.getUTF8()); }

U_BPtr<M_ParamType> M_createParamType(QL_Filename const& file) {
  return M_createParamType(QL_getFilenameDisplayPath(file).getUTF8());
}

U_BPtr<M_ParamType> M_createParamType(U_Identifier const& id) { return M_createParamType(U_String(id.c_str())); }

U_BPtr<M_ParamType> M_createParamType(int number) { return M_createParamType(U_IntToString(number)); }

U_BPtr<M_ParamType> M_createParamType(U_BPtr<U_EntityDisplayName> const& entity, M_ParamQualified const& qualified) {
  return U_BPtr<M_ParamType>(new M_ParamEntityType(entity, qualified.get()));
}

U_BPtr<M_ParamType> M_createParamType(std::vector<U_String> const& strings) {
  return U_BPtr<M_ParamType>(new M_ParamListType(strings));
}

U_BPtr<M_ParamType> M_createParamType(M_DiagnosticMsgList list) {
  static bool const sortMessages = C_hasDebug("sort-messages");
  if (sortMessages) std::sort(list.begin(), list.end(), M_isDiagnosticLessByLoc);
  return U_BPtr<M_ParamType>(new M_ParamMsgListType(std::move(list)));
}

namespace {

// Writes the text form of the visited parameter into `out`.
class ParamTextWriter : public M_ParamTypeNav {
 public:
  ParamTextWriter(C_Options& options, bool expandMsgLists, U_String& out)
      : m_options(options), m_expand(expandMsgLists), m_out(out) {}

  void onNode(M_ParamStringType const& node) const override { m_out = node.text; }

  void onNode(M_ParamEntityType const& node) const override {
    m_out = "Entity={";
    if (node.entity.isSet()) {
      U_EntityDisplayName const& e = *node.entity;
      m_out += node.isQualified() ? e.getQualifiedName() : e.getName();
      m_out += ",";
      m_out += node.isQualified() ? e.getQualifiedFullName() : e.getFullName();
    } else {
      m_out += ",";
    }
    m_out += "}";
  }

  void onNode(M_ParamListType const& node) const override {
    m_out = "List={";
    for (size_t i = 0; i < node.strings.size(); ++i) {
      if (i > 0) m_out += ",";
      m_out += node.strings[i];
    }
    m_out += "}";
  }

  void onNode(M_ParamMsgListType const& node) const override {
    if (!m_expand) return;
    m_out = "MsgList={";
    bool first = true;
    for (U_BPtr<M_Diagnostic> const& message : node.messages) {
      if (!message.isSet()) continue;
      if (!first) m_out += " ; ";
      first = false;
      m_out += message->getRepresentation(m_options);
    }
    m_out += "}";
  }

 private:
  C_Options& m_options;
  bool m_expand;
  U_String& m_out;
};

// Records where a text parameter keeps its text; every other kind leaves the pointer null.
class StringPeek : public M_ParamTypeNav {
 public:
  explicit StringPeek(U_String const*& text) : m_text(text) {}
  void onNode(M_ParamStringType const& node) const override { m_text = &node.text; }

 private:
  U_String const*& m_text;
};

}  // namespace

U_String M_getParamAsString(C_Options& options, bool expandMsgLists, M_ParamType const& param) {
  U_String out;
  param.navigate(ParamTextWriter(options, expandMsgLists, out));
  return out;
}

U_String M_getParamAsString(M_ParamType const& param) {
  static bool const expand = C_hasDebug("expand-msg-lists");
  return M_getParamAsString(C_CmdArgs::getGlobal().getOptions(), expand, param);
}

U_String const* M_getParamStringText(M_ParamType const& param) {
  U_String const* text = nullptr;
  param.navigate(StringPeek(text));
  return text;
}
