/*
 * ForwardingTransport passes every call to the wrapped transport and also copies traces to the
 * optional sink. OnlyPathTransport builds on it to hide every interface except one path. Its
 * OpenInterface maps index 0 onto that path's position in a fresh enumeration of the inner
 * transport.
 */
#include "ForwardingTransport.h"

#include <algorithm>
#include <utility>

namespace fwu::cli {

ForwardingTransport::ForwardingTransport(HidTransport& inner_, TraceSink sink_)
    : inner(inner_), sink(std::move(sink_)) {}

InterfaceLookup ForwardingTransport::OpenInterface(int memberIndex) {
    return inner.OpenInterface(memberIndex);
}

std::vector<InterfaceInfo> ForwardingTransport::ListInterfaces() { return inner.ListInterfaces(); }

void ForwardingTransport::Trace(std::string_view text) {
    inner.Trace(text);
    if (sink) sink(text);
}

InterfaceLookup OnlyPathTransport::OpenInterface(int memberIndex) {
    // An empty path turns the filter off, and the index passes through unchanged.
    if (path.empty()) return Inner().OpenInterface(memberIndex);
    InterfaceLookup end;
    end.status = InterfaceStatus::kEndOfList;
    // Only index 0 exists, so a caller that enumerates 0, 1, 2 and so on stops after one.
    if (memberIndex != 0) return end;
    const std::vector<InterfaceInfo> present = Inner().ListInterfaces();
    const auto found = std::find_if(present.begin(), present.end(),
                                    [&](const InterfaceInfo& info) { return info.path == path; });
    if (found == present.end()) return end;
    // found - present.begin() is the interface's index in the inner list; for example, it is 2
    // when the interface is listed third.
    InterfaceLookup lookup = Inner().OpenInterface(static_cast<int>(found - present.begin()));
    // The interfaces may have changed between the two enumerations: never hand out another.
    const bool reached =
        lookup.status == InterfaceStatus::kOpened || lookup.status == InterfaceStatus::kCannotOpen;
    if (reached && lookup.path != path) return end;
    // A lookup that reached no interface is passed on as it is.
    return lookup;
}

std::vector<InterfaceInfo> OnlyPathTransport::ListInterfaces() {
    std::vector<InterfaceInfo> present = Inner().ListInterfaces();
    if (path.empty()) return present;
    std::erase_if(present, [&](const InterfaceInfo& info) { return info.path != path; });
    return present;
}

}  // namespace fwu::cli
