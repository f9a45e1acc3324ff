#include "rtf/rtf.h"

namespace rtf {

int textWidthTwips(const QByteArray &pageSetup)
{
    int paper = 12240, left = 1800, right = 1800;
    // The words as the reader keeps them: "\paperw12240\margl1800...".
    const QList<QByteArray> words = pageSetup.split('\\');
    for (const QByteArray &word : words) {
        int digits = 0;
        while (digits < word.size() && !(word[digits] == '-' || (word[digits] >= '0' && word[digits] <= '9')))
            ++digits;
        const QByteArray name = word.left(digits);
        bool ok = false;
        const int value = word.mid(digits).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (name == "paperw")
            paper = value;
        else if (name == "margl")
            left = value;
        else if (name == "margr")
            right = value;
    }
    const int width = paper - left - right;
    return width >= 720 && width <= 31680 * 2 ? width : 8640;
}

} // namespace rtf
