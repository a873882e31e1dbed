// The flat pattern's request against an old DXF of the same name: whatever the host answers, the
// pass deletes only a file its request wrote. The host here is the stand-in's model, but for two
// answers no scenario of it can give (a fault makes a call fail): the pattern reported saved while
// the file is left as it was, and a DXF without a single entity written for a document whose
// flat patterns count one.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/export_document.h"
#include "host_fixture.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// Every object of the host it wraps, as it is, except that SaveAsFlatDXFEx succeeds and writes
// the given text to the file it names, or touches no file without one. The objects it hands out
// are wrapped in turn; arguments are unwrapped on the way in.
class SavesFlatPattern final : public host::HostObject {
 public:
  static host::HostRef Wrap(host::HostRef inner, std::optional<std::string> writes) {
    if (!inner) return inner;
    return std::make_shared<SavesFlatPattern>(std::move(inner), std::move(writes));
  }
  SavesFlatPattern(host::HostRef inner, std::optional<std::string> writes)
      : inner_(std::move(inner)), writes_(std::move(writes)) {}

  host::HostError Invoke(host::DispId member, host::InvokeFlags flags, std::span<const host::Value> args,
                         host::Value& result) override {
    if (saveId_ && member == *saveId_) {
      if (writes_) WriteFile(PathFromUtf8(args[0].text), *writes_);
      result = host::Value::Empty();
      return host::kOk;
    }
    std::vector<host::Value> passed(args.begin(), args.end());
    for (host::Value& arg : passed) {
      if (const auto* own = dynamic_cast<const SavesFlatPattern*>(arg.object.get())) arg.object = own->inner_;
    }
    const host::HostError error = inner_->Invoke(member, flags, passed, result);
    if (result.type == host::ValueType::kObject) result.object = Wrap(std::move(result.object), writes_);
    return error;
  }
  host::HResult GetAsText(host::DispId member, std::string& text) override {
    return inner_->GetAsText(member, text);
  }
  host::HResult GetIdOfName(const std::string& name, host::DispId& id) override {
    const host::HResult hr = inner_->GetIdOfName(name, id);
    if (hr == host::kOk && name == "SaveAsFlatDXFEx") saveId_ = id;
    return hr;
  }
  host::HResult Query(const std::string& iid, host::HostRef& out) override {
    const host::HResult hr = inner_->Query(iid, out);
    out = Wrap(std::move(out), writes_);
    return hr;
  }
  host::HostSession* session() const override { return inner_->session(); }

 private:
  host::HostRef inner_;
  std::optional<std::string> writes_;
  std::optional<host::DispId> saveId_;
};

const json kBlank = {{"outline", {{0, 0}, {120, 0}, {120, 80}, {0, 80}}}};

// A DXF as a host writes it: with the entities given, or with none.
std::string Dxf(const std::string& entities) {
  return "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n" + entities +
         "0\nENDSEC\n0\nEOF\n";
}
const std::string kOldPattern = Dxf("0\nLINE\n8\nKontur\n10\n0\n20\n0\n11\n50\n21\n0\n");
const std::string kOldEmpty = Dxf("");
// What a host writes for a part never flattened: no header, and no entity.
const std::string kHostsEmpty = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";

class UntouchedFlatPatternTest : public HostFixture {
 protected:
  // Exports the sheet-metal part with only its flat pattern asked for, under policy, against the
  // stand-in whose SaveAsFlatDXFEx reports success and writes the text given, or nothing.
  DocumentOutcome ExportUntouched(ExistingFilePolicy policy, std::optional<std::string> writes = std::nullopt) {
    const std::string part = Document("K/Deckel.psm");
    Attach({{"documents", {{{"fullName", part}, {"type", 4}, {"flatPattern", kBlank}}}},
            {"active", 0},
            {"faults", json::array()}});
    link_.application = SavesFlatPattern::Wrap(link_.application, writes);
    link_.activeDocument = SavesFlatPattern::Wrap(link_.activeDocument, writes);
    settings_.general.outputFolderTemplate = "%{Dateipfad}\\Bilder";
    settings_.general.existingFilePolicy = policy;
    settings_.general.files = {OutputKind::kDxf};
    settings_.general.filesListed = true;
    settings_.kind.nameTemplate = "%{Dateiname}";
    settings_.kind.pictureExtension = ".jpg";
    return ExportDocument(platform_, link_, settings_, part, platform_.Now());
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(temp_.path() / "K/Bilder")) {
      const std::u8string name = e.path().filename().u8string();
      files[std::string(name.begin(), name.end())] = ReadFile(e.path());
    }
    return files;
  }
  std::string Dxf() const { return temp_ / "K/Bilder/Deckel_psm.dxf"; }
};

