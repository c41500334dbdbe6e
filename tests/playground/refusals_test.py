"""Each request that POST /api/run and GET /api/compilers refuse, with its
status, and the order in which the checks answer where several apply: Host,
Origin, token, type, size, names. Each request differs from one that runs
by the one fault it names, so that without its check it would run."""

import json
import os
import re
import select
import signal
import socket
import time
import unittest
from collections.abc import Mapping, Sequence
from pathlib import Path

from playground_harness import DEADLINE, SOURCE_DIR, Server, main

PROGRAM = '#include "lifetimes.hpp"\nstd::int32_t A::count = 0;\nint main() { A a; }\n'
FOREIGN_ORIGIN = "http://example.com"


OVER_THE_LIMIT = str(512 * 1024 + 1)


UNITS = {"": 1, "s": 1, "KiB": 1024, "MiB": 1024 ** 2, "GiB": 1024 ** 3}


def limits_stated(hacking: Path) -> dict[str, int]:
    """The table of limits in HACKING.md: each `name` with its default, a
    number and a unit."""
    stated = {}
    for line in hacking.read_text(encoding="utf-8").splitlines():
        if found := re.match(r"^\| `([a-z_.]+)` \| ([\d,]+) ?(s|KiB|MiB|GiB)? \|", line):
            stated[found[1]] = int(found[2].replace(",", "")) * UNITS[found[3] or ""]
    return stated


def body(files: Sequence[Mapping[str, object]] | None = None, **fields: object) -> bytes:
    files = files if files is not None else [{"name": "main.cpp", "text": PROGRAM}]
    return json.dumps({"files": files, **fields}).encode()


def named(*names: str) -> list[dict[str, str]]:
    return [{"name": "main.cpp", "text": PROGRAM}] + [{"name": name, "text": ""} for name in names]


