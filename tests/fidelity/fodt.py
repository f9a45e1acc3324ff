"""What LibreOffice read from a document, out of the flat ODT it saves.

soffice --convert-to fodt writes every format as an attribute of a named or
automatic style. This module resolves those styles (parent styles and the
default style of each family included) and turns the body into plain records:
paragraphs with their text, their runs of character formats and their
paragraph and list formats; tables with their grid; pictures with their shown
size; and the text of headers, footers, footnotes and endnotes.
"""

import re
import xml.etree.ElementTree as ET

NS = {
    'office': 'urn:oasis:names:tc:opendocument:xmlns:office:1.0',
    'style': 'urn:oasis:names:tc:opendocument:xmlns:style:1.0',
    'text': 'urn:oasis:names:tc:opendocument:xmlns:text:1.0',
    'table': 'urn:oasis:names:tc:opendocument:xmlns:table:1.0',
    'draw': 'urn:oasis:names:tc:opendocument:xmlns:drawing:1.0',
    'fo': 'urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0',
    'svg': 'urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0',
    'xlink': 'http://www.w3.org/1999/xlink',
    'loext': 'urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0',
}


def q(name):
    prefix, local = name.split(':')
    return '{%s}%s' % (NS[prefix], local)


# Tags and attributes used below, spelled once.
T_P, T_H, T_SPAN, T_A = q('text:p'), q('text:h'), q('text:span'), q('text:a')
T_S, T_TAB, T_BR = q('text:s'), q('text:tab'), q('text:line-break')
T_LIST, T_ITEM, T_HEADER = q('text:list'), q('text:list-item'), q('text:list-header')
T_NOTE, T_NOTE_BODY = q('text:note'), q('text:note-body')
T_TABLE, T_ROW, T_CELL, T_COVERED = q('table:table'), q('table:table-row'), q('table:table-cell'), q('table:covered-table-cell')
T_COLUMN = q('table:table-column')
T_FRAME, T_IMAGE, T_TEXTBOX = q('draw:frame'), q('draw:image'), q('draw:text-box')
# Drawing shapes: their text is paragraphs of their own, as a text box's; the
# layout of the file between their elements is no text of the paragraph.
T_SHAPES = {q('draw:' + n) for n in ('custom-shape', 'rect', 'ellipse', 'circle', 'line', 'polyline', 'polygon',
                                     'regular-polygon', 'path', 'connector', 'measure', 'g')}
A_STYLE = q('text:style-name')
A_TSTYLE = q('table:style-name')
A_NAME, A_FAMILY, A_PARENT = q('style:name'), q('style:family'), q('style:parent-style-name')
SKIPPED = {q('office:annotation'), q('office:annotation-end'), q('text:note-citation'),
           q('text:bookmark'), q('text:bookmark-start'), q('text:bookmark-end'),
           q('text:soft-page-break'), q('text:reference-mark-start'), q('text:reference-mark-end'),
           q('text:tracked-changes'), q('text:sequence-decls'), q('text:variable-decls'),
           q('office:forms'), q('text:alphabetical-index-mark'), q('text:toc-mark')}

POINTS = {'pt': 1.0, 'in': 72.0, 'cm': 72 / 2.54, 'mm': 72 / 25.4, 'pc': 12.0, 'px': 0.75}


def length(value):
    """A length in points, or None."""
    if not value:
        return None
    m = re.match(r'^\s*(-?[0-9.]+)\s*([a-z]*)', value)
    if not m:
        return None
    return float(m.group(1)) * POINTS.get(m.group(2) or 'pt', 1.0)


class Styles:
    """Named, automatic and default styles of one document, and its fonts."""

    def __init__(self, root):
        self.styles = {}      # (family, name) -> style element
        self.defaults = {}    # family -> default-style element
        self.lists = {}       # name -> text:list-style element
        self.named = set()    # (family, name) of the named styles (office:styles)
        self.fonts = {}       # font-face name -> family
        self._chains = {}
        for face in root.iter(q('style:font-face')):
            family = face.get(q('svg:font-family')) or face.get(A_NAME)
            self.fonts[face.get(A_NAME)] = family.strip().strip("'\"")
        for section in ('office:styles', 'office:automatic-styles'):
            for holder in root.iter(q(section)):
                for el in holder:
                    if el.tag == q('style:style'):
                        self.styles[(el.get(A_FAMILY), el.get(A_NAME))] = el
                        if section == 'office:styles':
                            self.named.add((el.get(A_FAMILY), el.get(A_NAME)))
                    elif el.tag == q('style:default-style'):
                        self.defaults[el.get(A_FAMILY)] = el
                    elif el.tag == q('text:list-style'):
                        self.lists[el.get(A_NAME)] = el
                self.automatic = section == 'office:automatic-styles'

    def chain(self, family, name):
        """Property layers of a style, most specific first: (element, is_default, is_automatic)."""
        key = (family, name)
        if key in self._chains:
            return self._chains[key]
        layers, seen = [], set()
        while name and (family, name) in self.styles and name not in seen:
            seen.add(name)
            el = self.styles[(family, name)]
            layers.append((el, False))
            name = el.get(A_PARENT)
        self._chains[key] = layers
        return layers

    def named_style(self, family, name):
        """The named style a paragraph is in: its own where it names one, else
        its automatic style's parent; "Standard" (the default) for none."""
        seen = set()
        while name and name not in seen:
            seen.add(name)
            if (family, name) in self.named:
                return name
            el = self.styles.get((family, name))
            name = el.get(A_PARENT) if el is not None else None
        return 'Standard'

    def default(self, family):
        el = self.defaults.get(family)
        return [(el, True)] if el is not None else []


