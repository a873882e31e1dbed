/*
 * These tests pin the wire format that carries calls to the host: requests and replies are
 * encoded, compared with exact bytes, decoded again and compared by field. One set of sample
 * requests feeds the round trip, the truncation test and the random mutation test, so a request
 * added there is covered by all three. Other tests give the decoder hand-written bytes and expect
 * a particular error text. The last two cover the layer below, where a length header goes before
 * each payload and a reader cuts the incoming stream back into payloads.
 */
#include "host/wire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace quendal::host::wire {
namespace {

// Takes its value by copy, so the caller's own value stays unflagged and a call can stand inside
// an argument list.
Value ByRef(Value v) {
  v.byRef = true;
  return v;
}

std::vector<Request> SampleRequests() {
  std::vector<Request> requests;
  Request connect;
  connect.type = RequestType::kConnect;
  connect.text = "{DED89DB0-45B6-11CE-B307-0800363A1E02}";
  requests.push_back(connect);

  Request query;
  query.type = RequestType::kQuery;
  // The largest 32-bit id, with its top bit set, shows that ids are carried unsigned at full
  // width.
  query.object = 0xFFFFFFFF;
  query.text = "{206144CB-E939-4CDC-A41D-4954AD3B0E4B}";
  requests.push_back(query);

  Request lookUp;
  lookUp.type = RequestType::kLookUp;
  lookUp.object = 7;
  lookUp.text = "CoordinateSystems";
  requests.push_back(lookUp);

  Request release;
  release.type = RequestType::kRelease;
  release.object = 12;
  requests.push_back(release);

  Request invoke;
  invoke.type = RequestType::kInvoke;
  invoke.object = 3;
  // Member ids are signed, so a negative one has to keep its sign through the four bytes.
  invoke.member = -4;
  invoke.flags = host::kReadOrCall;
  // The arguments sit at the edges of their types: the smallest integers, negative zero, infinity,
  // an empty text. The by-reference text has a zero byte in the middle and ends in 0xff, which is
  // not valid UTF-8, so texts must travel as counted raw bytes. Its length of 8 is given because
  // the literal would otherwise end at the zero.
  invoke.args = {Value::Empty(),
                 Value::Null(),
                 Value::Bool(true),
                 Value::Bool(false),
                 Value::I2(-32768),
                 Value::I4(std::numeric_limits<std::int32_t>::min()),
                 Value::R8(-0.0),
                 Value::R8(std::numeric_limits<double>::infinity()),
                 Value::Text(""),
                 ByRef(Value::Text(std::string("Gr\xc3\xbc\xc3\x9f\0\xff", 8))),
                 Value::Object(0xDEADBEEF),
                 Value::Missing()};
  requests.push_back(invoke);

  // An invoke whose argument count is 0 ends right after the count.
  Request noArgs;
  noArgs.type = RequestType::kInvoke;
  noArgs.object = 1;
  noArgs.member = 63;
  noArgs.flags = host::kPropertyPut;
  requests.push_back(noArgs);
  return requests;
}

void ExpectSame(const Request& a, const Request& b) {
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.object, b.object);
  EXPECT_EQ(a.text, b.text);
  // Member, flags and arguments are compared for invokes only. Object and text are compared for
  // each type, so a sample must leave a field its type does not send at the default, which a
  // freshly built decoded request also holds.
  if (a.type == RequestType::kInvoke) {
    EXPECT_EQ(a.member, b.member);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.args, b.args);
  }
}

TEST(WireTest, RequestsSurviveTheRoundTrip) {
  for (const Request& request : SampleRequests()) {
    std::string payload, error;
    ASSERT_TRUE(EncodeRequest(request, payload));
    Request decoded;
    ASSERT_TRUE(DecodeRequest(payload, decoded, error)) << error;
    ExpectSame(decoded, request);
  }
}

TEST(WireTest, RepliesSurviveTheRoundTrip) {
  for (const Reply& reply :
       {Reply{kOk, Value::Object(1)}, Reply{kBadIndex, Value::Empty()}, Reply{kOk, Value::R8(std::nan(""))},
        Reply{kOk, Value::Text(std::string(1000, 'x'))}}) {
    std::string payload, error;
    ASSERT_TRUE(EncodeReply(reply, payload));
    Reply decoded;
    ASSERT_TRUE(DecodeReply(payload, decoded, error)) << error;
    EXPECT_EQ(decoded.error, reply.error);
    // One of the samples is NaN, which a plain comparison of doubles calls unequal to itself. This
    // line therefore relies on the comparison of values treating two NaNs as the same.
    EXPECT_EQ(decoded.value, reply.value);
  }
}

