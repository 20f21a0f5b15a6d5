#pragma once

// The program's command line: swarmlab [FILE], --help, --version.

#include <QString>
#include <QStringList>

namespace swarm {

class TForm1;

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
