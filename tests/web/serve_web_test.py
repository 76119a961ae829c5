#!/usr/bin/python3
"""tools/serve-web answers every request: a path it cannot map to a file (a
NUL in it) gets 400, not a dropped connection; the page's own files 200."""

import http.client
import os
import subprocess
import sys
import tempfile

SERVE_WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                         "serve-web")


def status(port, path):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    try:
        connection.request("GET", path)
        return connection.getresponse().status
    except (http.client.HTTPException, OSError) as error:
        return f"no answer ({error!r})"
    finally:
        connection.close()


def main():
    with tempfile.TemporaryDirectory(prefix="landform-serve-web-") as page:
        for name in ("index.html", "landform.wasm"):
            with open(os.path.join(page, name), "w") as file:
                file.write("x")
        server = subprocess.Popen([SERVE_WEB, page], stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline().strip().rsplit(":", 1)[1].rstrip("/"))
            failures = []
            for path, expected in (("/index.html", 200), ("/index.html%00.png", 400),
                                   ("/%00", 400), ("/landform.wasm", 200)):
                got = status(port, path)
                if got != expected:
                    failures.append(f"GET {path}: {got}, expected {expected}")
        finally:
            server.terminate()
            server.wait(timeout=10)
    print("\n".join(failures) or "serve-web answered every request as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
