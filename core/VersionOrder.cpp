/*
 * Compares versions after cutting off "+build": first the dot lists before the first '-', then a
 * pre-release ranks below its release, then the pre-release lists are compared the same way.
 */
#include "VersionOrder.h"

#include <algorithm>

namespace fwu {

namespace {

bool IsNumber(std::string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int SignOf(int value) { return (value > 0) - (value < 0); }

int CompareParts(std::string_view a, std::string_view b) {
    const bool numberA = IsNumber(a);
    const bool numberB = IsNumber(b);
    // A number ranks below a word: "1.2" < "1.rc".
    if (numberA != numberB) return numberA ? -1 : 1;
    if (numberA) {
        // Any length, leading zeros aside: longer is larger.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    }
    return SignOf(a.compare(b));
}

std::string_view NextPart(std::string_view& text) {
    const std::size_t dot = std::min(text.find('.'), text.size());
    const std::string_view part = text.substr(0, dot);
    text.remove_prefix(std::min(dot + 1, text.size()));
    return part;
}

// Dot-separated lists: part by part, then the shorter list below the longer.
int CompareLists(std::string_view a, std::string_view b) {
    while (!a.empty() && !b.empty()) {
        if (const int order = CompareParts(NextPart(a), NextPart(b)); order != 0) return order;
    }
    // One list ran out first: "1.4" < "1.4.0".
    return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    a = a.substr(0, a.find('+'));
    b = b.substr(0, b.find('+'));
    // A version that is only "+build" text counts as empty.
    if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
    const std::size_t dashA = std::min(a.find('-'), a.size());
    const std::size_t dashB = std::min(b.find('-'), b.size());
    if (const int order = CompareLists(a.substr(0, dashA), b.substr(0, dashB)); order != 0) {
        return order;
    }
    const bool preA = dashA < a.size();
    const bool preB = dashB < b.size();
    // A pre-release comes before its release.
    if (preA != preB) return preA ? -1 : 1;
    return preA ? CompareLists(a.substr(dashA + 1), b.substr(dashB + 1)) : 0;
}

}  // namespace fwu
