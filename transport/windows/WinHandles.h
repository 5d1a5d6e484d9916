// Move-only owners for the Windows handles of the HID backend: kernel handles, device-info
// lists and HID preparsed data. Each releases what it holds in its destructor; assigning
// into an owner that already holds something releases the old value first.
#pragma once

#include "WinHidApi.h"

namespace fwu::win {

template <typename Traits>
class UniqueResource {
public:
    using Value = typename Traits::Value;

    UniqueResource() = default;
    explicit UniqueResource(Value v) : value(v) {}
    ~UniqueResource() { Reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Value Get() const { return value; }
    bool Valid() const { return Traits::IsValid(value); }
    explicit operator bool() const { return Valid(); }

    // Gives up ownership without releasing.
    Value Release() {
        Value v = value;
        value = Traits::Empty();
        return v;
    }
    void Reset(Value v = Traits::Empty()) {
        if (Valid()) Traits::Close(value);
        value = v;
    }

private:
    Value value = Traits::Empty();
};

// Kernel handles: files, devices, events, threads. Both NULL and INVALID_HANDLE_VALUE mean
// "nothing", since CreateFile and CreateEvent fail with different ones.
struct KernelHandleTraits {
    using Value = HANDLE;
    static Value Empty() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Value v) { return v != nullptr && v != INVALID_HANDLE_VALUE; }
    static void Close(Value v) { ::CloseHandle(v); }
};

struct DevInfoListTraits {
    using Value = HDEVINFO;
    static Value Empty() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Value v) { return v != nullptr && v != INVALID_HANDLE_VALUE; }
    static void Close(Value v) { ::SetupDiDestroyDeviceInfoList(v); }
};

struct PreparsedDataTraits {
    using Value = PHIDP_PREPARSED_DATA;
    static Value Empty() { return nullptr; }
    static bool IsValid(Value v) { return v != nullptr; }
    static void Close(Value v) { ::HidD_FreePreparsedData(v); }
};

using UniqueHandle = UniqueResource<KernelHandleTraits>;
using UniqueDevInfoList = UniqueResource<DevInfoListTraits>;
using UniquePreparsedData = UniqueResource<PreparsedDataTraits>;

}  // namespace fwu::win
