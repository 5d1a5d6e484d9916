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

std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                          bool& tooLarge) {
    bytes.clear();
    tooLarge = false;
    std::ifstream file;
    if (std::string refused = OpenForReading(path, file); !refused.empty()) return refused;
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        errno = 0;
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (file.bad()) return DisplayName(path) + ": read error: " + ErrnoText(errno, "I/O error");
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got == 0) return {};
        if (bytes.size() + got > limit) {
            bytes.clear();
            tooLarge = true;
            return {};
        }
        bytes.append(chunk.data(), got);
    }
}

MemoryInput::MemoryInput(const std::string& bytes) : std::istream(static_cast<std::streambuf*>(this)) {
    char* begin = const_cast<char*>(bytes.data());  // a get area is only read from
    setg(begin, begin, begin + bytes.size());
}

}  // namespace fwu
