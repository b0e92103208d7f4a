#pragma once
// "共有メモリイメージファイル選択": the data files of the site's img folder. The
// dialog inspects the management file of the entry the user selects and shows
// the memory and range it describes, or, for a data file without one, the
// memory to read into. It changes nothing outside itself: after OK the caller
// loads Choice() (console::LoadImage) and records the outcome.

#include "console/engine/images/image_load.h"
#include "ui/dialog.h"

class CVQM_PROG_INIFile;

namespace ui {
class ListView;
}

class CDialog_FileLoadDlg : public ui::Dialog {
  public:
    // `currentRecord`: the definition record of the main window's current memory (-1 none).
    CDialog_FileLoadDlg(const CSharedMem_Table& memoryTable, const CVQM_PROG_INIFile& iniFile,
                        int currentRecord);

    // What the user chose; valid once the dialog has closed with OK.
    const console::ImageLoadChoice& Choice() const { return choice_; }

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnOK() override;

  private:
    ui::ListView* List() const;
    void OnListSelectionChanged();
    void OnListClicked();
    // Shows what the last inspection found and rejects an entry that is not an image.
    void Inspect();
    void ShowRecordLayout(bool record);
    void ShowChosenMemory();

    const CSharedMem_Table& memoryTable_;
    const CVQM_PROG_INIFile& iniFile_;
    console::ImageLoadDialogModel model_;
    console::ImageLoadChoice choice_;
    // A click that changed the selection has been inspected already.
    bool selectionJustChanged_ = false;
};
