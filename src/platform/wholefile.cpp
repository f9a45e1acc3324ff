#include "platform/wholefile.h"
#include "platform/error.h"
#include "platform/savewrite.h"

#include <QSaveFile>

#include <cerrno>
#include <cstring>

namespace platform {

void writeWholeFile(const QString &path, const QByteArray &bytes)
{
    const SaveInterruption stop = takeSaveInterruption();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString()));
    // Written through the descriptor, every count checked (a full disk or a
    // file size limit gives a short count, not an error, through QFileDevice);
    // commit() then flushes nothing of its own, syncs and renames.
    if (!writeContent(int(file.handle()), bytes, stop)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // Not committed: the file object removes its temporary file.
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(path, reason));
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

} // namespace platform