// A member's exception carries the number it raised and its text, right after the error number;
// any other reply carries neither, so its bytes stay as they were.
TEST(WireTest, AnExceptionCarriesItsNumberAndText) {
  Reply raised{kException, Value::I4(1)};
  raised.scode = kBadIndex;
  raised.description = "Größe";
  std::string payload, error;
  ASSERT_TRUE(EncodeReply(raised, payload));
  // Traced: type 0x80, error 0x80020009 low byte first, raised number 0x8002000B, text length 7,
  // seven bytes of UTF-8, then the value as type 4, flags 0 and four bytes, which makes
  // 1+4+4+4+7+6 = 26. The final "e" is a literal of its own because \x9F followed directly by e
  // would be read as one longer hex escape.
  EXPECT_EQ(payload, std::string("\x80\x09\0\x02\x80"
                                 "\x0b\0\x02\x80"
                                 "\x07\0\0\0Gr\xC3\xB6\xC3\x9F"
                                 "e"
                                 "\x04\0\x01\0\0\0",
                                 26));
  Reply decoded;
  ASSERT_TRUE(DecodeReply(payload, decoded, error)) << error;
  EXPECT_EQ(decoded.error, kException);
  EXPECT_EQ(decoded.scode, kBadIndex);
  EXPECT_EQ(decoded.description, "Größe");
  EXPECT_EQ(decoded.value, Value::I4(1));
  // The first five bytes are the type and the complete error number. Each cut from there on ends
  // inside or just before the raised number, the text or the value, none of which may be left out
  // of an exception.
  for (std::size_t cut = 5; cut < payload.size(); ++cut) {
    EXPECT_FALSE(DecodeReply(std::string_view(payload).substr(0, cut), decoded, error)) << cut;
  }
  // A refusal of another number has no room for them: what it is given there is not sent.
  Reply refused{kBadIndex, Value::I4(1)};
  refused.description = "not sent";
  ASSERT_TRUE(EncodeReply(refused, payload));
  EXPECT_EQ(payload, std::string("\x80\x0b\0\x02\x80\x04\0\x01\0\0\0", 11));
}

TEST(WireTest, ByReferenceValuesComeBackAndNothingGoesAsAnArgument) {
  // The values of the arguments passed by reference follow the result; a reply without them has
  // the bytes it always had.
  const Reply reply{kOk, Value::Empty(), {ByRef(Value::R8(2.5)), ByRef(Value::Bool(true))}};
  std::string payload, error;
  ASSERT_TRUE(EncodeReply(reply, payload));
  // After the error number come the empty result in two bytes, the count 2, then the real (type 5,
  // by-reference flag 1, eight bytes) and the boolean (type 2, flag 1, one byte): 5+2+2+10+3 = 22.
  EXPECT_EQ(payload, std::string("\x80\0\0\0\0"
                                 "\0\0"
                                 "\x02\0"
                                 "\x05\x01\0\0\0\0\0\0\x04\x40"
                                 "\x02\x01\x01",
                                 22));
  Reply decoded;
  ASSERT_TRUE(DecodeReply(payload, decoded, error)) << error;
  EXPECT_EQ(decoded.byRef, reply.byRef);
  // A count of 0 is refused because leaving the list out already says the same; a message keeps a
  // single encoding. The next case announces one value and ends there.
  EXPECT_FALSE(DecodeReply(std::string("\x80\0\0\0\0\0\0\0\0", 9), decoded, error));
  EXPECT_EQ(error, "by-reference count: 0 where the list is left out");
  EXPECT_FALSE(DecodeReply(std::string("\x80\0\0\0\0\0\0\x01\0", 9), decoded, error));
  EXPECT_EQ(error, "by-reference value: truncated");

  // A null object (Nothing) is an argument of its own type; a reply never hands one out.
  Request invoke;
  invoke.type = RequestType::kInvoke;
  invoke.object = 1;
  invoke.args = {Value::Object(0), Value::Object(7)};
  ASSERT_TRUE(EncodeRequest(invoke, payload));
  // Nothing is type 9 with no id after it, while object 7 is type 7 with a four-byte id. The flags
  // were not set here, so the byte 3 is the request's default.
  EXPECT_EQ(payload, std::string("\x03\x01\0\0\0\0\0\0\0\x03\x02\0\x09\0\x07\0\x07\0\0\0", 20));
  Request back;
  ASSERT_TRUE(DecodeRequest(payload, back, error)) << error;
  EXPECT_EQ(back.args, invoke.args);
  EXPECT_FALSE(DecodeReply(std::string("\x80\0\0\0\0\x09\0", 7), decoded, error));
}

