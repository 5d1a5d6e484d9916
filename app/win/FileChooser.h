// How the dialog asks the user for a file: the system's file dialog in the program, a
// scripted answer in tests.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Win32.h"

namespace fwu {

struct FileDialogRequest {
    std::wstring defaultExtension;  // appended to a typed name that has none, e.g. L"hex"
    std::wstring initialName;       // shown in the file-name box
    // Description and pattern pairs, each part ended by '|', the whole ended by "||":
    // L"Firmware Update File (*.hex)|*.hex|All files (*.*)|*.*||"
    std::wstring filter;
    DWORD flags = 0;  // OFN_* flags
};

class FileChooser {
public:
    virtual ~FileChooser() = default;

    // Shows an open-type file dialog owned by `owner` and runs its modal loop on the calling
    // thread. The chosen full path, or nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> Choose(HWND owner,
                                                        const FileDialogRequest& request) = 0;
};

// The system's open-file dialog (GetOpenFileNameW, so any file name works).
class SystemFileChooser : public FileChooser {
public:
    std::optional<std::filesystem::path> Choose(HWND owner,
                                                const FileDialogRequest& request) override;
};

}  // namespace fwu
