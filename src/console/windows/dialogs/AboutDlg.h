#pragma once
// The about box: the application icon, the version line and OK.

#include "ui/dialog.h"

class CAboutDlg : public ui::Dialog {
  public:
    CAboutDlg();

    bool OnInitDialog() override;
};
