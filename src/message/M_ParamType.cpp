// Parameter kinds, their factories and their text form.
#include "message/M_ParamType.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "message/M_Diagnostic.h"
#include "options/C_CmdArgs.h"
#include "text/QL_Filename.h"
#include "text/QL_String.h"
#include "util/U_FixedPool.h"
#include "util/U_StringUtil.h"

M_ParamType::~M_ParamType() = default;

namespace {

// Hash of a text for the registry: a multiply per eight bytes. A product's high bits depend on every bit of its
// factors, so the registry takes a slot from the high bits of the hash.
std::size_t textHash(char const* text, std::size_t length) {
  std::uint64_t const k = 0x9ddfea08eb382d69ULL;
  std::uint64_t h = (static_cast<std::uint64_t>(length) + 1) * 0x9e3779b97f4a7c15ULL;
  std::uint64_t word;
  for (; length >= 8; text += 8, length -= 8) {
    std::memcpy(&word, text, 8);
    h = (h ^ word) * k;
  }
  if (length > 0) {
    // The last one to seven bytes, without a variable-length copy: two overlapping four-byte loads, or the first,
    // middle and last byte.
    unsigned char const* tail = reinterpret_cast<unsigned char const*>(text);
    if (length >= 4) {
      std::uint32_t low, high;
      std::memcpy(&low, tail, 4);
      std::memcpy(&high, tail + length - 4, 4);
      word = static_cast<std::uint64_t>(high) << 32 | low;
    } else {
      word = static_cast<std::uint64_t>(tail[0]) << 16 | static_cast<std::uint64_t>(tail[length / 2]) << 8 |
             tail[length - 1];
    }
    h = (h ^ word) * k;
  }
  // Never 0, which marks a parameter that is not shared.
  return static_cast<std::size_t>(h | 1);
}

// The live shared text parameters, found by text: an open-addressing table with linear probing whose slots hold a
// parameter and its hash. The table holds no reference and no copy of the text: a lookup compares against the
// parameter's own text, and a parameter leaving finds its slot by the hash it recorded and its address.
class SharedTextRegistry {
 public:
  // The registered parameter with this text, or null.
  M_ParamStringType* find(char const* text, std::size_t length, std::size_t hash) const {
    if (m_slots.empty()) return nullptr;
    for (std::size_t i = home(hash);; i = (i + 1) & mask()) {
      Slot const& slot = m_slots[i];
      if (slot.param == nullptr) return nullptr;
      if (slot.hash == hash && slot.param->text.size() == length &&
          (length == 0 || std::memcmp(slot.param->text.data(), text, length) == 0)) {
        return slot.param;
      }
    }
  }

  // Registers param under hash. REQUIRES: param is not registered.
  void insert(M_ParamStringType* param, std::size_t hash) {
    // At most half the slots in use keeps the probe runs short.
    if (2 * (m_count + 1) > m_slots.size()) grow();
    place(Slot{hash, param});
    ++m_count;
  }

  // Removes param, registered under hash; nothing when it is not there.
  void erase(M_ParamStringType const* param, std::size_t hash) {
    if (m_slots.empty()) return;
    std::size_t i = home(hash);
    for (;; i = (i + 1) & mask()) {
      if (m_slots[i].param == nullptr) return;
      if (m_slots[i].param == param) break;
    }
    // Backward-shift deletion: move later entries of the run into the hole when their home slot allows it, so no
    // lookup ever stops early at the emptied slot.
    std::size_t hole = i;
    for (std::size_t j = (hole + 1) & mask(); m_slots[j].param != nullptr; j = (j + 1) & mask()) {
      std::size_t at = home(m_slots[j].hash);
      // The entry may move into the hole when its home does not lie cyclically in (hole, j].
      bool homeInRange = hole <= j ? (at > hole && at <= j) : (at > hole || at <= j);
      if (!homeInRange) {
        m_slots[hole] = m_slots[j];
        hole = j;
      }
    }
    m_slots[hole] = Slot{0, nullptr};
    --m_count;
  }

 private:
  struct Slot {
    std::size_t hash;
    M_ParamStringType* param;  // null: empty slot
  };

  std::size_t mask() const { return m_slots.size() - 1; }
  // The first slot to try for hash: its top bits.
  std::size_t home(std::size_t hash) const { return hash >> m_shift; }

  void place(Slot slot) {
    std::size_t i = home(slot.hash);
    while (m_slots[i].param != nullptr) i = (i + 1) & mask();
    m_slots[i] = slot;
  }

  void grow() {
    std::vector<Slot> old(m_slots.empty() ? kFirstSlots : 2 * m_slots.size(), Slot{0, nullptr});
    old.swap(m_slots);
    m_shift = kHashBits;
    for (std::size_t n = m_slots.size(); n > 1; n >>= 1) --m_shift;
    for (Slot const& slot : old) {
      if (slot.param != nullptr) place(slot);
    }
  }

  static constexpr std::size_t kFirstSlots = 64;
  static constexpr unsigned kHashBits = 8 * sizeof(std::size_t);

