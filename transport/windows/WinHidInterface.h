// One HID interface of the Windows backend: opening it by its device path, reading what it
// says about itself, and the connection that writes to it.
#pragma once

#include <string>

#include "HidTransport.h"
#include "WinHandles.h"
#include "WinHidApi.h"

namespace fwu::win {

// Opens for reading and writing, shared with every other user of the device. The handle is
// overlapped so that each write can be given a time limit. On failure the handle is empty
// and `error` holds the system's reason and its code (CodeOfWinError).
UniqueHandle OpenForReadWrite(const std::string& path, SystemError& error);

// Opens without any access: enough to read the attributes and capabilities of an interface
// that the system keeps for itself (keyboards, mice) or that another program holds.
UniqueHandle OpenForQuery(const std::string& path);

// HidD_GetAttributes.
bool QueryAttributes(HANDLE device, HidAttributes& out);

// HidD_GetPreparsedData + HidP_GetCaps; the preparsed data are released before returning.
bool QueryCaps(HANDLE device, HidCaps& out);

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
