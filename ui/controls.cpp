/*
 * Wraps Qt widgets as the panel's controls, each holding std::function handlers. A user's change
 * arrives through a Qt signal and reaches its handler through RunHandler. A change from code sets
 * a fromCode_ flag, or uses a signal that code does not emit, so the signal path stays silent; the
 * code path then compares before and after and calls the handler directly, at most once. Also here
 * are the TColor conversions, the panel font, a shared slider style, and TRadioGroup's own column
 * layout.
 */
#include "ui/controls.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "ui/handler.h"

namespace swarm {

// The red byte is the lowest: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF, that is QColor(0,
// 128, 255).
QColor ToQColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// Repacks red into the low byte; the alpha is dropped.
TColor ToTColor(const QColor& c) {
    return static_cast<TColor>(c.red()) | static_cast<TColor>(c.green()) << 8 | static_cast<TColor>(c.blue()) << 16;
}

void SetWidgetColors(QWidget* w, TColor background, TColor text) {
    QPalette p = w->palette();
    const QColor bg = ToQColor(background);
    const QColor fg = ToQColor(text);
    p.setColor(QPalette::Window, bg);
    p.setColor(QPalette::WindowText, fg);
    w->setPalette(p);
    // Without auto-fill the Window colour set above would not be painted behind the widget.
    w->setAutoFillBackground(true);
}

QFont PanelFont(int pixelSize, bool bold) {
    // The panel's pixel layout is made for Tahoma's widths; where the machine
    // lacks it, DejaVu Sans Condensed comes closest.
    static const bool substituted = [] {
        QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans Condensed"));
        return true;
    }();
    (void)substituted;
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// --- TTrackBar

namespace {

// The track bars' thumb is 15 pixels long whatever the application style.
class TrackBarStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_SliderLength) return 15;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style is shared by every track bar. It is parented to the application object so that it is
// deleted with it; QPointer goes null then, and a new one is made on the next call.
QStyle* SharedTrackBarStyle() {
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new TrackBarStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setStyle(SharedTrackBarStyle());
    setTickPosition(QSlider::TicksBelow);
    setRange(0, 10);
    setPageStep(1);
    // Only the user's moves reach RunHandler; ChangeFromCode reports its own.
    connect(this, &QSlider::valueChanged, this, [this] {
        if (!fromCode_) RunHandler(OnChange);
    });
}

// Compares the value before and after apply(). For a bar at 8, SetMax(5) makes Qt pull the value
// to 5, and OnChange runs once; SetMax(20) leaves 8, and OnChange does not run. The call is
// direct, so an exception reaches whoever called the setter.
void TTrackBar::ChangeFromCode(const std::function<void()>& apply) {
    const int before = value();
    fromCode_ = true;
    apply();
    fromCode_ = false;
    if (value() != before && OnChange) OnChange();
}

void TTrackBar::SetMin(int min) {
    ChangeFromCode([&] { setMinimum(min); });
}

void TTrackBar::SetMax(int max) {
    ChangeFromCode([&] { setMaximum(max); });
}

void TTrackBar::SetPosition(int position) {
    // The clamp is explicit: with range 0..10, SetPosition(15) sets 10.
    ChangeFromCode([&] { setValue(std::clamp(position, minimum(), maximum())); });
}

// --- TRadioGroup

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(caption, parent), group_(new QButtonGroup(this)), columns_(std::max(1, columns)) {
    // Each button's id equals its index in buttons_, which is what itemIndex_ holds.
    group_->setExclusive(true);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], this);
        b->setFocusPolicy(Qt::TabFocus);
        group_->addButton(b, i);
        buttons_.push_back(b);
    }
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Skips code changes, the unchecked half of each switch (the old button also emits with
        // checked false), and a click on the item already selected.
        if (fromCode_ || !checked || id == itemIndex_) return;
        itemIndex_ = id;
        // A handler that runs the world keeps this click unfinished for as long
        // as the world runs, and Qt repaints the clicked item only once its click
        // returns: ask for the whole group to be repainted now.
        update();
        RunHandler(OnClick);
    });
}

