#!/usr/bin/env python3
"""Fidelity of a read and a save, as LibreOffice sees it.

    measure.py --convert BUILD/pelinor-convert [--peers ours,libreoffice,abiword]
               [--first N] [--require KEY=PERCENT ...] [--report FILE] [--work DIR] INPUT...

INPUT: RTF files or folders of them. Each peer reads every document and saves
it as RTF (ours: pelinor-convert --to rtf; libreoffice: soffice --convert-to
rtf; abiword: abiword --to=rtf). LibreOffice then reads each original and each
saved copy to a flat ODT, in a few batches, and compare.py compares them.

Prints, per peer, the share of documents kept whole, each construct's share
(of the paragraphs, tables or pictures where it applies, and of the documents),
and the first differences of every document (--first per construct). --require KEY=PERCENT (KEY a
construct or "whole"; the share of documents) makes the exit status 1 when the
"ours" figure is below it; "crash" needs no failure to run pelinor-convert at
all, "saved" none to load and save.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402
import fodt  # noqa: E402

SOFFICE_BATCHES = 4          # concurrent soffice processes, each with its own profile
SOFFICE_TIMEOUT = 600        # seconds for one batch
SINGLE_TIMEOUT = 120         # seconds for one file retried alone
PEER_TIMEOUT = 120           # seconds for one file through pelinor-convert or abiword


def inputs(paths):
    files = []
    for p in paths:
        if os.path.isdir(p):
            for d, _, names in sorted(os.walk(p)):
                files += [os.path.join(d, n) for n in sorted(names) if n.lower().endswith('.rtf')]
        elif os.path.isfile(p):
            files.append(p)
    return files


def is_plain(path):
    # What the editor reads as plain text: anything that does not start as RTF.
    with open(path, 'rb') as f:
        return not f.read(5).startswith(b'{\\rtf')


def writer_of(path):
    """Which program wrote an RTF file, as far as it says."""
    with open(path, 'rb') as f:
        head = f.read(1 << 16)
    m = re.search(rb'\\\*\\generator ([A-Za-z]+)', head)
    name = m.group(1).decode() if m else ''
    if name in ('LibreOffice', 'OpenOffice'):
        return 'LibreOffice'
    if b'{\\*\\abi' in head:
        return 'AbiWord'
    if name in ('Microsoft', 'Msftedit', 'Riched'):
        return 'Word/WordPad'
    return 'other'


def names_for(files):
    """A short unique name per input: its place in the list and its base name."""
    out = []
    for n, f in enumerate(files):
        base = re.sub(r'[^A-Za-z0-9_-]+', '_', os.path.splitext(os.path.basename(f))[0])[:40]
        out.append('%03d_%s' % (n + 1, base))
    return out


def run_bounded(cmd, timeout, **kw):
    """Runs cmd in a process group of its own; at the time limit the whole group
    goes (soffice is a script whose office process would outlive it).
    Returns (returncode or None on time-out, stderr bytes)."""
    p = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True, **kw)
    try:
        _, err = p.communicate(timeout=timeout)
        return p.returncode, err
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return None, b''


def soffice(files, fmt, outdir, work, tag):
    """Converts files with soffice in SOFFICE_BATCHES concurrent batches; a file
    that stops a batch is retried alone, then given up. Returns {file: output}."""
    os.makedirs(outdir, exist_ok=True)
    ext = fmt.split(':')[0]

    def out_of(f):
        return os.path.join(outdir, os.path.splitext(os.path.basename(f))[0] + '.' + ext)

    def run(batch, profile, timeout):
        cmd = ['soffice', '--headless', '--norestore', '-env:UserInstallation=file://' + profile,
               '--convert-to', fmt, '--outdir', outdir] + batch
        run_bounded(cmd, timeout)

    def batch_worker(k, batch):
        profile = os.path.join(work, 'profile-%s-%d' % (tag, k))
        left = list(batch)
        while left:
            run(left, profile, SOFFICE_TIMEOUT)
            done = [f for f in left if os.path.exists(out_of(f))]
            if not done:
                # The first file stopped the batch: alone it may still convert.
                run(left[:1], profile, SINGLE_TIMEOUT)
                left = left[1:]
                continue
            last = max(left.index(f) for f in done)
            left = left[last + 1:]

    chunks = [files[k::SOFFICE_BATCHES] for k in range(SOFFICE_BATCHES)]
    with concurrent.futures.ThreadPoolExecutor(SOFFICE_BATCHES) as pool:
        list(pool.map(batch_worker, range(len(chunks)), chunks))
    return {f: out_of(f) for f in files if os.path.exists(out_of(f))}


def run_peer(peer, src, dst, convert):
    """Saves src as RTF dst with one peer; returns None or the failure."""
    if peer == 'ours':
        cmd = [convert, '--to', 'rtf', src, dst]
    elif peer == 'abiword':
        cmd = ['abiword', '--to=rtf', '-o', dst, src]
    else:
        raise ValueError(peer)
    rc, err = run_bounded(cmd, PEER_TIMEOUT, env=dict(os.environ, QT_QPA_PLATFORM='offscreen'))
    if rc is None:
        return 'timed out'
    if rc < 0:
        return 'crashed (signal %d)' % -rc
    if rc != 0 or not os.path.exists(dst):
        message = err.decode('utf-8', 'replace').strip().replace(os.path.dirname(src) + '/', '')
        return 'failed: ' + message[:200]
    return None


class PeerReport:
    def __init__(self, peer):
        self.peer = peer
        self.docs = []   # (name, result or None, failure)

    def shares(self):
        """{key: (kept units, units, kept docs, docs)}"""
        out = {}
        for key in compare.KEYS:
            u = ku = d = kd = 0
            for _, res, _ in self.docs:
                if res is None or res.total[key] == 0:
                    continue
                u += res.total[key]
                ku += res.kept[key]
                d += 1
                kd += res.kept[key] == res.total[key]
            out[key] = (ku, u, kd, d)
        return out

    def whole(self):
        return sum(1 for _, res, fail in self.docs if res is not None and not res.lost()), len(self.docs)


def pct(a, b):
    return '%5.1f %%' % (100.0 * a / b) if b else '    -  '


def print_summary(reports, out):
    """Side by side: each construct's share of units and of documents, per peer."""
    shares = [r.shares() for r in reports]
    out.write('\n| construct | ' + ' | '.join('%s: units | documents' % r.peer for r in reports) + ' |\n')
    out.write('|---|' + '---|---|' * len(reports) + '\n')
    wholes = [r.whole() for r in reports]
    out.write('| **kept whole** | ' + ' | '.join('| %s' % pct(w, n).strip() for w, n in wholes) + ' |\n')
    for key in compare.KEYS:
        if not any(s[key][3] for s in shares):
            continue
        cells = ['%s | %s' % (pct(ku, u).strip(), pct(kd, d).strip()) for ku, u, kd, d in (s[key] for s in shares)]
        out.write('| %s | %s |\n' % (key, ' | '.join(cells)))


