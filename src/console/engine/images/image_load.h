#pragma once
// Putting an image back into a shared memory: what the load dialog learns
// when the user picks a data file, what its OK accepts, and the load itself.
//
// The dialog changes nothing outside itself: it hands back its choice, a
// definition record, and the main window selects that record only after a
// load has succeeded.

#include <cstdint>
#include <optional>
#include <string>

#include "console/engine/images/checked.h"
#include "console/engine/images/image_naming.h"
#include "console/engine/images/memory_choice.h"
#include "service/image_file.h"

class CSharedMem_Table;

namespace console {

// What a listed data file's management file says.
struct ImageInspection {
    enum class Outcome {
        NothingSelected,   // no entry, or a name too short to have a management file
        NoManagementFile,  // the data file stands alone
        Unreadable,        // the reader has shown why
        NotAnImage,        // the mask does not match
        Image,             // a valid management file; Memory tells whether its memory is defined
    };
    Outcome outcome = Outcome::NothingSelected;
    std::string ManagementFileName;  // the listed name with ".mng" in place of its extension
    service::ImageRecord Record;
    MemoryRef Memory;  // the memory the record names
};

// Reads the management file of `listedName` in `folder` (not quietly: the
// reader shows its own messages) and looks its memory up.
ImageInspection InspectImage(const CSharedMem_Table& table, const std::string& folder,
                             const std::string& listedName);

// The texts of the dialog's record fields for an inspected image.
struct ImageRecordTexts {
    std::string MemoryLabel;        // "【%03d】" and the other name of the memory
    std::string MemoryName;         // the record's memory name
    std::string View;               // the memory's view
    std::string MemorySizeHex;      // the record's memory size
    std::string MemorySizeDecimal;  //
    std::string RelativeAddress;    // the record's range
    std::string RangeSizeHex;
    std::string RangeSizeDecimal;
};
ImageRecordTexts DescribeImageRecord(const ImageInspection& inspection);

// The texts of a memory chosen in a dialog's memory list.
struct MemoryTexts {
    std::string DefName;
    std::string View;
    std::string SizeHex;
    std::string SizeDecimal;
};
MemoryTexts DescribeMemory(const MemoryRef& memory);

// What the user chose in the load dialog.
struct ImageLoadChoice {
    std::string ManagementFileName;  // also names the data file when there is no management file
    bool HasManagementFile = false;
    std::int64_t TypedPosition = 0;  // the position typed into the dialog (management file only)
    int ChosenRecord = -1;           // the memory chosen in the list (no management file)
    // The memory the dialog last showed as the image's memory: the memory of the last
    // management file inspected or the last memory chosen; none when nothing is shown.
    std::optional<int> ShownRecord;
};

// The load dialog without its widgets. Memory list positions are definition
// records (the list shows every defined memory in definition order).
class ImageLoadDialogModel {
  public:
    // `currentRecord`: the main window's current memory (its definition record, -1 none).
    ImageLoadDialogModel(const CSharedMem_Table& table, std::string folder, int currentRecord);

    const std::string& Folder() const { return folder_; }
    // The entry the memory list selects: the main window's memory at first.
    int ChosenRecord() const { return chosenRecord_; }
    MemoryRef ChosenMemory() const;

    // A list entry was clicked or the list's selection changed ("": nothing selected).
    // Returns the inspection; `Message()` holds what to show for it.
    const ImageInspection& Inspect(const std::string& listedName);
    const ImageInspection& LastInspection() const { return inspection_; }
    // The message the last inspection asks to show; empty when none.
    const std::string& Message() const { return message_; }
    // True when the last inspection found a valid management file (the dialog's record layout);
    // false shows the memory list layout. A rejected entry is to be deselected.
    bool ShowsRecord() const { return inspection_.outcome == ImageInspection::Outcome::Image; }
    bool Rejected() const { return inspection_.outcome == ImageInspection::Outcome::NotAnImage; }

    // The user chose definition record `recordIndex` in the memory list.
    void ChooseMemory(int recordIndex);

    // OK (or a double click on the list) with the selected entry and the typed position.
    Checked<ImageLoadChoice> Confirm(const std::string& listedName,
                                     const std::string& positionText);

  private:
    const CSharedMem_Table& table_;
    std::string folder_;
    int chosenRecord_;
    std::optional<int> shownRecord_;
    ImageInspection inspection_;
    std::string message_;
};

// What a successful load changed, for the main window to record.
struct ImageLoadOutcome {
    int TargetRecord = -1;  // the memory the image went into
    // True when the main window is to select the target (a data file without management file
    // goes into the memory chosen in the dialog).
    bool SelectTarget = false;
    std::string DataName;  // the main window's image file text
    LoadedPositionTexts Position;
    // The management file's name and path, remembered as the memory's image; none for a data
    // file without management file (the memory's image stays as it was).
    std::optional<std::string> ImageName;
    std::optional<std::string> ImagePath;
};

// Reads the chosen image into its memory. Questions and messages go through
// service::Ui(); none when nothing was read (refused, declined or failed).
// `currentRecord`: the main window's current memory.
std::optional<ImageLoadOutcome> LoadImage(const CSharedMem_Table& table, const std::string& folder,
                                          const ImageLoadChoice& choice, int currentRecord);

}  // namespace console
