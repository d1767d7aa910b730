// Suppression history; see M_SuppressionHistory.h.
#include "suppression/M_SuppressionHistory.h"

// The model is reset before anything is entered, so it ends up holding only the records still
// stored, in file order and then stored order.
void M_SuppressionHistory::reset(M_Suppression& suppression) const {
  suppression.reset();
  for (Files::value_type const& entry : m_Entries) {
    for (U_BPtr<M_SuppressionRecord> const& record : entry.second) populate(record, suppression);
  }
  // Compacted once, after every record has been entered, not once per record.
  suppression.collection().compact();
}

std::vector<U_Filename> M_SuppressionHistory::getTrackedFilenames() const {
  std::vector<U_Filename> files;
  files.reserve(m_Size);
  // Each file is repeated once per record it holds, so the copies add up to m_Size, the count
  // reserved above.
  for (Files::value_type const& entry : m_Entries) files.insert(files.end(), entry.second.size(), entry.first);
  return files;
}

std::vector<U_BPtr<M_SuppressionRecord>> M_SuppressionHistory::getRecords(U_Filename const& file) const {
  Files::const_iterator const found = m_Entries.find(file);
  return found == m_Entries.end() ? std::vector<U_BPtr<M_SuppressionRecord>>() : found->second;
}

void M_SuppressionHistory::remove(U_Filename const& file) {
  Files::iterator const found = m_Entries.find(file);
  if (found == m_Entries.end()) return;
  // The count drops by the file's record count before the vector that holds that count is erased.
  m_Size -= found->second.size();
  m_Entries.erase(found);
}
