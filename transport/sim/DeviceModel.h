// The receiving side of a supported device, as far as the framing goes: checks every output
// report it is given against its kind's framing and reassembles the image it received.
// Portable: the simulated backend and the uhid device program of the end-to-end test use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "DeviceKinds.h"
#include "FirmwareImage.h"

namespace fwu {

class DeviceModel {
public:
    // `reportLength` is the length every report must have (the device's L).
    DeviceModel(DeviceKind kind, std::size_t reportLength);

    // Takes one report. False (and Error() set, the model stops accepting) for anything the
    // device would not expect: wrong length, byte 0 not 0, a missing or wrong start report, a
    // data report out of order or at the wrong offset, bytes past the layout not 0, or a report
    // after the last one.
    bool Receive(std::span<const std::uint8_t> report);

    // All reports of a download received, in order, without error.
    bool Complete() const;
    bool HasError() const { return !error.empty(); }
    const std::string& Error() const { return error; }
    int ReportsReceived() const { return received; }
    // The image as reassembled so far (bytes not yet received are 0xFF).
    const Image& ReceivedImage() const { return image; }
    DeviceKind Kind() const { return kind; }

    // Starts over, as a device that was reset.
    void Reset();

private:
    bool Fail(std::string why);
    bool TakeStart(std::span<const std::uint8_t> report);
    bool TakeData(std::span<const std::uint8_t> report);
    // Bytes from `layoutEnd` to the end of the report must be 0.
    bool CheckPadding(std::span<const std::uint8_t> report, std::size_t layoutEnd);

    DeviceKind kind;
    std::size_t reportLength;
    int received = 0;
    std::string error;
    Image image;
};

}  // namespace fwu
