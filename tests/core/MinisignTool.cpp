/*
 * Drives the minisign program through the shell. Key pairs are made with -G and files are signed
 * with -S, and either command throws if its exit status is not zero. Verification with -V instead
 * returns the exit status together with the trusted comment taken from its standard output. Every
 * path and comment is single-quoted, so spaces or quotes in them reach minisign as one argument.
 */
#include "MinisignTool.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fwu::test {

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // Each ' closes the quoted text, adds an escaped quote and opens it again, so it's becomes
    // 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

void Run(const std::string& command) {
    // Input comes from /dev/null so no prompt can wait for an answer, and all output is discarded.
    if (std::system((command + " </dev/null >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

}  // namespace

bool MinisignAvailable() { return std::system("minisign -v >/dev/null 2>&1") == 0; }

MinisignVerdict VerifyWithMinisign(const std::filesystem::path& publicKey,
                                   const std::filesystem::path& file,
                                   const std::filesystem::path& signature) {
    const std::string command = "minisign -V -p " + Quoted(publicKey.string()) + " -m " +
                                Quoted(file.string()) + " -x " + Quoted(signature.string()) +
                                " </dev/null 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) throw std::runtime_error("cannot run: " + command);
    std::string output;
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
    const int status = pclose(pipe);
    MinisignVerdict verdict;
    // pclose returns a wait status; a process that did not exit normally, for example one killed
    // by a signal, gives -1.
    verdict.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    static const std::string kPrefix = "Trusted comment: ";
    if (const std::size_t at = output.find(kPrefix); at != std::string::npos) {
        const std::size_t from = at + kPrefix.size();
        // The comment runs from after the prefix to the next LF. If there is no LF, find gives
        // npos and substr takes the rest of the output.
        verdict.trustedComment = output.substr(from, output.find('\n', from) - from);
    }
    return verdict;
}

MinisignKeys::MinisignKeys(const std::filesystem::path& folder, const std::string& name)
    : pub(folder / (name + ".pub")), key(folder / (name + ".key")) {
    // -W makes a key without a password, and -f lets it replace files that are already there.
    Run("minisign -G -W -f -p " + Quoted(pub.string()) + " -s " + Quoted(key.string()));
}

std::filesystem::path MinisignKeys::Sign(const std::filesystem::path& file,
                                         const std::string& comment, bool legacy,
                                         std::filesystem::path signature) const {
    // By default the signature goes next to the file, as FILE.minisig.
    if (signature.empty()) signature = file.string() + ".minisig";
    std::string command = "minisign -S -s " + Quoted(key.string()) + " -m " +
                          Quoted(file.string()) + " -x " + Quoted(signature.string());
    // An empty comment adds no -t, leaving the comment to minisign.
    if (!comment.empty()) command += " -t " + Quoted(comment);
    if (legacy) command += " -l";
    Run(command);
    return signature;
}

}  // namespace fwu::test
