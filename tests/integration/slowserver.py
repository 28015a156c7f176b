#!/usr/bin/env python3
"""A server on 127.0.0.1 that answers a log-in too slowly, or with rubbish.

  slowserver.py postgres [SECONDS]  answers the startup packet with an
      authentication request whose bytes come one every SECONDS (1)
  slowserver.py mariadb [SECONDS [FOR]]  sends a greeting header promising
      a 65,535-byte packet, then one byte every SECONDS (5), closing after
      FOR seconds (never when 0)
  slowserver.py random [SECONDS]  sends a random byte every SECONDS (1)

Prints the port it listens on, then serves each connection in a thread of
its own until it is ended, or until its standard input, a pipe from the
test that started it, closes.
"""
import os
import socket
import stat
import struct
import sys
import threading
import time

SSL_REQUEST = 80877103
GSS_REQUEST = 80877104


def read_exactly(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def dribble(connection, data, seconds, until=None):
    for byte in data:
        if until is not None and time.monotonic() >= until:
            return
        connection.sendall(bytes([byte]))
        time.sleep(seconds)


def postgres(connection, seconds):
    # Encryption requests are declined; the startup packet that follows
    # gets the slow answer.
    while True:
        length, code = struct.unpack("!ii", read_exactly(connection, 8))
        read_exactly(connection, length - 8)
        if code in (SSL_REQUEST, GSS_REQUEST):
            connection.sendall(b"N")
            continue
        break
    # An authentication request of the largest length the client accepts.
    message = b"R" + struct.pack("!i", 2000) + b"\0" * 1996
    dribble(connection, message, seconds)


def mariadb(connection, seconds, lasting):
    until = time.monotonic() + lasting if lasting > 0 else None
    connection.sendall(b"\xff\xff\x00\x00")
    dribble(connection, b"\x0a" + b"x" * 65534, seconds, until)


def rubbish(connection, seconds):
    while True:
        connection.sendall(os.urandom(1))
        time.sleep(seconds)


def serve(connection, mode, arguments):
    try:
        with connection:
            if mode == "postgres":
                postgres(connection, float(arguments[0]) if arguments else 1.0)
            elif mode == "mariadb":
                mariadb(connection, float(arguments[0]) if arguments else 5.0,
                        float(arguments[1]) if len(arguments) > 1 else 0.0)
            else:
                rubbish(connection, float(arguments[0]) if arguments else 1.0)
    except OSError:
        pass


def end_with_parent():
    sys.stdin.buffer.read()
    os._exit(0)


def main():
    if len(sys.argv) < 2 or sys.argv[1] not in ("postgres", "mariadb", "random"):
        sys.exit(__doc__)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    if stat.S_ISFIFO(os.fstat(sys.stdin.fileno()).st_mode):
        threading.Thread(target=end_with_parent, daemon=True).start()
    while True:
        connection, _ = listener.accept()
        threading.Thread(target=serve, args=(connection, sys.argv[1], sys.argv[2:]), daemon=True).start()


if __name__ == "__main__":
    main()