TEST(WireTest, TheEncodingIsFixed) {
  // Both ends may be built apart (the COM face, older binaries): pin the bytes.
  Request invoke;
  invoke.type = RequestType::kInvoke;
  invoke.object = 0x0102;
  invoke.member = 37;
  invoke.flags = host::kReadOrCall;
  invoke.args = {ByRef(Value::Text("ab")), Value::R8(1.0), Value::Missing(), Value::I2(-2),
                 Value::Bool(true)};
  std::string payload;
  ASSERT_TRUE(EncodeRequest(invoke, payload));
  // Integers go low byte first: object 0x0102 is 02 01 00 00 and -2 as a 16-bit integer is fe ff.
  // Each argument starts with a type byte and a flags byte, and the missing one has nothing after
  // them. The sizes add up to 1+4+4+1+2 for the head and 8+10+2+4+3 for the arguments, 39 in all.
  EXPECT_EQ(payload, std::string("\x03"
                                 "\x02\x01\0\0"
                                 "\x25\0\0\0"
                                 "\x03"  // method|get
                                 "\x05\0"
                                 "\x06\x01\x02\0\0\0ab"
                                 "\x05\0\0\0\0\0\0\0\xf0\x3f"
                                 "\x08\0"
                                 "\x03\0\xfe\xff"
                                 "\x02\0\x01",
                                 39));
  std::string reply;
  ASSERT_TRUE(EncodeReply({kBadIndex, Value::I4(1)}, reply));
  EXPECT_EQ(reply, std::string("\x80\x0b\0\x02\x80\x04\0\x01\0\0\0", 11));
  EXPECT_EQ(FrameHeader(0x01020304), std::string("\x04\x03\x02\x01", 4));
}

TEST(WireTest, RefusesWhatCannotBeRepresented) {
  // The marker text shows that a failed encode leaves the caller's buffer as it was, with no
  // half-written message in it.
  std::string payload = "unchanged";
  EXPECT_FALSE(EncodeReply({kOk, Value::Object(0)}, payload));
  Request big;
  big.type = RequestType::kInvoke;
  // The argument count has two bytes, so 65535 is the most it can hold and 65536 is the first size
  // that does not fit.
  big.args.resize(65536);
  EXPECT_FALSE(EncodeRequest(big, payload));
  Request longName;
  longName.type = RequestType::kLookUp;
  // The text alone is as long as a whole frame may be, so the fields in front of it push the
  // message over the limit.
  longName.text.assign(kMaxFrame, 'x');
  EXPECT_FALSE(EncodeRequest(longName, payload));
  EXPECT_EQ(payload, "unchanged");
}

TEST(WireTest, EveryTruncationFailsCleanly) {
  for (const Request& request : SampleRequests()) {
    std::string payload;
    ASSERT_TRUE(EncodeRequest(request, payload));
    // The cut at 0 covers the empty message as well. The full length is left out since it decodes.
    for (std::size_t cut = 0; cut < payload.size(); ++cut) {
      Request decoded;
      std::string error;
      EXPECT_FALSE(DecodeRequest(std::string_view(payload).substr(0, cut), decoded, error)) << cut;
      EXPECT_FALSE(error.empty());
    }
    Request decoded;
    std::string error;
    // One byte too many is refused too, so a message must be used up exactly.
    EXPECT_FALSE(DecodeRequest(payload + '\0', decoded, error));
    EXPECT_EQ(error, "message: trailing bytes");
  }
}

