#include "rtf/keptgroups.h"
#include "rtf/bookmarks.h"
#include "rtf/builder.h"
#include "rtf/kept.h"
#include "rtf/rtf.h"

namespace rtf {

namespace {
// Bounds of what a file's settings may keep: names of a section's or the
// document's settings, and bytes of a section's groups (there or in the
// document's settings).
constexpr int MaxSettings = 4096;
constexpr qsizetype MaxSectionBytes = 1 << 20;

// Settings of the whole document that writers put in the body too (after a
// \\pard, say): kept as the page set-up words are, the first of each.
bool isDocumentWord(QByteArrayView name)
{
    return name == "deftab" || name == "viewkind" || name == "viewscale" || name == "viewzk";
}
} // namespace

Kept KeptGroups::kind(W w)
{
    switch (w) {
    case W::info: case W::userprops: case W::docvar: case W::background: case W::mmathPr: return Kept::Document;
    case W::header: case W::headerl: case W::headerr: case W::headerf:
    case W::footer: case W::footerl: case W::footerr: case W::footerf: return Kept::HeaderFooter;
    case W::atnid: case W::atnauthor: case W::atnref: return Kept::NotePart;
    case W::footnote: return Kept::Footnote;
    case W::annotation: return Kept::Annotation;
    case W::shpgrp: case W::mmath: case W::moMathPara: case W::moMath: case W::flymaincnt:
        return Kept::Shape;
    case W::fldtitle: return Kept::FieldPart;
    case W::pnseclvl: return Kept::Section;
    default: return isMark(w) ? Kept::Mark : Kept::None;
    }
}

std::optional<QByteArray> KeptGroups::keep(Kept kind, W word, QByteArrayView bytes)
{
    switch (kind) {
    case Kept::Document:
        m_document += bytes;
        return std::nullopt;
    case Kept::HeaderFooter:
        // A later section's go with its first paragraph.
        if (m_sections > 0) {
            m_sectionHeaders += bytes;
            return std::nullopt;
        }
        // One of each kind: the first section's.
        if (!m_headerKinds.contains(word)) {
            m_headerKinds.append(word);
            m_headers += bytes;
        }
        return std::nullopt;
    case Kept::NotePart:
        m_noteParts += bytes;
        return std::nullopt;
    case Kept::Footnote: {
        // An automatic number is the reference's too: written before the note.
        QByteArray rtf;
        if (bytes.toByteArray().contains("\\chftn"))
            rtf = "{\\super\\chftn}";
        rtf += bytes;
        return rtf;
    }
    case Kept::Annotation: {
        QByteArray rtf = m_noteParts + "\\chatn";
        rtf += bytes;
        m_noteParts.clear();
        return rtf;
    }
    case Kept::Shape:
    case Kept::Mark:
        return bytes.toByteArray();
    case Kept::Section:
        // With the words of the section it is in; none past its first paragraph.
        if (m_area == Area::Document && m_pageSetup.size() < MaxSectionBytes)
            m_pageSetup += bytes;
        else if (m_area == Area::Section && m_sectionWords.size() < MaxSectionBytes)
            m_sectionWords += bytes;
        return std::nullopt;
    case Kept::FieldPart:
    case Kept::None:
        break;
    }
    return std::nullopt;
}

bool KeptGroups::bodyWord(QByteArrayView name, bool hasParam, int param, bool topLevel, bool namesFont)
{
    const bool page = isPageSetupWord(name);
    switch (topLevel ? m_area : Area::Body) {
    case Area::Section:
        // The section's start writes its \sectd.
        if (name == "sectd" || m_sectionNames.size() >= MaxSettings || m_sectionNames.contains(name.toByteArray()))
            return false;
        m_sectionNames.insert(name.toByteArray());
        m_sectionWords += '\\';
        m_sectionWords += name;
        if (hasParam)
            m_sectionWords += QByteArray::number(param);
        return false;
    case Area::Document:
        if (m_pageWords.size() >= MaxSettings)
            return false;
        break;
    case Area::Body:
        if (!page && !isDocumentWord(name))
            return false;
        break;
    }
    const QByteArray key = name.toByteArray();
    if (m_pageWords.contains(key))
        return false;
    m_pageWords.insert(key);
    m_pageSetup += '\\';
    m_pageSetup += name;
    if (hasParam) {
        const QByteArray number = QByteArray::number(param);
        if (namesFont)
            m_fontWords.append({m_pageSetup.size(), number.size(), param});
        m_pageSetup += number;
    }
    return page;
}

void KeptGroups::sectionBreak()
{
    if (m_sections >= 1000000)
        return;
    ++m_sections;
    m_sectionHeaders.clear();
    m_sectionWords.clear();
    m_sectionNames.clear();
    m_sectionStarts = true;
    m_area = Area::Section;
}

std::optional<std::pair<int, QByteArray>> KeptGroups::sectionStart()
{
    if (!m_sectionStarts)
        return std::nullopt;
    m_sectionStarts = false;
    return std::make_pair(m_sections, QByteArray("\\sectd") + m_sectionWords + m_sectionHeaders);
}

int KeptGroups::fontParam(const QString &name)
{
    if (!m_fontSet.contains(name)) {
        m_fontSet.insert(name);
        m_fonts.append(name);
    }
    return keptFontParam(name);
}

void KeptGroups::store(DocumentBuilder &builder, const std::function<int(int font)> &fontParam)
{
    builder.keep(DocumentGroupsProperty, m_document);
    // The fonts the settings name, by the parameters kept groups name them
    // by; a setting naming a font the table lacks goes.
    QByteArray settings;
    qsizetype from = 0;
    for (const FontWord &w : m_fontWords) {
        const int param = fontParam(w.font);
        const qsizetype wordStart = m_pageSetup.lastIndexOf('\\', w.at);
        if (param >= 0) {
            settings += QByteArrayView(m_pageSetup).sliced(from, w.at - from);
            settings += QByteArray::number(param);
        } else {
            settings += QByteArrayView(m_pageSetup).sliced(from, wordStart - from);
        }
        from = w.at + w.size;
    }
    settings += QByteArrayView(m_pageSetup).sliced(from);
    builder.keep(PageSetupProperty, settings);
    builder.keep(HeaderFooterProperty, m_headers);
    if (!m_fonts.isEmpty())
        builder.keep(KeptFontsProperty, QVariant(m_fonts));
}

} // namespace rtf
