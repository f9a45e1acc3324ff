// Field instructions (\fldinst): the ones the reader acts on.
#pragma once

#include <QString>

namespace rtf {

// HYPERLINK "target" [\l "bookmark"]: the link the field's result gets
// ("target#bookmark"); empty for any other field. Nothing is fetched or
// checked: it is just text.
QString hyperlinkTarget(const QString &instruction);

} // namespace rtf
