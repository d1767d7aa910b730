// U_StrongType<T, Tag>: a value of type T made a distinct type by an (empty) tag type, so that typed flags and
// hashes cannot be mixed up in signatures. Construction from T is explicit; get() reads the T back.
#ifndef VELK_UTIL_U_STRONGTYPE_H
#define VELK_UTIL_U_STRONGTYPE_H

template <class T, class Tag>
class U_StrongType {
 public:
  typedef T value_type;

  U_StrongType() : value() {}
  explicit U_StrongType(T v) : value(v) {}

  T const& get() const { return value; }
  T& get() { return value; }

  bool operator==(U_StrongType const& other) const { return value == other.value; }
  bool operator!=(U_StrongType const& other) const { return value != other.value; }
  bool operator<(U_StrongType const& other) const { return value < other.value; }

 private:
  T value;
};

#endif
