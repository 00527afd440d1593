#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace quillora {

// A new start of this application once the running one has shut down. A second
// instance started earlier would only hand over to this one and exit, so the
// start waits for the last shutdown step, after the single-instance listener has
// closed and the store is released. Owned by the application, on the GUI thread.
class AppRelaunch {
public:
    // Starts a program detached; false when it could not be started.
    using Launcher = std::function<bool(const QString &program, const QStringList &arguments)>;

    explicit AppRelaunch(Launcher launcher = startDetached) : m_launcher(std::move(launcher)) {}

    void request() { m_requested = true; }
    bool isRequested() const { return m_requested; }

    // The last shutdown step: starts this application, with no arguments, when a
    // relaunch was requested. A failed start changes nothing; the process quits anyway.
    void launchIfRequested();

    static bool startDetached(const QString &program, const QStringList &arguments);

private:
    Launcher m_launcher;
    bool m_requested = false;
};

namespace LibraryImporter {
// Asks the application to quit, with `relaunch` requested so that it starts again.
void relaunch(AppRelaunch &relaunch);
} // namespace LibraryImporter

} // namespace quillora
