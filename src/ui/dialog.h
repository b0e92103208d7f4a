#pragma once
// A window built from a template, with its controls reached by id and its
// behaviour in virtual handlers: initialisation, commands and notifications,
// scroll bars, timers, OK / Cancel / close and destruction.
//
// Life of a modeless window: construct, give it what it needs, Create()
// (builds the controls, runs OnInitDialog, shows it when the template says so),
// and DestroyWindow() at the end. A modal window runs with DoModal().

#include <QDialog>
#include <QPointer>
#include <map>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/dialog_units.h"

class QTimer;

namespace ui {

class Dialog : public QDialog {
    Q_OBJECT
  public:
    explicit Dialog(DialogTemplate dialogTemplate);
    ~Dialog() override;

    // Builds the window. Its owner is `owner` or else the main window (when there
    // is one and it is not this window): an owned window stays above its owner,
    // is destroyed before it and deleted with it (so it lives on the heap).
    void Create(QWidget* owner = nullptr);
    // Creates the window (once) and runs it modally through the modal hook;
    // returns the result given to EndDialog.
    int DoModal(QWidget* owner = nullptr);
    void EndDialog(int result);
    // Destroys the windows it owns, runs OnDestroy, stops its timers, hides it
    // and calls PostNcDestroy. Destroying the main window ends the event loop.
    void DestroyWindow();
    bool IsDestroyed() const { return destroyed_; }

    const DialogUnits& Units() const { return units_; }

    // A window placed by its program (moved before it is shown) opens inside the screen it is
    // on; one not moved is placed by Qt, centred on its owner and inside the screen.
    void setVisible(bool visible) override;

    // Controls by id (nullptr for an unknown id).
    QWidget* Item(int id) const;
    template <class Control>
    Control* Item(int id) const {
        return qobject_cast<Control*>(Item(id));
    }
    void SetItemText(int id, const std::string& text);
    std::string ItemText(int id) const;
    void EnableItem(int id, bool enable = true);
    bool IsItemEnabled(int id) const;
    void ShowItem(int id, bool show = true);
    // Whether the control itself is shown, whatever its window is.
    bool IsItemShown(int id) const;
    void CheckItem(int id, bool check = true);
    bool IsItemChecked(int id) const;
    void FocusItem(int id);
    void LimitText(int id, int bytes);
    void SetReadOnly(int id, bool readOnly = true);
    void SetItemToolTip(int id, const std::string& text);

    void SetCaption(const std::string& caption);
    std::string Caption() const;

    // Timers by id: setting an id again restarts it with the new period. They
    // fire while the window is hidden and while a modal window is open.
    void SetTimer(int id, int milliseconds);
    void KillTimer(int id);
    bool IsTimerRunning(int id) const;

    // Raises a notification as if control `id` had sent it.
    void SendCommand(int id, Notification code = Notification::Clicked);

    // While a SetFocus notification is handled: true when the user moved the focus there by a
    // mouse click, Tab or Backtab; false when it came back with the window becoming active
    // again, from a closing popup or from the program.
    bool FocusCameFromUser() const { return focusFromUser_; }

    // Handlers. Tests call them directly (a timer tick is OnTimer(id)).
    // Returns true to give the focus to the first tab stop.
    virtual bool OnInitDialog();
    // By default button 1 runs OnOK and button 2 OnCancel.
    virtual void OnCommand(int id, Notification code);
    virtual void OnVScroll(int code, int position, int barId);
    virtual void OnHScroll(int code, int position, int barId);
    virtual void OnTimer(int id);
    virtual void OnOK();      // Enter without a default button; EndDialog(kIdOk)
    virtual void OnCancel();  // Esc; EndDialog(kIdCancel)
    virtual void OnClose();   // the close box; by default the Cancel command
    virtual void OnDestroy();
    virtual void PostNcDestroy();

  protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Moves the window back inside the screen it is on when its frame reaches past it (a
    // window larger than the screen shows its top left corner). Showing a moved window does
    // this by itself; a window moved while it is shown calls it.
    void KeepInsideScreen();
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ApplyWindowStyle(QWidget* owner);
    void BuildControls();
    void PressEnter();
    void FocusFirstTabStop();
    std::vector<Dialog*> OwnedDialogs() const;

    DialogTemplate template_;
    DialogUnits units_;
    bool created_ = false;
    bool destroyed_ = false;
    std::map<int, QWidget*> controls_;
    int defaultButtonId_ = kStaticId;
    std::map<int, QTimer*> timers_;
    bool focusFromUser_ = false;
    // The control given the focus when the window was created, until it reports it.
    QPointer<QWidget> initialFocus_;
};

// The program's main window: windows created while it exists are owned by it.
void SetMainWindow(QWidget* window);
QWidget* MainWindow();

// The window in front, the owner of a box or modal dialog opened without one: the active modal
// window, else the active window, else the visible window of this layer activated last, else
// the main window or any other visible window of this layer. Null only while none is visible.
// Just after a modal window closed no window is active; a box without an owner would then be
// the program's only window, and closing it would look like closing the program's last window.
QWidget* FrontWindow();

// Where a window whose outer frame is `frame` goes so that it lies inside `area` (a screen's
// available part): moved left and up only as far as it must; a window larger than the area
// starts at the area's left or top edge.
QPoint PlaceInside(const QRect& frame, const QRect& area);

}  // namespace ui
