// Text as metafiles hold it: 8-bit strings in the code page of the font's
// character set (WMF, EXTTEXTOUTA), or UTF-16 (EXTTEXTOUTW).
#pragma once

#include <QByteArray>
#include <QString>

namespace metafile {

// `charset` a LOGFONT's lfCharSet; SYMBOL_CHARSET maps the Symbol font's
// letters and signs to their Unicode characters.
QString decodeText(const QByteArray &bytes, int charset);

} // namespace metafile
