// Helpers over any SqlDatabase (see SqlDatabase.h).
#include "store/SqlDatabase.h"

namespace zox::store {

std::optional<std::int64_t> queryInteger(SqlDatabase& db, std::string const& sql, SqlParams const& params) {
  auto cursor = db.query(sql, params);
  SqlRow const* row = cursor->next();
  if (!row || row->isNull(0)) return std::nullopt;
  return row->integer(0);
}

}  // namespace zox::store
