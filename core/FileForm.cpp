/*
 * Tells Intel HEX text from other bytes by the shape of its lines alone, and uses that, or the
 * form a signature names, to refuse reading a file in the wrong form. IsHexText splits the bytes
 * into lines and asks RecordType about each one. FormRefusal consults IsHexText only when no
 * signed form is given.
 */
#include "FileForm.h"

namespace fwu {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int ByteAt(std::string_view digits, std::size_t index) {
    const int high = HexDigit(digits[2 * index]);
    const int low = HexDigit(digits[2 * index + 1]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The record's type, or -1 when `line` is no record.
int RecordType(std::string_view line) {
    // The shortest record is ':' followed by 5 bytes written as 10 digits, which makes 11
    // characters, and a colon plus whole bytes always gives an odd length.
    if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) return -1;
    const std::string_view digits = line.substr(1);
    for (std::size_t i = 0; i < digits.size() / 2; ++i) {
        if (ByteAt(digits, i) < 0) return -1;
    }
    // The five fixed bytes are the count, two address bytes, the type and the checksum.
    // ":00000001FF" has 5 pairs, so 0 data bytes; its count 00 matches, and byte 3 gives type 1.
    // The checksum's value is not compared.
    const std::size_t dataBytes = digits.size() / 2 - 5;
    if (static_cast<std::size_t>(ByteAt(digits, 0)) != dataBytes) return -1;
    return ByteAt(digits, 3);
}

std::string_view TrimEnd(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::string_view FileFormName(FileForm form) { return form == FileForm::kHex ? "hex" : "bin"; }

bool IsHexText(std::string_view bytes) {
    bool anyRecord = false;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A "\r\n" pair yields an empty line between its two characters, which the empty-line skip
        // below passes over.
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = TrimEnd(bytes.substr(start, end - start));
        start = end + 1;
        if (line.empty()) continue;
        const int type = RecordType(line);
        if (type < 0) return false;
        // Lines after the first end-of-file record are not looked at.
        if (type == 1) return true;
        anyRecord = true;
    }
    return anyRecord;
}

std::string FormRefusal(const std::string& name, FileForm form,
                        std::optional<FileForm> signedForm, std::string_view bytes) {
    if (signedForm) {
        if (*signedForm == form) return {};
        return *signedForm == FileForm::kHex
                   ? name + ": signed as Intel HEX text (format:hex), not as a raw image: "
                            "open it as a HEX file"
                   : name + ": signed as a raw image (format:bin), not as Intel HEX text: open "
                            "it as a raw image";
    }
    if (form == FileForm::kBin && IsHexText(bytes)) {
        return name + ": the file is Intel HEX text, not a raw image: open it as a HEX file "
                      "(read as raw bytes, the device would be given the text itself)";
    }
    return {};
}

}  // namespace fwu
