#!/usr/bin/env python3
"""The PC's own traffic on the discovery port, for the end-to-end tests: one short datagram from
ADDRESS (bound, any port) to TO:PORT every INTERVAL seconds, COUNT times in all, then it ends.
Run it on the PC side (netns-session.sh pc RUN ...); it prints "sending" once its socket is bound.

    own_traffic.py ADDRESS TO PORT INTERVAL COUNT
"""
import socket
import sys
import time


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    address, to, port, interval, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
    if not 0 < count <= 1000 or not 0.01 <= interval <= 60:
        sys.exit("own_traffic.py: COUNT 1..1000 and INTERVAL 0.01..60 s")
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind((address, 0))
        print("sending", flush=True)
        for _ in range(count):
            s.sendto(b"own traffic", (to, port))
            time.sleep(interval)


if __name__ == "__main__":
    main()