def props(el, kind):
    """The attributes of one properties child (text, paragraph, ...) of a style."""
    p = el.find(q('style:%s-properties' % kind))
    return p.attrib if p is not None else {}


CHAR_KEYS = ('font', 'size', 'bold', 'italic', 'underline', 'strike', 'position', 'caps', 'color',
             'background', 'link')


def char_format(styles, layers, href):
    """Character format from text layers (most specific first). Font and size
    say whether they came from the default style alone: a file that names none."""
    attrs, origin = {}, {}
    size = None
    color = '#000000'
    for el, is_default in reversed(layers):
        a = props(el, 'text')
        if q('fo:color') in a:
            color = a[q('fo:color')].lower()
        if a.get(q('style:use-window-font-color')) == 'true':
            color = '#000000'   # "automatic": black on the white page, the same to a reader
        for k, v in a.items():
            attrs[k] = v
            origin[k] = is_default
        fs = a.get(q('fo:font-size'))
        if fs:
            if fs.endswith('%'):
                if size is not None:
                    size = size * float(fs[:-1]) / 100
            else:
                size = length(fs)
    f = {}
    name = attrs.get(q('style:font-name'))
    family = styles.fonts.get(name, name) if name else attrs.get(q('fo:font-family'), '')
    f['font'] = (family or '').strip("'\"")
    f['size'] = round(size, 1) if size is not None else None
    weight = attrs.get(q('fo:font-weight'), 'normal')
    f['bold'] = weight == 'bold' or (weight.isdigit() and int(weight) >= 600)
    f['italic'] = attrs.get(q('fo:font-style'), 'normal') in ('italic', 'oblique')
    ul = attrs.get(q('style:text-underline-style'), 'none')
    f['underline'] = 'none' if ul == 'none' else ul + '/' + attrs.get(q('style:text-underline-type'), 'single')
    st = attrs.get(q('style:text-line-through-style'), 'none')
    f['strike'] = 'none' if st == 'none' else attrs.get(q('style:text-line-through-type'), 'single')
    f['position'] = position(attrs.get(q('style:text-position')))
    if attrs.get(q('fo:text-transform')) == 'uppercase':
        f['caps'] = 'caps'
    elif attrs.get(q('fo:font-variant')) == 'small-caps':
        f['caps'] = 'smallcaps'
    else:
        f['caps'] = 'none'
    f['color'] = color
    bg = attrs.get(q('fo:background-color'), 'transparent').lower()
    f['background'] = 'none' if bg in ('transparent', '') else bg
    f['link'] = href or ''
    f['_font_default'] = origin.get(q('style:font-name'), origin.get(q('fo:font-family'), True))
    f['_size_default'] = origin.get(q('fo:font-size'), True)
    return f


def position(value):
    """Raised/lowered text as (offset %, scale %); 'super'/'sub' spelled as numbers."""
    if not value:
        return 'none'
    parts = value.split()
    off = {'super': '33%', 'sub': '-33%'}.get(parts[0], parts[0])
    scale = parts[1] if len(parts) > 1 else '100%'
    try:
        o = round(float(off.rstrip('%')))
        s = round(float(scale.rstrip('%')))
    except ValueError:
        return value
    return 'none' if o == 0 and s == 100 else '%d%%/%d%%' % (o, s)


