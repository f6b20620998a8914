#include "console/record_file.h"

#include <cctype>
#include <string>

#include "console/number_text.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The key of a file name: drive letters and names ignore letter case.
std::string fileKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(c));
    }
    return key;
}

}  // namespace

std::string storableText(std::string_view text) {
    std::string stored(text);
    for (char& c : stored) {
        if (c == '"') c = '\'';
        if (c == kCtrlZ) c = '?';
    }
    return stored;
}

struct RecordFiles::Channel {
    bool writing = false;
    // The file's name on the drive.
    std::string name;
    // Read channel: the file's bytes up to its end, its first Ctrl+Z or the size limit.
    std::string data;
    std::size_t pos = 0;
    // The file goes on past the size limit: an item that reaches the limit is damaged.
    bool cut = false;
    // Write channel: the file's whole new content.
    std::string buffer;

    bool atEnd() const {
        if (pos < data.size()) return false;
        if (cut) {
            throw RunError(
                ErrorCode::InputPastEndOfFile,
                name + ": no schedule within its first " + std::to_string(data.size()) + " bytes");
        }
        return true;
    }
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(data[pos]); }
    char take() { return data[pos++]; }
    void skipBlanks() {
        while (peek() == ' ') ++pos;
    }
    // Consumes a line end if one is next: CR or LF, each with the other one directly after
    // it (CR LF as written, LF alone as Unix editors write, LF CR).
    bool takeLineEnd() {
        int c = peek();
        if (c != kCR && c != kLF) return false;
        ++pos;
        if (peek() == (c == kCR ? kLF : kCR)) ++pos;
        return true;
    }

    // Reads one item into a text: quoted up to the next quote, or unquoted up to "," or a
    // line end.
    void readText(std::string& value);
    // Reads one item into a number: the bytes up to ",", blank or a line end, as
    // parseNumber reads them.
    void readNumber(float& value);
};

