#pragma once

// Every event handler runs behind one boundary: an exception thrown inside it
// is shown in the error box with its message and the program goes on. Qt never
// sees the exception.

#include <functional>

#include <QString>

namespace swarm {

using ErrorSink = std::function<void(const QString& message)>;

/// Where caught handler exceptions go; the main window points it at its error box.
/// Returns the sink that was installed before. An empty sink writes to stderr.
ErrorSink SetErrorSink(ErrorSink sink);

/// Runs a handler; any exception it throws goes to the error sink.
void RunHandler(const std::function<void()>& handler) noexcept;

/// The message of the exception being handled: what() of a std::exception,
/// empty for anything else.
QString CurrentExceptionMessage();

}  // namespace swarm
