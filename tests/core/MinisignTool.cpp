#include "MinisignTool.h"

#include <cstdlib>
#include <stdexcept>

namespace fwu::test {

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void Run(const std::string& command) {
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

}  // namespace

bool MinisignAvailable() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

MinisignKeys::MinisignKeys(const std::filesystem::path& folder, const std::string& name)
    : pub(folder / (name + ".pub")), key(folder / (name + ".key")) {
    Run("minisign -G -W -f -p " + Quoted(pub.string()) + " -s " + Quoted(key.string()));
}

std::filesystem::path MinisignKeys::Sign(const std::filesystem::path& file,
                                         const std::string& comment, bool legacy,
                                         std::filesystem::path signature) const {
    if (signature.empty()) signature = file.string() + ".minisig";
    std::string command = "minisign -S -s " + Quoted(key.string()) + " -m " +
                          Quoted(file.string()) + " -x " + Quoted(signature.string());
    if (!comment.empty()) command += " -t " + Quoted(comment);
    if (legacy) command += " -l";
    Run(command);
    return signature;
}

}  // namespace fwu::test
