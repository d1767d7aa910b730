// Suppression history; see M_SuppressionHistory.h.
#include "suppression/M_SuppressionHistory.h"

void M_SuppressionHistory::reset(M_Suppression& suppression) const {
  suppression.reset();
  for (Entries::value_type const& entry : m_Entries) populate(entry.second, suppression);
  suppression.collection().compact();
}

std::vector<U_Filename> M_SuppressionHistory::getTrackedFilenames() const {
  std::vector<U_Filename> files;
  files.reserve(m_Entries.size());
  for (Entries::value_type const& entry : m_Entries) files.push_back(entry.first);
  return files;
}

std::vector<U_BPtr<M_SuppressionRecord>> M_SuppressionHistory::getRecords(U_Filename const& file) const {
  std::vector<U_BPtr<M_SuppressionRecord>> records;
  auto run = m_Entries.equal_range(file);
  for (auto it = run.first; it != run.second; ++it) records.push_back(it->second);
  return records;
}
