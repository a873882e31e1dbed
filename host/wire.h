// The message protocol between the stand-in host client (host/transport_posix.cpp) and
// cad-standin. Every message is a frame: a 32-bit little-endian payload length, then the payload.
// The client sends one request and waits for its reply; there is nothing else on the stream.
//
// Request payloads start with a type byte:
//   connect  u8 protocol version, str iid       -> reply value: object (the application)
//   query    u32 object, str iid                -> reply value: object
//   invoke   u32 object, i32 member, u8 flags, u16 count, value... (natural order) -> reply value
//            (flags: a non-empty set of method 1, get 2, put 4, as IDispatch::Invoke takes them)
//   lookUp   u32 object, str name               -> reply value: i4 member number
//   release  u32 object                         -> reply value: empty
// A reply payload is the type byte 0x80, the i32 error number, for DISP_E_EXCEPTION the i32 number
// the failing member raised (EXCEPINFO's scode) and str its description, and one value. A failed reply's
// value is empty, an object the host handed out anyway, or for DISP_E_TYPEMISMATCH of an argument
// the i4 position of that argument (from 0, natural order). A call that had arguments by
// reference is answered with their values after the call as well: u16 count, then the values,
// one for each argument passed by reference, in natural order (absent when there are none).
// A value is a type byte, a flags byte (bit 0: by reference) and the type's payload:
// bool u8 0|1, i2 16-bit, i4 32-bit, r8 IEEE double bits, bstr/str u32 length + bytes,
// object u32 id (never 0); empty, null and missing carry nothing; a null object (Nothing, only as
// an argument) has a type of its own and carries nothing. All integers little-endian.
//
// This file is portable and free of I/O; both ends do their own socket work around it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/error_numbers.h"
#include "host/value.h"

namespace quendal::host::wire {

// 3: an exception's number and description (2 carried the exception alone; 1 carried a single
// kind in the invoke byte).
inline constexpr std::uint8_t kProtocolVersion = 3;
// Larger frames are refused before anything is allocated for them.
inline constexpr std::uint32_t kMaxFrame = 1u << 20;
inline constexpr std::size_t kFrameHeaderSize = 4;

// The host's name for one counted reference it handed out; 0 is never used.
using ObjectId = std::uint32_t;

// A dispatch value as it travels: like host::Value, with the remote object's id in place of a
// local reference.
using Value = BasicValue<ObjectId>;

enum class RequestType : std::uint8_t { kConnect = 1, kQuery = 2, kInvoke = 3, kLookUp = 4, kRelease = 5 };
inline constexpr std::uint8_t kReplyType = 0x80;

struct Request {
  RequestType type = RequestType::kConnect;
  ObjectId object = 0;                 // query, invoke, lookUp, release
  std::string text;                    // connect, query: the interface id; lookUp: the member name
  DispId member = 0;                   // invoke
  InvokeFlags flags = kReadOrCall;     // invoke
  std::vector<Value> args;             // invoke
};

struct Reply {
  Reply() = default;
  Reply(HResult e, Value v, std::vector<Value> b = {}) : error(e), value(std::move(v)), byRef(std::move(b)) {}

  HResult error = kOk;
  Value value;
  // The by-reference arguments' values after the call, in natural order.
  std::vector<Value> byRef;
  // For error DISP_E_EXCEPTION: what the failing member raised, as EXCEPINFO carries it.
  HResult scode = kOk;
  std::string description;
};

// Payloads (without the length prefix). Encoding fails only for a message that cannot be
// represented (an object value with id 0, more than 65535 arguments, a text over kMaxFrame, or a
// payload over kMaxFrame); the out parameter is then unchanged.
bool EncodeRequest(const Request& request, std::string& payload);
bool EncodeReply(const Reply& reply, std::string& payload);

// Decoding accepts exactly one well-formed message filling the whole payload; anything else
// fails with a short description in error. It never reads outside payload.
bool DecodeRequest(std::string_view payload, Request& request, std::string& error);
bool DecodeReply(std::string_view payload, Reply& reply, std::string& error);

// Framing.
std::string FrameHeader(std::uint32_t payloadSize);
// The payload length announced by a frame header; false when it exceeds kMaxFrame.
bool ParseFrameHeader(std::span<const std::uint8_t, kFrameHeaderSize> header, std::uint32_t& payloadSize);

// Collects frames from a byte stream that arrives in arbitrary pieces.
class FrameReader {
 public:
  // Appends received bytes. Bytes past a broken header are ignored.
  void Append(std::string_view bytes);
  // Takes the next complete payload, if any. Returns false when none is complete yet or the
  // stream is broken (see Broken()).
  bool Next(std::string& payload);
  // An announced frame larger than kMaxFrame: the stream cannot be resynchronised.
  bool Broken() const { return broken_; }
  // Bytes received that do not yet make a complete frame.
  bool HasPartial() const { return !buffer_.empty(); }

 private:
  std::string buffer_;
  bool broken_ = false;
};

// Names used in diagnostics and in the host's trace.
const char* ValueTypeName(ValueType type);  // "bstr", "i2", ..., "object"

}  // namespace quendal::host::wire
