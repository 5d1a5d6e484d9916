// What a signed file says about itself, in its trusted comment: whitespace-separated
// key:value words. "for:Block64,1d79:0102" lists the devices it may go into (kind names of
// the device kind table, any case, or VID:PID in hex); "version:1.4.2" is shown to the user.
// Other words (minisign's own "timestamp:" and "file:") are ignored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "DeviceIdentity.h"

namespace fwu {

struct FirmwareClaims {
    std::string version;            // empty when the comment has no version: word
    bool listsDevices = false;      // a for: word was there
    std::vector<std::string> forList;  // its items as written; an item no device matches stays

    // Whether the file may go into `device`: yes when there is no for: word.
    bool Allows(const DeviceIdentity& device) const;
    // "Block64, 1d79:0102", or "any supported device".
    std::string DevicesText() const;
};

FirmwareClaims ParseTrustedComment(std::string_view comment);

}  // namespace fwu
