#pragma once
// The prompt for the name of a new definition workbook: modal, created on the
// caller's stack. It shows the base name of the preset; OK accepts the typed
// name less its extension, followed by ".xls", when it can be a file of
// `Folder` that does not exist yet; anything else keeps the prompt open with
// the text as typed.

#include <string>

#include "ui/dialog.h"

class CDialog_InputCsvDlg : public ui::Dialog {
  public:
    CDialog_InputCsvDlg();

    // Set by the caller: the folder that takes the workbook, and the preset name.
    std::string Folder;
    // The preset as the caller gave it.
    std::string PresetName;
    // The preset before the prompt runs; the accepted name (ending in ".xls") after DoModal
    // returned ui::kIdOk.
    std::string FileName;

    bool OnInitDialog() override;
    void OnOK() override;
};
