#pragma once

#include <QObject>

#include <memory>

namespace quillora {

// What the updater needs of an update framework: whether a check may start now,
// told again at each change, and a check the user asked for.
class UpdaterController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdates() = 0;

signals:
    void canCheckForUpdatesChanged();
};

// This system installs its updates through the package manager; the application
// has no update framework of its own, so this controller can never check.
class NoUpdaterController : public UpdaterController {
    Q_OBJECT
public:
    using UpdaterController::UpdaterController;

    bool canCheckForUpdates() const override { return false; }
    void checkForUpdates() override {}
};

// Starts the update controller once per process and republishes whether a check
// may start, for the "Check for Updates…" menu item. One shared instance on the
// GUI thread, made at start-up right after the database.
class AppUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
public:
    explicit AppUpdater(std::unique_ptr<UpdaterController> controller, QObject *parent = nullptr);

    // The instance over the controller this system has (one that never checks).
    static AppUpdater &shared();

    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    Q_INVOKABLE void checkForUpdates();

signals:
    void canCheckForUpdatesChanged();

private:
    void setCanCheckForUpdates(bool value);

    std::unique_ptr<UpdaterController> m_controller;
    bool m_canCheckForUpdates = false;
};

} // namespace quillora
