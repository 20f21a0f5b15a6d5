#pragma once

// What the program remembers between runs, in the platform's usual place for
// preferences: the last folder of each file dialog, the MIDI output chosen and
// where the panel was. The world itself is not among them. A damaged store is
// ignored: every preference then reads as unset.

#include <optional>

#include <QPoint>
#include <QString>

namespace swarm::preferences {

/// The folder the dialogs sharing `key` last used; empty when none is kept.
QString Folder(const QString& key);
void SetFolder(const QString& key, const QString& folder);

/// The MIDI output chosen last, by name; empty when none was chosen.
QString MidiOutput();
void SetMidiOutput(const QString& name);

/// Where the panel was when the window closed.
std::optional<QPoint> PanelPosition();
void SetPanelPosition(QPoint at);

/// Whether the Measures window was open when the program last ran.
bool MeasuresOpen();
void SetMeasuresOpen(bool open);

/// Forgets every preference (for tests).
void Clear();

}  // namespace swarm::preferences
