#pragma once
// The two ways to reach the telephone, behind one small interface.
#include "platform/usbload/UsbLoad.h"

#include <memory>

namespace vl::usbload {

class LinkBackend {
public:
    virtual ~LinkBackend() = default;
    virtual int init(PIPER_CALLBACK callback) = 0;        // 0 = attached
    virtual void deinit() = 0;                            // idempotent; no callback after it returns
    virtual int send(const BYTE* frame, UINT size) = 0;   // 1 accepted, 0 not
};

std::unique_ptr<LinkBackend> MakeSimulatorLink(const QString& socketPath);
// Null when the library cannot be loaded or lacks one of the three functions.
std::unique_ptr<LinkBackend> MakeVendorLink(const QString& libraryPath);

void Log(const QString& text);
void MarkReportThread(bool on);

}   // namespace vl::usbload
