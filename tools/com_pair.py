#!/usr/bin/env python3
"""A null-modem cable between two Wine COM ports, for the serial-port tests
under Wine: each link (e.g. $WINEPREFIX/dosdevices/com12) names the slave end
of a pseudo-terminal, and what one side writes the other side reads. The slave
ends stay open here as well, so a test that closes its port leaves the line up
for the next one.

    com_pair.py LINK_A LINK_B [UNPLUG_FILE]
                                  prints "ready" once both links are in place

While UNPLUG_FILE exists, the first end is unplugged, as a USB adapter pulled
out: its pseudo-terminal is closed (a port open on it loses its device) and
its link removed. When the file goes, the end comes back on a new
pseudo-terminal under the same link, and the cable carries bytes again.
"""
import os
import pty
import select
import sys
import tty


class End:
    def __init__(self, link):
        self.link = link
        self.master = None
        self.slave = None  # kept open for the life of the end

    def plug(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.symlink(os.ttyname(self.slave), self.link)

    def unplug(self):
        if os.path.lexists(self.link):
            os.unlink(self.link)
        os.close(self.master)
        os.close(self.slave)
        self.master = self.slave = None


def main():
    ends = [End(link) for link in sys.argv[1:3]]
    unplug_file = sys.argv[3] if len(sys.argv) > 3 else None
    for end in ends:
        end.plug()
    print("ready", flush=True)
    a, b = ends
    while True:
        if unplug_file is not None:
            wanted = not os.path.exists(unplug_file)
            if wanted != (a.master is not None):
                a.plug() if wanted else a.unplug()
        masters = [end.master for end in ends if end.master is not None]
        readable, _, _ = select.select(masters, [], [], 0.02 if unplug_file else None)
        for fd in readable:
            try:
                data = os.read(fd, 4096)
            except OSError:  # the other side closed its port
                continue
            other = b if fd == a.master else a
            if other.master is not None:
                os.write(other.master, data)


if __name__ == "__main__":
    main()
