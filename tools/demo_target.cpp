// A stand-in for the target system of the demo site: it holds the site's shared memories and
// changes some of their values once a second (counters, bit patterns, the date and time, a
// text), so that the console's monitor shows live values. It writes only the values listed
// below and leaves every other byte to the user; values are little endian.
//
// usage: demo_target <installation root | SharedMem_Define.dat>
//   A folder is an installation root: the definition file of the site named in its
//   ini/ZORVEK_SYS.ini is used. It runs until SIGTERM, SIGINT or SIGHUP and then lets the
//   memories go.

#include <poll.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_size_limit.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "platform/named_mutex.h"
#include "platform/numbers.h"
#include "platform/shared_memory.h"
#include "platform/termination_signals.h"
#include "platform/text_file.h"
#include "service/shared_memory_definitions.h"

namespace {

constexpr const char* kUsage = "usage: demo_target <installation root | SharedMem_Define.dat>\n";

// ---- the memories ------------------------------------------------------------------------------

// One memory of the site as this process holds it.
struct Memory {
    std::string defName;
    platform::SharedMemory view;
    platform::NamedMutex mutex;

    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(view.View()); }
    std::size_t Size() const { return view.Size(); }
};

// Writers of little-endian values and fixed-width texts; a value that would pass the end of the
// memory is not written.
void PutByte(Memory& memory, std::size_t offset, std::uint8_t value) {
    if (offset < memory.Size()) memory.Bytes()[offset] = value;
}

