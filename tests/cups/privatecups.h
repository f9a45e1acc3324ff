// The private CUPS server of tests/cups/start-cups.sh, for the suites that
// print: started in a folder of the test's own, stopped by its process id.
// The suite's print support talks to it alone (CUPS_SERVER is its socket):
// with the server stopped, or never started, there is no default printer.
#pragma once

#include "testutil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/types.h>

namespace testutil {

class PrivateCups {
public:
    // Points the client side at `dir` and starts the server there. Returns
    // false where something it needs is not installed, or we are not root
    // (the reason is in missing()), and where it failed (in error()).
    bool start(const QString &dir)
    {
        qputenv("CUPS_SERVER", QFile::encodeName(dir + QStringLiteral("/cups.sock")));
        qputenv("CUPS_SERVERROOT", QFile::encodeName(dir));
        if (QStandardPaths::findExecutable(QStringLiteral("ipptool")).isEmpty()) {
            m_missing = "ipptool (cups-ipp-utils) is not installed";
            return false;
        }
        QProcess start;
        start.start(QStringLiteral("bash"), {script("start-cups.sh"), dir,
                                             QString::number(QCoreApplication::applicationPid())});
        if (!start.waitForFinished(60000)) {
            m_error = "start-cups.sh did not finish";
            return false;
        }
        if (start.exitCode() == 77) {
            m_missing = start.readAllStandardError().trimmed();
            return false;
        }
        if (start.exitCode() != 0) {
            m_error = start.readAllStandardError().trimmed();
            return false;
        }
        m_pid = pid_t(readAll(dir + QStringLiteral("/cupsd.pid")).trimmed().toLongLong());
        if (m_pid <= 0) {
            m_error = "no cupsd.pid";
            return false;
        }
        m_uri = QStringLiteral("ipp://%1/printers/PDF")
                    .arg(QString::fromLatin1(QUrl::toPercentEncoding(dir + QStringLiteral("/cups.sock"))));
        return true;
    }

    // Stops it (where it runs) and waits until it has gone.
    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        // cupsd is not our child (the script started it): wait until it has
        // gone or is only a zombie waiting for its new parent.
        const QString stat = QStringLiteral("/proc/%1/stat").arg(m_pid);
        for (int i = 0; i < 200; ++i) {
            const QByteArray line = readAll(stat);
            const qsizetype close = line.lastIndexOf(')');
            if (line.isEmpty() || (close >= 0 && line.mid(close + 2, 1) == "Z"))
                break;
            QTest::qWait(50);
        }
        m_pid = 0;
    }

    bool running() const { return m_pid > 0; }
    const QByteArray &missing() const { return m_missing; }
    const QByteArray &error() const { return m_error; }
    // The queue "PDF", the default printer, for ipptool.
    const QString &uri() const { return m_uri; }

    // The scripts beside this file.
    static QString script(const char *name)
    {
        return QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QLatin1Char('/') + QLatin1String(name);
    }

private:
    pid_t m_pid = 0;
    QString m_uri;
    QByteArray m_missing;
    QByteArray m_error;
};

} // namespace testutil
