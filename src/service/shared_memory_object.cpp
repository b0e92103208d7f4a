#include "service/shared_memory_object.h"

#include <cstring>
#include <new>

#include "platform/memory_guard.h"
#include "service/debug_log.h"

namespace {

// One line in the debug log each time a memory's name stops denoting an object the console may
// use; the console keeps the object it holds, which the target no longer sees.
void LogNameLoss(const std::string& name, platform::NameLoss loss) {
    const char* why = "削除され、作り直されていません";
    if (loss == platform::NameLoss::NotPermitted) {
        why = "このプロセスが開けないオブジェクト(別のユーザーのもの)を指しています";
    } else if (loss == platform::NameLoss::NotSharedMemory) {
        why = "共有メモリでないもの(FIFO、ソケット、フォルダ、リンクなど)を指しています";
    }
    const std::string line = "共有メモリ(マッピング名称 " + name + ")の名前は" + why +
                             "。保持中のオブジェクトを使い続けます。";
    service::WriteDebugLog(service::kOskerdChannel, line.c_str());
}

std::string NameOrDefault(const std::string& name, const char* fallback) {
    if (name.empty()) {
        return fallback;
    }
    return name.substr(0, CSharedMem_Class::kMaxNameLength);
}

}  // namespace

CSharedMem_Class::CSharedMem_Class(const std::string& mappingName, const std::string& mutexName,
                                   std::uint32_t size)
    : Size(size),
      MutexName(NameOrDefault(mutexName, "DEFAULT_MTX")),
      MappingName(NameOrDefault(mappingName, "DEFAULT_SHM")),
      mutexHolder_(new (std::nothrow) platform::NamedMutex) {}

CSharedMem_Class::~CSharedMem_Class() {
    if (IsOpen == 1 && IsClosed != 1) {
        Close();
    }
}

void* CSharedMem_Class::Open(int nameMode, std::uint32_t preferredAddress, int writable) {
    if (IsOpen == 1 || Size == 0) {
        return nullptr;
    }
    Writable = writable;
    if (MapFile(nameMode, preferredAddress) == 0) {
        ReleaseAll();
        return nullptr;
    }
    ViewEnd = static_cast<char*>(ViewBase) + Size;
    if (!mutexHolder_ || !mutexHolder_->Open(MutexName)) {
        ReleaseAll();
        return nullptr;
    }
    IsOpen = 1;
    IsClosed = 0;
    return ViewBase;
}

int CSharedMem_Class::MapFile(int /*nameMode*/, std::uint32_t preferredAddress) {
    SetCreator(0);
    platform::SetNameLossListener(&LogNameLoss);
    // The platform opens a memory a live process holds, or creates it exclusively; a memory it
    // creates is zero when sized. Nothing is zeroed here: a target that attached in the
    // meantime may already have written into it.
    lastMapResult_ = mapping_.Open(MappingName, Size, preferredAddress);
    if (lastMapResult_ == platform::SharedMemoryResult::Created) {
        SetCreator(1);
    }
    ViewBase = mapping_.View();
    return ViewBase != nullptr ? 1 : 0;
}

int CSharedMem_Class::Close() {
    if (IsOpen != 1 || !mutexHolder_) {
        return -1;
    }
    ReleaseAll();
    IsClosed = 1;
    IsOpen = 0;
    return 0;
}

void CSharedMem_Class::ReleaseAll() {
    mapping_.Close();
    if (mutexHolder_) {
        mutexHolder_->Close();
    }
    ViewBase = nullptr;
    ViewEnd = nullptr;
}

bool CSharedMem_Class::InView(const void* address, std::uint32_t length) const {
    // Compared as integers: pointers into different objects have no defined order.
    const auto begin = reinterpret_cast<std::uintptr_t>(ViewBase);
    const auto end = reinterpret_cast<std::uintptr_t>(ViewEnd);
    const auto start = reinterpret_cast<std::uintptr_t>(address);
    return start >= begin && start <= end && length <= end - start;
}

int CSharedMem_Class::CopyChecked(void* destination, const void* source, std::uint32_t length,
                                  const void* viewSide, bool locked) {
    if (IsOpen != 1 || destination == nullptr || source == nullptr || !InView(viewSide, length)) {
        return -1;
    }
    // The watch follows a memory a target made anew under its name first.
    const platform::MemoryWatch watch(viewSide);
    if (watch.Usable(viewSide, length) < length) {
        return -1;
    }
    if (locked && !mutexHolder_->Wait()) {
        return -1;
    }
    std::memmove(destination, source, length);
    if (locked) {
        mutexHolder_->Release();
    }
    return watch.Cut() ? -1 : 0;
}

int CSharedMem_Class::ReadLocked(void* destination, const void* source, std::uint32_t length) {
    return CopyChecked(destination, source, length, source, true);
}

int CSharedMem_Class::WriteLocked(void* destination, const void* source, std::uint32_t length) {
    return CopyChecked(destination, source, length, destination, true);
}

int CSharedMem_Class::Write(void* destination, const void* source, std::uint32_t length) {
    if (Writable != 1) {
        return -1;
    }
    return CopyChecked(destination, source, length, destination, false);
}

int CSharedMem_Class::Read(void* destination, const void* source, std::uint32_t length) {
    return CopyChecked(destination, source, length, source, false);
}
