#!/usr/bin/env python3
"""A null-modem cable between two Wine COM ports, for the serial-port contract
tests under Wine: each link (e.g. $WINEPREFIX/dosdevices/com12) names the slave
end of a pseudo-terminal, and what one side writes the other side reads. The
slave ends stay open here as well, so a test that closes its port leaves the
line up for the next one.

    com_pair.py LINK_A LINK_B     prints "ready" once both links are in place
"""
import os
import pty
import select
import sys
import tty


def main():
    masters = []
    held = []  # the slave ends, kept open for the life of the cable
    for link in sys.argv[1:3]:
        master, slave = pty.openpty()
        tty.setraw(slave)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(os.ttyname(slave), link)
        masters.append(master)
        held.append(slave)
    print("ready", flush=True)
    a, b = masters
    while True:
        readable, _, _ = select.select(masters, [], [])
        for end in readable:
            data = os.read(end, 4096)
            os.write(b if end == a else a, data)


if __name__ == "__main__":
    main()
