// Helpers for widget tests: a private settings folder for the test program, and a wait on the
// event loop whose time limit only guards against a hang.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QString>

#include <filesystem>
#include <functional>

namespace qx::test {

// The test program's settings go to settingsDir instead of the user's.
inline void UseTestSettings(const std::filesystem::path& settingsDir)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(settingsDir.string()));
    QCoreApplication::setOrganizationName("Kelmora");
    QCoreApplication::setApplicationName("QXLASER-test");
}

// Lets events run until done() holds; false when it still does not after 30 s.
inline bool WaitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace qx::test
