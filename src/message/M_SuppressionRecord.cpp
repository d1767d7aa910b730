// Suppression records; see M_SuppressionRecord.h.
#include "message/M_SuppressionRecord.h"

namespace {

// Equality of two record locations that never reads an absent one.
bool sameLocation(U_Location const& a, U_Location const& b) {
  bool const hasA = a.hasData(), hasB = b.hasData();
  // An absent location equals only another absent one; U_compareLocation is reached only when both
  // hold data.
  if (!hasA || !hasB) return hasA == hasB;
  return U_compareLocation(a, b) == 0;
}

}  // namespace

M_SuppressionRecord::M_SuppressionRecord(unsigned int kind, U_Location const& tagLocation, U_String const& tag,
                                         U_String const& comment, MessageList const& messages,
                                         U_Location const& startLocation, U_Location const& endLocation)
    : m_kind(kind),
      m_tagLocation(tagLocation),
      m_tag(tag),
      m_messages(messages),
      m_startLocation(startLocation),
      m_endLocation(endLocation) {
  // Only a non-empty comment allocates Notes, so the usual record with neither comment nor entity
  // keeps m_notes null.
  if (!comment.empty()) m_notes = std::make_shared<Notes const>(Notes{comment, U_String()});
}

M_SuppressionRecord::~M_SuppressionRecord() {}

U_String const& M_SuppressionRecord::emptyText() {
  // A function-local static gives the getters a reference to return while m_notes is null.
  static U_String const empty;
  return empty;
}

void M_SuppressionRecord::setEntity(U_String const& entity) {
  // Builds a fresh Notes holding the current comment rather than editing the shared const one,
  // which copies of the record may still hold.
  if (!m_notes && entity.empty()) return;
  m_notes = std::make_shared<Notes const>(Notes{getComment(), entity});
}

bool M_SuppressionRecord::operator==(M_SuppressionRecord const& other) const {
  // Texts are compared through the getters, so a null m_notes equals a Notes whose comment and
  // entity are both empty.
  return m_kind == other.m_kind && m_tag == other.m_tag && getComment() == other.getComment() &&
         sameLocation(m_tagLocation, other.m_tagLocation) && sameLocation(m_startLocation, other.m_startLocation) &&
         sameLocation(m_endLocation, other.m_endLocation) && getEntity() == other.getEntity();
}
