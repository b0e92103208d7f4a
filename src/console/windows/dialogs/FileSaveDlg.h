#pragma once
// "共有メモリイメージファイル保存": the name of the image, the memory it is taken
// from and the range. A click on an existing image takes over its memory and
// range for saving it again. After OK the caller saves Choice()
// (console::SaveImage).

#include <cstdint>
#include <string>

#include "console/engine/images/image_save.h"
#include "ui/dialog.h"

class CVQM_PROG_INIFile;

namespace ui {
class ListView;
}

class CDialog_FileSaveDlg : public ui::Dialog {
  public:
    // The default is the whole memory the main window shows: `sourceMemoryName` is the text of
    // its memory list entry, `view` and `size` its view and size.
    CDialog_FileSaveDlg(const CSharedMem_Table& memoryTable, const CVQM_PROG_INIFile& iniFile,
                        std::string sourceMemoryName, std::uint8_t* view, std::uint32_t size);

    // What the user chose; valid once the dialog has closed with OK.
    const console::ImageSaveChoice& Choice() const { return choice_; }

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnOK() override;

  private:
    ui::ListView* List() const;
    void FieldsFromControls();
    void FieldsToControls();
    void OnListClicked();

    const CSharedMem_Table& memoryTable_;
    const CVQM_PROG_INIFile& iniFile_;
    console::ImageSaveDialogModel model_;
    console::ImageSaveChoice choice_;
};
