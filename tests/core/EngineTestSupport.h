// Helpers for the download engine's tests: a recognisable image, loading it into a
// CDownloader through a scratch .bin file, and a transport wrapper that runs a hook before
// every write (to watch progress, or to stop a download at a chosen report).
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "Downloader.h"
#include "FirmwareImage.h"
#include "HidTransport.h"

namespace fwu::test {

// Every byte differs from its neighbours and from the byte 256 further on, so a report that
// carries the wrong slice of the image shows.
Image PatternImage();

// Loads `image` as the downloader's image (through a temporary .bin file, removed again).
void LoadImage(CDownloader& downloader, const Image& image);

// Forwards everything to `inner`; before each write calls the hook with the 1-based number of
// that write over all connections.
class HookedTransport : public HidTransport {
public:
    using Hook = std::function<void(int writeNumber)>;

    explicit HookedTransport(HidTransport& inner_) : inner(inner_) {}
    void SetBeforeWrite(Hook hook) { beforeWrite = std::move(hook); }

    InterfaceLookup OpenInterface(int memberIndex) override;
    std::vector<InterfaceInfo> ListInterfaces() override { return inner.ListInterfaces(); }
    void Trace(std::string_view text) override { inner.Trace(text); }

private:
    class Connection;

    HidTransport& inner;
    Hook beforeWrite;
    int writes = 0;
};

}  // namespace fwu::test