QStringList TRadioGroup::Items() const {
    QStringList out;
    for (const QRadioButton* b : buttons_) out << b->text();
    return out;
}

void TRadioGroup::SetItemIndex(int index) {
    // With 3 items, -5 becomes -1 and 99 becomes 2; an empty group always clamps to -1.
    index = std::clamp(index, -1, Count() - 1);
    if (index == itemIndex_) return;
    fromCode_ = true;
    itemIndex_ = index;
    if (index < 0) {
        // An exclusive group will not let its checked button go unchecked, so exclusivity is off
        // while every button is cleared.
        group_->setExclusive(false);
        for (QRadioButton* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
    } else {
        buttons_[static_cast<size_t>(index)]->setChecked(true);
    }
    fromCode_ = false;
    // Only a newly checked item clicks; clearing the selection is silent.
    if (index >= 0 && OnClick) OnClick();
}

void TRadioGroup::resizeEvent(QResizeEvent* e) {
    QGroupBox::resizeEvent(e);
    LayOut();
}

void TRadioGroup::mousePressEvent(QMouseEvent* e) {
    // Accepting the press keeps it from reaching the parent widget's mouse handlers.
    e->accept();
}

// Items fill the columns top to bottom, then left to right, sharing the box
// evenly; where an even share would cut an item short, each column gets its
// widest item and the columns share what is left.
void TRadioGroup::LayOut() {
    // rows = ceil(n/columns_), and used is how many columns really hold items. With 5 items in 3
    // columns: rows 2, used 3. With 4 items in 3 columns: rows 2, used 2, while evenWidth still
    // divides by 3.
    if (buttons_.empty()) return;
    const int n = Count();
    const int rows = (n + columns_ - 1) / columns_;
    const int used = (n + rows - 1) / rows;
    const int left = 6;
    // top leaves room for the group's caption.
    const int top = fontMetrics().height() + 1;
    const int inner = std::max(1, width() - left - 2);
    const int evenWidth = std::max(1, inner / columns_);
    const int cellHeight = std::max(1, (height() - top - 3) / rows);

    std::vector<int> need(static_cast<size_t>(used), 0);
    for (int i = 0; i < n; ++i) {
        // Item i sits in column i / rows; need keeps the widest size hint of each column.
        int& w = need[static_cast<size_t>(i / rows)];
        w = std::max(w, buttons_[static_cast<size_t>(i)]->sizeHint().width());
    }
    const bool evenFits = std::all_of(need.begin(), need.end(), [&](int w) { return w <= evenWidth; });
    int needed = 0;
    for (int w : need) needed += w;
    std::vector<int> x(static_cast<size_t>(used) + 1, left);
    for (int c = 0; c < used; ++c) {
        int w = evenWidth;
        // With inner 200, two columns and need {120, 50}: the even 100 cuts the first, the total
        // 170 fits, so the leftover 30 is split into 135 and 65. A total over inner scales each
        // need by inner/needed instead.
        if (!evenFits)
            w = needed <= inner ? need[static_cast<size_t>(c)] + (inner - needed) / used
                                : need[static_cast<size_t>(c)] * inner / std::max(1, needed);
        x[static_cast<size_t>(c) + 1] = x[static_cast<size_t>(c)] + w;
    }
    for (int i = 0; i < n; ++i) {
        const auto c = static_cast<size_t>(i / rows);
        // Each button spans its column's bounds x[c]..x[c+1] and one row of cellHeight.
        buttons_[static_cast<size_t>(i)]->setGeometry(x[c], top + (i % rows) * cellHeight, x[c + 1] - x[c], cellHeight);
    }
}

// --- TEdit

TEdit::TEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    // A text set by the program is shown from its start, also in a box too narrow for it.
    setCursorPosition(0);
    // textEdited fires only for the user's typing; SetText calls OnChange itself.
    connect(this, &QLineEdit::textEdited, this, [this] { RunHandler(OnChange); });
    // textChanged fires for both the user's and the program's changes, so the tooltip tracks
    // either.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        if (textAsToolTip_) setToolTip(now);
    });
}

