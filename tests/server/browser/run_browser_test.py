#!/usr/bin/env python3
"""Logs in to a server from headless Chromium over WebSocket.

Starts the server on a free loopback port, serves a page of our own that
logs in, chats, is kicked, logs in again and quits, and checks what the page
reports. Exits 77 (skipped) only when Chromium is missing or cannot start.
"""
import argparse
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "client_page.html")


def find_chromium():
    configured = os.environ.get("QUARROW_CHROMIUM")
    if configured:
        return configured
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


def start_server(binary, folder):
    log = open(os.path.join(folder, "server.log"), "w+")
    proc = subprocess.Popen([binary, "--port", "0", "--seed", "1"], cwd=folder, stderr=log,
                            stdout=subprocess.DEVNULL)
    deadline = time.time() + 60
    while time.time() < deadline:
        log.seek(0)
        text = log.read()
        marker = " listening on port "
        if marker in text:
            return proc, log, int(text.split(marker, 1)[1].split(":", 1)[0])
        if proc.poll() is not None:
            break
        time.sleep(0.05)
    proc.kill()
    log.seek(0)
    raise RuntimeError("server did not start:\n" + log.read())


class PageServer(http.server.ThreadingHTTPServer):
    def __init__(self):
        super().__init__(("127.0.0.1", 0), PageHandler)
        self.report = None
        self.fetched = threading.Event()
        self.reported = threading.Event()


class PageHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(PAGE, "rb") as f:
            body = f.read()
        self.server.fetched.set()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        length = min(int(self.headers.get("Content-Length", "0")), 1 << 20)
        self.server.report = json.loads(self.rfile.read(length) or b"null")
        self.send_response(204)
        self.end_headers()
        self.server.reported.set()

    def log_message(self, *args):
        pass


def chromium_command(chromium, profile, url):
    command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--user-data-dir=" + profile]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to start as root otherwise
    return command + [url]


def check(report, server_log):
    failures = []

    def expect(condition, text):
        if not condition:
            failures.append(text)

    expect(report.get("errors") == [], "page errors: %s" % report.get("errors"))
    expect(report.get("first") == [2, 1, 6, 13, 4, 104, 103, 3],
           "first packets %s" % report.get("first"))
    expect(report.get("joined"), "no join line")
    expect(report.get("chunks", 0) > 0, "no chunk arrived")
    expect(report.get("relayed"), "chat not relayed")
    expect(report.get("kickReason") == "Illegal characters in chat", "kick reason %r" % report.get("kickReason"))
    kick = report.get("kick") or {}
    expect(kick.get("code") == 1008 and kick.get("reason") == "Illegal characters in chat" and kick.get("wasClean"),
           "kick close %s" % kick)
    quit = report.get("quit") or {}
    expect(quit.get("code") == 1000 and quit.get("wasClean"), "quit close %s" % quit)
    expect("<BrowserBo> hello from the browser" in server_log, "chat line not in the server log")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--wait", type=float, default=60)
    args = parser.parse_args()
    chromium = find_chromium()
    if chromium is None:
        print("skipped: no Chromium on PATH (install the Debian package chromium, or set QUARROW_CHROMIUM)")
        return SKIP
    with tempfile.TemporaryDirectory(prefix="quarrow-browser-") as folder:
        server, log, port = start_server(args.server, folder)
        pages = PageServer()
        threading.Thread(target=pages.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/?port=%d" % (pages.server_address[1], port)
        browser = subprocess.Popen(chromium_command(chromium, os.path.join(folder, "profile"), url),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        deadline = time.time() + args.wait
        while time.time() < deadline and not pages.reported.is_set():
            if browser.poll() is not None and not pages.fetched.is_set():
                break
            time.sleep(0.05)
        if not pages.reported.is_set():
            os.killpg(browser.pid, signal.SIGKILL)
        else:
            os.killpg(browser.pid, signal.SIGTERM)
        browser_errors = browser.communicate()[1].decode(errors="replace")
        pages.shutdown()
        server.send_signal(signal.SIGTERM)
        status = server.wait(timeout=60)
        log.seek(0)
        server_log = log.read()
        if not pages.fetched.is_set():
            print("skipped: Chromium could not start:\n" + browser_errors[-2000:])
            return SKIP
        if not pages.reported.is_set():
            print("FAILED: the page reported nothing in %.0f s\n%s\n%s" % (args.wait, server_log, browser_errors[-2000:]))
            return 1
        print("page report: " + json.dumps(pages.report, indent=1))
        failures = check(pages.report, server_log)
        if status != 0:
            failures.append("server exit status %d" % status)
        for failure in failures:
            print("FAILED: " + failure)
        if failures:
            print(server_log)
            return 1
        print("browser check passed")
        return 0


if __name__ == "__main__":
    sys.exit(main())