class Refusals(unittest.TestCase):
    server: Server

    @classmethod
    def setUpClass(cls) -> None:
        cls.server = Server()

    @classmethod
    def tearDownClass(cls) -> None:
        cls.server.stop()

    def post(self, content: bytes | None, **headers: str | None) -> tuple[int, str]:
        """POST /api/run with a good request's headers, less or changed by
        `headers` (X_Lifetimes_Token for X-Lifetimes-Token). A body over
        the limit is only announced by its Content-Length, never sent: were
        it read, the request would wait for it until the deadline."""
        sent: dict[str, str | None] = {**self.server.run_headers(),
                                       **{name.replace("_", "-"): value for name, value in headers.items()}}
        status, answer_headers, answer = self.server.request("POST", "/api/run", content, sent)
        self.assertFalse([name for name in answer_headers if name.lower().startswith("access-control")])
        return status, json.loads(answer).get("error", "") if status != 200 else ""

    def test_a_good_request_runs(self) -> None:
        # The base the refusals below change: with no Origin, as a script
        # sends it, and with the server's own.
        port = self.server.port
        for origin in (None, f"http://127.0.0.1:{port}", f"http://localhost:{port}"):
            with self.subTest(origin=origin):
                self.assertEqual(self.post(body(), Origin=origin), (200, ""))

    def test_each_refusal_has_its_status(self) -> None:
        port = self.server.port
        cases: list[tuple[str, dict[str, str | None], bytes | None, int]] = [
            ("another name for the address", dict(Host=f"rebound.example:{port}"), body(), 403),
            ("another port", dict(Host=f"127.0.0.1:{port + 1}"), body(), 403),
            ("no Host", dict(Host=None), body(), 403),
            ("another site's page", dict(Origin=FOREIGN_ORIGIN), body(), 403),
            ("a page of another port", dict(Origin=f"http://127.0.0.1:{port + 1}"), body(), 403),
            ("a sandboxed frame", dict(Origin="null"), body(), 403),
            ("no token", dict(X_Lifetimes_Token=None), body(), 403),
            ("a wrong token", dict(X_Lifetimes_Token=self.server.token[:-1] + "x"), body(), 403),
            ("a form's type", dict(Content_Type="application/x-www-form-urlencoded"), body(), 415),
            ("text", dict(Content_Type="text/plain"), body(), 415),
            ("a body over 512 KiB", dict(Content_Length=OVER_THE_LIMIT), None, 413),
            ("no length", dict(Content_Length=None), None, 413),
            ("a name with a folder", {}, body(named("include/a.hpp")), 400),
            ("a name that climbs", {}, body(named("..")), 400),
            ("a name that reads as an option", {}, body(named("-o.cpp")), 400),
            ("a name that reads as a file of options", {}, body(named("@options.cpp")), 400),
            ("a hidden name", {}, body(named(".gdbinit")), 400),
            ("over 64 KiB of source", {},
             body([{"name": "main.cpp", "text": PROGRAM + "//" + "x" * 64 * 1024}]), 413),
            ("17 files", {}, body(named(*(f"h{n}.hpp" for n in range(16)))), 400),
            ("a name of 300 characters", {}, body(named("x" * 296 + ".hpp")), 400),
            ("a name that is a number", {}, body([{"name": 5, "text": PROGRAM}]), 400),
            ("a standard that is a list", {}, body(standard=[]), 400),
            ("a compiler that is a number", {}, body(compiler=5), 400),
            ("files that are a string", {}, json.dumps({"files": "main.cpp"}).encode(), 400),
            ("a length with a digit not ASCII", dict(Content_Length="1\u00b2"), None, 400),
            ("a body that is not UTF-8", {}, b'{"files": "\xff"}', 400),
        ]
        for case, headers, content, status in cases:
            with self.subTest(case):
                self.assertEqual(self.post(content, **headers)[0], status)
        self.assertEqual(self.server.leftovers(), [])

    def test_a_request_that_breaks_its_schema_is_told_the_field(self) -> None:
        # The sentence quotes a value only in part: a request may hold one
        # of half a megabyte.
        for case, content, field in [
                ("files that are a long string", json.dumps({"files": "x" * 400_000}).encode(), "files"),
                ("a name that is a number", body([{"name": 5, "text": PROGRAM}]), "files[0].name"),
                ("a field it does not know", body(optimize="-O3"), "the document itself")]:
            with self.subTest(case):
                status, error = self.post(content)
                self.assertEqual(status, 400)
                self.assertIn(f"playground-request.schema.json): at {field}: ", error)
                self.assertLess(len(error), 500)

    def test_the_first_check_that_fails_answers(self) -> None:
        # Every fault at once, then one mended after another.
        faults = [("Host", "rebound.example", "127.0.0.1 and localhost"),
                  ("Origin", FOREIGN_ORIGIN, "other sites"),
                  ("X-Lifetimes-Token", "wrong", "token"),
                  ("Content-Type", "text/plain", "application/json"),
                  ("Content-Length", OVER_THE_LIMIT, "at most 524288"),
                  ("names", None, "plain file name")]
        good = {"Host": f"127.0.0.1:{self.server.port}", **self.server.run_headers()}
        for mended in range(len(faults)):
            with self.subTest(first=faults[mended][0]):
                headers = dict(good)
                for name, value, _ in faults[mended:]:
                    if value is not None:
                        headers[name] = value
                content = None if mended <= 4 else body(named("../x.cpp"))
                _, _, answer = self.server.request("POST", "/api/run", content, headers)
                self.assertIn(faults[mended][2], json.loads(answer)["error"])

    def test_the_compilers_need_host_origin_and_token(self) -> None:
        port, token = self.server.port, self.server.token
        cases: list[tuple[str, dict[str, str | None], int]] = [
                ("all good", {"X-Lifetimes-Token": token}, 200),
                ("wrong Host", {"X-Lifetimes-Token": token, "Host": f"rebound.example:{port}"}, 403),
                ("foreign Origin", {"X-Lifetimes-Token": token, "Origin": FOREIGN_ORIGIN}, 403),
                ("no token", {}, 403)]
        for case, headers, status in cases:
            with self.subTest(case):
                self.assertEqual(self.server.request("GET", "/api/compilers",
                                                     headers=headers)[0], status)

    def test_every_malformed_request_is_answered(self) -> None:
        # Each would have dropped the connection with no answer.
        token = {"X-Lifetimes-Token": self.server.token}
        for case, method, path, status in [
                ("a NUL in the path", "GET", "/a%00b", 400),
                ("a path of 5,000 bytes", "GET", "/" + "a" * 5000, 400),
                ("a NUL in an endpoint", "GET", "/api/compilers%00", 400),
                ("a method it has not", "DELETE", "/api/run", 501)]:
            with self.subTest(case):
                answered, _, answer = self.server.request(method, path, headers=token)
                self.assertEqual(answered, status)
                self.assertTrue(json.loads(answer)["error"])

    def test_a_slow_client_is_answered_at_the_request_deadline(self) -> None:
        # Half a request, then nothing: answered 408 once the whole
        # request's time is up, however long the connection stays open.
        seconds = self.server.compilers()["limits"]["request_seconds"]
        with socket.create_connection(("127.0.0.1", self.server.port), timeout=DEADLINE) as client:
            client.sendall(f"POST /api/run HTTP/1.1\r\nHost: 127.0.0.1:{self.server.port}\r\n"
                           .encode())
            # The head and the body come in writes of their own; the server
            # closes the connection after them.
            answer = b""
            while received := client.recv(4096):
                answer += received
        self.assertTrue(answer.startswith(b"HTTP/1.1 408 "), answer)
        self.assertIn(f"{seconds} s".encode(), answer)

    def test_a_burst_of_connections_waits_in_the_queue(self) -> None:
        # With the server stopped, the kernel alone takes connections, as
        # many as the listen queue holds.
        os.kill(self.server.process.pid, signal.SIGSTOP)
        clients = []
        try:
            for _ in range(128):
                client = socket.socket()
                client.setblocking(False)
                client.connect_ex(("127.0.0.1", self.server.port))
                clients.append(client)
            deadline = time.monotonic() + DEADLINE
            waiting = list(clients)
            while waiting and time.monotonic() < deadline:
                _, writable, _ = select.select([], waiting, [], deadline - time.monotonic())
                waiting = [client for client in waiting if client not in writable]
            self.assertEqual(len(waiting), 0, f"{len(waiting)} of 128 connections not taken")
        finally:
            os.kill(self.server.process.pid, signal.SIGCONT)
            for client in clients:
                client.close()

    def test_the_limits_are_those_hacking_md_states(self) -> None:
        published = self.server.compilers()["limits"]
        bounds = published.pop("bounds")
        stated = limits_stated(SOURCE_DIR / "HACKING.md")
        self.assertEqual({name: value for name, value in stated.items() if "." not in name}, published)
        if bounds["how"] != "none":
            self.assertEqual({name: value for name, value in stated.items() if "." in name},
                             {f"bounds.{name}": value for name, value in bounds.items() if name != "how"})

    def test_the_page_needs_its_host(self) -> None:
        status, _, _ = self.server.request("GET", "/",
                                           headers={"Host": f"rebound.example:{self.server.port}"})
        self.assertEqual(status, 403)


if __name__ == "__main__":
    main()
