/*
 * Turns requests and replies into little-endian payloads and back, and cuts a received byte stream
 * into length-prefixed frames. The encoders build a payload through Writer and the decoders take
 * it apart through Reader. The two sides state the field order separately, so a change to one
 * needs the same change in the other. Encoders and decoders set their result on success alone,
 * working in a local until then. A payload carries no frame header: FrameHeader makes that
 * separately, and FrameReader strips it again as bytes arrive in pieces of whatever size.
 */
#include "host/wire.h"

#include <bit>
#include <cstring>
#include <limits>

namespace quendal::host::wire {
namespace {

// Type bytes on the wire, fixed here so that reordering ValueType cannot change the protocol.
enum WireTag : std::uint8_t {
  kTagEmpty = 0,
  kTagNull = 1,
  kTagBool = 2,
  kTagI2 = 3,
  kTagI4 = 4,
  kTagR8 = 5,
  kTagBstr = 6,
  kTagObject = 7,
  kTagMissing = 8,
  // Has no ValueType of its own: TagOf does not yield it and TypeOf refuses it, so it passes just
  // where Val is told that a null object is allowed.
  kTagNullObject = 9,
};

// The one flag bit defined; Reader::Val refuses a value with any other bit set.
constexpr std::uint8_t kFlagByRef = 1;

// 0xFF is no tag: it marks a type outside the enumeration, which Writer::Val turns into a failure.
std::uint8_t TagOf(ValueType type) {
  switch (type) {
    case ValueType::kEmpty:
      return kTagEmpty;
    case ValueType::kNull:
      return kTagNull;
    case ValueType::kBool:
      return kTagBool;
    case ValueType::kI2:
      return kTagI2;
    case ValueType::kI4:
      return kTagI4;
    case ValueType::kR8:
      return kTagR8;
    case ValueType::kBstr:
      return kTagBstr;
    case ValueType::kObject:
      return kTagObject;
    case ValueType::kMissing:
      return kTagMissing;
  }
  return 0xFF;
}

// Leaves type as it was when the tag is unknown.
bool TypeOf(std::uint8_t tag, ValueType& type) {
  switch (tag) {
    case kTagEmpty:
      type = ValueType::kEmpty;
      return true;
    case kTagNull:
      type = ValueType::kNull;
      return true;
    case kTagBool:
      type = ValueType::kBool;
      return true;
    case kTagI2:
      type = ValueType::kI2;
      return true;
    case kTagI4:
      type = ValueType::kI4;
      return true;
    case kTagR8:
      type = ValueType::kR8;
      return true;
    case kTagBstr:
      type = ValueType::kBstr;
      return true;
    case kTagObject:
      type = ValueType::kObject;
      return true;
    case kTagMissing:
      type = ValueType::kMissing;
      return true;
    default:
      return false;
  }
}

// Gathers one payload in out_. After a false return the bytes written so far stay there, so the
// writer must be dropped, not used further; Finish moves the buffer out, so each payload takes a
// new writer.
class Writer {
 public:
  void U8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Le(v, 2); }
  void U32(std::uint32_t v) { Le(v, 4); }
  void I32(std::int32_t v) { Le(static_cast<std::uint32_t>(v), 4); }
  void U64(std::uint64_t v) { Le(v, 8); }
  // A 32-bit byte count, then the bytes without a terminator: "ab" goes out as 02 00 00 00 61 62.
  // The size is checked before it is narrowed and before anything is copied.
  bool Str(std::string_view s) {
    if (s.size() > kMaxFrame) return false;
    U32(static_cast<std::uint32_t>(s.size()));
    out_.append(s);
    return true;
  }
  // nullObject: whether a null object (id 0) may be written, as an argument may be Nothing.
  bool Val(const Value& v, bool nullObject = false) {
    // Tag and flags are the whole encoding here; no id follows.
    if (nullObject && v.type == ValueType::kObject && v.object == 0) {
      U8(kTagNullObject);
      U8(v.byRef ? kFlagByRef : 0);
      return true;
    }
    const std::uint8_t tag = TagOf(v.type);
    if (tag == 0xFF) return false;
    U8(tag);
    U8(v.byRef ? kFlagByRef : 0);
    switch (v.type) {
      case ValueType::kBool:
        U8(v.boolean ? 1 : 0);
        return true;
      case ValueType::kI2:
        U16(static_cast<std::uint16_t>(v.i2));
        return true;
      case ValueType::kI4:
        I32(v.i4);
        return true;
      case ValueType::kR8:
        // The bit pattern travels, not a text form, so -0.0 and infinities arrive unchanged.
        U64(std::bit_cast<std::uint64_t>(v.r8));
        return true;
      case ValueType::kBstr:
        return Str(v.text);
      case ValueType::kObject:
        // Id 0 stands for no object, and Reader refuses it under this tag, so it is stopped before
        // it is sent.
        if (v.object == 0) return false;
        U32(v.object);
        return true;
      case ValueType::kEmpty:
      case ValueType::kNull:
      case ValueType::kMissing:
        return true;
    }
    return false;
  }
  bool Finish(std::string& payload) {
    // Strings are bounded one by one above, but several together can still pass the limit; this
    // check covers the whole payload, frame header not counted.
    if (out_.size() > kMaxFrame) return false;
    payload = std::move(out_);
    return true;
  }

