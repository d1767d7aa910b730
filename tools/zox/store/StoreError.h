// StoreError: the one exception type of the run store. Its kind says what went wrong in terms a caller can act on;
// its message is one line that names the database (a PostgreSQL URI without its password) and keeps the cause as
// the engine gave it.
#ifndef VELK_TOOLS_ZOX_STORE_STOREERROR_H
#define VELK_TOOLS_ZOX_STORE_STOREERROR_H

#include <stdexcept>
#include <string>

namespace zox::store {

class StoreError : public std::runtime_error {
 public:
  enum class Kind {
    kInvalidArgument,  // a run name, tag, reference, fingerprint or record that the store refuses
    kNotFound,         // a run reference that names no stored run
    kUnavailable,      // the database cannot be opened or reached: no such file, unreachable server, wrong credentials
    kIncompatible,     // not a run store: not a SQLite database, a database of another program, a newer schema
    kFailed,           // a statement failed: disk full, a lock waited for too long, the connection was lost
  };

  StoreError(Kind kind, std::string const& message) : std::runtime_error(message), m_kind(kind) {}

  Kind kind() const { return m_kind; }

 private:
  Kind m_kind;
};

}  // namespace zox::store

#endif
