#!/usr/bin/env python3
"""Serves the files below ROOT on 127.0.0.1 over HTTP/1.1 with keep-alive,
answering every request only after DELAY_MS milliseconds, as a distant site
would. Prints the port it listens on, then serves until killed. With a
third argument LOG, appends the path of every request to that file, one a
line, as it arrives."""
import asyncio
import os
import sys

ROOT = os.path.realpath(sys.argv[1])
DELAY = int(sys.argv[2]) / 1000.0
LOG = open(sys.argv[3], "a", buffering=1) if len(sys.argv) > 3 else None


async def serve(reader, writer):
    try:
        while True:
            head = await reader.readuntil(b"\r\n\r\n")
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
