#pragma once
// The prompt for the name of a new site: modal, created on the caller's stack.
// OK accepts a name that can be one folder of the site root, at most 16 CP932
// bytes; anything else keeps the prompt open.

#include <string>

#include "ui/dialog.h"

class CDialog_InputSiteDlg : public ui::Dialog {
  public:
    CDialog_InputSiteDlg();

    // The accepted name after DoModal returned ui::kIdOk.
    std::string SiteName;

    bool OnInitDialog() override;
    void OnOK() override;
};
