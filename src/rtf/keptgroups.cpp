#include "rtf/keptgroups.h"
#include "rtf/builder.h"
#include "rtf/kept.h"
#include "rtf/rtf.h"

namespace rtf {

Kept KeptGroups::kind(W w)
{
    switch (w) {
    case W::info: case W::userprops: case W::docvar: case W::background: return Kept::Document;
    case W::header: case W::headerl: case W::headerr: case W::headerf:
    case W::footer: case W::footerl: case W::footerr: case W::footerf: return Kept::HeaderFooter;
    case W::atnid: case W::atnauthor: case W::atnref: return Kept::NotePart;
    case W::footnote: return Kept::Footnote;
    case W::annotation: return Kept::Annotation;
    case W::shpgrp: return Kept::Shape;
    default: return Kept::None;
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
        return bytes.toByteArray();
    case Kept::None:
        break;
    }
    return std::nullopt;
}

bool KeptGroups::pageWord(QByteArrayView name, bool hasParam, int param)
{
    if (!isPageSetupWord(name) || m_pageWords.contains(name))
        return false;
    m_pageWords.append(name.toByteArray());
    m_pageSetup += '\\';
    m_pageSetup += name;
    if (hasParam)
        m_pageSetup += QByteArray::number(param);
    return true;
}

void KeptGroups::sectionBreak()
{
    if (m_sections >= 1000000)
        return;
    ++m_sections;
    m_sectionHeaders.clear();
    m_sectionStarts = true;
}

std::optional<std::pair<int, QByteArray>> KeptGroups::sectionStart()
{
    if (!m_sectionStarts)
        return std::nullopt;
    m_sectionStarts = false;
    return std::make_pair(m_sections, QByteArray("\\sectd") + m_sectionHeaders);
}

int KeptGroups::fontParam(const QString &name)
{
    if (!m_fontSet.contains(name)) {
        m_fontSet.insert(name);
        m_fonts.append(name);
    }
    return keptFontParam(name);
}

void KeptGroups::store(DocumentBuilder &builder) const
{
    builder.keep(DocumentGroupsProperty, m_document);
    builder.keep(PageSetupProperty, m_pageSetup);
    builder.keep(HeaderFooterProperty, m_headers);
    if (!m_fonts.isEmpty())
        builder.keep(KeptFontsProperty, QVariant(m_fonts));
}

} // namespace rtf
