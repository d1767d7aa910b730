// M_SuppressionRecord: one suppression record, as an analyser's error file or a results client supplies it. Kind 1
// suppresses the listed messages inside a region marked by a suppression comment; kind 2 suppresses them at one
// exact position a baseline accepted earlier; records of other kinds may exist and are ignored by the suppression
// model and the history. The record is a shared object held through U_BPtr<M_SuppressionRecord>; only the entity can
// change after construction.
#ifndef VELK_MESSAGE_M_SUPPRESSIONRECORD_H
#define VELK_MESSAGE_M_SUPPRESSIONRECORD_H

#include <memory>
#include <utility>
#include <vector>

#include "location/U_Location.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

// Kinds of suppression record the suppression model acts on; records of any other kind are kept and written back
// unchanged but suppress nothing.
enum M_SuppressionKind : unsigned int {
  M_SUPPRESSION_COMMENT = 1,   // the listed messages inside a region marked by a suppression comment
  M_SUPPRESSION_BASELINE = 2,  // the listed messages at one exact position a baseline accepted
};

// True for the kinds the suppression model acts on (comment and baseline).
inline bool M_isSuppressingKind(unsigned int kind) {
  return kind == M_SUPPRESSION_COMMENT || kind == M_SUPPRESSION_BASELINE;
}

class M_SuppressionRecord : public U_Ref {
 public:
  // (from, to) message numbers as decimal texts; to may be empty for a single message.
  typedef std::vector<std::pair<U_String, U_String>> MessageList;

  // The entity starts empty. endLocation may be the empty location (no location data): the region is then the
  // start position alone.
  M_SuppressionRecord(unsigned int kind, U_Location const& tagLocation, U_String const& tag, U_String const& comment,
                      MessageList const& messages, U_Location const& startLocation, U_Location const& endLocation);
  ~M_SuppressionRecord() override;

  unsigned int getKind() const { return m_kind; }                      // M_SuppressionKind or another kind
  U_Location const& getTagLocation() const { return m_tagLocation; }  // where the suppression's tag stands
  U_String const& getTag() const { return m_tag; }                     // the tag's text
  U_String const& getComment() const { return m_notes ? m_notes->comment : emptyText(); }  // the comment's text
  MessageList const& getMessages() const { return m_messages; }        // the messages it suppresses
  U_Location const& getStartLocation() const { return m_startLocation; }  // where the region starts
  U_Location const& getEndLocation() const { return m_endLocation; }  // where it ends; the empty location: at the start
  U_String const& getEntity() const { return m_notes ? m_notes->entity : emptyText(); }  // the enclosing entity
  void setEntity(U_String const& entity);                               // sets the enclosing entity

  // Equal when kind, tag, comment and entity are equal and the tag, start and end locations each compare equal
  // (U_compareLocation). The message list does not take part. A location without location data equals only
  // another such location, so records with absent end locations compare safely.
  bool operator==(M_SuppressionRecord const& other) const;
  bool operator!=(M_SuppressionRecord const& other) const { return !(*this == other); }  // !(*this == other)

 private:
  // The comment and the entity, held apart because they are nearly always empty (error files carry neither): a
  // project holds many records, and two inline texts would make each a quarter larger.
  struct Notes {
    U_String comment;
    U_String entity;
  };
  static U_String const& emptyText();

  unsigned int m_kind;
  U_Location m_tagLocation;
  U_String m_tag;
  MessageList m_messages;
  U_Location m_startLocation;
  U_Location m_endLocation;
  // Null while the comment and the entity are both empty; copies of a record share it, so it is never changed in
  // place (setEntity puts a new one).
  std::shared_ptr<Notes const> m_notes;
};

#endif  // VELK_MESSAGE_M_SUPPRESSIONRECORD_H
