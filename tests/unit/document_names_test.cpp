// The document's full name, folder and file name as the gateway hands them on: a text that no
// file service may be given counts as a failed read.
#include <gtest/gtest.h>

#include <memory>

#include "host/dispatch.h"
#include "host/host_automation.h"

namespace quendal::host {
namespace {

// A document whose every text member reads as the same text. Not the stand-in's model: that one,
// as the CAD application does, derives the folder and the file name from one full name, so it
// never reports a file name holding a separator; the gateway must still refuse one from a host
// that does.
class TextDocument : public HostObject {
 public:
  explicit TextDocument(std::string text) : text_(std::move(text)) {}
  HostError Invoke(DispId, InvokeFlags, std::span<const Value>, Value&) override { return kException; }
  HResult GetAsText(DispId, std::string& text) override {
    text = text_;
    return kOk;
  }
  HResult GetIdOfName(const std::string&, DispId&) override { return kUnknownName; }
  HResult Query(const std::string&, HostRef&) override { return kNoInterface; }

 private:
  std::string text_;
};

TEST(DocumentNamesTest, NulAndSeparatorsCountAsFailedReads) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool fullNameAndFolderRead;
    bool fileNameRead;
  } cases[] = {
      {"Halter.par", true, true},
      {"Halter %{alt}.par", true, true},
      {"/K/important.doc\0.par"s, false, false},
      {"\0"s, false, false},
      {"Halter.par\0"s, false, false},
      {"..\\evil.par", true, false},
      {"../evil.par", true, false},
      {"C:\\Konstruktion\\Halter.par", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HostRef document = std::make_shared<TextDocument>(c.text);
    for (const auto& [read, expected] : {std::pair{GetFullName(document), c.fullNameAndFolderRead},
                                         std::pair{GetFolder(document), c.fullNameAndFolderRead},
                                         std::pair{GetFileName(document), c.fileNameRead}}) {
      EXPECT_EQ(read.error(), expected ? kOk : kBadPathName);
      if (read.ok()) {
        EXPECT_EQ(read.value(), c.text);
      }
    }
  }
}

}  // namespace
}  // namespace quendal::host
