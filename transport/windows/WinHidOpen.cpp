/*
 * Opens a HID interface by its device path, either read/write and overlapped with the failure
 * reason given back, or with no access rights for queries only.
 */
#include "WinHidOpen.h"

#include "WinError.h"

namespace fwu::win {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

UniqueHandle OpenForReadWrite(const std::string& path, std::string& error) {
    UniqueHandle handle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    // A successful open leaves `error` empty.
    error = handle ? std::string() : LastErrorText();
    return handle;
}

UniqueHandle OpenForQuery(const std::string& path) {
    return UniqueHandle(
        ::CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
}

}  // namespace fwu::win
