"""Printing a document to a private CUPS server's cups-pdf queue; the job's
title is read back over IPP."""

import atexit
import glob
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import urllib.parse

from pelinor_e2e import (Skip, button, check, click, editor, expect, main, start, text_of, type_text,
                         wait_for)

HERE = os.path.dirname(os.path.abspath(__file__))
CUPS = os.path.join(HERE, "..", "cups")


class PrintServer:
    """cupsd with one default queue "PDF", started by tests/cups/start-cups.sh."""

    def __init__(self):
        if shutil.which("ipptool") is None:
            raise Skip("ipptool (cups-ipp-utils) is not installed")
        # The server's filters run as lp and must reach its spool: keep it
        # out of the runner's private folder.
        self.root = tempfile.mkdtemp(prefix="pelinor-e2e-cups-", dir="/tmp")
        atexit.register(shutil.rmtree, self.root, True)   # where stop() is never reached
        started = subprocess.run(["bash", os.path.join(CUPS, "start-cups.sh"), self.root, str(os.getpid())],
                                 capture_output=True, text=True, timeout=60)
        if started.returncode == 77:
            raise Skip("no print server here: " + started.stderr.strip())
        check(started.returncode == 0, "start-cups.sh failed: " + started.stderr.strip())
        with open(os.path.join(self.root, "cupsd.pid")) as f:
            self.pid = int(f.read())
        self.socket = os.path.join(self.root, "cups.sock")
        self.env = {"CUPS_SERVER": self.socket, "CUPS_SERVERROOT": self.root}
        self.uri = "ipp://%s/printers/PDF" % urllib.parse.quote(self.socket, safe="")
        self.job_ids = set()

    def jobs(self):
        """(id, state, name) of every job of the queue."""
        out = subprocess.run(["ipptool", "-c", self.uri, os.path.join(CUPS, "get-jobs.test")],
                             capture_output=True, text=True, timeout=30, env=dict(os.environ, **self.env))
        jobs = []
        for line in out.stdout.splitlines()[1:]:
            fields = line.split(",", 3)
            if len(fields) == 4:
                jobs.append((int(fields[0]), fields[1], fields[3].strip('"')))
                self.job_ids.add(int(fields[0]))
        return jobs

    def stop(self):
        os.kill(self.pid, signal.SIGTERM)
        # The server is not our child: wait until it has gone (or is a zombie
        # waiting for its new parent) before its folder goes.
        wait_for(lambda: self.stopped(), timeout=10, what="the print server to stop")
        shutil.rmtree(self.root, ignore_errors=True)
        # cups-pdf writes each job into its owner's PDF folder; remove ours.
        home = pwd.getpwuid(os.getuid()).pw_dir
        for job in self.job_ids:
            for path in glob.glob(os.path.join(home, "PDF", "*-job_%d.pdf" % job)):
                os.remove(path)

    def stopped(self):
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except FileNotFoundError:
            return True


def test_print_job_title():
    """A never-saved document prints as one job titled "Новый текст.rtf"."""
    server = PrintServer()
    app = None
    try:
        app = start(env=server.env)
        frame = app.frame()
        window = app.new_document(frame)
        type_text("to the printer")
        expect(lambda: text_of(editor(window)), "to the printer", "the typed text")
        app.do_menu(frame, "Файл", "Печать")
        dialog = app.dialog("Print")
        click(button(dialog, "Print"))
        app.gone("Print")
        expect(lambda: [(name, state) for _, state, name in server.jobs()], [("Новый текст.rtf", "completed")],
               "the print jobs (title, state)")
        expect(lambda: text_of(editor(window)), "to the printer", "the text after printing")
    finally:
        if app is not None:
            app.quit()
        server.stop()


if __name__ == "__main__":
    sys.exit(main(test_print_job_title))
