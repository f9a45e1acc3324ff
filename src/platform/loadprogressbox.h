// The progress box of a long load, and the event loop's turns meanwhile.
//
// The box (modal to the window it is given, with a cancel button) shows only
// where the load takes longer than half a second. Events are processed every
// 25 ms while the file is read, and between the steps that follow the
// reading, each of which takes time linear in the document.
#pragma once

#include "platform/documentfile.h"

#include <QElapsedTimer>
#include <QProgressDialog>

namespace platform {

class LoadProgressBox {
public:
    explicit LoadProgressBox(QWidget *parent);

    // For loadDocument: lets the event loop run where its turn is due;
    // false once the user has cancelled.
    LoadProgress reporter();

    // Between two steps after the reading: lets the event loop run where it
    // has run before (a load that is long); false once the user has cancelled.
    bool betweenSteps();

private:
    bool processEvents(int step);

    QProgressDialog m_box;
    QElapsedTimer m_sinceEvents;
    bool m_eventsRan = false;
};

} // namespace platform
