// The picture encoders on Windows: JPEG and PNG through WIC (windowscodecs), BMP portable.
#include <wincodec.h>
#include <windows.h>
#include <wrl/client.h>

#include <cstdio>
#include <vector>

#include "standin/picture_writer.h"

namespace quendal::standin {
namespace {

using Microsoft::WRL::ComPtr;

// Always returns false, so a caller can set the error and leave in one statement. With E_FAIL and
// the step "24-bit BGR pixels" the text is "24-bit BGR pixels failed: 0x80004005".
bool Fail(HRESULT hr, const char* step, std::string& error) {
  char text[96];
  std::snprintf(text, sizeof text, "%s failed: 0x%08lX", step, static_cast<unsigned long>(hr));
  error = text;
  return false;
}

bool EncodeWithWic(const std::filesystem::path& path, const GUID& container, int width, int height,
                   const PictureRows& rows, std::string& error) {
  // The caller's thread may or may not be in an apartment already; either is fine for WIC.
  const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  // Declared before the ComPtrs, so it is destroyed after them and COM stays up until each
  // interface is released. S_FALSE (already initialized) counts as success and needs its
  // CoUninitialize too; RPC_E_CHANGED_MODE took no reference, so nothing is undone.
  struct Uninit {
    bool active;
    ~Uninit() {
      if (active) CoUninitialize();
    }
  } uninit{SUCCEEDED(init)};

  ComPtr<IWICImagingFactory> factory;
  HRESULT hr =
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory));
  if (FAILED(hr)) return Fail(hr, "WIC factory", error);
  ComPtr<IWICStream> stream;
  if (FAILED(hr = factory->CreateStream(&stream))) return Fail(hr, "CreateStream", error);
  if (FAILED(hr = stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)))
    return Fail(hr, "open file", error);
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(hr = factory->CreateEncoder(container, nullptr, &encoder)))
    return Fail(hr, "CreateEncoder", error);
  if (FAILED(hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)))
    return Fail(hr, "encoder", error);
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(hr = encoder->CreateNewFrame(&frame, &options))) return Fail(hr, "CreateNewFrame", error);
  // The option bag goes back unchanged, so the codec's default settings apply, JPEG quality
  // included.
  if (FAILED(hr = frame->Initialize(options.Get()))) return Fail(hr, "frame", error);
  if (FAILED(hr = frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))))
    return Fail(hr, "SetSize", error);
  // In and out: SetPixelFormat overwrites it with the nearest format the encoder supports and
  // still succeeds, hence the comparison after the call.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (FAILED(hr = frame->SetPixelFormat(&format))) return Fail(hr, "SetPixelFormat", error);
  if (format != GUID_WICPixelFormat24bppBGR) return Fail(E_FAIL, "24-bit BGR pixels", error);

  // Rows are packed without padding: a width of 5 gives 15 bytes.
  const UINT stride = static_cast<UINT>(width) * 3;
  std::vector<std::uint8_t> row(stride);
  for (int y = 0; y < height; ++y) {
    rows(y, row.data());
    for (size_t x = 0; x < row.size(); x += 3) std::swap(row[x], row[x + 2]);  // RGB to BGR
    if (FAILED(hr = frame->WritePixels(1, stride, stride, row.data()))) return Fail(hr, "WritePixels", error);
  }
  // The frame must be committed before the encoder, whose commit completes the file.
  if (FAILED(hr = frame->Commit())) return Fail(hr, "frame commit", error);
  if (FAILED(hr = encoder->Commit())) return Fail(hr, "encoder commit", error);
  return true;
}

}  // namespace

bool WritePicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                  const PictureRows& rows, std::string& error) {
  switch (format) {
    case PictureFormat::kJpeg:
      return EncodeWithWic(path, GUID_ContainerFormatJpeg, width, height, rows, error);
    case PictureFormat::kPng:
      return EncodeWithWic(path, GUID_ContainerFormatPng, width, height, rows, error);
    case PictureFormat::kBmp: {
      // Binary mode, or the runtime would write each 0x0A byte of pixel data as 0x0D 0x0A.
      std::FILE* file = _wfopen(path.c_str(), L"wb");
      if (!file) {
        error = "cannot create the file";
        return false;
      }
      const bool ok = WriteBmp(file, width, height, rows);
      // fclose runs even when WriteBmp failed, so the handle is not leaked. It also flushes
      // buffered data, so a full disk may show only here.
      return std::fclose(file) == 0 && ok ? true : (error = "cannot write the file", false);
    }
  }
  // Reached only by a value without a case above, since each case returns.
  error = "unknown format";
  return false;
}

}  // namespace quendal::standin
