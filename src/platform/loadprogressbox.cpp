#include "platform/loadprogressbox.h"

#include <QCoreApplication>

namespace platform {

namespace {

const QString LoadingText = QStringLiteral("Открываем документ...");
const QString LoadingCancelText = QStringLiteral("Отмена");
constexpr int LoadingShowAfterMs = 500;
constexpr int LoadingEventsEveryMs = 25;
constexpr int LoadingSteps = 1000;

} // namespace

LoadProgressBox::LoadProgressBox(QWidget *parent)
    : m_box(LoadingText, LoadingCancelText, 0, LoadingSteps, parent)
{
    m_box.setWindowModality(Qt::WindowModal);
    m_box.setAutoReset(false);
    m_box.setAutoClose(false);
    m_box.setMinimumDuration(LoadingShowAfterMs);
    m_box.setValue(0);   // starts the clock of the minimum duration
    m_sinceEvents.start();
}

bool LoadProgressBox::processEvents(int step)
{
    m_box.setValue(step);
    QCoreApplication::processEvents();
    m_sinceEvents.restart();
    m_eventsRan = true;
    return !m_box.wasCanceled();
}

LoadProgress LoadProgressBox::reporter()
{
    return [this](qint64 read, qint64 total) {
        if (m_sinceEvents.elapsed() < LoadingEventsEveryMs)
            return true;
        return processEvents(total > 0 ? int(read * LoadingSteps / total) : 0);
    };
}

bool LoadProgressBox::betweenSteps()
{
    return !m_eventsRan || processEvents(LoadingSteps);
}

} // namespace platform
