#pragma once

// The panel's controls over Qt widgets, with the behaviour the program relies
// on: a change set from code runs the same handler as the user's change, but
// only when the value really changes, synchronously and exactly once.
//
// A change made by the user reaches its handler through RunHandler (the error
// box boundary). A change made from code calls the handler directly, so an
// exception thrown further down a chain unwinds to the handler that started it.

#include <functional>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <vector>

#include "core/world.h"

class QButtonGroup;
class QRadioButton;

namespace swarm {

/// A TColor (0x00BBGGRR) as a QColor.
QColor ToQColor(TColor c);
/// A QColor as a TColor.
TColor ToTColor(const QColor& c);

/// Gives a widget a filled background and, optionally, a text colour.
void SetWidgetColors(QWidget* w, TColor background, TColor text);

/// A font of the given pixel height, "Tahoma" where the machine has it.
QFont PanelFont(int pixelSize, bool bold = false);

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget* parent = nullptr);

    int Min() const { return minimum(); }
    int Max() const { return maximum(); }
    int Position() const { return value(); }
    int Frequency() const { return tickInterval(); }

    /// Each clamps the position into Min..Max; OnChange runs if it moved.
    void SetMin(int min);
    void SetMax(int max);
    void SetPosition(int position);
    void SetFrequency(int frequency) { setTickInterval(frequency); }

    std::function<void()> OnChange;

private:
    void ChangeFromCode(const std::function<void()>& apply);
    bool fromCode_ = false;
};

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent = nullptr);

    int ItemIndex() const { return itemIndex_; }
    /// Past the last item means the last item; below 0 means none.
    /// OnClick runs when an item becomes selected that was not before.
    void SetItemIndex(int index);
    int Count() const { return static_cast<int>(buttons_.size()); }
    QRadioButton* Button(int index) const { return buttons_.at(static_cast<size_t>(index)); }
    QStringList Items() const;

    std::function<void()> OnClick;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void LayOut();
    std::vector<QRadioButton*> buttons_;
    QButtonGroup* group_;
    int columns_;
    int itemIndex_ = -1;
    bool fromCode_ = false;
};

class TEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TEdit(const QString& text = {}, QWidget* parent = nullptr);

    QString Text() const { return text(); }
    /// OnChange runs when the text really changes.
    void SetText(const QString& text);

    /// Only digits can be typed; code may still write any text.
    void SetNumbersOnly(bool on) { numbersOnly_ = on; }
    bool NumbersOnly() const { return numbersOnly_; }
    void SetColors(TColor background, TColor text);
    /// The whole text as the tooltip, kept up with the text: for a box too
    /// narrow for the values it shows.
    void SetTextAsToolTip(bool on);

    std::function<void()> OnChange;
    std::function<void()> OnClick;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool numbersOnly_ = false;
    bool textAsToolTip_ = false;
};

class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(const QString& caption, QWidget* parent = nullptr);
    /// Runs OnClick as a click from code does.
    void Click();
    /// Breaks the caption over several lines where it is wider than the button.
    void SetWordWrap(bool on);
    bool WordWrap() const { return wordWrap_; }
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool wordWrap_ = false;
};

/// A coloured panel with a caption that works as a button (left click).
class TPanel : public QLabel {
    Q_OBJECT
public:
    TPanel(const QString& caption, TColor color, QWidget* parent = nullptr);
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

/// A filled rectangle with a one-pixel black outline.
class TShape : public QWidget {
    Q_OBJECT
public:
    explicit TShape(QWidget* parent = nullptr);
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor color);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TColor brushColor_ = clWhite;
};

class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(const QString& caption, QWidget* parent = nullptr);
};

/// A titled, coloured box of controls. Presses on its own surface stop here
/// (they never reach the box it sits in) and go to its mouse handlers; a right
/// button released on it asks for the pop-up menu.
class TGroupBox : public QGroupBox {
    Q_OBJECT
public:
    TGroupBox(const QString& caption, TColor color, QWidget* parent = nullptr);

    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
    std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
    std::function<void(QPoint globalPos)> OnPopup;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

}  // namespace swarm
