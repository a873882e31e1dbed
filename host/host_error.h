// What a host call failed with: the error number, and the text the host gave with it (under COM
// EXCEPINFO's description; empty when the host gave none). It stands wherever an error number
// does: compared, switched on and passed as the number alone.
#pragma once

#include <string>
#include <utility>

#include "host/error_numbers.h"

namespace quendal::host {

class HostError {
 public:
  HostError(HResult number = kOk) : number_(number) {}  // NOLINT: a bare number is an error without text
  HostError(HResult number, std::string description) : number_(number), description_(std::move(description)) {}

  operator HResult() const { return number_; }  // NOLINT: every comparison of error numbers holds
  HResult number() const { return number_; }
  const std::string& description() const { return description_; }

 private:
  HResult number_;
  std::string description_;
};

// The number a failing call stands for. A server that dispatches through its type library
// returns DISP_E_EXCEPTION for a member that raised an error, with the number in EXCEPINFO's
// scode, or an application's own code in wCode (then scode is 0); other servers return the number
// itself. scode 0 with wCode 0 leaves DISP_E_EXCEPTION as it came.
// An application code wCode stands for 0x80040200 + wCode (up to 0x8004FFFF), as COM's own
// error objects map it.
inline HostError RaisedError(HResult returned, HResult scode, unsigned short wCode, std::string description) {
  if (returned != kException) return HostError(returned);
  if (scode != kOk) return HostError(scode, std::move(description));
  if (wCode != 0) {
    constexpr unsigned kFirst = 0x80040200u, kLast = 0x8004FFFFu;
    const unsigned number = wCode >= 0xFE00 ? kLast : kFirst + wCode;
    return HostError(static_cast<HResult>(number), std::move(description));
  }
  return HostError(returned, std::move(description));
}

}  // namespace quendal::host
