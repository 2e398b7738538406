"""Writes a picture of Vantir's first window to a file every few seconds,
through the program's control socket: screenshots.py SOCKET FILE SECONDS."""
import json
import os
import shutil
import socket
import sys
import time


def ask(sock_file, request):
    sock_file.write(json.dumps(request) + "\n")
    sock_file.flush()
    return json.loads(sock_file.readline())


def main():
    path, target, every = sys.argv[1], sys.argv[2], float(sys.argv[3])
    conn = None
    while True:
        time.sleep(every)
        try:
            if conn is None:
                sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                sock.connect(path)
                conn = sock.makefile("rw")
            windows = ask(conn, {"cmd": "windows"}).get("windows", [])
            if not windows:
                continue
            shot = ask(conn, {"cmd": "screenshot", "id": windows[0]["id"]})
            if shot.get("ok"):
                shutil.copyfile(shot["file"], target + ".part")
                os.replace(target + ".part", target)
        except (OSError, ValueError):
            conn = None


if __name__ == "__main__":
    main()