 private:
  // Lowest byte first whatever the machine's own order: 0x1234 in 2 bytes goes out as 34, then 12.
  void Le(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  std::string out_;
};

// Every read checks the remaining length first; the first failure sticks and names the field.
class Reader {
 public:
  // Keeps a view, not a copy: the payload must outlive the reader.
  explicit Reader(std::string_view data) : data_(data) {}

  bool U8(std::uint8_t& v, const char* what) {
    std::uint64_t x = 0;
    if (!Le(x, 1, what)) return false;
    v = static_cast<std::uint8_t>(x);
    return true;
  }
  bool U16(std::uint16_t& v, const char* what) {
    std::uint64_t x = 0;
    if (!Le(x, 2, what)) return false;
    v = static_cast<std::uint16_t>(x);
    return true;
  }
  bool U32(std::uint32_t& v, const char* what) {
    std::uint64_t x = 0;
    if (!Le(x, 4, what)) return false;
    v = static_cast<std::uint32_t>(x);
    return true;
  }
  bool I32(std::int32_t& v, const char* what) {
    std::uint32_t x;
    if (!U32(x, what)) return false;
    v = static_cast<std::int32_t>(x);
    return true;
  }
  bool Str(std::string& s, const char* what) {
    std::uint32_t n;
    if (!U32(n, what)) return false;
    // Compared with what is left rather than by adding to pos_, so a huge length cannot wrap
    // round, and it fails before any memory is taken for it. With 3 bytes left, a length of 5 is
    // refused.
    if (n > data_.size() - pos_) return Fail(what, "length beyond the message");
    s.assign(data_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  // May leave v half filled on failure; the decoders read into a local that they then discard.
  bool Val(Value& v, const char* what, bool nullObject = false) {
    std::uint8_t tag, flags;
    if (!U8(tag, what) || !U8(flags, what)) return false;
    v = Value();
    if ((flags & ~kFlagByRef) != 0) return Fail(what, "unknown value flags");
    if (nullObject && tag == kTagNullObject) {
      v.type = ValueType::kObject;
      v.byRef = (flags & kFlagByRef) != 0;
      return true;
    }
    if (!TypeOf(tag, v.type)) return Fail(what, "unknown value type");
    v.byRef = (flags & kFlagByRef) != 0;
    switch (v.type) {
      case ValueType::kBool: {
        std::uint8_t b;
        if (!U8(b, what)) return false;
        // Writer sends 0 or 1, so another byte is taken as a malformed message, not as true.
        if (b > 1) return Fail(what, "boolean neither 0 nor 1");
        v.boolean = b == 1;
        return true;
      }
      case ValueType::kI2: {
        std::uint16_t n;
        if (!U16(n, what)) return false;
        v.i2 = static_cast<std::int16_t>(n);
        return true;
      }
      case ValueType::kI4:
        return I32(v.i4, what);
      case ValueType::kR8: {
        std::uint64_t bits = 0;
        if (!Le(bits, 8, what)) return false;
        v.r8 = std::bit_cast<double>(bits);
        return true;
      }
      case ValueType::kBstr:
        return Str(v.text, what);
      case ValueType::kObject:
        if (!U32(v.object, what)) return false;
        // Refused even where a null object is allowed, since that one has its own tag.
        if (v.object == 0) return Fail(what, "object id 0");
        return true;
      case ValueType::kEmpty:
      case ValueType::kNull:
      case ValueType::kMissing:
        return true;
    }
    return Fail(what, "unknown value type");
  }
  bool End() {
    if (pos_ != data_.size()) return Fail("message", "trailing bytes");
    return true;
  }
  bool AtEnd() const { return pos_ == data_.size(); }
  // Returns false whatever happens, so a caller can fail and hand on the result in one expression.
  bool Fail(const char* what, const char* why) {
    if (error_.empty()) error_ = std::string(what) + ": " + why;
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  bool Le(std::uint64_t& v, std::size_t bytes, const char* what) {
    // pos_ never passes the end, so the subtraction cannot wrap.
    if (data_.size() - pos_ < bytes) return Fail(what, "truncated");
    v = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      // The byte goes through an unsigned type first: a negative char would otherwise widen with
      // ones and spoil the higher bytes. It is widened to 64 bits before the shift, which reaches
      // 56 for a double.
      v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_[pos_ + i])) << (8 * i);
    }
    pos_ += bytes;
    return true;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Takes any mix of the three known bits, 1 to 7: method with get is 3 and passes, while 0 and 8
// are refused.
bool FlagsOf(std::uint8_t byte, InvokeFlags& flags) {
  if (byte == 0 || (byte & ~InvokeFlags::kAll) != 0) return false;
  flags.bits = byte;
  return true;
}

}  // namespace

bool EncodeRequest(const Request& request, std::string& payload) {
  Writer w;
  w.U8(static_cast<std::uint8_t>(request.type));
  switch (request.type) {
    case RequestType::kConnect:
      // The version stands ahead of the text, so a decoder can refuse another protocol before
      // reading anything that might differ in it.
      w.U8(kProtocolVersion);
      if (!w.Str(request.text)) return false;
      break;
    case RequestType::kQuery:
    case RequestType::kLookUp:
      w.U32(request.object);
      if (!w.Str(request.text)) return false;
      break;
    case RequestType::kInvoke:
      // The count travels in 16 bits; without this check 65536 arguments would be announced as 0.
      if (request.args.size() > std::numeric_limits<std::uint16_t>::max()) return false;
      w.U32(request.object);
      w.I32(request.member);
      w.U8(request.flags.bits);
      w.U16(static_cast<std::uint16_t>(request.args.size()));
      for (const Value& arg : request.args) {
        if (!w.Val(arg, true)) return false;
      }
      break;
    case RequestType::kRelease:
      w.U32(request.object);
      break;
    default:
      return false;
  }
  return w.Finish(payload);
}

bool EncodeReply(const Reply& reply, std::string& payload) {
  Writer w;
  w.U8(kReplyType);
  w.I32(reply.error);
  // The raised number and its description travel with this error alone; for any other they are
  // dropped.
  if (reply.error == kException) {
    w.I32(reply.scode);
    if (!w.Str(reply.description)) return false;
  }
  // Written even when the call failed. A null object is not allowed here, unlike in the
  // by-reference list, and makes the whole encoding fail.
  if (!w.Val(reply.value)) return false;
  // An empty list is left out altogether, count included; the decoder sees that from the payload
  // ending after the value.
  if (!reply.byRef.empty()) {
    if (reply.byRef.size() > std::numeric_limits<std::uint16_t>::max()) return false;
    w.U16(static_cast<std::uint16_t>(reply.byRef.size()));
    for (const Value& v : reply.byRef) {
      if (!w.Val(v, true)) return false;
    }
  }
  return w.Finish(payload);
}

// Once ok turns false nothing more is read, so error names the first field that failed. On failure
// request is untouched; on success error is.
bool DecodeRequest(std::string_view payload, Request& request, std::string& error) {
  Reader r(payload);
  Request out;
  std::uint8_t type;
  bool ok = r.U8(type, "request type");
  if (ok) {
    switch (type) {
      case static_cast<std::uint8_t>(RequestType::kConnect): {
        out.type = RequestType::kConnect;
        std::uint8_t version;
        ok = r.U8(version, "protocol version");
        if (ok && version != kProtocolVersion) ok = r.Fail("protocol version", "not supported");
        ok = ok && r.Str(out.text, "interface id");
        break;
      }
      case static_cast<std::uint8_t>(RequestType::kQuery):
        out.type = RequestType::kQuery;
        ok = r.U32(out.object, "object") && r.Str(out.text, "interface id");
        break;
      case static_cast<std::uint8_t>(RequestType::kLookUp):
        out.type = RequestType::kLookUp;
        ok = r.U32(out.object, "object") && r.Str(out.text, "member name");
        break;
      case static_cast<std::uint8_t>(RequestType::kInvoke): {
        out.type = RequestType::kInvoke;
        std::uint8_t flags = 0;
        std::uint16_t count = 0;
        ok = r.U32(out.object, "object") && r.I32(out.member, "member") && r.U8(flags, "invoke flags");
        if (ok && !FlagsOf(flags, out.flags)) ok = r.Fail("invoke flags", "unknown");
        ok = ok && r.U16(count, "argument count");
        // Each value takes at least two bytes, so a false count fails on the first missing one
        // and the vector never grows beyond what the payload holds.
        for (std::uint16_t i = 0; ok && i < count; ++i) {
          out.args.emplace_back();
          ok = r.Val(out.args.back(), "argument", true);
        }
        break;
      }
      case static_cast<std::uint8_t>(RequestType::kRelease):
        out.type = RequestType::kRelease;
        ok = r.U32(out.object, "object");
        break;
      default:
        ok = r.Fail("request type", "unknown");
        break;
    }
  }
  // The payload must be used up exactly: bytes left after the last field make the request invalid.
  ok = ok && r.End();
  if (!ok) {
    error = r.error();
    return false;
  }
  request = std::move(out);
  return true;
}

bool DecodeReply(std::string_view payload, Reply& reply, std::string& error) {
  Reader r(payload);
  Reply out;
  std::uint8_t type;
  bool ok = r.U8(type, "reply type");
  if (ok && type != kReplyType) ok = r.Fail("reply type", "unknown");
  ok = ok && r.I32(out.error, "error number");
  if (ok && out.error == kException) {
    ok = r.I32(out.scode, "exception number") && r.Str(out.description, "exception description");
  }
  ok = ok && r.Val(out.value, "value");
  // Whatever follows the value is read as the list's count, so a single stray byte fails as a
  // truncated count rather than as trailing bytes.
  if (ok && !r.AtEnd()) {
    std::uint16_t count = 0;
    ok = r.U16(count, "by-reference count");
    // Keeps one form for an empty list, the one EncodeReply writes.
    if (ok && count == 0) ok = r.Fail("by-reference count", "0 where the list is left out");
    for (std::uint16_t i = 0; ok && i < count; ++i) {
      out.byRef.emplace_back();
      ok = r.Val(out.byRef.back(), "by-reference value", true);
    }
  }
  ok = ok && r.End();
  if (!ok) {
    error = r.error();
    return false;
  }
  reply = std::move(out);
  return true;
}

// Lowest byte first: 300 gives 2C, then 01, then zeros. The size is not checked here; what the
// encoders return is already within the limit.
std::string FrameHeader(std::uint32_t payloadSize) {
  std::string h(kFrameHeaderSize, '\0');
  for (std::size_t i = 0; i < kFrameHeaderSize; ++i)
    h[i] = static_cast<char>((payloadSize >> (8 * i)) & 0xFF);
  return h;
}

bool ParseFrameHeader(std::span<const std::uint8_t, kFrameHeaderSize> header, std::uint32_t& payloadSize) {
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < kFrameHeaderSize; ++i) n |= static_cast<std::uint32_t>(header[i]) << (8 * i);
  // A size of exactly kMaxFrame is accepted, and so is 0; on refusal payloadSize keeps its old
  // value.
  if (n > kMaxFrame) return false;
  payloadSize = n;
  return true;
}

void FrameReader::Append(std::string_view bytes) {
  // After a bad header there is no telling where the next frame starts, so later bytes are dropped
  // instead of piling up.
  if (!broken_) buffer_.append(bytes);
}

// Hands out at most one frame per call. One Append may complete several, so call it until it
// returns false, which means either that more bytes are needed or that the stream is broken.
bool FrameReader::Next(std::string& payload) {
  if (broken_ || buffer_.size() < kFrameHeaderSize) return false;
  std::uint8_t header[kFrameHeaderSize];
  std::memcpy(header, buffer_.data(), kFrameHeaderSize);
  std::uint32_t size;
  if (!ParseFrameHeader(std::span<const std::uint8_t, kFrameHeaderSize>(header), size)) {
    broken_ = true;
    buffer_.clear();
    return false;
  }
  // The header stays in the buffer and is parsed again on the next call. The first check ensures
  // that the subtraction cannot wrap.
  if (buffer_.size() - kFrameHeaderSize < size) return false;
  payload.assign(buffer_, kFrameHeaderSize, size);
  // Brings the next frame's header to the front, where the next call expects it.
  buffer_.erase(0, kFrameHeaderSize + size);
  return true;
}

// Returns string literals, not to be freed; a value outside the enumeration gives "unknown", not
// null.
const char* ValueTypeName(ValueType type) {
  switch (type) {
    case ValueType::kEmpty:
      return "empty";
    case ValueType::kNull:
      return "null";
    case ValueType::kBool:
      return "bool";
    case ValueType::kI2:
      return "i2";
    case ValueType::kI4:
      return "i4";
    case ValueType::kR8:
      return "r8";
    case ValueType::kBstr:
      return "bstr";
    case ValueType::kObject:
      return "object";
    case ValueType::kMissing:
      return "missing";
  }
  return "unknown";
}

}  // namespace quendal::host::wire
