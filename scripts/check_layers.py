#!/usr/bin/env python3
"""Fails when a source file includes a file of a higher layer.

The layers and the rule are written down in docs/layers.md; the table below
is the same list. A path belongs to the layer of its longest matching prefix.
The watch is a program of its own: it may include the runtime and the
header-only drawing kits, nothing else of the phone.
"""
import pathlib
import re
import sys
import tempfile

# (prefix, layer) from the ground up; the longest matching prefix wins.
LAYERS = [
    ('runtime/', 0),
    ('lib/platform/', 1),
    ('lib/models/', 1),
    ('lib/core/env/', 1),
    ('lib/web_video_player/video_service_hosts', 1),
    ('lib/utils/', 2),
    ('lib/core/', 2),
    ('lib/collaborators/', 2),
    ('lib/generated/', 2),
    ('lib/managers/', 3),
    ('lib/generated/translations', 3),
    ('lib/generated/tr.', 3),
    ('lib/routing/', 3),
    ('lib/ads_service/', 3),
    ('lib/apple_map/', 3),
    ('lib/apple_search_ads/', 3),
    ('lib/web_video_player/', 3),
    ('lib/web_engine_glue/', 3),
    ('lib/ui/', 4),
    ('lib/app/', 5),
    ('lib/main.', 5),
    ('host/', 6),
]
NAMES = ['runtime', 'platform and models', 'utils and core', 'managers', 'ui', 'app', 'host']

# What the watch program may include of the shared tree.
WATCH_MAY_INCLUDE = ('runtime/', 'watch/', 'lib/generated/draw_kit.h', 'lib/generated/dial_kit.h')

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.M)


def layer_of(path):
    best = None
    for prefix, layer in LAYERS:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
            best = (prefix, layer)
    return None if best is None else best[1]


def check(root):
    bad = []
    for top in ('runtime', 'lib', 'host', 'watch'):
        for path in sorted((root / top).rglob('*')):
            if path.suffix not in ('.cpp', '.h'):
                continue
            rel = path.relative_to(root).as_posix()
            text = path.read_text(errors='ignore')
            for m in INCLUDE.finditer(text):
                target = m.group(1)
                line = text[:m.start()].count('\n') + 1
                if rel.startswith('watch/'):
                    if '/' in target and not target.startswith(WATCH_MAY_INCLUDE):
                        bad.append(f'{rel}:{line}: the watch includes {target}, which is not the runtime or a drawing kit')
                    continue
                src, dst = layer_of(rel), layer_of(target)
                if src is None or dst is None:
                    continue
                if dst > src:
                    bad.append(f'{rel}:{line}: {NAMES[src]} includes {target} ({NAMES[dst]})')
    return bad


def check_catches_upward_includes():
    """The rule itself: a small tree with one include of each kind."""
    files = {
        'lib/utils/up.cpp': '#include "lib/managers/m.h"\n',      # reaches up
        'lib/managers/m.h': '#include "lib/utils/u.h"\n',         # reaches down
        'lib/ui/pages/p.cpp': '#include "lib/ui/atoms/a.h"\n',    # its own layer
        'runtime/r.cpp': '  #  include "lib/app/x.h"\n',          # reaches up, spaced
        'watch/w.cpp': '#include "lib/generated/draw_kit.h"\n#include "lib/utils/u.h"\n',
    }
    with tempfile.TemporaryDirectory() as tmp:
        root = pathlib.Path(tmp)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        found = sorted(b.split(':')[0] for b in check(root))
    return found == ['lib/utils/up.cpp', 'runtime/r.cpp', 'watch/w.cpp']


if __name__ == '__main__':
    if not check_catches_upward_includes():
        print('the layer rule does not catch an upward include')
        print('0 passed, 1 failed')
        sys.exit(1)
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else '.')
    bad = check(root)
    for b in bad:
        print(b)
    print(f'{0 if bad else 1} passed, {1 if bad else 0} failed')
    sys.exit(1 if bad else 0)
