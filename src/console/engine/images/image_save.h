#pragma once
// Saving a range of a shared memory as an image: the save dialog without its
// widgets, and the save itself.

#include <cstdint>
#include <functional>
#include <string>

#include "console/engine/images/checked.h"
#include "console/engine/images/memory_choice.h"

class CSharedMem_Table;
class CVQM_PROG_INIFile;

namespace console {

// The texts of the save dialog's fields. The window moves them into its
// controls after each call and back from the controls before each call.
struct ImageSaveFields {
    std::string FileName;           // the image name typed (or taken from the list)
    std::string DefName;            // def name of the memory chosen in the memory list
    std::string View;               // view of the source memory
    std::string MemorySizeHex;      // its size
    std::string MemorySizeDecimal;  //
    std::string RelativeAddress;    // the range, typed numbers read with base 0
    std::string RangeSize;
};

// What the user chose in the save dialog.
struct ImageSaveChoice {
    std::string FileName;
    std::string SourceMemoryName;  // a list label or a bare name
    std::uint32_t RelativeAddress = 0;
    std::uint32_t RangeSize = 0;
};

class ImageSaveDialogModel {
  public:
    // The default is the whole memory the main window shows: `sourceMemoryName` is its list
    // label, `view` and `size` its view and size.
    ImageSaveDialogModel(const CSharedMem_Table& table, std::string folder,
                         std::string sourceMemoryName, std::uint8_t* view, std::uint32_t size);

    const std::string& Folder() const { return folder_; }
    // The entry the memory list selects (a definition record, -1 none).
    int ChosenRecord() const { return chosenRecord_; }
    const std::string& SourceMemoryName() const { return sourceMemoryName_; }

    ImageSaveFields Fields;

    // The list's selection changed to `listedName` ("" none): the name field takes it.
    void ListSelectionChanged(const std::string& listedName);
    // A click on the list: takes over the memory and range of the image named in the name
    // field. Returns the message to show, or empty.
    std::string InspectClicked();
    // The user chose definition record `recordIndex` in the memory list: the whole memory
    // becomes the range.
    void ChooseMemory(int recordIndex);
    // OK: the choice, or the message to show while the dialog stays open (an empty message
    // and no choice: nothing happens).
    Checked<ImageSaveChoice> Confirm() const;

  private:
    void RefreshMemoryFields();
    void RefreshRangeFields();

    const CSharedMem_Table& table_;
    std::string folder_;
    std::string sourceMemoryName_;
    std::uint8_t* sourceView_;
    std::uint32_t memorySize_;
    std::uint32_t relativeAddress_ = 0;
    std::uint32_t rangeSize_;
    int chosenRecord_ = -1;
    bool selectionChanged_ = false;
};

enum class ImageSaveResult {
    Saved,
    NotSaved,  // refused, declined or failed; the reason has been shown
};

// Spends the pause between two tries of the img folder's lock while another save writes into the
// folder (about 10 ms); empty: a sleep. The window keeps painting and its timers running in it.
using LockPause = std::function<void()>;

// Writes the chosen range as an image into `folder`. A new image gets a fresh
// record; an existing one keeps its record except for the range (and, when it
// belonged to another memory and the user agrees, the memory's name and size).
// Questions and messages go through service::Ui(), all of them while no lock of
// the folder is held; a management file that another save made or removed while
// this one waited for its turn is read, and asked about, again.
ImageSaveResult SaveImage(const CSharedMem_Table& table, const CVQM_PROG_INIFile& iniFile,
                          const std::string& folder, const ImageSaveChoice& choice,
                          const LockPause& lockPause = {});

}  // namespace console