TEST(WireTest, MalformedMessagesSayWhatIsWrong) {
  struct Case {
    std::string bytes, error;
  };
  // Each entry breaks one field and expects the error to name it. The lengths are spelled out
  // because the bytes contain zeros. A count of 0xffff with nothing behind it fails at the first
  // argument, and object id 0 is refused under type 7 because a null object has type 9.
  const std::vector<Case> requests = {
      {"", "request type: truncated"},
      {std::string("\x06", 1), "request type: unknown"},
      {std::string("\x01\x01\0\0\0\0", 6), "protocol version: not supported"},
      {std::string("\x02\x01\0\0\0\xff\xff\xff\xff", 9), "interface id: length beyond the message"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\x08\0\0", 12), "invoke flags: unknown"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\0\0\0", 12), "invoke flags: unknown"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\x02\xff\xff", 12), "argument: truncated"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\x02\x01\0\x0a\0", 14), "argument: unknown value type"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\x02\x01\0\x00\x02", 14), "argument: unknown value flags"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\x02\x01\0\x02\0\x02", 15), "argument: boolean neither 0 nor 1"},
      {std::string("\x03\x01\0\0\0\0\0\0\0\x02\x01\0\x07\0\0\0\0\0", 18), "argument: object id 0"},
  };
  for (const Case& c : requests) {
    Request r;
    std::string error;
    EXPECT_FALSE(DecodeRequest(c.bytes, r, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  Reply reply;
  std::string error;
  // 3 is the type byte of an invoke request, so a request is not taken for a reply. The second
  // message stops after three of the error number's four bytes.
  EXPECT_FALSE(DecodeReply(std::string("\x03\0\0\0\0\0\0", 7), reply, error));
  EXPECT_EQ(error, "reply type: unknown");
  EXPECT_FALSE(DecodeReply(std::string("\x80\0\0\0", 4), reply, error));
  EXPECT_EQ(error, "error number: truncated");
}

TEST(WireTest, RandomBytesNeverDecodeWrongly) {
  // Whatever comes in either decodes to a message that encodes back to the same bytes, or fails.
  std::mt19937 random(7);
  std::vector<std::string> seeds;
  for (const Request& r : SampleRequests()) {
    std::string p;
    EncodeRequest(r, p);
    seeds.push_back(p);
  }
  for (int i = 0; i < 20000; ++i) {
    std::string bytes = seeds[random() % seeds.size()];
    const int flips = 1 + random() % 4;
    for (int k = 0; k < flips && !bytes.empty(); ++k)
      bytes[random() % bytes.size()] = static_cast<char>(random());
    // About one round in four is also cut to a random length from 0 up to the full size.
    if (random() % 4 == 0) bytes.resize(random() % (bytes.size() + 1));
    Request decoded;
    std::string error;
    if (DecodeRequest(bytes, decoded, error)) {
      std::string again;
      ASSERT_TRUE(EncodeRequest(decoded, again));
      // Bool bytes and by-reference bits are canonical, so the bytes come back unchanged.
      EXPECT_EQ(again, bytes);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(WireTest, FrameReaderReassemblesPieces) {
  std::string stream;
  // The empty payload checks that a frame of length 0 is handed out, not skipped. 70000 is
  // 0x11170, too large for two bytes, so the third byte of the length counts as well.
  for (const std::string& p : {std::string("first"), std::string(), std::string(70000, 'z')}) {
    stream += FrameHeader(static_cast<std::uint32_t>(p.size())) + p;
  }
  FrameReader reader;
  std::vector<std::string> got;
  for (char c : stream) {
    // Feeding single bytes splits the headers as well as the payloads, so the reader must keep an
    // unfinished header between calls.
    reader.Append(std::string_view(&c, 1));
    std::string payload;
    while (reader.Next(payload)) got.push_back(payload);
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], "first");
  EXPECT_EQ(got[1], "");
  EXPECT_EQ(got[2], std::string(70000, 'z'));
  EXPECT_FALSE(reader.HasPartial());
  EXPECT_FALSE(reader.Broken());
}

TEST(WireTest, FrameReaderRefusesOversizedFrames) {
  FrameReader reader;
  reader.Append(FrameHeader(kMaxFrame));
  std::string payload;
  EXPECT_FALSE(reader.Next(payload));
  EXPECT_FALSE(reader.Broken());  // the limit itself is allowed, and waits for its bytes
  EXPECT_TRUE(reader.HasPartial());

  FrameReader over;
  // One byte over the limit breaks the reader as soon as the header is read, without waiting for
  // the payload.
  over.Append(FrameHeader(kMaxFrame + 1) + std::string(10, 'x'));
  EXPECT_FALSE(over.Next(payload));
  EXPECT_TRUE(over.Broken());
  // Broken is final: a well-formed frame added afterwards is not delivered, and the reader does
  // not report a partial frame either.
  over.Append(FrameHeader(1) + "x");
  EXPECT_FALSE(over.Next(payload));
  EXPECT_FALSE(over.HasPartial());

  const std::uint8_t max[4] = {0xff, 0xff, 0xff, 0xff};
  // Starts at 5 to show that a refused header leaves the size untouched.
  std::uint32_t size = 5;
  EXPECT_FALSE(ParseFrameHeader(std::span<const std::uint8_t, 4>(max), size));
  EXPECT_EQ(size, 5u);
}

}  // namespace
}  // namespace quendal::host::wire
