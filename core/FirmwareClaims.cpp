/*
 * Reads a signed file's trusted comment into FirmwareClaims and answers which devices it allows.
 * ParseTrustedComment splits the comment on whitespace and hands each word to ReadWord. ReadWord
 * checks the key, refuses repeats and empty values, records the word, then lets ReadFor or
 * ReadFormat fill their fields. The first problem stops the reading with problem and problemText
 * set. Allows and DevicesText then read forList, matching each item as a kind name first and then
 * as a hex VID:PID.
 */
#include "FirmwareClaims.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace fwu {

namespace {

// Only these four count, so any other character, a vertical tab for one, is part of a word.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::optional<std::uint16_t> HexId(std::string_view text) {
    // The prefix is stripped only when digits follow. "0x" alone parses as "0" and then fails the
    // end check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // At most four digits, so the value fits 16 bits: "1d79" gives 0x1D79, while "01d79" is
    // refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool ItemMatches(std::string_view item, const DeviceIdentity& device) {
    const std::string lower = Lower(item);
    // The item is lowercased before ParseKindName is asked, so kind names match in any case.
    if (std::optional<DeviceKind> kind = ParseKindName(lower)) return device.kind == kind;
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) return false;
    const std::optional<std::uint16_t> vendor = HexId(item.substr(0, colon));
    const std::optional<std::uint16_t> product = HexId(item.substr(colon + 1));
    // A half that is not hex is nullopt, which never equals an id, so such an item matches no
    // device.
    return vendor == device.vendorId && product == device.productId;
}

}  // namespace

bool FirmwareClaims::Allows(const DeviceIdentity& device) const {
    // A comment that was not understood allows nothing, even when it has no for: word.
    if (!Understood()) return false;
    if (!listsDevices) return true;
    return std::any_of(forList.begin(), forList.end(),
                       [&](const std::string& item) { return ItemMatches(item, device); });
}

std::string FirmwareClaims::DevicesText() const {
    if (!listsDevices) return "any supported device";
    // A for: whose first item is empty leaves listsDevices set with forList empty.
    if (forList.empty()) return "no device";
    std::string text;
    for (const std::string& item : forList) text += (text.empty() ? "" : ", ") + item;
    return text;
}

namespace {

// It returns false so that callers can return its result directly.
bool NotUnderstood(FirmwareClaims& claims, CommentProblem problem, std::string text) {
    claims.problem = problem;
    claims.problemText = std::move(text);
    return false;
}

bool ReadFor(FirmwareClaims& claims, std::string_view value) {
    claims.listsDevices = true;
    for (std::size_t start = 0;;) {
        // npos becomes value.size(), so the last item runs to the end. For "a,,b", "a" is kept,
        // then comma == start at 2 and the empty item is refused. A trailing comma fails the same
        // way.
        const std::size_t comma = std::min(value.find(',', start), value.size());
        if (comma == start) {
            return NotUnderstood(claims, CommentProblem::kEmptyItem,
                        "the word for:" + std::string(value) + " has an empty item");
        }
        claims.forList.emplace_back(value.substr(start, comma - start));
        if (comma == value.size()) return true;
        start = comma + 1;
    }
}

bool ReadFormat(FirmwareClaims& claims, std::string_view value) {
    const std::string lower = Lower(value);
    if (lower == "hex" || lower == "bin") {
        claims.form = lower == "hex" ? FileForm::kHex : FileForm::kBin;
        return true;
    }
    return NotUnderstood(claims, CommentProblem::kBadFormat,
                "the word format:" + std::string(value) + " names no form (format:hex or format:bin)");
}

bool Repeated(const FirmwareClaims& claims, const std::string& key) {
    return std::any_of(claims.words.begin(), claims.words.end(),
                       [&](const TrustedWord& word) { return word.key == key; });
}

// Reads one word into `claims`; false (and the problem) when it is not understood.
bool ReadWord(FirmwareClaims& claims, std::string_view word) {
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos) {
        // "hashed" is accepted in any case and is not stored in words, so it may repeat.
        if (Lower(word) == "hashed") return true;
        return NotUnderstood(claims, CommentProblem::kNotAWord,
                    "the word " + std::string(word) + " is no KEY:VALUE word");
    }
    const std::string key = Lower(word.substr(0, colon));
    const std::string_view value = word.substr(colon + 1);
    // The key as written, with its colon, names the word in messages.
    const std::string shown = std::string(word.substr(0, colon + 1));
    if (key != "for" && key != "version" && key != "format" && key != "timestamp" && key != "file") {
        return NotUnderstood(claims, CommentProblem::kUnknownKey,
                    "the word " + shown + " is not one this program knows (for:, version:, "
                    "format:, and minisign's timestamp: and file:)");
    }
    if (Repeated(claims, key)) {
        return NotUnderstood(claims, CommentProblem::kRepeatedKey, "the word " + shown + " is given twice");
    }
    if (value.empty()) {
        return NotUnderstood(claims, CommentProblem::kEmptyValue, "the word " + shown + " has no value");
    }
    // The word is recorded before its value is read, so a refused for: or format: still appears in
    // words.
    claims.words.push_back({key, std::string(value)});
    if (key == "for") return ReadFor(claims, value);
    if (key == "format") return ReadFormat(claims, value);
    if (key == "version") claims.version = std::string(value);
    return true;
}

}  // namespace

FirmwareClaims ParseTrustedComment(std::string_view comment) {
    FirmwareClaims claims;
    std::size_t i = 0;
    while (i < comment.size()) {
        while (i < comment.size() && IsSpace(comment[i])) ++i;
        const std::size_t start = i;
        while (i < comment.size() && !IsSpace(comment[i])) ++i;
        // The i > start guard skips the empty run left by trailing whitespace, and the first word
        // not understood ends the reading.
        if (i > start && !ReadWord(claims, comment.substr(start, i - start))) break;
    }
    return claims;
}

}  // namespace fwu
