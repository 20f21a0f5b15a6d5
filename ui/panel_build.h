#pragma once

// What the panel's builders share: the designed colours and small factories
// that make a control at its designed value, before any handler is attached.
// A control that shows a setting takes its name, range, first value and
// caption from the setting's row in SetupSettings().

#include <initializer_list>
#include <string_view>

#include <QRect>
#include <QString>
#include <QStringList>

#include "persist/setup.h"
#include "ui/controls.h"

namespace swarm::panel {

inline constexpr TColor kPanelColor = 0x655E4B;
inline constexpr TColor kGroupColor = 0x988D74;
inline constexpr TColor kRadioColor = 0x655E4B;
inline constexpr TColor kSmallRadioColor = 0x4A4537;
inline constexpr TColor kSettingEditColor = 0xD8EBF1;
inline constexpr TColor kLaunchColor = 0x783836;
inline constexpr TColor kLaunchInnerColor = 0xB45A58;
inline constexpr TColor kCloseColor = clRed;

template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

inline TButton* Button(const char* name, const QString& caption, QWidget* parent, const QRect& geometry) {
    auto* b = Named(new TButton(caption, parent), name);
    b->setGeometry(geometry);
    return b;
}

/// A setting edit: pale background, black text, read-only where it only mirrors.
inline TEdit* SettingEdit(const QString& text, QWidget* parent, bool mirror) {
    auto* e = new TEdit(text, parent);
    e->SetColors(kSettingEditColor, clBlack);
    e->setReadOnly(mirror);
    return e;
}

inline TRadioGroup* RadioGroup(const char* name, const QString& caption, const QStringList& items, int columns,
                               int itemIndex, TColor color, QWidget* parent) {
    auto* r = new TRadioGroup(caption, items, columns, parent);
    r->setObjectName(QString::fromLatin1(name));
    r->SetItemIndex(itemIndex);
    SetWidgetColors(r, color, clWhite);
    return r;
}

inline TTrackBar* TrackBar(const char* name, QWidget* parent, int min, int max, int position, int frequency) {
    auto* t = Named(new TTrackBar(parent), name);
    t->SetMin(min);
    t->SetMax(max);
    t->SetPosition(position);
    t->SetFrequency(frequency);
    return t;
}

inline TLabel* BoldLabel(const char* name, const QString& caption, QWidget* parent) {
    auto* l = Named(new TLabel(caption, parent), name);
    l->setFont(PanelFont(11, true));
    return l;
}

/// The setting's track bar: its range and first position as designed.
inline TTrackBar* SettingTrackBar(const SetupSetting& s, QWidget* parent, int frequency) {
    return TrackBar(s.Control, parent, s.ControlRange.Min, s.ControlRange.Max, s.ControlStart, frequency);
}

/// The edit that mirrors the setting's control, showing its first text.
inline TEdit* SettingMirror(const SetupSetting& s, QWidget* parent, bool mirrorOnly) {
    return Named(SettingEdit(QString::fromStdString(s.StartText), parent, mirrorOnly), s.Mirror);
}

/// The label beside the setting's track bar.
inline TLabel* SettingLabel(const SetupSetting& s, QWidget* parent) {
    return Named(new TLabel(QString::fromUtf8(s.Caption), parent), s.Label);
}

inline TLabel* SettingBoldLabel(const SetupSetting& s, QWidget* parent) {
    return BoldLabel(s.Label, QString::fromUtf8(s.Caption), parent);
}

/// The setting's radio group, titled and at its first item as designed.
inline TRadioGroup* SettingRadioGroup(const SetupSetting& s, const QStringList& items, int columns, TColor color,
                                      QWidget* parent) {
    return RadioGroup(s.Control, QString::fromUtf8(s.Caption), items, columns, s.ControlStart, color, parent);
}

inline QStringList Items(std::initializer_list<const char*> texts) {
    QStringList out;
    for (const char* t : texts) out << QString::fromUtf8(t);
    return out;
}

template <class Texts>
QStringList ItemsOf(const Texts& texts) {
    QStringList out;
    for (std::string_view t : texts) out << QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    return out;
}

}  // namespace swarm::panel
