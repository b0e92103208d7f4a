#pragma once
// The console's four top-level windows, as the application keeps them. Each
// window deletes itself once it is destroyed; the pointers then read null.

#include <QPointer>

class CZORVEKDlg;
class CDIALOG_SEQTEST_dlg;
class CDIALOG_SITEMAKE_dlg;
class CDIALOG_IMAGEDISP;

namespace console {

struct WindowSet {
    QPointer<CZORVEKDlg> MainDialog;
    QPointer<CDIALOG_SEQTEST_dlg> SequenceDialog;
    QPointer<CDIALOG_SITEMAKE_dlg> SystemDialog;
    QPointer<CDIALOG_IMAGEDISP> DataDisplay;
};

}  // namespace console
