// Error numbers of host calls: HRESULTs on both platforms, the stand-in answering with the same
// numbers a COM server would.
#pragma once

#include <cstdint>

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
inline constexpr HResult kMemberNotFound = static_cast<HResult>(0x80020003);  // DISP_E_MEMBERNOTFOUND
inline constexpr HResult kBadParamCount = static_cast<HResult>(0x8002000E);   // DISP_E_BADPARAMCOUNT
inline constexpr HResult kUnavailable = static_cast<HResult>(0x800401E3);    // MK_E_UNAVAILABLE
inline constexpr HResult kDisconnected = static_cast<HResult>(0x80010108);   // RPC_E_DISCONNECTED
inline constexpr HResult kAccessDenied = static_cast<HResult>(0x80070005);   // E_ACCESSDENIED
inline constexpr HResult kInvalidArgument = static_cast<HResult>(0x80070057);  // E_INVALIDARG
inline constexpr HResult kPathNotFound = static_cast<HResult>(0x80030003);     // STG_E_PATHNOTFOUND
// A busy application's message filter turned the call away; it was not executed.
inline constexpr HResult kCallRejected = static_cast<HResult>(0x80010001);   // RPC_E_CALL_REJECTED
inline constexpr HResult kRetryLater = static_cast<HResult>(0x8001010A);     // RPC_E_SERVERCALL_RETRYLATER
// A path text from the host that no file service may be given (HRESULT of ERROR_BAD_PATHNAME).
inline constexpr HResult kBadPathName = static_cast<HResult>(0x800700A1);

// What a call gets when the host itself is gone (its process ended or the connection to it broke;
// on POSIX also a reply past its deadline), rather than a refusal of that one call.
inline constexpr HResult kServerUnavailable = static_cast<HResult>(0x800706BA);   // RPC_S_SERVER_UNAVAILABLE
inline constexpr HResult kCallFailed = static_cast<HResult>(0x800706BE);          // RPC_S_CALL_FAILED
inline constexpr HResult kObjectNotConnected = static_cast<HResult>(0x800401FD);  // CO_E_OBJNOTCONNECTED
constexpr bool IsHostLost(HResult hr) {
  return hr == kServerUnavailable || hr == kCallFailed || hr == kDisconnected || hr == kObjectNotConnected;
}

}  // namespace quendal::host
