#!/usr/bin/env python3
"""Two real Syncthing daemons share a folder with a notebook on the loopback address. Both sides add
an entry while the folder is paused on one of them; Syncthing keeps one version and leaves the other
as its conflict copy. `hushleaf-cli resolve` must then give one notebook with both entries, on both
machines, and no conflict copy beside it (the copy is kept with the backups).

Every wait polls Syncthing's REST API or the folders until the state is reached, with generous time
limits; a limit that runs out is a failure that says what did not happen. Skipped (status 77) only
when syncthing is not installed.

usage: syncthing_resolve.py HUSHLEAF_CLI NOTEBOOK PASSWORD
"""

import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77
LIMIT_SECONDS = 180
CONFLICT = re.compile(r"^notes\.sync-conflict-\d{8}-\d{6}-[A-Z2-7]{7}\.hushleaf$")


def fail(message):
    print("FAILED: " + message, file=sys.stderr)
    sys.exit(1)


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def wait_until(what, condition, poke=None):
    """Polls condition until it gives a true value, which it returns; poke runs between polls."""
    deadline = time.monotonic() + LIMIT_SECONDS
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            fail("waited %d s for %s" % (LIMIT_SECONDS, what))
        if poke:
            poke()
        time.sleep(0.2)


class Device:
    def __init__(self, root, name):
        self.name = name
        self.home = os.path.join(root, name, "config")
        self.folder = os.path.join(root, name, "sync")
        self.data_home = os.path.join(root, name, "data")
        os.makedirs(os.path.join(self.folder, ".stfolder"))
        out = subprocess.run(["syncthing", "generate", "--home=" + self.home, "--no-default-folder",
                              "--skip-port-probing"], capture_output=True, text=True, check=True)
        found = re.search(r"Device ID: ([A-Z0-9-]+)", out.stdout + out.stderr)
        if not found:
            fail("syncthing generate printed no device ID:\n" + out.stdout + out.stderr)
        self.id = found.group(1)
        self.port = free_port()
        self.gui_port = free_port()
        self.api_key = "hushleaf-test-" + name
        self.process = None

    def write_config(self, other):
        # Only the loopback address: no discovery, relays, NAT traversal, STUN, upgrades, usage or
        # crash reports. Scans run when the test asks for them.
        devices = "".join(
            '<device id="%s" name="%s" compression="metadata"><address>tcp://127.0.0.1:%d</address>'
            "</device>" % (d.id, d.name, d.port) for d in (self, other))
        config = f"""<configuration version="36">
  <folder id="notes" label="notes" path="{self.folder}" type="sendreceive" rescanIntervalS="3600"
          fsWatcherEnabled="false" ignorePerms="false" autoNormalize="true">
    <device id="{self.id}"></device><device id="{other.id}"></device>
    <minDiskFree unit="%">0</minDiskFree>
    <maxConflicts>10</maxConflicts>
  </folder>
  {devices}
  <gui enabled="true" tls="false"><address>127.0.0.1:{self.gui_port}</address>
    <apikey>{self.api_key}</apikey></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:{self.port}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <stunKeepaliveStartS>0</stunKeepaliveStartS>
    <urAccepted>-1</urAccepted>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <crashReportingEnabled>false</crashReportingEnabled>
    <startBrowser>false</startBrowser>
    <reconnectionIntervalS>1</reconnectionIntervalS>
    <minHomeDiskFree unit="%">0</minHomeDiskFree>
  </options>
</configuration>
"""
        with open(os.path.join(self.home, "config.xml"), "w") as out:
            out.write(config)

    def start(self, log):
        env = dict(os.environ, STNOUPGRADE="1", STNORESTART="1", STNODEFAULTFOLDER="1",
                   HOME=os.path.dirname(self.home))
        self.process = subprocess.Popen(
            ["syncthing", "serve", "--home=" + self.home, "--no-browser", "--no-restart",
             "--no-upgrade"], stdout=log, stderr=subprocess.STDOUT, env=env)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def rest(self, method, path, body=None):
        request = urllib.request.Request(
            "http://127.0.0.1:%d%s" % (self.gui_port, path), method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"X-API-Key": self.api_key, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as response:
            text = response.read().decode()
            return json.loads(text) if text.strip() else None

    def try_rest(self, method, path, body=None):
        try:
            return self.rest(method, path, body)
        except (urllib.error.URLError, ConnectionError, OSError):
            return None

    def scan(self):
        self.try_rest("POST", "/rest/db/scan?folder=notes")

    def pause(self, paused):
        self.rest("PATCH", "/rest/config/folders/notes", {"paused": paused})

    def notebook(self):
        return os.path.join(self.folder, "notes.hushleaf")

    def conflict_copies(self):
        return sorted(n for n in os.listdir(self.folder) if CONFLICT.match(n))

    def connected_to(self, other):
        connections = self.try_rest("GET", "/rest/system/connections")
        return bool(connections) and connections["connections"].get(other.id, {}).get("connected")

    def idle(self):
        status = self.try_rest("GET", "/rest/db/status?folder=notes")
        return bool(status) and status.get("state") == "idle" and status.get("needTotalItems") == 0


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) != 4:
        fail(__doc__)
    cli, fixture, password = sys.argv[1:]
    if not shutil.which("syncthing"):
        print("skipped: syncthing is not installed (Debian package syncthing)")
        return SKIP

    root = tempfile.mkdtemp(prefix="hushleaf-syncthing-")
    log_path = os.path.join(root, "syncthing.log")
    devices = []
    try:
        with open(log_path, "w") as log:
            a, b = Device(root, "a"), Device(root, "b")
            devices = [a, b]
            a.write_config(b)
            b.write_config(a)
            password_file = os.path.join(root, "pw")
            with open(os.open(password_file, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
                out.write(password + "\n")
            shutil.copyfile(fixture, a.notebook())
            for device in devices:
                device.start(log)
            wait_until("the two daemons to connect",
                       lambda: a.connected_to(b) and b.connected_to(a))

            def in_sync():
                return all(d.idle() for d in devices) and os.path.exists(b.notebook()) and \
                    read(a.notebook()) == read(b.notebook())

            def scan_both():
                for d in devices:
                    d.scan()

            wait_until("the notebook to reach b", in_sync, scan_both)

            def cli_run(device, *args, body=None):
                env = dict(os.environ, XDG_DATA_HOME=device.data_home)
                run = subprocess.run([cli, *args, "--password-file", password_file], input=body,
                                     capture_output=True, text=True, env=env)
                if run.returncode != 0:
                    fail("hushleaf-cli %s on %s: status %d\n%s%s" % (
                        " ".join(args), device.name, run.returncode, run.stdout, run.stderr))
                return run.stdout

            before = cli_run(a, "ls", a.notebook(), "--paths").splitlines()

            # b is offline for this folder while both change the notebook.
            b.pause(True)
            wait_until("the folder to pause on b",
                       lambda: b.rest("GET", "/rest/config/folders/notes")["paused"])
            cli_run(a, "add", a.notebook(), "Written on a", "--body-file", "-", body="from a\n")
            a.scan()
            cli_run(b, "add", b.notebook(), "Written on b", "--body-file", "-", body="from b\n")
            b.pause(False)

            # Syncthing keeps one version as notes.hushleaf and the other as its conflict copy,
            # which it then passes on like any file.
            holder = wait_until(
                "Syncthing's conflict copy",
                lambda: next((d for d in devices if d.conflict_copies()), None), scan_both)
            print("conflict copy on %s: %s" % (holder.name, holder.conflict_copies()))
            wait_until("the conflict to settle",
                       lambda: in_sync() and a.conflict_copies() == b.conflict_copies(), scan_both)

            out = cli_run(holder, "resolve", holder.notebook())
            print(out, end="")
            if holder.conflict_copies():
                fail("resolve left %s" % holder.conflict_copies())
            kept = os.listdir(os.path.join(holder.data_home, "Hushleaf", "backups"))
            if not any(".conflict." in name for name in kept):
                fail("the merged copy is not kept with the backups: %s" % kept)

            # The merged notebook and the copy's leaving the folder reach the other side too.
            wait_until("the merged notebook to reach both sides",
                       lambda: in_sync() and not a.conflict_copies() and not b.conflict_copies(),
                       scan_both)
            expected = sorted(before + ["Written on a", "Written on b"])
            for device in devices:
                paths = sorted(cli_run(device, "ls", device.notebook(), "--paths").splitlines())
                if paths != expected:
                    fail("%s has %s, expected %s" % (device.name, paths, expected))
                for title, body in (("Written on a", "from a\n"), ("Written on b", "from b\n")):
                    if cli_run(device, "cat", device.notebook(), title) != body:
                        fail("%s: the body of %s is not %r" % (device.name, title, body))
        print("one notebook with both entries on both sides, no conflict copy left")
        return 0
    except SystemExit:
        with open(log_path) as log:
            sys.stderr.write("--- syncthing log (last lines) ---\n" + "".join(log.readlines()[-60:]))
        raise
    finally:
        for device in devices:
            device.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
