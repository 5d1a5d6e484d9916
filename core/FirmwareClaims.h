// What a signed file says about itself, in its trusted comment, and the one reader of it.
//
// The comment is words separated by spaces or tabs, each KEY:VALUE, the key in any case:
//   for:Block64,1d79:0102  the devices it may go into, comma-separated: kind names of the
//                          device kind table (any case) or VID:PID in hex. No for: word: any
//                          supported device.
//   version:1.4.2          shown to the user; orders releases.
//   format:hex|bin         the form the file is to be read in (FileForm.h).
//   timestamp:, file:      minisign's own words, read and otherwise ignored; so is the word
//                          "hashed" that minisign writes after them.
// Anything else makes the comment one this program does not understand, and the file is then
// refused rather than half-read: an unknown key (a misspelt "fro:" would otherwise send the
// file into every device), a word without a colon, a key given twice (one for: lists all the
// devices; a second version: could be read either way), an empty value or an empty item of
// for:, a format: other than hex or bin.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceIdentity.h"
#include "FileForm.h"

namespace fwu {

enum class CommentProblem {
    kNone,
    kUnknownKey,    // "fro:1d79:0101"
    kNotAWord,      // a word without a colon
    kRepeatedKey,   // "version:1 version:2"
    kEmptyValue,    // "version:"
    kEmptyItem,     // "for:Block64,"
    kBadFormat,     // "format:elf"
};

struct TrustedWord {
    std::string key;    // in lower case
    std::string value;  // as written
};

struct FirmwareClaims {
    std::string version;            // empty when the comment has no version: word
    bool listsDevices = false;      // a for: word was there
    std::vector<std::string> forList;  // its items as written; an item no device matches stays
    std::optional<FileForm> form;   // the format: word
    std::vector<TrustedWord> words;  // every word read, in order (up to a problem)
    CommentProblem problem = CommentProblem::kNone;
    std::string problemText;        // "the word fro: is not one this program knows", or empty

    bool Understood() const { return problem == CommentProblem::kNone; }
    // Whether the file may go into `device`: yes when there is no for: word; never when the
    // comment was not understood.
    bool Allows(const DeviceIdentity& device) const;
    // "Block64, 1d79:0102", or "any supported device".
    std::string DevicesText() const;
};

FirmwareClaims ParseTrustedComment(std::string_view comment);

}  // namespace fwu
