#!/usr/bin/env python3
"""Serves the files below ROOT on 127.0.0.1 over HTTP/1.1 with keep-alive,
answering every request only after DELAY_MS milliseconds, as a distant site
would. Prints the port it listens on, then serves until killed. With a
third argument LOG (may be ""), appends the path of every request to that
file, one a line, as it arrives. With a fourth, TIMES, appends a line for
every request once it is answered: the connection's number, the monotonic
clock (CLOCK_MONOTONIC, seconds) when the request arrived and when its
answer was written, and the path."""
import asyncio
import itertools
import os
import sys
import time

ROOT = os.path.realpath(sys.argv[1])
DELAY = int(sys.argv[2]) / 1000.0
LOG = open(sys.argv[3], "a", buffering=1) if len(sys.argv) > 3 and sys.argv[3] else None
TIMES = open(sys.argv[4], "a", buffering=1) if len(sys.argv) > 4 and sys.argv[4] else None
CONNECTIONS = itertools.count(1)


async def serve(reader, writer):
    connection = next(CONNECTIONS)
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
            arrived = time.monotonic()
            target = head.split(b" ", 2)[1].decode("latin-1").split("?")[0]
            keep = b"connection: close" not in head.lower()
            if LOG:
                LOG.write(target + "\n")
            path = os.path.realpath(os.path.join(ROOT, target.lstrip("/")))
            if DELAY:
                await asyncio.sleep(DELAY)
            if path.startswith(ROOT + os.sep) and os.path.isfile(path):
                with open(path, "rb") as f:
                    body = f.read()
                status = b"200 OK"
            else:
                body, status = b"missing", b"404 Not Found"
            writer.write(b"HTTP/1.1 " + status + b"\r\nContent-Type: text/html\r\nContent-Length: " +
                         str(len(body)).encode() + b"\r\n" +
                         (b"" if keep else b"Connection: close\r\n") + b"\r\n" + body)
            await writer.drain()
            if TIMES:
                TIMES.write("%d %.6f %.6f %s\n" % (connection, arrived, time.monotonic(), target))
            if not keep:
                break
    except (asyncio.IncompleteReadError, ConnectionError, IndexError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0, backlog=512)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