void PutWord(Memory& memory, std::size_t offset, std::uint16_t value) {
    PutByte(memory, offset, static_cast<std::uint8_t>(value));
    PutByte(memory, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void PutLong(Memory& memory, std::size_t offset, std::uint32_t value) {
    PutWord(memory, offset, static_cast<std::uint16_t>(value));
    PutWord(memory, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

std::uint32_t GetLong(const Memory& memory, std::size_t offset) {
    if (offset + 4 > memory.Size()) return 0;
    const std::uint8_t* p = memory.Bytes() + offset;
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The text in a field of width bytes, the rest of the field zero.
void PutText(Memory& memory, std::size_t offset, std::size_t width, const std::string& text) {
    for (std::size_t i = 0; i < width; ++i) {
        PutByte(memory, offset + i, i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

void AddToLong(Memory& memory, std::size_t offset, std::uint32_t amount) {
    PutLong(memory, offset, GetLong(memory, offset) + amount);
}

// 0, 1, ..., half, ..., 1, 0, -1, ..., -half, ... with a period of 4 * half ticks.
int Triangle(std::uint64_t tick, int half) {
    const int phase = static_cast<int>(tick % static_cast<std::uint64_t>(4 * half));
    if (phase <= half) return phase;
    if (phase <= 3 * half) return 2 * half - phase;
    return phase - 4 * half;
}

// ---- what changes every second -----------------------------------------------------------------

// プロセス制御: the cycle counter and operating seconds count up, the lamps (0x31, D0 to D7)
// walk, a signed value swings, a 16-bit pattern rotates. The switches at 0x30 stay the user's.
void UpdateControl(Memory& memory, std::uint64_t tick) {
    AddToLong(memory, 0x0004, 1);  // サイクルカウンタ
    AddToLong(memory, 0x0028, 1);  // 稼働秒数
    PutByte(memory, 0x0031, static_cast<std::uint8_t>(1u << (tick % 8)));      // 稼働ランプ
    PutLong(memory, 0x0040, static_cast<std::uint32_t>(Triangle(tick, 100)));  // 符号付き値
    const auto shift = static_cast<unsigned>(tick % 16);
    PutWord(memory, 0x0044,
            static_cast<std::uint16_t>((0x00FFu << shift) | (0x00FFu >> (16 - shift))));
}

// 計測データ: counts, swinging measurements, sensor bits, and the date and time three ways:
// "YYYYMMDD" and "HHMMSS" texts, and packed (year as a word, then month, day, hour, minute,
// second as bytes).
void UpdateMeasure(Memory& memory, std::uint64_t tick, const platform::LocalDateTime& now) {
    AddToLong(memory, 0x0000, 1);                                                   // 計測回数
    PutWord(memory, 0x0004, static_cast<std::uint16_t>(250 + Triangle(tick, 30)));  // 温度1
    PutWord(memory, 0x0006, static_cast<std::uint16_t>(180 + Triangle(tick + 7, 20)));  // 温度2
    PutWord(memory, 0x0008, static_cast<std::uint16_t>(1013 + Triangle(tick, 5)));      // 圧力1
    PutWord(memory, 0x000A, static_cast<std::uint16_t>(998 + Triangle(tick + 3, 8)));   // 圧力2
    AddToLong(memory, 0x000C, 17);                                            // 流量積算
    PutByte(memory, 0x0010, static_cast<std::uint8_t>(0x80u >> (tick % 8)));  // センサ状態
    PutByte(memory, 0x0011, static_cast<std::uint8_t>(tick % 4));  // センサ異常 D0, D1
    PutText(memory, 0x0100, 8, platform::Format("%04d%02d%02d", now.year, now.month, now.day));
    PutText(memory, 0x0108, 6, platform::Format("%02d%02d%02d", now.hour, now.minute, now.second));
    PutWord(memory, 0x0110, static_cast<std::uint16_t>(now.year));
    PutByte(memory, 0x0112, static_cast<std::uint8_t>(now.month));
    PutByte(memory, 0x0113, static_cast<std::uint8_t>(now.day));
    PutByte(memory, 0x0114, static_cast<std::uint8_t>(now.hour));
    PutByte(memory, 0x0115, static_cast<std::uint8_t>(now.minute));
    PutByte(memory, 0x0116, static_cast<std::uint8_t>(now.second));
}

// 通信バッファ: the sequence number of the header, and a message whose kind and text change.
void UpdateCommunication(Memory& memory, std::uint64_t tick, const platform::LocalDateTime& now) {
    PutWord(memory, 0x0002, static_cast<std::uint16_t>(tick));   // 順序番号
    const auto kind = static_cast<std::uint16_t>(tick % 3 + 1);  // 1 要求, 2 応答, 3 通知
    std::string text;
    switch (kind) {
        case 1:
            text =
                platform::Format("定時報告要求 %02d:%02d:%02d", now.hour, now.minute, now.second);
            break;
        case 2:
            text = platform::Format("応答 正常 #%05u", static_cast<unsigned>(tick % 100000));
            break;
        default:
            text = "通知 計測値更新";
            break;
    }
    PutWord(memory, 0x0010, static_cast<std::uint16_t>(text.size()));  // 電文長
    PutWord(memory, 0x0012, kind);                                     // 電文種別
    PutText(memory, 0x0014, 32, text);                                 // 電文本文
    AddToLong(memory, 0x0034, 1);                                      // 送信回数
    if (tick % 2 == 0) AddToLong(memory, 0x0038, 1);                   // 受信回数
}

// One second's changes, each memory under its mutex as the target system's processes do.
void Update(std::vector<std::unique_ptr<Memory>>& memories, std::uint64_t tick) {
    const platform::LocalDateTime now = platform::Now();
    for (auto& memory : memories) {
        const bool locked = memory->mutex.IsOpen() && memory->mutex.Wait();
        if (memory->defName == "CTRL") {
            UpdateControl(*memory, tick);
        } else if (memory->defName == "MEASURE") {
            UpdateMeasure(*memory, tick, now);
        } else if (memory->defName == "COMM") {
            UpdateCommunication(*memory, tick, now);
        }
        if (locked) memory->mutex.Release();
    }
}

// ---- start and end -----------------------------------------------------------------------------

// The definition file named by the argument: the file itself, or that of the site named in the
// system INI file of an installation root.
std::string DefinitionPath(const std::string& argument) {
    if (!platform::files::IsFolder(argument)) return argument;
    const std::string systemIni = argument + "/ini/ZORVEK_SYS.ini";
    std::string siteRoot =
        platform::ReadProfileString("ZORVEK_SYS", "ROOT_SITE_DIRECTORY", "", systemIni);
    if (siteRoot.empty()) siteRoot = argument + "/site";
    const std::string site =
        platform::ReadProfileString("ZORVEK_SYS", "ZRV_SITENAME", "", systemIni);
    return siteRoot + "/" + site + "/map/" + service::kDefinitionFileName;
}

// Opens every used memory of the definition file; memories that cannot be opened are reported
// and left out. One batch: the other processes are looked at once, not once per memory.
std::vector<std::unique_ptr<Memory>> OpenMemories(
    const service::SharedMemDefinitionRecords& records) {
    const platform::SharedMemoryBatch batch;
    std::vector<std::unique_ptr<Memory>> memories;
    const int used = service::CountUsedRecords(records);
    for (int i = 0; i < used; ++i) {
        const service::SharedMemDefinitionRecord& record = records[static_cast<std::size_t>(i)];
        auto memory = std::make_unique<Memory>();
        memory->defName = record.DefName;
        const platform::SharedMemoryResult result =
            memory->view.Open(record.MappingName, record.Size);
        if (!memory->view.IsOpen()) {
            std::fprintf(stderr, "demo_target: cannot open the memory %s (result %d)\n",
                         record.MappingName.c_str(), static_cast<int>(result));
            continue;
        }
        if (!record.MutexName.empty()) memory->mutex.Open(record.MutexName);
        std::printf("demo_target: %s %s, %u bytes\n",
                    result == platform::SharedMemoryResult::Created ? "created" : "opened",
                    record.MappingName.c_str(), record.Size);
        memories.push_back(std::move(memory));
    }
    return memories;
}

// Milliseconds to the next whole second of the clock, so the values change on the second.
int MillisecondsToNextSecond() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return 1000 - static_cast<int>(now.tv_nsec / 1000000);
}

}  // namespace

int main(int argc, char** argv) {
    // A memory past a file-size limit then fails to be sized (EFBIG) and is reported, instead of
    // the signal ending the target.
    platform::IgnoreFileSizeSignal();
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    const std::string definitionPath = DefinitionPath(argv[1]);
    const auto bytes = platform::ReadWholeFile(definitionPath);
    if (!bytes) {
        std::fprintf(stderr, "demo_target: cannot read %s\n", definitionPath.c_str());
        return 1;
    }
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
    service::DecodeSharedMemDefinitions(std::as_bytes(std::span(bytes->data(), bytes->size())),
                                        header, records);

    platform::TerminationSignals signals;
    auto memories = OpenMemories(records);
    if (memories.empty()) {
        std::fprintf(stderr, "demo_target: no memory to hold\n");
        return 1;
    }
    std::fflush(stdout);

    bool ending = false;
    for (std::uint64_t tick = 0; !ending; ++tick) {
        Update(memories, tick);
        pollfd waitFor{signals.Descriptor(), POLLIN, 0};
        if (::poll(&waitFor, 1, MillisecondsToNextSecond()) > 0) {
            signals.Dispatch([&](int) { ending = true; });
        }
    }
    {
        // Lets the memories go, in one batch as they were opened: the last holder's leaving
        // removes them, and the other processes are looked at once for all of them.
        const platform::SharedMemoryBatch batch;
        memories.clear();
    }
    std::printf("demo_target: ended\n");
    return 0;
}
