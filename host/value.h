// A dispatch value, as an argument or a result of a host call: the program's form and the
// stand-in wire's form share this one type.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <utility>

namespace quendal::host {

using DispId = std::int32_t;

// The flags of a dispatch call, as IDispatch::Invoke takes them: a set of DISPATCH_METHOD,
// DISPATCH_PROPERTYGET and DISPATCH_PROPERTYPUT (same numbers).
struct InvokeFlags {
  static constexpr std::uint8_t kMethod = 1;
  static constexpr std::uint8_t kGet = 2;
  static constexpr std::uint8_t kPut = 4;
  static constexpr std::uint8_t kAll = kMethod | kGet | kPut;

  std::uint8_t bits = 0;

  constexpr bool Has(std::uint8_t flag) const { return (bits & flag) != 0; }
  friend constexpr bool operator==(InvokeFlags, InvokeFlags) = default;
};

// A read or a method call goes out as method|get, as late-bound callers send it: the caller does
// not know how the application's type library declares a member, and the standard dispatch serves
// a call whose flags include the declared kind. A put goes out as put alone.
inline constexpr InvokeFlags kReadOrCall{InvokeFlags::kMethod | InvokeFlags::kGet};
inline constexpr InvokeFlags kPropertyPut{InvokeFlags::kPut};

enum class ValueType : std::uint8_t {
  kEmpty,    // VT_EMPTY
  kNull,     // VT_NULL
  kBool,     // VT_BOOL
  kI2,       // VT_I2
  kI4,       // VT_I4
  kR8,       // VT_R8
  kBstr,     // VT_BSTR (UTF-8 here, UTF-16 on the wire to COM)
  kObject,   // VT_DISPATCH
  kMissing,  // VT_ERROR with DISP_E_PARAMNOTFOUND: an omitted optional argument
};

// A dispatch value: an argument or a result. ObjectT names a host object: a local counted
// reference here, the host's id for it on the stand-in's wire.
template <class ObjectT>
struct BasicValue {
  ValueType type = ValueType::kEmpty;
  bool byRef = false;  // only for arguments: passed by reference
  bool boolean = false;
  std::int16_t i2 = 0;
  std::int32_t i4 = 0;
  double r8 = 0.0;
  std::string text;
  ObjectT object{};

  static BasicValue Empty() { return {}; }
  static BasicValue Null() { return Of(ValueType::kNull); }
  static BasicValue Missing() { return Of(ValueType::kMissing); }
  static BasicValue Bool(bool b) {
    BasicValue v = Of(ValueType::kBool);
    v.boolean = b;
    return v;
  }
  static BasicValue I2(std::int16_t n) {
    BasicValue v = Of(ValueType::kI2);
    v.i2 = n;
    return v;
  }
  static BasicValue I4(std::int32_t n) {
    BasicValue v = Of(ValueType::kI4);
    v.i4 = n;
    return v;
  }
  static BasicValue R8(double d) {
    BasicValue v = Of(ValueType::kR8);
    v.r8 = d;
    return v;
  }
  static BasicValue Text(std::string s) {
    BasicValue v = Of(ValueType::kBstr);
    v.text = std::move(s);
    return v;
  }
  static BasicValue TextByRef(std::string s) {
    BasicValue v = Text(std::move(s));
    v.byRef = true;
    return v;
  }
  static BasicValue Object(ObjectT o) {
    BasicValue v = Of(ValueType::kObject);
    v.object = std::move(o);
    return v;
  }

 private:
  static BasicValue Of(ValueType t) {
    BasicValue v;
    v.type = t;
    return v;
  }
};

// Same type and the same payload; doubles bit for bit, objects by identity.
template <class ObjectT>
bool operator==(const BasicValue<ObjectT>& a, const BasicValue<ObjectT>& b) {
  if (a.type != b.type || a.byRef != b.byRef) return false;
  switch (a.type) {
    case ValueType::kBool:
      return a.boolean == b.boolean;
    case ValueType::kI2:
      return a.i2 == b.i2;
    case ValueType::kI4:
      return a.i4 == b.i4;
    case ValueType::kR8:
      return std::bit_cast<std::uint64_t>(a.r8) == std::bit_cast<std::uint64_t>(b.r8);
    case ValueType::kBstr:
      return a.text == b.text;
    case ValueType::kObject:
      return a.object == b.object;
    case ValueType::kEmpty:
    case ValueType::kNull:
    case ValueType::kMissing:
      return true;
  }
  return false;
}

// The same value with another kind of object reference; the object itself is left empty for
// the caller to translate.
template <class To, class From>
BasicValue<To> WithObjectKind(const BasicValue<From>& from) {
  BasicValue<To> to;
  to.type = from.type;
  to.byRef = from.byRef;
  to.boolean = from.boolean;
  to.i2 = from.i2;
  to.i4 = from.i4;
  to.r8 = from.r8;
  to.text = from.text;
  return to;
}

}  // namespace quendal::host