def para_format(styles, style_name, list_ctx):
    layers = styles.chain('paragraph', style_name) + styles.default('paragraph')
    attrs, explicit = {}, set()
    for el, is_default in reversed(layers):
        for k, v in props(el, 'paragraph').items():
            attrs[k] = v
            if not is_default:
                explicit.add(k)
    align = attrs.get(q('fo:text-align'), 'start')
    align = {'start': 'left', 'end': 'right', 'left': 'left', 'right': 'right', 'center': 'center',
             'justify': 'justify'}.get(align, align)
    p = {'align': align}
    left = length(attrs.get(q('fo:margin-left'))) or 0.0
    first = length(attrs.get(q('fo:text-indent'))) or 0.0
    right = length(attrs.get(q('fo:margin-right'))) or 0.0
    p['list'] = None
    if list_ctx:
        lst, level = list_ctx
        label, l_left, l_first = list_label(styles, lst, level)
        # A list item's own indent beats its level's; else the level's counts.
        if q('fo:margin-left') not in explicit and l_left is not None:
            left = l_left
        if q('fo:text-indent') not in explicit and l_first is not None:
            first = l_first
        # An item with no label shows as a paragraph with its indent.
        p['list'] = (level, label) if label != ('none',) else None
    p['indent'] = (round(left, 1), round(first, 1), round(right, 1))
    p['pagebreak'] = attrs.get(q('fo:break-before')) == 'page'
    shade = attrs.get(q('fo:background-color'), 'transparent')
    p['shading'] = None if shade == 'transparent' else shade.lower()
    sides = []
    for side in ('top', 'left', 'bottom', 'right'):
        border = attrs.get(q('fo:border-' + side), attrs.get(q('fo:border'), 'none'))
        sides.append(None if border in ('none', '') or border.startswith('0pt') else border.lower())
    p['border'] = tuple(sides)
    p['style'] = styles.named_style('paragraph', style_name)
    return p, layers


def list_label(styles, list_style, level):
    """A level's label as LibreOffice shows it, and the level's indents."""
    el = styles.lists.get(list_style)
    if el is None:
        return ('none',), None, None
    for lv in el:
        if lv.get(q('text:level')) != str(level):
            continue
        left = first = None
        lp = lv.find(q('style:list-level-properties'))
        if lp is not None:
            la = lp.find(q('style:list-level-label-alignment'))
            if la is not None:
                left = length(la.get(q('fo:margin-left')))
                first = length(la.get(q('fo:text-indent')))
            else:
                before = length(lp.get(q('text:space-before'))) or 0.0
                width = length(lp.get(q('text:min-label-width'))) or 0.0
                left, first = before + width, -width
        if lv.tag == q('text:list-level-style-bullet'):
            # What a bullet level keeps as prefix and suffix is not shown.
            label = ('bullet', lv.get(q('text:bullet-char'), ''))
        elif lv.tag == q('text:list-level-style-number'):
            fmt = lv.get(q('style:num-format'), '')
            if not fmt:
                label = ('none',)
            else:
                label = ('number', fmt, lv.get(q('loext:num-list-format')) or '%s%%%s%%%s' % (
                    lv.get(q('style:num-prefix'), ''), lv.get(q('text:display-levels'), '1'),
                    lv.get(q('style:num-suffix'), '')))
        else:
            label = ('picture',)
        return label, left, first
    return ('none',), None, None


