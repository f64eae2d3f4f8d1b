#!/usr/bin/python3
# The demo's independent control point (GUPnP and GUPnP-AV from Debian's packages): finds the
# media server by SSDP on one interface, walks its tree with Browse, searches it for audio
# items and prints each title; the last line is "url VIDEO-URL" for the player that follows.
# Exit 0, or the code of the step that failed (STEPS).
import argparse
import sys

sys.path.insert(0, sys.path[0] + "/../tests/fixtures")
from gupnp_common import Probe  # noqa: E402

STEPS = {"bindings": 40, "discovery": 10, "description": 20, "browse": 30, "search": 50}
CDS = "urn:schemas-upnp-org:service:ContentDirectory:1"
BROWSE_IN = ["ObjectID", "BrowseFlag", "Filter", "StartingIndex", "RequestedCount", "SortCriteria"]
SEARCH_IN = ["ContainerID", "SearchCriteria", "Filter", "StartingIndex", "RequestedCount", "SortCriteria"]
OUTS = ["Result", "NumberReturned", "TotalMatches", "UpdateID"]


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--interface", required=True)
    p.add_argument("--timeout", type=float, default=20.0)
    a = p.parse_args()

    probe = Probe("gupnp", STEPS, av=True)
    device = probe.find(a.interface, "urn:schemas-upnp-org:device:MediaServer:1", a.timeout, "media server")
    probe.say("found %r %s at %s" % (device.get_friendly_name(), device.get_udn(), device.get_location()))
    cds = device.get_service(CDS)
    if cds is None:
        probe.fail("description", "the description lists no ContentDirectory")

    video = None
    items = 0
    queue = [("0", 0)]
    while queue and items < 40:
        oid, depth = queue.pop(0)
        out = probe.call("browse", cds, "Browse", BROWSE_IN, [oid, "BrowseDirectChildren", "*", "0", "0", ""], OUTS)
        if isinstance(out, int):
            probe.fail("browse", "Browse of %r answered fault %d" % (oid, out))
        for o in probe.objects("browse", out["Result"]):
            if isinstance(o, probe.GUPnPAV.DIDLLiteItem):
                items += 1
                uris = [r.get_uri() for r in o.get_resources()]
                probe.say("%sitem %r %s" % ("  " * depth, o.get_title(), uris[0] if uris else "(no resource)"))
                if video is None and o.get_upnp_class().startswith("object.item.videoItem") and uris:
                    video = uris[0]
            else:
                probe.say("%scontainer %r (%s)" % ("  " * depth, o.get_title(), o.get_id()))
                if depth < 2:
                    queue.append((o.get_id(), depth + 1))
    if items == 0 or video is None:
        probe.fail("browse", "no items (%d) or no video item found" % items)

    criteria = 'upnp:class derivedfrom "object.item.audioItem"'
    out = probe.call("search", cds, "Search", SEARCH_IN, ["0", criteria, "*", "0", "0", ""], OUTS)
    if isinstance(out, int):
        probe.fail("search", "Search answered fault %d" % out)
    titles = [o.get_title() for o in probe.objects("search", out["Result"])]
    if not titles:
        probe.fail("search", "Search found nothing")
    probe.say("search %s: %d of %s: %r" % (criteria, len(titles), out["TotalMatches"], titles))
    print("url %s" % video)
    return 0


if __name__ == "__main__":
    sys.exit(main())