def print_writers(reports, writers, out):
    """Documents kept whole, by the program that wrote the original."""
    groups = sorted(set(writers.values()))
    out.write('\n| written by | documents | ' + ' | '.join('%s: kept whole' % r.peer for r in reports) + ' |\n')
    out.write('|---|---|' + '---|' * len(reports) + '\n')
    for g in groups:
        cells = []
        for r in reports:
            docs = [(res, fail) for name, res, fail in r.docs if writers.get(name) == g]
            whole = sum(1 for res, _ in docs if res is not None and not res.lost())
            cells.append('%s (%d)' % (pct(whole, len(docs)).strip(), whole))
        n = sum(1 for name, _, _ in reports[0].docs if writers.get(name) == g)
        out.write('| %s | %d | %s |\n' % (g, n, ' | '.join(cells)))


def print_report(reports, first, out, writers=None):
    print_summary(reports, out)
    if writers:
        print_writers(reports, writers, out)
    for rep in reports:
        w, n = rep.whole()
        failures = [(name, fail) for name, _, fail in rep.docs if fail]
        out.write('\n## %s: %d documents, %s kept whole (%d)\n\n' % (rep.peer, n, pct(w, n).strip(), w))
        if failures:
            out.write('%d not saved or not read back: %s\n\n' % (
                len(failures), '; '.join('%s (%s)' % f for f in failures[:10])))
        out.write('| construct | units kept | share | documents kept | share |\n|---|---|---|---|---|\n')
        for key, (ku, u, kd, d) in rep.shares().items():
            if d:
                out.write('| %s | %d / %d | %s | %d / %d | %s |\n' % (key, ku, u, pct(ku, u), kd, d, pct(kd, d)))
    ours = next((r for r in reports if r.peer == 'ours'), None)
    if ours and first:
        out.write('\n## First differences per document (ours)\n\n')
        for name, res, fail in ours.docs:
            if fail:
                out.write('- %s: %s\n' % (name, fail))
            elif res.lost():
                out.write('- %s: lost %s\n' % (name, ', '.join(res.lost())))
                # The first differences of each construct lost, so none hides another.
                shown = {}
                for d in res.differences:
                    key = d.split(':', 1)[0]
                    if shown.get(key, 0) < first:
                        shown[key] = shown.get(key, 0) + 1
                        out.write('    - %s\n' % d)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('--convert', required=True)
    ap.add_argument('--peers', default='ours,libreoffice')
    ap.add_argument('--first', type=int, default=1, help='differences listed per document and construct')
    ap.add_argument('--require', action='append', default=[])
    ap.add_argument('--report')
    ap.add_argument('--work')
    ap.add_argument('inputs', nargs='+')
    args = ap.parse_args()
    peers = [p for p in args.peers.split(',') if p]
    if 'abiword' in peers and not shutil.which('abiword'):
        print('abiword not installed: left out')
        peers.remove('abiword')

    started = time.time()
    work = args.work or tempfile.mkdtemp(prefix='pelinor-fidelity-')
    os.makedirs(work, exist_ok=True)
    files = inputs(args.inputs)
    names = names_for(files)
    rtf = os.path.join(work, 'rtf')
    os.makedirs(rtf, exist_ok=True)
    originals = []
    for f, name in zip(files, names):
        dst = os.path.join(rtf, name + '.orig.rtf')
        shutil.copyfile(f, dst)
        originals.append(dst)

    saved, failed = {p: {} for p in peers}, {p: {} for p in peers}
    jobs = []
    with concurrent.futures.ThreadPoolExecutor(6) as pool:
        for peer in peers:
            if peer == 'libreoffice':
                continue
            for name, src in zip(names, originals):
                dst = os.path.join(rtf, '%s.%s.rtf' % (name, peer))
                jobs.append((peer, name, dst, pool.submit(run_peer, peer, src, dst, args.convert)))
        for peer, name, dst, fut in jobs:
            fail = fut.result()
            (failed[peer].__setitem__(name, fail) if fail else saved[peer].__setitem__(name, dst))
    if 'libreoffice' in peers:
        lo_dir = os.path.join(work, 'lo')
        got = soffice(originals, 'rtf', lo_dir, work, 'rtf')
        for name, src in zip(names, originals):
            if src in got:
                dst = os.path.join(rtf, name + '.libreoffice.rtf')
                shutil.move(got[src], dst)
                saved['libreoffice'][name] = dst
            else:
                failed['libreoffice'][name] = 'LibreOffice did not save it'
    converted = time.time()

    def read_as_original(copies, tag):
        """LibreOffice reads each copy ({name: file}) from where it reads the
        original, under the same name (one pass per peer), so that a FILENAME
        field in a header shows the same path for both. Returns {file: flat ODT}."""
        place = os.path.join(work, 'read')
        os.makedirs(place, exist_ok=True)
        staged = {}
        for name, src in copies.items():
            dst = os.path.join(place, name + '.rtf')
            shutil.copyfile(src, dst)
            staged[dst] = src
        got = soffice(list(staged), 'fodt', os.path.join(work, 'fodt', tag), work, 'fodt')
        for dst in staged:
            os.remove(dst)
        return {staged[d]: out for d, out in got.items()}

    flat = read_as_original(dict(zip(names, originals)), 'orig')
    for peer in peers:
        flat.update(read_as_original(saved[peer], peer))
    read = time.time()

    reports = []
    unreadable = [n for n, o in zip(names, originals) if o not in flat]
    for peer in peers:
        rep = PeerReport(peer)
        for name, orig in zip(names, originals):
            if orig not in flat:
                continue   # LibreOffice cannot read the original: nothing to compare with
            if name in failed[peer]:
                rep.docs.append((name, None, failed[peer][name]))
                continue
            copy = saved[peer][name]
            if copy not in flat:
                rep.docs.append((name, None, 'LibreOffice cannot read the saved copy'))
                continue
            try:
                res = compare.compare(fodt.Document(flat[orig]), fodt.Document(flat[copy]), is_plain(orig))
            except Exception as e:   # a flat ODT we cannot parse is a fault of this tool: say so
                rep.docs.append((name, None, 'comparison failed: %r' % e))
                continue
            rep.docs.append((name, res, None))
        reports.append(rep)
    done = time.time()

    class Tee:
        def __init__(self, *outs):
            self.outs = outs

        def write(self, s):
            for o in self.outs:
                o.write(s)

    outs = [sys.stdout]
    report_file = open(args.report, 'w', encoding='utf-8') if args.report else None
    if report_file:
        outs.append(report_file)
    out = Tee(*outs)
    out.write('# Fidelity: %d documents (%s)\n' % (len(files), ', '.join(args.inputs)))
    out.write('\nTimes: peers save %.0f s, LibreOffice reads %.0f s, comparison %.0f s.\n' % (
        converted - started, read - converted, done - read))
    if unreadable:
        out.write('\nLibreOffice cannot read %d originals (left out): %s\n' % (len(unreadable), ', '.join(unreadable)))
    print_report(reports, args.first, out, {n: writer_of(o) for n, o in zip(names, originals)})
    if report_file:
        report_file.close()

    status = 0
    ours = next((r for r in reports if r.peer == 'ours'), None)
    for req in args.require:
        key, _, value = req.partition('=')
        need = float(value)
        if ours is None:
            break
        if key == 'crash':
            bad = [n for n, _, f in ours.docs if f and ('crash' in f or 'timed out' in f)]
            have = 100.0 * (len(ours.docs) - len(bad)) / max(1, len(ours.docs))
        elif key == 'saved':
            bad = [n for n, _, f in ours.docs if f]
            have = 100.0 * (len(ours.docs) - len(bad)) / max(1, len(ours.docs))
        elif key == 'whole':
            w, n = ours.whole()
            have = 100.0 * w / max(1, n)
        else:
            _, _, kd, d = ours.shares()[key]
            have = 100.0 * kd / d if d else 100.0
        if have + 1e-9 < need:
            print('FAIL: %s kept in %.1f %% of documents, %.1f %% required' % (key, have, need))
            status = 1
    if not args.work:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == '__main__':
    sys.exit(main())
