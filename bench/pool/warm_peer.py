#!/usr/bin/python3
"""The warm peer: what users of a conversion server do. One LibreOffice is started and kept running
over UNO (its start is not timed); each deck is loaded hidden, exported to PDF through it, closed,
and `pdftoppm -r 96 -jpeg` makes the pictures. Uses the system's python3-uno (hence /usr/bin/python3).

    warm_peer.py DECK_LIST OUT_FOLDER

Prints one JSON object: decks, pictures, total_s, first_pictures_s (from the first load to the
first deck's pictures), office_start_s (not in total_s)."""
import json
import os
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException

SOFFICE = "/usr/lib/libreoffice/program/soffice"


def props(**values):
    out = []
    for name, value in values.items():
        p = PropertyValue()
        p.Name, p.Value = name, value
        out.append(p)
    return tuple(out)


def main():
    decks = [line.strip() for line in open(sys.argv[1]) if line.strip()]
    out = sys.argv[2]
    work = tempfile.mkdtemp(prefix="pictavo-warm-peer-")
    pipe = f"pictavo-warm-peer-{os.getpid()}"
    started = time.monotonic()
    office = subprocess.Popen(
        [SOFFICE, "--headless", "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
         f"-env:UserInstallation=file://{work}/profile", f"--accept=pipe,name={pipe};urp;StarOffice.ComponentContext"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(600):
        try:
            context = resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
            break
        except NoConnectException:
            time.sleep(0.1)
    else:
        office.kill()
        sys.exit("warm_peer: the office did not answer")
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    office_start = time.monotonic() - started

    pictures, first = 0, None
    t0 = time.monotonic()
    for deck in decks:
        name = os.path.splitext(os.path.basename(deck))[0]
        folder = os.path.join(out, name)
        os.makedirs(folder, exist_ok=True)
        pdf = os.path.join(folder, name + ".pdf")
        try:
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(deck), "_blank", 0, props(Hidden=True, ReadOnly=True))
            if doc is None:
                continue
            try:
                doc.storeToURL(uno.systemPathToFileUrl(pdf), props(FilterName="impress_pdf_Export"))
            finally:
                doc.close(True)
        except Exception:  # a deck the office refuses costs the peer nothing more
            continue
        subprocess.run(["pdftoppm", "-r", "96", "-jpeg", "-jpegopt", "quality=90", pdf, os.path.join(folder, "Slide")],
                       check=False)
        made = sum(1 for f in os.listdir(folder) if f.endswith(".jpg"))
        pictures += made
        if first is None and made:
            first = time.monotonic() - t0
    total = time.monotonic() - t0
    try:
        desktop.terminate()
    except Exception:
        pass
    try:
        office.wait(timeout=20)
    except subprocess.TimeoutExpired:
        office.kill()
    subprocess.run(["rm", "-rf", work], check=False)
    print(json.dumps({"decks": len(decks), "pictures": pictures, "total_s": round(total, 3),
                      "first_pictures_s": round(first or 0, 3), "office_start_s": round(office_start, 3)}))


if __name__ == "__main__":
    main()
