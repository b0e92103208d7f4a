#include "service/debug_log.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/clock.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "platform/text_file.h"
#include "service/file_write_messages.h"
#include "service/message_table.h"
#include "service/user_interface.h"

namespace service {
namespace {

struct Channel {
    const char* logPath;
    const char* backupPath;
    const char* prefix;
    std::unique_ptr<platform::TextFileWriter> stream;
    bool linkReported = false;          // the user has been told that the log is a symbolic link
    bool writeFailureReported = false;  // standard error has said why lines are lost
};

// Slot 0 is unused so that the channel number is the index.
std::array<Channel, 3> channels = {{
    {nullptr, nullptr, nullptr, nullptr, false, false},
    {"../log/Mirlan_Log.log", "../log/Mirlan_Log.bak", "Mirlan     :", nullptr, false, false},
    {"../log/Oskerd_Log.log", "../log/Oskerd_Log.bak", "Oskerd     :", nullptr, false, false},
}};

char messageBuffer[kMessageBufferSize];

// A log that is a symbolic link is never written through (it could lead anywhere); the user is
// told once, not at every line that is lost.
void ReportRefusedLink(Channel& channel) {
    if (channel.linkReported || !platform::files::IsSymbolicLink(channel.logPath)) return;
    channel.linkReported = true;
    Ui().ShowMessage(LinkRefusedText(channel.logPath), MessageIcon::Exclamation);
}

// A log that takes no more lines (a file-size limit it has reached, a full disk) cannot say so
// itself: standard error says why, once until a line is written again.
void ReportLostLine(Channel& channel, int failure) {
    if (channel.writeFailureReported) return;
    channel.writeFailureReported = true;
    std::fprintf(stderr, "zorvek: debug log %s: lines cannot be written: %s\n", channel.logPath,
                 std::strerror(failure));
    std::fflush(stderr);
}

// Opens the channel's log for appending; false when it cannot be opened.
bool OpenStream(Channel& channel) {
    auto stream = std::make_unique<platform::TextFileWriter>();
    if (!stream->Open(channel.logPath, platform::TextFileWriter::Mode::Append, true)) {
        ReportRefusedLink(channel);
        return false;
    }
    channel.stream = std::move(stream);
    return true;
}

// Moves a log that has grown past the threshold to its backup name and reopens the log.
bool RollOverIfLong(Channel& channel) {
    if (channel.stream->Size() <= static_cast<std::uint64_t>(kDebugLogRollOverSize)) {
        return true;
    }
    channel.stream.reset();
    // A failed delete or rename leaves the long file in place; it is tested again next line.
    platform::files::Delete(channel.backupPath);
    platform::files::Rename(channel.logPath, channel.backupPath);
    return OpenStream(channel);
}

std::string TimeStamp() {
    const platform::LocalDateTime now = platform::Now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d.%03d ", now.year, now.month,
                  now.day, now.hour, now.minute, now.second, now.millisecond);
    return stamp;
}

// Writes `format` into the message buffer with its first %s or %d replaced by `argument`
// ("%%" gives "%"), cut on a character boundary to fit the buffer.
const char* FormatIntoBuffer(std::string_view format, std::string_view argument) {
    std::string text;
    bool replaced = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        if (c == '%' && next == '%') {
            text += '%';
            ++i;
        } else if (c == '%' && (next == 's' || next == 'd') && !replaced) {
            text += argument;
            replaced = true;
            ++i;
        } else {
            text += c;
        }
    }
    std::string_view fitted = platform::cp932::CutToBytes(text, kMessageBufferSize - 1);
    fitted.copy(messageBuffer, fitted.size());
    messageBuffer[fitted.size()] = '\0';
    return messageBuffer;
}

// Reads the file at `path` while holding its exclusive lock; the byte count or -1.
long ReadLockedFile(const std::string& path, std::span<std::byte> buffer, std::uint32_t maximum) {
    platform::files::ExclusiveFile file;
    if (file.Open(path, platform::files::OpenMode::Read) != platform::files::OpenResult::Opened) {
        return -1;
    }
    std::uint64_t count = file.Size();
    if (maximum != 0 && maximum < count) {
        count = maximum;
    }
    count = std::min<std::uint64_t>(count, buffer.size());
    const std::int64_t got = file.ReadAt(0, buffer.data(), static_cast<std::size_t>(count));
    return got < 0 ? -1 : static_cast<long>(got);
}

const char* FormatUnknownCode(int code) {
    return FormatIntoBuffer(UnknownMessageText(), std::to_string(code));
}

bool IsChannel(int channelNumber) {
    return channelNumber == kMirlanChannel || channelNumber == kOskerdChannel;
}

// The line for text on channel: time stamp, prefix and the text cut to the limit.
std::string LineOf(const Channel& channel, const char* text) {
    std::string line = TimeStamp();
    line += channel.prefix;
    line += platform::cp932::CutToBytes(text ? text : "", kDebugLogTextLimit);
    return line;
}

}  // namespace

int WriteDebugLog(int channelNumber, const char* text) {
    if (!IsChannel(channelNumber)) {
        return -2;
    }
    Channel& channel = channels[static_cast<std::size_t>(channelNumber)];
    if (!channel.stream && !OpenStream(channel)) {
        return -1;
    }
    if (!RollOverIfLong(channel)) {
        return -1;
    }
    if (!channel.stream->WriteLine(LineOf(channel, text))) {
        ReportLostLine(channel, errno);
        return -1;
    }
    channel.writeFailureReported = false;
    return 0;
}

int WriteDebugLogFromAnyThread(int channelNumber, const char* text) {
    if (!IsChannel(channelNumber)) {
        return -2;
    }
    const Channel& channel = channels[static_cast<std::size_t>(channelNumber)];
    platform::TextFileWriter stream;
    if (!stream.Open(channel.logPath, platform::TextFileWriter::Mode::Append, true)) {
        return -1;
    }
    return stream.WriteLine(LineOf(channel, text)) ? 0 : -1;
}

void CloseDebugLogs() {
    for (Channel& channel : channels) {
        channel.stream.reset();
        channel.linkReported = false;
        channel.writeFailureReported = false;
    }
}

const char* GetMessageText(int code, int* error) {
    const char* text = KnownMessageText(code);
    if (error != nullptr) {
        *error = text != nullptr ? 0 : -1;
    }
    return text != nullptr ? text : UnknownMessageText();
}

const char* FormatMessageByCode(int code, const char* argument) {
    const char* text = KnownMessageText(code);
    if (text == nullptr) {
        return FormatUnknownCode(code);
    }
    return FormatIntoBuffer(text, argument ? argument : "");
}

const char* GetMessageByCode(int code) {
    const char* text = KnownMessageText(code);
    return text != nullptr ? text : FormatUnknownCode(code);
}

int ReadFileToBuffer(const std::string& path, std::span<std::byte> buffer, std::uint32_t maximum,
                     std::size_t* bytesRead) {
    const long count = ReadLockedFile(path, buffer, maximum);
    if (bytesRead != nullptr) {
        *bytesRead = count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    if (count < 0) {
        LogMessage(135, path);
        return 0;
    }
    return 1;
}

void LogMessage(int code) { WriteDebugLog(kOskerdChannel, GetMessageByCode(code)); }

void LogMessage(int code, const std::string& argument) {
    WriteDebugLog(kOskerdChannel, FormatMessageByCode(code, argument.c_str()));
}

}  // namespace service
