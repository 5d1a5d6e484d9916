#include <algorithm>
#include <vector>

#include "FileChooser.h"

namespace fwu {

namespace {

// Room for any path the system accepts (32,767 characters) and its terminator.
constexpr std::size_t kPathCapacity = 32768;

std::wstring FilterForSystem(std::wstring filter) {
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    return filter;
}

bool ShowDialog(HWND owner, const FileDialogRequest& request, const std::wstring& filter,
                std::vector<wchar_t>& path) {
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrDefExt = request.defaultExtension.c_str();
    dialog.Flags = request.flags | OFN_EXPLORER;
    return ::GetOpenFileNameW(&dialog) != FALSE;
}

}  // namespace

std::optional<std::filesystem::path> SystemFileChooser::Choose(
    HWND owner, const FileDialogRequest& request) {
    const std::wstring filter = FilterForSystem(request.filter);
    std::vector<wchar_t> path(kPathCapacity, L'\0');
    std::copy_n(request.initialName.begin(),
                std::min(request.initialName.size(), kPathCapacity - 1), path.begin());
    if (ShowDialog(owner, request, filter, path)) return std::filesystem::path(path.data());
    // A file-name box text the dialog refuses (typed by the user into the file-name field)
    // must not make the command unusable: ask again with an empty box.
    if (::CommDlgExtendedError() != FNERR_INVALIDFILENAME) return std::nullopt;
    std::fill(path.begin(), path.end(), L'\0');
    if (ShowDialog(owner, request, filter, path)) return std::filesystem::path(path.data());
    return std::nullopt;
}

}  // namespace fwu
