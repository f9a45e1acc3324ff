/*
 * Turns a list of styles into one QVariant, a list holding a map per style in the same order, and
 * back again. The two directions agree only through their string keys and value types, so a change
 * to one needs the same change in the other. A missing key raises no error: it reads as that
 * field's default.
 */
#include "rtf/keptstyles.h"

#include <QVariantMap>

namespace rtf {
namespace {

// Three states must survive: no colour named gives an invalid variant, "automatic" an empty
// string, and a real colour its name, so pure red becomes "#ff0000" (alpha is not kept).
QVariant colour(const std::optional<QColor> &c)
{
    if (!c)
        return QVariant();
    return c->isValid() ? QVariant(c->name()) : QVariant(QString());
}

std::optional<QColor> colour(const QVariant &v)
{
    // Tested before the text, since an invalid variant also converts to an empty string and would
    // pass for "automatic".
    if (!v.isValid())
        return std::nullopt;
    const QString name = v.toString();
    return name.isEmpty() ? QColor() : QColor(name);
}

} // namespace

QVariant toVariant(const QVector<KeptStyle> &styles)
{
    QVariantList list;
    list.reserve(styles.size());
    for (const KeptStyle &s : styles) {
        QVariantMap m;
        m.insert(QStringLiteral("character"), s.character);
        m.insert(QStringLiteral("number"), s.number);
        m.insert(QStringLiteral("basedOn"), s.basedOn);
        m.insert(QStringLiteral("next"), s.next);
        m.insert(QStringLiteral("additive"), s.additive);
        m.insert(QStringLiteral("name"), s.name);
        m.insert(QStringLiteral("words"), s.words);
        m.insert(QStringLiteral("font"), s.font);
        m.insert(QStringLiteral("rtlFont"), s.rtlFont);
        m.insert(QStringLiteral("foreground"), colour(s.foreground));
        m.insert(QStringLiteral("background"), colour(s.background));
        // Stored as the base QTextFormat, the type QVariant knows; the properties stay, and
        // toCharFormat() restores the type on reading.
        m.insert(QStringLiteral("chars"), QVariant::fromValue(QTextFormat(s.chars)));
        m.insert(QStringLiteral("hidden"), s.hidden);
        m.insert(QStringLiteral("block"), QVariant::fromValue(QTextFormat(s.block)));
        list.append(m);
    }
    return list;
}

QVector<KeptStyle> keptStyles(const QVariant &v)
{
    QVector<KeptStyle> out;
    // A variant that holds no list gives an empty one, hence no styles.
    const QVariantList list = v.toList();
    out.reserve(list.size());
    for (const QVariant &item : list) {
        const QVariantMap m = item.toMap();
        KeptStyle s;
        s.character = m.value(QStringLiteral("character")).toBool();
        s.number = m.value(QStringLiteral("number")).toInt();
        // The explicit -1 matters: a missing value would convert to 0, which is a possible style
        // number.
        s.basedOn = m.value(QStringLiteral("basedOn"), -1).toInt();
        s.next = m.value(QStringLiteral("next"), -1).toInt();
        s.additive = m.value(QStringLiteral("additive")).toBool();
        s.name = m.value(QStringLiteral("name")).toString();
        s.words = m.value(QStringLiteral("words")).toByteArray();
        s.font = m.value(QStringLiteral("font")).toString();
        s.rtlFont = m.value(QStringLiteral("rtlFont")).toString();
        s.foreground = colour(m.value(QStringLiteral("foreground")));
        s.background = colour(m.value(QStringLiteral("background")));
        s.chars = m.value(QStringLiteral("chars")).value<QTextFormat>().toCharFormat();
        s.hidden = m.value(QStringLiteral("hidden")).toBool();
        s.block = m.value(QStringLiteral("block")).value<QTextFormat>().toBlockFormat();
        out.append(s);
    }
    return out;
}

} // namespace rtf
