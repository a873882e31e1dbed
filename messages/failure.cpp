#include "messages/failure.h"

#include "messages/messages.h"

namespace quendal {

bool Failure::EndsRun() const {
  switch (kind_) {
    case Kind::kFileMissing:
    case Kind::kOpenRefused:
    case Kind::kFilesNotWritten:
      return false;
    default:
      return true;
  }
}

void Failure::Show() const {
  switch (kind_) {
    case Kind::kSettingsUnreadable:
      return ShowSettingsUnreadable(detail_);
    case Kind::kInvalidNumber:
      return ShowInvalidNumber(detail_);
    case Kind::kInvalidValue:
      return ShowInvalidValue(detail_);
    case Kind::kDocumentNotSaved:
      return ShowDocumentNotSaved();
    case Kind::kPropertyMissing:
      return ShowPropertyMissing(detail_);
    case Kind::kDeleteRefused:
      return ShowDeleteRefused(detail_);
    case Kind::kFileMissing:
      return ShowFileMissing(detail_);
    case Kind::kOpenRefused:
      return ShowOpenRefused(detail_);
    case Kind::kFilesNotWritten:
      return ShowFilesNotWritten(detail_);
  }
}

std::string Failure::OneLine() const {
  std::string text;
  switch (kind_) {
    case Kind::kSettingsUnreadable:
      text = SettingsUnreadableText(detail_);
      break;
    case Kind::kInvalidNumber:
      text = InvalidNumberText(detail_);
      break;
    case Kind::kInvalidValue:
      text = InvalidValueText(detail_);
      break;
    case Kind::kDocumentNotSaved:
      text = DocumentNotSavedText();
      break;
    case Kind::kPropertyMissing:
      text = PropertyMissingText(detail_);
      break;
    case Kind::kDeleteRefused:
      text = DeleteRefusedText(detail_);
      break;
    case Kind::kFileMissing:
      text = FileMissingText(detail_);
      break;
    case Kind::kOpenRefused:
      text = OpenRefusedText(detail_);
      break;
    case Kind::kFilesNotWritten:
      text = FilesNotWrittenText(detail_);
      break;
  }
  return OnOneLine(text);
}

}  // namespace quendal
