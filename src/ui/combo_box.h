#pragma once
// Drop-down list and list box with CP932 item texts. As on the platform the
// dialogs come from, selecting by program raises no selection notification and
// adding the first item selects nothing.

#include <QComboBox>
#include <QListWidget>
#include <string>

namespace ui {

class ComboBox final : public QComboBox {
    Q_OBJECT
  public:
    explicit ComboBox(QWidget* parent = nullptr);

    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    void ResetContent();
    int Count() const { return count(); }
    int CurSel() const { return currentIndex(); }
    void SetCurSel(int index);  // -1 selects nothing
    std::string Text(int index) const;
    // First item from `start` on whose text equals `text` byte for byte, or -1.
    int FindStringExact(int start, const std::string& text) const;
};

class ListBox final : public QListWidget {
    Q_OBJECT
  public:
    explicit ListBox(QWidget* parent = nullptr);

    // A sorted box adds each text after every item whose CP932 bytes do not sort after it.
    void SetSorted(bool sorted) { sorted_ = sorted; }
    int AddString(const std::string& text);
    int InsertString(int index, const std::string& text);
    void ResetContent();
    int Count() const { return count(); }
    int CurSel() const;
    void SetCurSel(int index);  // -1 selects nothing
    std::string Text(int index) const;
    int FindStringExact(int start, const std::string& text) const;

  private:
    bool sorted_ = false;
};

}  // namespace ui
