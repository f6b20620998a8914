#include "console/record_file.h"

#include <string>

#include "console/number_text.h"
#include "console/run_error.h"

namespace orbctl {
namespace {

constexpr char kCtrlZ = 26;
constexpr char kCR = 13;
constexpr char kLF = 10;

}  // namespace

struct RecordFiles::Channel {
    bool writing = false;
    // Read channel: the file's bytes up to its end or its first Ctrl+Z.
    std::string data;
    std::size_t pos = 0;
    // Write channel: the file's name on the drive and its whole new content.
    std::string name;
    std::string buffer;

    bool atEnd() const { return pos >= data.size(); }
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(data[pos]); }
    char take() { return data[pos++]; }
    void skipBlanks() {
        while (peek() == ' ') ++pos;
    }
    // Consumes a CR and the LF directly after it, if the next byte is a CR.
    bool takeLineEnd() {
        if (peek() != kCR) return false;
        ++pos;
        if (peek() == kLF) ++pos;
        return true;
    }

    // Reads one item into a text: quoted up to the next quote, or unquoted up to "," or CR.
    void readText(std::string& value);
    // Reads one item into a number: the bytes up to ",", blank or CR, as parseNumber reads them.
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
        if (c == kLF) {
            // A line feed inside an unquoted item is dropped, and so is a CR right after it.
            if (peek() == kCR) ++pos;
            continue;
        }
        value += static_cast<char>(c);
    }
    std::size_t end = value.find_last_not_of(' ');
    value.erase(end == std::string::npos ? 0 : end + 1);
    value.erase(0, value.find_first_not_of(" \t\n"));
}

void RecordFiles::Channel::readNumber(float& value) {
    skipBlanks();
    if (atEnd()) throw RunError(ErrorCode::InputPastEndOfFile);
    std::string text;
    while (!atEnd() && peek() != ',' && peek() != ' ' && peek() != kCR) {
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
    try {
        ch.data = drive_.readFile(fileName);
    } catch (...) {
        channels_[channel].reset();
        throw;
    }
    // Ctrl+Z marks the end of a text file; nothing after it is read.
    auto end = ch.data.find(kCtrlZ);
    if (end != std::string::npos) ch.data.resize(end);
}

void RecordFiles::writeRecord(int channel, std::initializer_list<RecordItem> items) {
    Channel& ch = openChannel(channel, true);
    bool first = true;
    for (const RecordItem& item : items) {
        if (!first) ch.buffer += ',';
        first = false;
        if (const auto* text = std::get_if<std::string>(&item)) {
            ch.buffer += '"';
            ch.buffer += *text;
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
    if (ch->writing) drive_.replaceFile(ch->name, ch->buffer);
}

void RecordFiles::abandonAll() noexcept {
    for (auto& channel : channels_) channel.reset();
}

}  // namespace orbctl
