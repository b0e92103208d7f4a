#pragma once
// "バイナリダンプ表示指定": the settings of a memory dump. The caller gives the
// memory's label, address and size texts and the initial settings; OK checks
// the fields and closes with OK, after which the caller writes the dump with
// Settings().

#include <string>

#include "console/engine/data_display/dump_settings.h"
#include "ui/dialog.h"

class CDIALOG_BINARYDUMPDlg : public ui::Dialog {
  public:
    CDIALOG_BINARYDUMPDlg(std::string memoryName, std::string address, std::string size,
                          const console::MemoryDumpSettings& settings);

    // The checked settings once the dialog has closed with OK.
    const console::MemoryDumpSettings& Settings() const { return settings_; }

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnOK() override;

  private:
    // The stored numbers into the fields (what was typed is replaced) and the mode's enables.
    void ShowFields();

    std::string memoryName_;
    std::string address_;
    std::string size_;
    console::MemoryDumpSettings settings_;
};