void TEdit::SetTextAsToolTip(bool on) {
    textAsToolTip_ = on;
    setToolTip(on ? text() : QString());
}

void TEdit::SetText(const QString& text) {
    // An unchanged text returns early, so OnChange runs only on a real change.
    if (text == this->text()) return;
    setText(text);
    setCursorPosition(0);
    if (OnChange) OnChange();
}

void TEdit::SetColors(TColor background, TColor text) {
    QPalette p = palette();
    p.setColor(QPalette::Base, ToQColor(background));
    p.setColor(QPalette::Text, ToQColor(text));
    setPalette(p);
}

void TEdit::keyPressEvent(QKeyEvent* e) {
    // Shortcuts (select all, copy, paste) are not typing.
    const bool shortcut = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Keys with an empty or non-printable text, such as Backspace and the arrows, always pass
    // through; only printable text with a non-digit is swallowed.
    if (numbersOnly_ && !isReadOnly() && !shortcut) {
        const QString t = e->text();
        const bool printable = !t.isEmpty() && t.at(0).isPrint();
        if (printable && !std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
            e->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    // The click counts only when the left button is released inside the box.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) RunHandler(OnClick);
}

// --- TButton

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    connect(this, &QPushButton::clicked, this, [this] { RunHandler(OnClick); });
}

void TButton::Click() {
    // Calls OnClick directly, without RunHandler, like the other changes made from code.
    if (OnClick) OnClick();
}

void TButton::SetWordWrap(bool on) {
    wordWrap_ = on;
    update();
}

void TButton::paintEvent(QPaintEvent* e) {
    if (!wordWrap_) {
        QPushButton::paintEvent(e);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    // The caption is cleared so that drawControl paints only the button's face; the caption is
    // then drawn wrapped, 3 and 2 pixels in from the sides and ends.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.drawItemText(rect().adjusted(3, 2, -3, -2), Qt::AlignCenter | Qt::TextWordWrap, option.palette, isEnabled(),
                         caption, QPalette::ButtonText);
}

// --- TPanel

TPanel::TPanel(const QString& caption, TColor color, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    SetWidgetColors(this, color, clBlack);
}

void TPanel::mousePressEvent(QMouseEvent* e) {
    // A release counts only after a left press on this panel that ends inside it, so dragging off
    // the panel cancels the click.
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    if (click) RunHandler(OnClick);
}

// --- TShape

TShape::TShape(QWidget* parent) : QWidget(parent) {
}

void TShape::SetBrushColor(TColor color) {
    brushColor_ = color;
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(ToQColor(brushColor_));
    // Shrinking by one pixel keeps the right and bottom outline inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// --- TLabel, TGroupBox

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    // Captions are shown as plain text, never read as rich text.
    setTextFormat(Qt::PlainText);
}

TGroupBox::TGroupBox(const QString& caption, TColor color, QWidget* parent) : QGroupBox(caption, parent) {
    SetWidgetColors(this, color, clWhite);
    // No context-menu event is sent; the menu comes from OnPopup on a right-button release
    // instead.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void TGroupBox::mousePressEvent(QMouseEvent* e) {
    e->accept();
    // The position is read before the handler runs; the event is accepted so the press stops at
    // this box.
    const QPoint pos = e->position().toPoint();
    RunHandler([&] {
        if (OnMouseDown) OnMouseDown(e->button(), e->modifiers(), pos.x(), pos.y());
    });
}

void TGroupBox::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    const QPoint pos = e->position().toPoint();
    RunHandler([&] {
        if (OnMouseMove) OnMouseMove(e->modifiers(), pos.x(), pos.y());
    });
}

void TGroupBox::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    const QPoint pos = e->position().toPoint();
    RunHandler([&] {
        if (OnMouseUp) OnMouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
    });
    // OnPopup runs after OnMouseUp, and is called directly rather than through RunHandler.
    if (e->button() == Qt::RightButton && OnPopup) OnPopup(e->globalPosition().toPoint());
}

}  // namespace swarm