void RecordFiles::Channel::readText(std::string& value) {
    skipBlanks();
    if (atEnd()) throw RunError(ErrorCode::InputPastEndOfFile);
    value.clear();
    if (peek() == '"') {
        ++pos;
        while (!atEnd() && peek() != '"') value += take();
        if (atEnd()) return;
        ++pos;
        skipBlanks();
        if (peek() == ',') {
            ++pos;
        } else {
            takeLineEnd();
        }
        return;
    }
    while (!atEnd()) {
        int c = peek();
        if (c == ',') {
            ++pos;
            break;
        }
        if (takeLineEnd()) break;
        ++pos;
        value += static_cast<char>(c);
    }
    std::size_t end = value.find_last_not_of(' ');
    value.erase(end == std::string::npos ? 0 : end + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    // A hand-typed double quote would not survive the next save; the text holds what will.
    value = storableText(value);
}

void RecordFiles::Channel::readNumber(float& value) {
    skipBlanks();
    if (atEnd()) throw RunError(ErrorCode::InputPastEndOfFile);
    std::string text;
    while (!atEnd() && peek() != ',' && peek() != ' ' && peek() != kCR && peek() != kLF) {
        text += take();
    }
    value = parseNumber(text);
    if (peek() == ',') {
        ++pos;
    } else if (peek() == ' ') {
        skipBlanks();
        if (peek() == ',') {
            ++pos;
        } else {
            takeLineEnd();
        }
    } else {
        takeLineEnd();
    }
}

RecordFiles::RecordFiles(DriveFiles& drive) : drive_(drive) {}

RecordFiles::~RecordFiles() {
    abandonAll();
}

RecordFiles::Channel& RecordFiles::freeChannel(std::string_view fileName, int channel) {
    if (channel < 1 || channel > 255 || fileName.empty()) {
        throw RunError(ErrorCode::BadFileNameOrNumber);
    }
    if (channels_[channel]) throw RunError(ErrorCode::FileAlreadyOpen);
    return *(channels_[channel] = std::make_unique<Channel>());
}

RecordFiles::Channel& RecordFiles::openChannel(int channel, bool writing) {
    if (channel < 1 || channel > 255 || !channels_[channel]) {
        throw RunError(ErrorCode::BadFileNameOrNumber);
    }
    if (channels_[channel]->writing != writing) throw RunError(ErrorCode::BadFileMode);
    return *channels_[channel];
}

void RecordFiles::openForWrite(std::string_view fileName, int channel) {
    Channel& ch = freeChannel(fileName, channel);
    ch.writing = true;
    ch.name = fileName;
}

void RecordFiles::openForRead(std::string_view fileName, int channel) {
    Channel& ch = freeChannel(fileName, channel);
    ch.name = fileName;
    try {
        // One byte more than is used tells a file that goes on past the limit.
        ch.data = drive_.readFile(fileName, kLargestRecordFile + 1);
    } catch (const RunError& error) {
        channels_[channel].reset();
        if (error.number() == static_cast<int>(ErrorCode::FileNotFound)) {
            known_[fileKey(fileName)] = std::nullopt;
        }
        throw;
    } catch (...) {
        channels_[channel].reset();
        throw;
    }
    known_[fileKey(fileName)] = ch.data;
    if (ch.data.size() > kLargestRecordFile) {
        ch.data.resize(kLargestRecordFile);
        ch.cut = true;
    }
    // Ctrl+Z marks the end of a text file; nothing after it is read.
    auto end = ch.data.find(kCtrlZ);
    if (end != std::string::npos) {
        ch.data.resize(end);
        ch.cut = false;
    }
    // Editors that write UTF-8 may put a byte order mark first.
    if (ch.data.starts_with(kByteOrderMark)) ch.pos = kByteOrderMark.size();
}

void RecordFiles::writeRecord(int channel, std::initializer_list<RecordItem> items) {
    Channel& ch = openChannel(channel, true);
    bool first = true;
    for (const RecordItem& item : items) {
        if (!first) ch.buffer += ',';
        first = false;
        if (const auto* text = std::get_if<std::string>(&item)) {
            ch.buffer += '"';
            ch.buffer += storableText(*text);
            ch.buffer += '"';
        } else {
            ch.buffer += writtenNumber(std::get<float>(item));
        }
    }
    ch.buffer += "\r\n";
}

void RecordFiles::readRecord(int channel, std::initializer_list<RecordTarget> targets) {
    Channel& ch = openChannel(channel, false);
    for (const RecordTarget& target : targets) {
        if (auto* const* text = std::get_if<std::string*>(&target)) {
            ch.readText(**text);
        } else {
            ch.readNumber(*std::get<float*>(target));
        }
    }
}

void RecordFiles::closeFile(int channel) {
    if (channel < 1 || channel > 255 || !channels_[channel]) {
        throw RunError(ErrorCode::BadFileNameOrNumber);
    }
    // The channel is closed whether or not the drive takes the new content.
    std::unique_ptr<Channel> ch = std::move(channels_[channel]);
    if (!ch->writing) return;
    drive_.replaceFile(ch->name, ch->buffer);
    known_[fileKey(ch->name)] = std::move(ch->buffer);
}

bool RecordFiles::closeFileIfUnchanged(int channel) {
    Channel& open = openChannel(channel, true);
    auto known = known_.find(fileKey(open.name));
    if (known == known_.end()) {
        closeFile(channel);
        return true;
    }
    std::unique_ptr<Channel> ch = std::move(channels_[channel]);
    if (!drive_.replaceFileIf(ch->name, known->second, ch->buffer)) return false;
    known->second = std::move(ch->buffer);
    return true;
}

bool RecordFiles::changedByOthers(std::string_view fileName) {
    auto known = known_.find(fileKey(fileName));
    if (known == known_.end()) return false;
    std::optional<std::string> now;
    try {
        now = drive_.readFile(fileName, kLargestRecordFile + 1);
    } catch (const RunError& error) {
        // A file that cannot be read now is not the one this program knew.
        if (error.number() != static_cast<int>(ErrorCode::FileNotFound)) return true;
    }
    return now != known->second;
}

void RecordFiles::checkWritable(std::string_view fileName) {
    drive_.checkWritable(fileName);
}

void RecordFiles::abandonAll() noexcept {
    for (auto& channel : channels_) channel.reset();
}

}  // namespace orbctl
