/*
 * Decides what a failure means for the run and for the reader: whether a run of one document stops
 * at once, and which text, icon and caption it gets. Show and OneLine both start from ItsMessage,
 * so the box and the line in a list carry the same wording. The host's number and text from
 * WithCause play no part here.
 */
#include "messages/failure.h"

#include "messages/messages.h"

namespace quendal {

// The switch has no default label, so a compiler that warns about unhandled enumerators points out
// a new kind that was put in neither group.
bool Failure::EndsRun() const {
  switch (kind_) {
    case Kind::kSettingsUnreadable:
    case Kind::kInvalidNumber:
    case Kind::kInvalidValue:
    case Kind::kDocumentNotSaved:
    case Kind::kPropertyMissing:
    case Kind::kDeleteRefused:
      return true;
    case Kind::kFileMissing:
    case Kind::kOpenRefused:
    case Kind::kFilesNotWritten:
    case Kind::kOutputTaken:
    case Kind::kPartsUnreadable:
    case Kind::kAssemblyTooDeep:
    case Kind::kDocumentUnreadable:
    case Kind::kNoFlatPattern:
    case Kind::kFolderMissing:
      return false;
  }
  return true;  // not reached: every kind is listed above
}

Message Failure::ItsMessage() const {
  switch (kind_) {
    case Kind::kSettingsUnreadable:
      return SettingsUnreadableMessage(detail_);
    case Kind::kInvalidNumber:
      return InvalidNumberMessage(detail_);
    case Kind::kInvalidValue:
      return InvalidValueMessage(detail_);
    case Kind::kDocumentNotSaved:
      return DocumentNotSavedMessage();
    case Kind::kPropertyMissing:
      return PropertyMissingMessage(detail_);
    case Kind::kDeleteRefused:
      return DeleteRefusedMessage(detail_);
    case Kind::kFileMissing:
      return FileMissingMessage(detail_);
    case Kind::kOpenRefused:
      return OpenRefusedMessage(detail_);
    case Kind::kOutputTaken:
      return OutputTakenMessage(detail_, other_);
    case Kind::kPartsUnreadable:
      return PartsUnreadableMessage(detail_);
    case Kind::kAssemblyTooDeep:
      return AssemblyTooDeepMessage(detail_);
    case Kind::kDocumentUnreadable:
      return DocumentUnreadableMessage(index_, count_);
    case Kind::kNoFlatPattern:
      return NoFlatPatternMessage(detail_);
    case Kind::kFolderMissing:
      return FolderMissingMessage(detail_);
    // Leaves the switch for the return below it, which gives the function a value on every path.
    case Kind::kFilesNotWritten:
      break;
  }
  return FilesNotWrittenMessage(detail_);
}

// Inside the class a plain Show would find this member, so the free function needs its namespace.
void Failure::Show(Platform& platform) const { quendal::Show(platform, ItsMessage()); }

std::string Failure::OneLine() const { return OnOneLine(ItsMessage().text); }

}  // namespace quendal
