/*
 * Keeps the drive's files in a map keyed by the name with any drive letter cut off and
 * upper-cased, so "c:satdata.dat" and "SATDATA.DAT" are one file. readFile and replaceFile log the
 * call, run beforeAccess and then raise any set error number. checkWritable logs and raises but
 * skips the hook. write, read, exists, remove and names reach the map directly, with no logging,
 * hook or failure.
 */
#include "support/memory_files.h"

#include <cctype>

#include "console/run_error.h"

namespace orbctl::testing {
namespace {

// The key of a file: its name without the drive letter, in upper case.
std::string keyOf(std::string_view name) {
    // Only a colon as the second character marks a drive letter: "C:X" becomes "X", while "AB:X"
    // is kept whole.
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    std::string key(name);
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values,
    // which is undefined.
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return key;
}

}  // namespace

std::string MemoryFiles::readFile(std::string_view name, std::size_t limit) {
    accesses.push_back("read " + std::string(name));
    if (beforeAccess) beforeAccess(name);
    // The number stays set after it is raised, so every later read fails until the test clears it;
    // the access is already logged by then.
    if (failReadWith != 0) throw RunError(static_cast<ErrorCode>(failReadWith));
    auto file = files_.find(keyOf(name));
    if (file == files_.end()) throw RunError(ErrorCode::FileNotFound, std::string(name));
    // substr clamps to the content, so a limit past the end returns the whole file.
    return file->second.substr(0, limit);
}

void MemoryFiles::replaceFile(std::string_view name, std::string_view content) {
    accesses.push_back("replace " + std::string(name));
    if (beforeAccess) beforeAccess(name);
    if (failReplaceWith != 0) throw RunError(static_cast<ErrorCode>(failReplaceWith));
    files_[keyOf(name)] = content;
}

bool MemoryFiles::replaceFileIf(std::string_view name, const std::optional<std::string>& expected,
                                std::string_view content) {
    auto file = files_.find(keyOf(name));
    std::optional<std::string> now;
    if (file != files_.end()) now = file->second;
    // A missing file compares as an empty optional, so an expected std::nullopt means "only while
    // absent", and an existing empty file does not match it.
    if (now != expected) {
        accesses.push_back("changed " + std::string(name));
        return false;
    }
    // Going through replaceFile logs the call, runs the hook and honours failReplaceWith, which
    // raises instead of returning false.
    replaceFile(name, content);
    return true;
}

void MemoryFiles::checkWritable(std::string_view name) {
    accesses.push_back("check " + std::string(name));
    if (failReplaceWith != 0) throw RunError(static_cast<ErrorCode>(failReplaceWith));
}

void MemoryFiles::write(std::string_view name, std::string content) {
    files_[keyOf(name)] = std::move(content);
}

std::string MemoryFiles::read(std::string_view name) const {
    auto file = files_.find(keyOf(name));
    // A missing file and an empty one both read as ""; exists tells them apart.
    return file == files_.end() ? "" : file->second;
}

bool MemoryFiles::exists(std::string_view name) const {
    return files_.count(keyOf(name)) != 0;
}

void MemoryFiles::remove(std::string_view name) {
    files_.erase(keyOf(name));
}

std::vector<std::string> MemoryFiles::names() const {
    std::vector<std::string> names;
    // std::map walks its keys in sorted order, so the names come out sorted.
    for (const auto& [name, content] : files_) names.push_back(name);
    return names;
}

}  // namespace orbctl::testing
