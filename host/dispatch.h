// The dispatch layer: opaque counted references to host objects, invoked by member number.
// Everything above host/ sees host objects only through HostAutomation; the transports
// (COM on Windows, the stand-in host client on POSIX) implement HostObject.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace quendal::host {

// Error numbers are HRESULTs on both platforms; 0 is success.
using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFail = static_cast<HResult>(0x80004005);           // E_FAIL
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002);    // E_NOINTERFACE
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003);        // E_POINTER
inline constexpr HResult kUnknownName = static_cast<HResult>(0x80020006);    // DISP_E_UNKNOWNNAME
inline constexpr HResult kTypeMismatch = static_cast<HResult>(0x80020005);   // DISP_E_TYPEMISMATCH
inline constexpr HResult kOverflow = static_cast<HResult>(0x8002000A);       // DISP_E_OVERFLOW
inline constexpr HResult kBadIndex = static_cast<HResult>(0x8002000B);       // DISP_E_BADINDEX
inline constexpr HResult kException = static_cast<HResult>(0x80020009);      // DISP_E_EXCEPTION
inline constexpr HResult kParamNotFound = static_cast<HResult>(0x80020004);  // DISP_E_PARAMNOTFOUND
inline constexpr HResult kUnavailable = static_cast<HResult>(0x800401E3);    // MK_E_UNAVAILABLE
inline constexpr HResult kDisconnected = static_cast<HResult>(0x80010108);   // RPC_E_DISCONNECTED
inline constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005);   // E_ACCESSDENIED

using DispId = std::int32_t;

// Same numbers as DISPATCH_METHOD, DISPATCH_PROPERTYGET and DISPATCH_PROPERTYPUT.
enum class InvokeKind : std::uint8_t { kCall = 1, kGet = 2, kPut = 4 };

class HostObject;
// A counted reference to a host object. Dropping the last copy releases the host's reference.
using HostRef = std::shared_ptr<HostObject>;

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

using Value = BasicValue<HostRef>;

// One host object as the transport sees it. Never throws.
class HostObject {
 public:
  virtual ~HostObject() = default;  // releases the reference the host handed out

  // args in natural order (first argument first); the transport reverses them where its wire wants.
  virtual HResult Invoke(DispId member, InvokeKind kind, std::span<const Value> args, Value& result) = 0;
  // Reads property `member` and turns its value into text by the platform's default conversion
  // (VariantChangeType to VT_BSTR with the user's locale); a null value fails with kTypeMismatch.
  virtual HResult GetAsText(DispId member, std::string& text) = 0;
  virtual HResult GetIdOfName(const std::string& name, DispId& id) = 0;
  // iid as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
  virtual HResult Query(const std::string& iid, HostRef& out) = 0;
};

// The running object registered under progId, queried for iid. Fails with kUnavailable when
// none runs. One per transport (host/transport_posix.cpp, host/transport_com.cpp).
HResult ConnectRunningObject(const std::string& progId, const std::string& iid, HostRef& out);

// Brackets the use of the transport for the whole run (COM apartment on Windows). Destroy it
// only after every HostRef has been dropped.
class TransportSession {
 public:
  TransportSession();
  ~TransportSession();
  TransportSession(const TransportSession&) = delete;
  TransportSession& operator=(const TransportSession&) = delete;
};

// The default conversion of a value to text, as VariantChangeType(VT_BSTR) does it with the
// user's locale: integers in decimal, doubles with the locale's decimal separator and up to 15
// significant digits, booleans as COM writes them, text unchanged, empty as ""; null, missing
// and objects fail with kTypeMismatch.
HResult ValueToText(const Value& value, const std::string& decimalSeparator, std::string& text);

}  // namespace quendal::host
