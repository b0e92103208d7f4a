#pragma once
// The file pick list: every file of one folder that matches a wildcard pattern,
// with its size and time of last change. The caller sets the folder, the
// pattern, the title and, if it wants, a name to select at the start; OK hands
// back the chosen name (without folder). Modal, created on the caller's stack.

#include <string>

#include "ui/dialog.h"

namespace ui {
class ListView;
}

class CDialog_FileSelectDlg3 : public ui::Dialog {
  public:
    CDialog_FileSelectDlg3();

    // Set by the caller.
    std::string Folder;  // without a trailing separator
    std::string FilePattern;
    std::string Title;
    // The name to select when the list is filled (empty: none); after DoModal returned
    // ui::kIdOk, the chosen name.
    std::string SelectedFileName;

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    // "選択" and a double click: ends with OK when a row is selected, else stays open.
    void OnOK() override;

  private:
    ui::ListView* List() const;
};