class Document:
    """One document as LibreOffice read it."""

    def __init__(self, path):
        root = ET.parse(path).getroot()
        self.styles = Styles(root)
        self.paragraphs = []   # dicts: text, runs [(text, format)], format
        self.tables = []       # dicts: rows, columns, spans, widths
        self.pictures = []     # (width pt, height pt)
        self.notes = {'footnote': [], 'endnote': []}
        self.headers, self.footers = [], []
        body = root.find(q('office:body'))
        text = body.find(q('office:text')) if body is not None else None
        if text is not None:
            self._flow(text, None, self.paragraphs)
        for page in root.iter(q('style:master-page')):
            for part in page:
                kind = part.tag.split('}')[1]
                texts = []
                self._flow(part, None, texts)
                joined = '\n'.join(p['text'] for p in texts).strip()
                if joined:
                    (self.headers if kind.startswith('header') else self.footers).append(joined)
        self.headers = sorted(set(self.headers))
        self.footers = sorted(set(self.footers))

    # The block level: paragraphs, headings, lists, tables, sections.
    def _flow(self, el, list_ctx, out, list_style=None, depth=0):
        for child in el:
            tag = child.tag
            if tag in (T_P, T_H):
                self._paragraph(child, list_ctx, out)
            elif tag == T_LIST:
                style = child.get(A_STYLE) or list_style
                for item in child:
                    if item.tag in (T_ITEM, T_HEADER):
                        ctx = (style, depth + 1) if item.tag == T_ITEM else None
                        self._flow(item, ctx, out, style, depth + 1)
            elif tag == T_TABLE:
                self._table(child, out)
            elif tag in SKIPPED:
                continue
            else:
                self._flow(child, list_ctx, out, list_style, depth)

    def _table(self, el, out):
        record = {'rows': 0, 'columns': 0, 'spans': [], 'widths': []}
        self.tables.append(record)
        widths = []
        for col in self._columns(el):
            n = int(col.get(q('table:number-columns-repeated'), '1'))
            st = self.styles.styles.get(('table-column', col.get(A_TSTYLE)))
            w = None
            if st is not None:
                a = props(st, 'table-column')
                rel = a.get(q('style:rel-column-width'))
                w = float(rel.rstrip('*')) if rel else length(a.get(q('style:column-width')))
            widths += [w] * min(n, 1000)
        record['columns'] = len(widths)
        if widths and all(w for w in widths):
            total = sum(widths)
            record['widths'] = [round(w / total, 3) for w in widths]
        r = 0
        for row in self._rows(el):
            c = 0
            for cell in row:
                if cell.tag == T_CELL:
                    rs = int(cell.get(q('table:number-rows-spanned'), '1'))
                    cs = int(cell.get(q('table:number-columns-spanned'), '1'))
                    if rs > 1 or cs > 1:
                        record['spans'].append((r, c, rs, cs))
                    self._flow(cell, None, out)
                    c += int(cell.get(q('table:number-columns-repeated'), '1'))
                elif cell.tag == T_COVERED:
                    c += int(cell.get(q('table:number-columns-repeated'), '1'))
            r += 1
        record['rows'] = r

    def _columns(self, el):
        for child in el:
            if child.tag == T_COLUMN:
                yield child
            elif child.tag in (q('table:table-header-columns'), q('table:table-columns'),
                               q('table:table-column-group')):
                yield from self._columns(child)

    def _rows(self, el):
        for child in el:
            if child.tag == T_ROW:
                yield child
            elif child.tag in (q('table:table-header-rows'), q('table:table-rows'), q('table:table-row-group')):
                yield from self._rows(child)

    # The inline level: runs of text with their character format.
    def _paragraph(self, el, list_ctx, out):
        fmt, layers = para_format(self.styles, el.get(A_STYLE), list_ctx)
        runs = []
        self._inline(el, [], layers, '', runs, out)
        # Adjacent runs of equal format are one run.
        merged = []
        for t, f in runs:
            if merged and merged[-1][1] == f:
                merged[-1] = (merged[-1][0] + t, f)
            elif t:
                merged.append((t, f))
        # LibreOffice reads a run of spaces in a file that names no generator,
        # or a Word one, as a six-per-em space before each space (Word's look);
        # the same bytes under any other generator as spaces. The file's text
        # is the same either way, so the pair counts as spaces.
        merged = [(t.replace('\u2006 ', ' '), f) for t, f in merged]
        out.append({'text': ''.join(t for t, _ in merged), 'runs': merged, 'format': fmt})

    def _inline(self, el, span_layers, para_layers, href, runs, out):
        cache = {}

        def fmt():
            key = id(span_layers[0][0]) if span_layers else None
            if key not in cache:
                cache[key] = char_format(self.styles, span_layers + para_layers, href)
            return cache[key]

        if el.text:
            runs.append((el.text, fmt()))
        for child in el:
            tag = child.tag
            if tag == T_SPAN:
                layers = self.styles.chain('text', child.get(A_STYLE)) + span_layers
                self._inline(child, layers, para_layers, href, runs, out)
            elif tag == T_A:
                layers = self.styles.chain('text', child.get(A_STYLE)) + span_layers
                self._inline(child, layers, para_layers, child.get(q('xlink:href'), ''), runs, out)
            elif tag == T_S:
                runs.append((' ' * int(child.get(q('text:c'), '1')), fmt()))
            elif tag == T_TAB:
                runs.append(('\t', fmt()))
            elif tag == T_BR:
                runs.append(('\n', fmt()))
            elif tag == T_NOTE:
                kind = child.get(q('text:note-class'), 'footnote')
                body = child.find(T_NOTE_BODY)
                texts = []
                if body is not None:
                    self._flow(body, None, texts)
                self.notes.setdefault(kind, []).append('\n'.join(p['text'] for p in texts))
            elif tag == T_FRAME:
                if child.find(T_IMAGE) is not None:
                    self.pictures.append((length(child.get(q('svg:width'))) or 0.0,
                                          length(child.get(q('svg:height'))) or 0.0))
                box = child.find(T_TEXTBOX)
                if box is not None:
                    self._flow(box, None, out)
            elif tag in T_SHAPES:
                self._flow(child, None, out)
            elif tag in SKIPPED:
                pass
            else:
                self._inline(child, span_layers, para_layers, href, runs, out)
            if child.tail:
                runs.append((child.tail, fmt()))
