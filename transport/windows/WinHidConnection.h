// One open HID interface of the Windows backend.
#pragma once

#include "HidTransport.h"
#include "WinHandles.h"

namespace fwu::win {

// Owns the device handle (opened read/write, overlapped); closing happens in the destructor.
class WinHidConnection : public HidConnection {
public:
    explicit WinHidConnection(UniqueHandle handle);

    bool GetAttributes(HidAttributes& out) override;
    bool GetCaps(HidCaps& out) override;
    WriteResult Write(std::span<const std::uint8_t> report,
                      std::chrono::milliseconds timeout) override;

private:
    UniqueHandle device;
};

}  // namespace fwu::win