TEST_F(UntouchedFlatPatternTest, AnOldFileTheHostLeftUntouchedStaysUnderEveryPolicy) {
  struct Case {
    const char* label;
    ExistingFilePolicy policy;
    const std::string* old;
    bool readOnly;
    std::string outcome;  // the failed pass's message on one line, or what else became of it
  };
  const std::string notWritten = "Fehler bei Speichern Datei: " + Dxf();
  const std::string refused =
      "Fehler bei Überschreiben Datei " + Dxf() + " Datei ev. gerade geöffnet oder scheibgeschützt!";
  const std::string noPattern = "Keine Abwicklung vorhanden: " + temp_ / "K/Deckel.psm";
  const Case cases[] = {
      {"written over, an old pattern", ExistingFilePolicy::kOverwrite, &kOldPattern, false, notWritten},
      {"written over, an old file without entities", ExistingFilePolicy::kOverwrite, &kOldEmpty, false,
       notWritten},
      {"replaced, an old pattern", ExistingFilePolicy::kReplace, &kOldPattern, false, notWritten},
      {"replaced, an old file without entities", ExistingFilePolicy::kReplace, &kOldEmpty, false, notWritten},
      {"left out", ExistingFilePolicy::kLeaveOut, &kOldEmpty, false, "ausgelassen"},
      // A read-only old file cannot be moved aside: the host is asked to write over it as ever,
      // and what it leaves there is not the pass's to delete.
      {"written over, read-only, without entities", ExistingFilePolicy::kOverwrite, &kOldEmpty, true,
       noPattern},
      {"replaced, read-only", ExistingFilePolicy::kReplace, &kOldEmpty, true, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    fs::remove_all(temp_.path() / "K");
    WriteFile(Dxf(), *c.old);
    if (c.readOnly) fs::permissions(PathFromUtf8(Dxf()), fs::perms::owner_write, fs::perm_options::remove);

    const DocumentOutcome outcome = ExportUntouched(c.policy);
    EXPECT_EQ(outcome.failed()                                      ? outcome.failure().OneLine()
              : outcome.state() == DocumentOutcome::State::kLeftOut ? "ausgelassen"
                                                                    : "geschrieben: " + outcome.dxf(),
              c.outcome);
    // The old file, and nothing beside it.
    EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"Deckel_psm.dxf", *c.old}}));
    if (c.readOnly) fs::permissions(PathFromUtf8(Dxf()), fs::perms::owner_write, fs::perm_options::add);
  }
}

// A DXF without entities that the request wrote is no flat pattern and goes; an old file of the
// name comes back in its place, whatever it holds.
TEST_F(UntouchedFlatPatternTest, AnEmptyPatternTheRequestWroteGoesAndTheOldFileComesBack) {
  const std::string noPattern = "Keine Abwicklung vorhanden: " + temp_ / "K/Deckel.psm";
  const struct {
    const char* label;
    ExistingFilePolicy policy;
    const std::string* old;  // null: no file there
  } cases[] = {
      {"written over, no old file", ExistingFilePolicy::kOverwrite, nullptr},
      {"replaced, no old file", ExistingFilePolicy::kReplace, nullptr},
      {"written over, an old pattern", ExistingFilePolicy::kOverwrite, &kOldPattern},
      {"replaced, an old pattern", ExistingFilePolicy::kReplace, &kOldPattern},
      {"written over, an old file without entities", ExistingFilePolicy::kOverwrite, &kOldEmpty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    fs::remove_all(temp_.path() / "K");
    fs::create_directories(temp_.path() / "K/Bilder");
    if (c.old) WriteFile(Dxf(), *c.old);

    const DocumentOutcome outcome = ExportUntouched(c.policy, kHostsEmpty);
    ASSERT_TRUE(outcome.failed());
    EXPECT_EQ(outcome.failure().OneLine(), noPattern);
    std::map<std::string, std::string> left;
    if (c.old) left["Deckel_psm.dxf"] = *c.old;
    EXPECT_EQ(Files(), left);
  }
}

}  // namespace
}  // namespace quendal::testing