  std::vector<Slot> m_slots;  // size a power of two, or empty
  std::size_t m_count = 0;
  unsigned m_shift = kHashBits;  // hash bits minus log2 of the number of slots
};

// Created on first use and never destroyed, so that parameters released during static destruction still find it.
SharedTextRegistry& sharedStringParams() {
  static auto* registry = new SharedTextRegistry;
  return *registry;
}

// The blocks of text parameters. Created on first use and never destroyed, like the registry.
U_FixedPool& textParamPool() {
  static auto* pool = new U_FixedPool(sizeof(M_ParamStringType));
  return *pool;
}

}  // namespace

// A class derived from M_ParamStringType (larger) takes its storage from the general allocator.
void* M_ParamStringType::operator new(std::size_t size) {
  if (!U_kPooling || size != sizeof(M_ParamStringType)) return ::operator new(size);
  return textParamPool().allocate();
}

void M_ParamStringType::operator delete(void* p, std::size_t size) noexcept {
  if (p == nullptr) return;
  if (!U_kPooling || size != sizeof(M_ParamStringType)) {
    ::operator delete(p);
    return;
  }
  textParamPool().deallocate(p);
}

M_ParamStringType::M_ParamStringType(U_String t) : text(std::move(t)) {}
M_ParamStringType::M_ParamStringType(M_ParamStringType const& other) : M_ParamType(other), text(other.text) {}
M_ParamStringType& M_ParamStringType::operator=(M_ParamStringType const& other) {
  text = other.text;
  return *this;
}
M_ParamStringType::~M_ParamStringType() {
  if (sharedHash != 0) sharedStringParams().erase(this, sharedHash);
}

U_BPtr<M_ParamType> M_getSharedParamType(U_String const& text) {
  return M_getSharedParamType(text.data(), text.size());
}

U_BPtr<M_ParamType> M_getSharedParamType(char const* text, std::size_t length) {
  SharedTextRegistry& registry = sharedStringParams();
  std::size_t const hash = textHash(text, length);
  if (M_ParamStringType* found = registry.find(text, length, hash)) return U_BPtr<M_ParamType>(found);
  return M_getSharedParamType(U_String(text, length));
}

U_BPtr<M_ParamType> M_getSharedParamType(U_String&& text) {
  SharedTextRegistry& registry = sharedStringParams();
  std::size_t const hash = textHash(text.data(), text.size());
  if (M_ParamStringType* found = registry.find(text.data(), text.size(), hash)) return U_BPtr<M_ParamType>(found);
  M_ParamStringType* param = new M_ParamStringType(std::move(text));
  U_BPtr<M_ParamType> handle(param);
  registry.insert(param, hash);
  param->sharedHash = hash;
  return handle;
}
void M_ParamStringType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }

M_ParamEntityType::M_ParamEntityType(U_BPtr<U_EntityDisplayName> e, bool q) : entity(std::move(e)), qualified(q) {}
M_ParamEntityType::~M_ParamEntityType() = default;
void M_ParamEntityType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }

M_ParamListType::M_ParamListType(std::vector<U_String> s) : strings(std::move(s)) {}
M_ParamListType::~M_ParamListType() = default;
void M_ParamListType::navigate(M_ParamTypeNav const& nav) const { nav.onNode(*this); }
U_String const& M_ParamListType::joined() const {
  if (!m_Joined) {
    std::unique_ptr<U_String> text(new U_String());
    for (auto const& s : strings) {
      if (!text->empty()) *text += ", ";
      *text += s;
    }
    m_Joined = std::move(text);
  }
  return *m_Joined;
}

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

// Appends the text form of the visited parameter to `out`.
class ParamTextWriter : public M_ParamTypeNav {
 public:
  ParamTextWriter(C_Options& options, bool expandMsgLists, U_String& out)
      : m_options(options), m_expand(expandMsgLists), m_out(out) {}

  void onNode(M_ParamStringType const& node) const override { m_out += node.text; }

  void onNode(M_ParamEntityType const& node) const override {
    m_out += "Entity={";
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
    m_out += "List={";
    for (size_t i = 0; i < node.strings.size(); ++i) {
      if (i > 0) m_out += ",";
      m_out += node.strings[i];
    }
    m_out += "}";
  }

  void onNode(M_ParamMsgListType const& node) const override {
    if (!m_expand) return;
    m_out += "MsgList={";
    bool first = true;
    for (U_BPtr<M_Diagnostic> const& message : node.messages) {
      if (!message.isSet()) continue;
      if (!first) m_out += " ; ";
      first = false;
      message->appendRepresentation(m_options, true, m_out);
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
  M_appendParamAsString(options, expandMsgLists, param, out);
  return out;
}

void M_appendParamAsString(C_Options& options, bool expandMsgLists, M_ParamType const& param, U_String& out) {
  param.navigate(ParamTextWriter(options, expandMsgLists, out));
}

U_String M_getParamAsString(M_ParamType const& param) {
  static bool const expand = C_hasDebug("expand-msg-lists");
  return M_getParamAsString(C_CmdArgs::getGlobal().getOptions(), expand, param);
}

U_String const* M_getParamStringText(M_ParamType const& param) {
  // A parameter of exactly the text kind answers without the visitor's two virtual calls.
  if (typeid(param) == typeid(M_ParamStringType)) return &static_cast<M_ParamStringType const&>(param).text;
  U_String const* text = nullptr;
  param.navigate(StringPeek(text));
  return text;
}
