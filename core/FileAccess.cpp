#include "FileAccess.h"

#include <cerrno>
#include <system_error>

#include "RawImageFile.h"

namespace fwu {

std::string ErrnoText(int error, const char* fallback) {
    if (error == 0) return fallback;
    return std::error_code(error, std::generic_category()).message();
}

namespace {

std::string RefuseDirectory(const std::filesystem::path& path, const char* what) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return {};
    return DisplayName(path) + ": " + what + ": " +
           std::make_error_code(std::errc::is_a_directory).message();
}

}  // namespace

std::string OpenForReading(const std::filesystem::path& path, std::ifstream& file) {
    if (std::string refused = RefuseDirectory(path, "cannot open"); !refused.empty()) {
        return refused;
    }
    errno = 0;
    file.open(path, std::ios::in | std::ios::binary);
    if (file.is_open()) return {};
    return DisplayName(path) + ": cannot open: " + ErrnoText(errno, "the system refused it");
}

std::string OpenForWriting(const std::filesystem::path& path, std::ofstream& file) {
    if (std::string refused = RefuseDirectory(path, "cannot create"); !refused.empty()) {
        return refused;
    }
    errno = 0;
    file.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (file.is_open()) return {};
    return DisplayName(path) + ": cannot create: " + ErrnoText(errno, "the system refused it");
}

}  // namespace fwu
