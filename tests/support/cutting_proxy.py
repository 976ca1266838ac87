#!/usr/bin/python3
"""A loopback HTTP proxy that can cut a response after a chosen number of body bytes.

    cutting_proxy.py --upstream PORT [--port-file FILE] [--cuts FILE] [--log FILE]
                     [--lifetime SECONDS] [--parent-pid PID]

Each connection carries one request: the request head is forwarded to
127.0.0.1:UPSTREAM with "Connection: close", and the answer is passed back
byte for byte. The cuts file (read again for every request) is a JSON list of
{"path": PATTERN, "after": N, "times": K}: the first K responses to a matching
path are closed after N bytes of their body. The log gets one JSON object a
line per request: {"path", "status", "bytes" (all bytes sent back, headers
included), "cut"}. Python 3 standard library only.
"""
import argparse
import fnmatch
import json
import os
import socket
import sys
import threading
import time

lock = threading.Lock()
spent = {}


def read_cuts(path):
    if not path or not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def cut_for(cuts_file, path):
    with lock:
        for index, rule in enumerate(read_cuts(cuts_file)):
            if not fnmatch.fnmatchcase(path, rule["path"]):
                continue
            used = spent.get(index, 0)
            if used >= rule.get("times", 1):
                continue
            spent[index] = used + 1
            return rule["after"]
    return None


def read_head(sock):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return None, b""
        data += chunk
        if len(data) > 65536:
            return None, b""
    head, rest = data.split(b"\r\n\r\n", 1)
    return head, rest


def serve(client, args):
    upstream = None
    try:
        head, rest = read_head(client)
        if head is None:
            return
        lines = head.split(b"\r\n")
        target = lines[0].split(b" ")[1].decode("latin-1")
        path = target.split("?", 1)[0]
        kept = [l for l in lines[1:] if not l.lower().startswith(b"connection:")]
        request = b"\r\n".join([lines[0]] + kept + [b"Connection: close"]) + b"\r\n\r\n" + rest
        after = cut_for(args.cuts, path)
        upstream = socket.create_connection(("127.0.0.1", args.upstream))
        upstream.sendall(request)
        sent = 0
        body = None  # body bytes sent, once the head has passed
        buffer = b""
        status = 0
        cut = False
        while True:
            chunk = upstream.recv(65536)
            if not chunk:
                break
            if body is None:
                buffer += chunk
                if b"\r\n\r\n" not in buffer:
                    continue
                head_bytes, chunk = buffer.split(b"\r\n\r\n", 1)
                head_bytes += b"\r\n\r\n"
                status = int(head_bytes.split(b" ", 2)[1])
                client.sendall(head_bytes)
                sent += len(head_bytes)
                body = 0
            if after is not None and body + len(chunk) >= after:
                chunk = chunk[: max(0, after - body)]
                cut = True
            client.sendall(chunk)
            sent += len(chunk)
            body += len(chunk)
            if cut:
                break
        if args.log:
            with lock, open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps({"path": path, "status": status, "bytes": sent, "cut": cut}) + "\n")
    except OSError:
        pass
    finally:
        for s in (client, upstream):
            if s is not None:
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
                s.close()


def watch(parent_pid, deadline):
    while True:
        if time.monotonic() > deadline or (parent_pid and os.getppid() != parent_pid):
            os._exit(0)
        time.sleep(0.2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--upstream", type=int, required=True)
    parser.add_argument("--port-file")
    parser.add_argument("--cuts")
    parser.add_argument("--log")
    parser.add_argument("--lifetime", type=float, default=300)
    parser.add_argument("--parent-pid", type=int, default=0)
    args = parser.parse_args()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    port = listener.getsockname()[1]
    threading.Thread(target=watch, args=(args.parent_pid, time.monotonic() + args.lifetime),
                     daemon=True).start()
    if args.port_file:
        with open(args.port_file + ".tmp", "w") as f:
            f.write("%d\n" % port)
        os.rename(args.port_file + ".tmp", args.port_file)
    print("listening http://127.0.0.1:%d/" % port, flush=True)
    while True:
        client, _ = listener.accept()
        threading.Thread(target=serve, args=(client, args), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
