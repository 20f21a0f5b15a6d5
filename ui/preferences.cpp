/*
 * Keeps the program's preferences in the platform's native per-user store through QSettings, under
 * keys grouped as "folders/", "midi/", "measures/" and "panel/". Getters go through Read, which
 * gives an empty QVariant when the store reports an error, and then check the stored type, so a
 * damaged store or a wrong-typed value reads as unset. Setters go through Write, which leaves an
 * erroring store untouched.
 */
#include "ui/preferences.h"

#include <QSettings>

namespace swarm::preferences {

namespace {

// A fresh QSettings each call, always naming the same organization and application, so every read
// and write reaches one store.
QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Swarmlab"),
                     QStringLiteral("Swarmlab"));
}

// A value of the store, or nothing when the store cannot be read.
QVariant Read(const QString& key) {
    const QSettings s = Store();
    if (s.status() != QSettings::NoError) return {};
    return s.value(key);
}

void Write(const QString& key, const QVariant& value) {
    QSettings s = Store();
    // A store that cannot be read is left alone rather than overwritten in part.
    if (s.status() != QSettings::NoError) return;
    s.setValue(key, value);
}

}  // namespace

QString Folder(const QString& key) {
    if (key.isEmpty()) return {};
    const QVariant v = Read(QStringLiteral("folders/") + key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void SetFolder(const QString& key, const QString& folder) {
    if (!key.isEmpty()) Write(QStringLiteral("folders/") + key, folder);
}

QString MidiOutput() {
    const QVariant v = Read(QStringLiteral("midi/output"));
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

void SetMidiOutput(const QString& name) {
    Write(QStringLiteral("midi/output"), name);
}

bool MeasuresOpen() {
    const QVariant v = Read(QStringLiteral("measures/open"));
    // Stored text "true" also counts as open; unset or anything else reads as closed.
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toString() == QStringLiteral("true");
}

void SetMeasuresOpen(bool open) {
    Write(QStringLiteral("measures/open"), open);
}

std::optional<QPoint> PanelPosition() {
    const QVariant x = Read(QStringLiteral("panel/x")), y = Read(QStringLiteral("panel/y"));
    bool okX = false, okY = false;
    // An unset key gives an invalid QVariant whose toInt fails, so one missing coordinate yields
    // nullopt rather than a point at 0.
    const int px = x.toInt(&okX), py = y.toInt(&okY);
    if (!okX || !okY) return std::nullopt;
    return QPoint(px, py);
}

void SetPanelPosition(QPoint at) {
    QSettings s = Store();
    if (s.status() != QSettings::NoError) return;
    s.setValue(QStringLiteral("panel/x"), at.x());
    s.setValue(QStringLiteral("panel/y"), at.y());
}

// Unlike the setters, clears without checking the store's status.
void Clear() {
    QSettings s = Store();
    s.clear();
}

}  // namespace swarm::preferences
