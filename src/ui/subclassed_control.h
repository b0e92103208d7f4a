#pragma once
// An object that takes over a control of a dialog, as a control class of the
// windows' logic does: the widget stays the dialog's, and the object adds its
// own look (it may paint the control itself) for as long as both live.

#include <QObject>
#include <QPointer>
#include <QWidget>

class QPaintEvent;

namespace ui {

class Dialog;

class SubclassedControl : public QObject {
    Q_OBJECT
  public:
    SubclassedControl() = default;
    ~SubclassedControl() override;

    // Takes over `control`; a control taken over before is given back.
    void Attach(QWidget* control);
    // Takes over the control `id` of `dialog`; false when there is none.
    bool SubclassDlgItem(int id, Dialog& dialog);
    void Detach();

    QWidget* Control() const { return control_.data(); }
    // Repaints the whole control.
    void Invalidate();

  protected:
    // Called when a control has just been taken over.
    virtual void PreSubclassWindow() {}
    // Called for every paint of the control; returns true when it painted the
    // control completely, false to let the control paint itself.
    virtual bool PaintControl(QPaintEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> control_;
};

}  // namespace ui
