#include "WinHidEnumerate.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "WinHandles.h"

namespace fwu::win {

namespace {

// Far more interfaces than any machine has: a bound in case enumeration never ends.
constexpr DWORD kMaxInterfaces = 4096;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// The device path of one enumerated interface, or the trace of why it has none.
struct DetailRead {
    std::optional<std::string> path;
    const char* failure = nullptr;
};

DetailRead ReadDevicePath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& data) {
    // First call: only the size. It "fails" with ERROR_INSUFFICIENT_BUFFER by design.
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &required, nullptr);
    using Detail = SP_DEVICE_INTERFACE_DETAIL_DATA_A;
    constexpr const char* kSizeFailed = "Request size of symbolic link name error\n";
    if (required < sizeof(Detail)) return {std::nullopt, kSizeFailed};
    // malloc, not new: an allocation failure is one of the outcomes this call reports.
    std::unique_ptr<void, FreeDeleter> buffer(std::malloc(required));
    if (!buffer) return {std::nullopt, kSizeFailed};

    auto* detail = static_cast<Detail*>(buffer.get());
    detail->cbSize = sizeof(Detail);  // the fixed header only: 5 on x86, 8 on x64
    if (!::SetupDiGetDeviceInterfaceDetailA(list, &data, detail, required, nullptr, nullptr)) {
        return {std::nullopt, "Request symbolic link name error\n"};
    }
    return {std::string(detail->DevicePath), nullptr};
}

}  // namespace

GUID HidInterfaceClass() {
    GUID guid{};
    ::HidD_GetHidGuid(&guid);
    return guid;
}

InterfacePaths ListInterfacePaths(const GUID& interfaceClass, const TraceSink& trace) {
    InterfacePaths result;
    UniqueDevInfoList list(::SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list) {
        result.end = ListEnd::kNoList;
        return result;
    }
    for (DWORD index = 0; index < kMaxInterfaces; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!::SetupDiEnumDeviceInterfaces(list.Get(), nullptr, &interfaceClass, index, &data)) {
            break;
        }
        DetailRead read = ReadDevicePath(list.Get(), data);
        if (!read.path) {
            if (trace) trace(read.failure);
            result.end = ListEnd::kCutShort;
            break;
        }
        result.paths.push_back(std::move(*read.path));
    }
    return result;
}

}  // namespace fwu::win
