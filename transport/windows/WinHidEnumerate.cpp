#include "WinHidEnumerate.h"

#include <cstdlib>
#include <memory>

#include "WinHandles.h"

namespace fwu::win {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

PathLookup Failure(InterfaceStatus why) { return {false, why, {}}; }

}  // namespace

GUID HidInterfaceClass() {
    GUID guid{};
    ::HidD_GetHidGuid(&guid);
    return guid;
}

PathLookup LookUpInterfacePath(const GUID& interfaceClass, int memberIndex) {
    UniqueDevInfoList list(::SetupDiGetClassDevsA(&interfaceClass, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list) return Failure(InterfaceStatus::kNoList);

    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (memberIndex < 0 ||
        !::SetupDiEnumDeviceInterfaces(list.Get(), nullptr, &interfaceClass,
                                       static_cast<DWORD>(memberIndex), &data)) {
        return Failure(InterfaceStatus::kEndOfList);
    }

    // First call: only the size. It "fails" with ERROR_INSUFFICIENT_BUFFER by design.
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(list.Get(), &data, nullptr, 0, &required, nullptr);
    using Detail = SP_DEVICE_INTERFACE_DETAIL_DATA_A;
    if (required < sizeof(Detail)) return Failure(InterfaceStatus::kDetailSizeFailed);
    // malloc, not new: an allocation failure is one of the outcomes this call reports.
    std::unique_ptr<void, FreeDeleter> buffer(std::malloc(required));
    if (!buffer) return Failure(InterfaceStatus::kDetailSizeFailed);

    auto* detail = static_cast<Detail*>(buffer.get());
    detail->cbSize = sizeof(Detail);  // the fixed header only: 5 on x86, 8 on x64
    if (!::SetupDiGetDeviceInterfaceDetailA(list.Get(), &data, detail, required, nullptr,
                                            nullptr)) {
        return Failure(InterfaceStatus::kDetailFailed);
    }
    return {true, InterfaceStatus::kOpened, detail->DevicePath};
}

}  // namespace fwu::win
