// A picture in {\*\shppict} and the {\nonshppict} beside it that shows it to
// older readers: the latter is kept with the picture (PictureTwinProperty),
// so that a save writes the pair back. The pictures of a {\nonshppict} alone
// are the document's (their wrapping kept, PictureWrapProperty).
//
// Owns: the {\*\shppict} group being read and whether its picture showed,
// where the last one that showed ends, and the {\nonshppict} beside it.
// Promises: a {\nonshppict} counts as the twin only where nothing but blanks
// stands between it and the {\*\shppict} whose picture showed.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace rtf {

class PictureTwins {
public:
    explicit PictureTwins(QByteArrayView input) : m_input(input) {}

    // {\*\shppict opens in body text at `start`.
    void shppict(qsizetype start)
    {
        m_shppictStart = start;
        m_shppictShown = false;
    }
    // {\nonshppict opens in body text at `start`: true where it is the twin
    // of the picture just read (kept with it), false where its picture is the
    // document's.
    bool nonshppict(qsizetype start);
    // A picture of the group at `groupStart` shows, `alone`: in a lone
    // {\nonshppict}: how it was wrapped, if at all.
    QByteArray pictureShown(qsizetype groupStart, bool alone);
    // The group that opened at `start` closed at `end`: the twin's RTF, to
    // keep on the last picture, where it was the twin.
    std::optional<QByteArray> groupClosed(qsizetype start, qsizetype end);

private:
    QByteArrayView m_input;
    qsizetype m_shppictStart = -1;   // the {\*\shppict group being read
    bool m_shppictShown = false;     // and whether its picture showed
    qsizetype m_shppictEnd = -1;     // just after the last one whose picture showed
    qsizetype m_twinStart = -1;      // the {\nonshppict group beside it
};

} // namespace rtf
