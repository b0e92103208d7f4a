#pragma once
// The console's table of the site's shared memories: it loads the definition
// file, opens (or creates) one shared-memory object per used definition record,
// keeps the objects and their view addresses by record index, finds memories by
// name and gives them their numbered labels "【001】name" for lists.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/shared_memory_definitions.h"
#include "service/shared_memory_object.h"

namespace service {

// "【%03d】%s" with the number and the text.
std::string MakeNumberedLabel(int number, const std::string& text);

// Why the memory of a definition record could not be attached (CSharedMem_Class::Open gave
// null), naming it by `displayName` and its mapping name, with its defined size and, when it
// exists too small, the size it has: what follows message 5 in the debug log and on standard
// error.
std::string AttachFailureDetail(const std::string& displayName, const CSharedMem_Class& memory,
                                std::uint32_t preferredAddress);

// What FindEx learns about a name.
struct SharedMemMatch {
    bool Found() const { return RecordIndex >= 0; }
    // True when the memory is defined and its view is mapped.
    bool IsOpen() const { return View != nullptr; }

    int RecordIndex = -1;    // -1: no used record has that name
    int RecordNumber = 0;    // RecordIndex + 1
    std::uint32_t Size = 0;  // the record's size; 0 when not found
    std::string OtherName;   // def name for a display-name match, display name for a def-name
                             // match, the given name when not found
    void* View = nullptr;    // null when not found or when the memory is not open
};

// A list control that shows the numbered labels (the console adapts its combo box).
class NumberedListTarget {
  public:
    virtual ~NumberedListTarget() = default;
    virtual void Clear() = 0;
    virtual void Add(const std::string& label) = 0;
    // Selects entry `index`; -1 selects nothing.
    virtual void Select(int index) = 0;
};

}  // namespace service

class CSharedMem_Table {
  public:
    CSharedMem_Table() = default;
    // Closes what is still open (the memories themselves stay for the target system).
    virtual ~CSharedMem_Table();
    CSharedMem_Table(const CSharedMem_Table&) = delete;
    CSharedMem_Table& operator=(const CSharedMem_Table&) = delete;

    // Reads the definition file at `path` (CP932) into the process-wide copy; 1 loaded, 0 not
    // (message 135 is logged, the copy keeps what it held). A short file reads as zero-padded.
    int LoadSharedMemDefinitions(const std::string& path);

    // Opens the memory of every used record in order; 1 when all are open (also when there is
    // none), 0 at the first failure, leaving the earlier ones open and not trying later ones.
    int CreateAll();

    // Opens or creates the memory of record `recordIndex` and stores its object and view;
    // 1, or 0 with message 3 (slot taken) or 4 (no object) logged. A memory that cannot be
    // attached is reported as message 5 followed by AttachFailureDetail, in the debug log and on
    // standard error (no box: the start goes on to its red banner).
    int Create(int nameMode, int recordIndex, const std::string& mappingName, std::uint32_t size,
               const std::string& mutexName);

    // Closes and destroys every object and sets its view address back to null.
    void CloseAll();

    // The first used record whose display name (tested first) or def name is `name`.
    service::SharedMemMatch FindEx(const std::string& name) const;

    // As FindEx: returns the view (null when not found or not open), sets *size (0 when not
    // found), *otherName and, only when found, *recordNumber. Any pointer may be null.
    void* Find(const std::string& name, std::uint32_t* size, std::string* otherName,
               int* recordNumber) const;

    // Sets `result` to the numbered label of the first used record with that def name;
    // leaves it unchanged when there is none.
    void GetNumberedNameByDefName(const std::string& defName, std::string& result) const;

    // The numbered labels of all used records, in record order.
    std::vector<std::string> NumberedLabels() const;

    // Fills `list` with NumberedLabels() and selects the entry of `recordIndex` (nothing when
    // it is not a used record).
    void FillSharedMemCombo(int recordIndex, service::NumberedListTarget& list) const;

    std::array<std::unique_ptr<CSharedMem_Class>, service::kDefinitionRecordCount> Objects;
    std::array<void*, service::kDefinitionRecordCount> Views{};
};
