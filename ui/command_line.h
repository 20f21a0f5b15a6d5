#pragma once

// The program's command line, one layer for every mode: the window
// (swarmlab [FILE], --help, --version) and the modes without a window, each
// one line of the table in command_line.cpp.

#include <iosfwd>
#include <span>

#include <QString>
#include <QStringList>

namespace swarm {

class TForm1;

/// A mode that runs without a window (and without a display).
struct CommandMode {
    /// "--render": an option that may stand anywhere and stays among the
    /// mode's arguments; "measure": a word that comes first and does not.
    const char* Name;
    /// Its line in "swarmlab --help".
    const char* Summary;
    /// Parses its own arguments (the program's name first) with its own
    /// QCommandLineParser, answers its own --help on `out`; returns the exit
    /// status: 0 done, 1 a file could not be read or written, 2 a usage error
    /// (with the usage on `err`). A QCoreApplication exists while it runs.
    int (*Main)(const QStringList& arguments, std::ostream& out, std::ostream& err);
    /// It draws plots (Qt Charts, off-screen): a QApplication of the off-screen platform exists instead.
    bool Plots = false;
};

/// Every mode but the window's.
std::span<const CommandMode> CommandModes();

/// The mode the arguments (the program's name first) ask for; null for the window.
const CommandMode* FindCommandMode(const QStringList& arguments);

/// What the mode's Main is given: the program's name, then the arguments
/// after a word mode's name (an option mode's arguments as they stand).
QStringList CommandModeArguments(const CommandMode& mode, const QStringList& arguments);

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action What = Action::Run;
    QString File;  ///< a set-up or population file to open; empty: the default world
    QString Text;  ///< the help, the version, or the error with the usage after it
    /// 0, or 2 for a command line the program does not understand.
    int ExitCode() const { return What == Action::Error ? 2 : 0; }
};

/// Reads the arguments, the program's name first. The toolkit's own options
/// (-platform NAME, -style NAME, ...) are accepted and left to it.
CommandLine ParseCommandLine(const QStringList& arguments);

/// Opens `file` once the window is up (the next turn of the event loop); a
/// file that cannot be opened shows its error box over the default world.
void OpenOnceShown(TForm1& form, const QString& file);

}  // namespace swarm
