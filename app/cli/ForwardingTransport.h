// Decorators over a HidTransport (the way faults and filters are layered onto a backend
// without touching it or the engine above it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "HidTransport.h"
#include "SystemTransport.h"

namespace fwu::cli {

// Passes every call to `inner`; traces also go to `sink` when one is given. `inner` must
// outlive the decorator. Used by one thread at a time, as any transport.
class ForwardingTransport : public HidTransport {
public:
    explicit ForwardingTransport(HidTransport& inner, TraceSink sink = {});

    InterfaceLookup OpenInterface(int memberIndex) override;
    std::vector<InterfaceInfo> ListInterfaces() override;
    void Trace(std::string_view text) override;

protected:
    HidTransport& Inner() { return inner; }

private:
    HidTransport& inner;
    TraceSink sink;
};

// Presents only the interface whose path is exactly `path`, at enumeration index 0, so that
// CDownloader::FindDevice can only ever open that one. An empty path presents everything.
class OnlyPathTransport : public ForwardingTransport {
public:
    using ForwardingTransport::ForwardingTransport;

    void SetPath(std::string onlyPath) { path = std::move(onlyPath); }
    const std::string& Path() const { return path; }

    InterfaceLookup OpenInterface(int memberIndex) override;
    std::vector<InterfaceInfo> ListInterfaces() override;

private:
    std::string path;
};

}  // namespace fwu::cli
